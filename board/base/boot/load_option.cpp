#include "board/base/boot/load_option.h"

#include <cstring>

#include "runtime/byte_reader.h"
#include "uefi/device_path.h"
#include "uefi/global_variable.h"

namespace board {
namespace {

constexpr size_t kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
// No option's path nests deeper; a longer one is treated as malformed.
constexpr size_t kMaxDevicePathSize = 4096;

size_t NodeLength(std::span<const UINT8> path, size_t at) {
  return path[at + 2] | (size_t{path[at + 3]} << 8);
}

bool IsEndNode(std::span<const UINT8> path, size_t at) {
  return path[at] == END_DEVICE_PATH_TYPE && path[at + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

bool SameBytes(std::span<const UINT8> a, std::span<const UINT8> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// A file node naming the removable-media loader, compared without regard to case as FAT does.
bool IsLoaderFileNode(std::span<const UINT8> node) {
  if (node.size() < kNodeHeaderSize || node[0] != MEDIA_DEVICE_PATH || node[1] != MEDIA_FILEPATH_DP) return false;
  const std::span<const UINT8> text = node.subspan(kNodeHeaderSize);
  const size_t characters = sizeof(kRemovableMediaLoader) / sizeof(char16_t);  // with the terminator
  if (text.size() != characters * 2) return false;
  for (size_t i = 0; i < characters; ++i) {
    const char16_t c = static_cast<char16_t>(text[2 * i] | (text[2 * i + 1] << 8));
    if (Upper(c) != Upper(kRemovableMediaLoader[i])) return false;
  }
  return true;
}

// The path after `prefixSize` bytes is the end node alone, or the loader's file node and the end node.
bool RestIsLoaderOrEnd(std::span<const UINT8> path, size_t prefixSize) {
  if (prefixSize + kNodeHeaderSize > path.size()) return false;
  if (IsEndNode(path, prefixSize)) return prefixSize + kNodeHeaderSize == path.size();
  const size_t fileLength = NodeLength(path, prefixSize);
  if (fileLength < kNodeHeaderSize || prefixSize + fileLength + kNodeHeaderSize != path.size()) return false;
  return IsLoaderFileNode(path.subspan(prefixSize, fileLength)) && IsEndNode(path, prefixSize + fileLength);
}

// Where the hard-drive node of a path lies; none when it has none.
std::optional<std::span<const UINT8>> HardDriveNode(std::span<const UINT8> path) {
  for (size_t at = 0; at + kNodeHeaderSize <= path.size() && !IsEndNode(path, at);) {
    const size_t length = NodeLength(path, at);
    if (length < kNodeHeaderSize) return std::nullopt;
    if (path[at] == MEDIA_DEVICE_PATH && path[at + 1] == MEDIA_HARDDRIVE_DP) return path.subspan(at, length);
    at += length;
  }
  return std::nullopt;
}

}  // namespace

size_t DevicePathSize(std::span<const UINT8> path) {
  size_t at = 0;
  while (at + kNodeHeaderSize <= path.size() && at < kMaxDevicePathSize) {
    const size_t length = NodeLength(path, at);
    if (length < kNodeHeaderSize || length > path.size() - at) return 0;
    if (IsEndNode(path, at)) return length == kNodeHeaderSize ? at + length : 0;
    at += length;
  }
  return 0;
}

std::vector<UINT8> BuildLoadOption(UINT32 attributes, std::u16string_view description, std::span<const UINT8> path) {
  std::vector<UINT8> option(sizeof(EFI_LOAD_OPTION) + (description.size() + 1) * 2 + path.size());
  const EFI_LOAD_OPTION header = {attributes, static_cast<UINT16>(path.size())};
  std::memcpy(option.data(), &header, sizeof(header));
  UINT8 *text = option.data() + sizeof(header);
  for (size_t i = 0; i < description.size(); ++i) {
    text[2 * i] = static_cast<UINT8>(description[i]);
    text[2 * i + 1] = static_cast<UINT8>(description[i] >> 8);
  }
  if (!path.empty()) std::memcpy(text + (description.size() + 1) * 2, path.data(), path.size());
  return option;
}

// The OS writes these variables, so no length in them is trusted.
std::optional<std::span<const UINT8>> LoadOptionPath(std::span<const UINT8> option) {
  ByteReader in(option);
  in.U32();  // attributes
  const UINT16 pathListSize = in.U16();
  in.Ucs2String();
  const std::span<const UINT8> pathList = in.Bytes(pathListSize);
  if (!in.Ok()) return std::nullopt;
  const size_t size = DevicePathSize(pathList);
  if (size == 0) return std::nullopt;
  return pathList.first(size);
}

bool BootsFileSystem(std::span<const UINT8> optionPath, std::span<const UINT8> fileSystemPath) {
  const size_t fileSystemSize = DevicePathSize(fileSystemPath);
  if (fileSystemSize == 0 || DevicePathSize(optionPath) != optionPath.size()) return false;
  if (SameBytes(optionPath, fileSystemPath.first(fileSystemSize))) return true;
  const size_t prefix = fileSystemSize - kNodeHeaderSize;
  if (optionPath.size() > prefix && SameBytes(optionPath.first(prefix), fileSystemPath.first(prefix)) &&
      RestIsLoaderOrEnd(optionPath, prefix)) {
    return true;
  }
  // The short form begins with the partition's own node.
  const std::optional<std::span<const UINT8>> partition = HardDriveNode(fileSystemPath.first(fileSystemSize));
  if (!partition || optionPath.size() < partition->size()) return false;
  return SameBytes(optionPath.first(partition->size()), *partition) && RestIsLoaderOrEnd(optionPath, partition->size());
}

std::optional<UINT16> BootOptionNumber(std::u16string_view name) {
  constexpr std::u16string_view kPrefix = u"Boot";
  constexpr size_t kDigits = 4;
  if (name.size() != kPrefix.size() + kDigits || name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  UINT16 number = 0;
  for (char16_t c : name.substr(kPrefix.size())) {
    UINT16 digit;
    if (c >= u'0' && c <= u'9') {
      digit = static_cast<UINT16>(c - u'0');
    } else if (c >= u'A' && c <= u'F') {
      digit = static_cast<UINT16>(c - u'A' + 10);
    } else {
      return std::nullopt;  // the names use upper-case hexadecimal only
    }
    number = static_cast<UINT16>(number * 16 + digit);
  }
  return number;
}

}  // namespace board
