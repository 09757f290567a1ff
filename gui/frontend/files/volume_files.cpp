// The volume list and the file operations of the front-end's file layer.
#include "gui/frontend/files/volume_files.h"

#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "frontend.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/device_path.h"

FILE_SYSTEM_LIST gFileSystemList = {};

namespace {

// Device path nodes the USB test looks at.
constexpr UINT8 kNodeTypeMessaging = 3;
constexpr UINT8 kNodeTypeMedia = 4;
constexpr UINT8 kNodeTypeEnd = 0x7F;
constexpr UINT8 kMessagingUsb = 5;
constexpr UINT8 kMediaCdRom = 2;
constexpr UINTN kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
// A path longer than this is taken as broken rather than walked on.
constexpr UINTN kMaxDevicePathNodes = 64;

// Room for "fs%d:\" with any 64-bit index, and for the labels that follow it.
constexpr UINTN kNameChars = 32;
constexpr UINTN kLabelChars = 64;
// The volume information record: the fixed part and 15 characters of label (14 and the terminator).
// A longer label does not fit, and the volume is then shown by name alone.
constexpr UINTN kVolumeInfoSize = SIZE_OF_EFI_FILE_SYSTEM_INFO + 30;
static_assert(kVolumeInfoSize == 66);
constexpr UINT32 kMiBShift = 20;

constexpr UINT64 kDirectoryAttribute = 0x10;
constexpr UINTN kFirstListingCapacity = 16;

// A new pool string formatted from the arguments; NULL when the pool is exhausted.
CHAR16 *NewFormattedString(UINTN capacity, const CHAR16 *format, ...) {
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(capacity * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  va_list arguments;
  va_start(arguments, format);
  VSPrint(text, capacity, format, arguments);
  va_end(arguments);
  return text;
}

void FreeStringArray(CHAR16 ***strings, UINT64 count) {
  if (*strings == nullptr) return;
  for (UINT64 i = 0; i < count; ++i) FreePoolAndNull(&(*strings)[i]);
  FreePoolAndNull(strings);
}

UINT16 NodeLength(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return static_cast<UINT16>(node->Length[0] | (node->Length[1] << 8));
}

// The volume's size in MiB from its information record; false when the record cannot be read.
bool ReadVolumeMiB(EFI_FILE_PROTOCOL *root, UINT64 *mebibytes) {
  alignas(8) UINT8 info[kVolumeInfoSize] = {};
  UINTN size = sizeof(info);
  if (EFI_ERROR(root->GetInfo(root, &gEfiFileSystemInfoGuid, &size, info))) return false;
  UINT64 volumeSize = 0;
  memcpy(&volumeSize, info + offsetof(EFI_FILE_SYSTEM_INFO, VolumeSize), sizeof(volumeSize));
  *mebibytes = volumeSize >> kMiBShift;
  return true;
}

// Opens the volume's root; the protocol is held only while the root is opened.
EFI_FILE_PROTOCOL *OpenVolumeRoot(EFI_HANDLE handle) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fileSystem = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(handle, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&fileSystem),
                                  gImageHandle, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL)) ||
      fileSystem == nullptr) {
    return nullptr;
  }
  EFI_FILE_PROTOCOL *root = nullptr;
  if (EFI_ERROR(fileSystem->OpenVolume(fileSystem, &root))) root = nullptr;
  gBS->CloseProtocol(handle, &gEfiSimpleFileSystemProtocolGuid, gImageHandle, nullptr);
  return root;
}

bool HandleIsUsb(EFI_HANDLE handle) {
  VOID *path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, &path)) || path == nullptr) return false;
  return IsUsbDevicePath(path);
}

bool AllocateListArrays(FILE_SYSTEM_LIST *list, UINT64 count, UINT64 usbCount) {
  list->Handles = static_cast<EFI_HANDLE *>(EfiLibAllocateZeroPool(count * sizeof(EFI_HANDLE)));
  list->UsbFlags = static_cast<UINT8 *>(EfiLibAllocateZeroPool(count));
  list->Names = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(count * sizeof(CHAR16 *)));
  list->Labels = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(count * sizeof(CHAR16 *)));
  if (list->Handles == nullptr || list->UsbFlags == nullptr || list->Names == nullptr || list->Labels == nullptr) {
    return false;
  }
  if (usbCount == 0) return true;
  // One entry per volume, so that the release walks every array by the volume count.
  list->UsbIndexMap = static_cast<UINT64 *>(EfiLibAllocateZeroPool(count * sizeof(UINT64)));
  list->UsbNames = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(count * sizeof(CHAR16 *)));
  list->UsbLabels = static_cast<CHAR16 **>(EfiLibAllocateZeroPool(count * sizeof(CHAR16 *)));
  return list->UsbIndexMap != nullptr && list->UsbNames != nullptr && list->UsbLabels != nullptr;
}

// Names and labels of volume j; a USB volume whose root opens also gets the next USB entry.
bool DescribeVolume(FILE_SYSTEM_LIST *list, UINT64 j) {
  list->Names[j] = NewFormattedString(kNameChars, u"fs%ld:\\", j);
  if (list->Names[j] == nullptr) return false;
  EFI_FILE_PROTOCOL *root = OpenVolumeRoot(list->Handles[j]);
  if (root == nullptr) {
    // A volume that cannot be opened is listed by name and offered to nobody as a USB drive.
    list->UsbFlags[j] = 0;
    list->Labels[j] = NewFormattedString(kNameChars, u"%s", list->Names[j]);
    return list->Labels[j] != nullptr;
  }
  UINT64 mebibytes = 0;
  const bool sized = ReadVolumeMiB(root, &mebibytes);
  root->Close(root);
  list->Labels[j] = sized ? NewFormattedString(kLabelChars, u"fs%ld:\\ [%ld MB]", j, mebibytes)
                          : NewFormattedString(kNameChars, u"%s", list->Names[j]);
  if (list->Labels[j] == nullptr) return false;
  if (list->UsbFlags[j] == 0) return true;
  const UINT64 i = list->UsbVolumeCount;
  list->UsbIndexMap[i] = j;
  list->UsbNames[i] = NewFormattedString(kNameChars, u"%s", list->Names[j]);
  list->UsbLabels[i] = sized ? NewFormattedString(kLabelChars, u"fs%ld:\\ [%s %ld MB]", i, u"USB", mebibytes)
                             : NewFormattedString(kNameChars, u"%s", list->Names[j]);
  list->UsbVolumeCount = i + 1;
  return list->UsbNames[i] != nullptr && list->UsbLabels[i] != nullptr;
}

// The remainder of a path from its first '\', NULL when it has none.
const CHAR16 *PathOnVolume(const CHAR16 *path) {
  for (const CHAR16 *c = path; *c != 0; ++c) {
    if (*c == u'\\') return c;
  }
  return nullptr;
}

bool MatchesExtension(const CHAR16 *name, const CHAR16 *extension) {
  return extension != nullptr && StrStr(name, extension) != nullptr;
}

// Grows the listing's arrays to hold `capacity` entries.
bool GrowListing(DIRECTORY_LISTING *listing, UINT64 count, UINT64 capacity) {
  auto grow = [&](auto **array) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(*array)>>;
    void *bigger = ReallocateZeroPool(*array, count * sizeof(T), capacity * sizeof(T));
    if (bigger == nullptr) return false;
    *array = static_cast<T *>(bigger);
    return true;
  };
  return grow(&listing->Names) && grow(&listing->DirectoryFlags) && grow(&listing->FileSizes) && grow(&listing->Times);
}

// Appends one directory entry. The record comes from the drive, so its name is only read within
// the record.
bool AppendListingEntry(DIRECTORY_LISTING *listing, UINT64 *capacity, const EFI_FILE_INFO *info, UINTN recordSize) {
  if (listing->Count == *capacity) {
    const UINT64 bigger = *capacity == 0 ? kFirstListingCapacity : *capacity * 2;
    if (!GrowListing(listing, listing->Count, bigger)) return false;
    *capacity = bigger;
  }
  const UINTN nameChars = (recordSize - sizeof(EFI_FILE_INFO)) / sizeof(CHAR16);
  auto *name = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((nameChars + 1) * sizeof(CHAR16)));
  if (name == nullptr) return false;
  StrnCpy(name, info->FileName, nameChars);
  const bool directory = (info->Attribute & kDirectoryAttribute) != 0;
  const UINT64 i = listing->Count;
  listing->Names[i] = name;
  listing->DirectoryFlags[i] = directory ? 1 : 0;
  listing->FileSizes[i] = directory ? 0 : info->FileSize;
  listing->Times[i] = info->ModificationTime;
  listing->Count = i + 1;
  return true;
}

// Whether a directory record is whole and its name ends inside it.
bool IsWellFormedEntry(const EFI_FILE_INFO *info, UINTN size) {
  if (size < sizeof(EFI_FILE_INFO) + sizeof(CHAR16)) return false;
  const UINTN nameChars = (size - sizeof(EFI_FILE_INFO)) / sizeof(CHAR16);
  for (UINTN i = 0; i < nameChars; ++i) {
    if (info->FileName[i] == 0) return true;
  }
  return false;
}

}  // namespace

bool IsUsbDevicePath(const void *devicePath) {
  const auto *node = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(devicePath);
  bool usb = false;
  for (UINTN walked = 0; node->Type != kNodeTypeEnd; ++walked) {
    // A node shorter than its header would never move the walk on.
    if (walked == kMaxDevicePathNodes || NodeLength(node) < kNodeHeaderSize) return false;
    if (node->Type == kNodeTypeMessaging) {
      if (node->SubType != kMessagingUsb) break;
      usb = true;
    } else if (node->Type == kNodeTypeMedia && node->SubType == kMediaCdRom) {
      return false;
    }
    node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(node) + NodeLength(node));
  }
  return usb;
}

void ReleaseFileSystemList(FILE_SYSTEM_LIST *list) {
  FreeStringArray(&list->Names, list->VolumeCount);
  FreeStringArray(&list->Labels, list->VolumeCount);
  // The USB arrays have an entry per volume; those past the USB count are null.
  FreeStringArray(&list->UsbNames, list->VolumeCount);
  FreeStringArray(&list->UsbLabels, list->VolumeCount);
  FreePoolAndNull(&list->UsbIndexMap);
  FreePoolAndNull(&list->UsbFlags);
  FreePoolAndNull(&list->Handles);
  list->VolumeCount = 0;
  list->UsbVolumeCount = 0;
}

EFI_STATUS ScanFileSystemList(FILE_SYSTEM_LIST *list) {
  ReleaseFileSystemList(list);
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &count, &handles)) ||
      handles == nullptr || count == 0) {
    if (handles != nullptr) gBS->FreePool(handles);
    return EFI_UNSUPPORTED;
  }
  UINT64 usbCount = 0;
  for (UINTN j = 0; j < count; ++j) usbCount += HandleIsUsb(handles[j]) ? 1 : 0;
  list->VolumeCount = count;
  bool ok = AllocateListArrays(list, count, usbCount);
  if (ok) {
    memcpy(list->Handles, handles, count * sizeof(EFI_HANDLE));
    for (UINTN j = 0; j < count; ++j) list->UsbFlags[j] = HandleIsUsb(handles[j]) ? 1 : 0;
    for (UINTN j = 0; ok && j < count; ++j) ok = DescribeVolume(list, j);
  }
  gBS->FreePool(handles);
  if (!ok) {
    ReleaseFileSystemList(list);
    return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

UINT64 GetVolumeIndexFromPath(const CHAR16 *path) {
  if (path == nullptr) return 0;
  UINTN end = 0;
  while (path[end] != 0 && path[end] != u':') ++end;
  UINTN start = 0;
  auto isDriveLetter = [](CHAR16 c) { return c == u'f' || c == u's'; };
  while (start < end && isDriveLetter(path[start])) ++start;
  while (end > start && isDriveLetter(path[end - 1])) --end;
  while (start < end && path[start] == u' ') ++start;
  UINT64 value = 0;
  for (; start < end && path[start] >= u'0' && path[start] <= u'9'; ++start) {
    const UINT64 digit = path[start] - u'0';
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

EFI_FILE_PROTOCOL *OpenVolumeFile(const FILE_SYSTEM_LIST *list, const CHAR16 *path, UINT64 openMode) {
  if (list == nullptr || list->VolumeCount == 0 || path == nullptr) return nullptr;
  const UINT64 index = GetVolumeIndexFromPath(path);
  if (index >= list->VolumeCount) return nullptr;
  const CHAR16 *onVolume = PathOnVolume(path);
  if (onVolume == nullptr) return nullptr;
  EFI_FILE_PROTOCOL *root = OpenVolumeRoot(list->Handles[index]);
  if (root == nullptr) return nullptr;
  EFI_FILE_PROTOCOL *file = nullptr;
  if (EFI_ERROR(root->Open(root, &file, onVolume, openMode, 0))) file = nullptr;
  if (file != nullptr && openMode == EFI_FILE_MODE_READ) file->SetPosition(file, 0);
  root->Close(root);
  return file;
}

UINTN ReadWholeFile(EFI_FILE_PROTOCOL *file, VOID **buffer, UINTN *size, UINTN infoSize) {
  if (file == nullptr || buffer == nullptr || size == nullptr) return 0;
  *buffer = nullptr;
  *size = 0;
  if (EFI_ERROR(file->SetPosition(file, 0))) return 0;
  UINTN infoBytes = infoSize != 0 ? infoSize : kFileInfoFirstSize;
  auto *info = static_cast<EFI_FILE_INFO *>(EfiLibAllocateZeroPool(infoBytes));
  if (info == nullptr) return 0;
  EFI_STATUS status = file->GetInfo(file, &gEfiFileInfoGuid, &infoBytes, info);
  if (status == EFI_BUFFER_TOO_SMALL) {
    FreePoolAndNull(&info);
    info = static_cast<EFI_FILE_INFO *>(EfiLibAllocateZeroPool(infoBytes));
    if (info == nullptr) return 0;
    status = file->GetInfo(file, &gEfiFileInfoGuid, &infoBytes, info);
  }
  const UINT64 fileSize = info->FileSize;
  FreePoolAndNull(&info);
  if (EFI_ERROR(status) || fileSize == 0 || fileSize > UINTN(-1) / 2) return 0;
  VOID *data = EfiLibAllocatePool(fileSize);
  if (data == nullptr) return 0;
  UINTN read = fileSize;
  if (EFI_ERROR(file->Read(file, &read, data)) || read == 0) {
    FreePoolAndNull(&data);
    return 0;
  }
  *buffer = data;
  *size = read;
  return read;
}

UINTN WriteWholeFile(EFI_FILE_PROTOCOL *file, const VOID *buffer, UINTN size) {
  if (file == nullptr || buffer == nullptr) return 0;
  if (EFI_ERROR(file->SetPosition(file, 0))) return 0;
  UINTN written = size;
  if (EFI_ERROR(file->Write(file, &written, buffer))) return 0;
  return written;
}

void FreeDirectoryListing(DIRECTORY_LISTING *listing) {
  if (listing == nullptr) return;
  FreeStringArray(&listing->Names, listing->Count);
  FreePoolAndNull(&listing->DirectoryFlags);
  FreePoolAndNull(&listing->FileSizes);
  FreePoolAndNull(&listing->Times);
  FreePoolAndNull(&listing);
}

DIRECTORY_LISTING *ListDirectory(const FILE_SYSTEM_LIST *list, const CHAR16 *path, const CHAR16 *extension,
                                 const CHAR16 *otherExtension) {
  if (list == nullptr || list->VolumeCount == 0) return nullptr;
  EFI_FILE_PROTOCOL *directory = OpenVolumeFile(list, path, EFI_FILE_MODE_READ);
  if (directory == nullptr) return nullptr;
  auto *listing = static_cast<DIRECTORY_LISTING *>(EfiLibAllocateZeroPool(sizeof(DIRECTORY_LISTING)));
  UINTN capacity = kFileInfoFirstSize;
  auto *entry = static_cast<EFI_FILE_INFO *>(EfiLibAllocateZeroPool(capacity));
  bool ok = listing != nullptr && entry != nullptr;
  UINT64 listingCapacity = 0;
  while (ok) {
    UINTN size = capacity;
    EFI_STATUS status = directory->Read(directory, &size, entry);
    if (status == EFI_BUFFER_TOO_SMALL || (!EFI_ERROR(status) && size > capacity)) {
      void *bigger = ReallocateZeroPool(entry, 0, size);
      if (bigger == nullptr) {
        ok = false;
        break;
      }
      entry = static_cast<EFI_FILE_INFO *>(bigger);
      capacity = size;
      status = directory->Read(directory, &size, entry);
    }
    if (EFI_ERROR(status) || size == 0) break;
    if (!IsWellFormedEntry(entry, size)) continue;
    if (StrCmp(entry->FileName, u".") == 0) continue;
    const bool directoryEntry = (entry->Attribute & kDirectoryAttribute) != 0;
    if (!directoryEntry && !MatchesExtension(entry->FileName, extension) &&
        !MatchesExtension(entry->FileName, otherExtension)) {
      continue;
    }
    ok = AppendListingEntry(listing, &listingCapacity, entry, size);
  }
  FreePoolAndNull(&entry);
  directory->Close(directory);
  if (!ok) {
    FreeDirectoryListing(listing);
    return nullptr;
  }
  return listing;
}

// --- The shared list, as the rest of the setup reaches it ---------------------------------------

EFI_STATUS ScanFileSystems() {
  return ScanFileSystemList(&gFileSystemList);
}

UINTN GetUsbVolumeCount() {
  return gFileSystemList.UsbVolumeCount;
}

EFI_STATUS FreeFileSystemList() {
  ReleaseFileSystemList(&gFileSystemList);
  return EFI_SUCCESS;
}
