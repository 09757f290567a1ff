#include "tests/fake_uefi/device_paths.h"

#include <cstring>
#include <string>

#include "tests/fake_uefi/fault.h"

namespace fake_uefi {

namespace {

constexpr size_t kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr UINT32 kPciRootHid = 0x0A0341D0;  // EISA id of PNP0A03
// No path the fake handles comes near this; a longer walk means a path without an end.
constexpr size_t kLongestPath = 64 * 1024;

UINT16 NodeLength(const UINT8 *node) {
  return static_cast<UINT16>(node[2] | (node[3] << 8));
}

}  // namespace

DevicePathBuilder &DevicePathBuilder::Node(UINT8 type, UINT8 subType, const void *payload, size_t size) {
  const size_t length = kNodeHeaderSize + size;
  bytes_.push_back(type);
  bytes_.push_back(subType);
  bytes_.push_back(static_cast<UINT8>(length & 0xFF));
  bytes_.push_back(static_cast<UINT8>(length >> 8));
  const auto *data = static_cast<const UINT8 *>(payload);
  bytes_.insert(bytes_.end(), data, data + size);
  return *this;
}

DevicePathBuilder &DevicePathBuilder::PciRoot(UINT32 uid) {
  UINT32 payload[2] = {kPciRootHid, uid};
  return Node(ACPI_DEVICE_PATH, ACPI_DP, payload, sizeof(payload));
}

DevicePathBuilder &DevicePathBuilder::Pci(UINT8 device, UINT8 function) {
  UINT8 payload[2] = {function, device};
  return Node(HARDWARE_DEVICE_PATH, HW_PCI_DP, payload, sizeof(payload));
}

DevicePathBuilder &DevicePathBuilder::Usb(UINT8 port, UINT8 interface) {
  UINT8 payload[2] = {port, interface};
  return Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, payload, sizeof(payload));
}

DevicePathBuilder &DevicePathBuilder::Vendor(UINT8 type, const EFI_GUID &guid) {
  const UINT8 subType = type == MEDIA_DEVICE_PATH       ? MEDIA_VENDOR_DP
                        : type == MESSAGING_DEVICE_PATH ? MSG_VENDOR_DP
                                                        : HW_VENDOR_DP;
  return Node(type, subType, &guid, sizeof(guid));
}

DevicePathBuilder &DevicePathBuilder::FirmwareVolume(const EFI_GUID &volume) {
  return Node(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, &volume, sizeof(volume));
}

DevicePathBuilder &DevicePathBuilder::FirmwareFile(const EFI_GUID &file) {
  return Node(MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, &file, sizeof(file));
}

DevicePathBuilder &DevicePathBuilder::FilePath(std::u16string_view path) {
  std::u16string name(path);
  return Node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, name.c_str(), (name.size() + 1) * sizeof(char16_t));
}

std::vector<UINT8> DevicePathBuilder::Build() const {
  std::vector<UINT8> path = bytes_;
  const UINT8 end[kNodeHeaderSize] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, kNodeHeaderSize, 0};
  path.insert(path.end(), end, end + kNodeHeaderSize);
  return path;
}

std::vector<size_t> DevicePathNodeOffsets(const EFI_DEVICE_PATH_PROTOCOL *path) {
  std::vector<size_t> offsets;
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  size_t offset = 0;
  for (;;) {
    offsets.push_back(offset);
    const UINT8 *node = bytes + offset;
    if (node[0] == END_DEVICE_PATH_TYPE) return offsets;
    const UINT16 length = NodeLength(node);
    if (length < kNodeHeaderSize || offset + length > kLongestPath) {
      throw Fault("a device path node of length " + std::to_string(length) + " at offset " + std::to_string(offset) +
                  " cannot be walked");
    }
    offset += length;
  }
}

size_t DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *path) {
  if (path == nullptr) return 0;
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  size_t offset = 0;
  // Walk across instance ends to the end of the entire path.
  for (;;) {
    const std::vector<size_t> offsets =
        DevicePathNodeOffsets(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes + offset));
    offset += offsets.back();
    const UINT8 *end = bytes + offset;
    offset += kNodeHeaderSize;
    if (end[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) return offset;
  }
}

std::u16string LastFilePathName(const EFI_DEVICE_PATH_PROTOCOL *path) {
  std::u16string name;
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  const std::vector<size_t> offsets = DevicePathNodeOffsets(path);
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    const UINT8 *node = bytes + offsets[i];
    if (node[0] != MEDIA_DEVICE_PATH || node[1] != MEDIA_FILEPATH_DP) continue;
    const size_t chars = (NodeLength(node) - kNodeHeaderSize) / sizeof(char16_t);
    std::u16string part(chars, u'\0');
    std::memcpy(part.data(), node + kNodeHeaderSize, chars * sizeof(char16_t));
    while (!part.empty() && part.back() == u'\0') part.pop_back();
    // Consecutive file-path nodes together name one path.
    if (!name.empty() && name.back() != u'\\' && !part.empty() && part.front() != u'\\') name += u'\\';
    name += part;
  }
  return name;
}

bool FindFirmwareFileNode(const EFI_DEVICE_PATH_PROTOCOL *path, EFI_GUID *file) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  const std::vector<size_t> offsets = DevicePathNodeOffsets(path);
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    const UINT8 *node = bytes + offsets[i];
    if (node[0] == MEDIA_DEVICE_PATH && node[1] == MEDIA_PIWG_FW_FILE_DP &&
        NodeLength(node) >= kNodeHeaderSize + sizeof(EFI_GUID)) {
      std::memcpy(file, node + kNodeHeaderSize, sizeof(EFI_GUID));
      return true;
    }
  }
  return false;
}

}  // namespace fake_uefi
