// Firmware image search, the start of an image's flash driver, and the resident driver that guards both.
#include "gui/frontend/update/firmware_image.h"

#include <lzma.h>

#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/decompress.h"
#include "uefi/firmware_volume.h"

namespace {

// --- Layout -----------------------------------------------------------------------------------------------------

// Volumes start on these steps from the start of the buffer or the end of the previous volume.
constexpr UINTN kVolumeScanStep = 4096;
constexpr UINTN kVolumeLengthOffset = 32;
constexpr UINTN kVolumeSignatureOffset = 40;
constexpr UINTN kVolumeHeaderLengthOffset = 48;
constexpr UINTN kVolumeExtHeaderOffsetOffset = 52;
constexpr UINTN kExtHeaderSizeOffset = 16;
// The only header length this search walks: the standard header with one block-map entry and its terminator.
constexpr UINTN kVolumeHeaderLength = 72;

constexpr UINTN kFileHeaderLength = sizeof(EFI_FFS_FILE_HEADER);
constexpr UINTN kLargeFileHeaderLength = sizeof(EFI_FFS_FILE_HEADER2);
constexpr UINTN kFileTypeOffset = 18;
constexpr UINTN kFileAttributesOffset = 19;
constexpr UINTN kFileSizeOffset = 20;
constexpr UINTN kFileStateOffset = 23;
constexpr UINTN kLargeFileSizeOffset = 24;
constexpr UINT8 kFileAttributeLarge = 0x01;
constexpr UINT8 kErasedByte = 0xFF;

constexpr UINTN kSectionHeaderLength = sizeof(EFI_COMMON_SECTION_HEADER);
constexpr UINTN kLargeSectionHeaderLength = sizeof(EFI_COMMON_SECTION_HEADER2);
constexpr UINT32 kSectionSizeLarge = 0xFFFFFF;
constexpr UINT32 kSectionListEnd = 0xFFFFFFFF;
// After the common header: the uncompressed length and the compression type.
constexpr UINTN kCompressionFieldsLength = 5;
// After the common header: the definition GUID, the data offset and the attributes.
constexpr UINTN kGuidDefinedFieldsLength = 20;

// LZMA data: five property bytes, the 64-bit uncompressed size, then the stream.
constexpr UINTN kLzmaSizeOffset = 5;
constexpr UINTN kLzmaMinimumLength = 14;
constexpr UINT64 kLzmaSizeUnknown = ~0ull;
// The decoder's own state beside the dictionary.
constexpr UINT64 kLzmaDecoderOverhead = 1ull << 20;

UINT16 Read16(const UINT8 *at) {
  UINT16 value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
UINT32 Read32(const UINT8 *at) {
  UINT32 value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
UINT64 Read64(const UINT8 *at) {
  UINT64 value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}
UINT32 Read24(const UINT8 *at) {
  return at[0] | (at[1] << 8) | (at[2] << 16);
}
EFI_GUID ReadGuid(const UINT8 *at) {
  EFI_GUID guid;
  std::memcpy(&guid, at, sizeof(guid));
  return guid;
}
UINTN AlignUp(UINTN value, UINTN alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

bool IsVolumeAt(const UINT8 *buffer, UINTN size, UINTN at) {
  return size - at >= kVolumeSignatureOffset + sizeof(UINT32) &&
         Read32(buffer + at + kVolumeSignatureOffset) == EFI_FVH_SIGNATURE;
}

bool IsListedExtractor(const EFI_GUID &guid) {
  for (const EFI_GUID &listed : settings::kSectionExtractorGuids) {
    if (listed == guid) return true;
  }
  return false;
}

// A section header at Data: its whole size and header length, or false when it is cut off or its size does not
// cover its header or runs past Size.
bool ReadSectionHeader(const UINT8 *data, UINTN size, UINTN *sectionSize, UINTN *headerLength) {
  if (size < kSectionHeaderLength) return false;
  UINTN length = Read24(data);
  UINTN header = kSectionHeaderLength;
  if (length == kSectionSizeLarge) {
    if (size < kLargeSectionHeaderLength) return false;
    length = Read32(data + kSectionHeaderLength);
    header = kLargeSectionHeaderLength;
  }
  if (length < header || length > size) return false;
  *sectionSize = length;
  *headerLength = header;
  return true;
}

// --- The search -------------------------------------------------------------------------------------------------

EFI_STATUS FindFileAt(const UINT8 *buffer, UINTN size, const EFI_GUID &name, IMAGE_PART *file, UINT32 depth);
EFI_STATUS FindSection(const UINT8 *data, UINTN size, const EFI_GUID *name, UINT8 type, IMAGE_PART *found,
                       UINT32 depth);
EFI_STATUS ExpandSection(const UINT8 *section, UINTN sectionSize, UINT8 type, IMAGE_PART *found, UINT32 depth);

// A found part that lies in Content, which the part then owns unless it lies in content of its own.
void TakeContent(IMAGE_PART *found, PoolBuffer content) {
  if (!found->Storage) found->Storage = static_cast<PoolBuffer &&>(content);
}

// The files of one volume, from its first file up to its length (already bounded by the buffer).
EFI_STATUS FindFileInVolume(const UINT8 *volume, UINTN length, const EFI_GUID &name, IMAGE_PART *file, UINT32 depth) {
  if (Read16(volume + kVolumeHeaderLengthOffset) != kVolumeHeaderLength) return EFI_NOT_FOUND;
  UINTN at = kVolumeHeaderLength;
  const UINT16 extHeader = Read16(volume + kVolumeExtHeaderOffsetOffset);
  if (extHeader != 0) {
    if (extHeader > length || length - extHeader < kExtHeaderSizeOffset + sizeof(UINT32)) return EFI_NOT_FOUND;
    at = AlignUp(static_cast<UINTN>(extHeader) + Read32(volume + extHeader + kExtHeaderSizeOffset), 8);
  }
  while (at < length && length - at >= kFileHeaderLength && volume[at + kFileStateOffset] != kErasedByte) {
    const UINT8 *header = volume + at;
    const bool large = (header[kFileAttributesOffset] & kFileAttributeLarge) != 0;
    const UINTN headerLength = large ? kLargeFileHeaderLength : kFileHeaderLength;
    if (length - at < headerLength) break;
    const UINTN fileSize = large ? Read32(header + kLargeFileSizeOffset) : Read24(header + kFileSizeOffset);
    // A size that does not cover the header or runs past the volume ends this volume's walk.
    if (fileSize < headerLength || fileSize > length - at) break;
    if (ReadGuid(header) == name) {
      file->Header = header;
      file->Size = fileSize;
      file->HeaderLength = headerLength;
      return EFI_SUCCESS;
    }
    if (header[kFileTypeOffset] == EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE && depth < settings::kImageMaxNesting) {
      IMAGE_PART inner;
      if (!EFI_ERROR(FindSection(header + headerLength, fileSize - headerLength, nullptr,
                                 EFI_SECTION_FIRMWARE_VOLUME_IMAGE, &inner, depth + 1))) {
        const std::span<const UINT8> content = inner.Data();
        IMAGE_PART nested;
        if (!EFI_ERROR(FindFileAt(content.data(), content.size(), name, &nested, depth + 1))) {
          TakeContent(&nested, static_cast<PoolBuffer &&>(inner.Storage));
          *file = static_cast<IMAGE_PART &&>(nested);
          return EFI_SUCCESS;
        }
      }
    }
    at += AlignUp(fileSize, 8);
  }
  return EFI_NOT_FOUND;
}

// The volumes of a buffer; Depth counts the volumes and sections this buffer lies in.
EFI_STATUS FindFileAt(const UINT8 *buffer, UINTN size, const EFI_GUID &name, IMAGE_PART *file, UINT32 depth) {
  if (buffer == nullptr || file == nullptr) return EFI_INVALID_PARAMETER;
  UINTN at = 0;
  while (at < size) {
    if (!IsVolumeAt(buffer, size, at)) {
      at += kVolumeScanStep;
      continue;
    }
    if (size - at < kVolumeHeaderLength) return EFI_NOT_FOUND;
    const UINT64 length = Read64(buffer + at + kVolumeLengthOffset);
    // A length that does not hold its own header is no volume; one past the buffer is walked up to its end.
    if (length < kVolumeHeaderLength) {
      at += kVolumeScanStep;
      continue;
    }
    const UINTN bounded = length > size - at ? size - at : static_cast<UINTN>(length);
    if (!EFI_ERROR(FindFileInVolume(buffer + at, bounded, name, file, depth))) return EFI_SUCCESS;
    at += bounded;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS FindSection(const UINT8 *data, UINTN size, const EFI_GUID *name, UINT8 type, IMAGE_PART *found,
                       UINT32 depth) {
  if (data == nullptr || found == nullptr) return EFI_INVALID_PARAMETER;
  if (depth > settings::kImageMaxNesting) return EFI_NOT_FOUND;
  IMAGE_PART file;
  if (name != nullptr) {
    const EFI_STATUS status = FindFileAt(data, size, *name, &file, depth);
    if (EFI_ERROR(status)) return status;
    const UINT8 fileType = file.Header[kFileTypeOffset];
    if (fileType == EFI_FV_FILETYPE_RAW || fileType == EFI_FV_FILETYPE_FFS_PAD) return EFI_NOT_FOUND;
    const std::span<const UINT8> sections = file.Data();
    data = sections.data();
    size = sections.size();
  }
  UINTN at = 0;
  while (size - at >= kSectionHeaderLength) {
    const UINT8 *section = data + at;
    UINTN sectionSize = 0;
    UINTN headerLength = 0;
    if (!ReadSectionHeader(section, size - at, &sectionSize, &headerLength)) break;
    const UINT8 sectionType = section[3];
    if (sectionType == type) {
      found->Header = section;
      found->Size = sectionSize;
      found->HeaderLength = headerLength;
      TakeContent(found, static_cast<PoolBuffer &&>(file.Storage));
      return EFI_SUCCESS;
    }
    if (sectionType == EFI_SECTION_GUID_DEFINED && sectionSize - headerLength >= kGuidDefinedFieldsLength &&
        depth < settings::kImageMaxNesting) {
      const EFI_GUID definition = ReadGuid(section + headerLength);
      EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL *extractor = nullptr;
      // Only the platform's listed extractors: a file must not choose which interface setup calls.
      if (IsListedExtractor(definition) &&
          !EFI_ERROR(gBS->LocateProtocol(&definition, nullptr, reinterpret_cast<VOID **>(&extractor))) &&
          extractor != nullptr) {
        VOID *output = nullptr;
        UINTN outputSize = 0;
        UINT32 authentication = 0;
        if (!EFI_ERROR(extractor->ExtractSection(extractor, section, &output, &outputSize, &authentication)) &&
            output != nullptr) {
          PoolBuffer content = PoolBuffer::Adopt(output, outputSize);
          if (outputSize > settings::kImageMaxSize) return EFI_NOT_FOUND;
          const EFI_STATUS status = FindSection(content.Data(), outputSize, nullptr, type, found, depth + 1);
          if (!EFI_ERROR(status)) TakeContent(found, static_cast<PoolBuffer &&>(content));
          return status;
        }
      }
    } else if (sectionType == EFI_SECTION_COMPRESSION && depth < settings::kImageMaxNesting) {
      if (!EFI_ERROR(ExpandSection(section, sectionSize, type, found, depth + 1))) return EFI_SUCCESS;
    }
    at += AlignUp(sectionSize, 4);
    if (at >= size || size - at < kSectionHeaderLength || Read32(data + at) == kSectionListEnd) break;
  }
  return EFI_NOT_FOUND;
}

// LZMA data as compressed sections carry it. The destination size comes from the stream header; a stream of
// unknown size (one with an end marker) takes the section's own uncompressed length.
EFI_STATUS DecodeLzma(const UINT8 *data, UINTN size, UINT32 sectionLength, PoolBuffer *content) {
  if (size < kLzmaMinimumLength) return EFI_INVALID_PARAMETER;
  const UINT64 declared = Read64(data + kLzmaSizeOffset);
  const UINT64 length = declared == kLzmaSizeUnknown ? sectionLength : (declared & 0xFFFFFFFFull);
  if (length == 0 || length > settings::kImageMaxSize) return EFI_UNSUPPORTED;
  PoolBuffer out = PoolBuffer::Allocate(static_cast<size_t>(length));
  if (!out) return EFI_OUT_OF_RESOURCES;
  lzma_stream stream = LZMA_STREAM_INIT;
  // The memory limit refuses a dictionary above the cap before anything is decoded.
  if (lzma_alone_decoder(&stream, settings::kImageMaxLzmaDictionary + kLzmaDecoderOverhead) != LZMA_OK) {
    return EFI_OUT_OF_RESOURCES;
  }
  stream.next_in = data;
  stream.avail_in = size;
  stream.next_out = out.Data();
  stream.avail_out = static_cast<size_t>(length);
  const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
  const bool complete = result == LZMA_STREAM_END && stream.total_out == length;
  lzma_end(&stream);
  if (!complete) return EFI_VOLUME_CORRUPTED;
  *content = static_cast<PoolBuffer &&>(out);
  return EFI_SUCCESS;
}

EFI_STATUS ExpandSection(const UINT8 *section, UINTN sectionSize, UINT8 type, IMAGE_PART *found, UINT32 depth) {
  UINTN checkedSize = 0;
  UINTN headerLength = 0;
  if (section == nullptr || !ReadSectionHeader(section, sectionSize, &checkedSize, &headerLength) ||
      checkedSize - headerLength < kCompressionFieldsLength) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_DECOMPRESS_PROTOCOL *decompress = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&gEfiDecompressProtocolGuid, nullptr, reinterpret_cast<VOID **>(&decompress));
  if (EFI_ERROR(status)) return status;
  if (decompress == nullptr) return EFI_NOT_FOUND;

  const UINT32 uncompressedLength = Read32(section + headerLength);
  const UINT8 compression = section[headerLength + sizeof(UINT32)];
  const UINT8 *data = section + headerLength + kCompressionFieldsLength;
  const UINTN dataSize = checkedSize - headerLength - kCompressionFieldsLength;
  if (compression == EFI_NOT_COMPRESSED) return FindSection(data, dataSize, nullptr, type, found, depth);

  PoolBuffer content;
  if (compression == EFI_STANDARD_COMPRESSION) {
    UINT32 destinationSize = 0;
    UINT32 scratchSize = 0;
    if (dataSize > 0xFFFFFFFFu) return EFI_UNSUPPORTED;
    status = decompress->GetInfo(decompress, const_cast<UINT8 *>(data), static_cast<UINT32>(dataSize), &destinationSize,
                                 &scratchSize);
    if (EFI_ERROR(status)) return status;
    if (destinationSize == 0 || destinationSize > settings::kImageMaxSize || scratchSize > settings::kImageMaxSize) {
      return EFI_UNSUPPORTED;
    }
    content = PoolBuffer::Allocate(destinationSize);
    PoolBuffer scratch = PoolBuffer::Allocate(scratchSize);
    if (!content || !scratch) return EFI_OUT_OF_RESOURCES;
    status = decompress->Decompress(decompress, const_cast<UINT8 *>(data), static_cast<UINT32>(dataSize),
                                    content.Data(), destinationSize, scratch.Data(), scratchSize);
    if (EFI_ERROR(status)) return status;
  } else {
    status = DecodeLzma(data, dataSize, uncompressedLength, &content);
    if (EFI_ERROR(status)) return status;
  }
  status = FindSection(content.Data(), content.Size(), nullptr, type, found, depth);
  if (!EFI_ERROR(status)) TakeContent(found, static_cast<PoolBuffer &&>(content));
  return status;
}

// --- The resident driver ----------------------------------------------------------------------------------------

constexpr UINTN kModelCopyLength = 64;

struct ResidentDriver {
  bool Looked = false;
  FLASH_UPDATE_PROTOCOL *Interface = nullptr;
  EFI_HANDLE Handle = nullptr;
  CHAR8 Model[kModelCopyLength + 1] = {};
  CHAR8 VersionMajor[kModelCopyLength + 1] = {};
  CHAR8 VersionMinor[kModelCopyLength + 1] = {};
  CHAR8 Date[kModelCopyLength + 1] = {};
};
ResidentDriver gResident;

VOID EFIAPI IgnoreProgress() {}

void CopyInfoText(const FLASH_UPDATE_PROTOCOL *flash, FLASH_INFO_FIELD field, CHAR8 *out, UINTN capacity) {
  out[0] = 0;
  const CHAR8 *model = FlashInfoPointer<const CHAR8>(flash, field);
  if (model == nullptr) return;
  UINTN length = 0;
  while (length < capacity && model[length] != 0) ++length;
  std::memcpy(out, model, length);
  out[length] = 0;
}

// Finds the resident driver once: the interface installed before setup swapped any candidate in.
void LookForResident() {
  if (gResident.Looked) return;
  gResident.Looked = true;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gFlashUpdateProtocolGuid, nullptr, &count, &handles))) return;
  PoolBuffer owner = PoolBuffer::Adopt(handles, count * sizeof(EFI_HANDLE));
  if (count == 0) return;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handles[0], &gFlashUpdateProtocolGuid, &interface)) || interface == nullptr) return;
  gResident.Interface = static_cast<FLASH_UPDATE_PROTOCOL *>(interface);
  gResident.Handle = handles[0];
  // The record describes the running firmware only until the first Check fills it with a candidate's.
  CopyInfoText(gResident.Interface, kFlashInfoModel, gResident.Model, kModelCopyLength);
  CopyInfoText(gResident.Interface, kFlashInfoVersionMajor, gResident.VersionMajor, kModelCopyLength);
  CopyInfoText(gResident.Interface, kFlashInfoVersionMinor, gResident.VersionMinor, kModelCopyLength);
  CopyInfoText(gResident.Interface, kFlashInfoDate, gResident.Date, kModelCopyLength);
}

// Uninstalls the flash-update interface from every handle that carries it.
void WithdrawFlashInterfaces() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gFlashUpdateProtocolGuid, nullptr, &count, &handles))) return;
  PoolBuffer owner = PoolBuffer::Adopt(handles, count * sizeof(EFI_HANDLE));
  for (UINTN i = 0; i < count; ++i) {
    VOID *interface = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(handles[i], &gFlashUpdateProtocolGuid, &interface))) {
      gBS->UninstallProtocolInterface(handles[i], &gFlashUpdateProtocolGuid, interface);
    }
  }
}

}  // namespace

EFI_STATUS FindFfsFileInImage(const UINT8 *Buffer, UINTN Size, const EFI_GUID &Name, IMAGE_PART *File) {
  return FindFileAt(Buffer, Size, Name, File, 0);
}

EFI_STATUS FindSectionInImage(const UINT8 *Data, UINTN Size, const EFI_GUID *Name, UINT8 SectionType,
                              IMAGE_PART *Section) {
  return FindSection(Data, Size, Name, SectionType, Section, 0);
}

EFI_STATUS ExpandCompressedSection(const UINT8 *Section, UINTN SectionSize, UINT8 SectionType, IMAGE_PART *Found) {
  if (Found == nullptr) return EFI_INVALID_PARAMETER;
  return ExpandSection(Section, SectionSize, SectionType, Found, 0);
}

EFI_STATUS LocateFirmwareImage(const UINT8 *Image, UINTN Size, UINTN *ImageOffset) {
  if (Image == nullptr || ImageOffset == nullptr || Size < kImageMinimumSize) return EFI_INVALID_PARAMETER;
  *ImageOffset = 0;
  if (ReadGuid(Image) != gFirmwareCapsuleGuid) return EFI_SUCCESS;
  const UINT32 declared = Read32(Image + kCapsuleImageSizeOffset);
  const UINT16 offset = Read16(Image + kCapsuleImageOffsetOffset);
  // A cut-off capsule, or one whose image would begin past its end, reaches no Check: the drivers take no length.
  if (declared > Size || offset > Size) return EFI_INVALID_PARAMETER;
  // A smaller size field is no capsule of this buffer: the search starts at byte 0.
  if (declared == Size) *ImageOffset = offset;
  return EFI_SUCCESS;
}

BOOLEAN ImageHasFirmwareVolume(const UINT8 *Image, UINTN Size) {
  UINTN offset = 0;
  if (EFI_ERROR(LocateFirmwareImage(Image, Size, &offset))) return FALSE;
  for (UINTN at = offset; at < Size; at += kVolumeScanStep) {
    if (IsVolumeAt(Image, Size, at)) return TRUE;
  }
  return FALSE;
}

FLASH_UPDATE_PROTOCOL *ResidentFlashDriver() {
  LookForResident();
  return gResident.Interface;
}

const CHAR8 *RunningFirmwareModel() {
  LookForResident();
  return gResident.Model;
}

const CHAR8 *RunningFirmwareVersionMajor() {
  LookForResident();
  return gResident.VersionMajor;
}

const CHAR8 *RunningFirmwareVersionMinor() {
  LookForResident();
  return gResident.VersionMinor;
}

const CHAR8 *RunningFirmwareDate() {
  LookForResident();
  return gResident.Date;
}

EFI_STATUS CheckFirmwareImage(VOID *Image, EFI_STATUS Status, FLASH_UPDATE_PROTOCOL *Protocol) {
  if (Protocol == nullptr || Protocol->Check == nullptr) return EFI_UNSUPPORTED;
  UINT32 *options = FlashInfoPointer<UINT32>(Protocol, kFlashInfoOptions);
  if (options != nullptr) *options = kFlashOptions;
  return Protocol->Check(Image, IgnoreProgress, kFlashCallMode) == 0 ? Status : EFI_UNSUPPORTED;
}

EFI_STATUS RestoreResidentFlashDriver() {
  LookForResident();
  if (gResident.Interface == nullptr) return EFI_NOT_FOUND;
  WithdrawFlashInterfaces();
  EFI_HANDLE handle = gResident.Handle;
  EFI_STATUS status =
      gBS->InstallProtocolInterface(&handle, &gFlashUpdateProtocolGuid, EFI_NATIVE_INTERFACE, gResident.Interface);
  if (EFI_ERROR(status)) {
    // Its handle went away with its last interface: a new one carries it.
    handle = nullptr;
    status =
        gBS->InstallProtocolInterface(&handle, &gFlashUpdateProtocolGuid, EFI_NATIVE_INTERFACE, gResident.Interface);
  }
  if (!EFI_ERROR(status)) gResident.Handle = handle;
  return status;
}

EFI_STATUS LoadImageFlashDriver(const UINT8 *Image, UINTN Size) {
  UINTN offset = 0;
  EFI_STATUS status = LocateFirmwareImage(Image, Size, &offset);
  if (EFI_ERROR(status)) return status;
  FLASH_UPDATE_PROTOCOL *resident = ResidentFlashDriver();
  if (resident == nullptr) return EFI_NOT_FOUND;
  // The resident driver judges the very buffer before anything of it is parsed or run.
  if (EFI_ERROR(CheckFirmwareImage(const_cast<UINT8 *>(Image), EFI_SUCCESS, resident))) {
    DebugPrint(0, "flash: the resident driver refused the image\n");
    return EFI_SECURITY_VIOLATION;
  }
  IMAGE_PART driver;
  status = FindSectionInImage(Image + offset, Size - offset, &gFlashDriverFileGuid, EFI_SECTION_PE32, &driver);
  if (EFI_ERROR(status)) return status;

  WithdrawFlashInterfaces();
  const std::span<const UINT8> pe = driver.Data();
  EFI_HANDLE loaded = nullptr;
  status = gBS->LoadImage(FALSE, gImageHandle, nullptr, const_cast<UINT8 *>(pe.data()), pe.size(), &loaded);
  if (EFI_ERROR(status)) {
    // A refused image may still have a handle (security violation): it must not stay loaded.
    if (loaded != nullptr) gBS->UnloadImage(loaded);
    RestoreResidentFlashDriver();
    return status;
  }
  status = gBS->StartImage(loaded, nullptr, nullptr);
  if (EFI_ERROR(status)) {
    RestoreResidentFlashDriver();
    return status;
  }
  return EFI_SUCCESS;
}

void ResetFlashDriverState() {
  gResident = ResidentDriver{};
}
