// Firmware volumes the test builds in memory, behind the firmware volume 2 protocol: files made of sections laid
// out as flash tools lay them out (4-byte aligned, the last one unpadded), read by file, by section type and
// instance, or walked with GetNextFile. Volumes are read-only, as a flash volume is to a driver.
#pragma once

#include <string_view>
#include <vector>

#include "uefi/firmware_volume.h"

namespace fake_uefi {

class FakeUefi;

// One section of a file: its type and what follows the 4-byte section header.
struct Section {
  EFI_SECTION_TYPE Type;
  std::vector<UINT8> Body;

  static Section Pe32(std::vector<UINT8> image) { return {EFI_SECTION_PE32, std::move(image)}; }
  static Section Raw(std::vector<UINT8> bytes) { return {EFI_SECTION_RAW, std::move(bytes)}; }
  // The subtype GUID leads the body, as the section layout has it.
  static Section Freeform(const EFI_GUID &subtype, const std::vector<UINT8> &bytes);
  static Section UserInterface(std::u16string_view name);
};

class FirmwareVolume {
 public:
  FirmwareVolume(FakeUefi &uefi, const EFI_GUID &name);
  ~FirmwareVolume();
  FirmwareVolume(const FirmwareVolume &) = delete;
  FirmwareVolume &operator=(const FirmwareVolume &) = delete;

  EFI_HANDLE Handle() const { return handle_; }
  const EFI_GUID &Name() const { return name_; }
  EFI_FIRMWARE_VOLUME2_PROTOCOL *Protocol() { return &instance_.Protocol; }
  // A file whose sections are laid out here; a second file of the same name replaces the first.
  void AddFile(const EFI_GUID &name, EFI_FV_FILETYPE type, const std::vector<Section> &sections);
  // A file whose section stream is given as it is, for streams that are meant to be broken.
  void AddFileBytes(const EFI_GUID &name, EFI_FV_FILETYPE type, std::vector<UINT8> stream);

  // Protocol bodies.
  EFI_STATUS ReadFile(const EFI_GUID *name, VOID **buffer, UINTN *size, EFI_FV_FILETYPE *type,
                      EFI_FV_FILE_ATTRIBUTES *attributes, UINT32 *authentication);
  EFI_STATUS ReadSection(const EFI_GUID *name, EFI_SECTION_TYPE type, UINTN instance, VOID **buffer, UINTN *size,
                         UINT32 *authentication);
  EFI_STATUS GetNextFile(VOID *key, EFI_FV_FILETYPE *type, EFI_GUID *name, EFI_FV_FILE_ATTRIBUTES *attributes,
                         UINTN *size);
  // The body of the first section of `type` in a file, for the image loader.
  bool FindSection(const EFI_GUID &file, EFI_SECTION_TYPE type, std::vector<UINT8> *body) const;

  struct Instance {
    EFI_FIRMWARE_VOLUME2_PROTOCOL Protocol;
    FirmwareVolume *Owner;
  };

 private:
  struct File {
    EFI_GUID Name;
    EFI_FV_FILETYPE Type;
    std::vector<UINT8> Stream;
  };
  const File *Find(const EFI_GUID &name) const;
  EFI_STATUS Deliver(const UINT8 *data, UINTN length, VOID **buffer, UINTN *size);

  FakeUefi &uefi_;
  EFI_GUID name_;
  Instance instance_{};
  std::vector<UINT8> path_;
  std::vector<File> files_;
  EFI_HANDLE handle_ = nullptr;
};

}  // namespace fake_uefi
