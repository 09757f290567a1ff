// Boot options as stored bytes: building a Boot#### value, reading the device path back out of one (the value may
// have been written by an OS, so nothing in it is trusted), and telling whether an option already boots a file
// system's removable-media loader.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "uefi/base.h"

namespace board {

// The loader a file system boots without an option of its own.
inline constexpr char16_t kRemovableMediaLoader[] = u"\\EFI\\BOOT\\BOOTX64.EFI";

std::vector<UINT8> BuildLoadOption(UINT32 attributes, std::u16string_view description, std::span<const UINT8> path);

// The first device path of an option (up to and including its end node); none for a malformed value.
std::optional<std::span<const UINT8>> LoadOptionPath(std::span<const UINT8> option);

// Bytes of a well-formed device path up to and including the end of the whole path; 0 for a malformed one.
size_t DevicePathSize(std::span<const UINT8> path);

// True when `optionPath` starts the removable-media loader of the file system at `fileSystemPath`: that path itself,
// that path with the loader's file node, or the short form (its hard-drive node alone) with or without the file.
bool BootsFileSystem(std::span<const UINT8> optionPath, std::span<const UINT8> fileSystemPath);

// "Boot0007" -> 7; none for any other name.
std::optional<UINT16> BootOptionNumber(std::u16string_view name);

}  // namespace board
