#include "tests/fake_uefi/device_path_text.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"

namespace fake_uefi {

namespace {

constexpr size_t kHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr UINT32 kPciRootHid = 0x0A0341D0;   // PNP0A03
constexpr UINT32 kPcieRootHid = 0x0A0841D0;  // PNP0A08
constexpr UINT8 kMbrSignature = 1;
constexpr UINT8 kGuidSignature = 2;

std::u16string Widen(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

std::string GuidText(const UINT8 *bytes) {
  EFI_GUID guid;
  std::memcpy(&guid, bytes, sizeof(guid));
  char text[40];
  std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

template <typename T>
T Read(const UINT8 *at) {
  T value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

std::string Hex(UINT64 value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Bytes(const UINT8 *data, size_t size) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof(pair), "%02X", data[i]);
    text += pair;
  }
  return text;
}

CHAR16 *ToPool(const std::u16string &text) {
  VOID *memory = nullptr;
  const UINTN size = (text.size() + 1) * sizeof(CHAR16);
  if (EFI_ERROR(FakeUefi::Current().Memory().AllocatePool(EfiBootServicesData, size, &memory))) return nullptr;
  std::memcpy(memory, text.c_str(), size);
  return static_cast<CHAR16 *>(memory);
}

CHAR16 *EFIAPI NodeToText(const EFI_DEVICE_PATH_PROTOCOL *node, BOOLEAN, BOOLEAN) {
  return node == nullptr ? nullptr : ToPool(DeviceNodeText(node));
}
CHAR16 *EFIAPI PathToText(const EFI_DEVICE_PATH_PROTOCOL *path, BOOLEAN, BOOLEAN) {
  return path == nullptr ? nullptr : ToPool(DevicePathText(path));
}

EFI_DEVICE_PATH_TO_TEXT_PROTOCOL gToText = {NodeToText, PathToText};

}  // namespace

std::u16string DeviceNodeText(const EFI_DEVICE_PATH_PROTOCOL *node) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(node);
  const size_t length = bytes[2] | (bytes[3] << 8);
  const UINT8 *data = bytes + kHeaderSize;
  const size_t size = length >= kHeaderSize ? length - kHeaderSize : 0;
  const UINT8 type = node->Type;
  const UINT8 subType = node->SubType;
  std::string text;
  if (type == ACPI_DEVICE_PATH && subType == ACPI_DP && size == 8) {
    const auto hid = Read<UINT32>(data);
    const auto uid = Read<UINT32>(data + 4);
    if (hid == kPciRootHid) {
      text = "PciRoot(" + Hex(uid) + ")";
    } else if (hid == kPcieRootHid) {
      text = "PcieRoot(" + Hex(uid) + ")";
    } else {
      text = "Acpi(" + Hex(hid) + "," + Hex(uid) + ")";
    }
  } else if (type == HARDWARE_DEVICE_PATH && subType == HW_PCI_DP && size == 2) {
    text = "Pci(" + Hex(data[1]) + "," + Hex(data[0]) + ")";
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_USB_DP && size == 2) {
    text = "USB(" + Hex(data[0]) + "," + Hex(data[1]) + ")";
  } else if (type == MESSAGING_DEVICE_PATH && subType == MSG_SATA_DP && size == 6) {
    text =
        "Sata(" + Hex(Read<UINT16>(data)) + "," + Hex(Read<UINT16>(data + 2)) + "," + Hex(Read<UINT16>(data + 4)) + ")";
  } else if (size >= sizeof(EFI_GUID) && ((type == HARDWARE_DEVICE_PATH && subType == HW_VENDOR_DP) ||
                                          (type == MESSAGING_DEVICE_PATH && subType == MSG_VENDOR_DP) ||
                                          (type == MEDIA_DEVICE_PATH && subType == MEDIA_VENDOR_DP))) {
    const char *kind = type == HARDWARE_DEVICE_PATH ? "VenHw" : type == MESSAGING_DEVICE_PATH ? "VenMsg" : "VenMedia";
    text = std::string(kind) + "(" + GuidText(data);
    if (size > sizeof(EFI_GUID)) text += "," + Bytes(data + sizeof(EFI_GUID), size - sizeof(EFI_GUID));
    text += ")";
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_HARDDRIVE_DP && size == 38) {
    const UINT8 signatureType = data[37];
    text = "HD(" + std::to_string(Read<UINT32>(data)) + ",";
    if (signatureType == kMbrSignature) {
      text += "MBR," + Hex(Read<UINT32>(data + 20));
    } else if (signatureType == kGuidSignature) {
      text += "GPT," + GuidText(data + 20);
    } else {
      text += std::to_string(signatureType) + "," + Bytes(data + 20, 16);
    }
    text += "," + Hex(Read<UINT64>(data + 4)) + "," + Hex(Read<UINT64>(data + 12)) + ")";
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_FILEPATH_DP) {
    std::u16string name(size / sizeof(CHAR16), u'\0');
    std::memcpy(name.data(), data, name.size() * sizeof(CHAR16));
    while (!name.empty() && name.back() == u'\0') name.pop_back();
    return name;
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_PIWG_FW_VOL_DP && size == sizeof(EFI_GUID)) {
    text = "Fv(" + GuidText(data) + ")";
  } else if (type == MEDIA_DEVICE_PATH && subType == MEDIA_PIWG_FW_FILE_DP && size == sizeof(EFI_GUID)) {
    text = "FvFile(" + GuidText(data) + ")";
  } else {
    text = "Path(" + std::to_string(type) + "," + std::to_string(subType) + "," + Bytes(data, size) + ")";
  }
  return Widen(text);
}

std::u16string DevicePathText(const EFI_DEVICE_PATH_PROTOCOL *path) {
  std::u16string text;
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  size_t offset = 0;
  const size_t total = DevicePathSize(path);
  bool startOfInstance = true;
  while (offset + kHeaderSize <= total) {
    const auto *node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes + offset);
    const size_t length = bytes[offset + 2] | (bytes[offset + 3] << 8);
    if (node->Type == END_DEVICE_PATH_TYPE) {
      if (node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
      text += u',';  // the next instance
      startOfInstance = true;
    } else {
      if (!startOfInstance) text += u'/';
      text += DeviceNodeText(node);
      startOfInstance = false;
    }
    offset += length;
  }
  return text;
}

EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *DevicePathToTextProtocol() {
  return &gToText;
}

}  // namespace fake_uefi
