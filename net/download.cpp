// The download client on the open HTTP connection: the index of releases (GET_Idx), one release's ZIP file with
// its first member inflated and checked, the copy of the image to USB drives, and the progress of a transfer.
// Everything the server sends is checked before it is used: the index by its parser, the ZIP header against the
// download's size, the image by its inflate and CRC-32, the member's name before it names a file.
#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "net/http_client.h"
#include "net/index_parser.h"
#include "net/net_common.h"
#include "net/zip_member.h"
#include "runtime/services.h"
#include "uefi/device_path.h"
#include "uefi/file_system.h"

namespace {

// The name the raw ZIP file is copied under when it is not unpacked.
constexpr CHAR16 kDownloadZipName[] = u"\\Download.zip";
// The unpacked image is copied only under a plain name with one of these endings, which the update from a file
// reads.
constexpr CHAR16 kCapsuleSuffixUpper[] = u".CAP";
constexpr CHAR16 kCapsuleSuffixLower[] = u".cap";
constexpr UINTN kCapsuleSuffixLength = 4;

// The name of the last unpacked member; the USB copy is written under it.
CHAR16 gDownloadFileName[kOutFileNameLength] = u"\\Download.zip";

// --- Index ---------------------------------------------------------------------------------------------------------

CHAR16 *WidenToPool(std::span<const CHAR8> text) {
  auto *wide = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((text.size() + 1) * sizeof(CHAR16)));
  if (wide == nullptr) return nullptr;
  for (UINTN i = 0; i < text.size(); ++i) wide[i] = static_cast<UINT8>(text[i]);
  return wide;
}

void FreeIndex(IDX_DATA **records) {
  if (*records == nullptr) return;
  for (UINTN i = 0; i < kIdxRecordCount; ++i) {
    FreePoolAndNull(&(*records)[i].Module_name);
    FreePoolAndNull(&(*records)[i].Name);
    FreePoolAndNull(&(*records)[i].ROMPath);
  }
  FreePoolAndNull(records);
}

bool FillRecord(const IndexRecord &from, IDX_DATA *to) {
  to->Version = from.Version;
  to->Year = from.Year;
  to->Month = from.Month;
  to->Day = from.Day;
  to->Name = WidenToPool(from.Name);
  to->ROMPath = WidenToPool(from.Folder);
  return to->Name != nullptr && to->ROMPath != nullptr;
}

// The parsed index as IDX_DATA: record 0 is the newest release, records 1 onward the rest in index order. Every
// record owns its strings.
EFI_STATUS AnalyzeIdx(const UINT8 *text, UINT64 length, IDX_DATA **recordsOut, UINT8 *countOut) {
  *recordsOut = nullptr;
  *countOut = 0;
  auto *parsed = static_cast<ParsedIndex *>(EfiLibAllocateZeroPool(sizeof(ParsedIndex)));
  auto *records = static_cast<IDX_DATA *>(EfiLibAllocateZeroPool(kIdxRecordCount * sizeof(IDX_DATA)));
  if (parsed == nullptr || records == nullptr) {
    FreePoolAndNull(&parsed);
    FreePoolAndNull(&records);
    return EFI_OUT_OF_RESOURCES;
  }
  ParseIndex(std::span<const UINT8>(text, length), parsed);
  bool filled = true;
  for (UINTN i = 0; i < parsed->Count && filled; ++i)
    filled = FillRecord(parsed->Records[i == 0 ? parsed->Newest : i], &records[i]);
  const UINT8 count = static_cast<UINT8>(parsed->Count);
  FreePoolAndNull(&parsed);
  if (!filled) {
    FreeIndex(&records);
    return EFI_OUT_OF_RESOURCES;
  }
  *recordsOut = records;
  *countOut = count;
  return EFI_SUCCESS;
}

// --- Unzip ---------------------------------------------------------------------------------------------------------

void SetName(CHAR16 *to, std::span<const UINT8> name) {
  UINTN i = 0;
  for (; i < name.size() && i + 1 < kOutFileNameLength; ++i) to[i] = name[i];
  to[i] = 0;
}

EFI_STATUS Unzip(HTTP_HANDLE *handle) {
  DebugPrint(kNetTraceLevel, "Unzip ROM \n");
  FreePoolAndNull(&handle->Image);
  handle->ImageSize = 0;
  ZipMember member;
  const std::span<const UINT8> zip(static_cast<const UINT8 *>(handle->Download), handle->DownloadSize);
  if (!ParseZipFirstMember(zip, settings::kHttpMaxBodySize, &member)) {
    DebugPrint(kNetTraceLevel, "Zip header does not fit the download\n");
    return EFI_CRC_ERROR;
  }
  CHAR8 asciiName[kZipMaxNameLength + 1] = {};
  std::memcpy(asciiName, member.Name.data(), member.Name.size());
  DebugPrint(kNetTraceLevel, " read Zip File C8outFileName = %a\n", asciiName);

  auto *output = static_cast<UINT8 *>(EfiLibAllocatePool(member.UncompressedSize));
  if (output == nullptr) return EFI_OUT_OF_RESOURCES;
  DebugPrint(kNetTraceLevel, "puff \n");
  const bool inflated = InflateRaw(member.Data, std::span<UINT8>(output, member.UncompressedSize));
  DebugPrint(kNetTraceLevel, "puff2 \n");
  if (!inflated) {
    DebugPrint(kNetTraceLevel, "Inflate failed or ended short of %d bytes\n", member.UncompressedSize);
    FreePoolAndNull(&output);
    return EFI_CRC_ERROR;
  }
  UINT32 crc = 0;
  const EFI_STATUS crcStatus = gBS->CalculateCrc32(output, member.UncompressedSize, &crc);
  if (EFI_ERROR(crcStatus) || crc != member.Crc32) {
    DebugPrint(kNetTraceLevel, "Check CRC32 error: %x != %x\n", member.Crc32, crc);
    FreePoolAndNull(&output);
    return EFI_CRC_ERROR;
  }
  DebugPrint(kNetTraceLevel, "Check CRC32 ok!!\n");
  DebugPrint(kNetTraceLevel, "Unzip ROM2 \n");
  handle->Image = output;
  handle->ImageSize = member.UncompressedSize;
  if (handle->ImageSize >= 3 * sizeof(UINT64)) {
    UINT64 words[3];
    std::memcpy(words, output, sizeof(words));
    DebugPrint(kNetTraceLevel, "Unzip outputBuffer = %lx, 10h = %lx\n", words[0], words[2]);
  }
  DebugPrint(kNetTraceLevel, "Unzip outputBufferSize = %x, HTTPptr->RomSize = %ld\n", member.UncompressedSize,
             handle->ImageSize);
  SetName(handle->outFileName, member.Name);
  SetName(gDownloadFileName, member.Name);
  DebugPrint(kNetTraceLevel, "HTTPptr->outFileName = %s, outFileName = %s\n", handle->outFileName, handle->outFileName);
  DebugPrint(kNetTraceLevel, "gStg2BackupFileNames1[0].FileName = %s, outFileName = %s\n", gDownloadFileName,
             handle->outFileName);
  return EFI_SUCCESS;
}

// --- Copy to USB drives ----------------------------------------------------------------------------------------

// A name the server chose may only name a plain file at a drive's root that the update from a file reads: no
// separator, no drive colon, no control character, and the capsule ending.
bool IsPlainCapsuleName(const CHAR16 *name) {
  UINTN length = 0;
  for (; name[length] != 0; ++length) {
    const CHAR16 c = name[length];
    if (c < u' ' || c == 0x7F || c == u'\\' || c == u'/' || c == u':') return false;
  }
  if (length <= kCapsuleSuffixLength) return false;
  const CHAR16 *suffix = name + length - kCapsuleSuffixLength;
  return std::memcmp(suffix, kCapsuleSuffixUpper, kCapsuleSuffixLength * sizeof(CHAR16)) == 0 ||
         std::memcmp(suffix, kCapsuleSuffixLower, kCapsuleSuffixLength * sizeof(CHAR16)) == 0;
}

UINTN NodeLength(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return node->Length[0] | (UINTN{node->Length[1]} << 8);
}

// A USB drive's path starts PciRoot, then a PCI device, then a USB port.
bool IsUsbDrivePath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  if (path == nullptr || !IsDevicePathValid(path)) return false;
  struct Expected {
    UINT8 Type;
    UINT8 SubType;
  };
  constexpr Expected kUsbDrive[] = {
      {ACPI_DEVICE_PATH, ACPI_DP}, {HARDWARE_DEVICE_PATH, HW_PCI_DP}, {MESSAGING_DEVICE_PATH, MSG_USB_DP}};
  const auto *node = reinterpret_cast<const UINT8 *>(path);
  for (const Expected &expected : kUsbDrive) {
    const auto *header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(node);
    if (header->Type != expected.Type || header->SubType != expected.SubType) return false;
    node += NodeLength(header);
  }
  return true;
}

// Writes `data` as the whole content of `name` at the volume's root: an older file of that name is removed first,
// and a file that could not be written in full is removed again.
EFI_STATUS ReplaceFile(EFI_FILE_PROTOCOL *root, const CHAR16 *name, const VOID *data, UINT64 size) {
  EFI_FILE_PROTOCOL *file = nullptr;
  const CHAR16 *path = name;
  if (!EFI_ERROR(root->Open(root, &file, path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
    const EFI_STATUS removed = file->Delete(file);
    if (removed != EFI_SUCCESS) {
      DebugPrint(kNetTraceLevel, "USB: old file not removed = %r\n", removed);
      return EFI_ACCESS_DENIED;
    }
  }
  EFI_STATUS status = root->Open(root, &file, path, EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  DebugPrint(kNetTraceLevel, "USB: Open = %r\n", status);
  if (EFI_ERROR(status)) return status;
  UINTN written = size;
  status = file->Write(file, &written, data);
  DebugPrint(kNetTraceLevel, "USB: Write = %r, %ld bytes\n", status, static_cast<UINT64>(written));
  if (!EFI_ERROR(status) && written != size) status = EFI_VOLUME_FULL;
  if (EFI_ERROR(status)) {
    file->Delete(file);
    return status;
  }
  status = file->Close(file);
  DebugPrint(kNetTraceLevel, "USB: Close = %r\n", status);
  return status;
}

EFI_STATUS CopyToDrive(EFI_HANDLE drive, const CHAR16 *name, const VOID *data, UINT64 size) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fileSystem = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(drive, &gEfiSimpleFileSystemProtocolGuid, reinterpret_cast<VOID **>(&fileSystem))))
    return EFI_UNSUPPORTED;
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(drive, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&path))))
    return EFI_UNSUPPORTED;
  DebugPrint(kNetTraceLevel, "PartitionDevicePath->Type = %x\n", path->Type);
  if (!IsUsbDrivePath(path)) return EFI_UNSUPPORTED;
  EFI_FILE_PROTOCOL *root = nullptr;
  EFI_STATUS status = fileSystem->OpenVolume(fileSystem, &root);
  DebugPrint(kNetTraceLevel, "USB: OpenVolume = %r\n", status);
  if (EFI_ERROR(status)) return status;
  status = ReplaceFile(root, name, data, size);
  root->Close(root);
  return status;
}

// Puts the download on every USB drive. A drive that cannot take it is skipped; the download does not depend on it.
void CopyFileToUSB(HTTP_HANDLE *handle, bool unzipped) {
  DebugPrint(kNetTraceLevel, "CopyFileToUSB\n");
  DebugPrint(kNetTraceLevel, "gStg2BackupFileNames1[0].FileName = %s\n", gDownloadFileName);
  const CHAR16 *name = unzipped ? gDownloadFileName : kDownloadZipName;
  const VOID *data = unzipped ? handle->Image : handle->Download;
  const UINT64 size = unzipped ? handle->ImageSize : handle->DownloadSize;
  if (unzipped && !IsPlainCapsuleName(name)) {
    DebugPrint(kNetTraceLevel, "USB: %s is not a plain image name; not copied\n", name);
    return;
  }
  UINTN count = 0;
  EFI_HANDLE *drives = nullptr;
  EFI_STATUS status = NetLocateHandles(gEfiSimpleFileSystemProtocolGuid, &count, &drives);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "USB: no drives = %r\n", status);
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    status = CopyToDrive(drives[i], name, data, size);
    DebugPrint(kNetTraceLevel, "USB: drive %d = %r\n", static_cast<UINT32>(i), status);
  }
  FreePoolAndNull(&drives);
}

// --- Operations ------------------------------------------------------------------------------------------------

EFI_STATUS EFIAPI DownloadFileOp(DOWNLOAD_PROTOCOL *This, const CHAR8 *host, const CHAR8 *path, BOOLEAN unzip,
                                 BOOLEAN copyToUsb, VOID **image, UINT64 *imageSize) {
  DebugPrint(kNetTraceLevel, "Download_File\n");
  if (This == nullptr || path == nullptr) return EFI_INVALID_PARAMETER;
  HTTP_HANDLE *handle = This->CurrentHttpHandle;
  TCP4_PACK *pack = HttpConnectedPack(handle);
  if (pack == nullptr || EFI_ERROR(HttpSendRequest(handle, host, path))) {
    DebugPrint(kNetTraceLevel, "HTTP_GET File cmd Fail\n");
    return kHttpFailure;
  }
  FreePoolAndNull(&handle->Download);
  handle->DownloadSize = 0;
  UINT8 *body = nullptr;
  EFI_STATUS status = HttpReceiveBody(handle, pack, &body, &handle->DownloadSize);
  handle->Download = body;
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "HTTP_RecieveFile Fail\n");
    return status;
  }
  DebugPrint(kNetTraceLevel, "HTTPptr->zipRomSize = %ld\n", handle->DownloadSize);
  if (unzip) {
    status = Unzip(handle);
    DebugPrint(kNetTraceLevel, "gStg2BackupFileNames1[0].FileName = %s\n", gDownloadFileName);
    if (image != nullptr) *image = handle->Image;
    if (imageSize != nullptr) *imageSize = handle->ImageSize;
    DebugPrint(kNetTraceLevel, "*Rom = %lx\n", reinterpret_cast<UINT64>(handle->Image));
    DebugPrint(kNetTraceLevel, "*RomSize = %ld\n", handle->ImageSize);
    if (EFI_ERROR(status)) {
      DebugPrint(kNetTraceLevel, "File Unzip fail, Status = %r\n", status);
      return status;
    }
  }
  if (copyToUsb) CopyFileToUSB(handle, unzip != FALSE);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetProgressOp(DOWNLOAD_PROTOCOL *, UINT64 *expected, UINT64 *received) {
  if (expected != nullptr) *expected = gDownloadExpectedSize;
  if (received != nullptr) *received = gDownloadReceivedSize;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI HttpGetIdx(HTTP_CLIENT_PROTOCOL *, HTTP_HANDLE *handle, const CHAR8 *host, const CHAR8 *path) {
  TCP4_PACK *pack = HttpConnectedPack(handle);
  EFI_STATUS status = pack == nullptr ? kHttpFailure : HttpSendRequest(handle, host, path);
  DebugPrint(kNetTraceLevel, "GET_Idx Status = %r\n", status);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "HTTP_GET cmd fail\n");
    return kHttpFailure;
  }
  UINT8 *body = nullptr;
  UINT64 size = 0;
  status = HttpReceiveBody(handle, pack, &body, &size);
  DebugPrint(kNetTraceLevel, "HTTP_RecieveFile end, Status = %r\n", status);
  DebugPrint(kNetTraceLevel, "contentBufferSize = %ld\n", size);
  if (EFI_ERROR(status)) return status;

  IDX_DATA *records = nullptr;
  UINT8 count = 0;
  const EFI_STATUS parsed = AnalyzeIdx(body, size, &records, &count);
  FreePoolAndNull(&body);
  if (EFI_ERROR(parsed)) return parsed;
  FreeIndex(&handle->IdexDataptr);
  handle->IdexDataptr = records;
  handle->RecordCount = count;
  DebugPrint(kNetTraceLevel, "Final (HTTPptr->IdexDataptr)->Module_name = %s\n", records->Module_name);
  DebugPrint(kNetTraceLevel, "Final (HTTPptr->IdexDataptr)->Version = %04ld\n", records->Version);
  DebugPrint(kNetTraceLevel, "Final (HTTPptr->IdexDataptr)->ROMPath = %s\n", records->ROMPath);
  DebugPrint(kNetTraceLevel, "Final (HTTPptr->IdexDataptr)->Name = %s\n", records->Name);
  return status;
}

DOWNLOAD_PROTOCOL DownloadProtocol = {nullptr, DownloadFileOp, GetProgressOp};

void FreeHttpHandle(HTTP_HANDLE *handle) {
  if (handle == nullptr) return;
  FreePoolAndNull(&handle->Image);
  FreePoolAndNull(&handle->Download);
  FreeIndex(&handle->IdexDataptr);
  FreePoolAndNull(&handle->Tcp4CfgData);
  FreePoolAndNull(&handle);
}
