// A simple-file-system volume for host tests: a flat root folder of named files in memory behind the file protocol
// (open with create, read, write, delete, close), on a handle with a device path of the test's choice. Names are
// compared without regard to case, as on a FAT drive; a leading backslash names the root. A read-only volume
// refuses to create, write or delete.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uefi/base.h"
#include "uefi/file_system.h"

namespace fake_uefi {

class FakeUefi;

class FakeVolume {
 public:
  FakeVolume(FakeUefi &uefi, std::vector<UINT8> devicePath, bool readOnly = false);
  ~FakeVolume();
  FakeVolume(const FakeVolume &) = delete;
  FakeVolume &operator=(const FakeVolume &) = delete;

  EFI_HANDLE Handle() const { return handle_; }
  void Put(const std::u16string &name, std::vector<UINT8> content);
  std::optional<std::vector<UINT8>> File(const std::u16string &name) const;
  std::vector<std::u16string> Names() const;
  // Files the code opened and has not closed.
  size_t OpenFiles() const { return openFiles_.size(); }

  struct OpenFile;
  EFI_STATUS Open(OpenFile *from, EFI_FILE_PROTOCOL **out, const CHAR16 *name, UINT64 mode);
  EFI_STATUS OpenRoot(EFI_FILE_PROTOCOL **root);
  EFI_STATUS Close(OpenFile *file);
  EFI_STATUS Delete(OpenFile *file);
  EFI_STATUS Write(OpenFile *file, UINTN *size, const VOID *data);
  EFI_STATUS Read(OpenFile *file, UINTN *size, VOID *data);

 private:
  static std::u16string Key(const std::u16string &name);

  FakeUefi &uefi_;
  std::vector<UINT8> devicePath_;
  bool readOnly_;
  EFI_HANDLE handle_ = nullptr;
  struct Instance {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Protocol;
    FakeVolume *Owner;
  } fileSystem_{};
  std::map<std::u16string, std::pair<std::u16string, std::vector<UINT8>>> files_;  // key -> (name, content)
  std::vector<std::unique_ptr<OpenFile>> openFiles_;
};

}  // namespace fake_uefi
