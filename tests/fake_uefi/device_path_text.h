// Device path to text for the fake: the usual text forms of the nodes the emulated PC's paths hold (PciRoot, Pci,
// USB, Sata, HD, VenHw, FvVol, FvFile, file paths) and Path(type,subtype,bytes) for every other node, so that two
// paths have the same text exactly when their bytes are the same.
#pragma once

#include <string>

#include "uefi/device_path_to_text.h"

namespace fake_uefi {

std::u16string DevicePathText(const EFI_DEVICE_PATH_PROTOCOL *path);
std::u16string DeviceNodeText(const EFI_DEVICE_PATH_PROTOCOL *node);

// The protocol instance; its texts are pool strings the caller frees.
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *DevicePathToTextProtocol();

}  // namespace fake_uefi
