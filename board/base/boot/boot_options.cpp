// Variables are enumerated in full before any is written: GetNextVariableName gives no order once the store changes.
#include "board/base/boot/boot_options.h"

#include <optional>
#include <span>
#include <vector>

#include "board/base/boot/load_option.h"
#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/file_system.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"
#include "uefi/usb_io.h"

namespace board {
namespace {

constexpr UINT32 kBootOptionVariableAttributes = kEfiVariableNvBsRt;
// Options written by other software can be large; none worth reading is larger than this.
constexpr UINTN kMaxVariableBytes = 64 * 1024;
constexpr size_t kMaxVariableNameCharacters = 1024;
constexpr size_t kMaxDeviceName = 40;
constexpr UINT16 kUsEnglish = 0x0409;
constexpr UINT64 kRead = 0x1;  // EFI_FILE_MODE_READ

// ATA identify data: the model is 40 characters from word 27, each word's bytes swapped.
constexpr size_t kAtaModelOffset = 27 * 2;
constexpr size_t kAtaModelLength = 40;
// NVMe identify controller data: the model is 40 plain characters from byte 24.
constexpr size_t kNvmeIdentifySize = 4096;
constexpr size_t kNvmeModelOffset = 24;
constexpr size_t kNvmeModelLength = 40;
// SCSI inquiry data (USB drives): vendor from byte 8, product from byte 16.
constexpr size_t kInquirySize = 36;
constexpr size_t kInquiryVendorOffset = 8;
constexpr size_t kInquiryVendorLength = 8;
constexpr size_t kInquiryProductOffset = 16;
constexpr size_t kInquiryProductLength = 16;

constexpr char16_t kDescriptionPrefix[] = u"UEFI: ";
constexpr char16_t kPartitionText[] = u", Partition ";

EFI_EVENT gFileSystemArrival = nullptr;  // of the driver's whole life
VOID *gFileSystemRegistration = nullptr;

std::optional<std::vector<UINT8>> ReadVariable(const CHAR16 *name, const EFI_GUID &guid) {
  UINTN size = 0;
  EFI_STATUS status = gRT->GetVariable(name, &guid, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size > kMaxVariableBytes) return std::nullopt;
  std::vector<UINT8> data(size);
  status = gRT->GetVariable(name, &guid, nullptr, &size, data.data());
  if (EFI_ERROR(status)) return std::nullopt;
  data.resize(size);
  return data;
}

std::u16string OptionName(UINT16 number) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string name = u"Boot";
  for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kDigits[(number >> shift) & 0xF]);
  return name;
}

std::vector<UINT16> ExistingOptionNumbers() {
  std::vector<UINT16> numbers;
  std::vector<CHAR16> name(64, 0);
  EFI_GUID guid{};
  for (;;) {
    UINTN size = name.size() * sizeof(CHAR16);
    EFI_STATUS status = gRT->GetNextVariableName(&size, name.data(), &guid);
    if (status == EFI_BUFFER_TOO_SMALL) {
      if (size / sizeof(CHAR16) > kMaxVariableNameCharacters) break;
      name.resize(size / sizeof(CHAR16) + 1, 0);
      continue;
    }
    if (EFI_ERROR(status)) break;  // EFI_NOT_FOUND: the end
    if (guid == gEfiGlobalVariableGuid) {
      size_t length = 0;
      while (length < name.size() && name[length] != 0) ++length;
      if (const std::optional<UINT16> number = BootOptionNumber(std::u16string_view(name.data(), length))) {
        numbers.push_back(*number);
      }
    }
  }
  return numbers;
}

std::vector<UINT16> ReadBootOrder() {
  std::vector<UINT16> order;
  const std::optional<std::vector<UINT8>> bytes = ReadVariable(EFI_BOOT_ORDER_VARIABLE_NAME, gEfiGlobalVariableGuid);
  if (!bytes) return order;
  for (size_t i = 0; i + 1 < bytes->size(); i += 2)
    order.push_back(static_cast<UINT16>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
  return order;
}

std::span<const UINT8> PathOf(EFI_HANDLE handle) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, &interface))) return {};
  const auto *bytes = static_cast<const UINT8 *>(interface);
  // The path is in memory; its size is what its nodes say, checked node by node up to a bound.
  constexpr size_t kMaxPath = 4096;
  const size_t size = DevicePathSize(std::span<const UINT8>(bytes, kMaxPath));
  return size == 0 ? std::span<const UINT8>() : std::span<const UINT8>(bytes, size);
}

bool HasRemovableMediaLoader(EFI_HANDLE handle) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiSimpleFileSystemProtocolGuid, &interface))) return false;
  auto *fileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(interface);
  EFI_FILE_PROTOCOL *root = nullptr;
  if (EFI_ERROR(fileSystem->OpenVolume(fileSystem, &root))) return false;
  EFI_FILE_PROTOCOL *loader = nullptr;
  const EFI_STATUS status = root->Open(root, &loader, kRemovableMediaLoader, kRead, 0);
  if (!EFI_ERROR(status)) loader->Close(loader);
  root->Close(root);
  return !EFI_ERROR(status);
}

// The protocol on the nearest handle up the path (the disk of a partition, the USB device of a drive).
template <typename T>
T *ProtocolAbove(std::span<const UINT8> path, const EFI_GUID &protocol) {
  if (path.empty()) return nullptr;
  auto *remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<UINT8 *>(path.data()));
  EFI_HANDLE device = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(&protocol, &remaining, &device))) return nullptr;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(device, &protocol, &interface))) return nullptr;
  return static_cast<T *>(interface);
}

// Printable ASCII, runs of blanks as one, none at the ends; at most kMaxDeviceName characters.
void AppendCleaned(std::u16string &out, const char16_t *text, size_t length) {
  bool blank = !out.empty();
  for (size_t i = 0; i < length && text[i] != 0 && out.size() < kMaxDeviceName; ++i) {
    const char16_t c = text[i];
    if (c <= u' ' || c > u'~') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(u' ');
    blank = false;
    out.push_back(c);
  }
}

void AppendAscii(std::u16string &out, const UINT8 *text, size_t length, bool swapPairs) {
  std::u16string characters;
  for (size_t i = 0; i < length; ++i) characters.push_back(text[swapPairs ? (i ^ 1) : i]);
  AppendCleaned(out, characters.data(), characters.size());
}

std::u16string UsbDeviceName(std::span<const UINT8> path) {
  std::u16string name;
  auto *usbIo = ProtocolAbove<EFI_USB_IO_PROTOCOL>(path, gEfiUsbIoProtocolGuid);
  if (usbIo == nullptr) return name;
  EFI_USB_DEVICE_DESCRIPTOR device{};
  if (EFI_ERROR(usbIo->UsbGetDeviceDescriptor(usbIo, &device))) return name;
  UINT16 language = kUsEnglish;
  UINT16 *languages = nullptr;
  UINT16 tableSize = 0;
  if (!EFI_ERROR(usbIo->UsbGetSupportedLanguages(usbIo, &languages, &tableSize)) && languages != nullptr &&
      tableSize >= sizeof(UINT16)) {
    language = languages[0];  // the table belongs to the USB I/O instance
  }
  for (UINT8 index : {device.StrManufacturer, device.StrProduct}) {
    CHAR16 *text = nullptr;
    if (index == 0 || EFI_ERROR(usbIo->UsbGetStringDescriptor(usbIo, language, index, &text)) || text == nullptr) {
      continue;
    }
    std::u16string part;
    AppendCleaned(part, text, kMaxDeviceName);
    gBS->FreePool(text);
    // Many products repeat the maker's name; it is shown once.
    if (!name.empty() && part.compare(0, name.size(), name) == 0) name.clear();
    if (!name.empty() && !part.empty()) name.push_back(u' ');
    name += part;
  }
  if (name.size() > kMaxDeviceName) name.resize(kMaxDeviceName);
  return name;
}

std::u16string DiskName(std::span<const UINT8> path) {
  std::u16string name;
  auto *diskInfo = ProtocolAbove<EFI_DISK_INFO_PROTOCOL>(path, gEfiDiskInfoProtocolGuid);
  if (diskInfo == nullptr) return name;
  if (diskInfo->Interface == gEfiDiskInfoUsbInterfaceGuid) {
    UINT8 inquiry[kInquirySize] = {};
    UINT32 size = sizeof(inquiry);
    if (!EFI_ERROR(diskInfo->Inquiry(diskInfo, inquiry, &size)) && size >= kInquirySize) {
      AppendAscii(name, inquiry + kInquiryVendorOffset, kInquiryVendorLength, false);
      AppendAscii(name, inquiry + kInquiryProductOffset, kInquiryProductLength, false);
    }
    return name;
  }
  if (diskInfo->Interface == gEfiDiskInfoNvmeInterfaceGuid) {
    std::vector<UINT8> identify(kNvmeIdentifySize);
    UINT32 size = static_cast<UINT32>(identify.size());
    if (!EFI_ERROR(diskInfo->Identify(diskInfo, identify.data(), &size)) &&
        size >= kNvmeModelOffset + kNvmeModelLength) {
      AppendAscii(name, identify.data() + kNvmeModelOffset, kNvmeModelLength, false);
    }
    return name;
  }
  if (diskInfo->Interface == gEfiDiskInfoIdeInterfaceGuid || diskInfo->Interface == gEfiDiskInfoAhciInterfaceGuid) {
    std::vector<UINT8> identify(kAtaIdentifyDataSize);
    UINT32 size = static_cast<UINT32>(identify.size());
    if (!EFI_ERROR(diskInfo->Identify(diskInfo, identify.data(), &size)) && size >= kAtaModelOffset + kAtaModelLength) {
      AppendAscii(name, identify.data() + kAtaModelOffset, kAtaModelLength, true);
    }
  }
  return name;
}

bool RemovableMedia(EFI_HANDLE handle) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiBlockIoProtocolGuid, &interface))) return false;
  const auto *blockIo = static_cast<EFI_BLOCK_IO_PROTOCOL *>(interface);
  return blockIo->Media != nullptr && blockIo->Media->RemovableMedia;
}

std::optional<UINT32> PartitionNumber(std::span<const UINT8> path) {
  for (size_t at = 0; at + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= path.size();) {
    const size_t length = path[at + 2] | (size_t{path[at + 3]} << 8);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) break;
    if (path[at] == MEDIA_DEVICE_PATH && path[at + 1] == MEDIA_HARDDRIVE_DP &&
        length >= sizeof(HARDDRIVE_DEVICE_PATH)) {
      HARDDRIVE_DEVICE_PATH node;
      __builtin_memcpy(&node, path.data() + at, sizeof(node));
      return node.PartitionNumber;
    }
    at += length;
  }
  return std::nullopt;
}

void AppendNumber(std::u16string &out, UINT32 value) {
  char16_t digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

void TraceAdded(const std::u16string &name, const std::u16string &description) {
  char line[128];
  size_t length = 0;
  auto add = [&](const std::u16string &text) {
    for (char16_t c : text) {
      if (length + 1 < sizeof(line)) line[length++] = c < 0x80 ? static_cast<char>(c) : '?';
    }
  };
  add(u"boot option ");
  add(name);
  add(u" added: ");
  add(description);
  line[length] = '\0';
  Trace(line);
}

// A new option takes a number that neither an option nor the order uses (an order may still name an option that is
// gone) and goes to the end of the order; should the order not take it, the option goes again, since an option
// outside the order would keep the next boot from adding it.
void AddOption(std::span<const UINT8> path, const std::u16string &description, std::vector<UINT16> used) {
  std::vector<UINT16> order = ReadBootOrder();
  used.insert(used.end(), order.begin(), order.end());
  UINT32 number = 0;
  while (number <= 0xFFFF) {
    bool taken = false;
    for (UINT16 existing : used) taken = taken || existing == number;
    if (!taken) break;
    ++number;
  }
  if (number > 0xFFFF) return;
  const std::u16string name = OptionName(static_cast<UINT16>(number));
  std::vector<UINT8> option = BuildLoadOption(LOAD_OPTION_ACTIVE, description, path);
  EFI_STATUS status = gRT->SetVariable(name.c_str(), &gEfiGlobalVariableGuid, kBootOptionVariableAttributes,
                                       option.size(), option.data());
  if (EFI_ERROR(status)) {
    TraceStatus("a boot option could not be written", status);
    return;
  }
  order.push_back(static_cast<UINT16>(number));
  status = gRT->SetVariable(EFI_BOOT_ORDER_VARIABLE_NAME, &gEfiGlobalVariableGuid, kBootOptionVariableAttributes,
                            order.size() * sizeof(UINT16), order.data());
  if (EFI_ERROR(status)) {
    TraceStatus("the boot order could not take a new option", status);
    gRT->SetVariable(name.c_str(), &gEfiGlobalVariableGuid, kBootOptionVariableAttributes, 0, nullptr);
    return;
  }
  TraceAdded(name, description);
}

bool AnyOptionBoots(std::span<const UINT8> path, const std::vector<UINT16> &numbers) {
  for (UINT16 number : numbers) {
    const std::optional<std::vector<UINT8>> option = ReadVariable(OptionName(number).c_str(), gEfiGlobalVariableGuid);
    if (!option) continue;
    const std::optional<std::span<const UINT8>> optionPath = LoadOptionPath(*option);
    if (optionPath && BootsFileSystem(*optionPath, path)) return true;
  }
  return false;
}

void AddOptionFor(EFI_HANDLE fileSystem) {
  const std::span<const UINT8> path = PathOf(fileSystem);
  if (path.empty() || !HasRemovableMediaLoader(fileSystem)) return;
  const std::vector<UINT16> numbers = ExistingOptionNumbers();
  if (AnyOptionBoots(path, numbers)) return;
  AddOption(path, DescribeFileSystem(fileSystem), numbers);
}

void AddOptionsForHandles(EFI_LOCATE_SEARCH_TYPE search, VOID *registration) {
  for (;;) {
    EFI_HANDLE *handles = nullptr;
    UINTN count = 0;
    if (EFI_ERROR(gBS->LocateHandleBuffer(search, &gEfiSimpleFileSystemProtocolGuid, registration, &count, &handles))) {
      return;
    }
    for (UINTN i = 0; i < count; ++i) AddOptionFor(handles[i]);
    gBS->FreePool(handles);
    if (search != ByRegisterNotify) return;  // by notification, each call yields the next new handle
  }
}

void EFIAPI OnFileSystemArrival(EFI_EVENT /*event*/, VOID * /*context*/) {
  AddOptionsForHandles(ByRegisterNotify, gFileSystemRegistration);
}

}  // namespace

std::u16string DescribeFileSystem(EFI_HANDLE fileSystem) {
  const std::span<const UINT8> path = PathOf(fileSystem);
  std::u16string device = UsbDeviceName(path);
  if (device.empty()) device = DiskName(path);
  if (device.empty()) device = RemovableMedia(fileSystem) ? u"Removable Drive" : u"Hard Drive";
  std::u16string description = kDescriptionPrefix;
  description += device;
  if (const std::optional<UINT32> partition = PartitionNumber(path)) {
    description += kPartitionText;
    AppendNumber(description, *partition);
  }
  return description;
}

void AddMissingBootOptions() {
  AddOptionsForHandles(ByProtocol, nullptr);
}

EFI_STATUS StartBootOptions() {
  EFI_STATUS status =
      gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnFileSystemArrival, nullptr, &gFileSystemArrival);
  if (EFI_ERROR(status)) return status;
  status = gBS->RegisterProtocolNotify(&gEfiSimpleFileSystemProtocolGuid, gFileSystemArrival, &gFileSystemRegistration);
  if (EFI_ERROR(status)) return status;
  AddMissingBootOptions();
  return EFI_SUCCESS;
}

}  // namespace board
