// Device paths the fake gives its handles, and the node walking its services need. Paths are built as byte
// vectors: node type, subtype, 16-bit little-endian length, payload; an end node closes every path.
#pragma once

#include <string_view>
#include <vector>

#include "uefi/base.h"
#include "uefi/device_path.h"

namespace fake_uefi {

class DevicePathBuilder {
 public:
  DevicePathBuilder &Node(UINT8 type, UINT8 subType, const void *payload, size_t size);
  // PciRoot(uid): ACPI HID PNP0A03.
  DevicePathBuilder &PciRoot(UINT32 uid = 0);
  DevicePathBuilder &Pci(UINT8 device, UINT8 function);
  DevicePathBuilder &Usb(UINT8 port, UINT8 interface = 0);
  DevicePathBuilder &Vendor(UINT8 type, const EFI_GUID &guid);
  DevicePathBuilder &FirmwareVolume(const EFI_GUID &volume);
  DevicePathBuilder &FirmwareFile(const EFI_GUID &file);
  DevicePathBuilder &FilePath(std::u16string_view path);
  // The path with its end node; the builder may go on being used.
  std::vector<UINT8> Build() const;

 private:
  std::vector<UINT8> bytes_;
};

// Size of a whole path with its end node. A node shorter than its own header cannot be walked: that is a Fault.
size_t DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *path);
// Offsets at which the nodes of the first instance start; the last element is where its end node starts.
std::vector<size_t> DevicePathNodeOffsets(const EFI_DEVICE_PATH_PROTOCOL *path);
// The file name of the last file-path node, or empty.
std::u16string LastFilePathName(const EFI_DEVICE_PATH_PROTOCOL *path);
// The file GUID of a firmware-volume file node anywhere in the path.
bool FindFirmwareFileNode(const EFI_DEVICE_PATH_PROTOCOL *path, EFI_GUID *file);

}  // namespace fake_uefi
