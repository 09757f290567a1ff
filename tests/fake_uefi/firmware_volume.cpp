#include "tests/fake_uefi/firmware_volume.h"

#include <cstring>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"
#include "tests/fake_uefi/protocol_db.h"

namespace fake_uefi {

namespace {

constexpr size_t kSectionHeaderSize = sizeof(EFI_COMMON_SECTION_HEADER);
constexpr size_t kLargeSectionHeaderSize = sizeof(EFI_COMMON_SECTION_HEADER2);
constexpr UINT32 kSectionAlignment = 4;
// GetNextFile's key: the index of the next file.
constexpr UINT32 kKeySize = sizeof(UINT64);
constexpr EFI_FV_ATTRIBUTES kReadOnlyVolume = EFI_FVB2_READ_ENABLED_CAP | EFI_FVB2_READ_STATUS | EFI_FVB2_MEMORY_MAPPED;

FirmwareVolume &Owner(const EFI_FIRMWARE_VOLUME2_PROTOCOL *self) {
  return *reinterpret_cast<const FirmwareVolume::Instance *>(self)->Owner;
}

EFI_STATUS EFIAPI FvGetAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, EFI_FV_ATTRIBUTES *attributes) {
  if (attributes == nullptr) return EFI_INVALID_PARAMETER;
  *attributes = kReadOnlyVolume;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FvSetAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, EFI_FV_ATTRIBUTES *) {
  return EFI_ACCESS_DENIED;
}
EFI_STATUS EFIAPI FvReadFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *self, const EFI_GUID *name, VOID **buffer,
                             UINTN *size, EFI_FV_FILETYPE *type, EFI_FV_FILE_ATTRIBUTES *attributes,
                             UINT32 *authentication) {
  return Owner(self).ReadFile(name, buffer, size, type, attributes, authentication);
}
EFI_STATUS EFIAPI FvReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *self, const EFI_GUID *name, EFI_SECTION_TYPE type,
                                UINTN instance, VOID **buffer, UINTN *size, UINT32 *authentication) {
  return Owner(self).ReadSection(name, type, instance, buffer, size, authentication);
}
EFI_STATUS EFIAPI FvWriteFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, UINT32, EFI_FV_WRITE_POLICY,
                              EFI_FV_WRITE_FILE_DATA *) {
  return EFI_WRITE_PROTECTED;
}
EFI_STATUS EFIAPI FvGetNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *self, VOID *key, EFI_FV_FILETYPE *type,
                                EFI_GUID *name, EFI_FV_FILE_ATTRIBUTES *attributes, UINTN *size) {
  return Owner(self).GetNextFile(key, type, name, attributes, size);
}
EFI_STATUS EFIAPI FvGetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN *, VOID *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI FvSetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN, const VOID *) {
  return EFI_UNSUPPORTED;
}

// Walks a section stream; false when a header is cut short or a size runs past the end.
template <typename Visit>
bool WalkSections(const std::vector<UINT8> &stream, Visit visit) {
  size_t offset = 0;
  while (offset < stream.size()) {
    if (stream.size() - offset < kSectionHeaderSize) return false;
    const UINT8 *header = stream.data() + offset;
    size_t size = header[0] | (header[1] << 8) | (static_cast<size_t>(header[2]) << 16);
    size_t headerSize = kSectionHeaderSize;
    if (size == kSectionMaxSmallSize) {
      // A large section keeps its size in the 32 bits after the common header.
      if (stream.size() - offset < kLargeSectionHeaderSize) return false;
      UINT32 large = 0;
      std::memcpy(&large, header + kSectionHeaderSize, sizeof(large));
      size = large;
      headerSize = kLargeSectionHeaderSize;
    }
    if (size < headerSize || size > stream.size() - offset) return false;
    if (!visit(header[3], header + headerSize, size - headerSize)) return true;
    offset += (size + kSectionAlignment - 1) & ~static_cast<size_t>(kSectionAlignment - 1);
  }
  return true;
}

}  // namespace

Section Section::Freeform(const EFI_GUID &subtype, const std::vector<UINT8> &bytes) {
  Section section{EFI_SECTION_FREEFORM_SUBTYPE_GUID, {}};
  const auto *guid = reinterpret_cast<const UINT8 *>(&subtype);
  section.Body.assign(guid, guid + sizeof(EFI_GUID));
  section.Body.insert(section.Body.end(), bytes.begin(), bytes.end());
  return section;
}

Section Section::UserInterface(std::u16string_view name) {
  Section section{EFI_SECTION_USER_INTERFACE, {}};
  for (char16_t c : name) {
    section.Body.push_back(static_cast<UINT8>(c));
    section.Body.push_back(static_cast<UINT8>(c >> 8));
  }
  section.Body.insert(section.Body.end(), {0, 0});
  return section;
}

FirmwareVolume::FirmwareVolume(FakeUefi &uefi, const EFI_GUID &name) : uefi_(uefi), name_(name) {
  instance_.Protocol = {FvGetAttributes, FvSetAttributes, FvReadFile, FvReadSection, FvWriteFile,
                        FvGetNextFile,   kKeySize,        nullptr,    FvGetInfo,     FvSetInfo};
  instance_.Owner = this;
  path_ = DevicePathBuilder().FirmwareVolume(name).Build();
  uefi.Protocols().InstallMultiple(
      &handle_, {{&gEfiFirmwareVolume2ProtocolGuid, &instance_.Protocol}, {&gEfiDevicePathProtocolGuid, path_.data()}});
}

FirmwareVolume::~FirmwareVolume() = default;

void FirmwareVolume::AddFile(const EFI_GUID &name, EFI_FV_FILETYPE type, const std::vector<Section> &sections) {
  std::vector<UINT8> stream;
  for (const Section &section : sections) {
    while (stream.size() % kSectionAlignment != 0) stream.push_back(0);
    const size_t size = kSectionHeaderSize + section.Body.size();
    if (size >= kSectionMaxSmallSize) {
      const auto large = static_cast<UINT32>(kLargeSectionHeaderSize + section.Body.size());
      stream.insert(stream.end(), {0xFF, 0xFF, 0xFF, section.Type});
      for (int shift = 0; shift < 32; shift += 8) stream.push_back(static_cast<UINT8>(large >> shift));
    } else {
      stream.insert(stream.end(), {static_cast<UINT8>(size), static_cast<UINT8>(size >> 8),
                                   static_cast<UINT8>(size >> 16), section.Type});
    }
    stream.insert(stream.end(), section.Body.begin(), section.Body.end());
  }
  AddFileBytes(name, type, std::move(stream));
}

void FirmwareVolume::AddFileBytes(const EFI_GUID &name, EFI_FV_FILETYPE type, std::vector<UINT8> stream) {
  for (File &file : files_) {
    if (file.Name == name) {
      file = File{name, type, std::move(stream)};
      return;
    }
  }
  files_.push_back(File{name, type, std::move(stream)});
}

const FirmwareVolume::File *FirmwareVolume::Find(const EFI_GUID &name) const {
  for (const File &file : files_) {
    if (file.Name == name) return &file;
  }
  return nullptr;
}

EFI_STATUS FirmwareVolume::Deliver(const UINT8 *data, UINTN length, VOID **buffer, UINTN *size) {
  if (*buffer == nullptr) {
    // The volume allocates; the caller frees.
    if (EFI_ERROR(uefi_.Memory().AllocatePool(EfiBootServicesData, length, buffer))) return EFI_OUT_OF_RESOURCES;
    std::memcpy(*buffer, data, length);
    *size = length;
    return EFI_SUCCESS;
  }
  if (*size < length) {
    std::memcpy(*buffer, data, *size);
    return EFI_WARN_BUFFER_TOO_SMALL;
  }
  std::memcpy(*buffer, data, length);
  *size = length;
  return EFI_SUCCESS;
}

EFI_STATUS FirmwareVolume::ReadFile(const EFI_GUID *name, VOID **buffer, UINTN *size, EFI_FV_FILETYPE *type,
                                    EFI_FV_FILE_ATTRIBUTES *attributes, UINT32 *authentication) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ReadFile");
  if (name == nullptr || size == nullptr || type == nullptr || attributes == nullptr || authentication == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const File *file = Find(*name);
  if (file == nullptr) return EFI_NOT_FOUND;
  *type = file->Type;
  *attributes = EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
  *authentication = 0;
  if (buffer == nullptr) {
    // Only the size, type and attributes are wanted.
    *size = file->Stream.size();
    return EFI_SUCCESS;
  }
  return Deliver(file->Stream.data(), file->Stream.size(), buffer, size);
}

EFI_STATUS FirmwareVolume::ReadSection(const EFI_GUID *name, EFI_SECTION_TYPE type, UINTN instance, VOID **buffer,
                                       UINTN *size, UINT32 *authentication) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ReadSection");
  if (name == nullptr || buffer == nullptr || size == nullptr || authentication == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const File *file = Find(*name);
  if (file == nullptr) return EFI_NOT_FOUND;
  *authentication = 0;
  if (type == EFI_SECTION_ALL) return Deliver(file->Stream.data(), file->Stream.size(), buffer, size);
  const UINT8 *found = nullptr;
  size_t foundSize = 0;
  UINTN seen = 0;
  const bool wellFormed = WalkSections(file->Stream, [&](UINT8 sectionType, const UINT8 *body, size_t length) {
    if (sectionType != type) return true;
    if (seen++ != instance) return true;
    found = body;
    foundSize = length;
    return false;
  });
  if (found == nullptr) return wellFormed ? EFI_NOT_FOUND : EFI_VOLUME_CORRUPTED;
  return Deliver(found, foundSize, buffer, size);
}

bool FirmwareVolume::FindSection(const EFI_GUID &fileName, EFI_SECTION_TYPE type, std::vector<UINT8> *body) const {
  const File *file = Find(fileName);
  if (file == nullptr) return false;
  bool found = false;
  WalkSections(file->Stream, [&](UINT8 sectionType, const UINT8 *data, size_t length) {
    if (sectionType != type) return true;
    body->assign(data, data + length);
    found = true;
    return false;
  });
  return found;
}

EFI_STATUS FirmwareVolume::GetNextFile(VOID *key, EFI_FV_FILETYPE *type, EFI_GUID *name,
                                       EFI_FV_FILE_ATTRIBUTES *attributes, UINTN *size) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetNextFile");
  if (key == nullptr || type == nullptr || name == nullptr || attributes == nullptr || size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  UINT64 next = 0;
  std::memcpy(&next, key, sizeof(next));
  for (; next < files_.size(); ++next) {
    const File &file = files_[next];
    if (*type != EFI_FV_FILETYPE_ALL && file.Type != *type) continue;
    *type = file.Type;
    *name = file.Name;
    *attributes = EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
    *size = file.Stream.size();
    ++next;
    std::memcpy(key, &next, sizeof(next));
    return EFI_SUCCESS;
  }
  std::memcpy(key, &next, sizeof(next));
  return EFI_NOT_FOUND;
}

}  // namespace fake_uefi
