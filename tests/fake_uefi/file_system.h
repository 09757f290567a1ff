// A volume with a file tree in memory behind the simple file system and file protocols, as a FAT drive appears to
// a driver: names without case, directories listed by Read, file and volume information, write protection, a
// capacity, and write failures on request. A block I/O protocol on the same handle gives the drive's geometry.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/block_io.h"
#include "uefi/file_system.h"

namespace fake_uefi {

class FakeUefi;

struct VolumeOptions {
  std::u16string Label = u"USBDRIVE";
  bool ReadOnly = false;
  bool Removable = true;
  UINT64 Capacity = 64ull << 20;
  UINT32 BlockSize = 512;
  // Its place on the USB controller, which makes its device path.
  UINT8 UsbPort = 4;
};

class FileSystemVolume {
 public:
  FileSystemVolume(FakeUefi &uefi, VolumeOptions options);
  ~FileSystemVolume();
  FileSystemVolume(const FileSystemVolume &) = delete;
  FileSystemVolume &operator=(const FileSystemVolume &) = delete;

  EFI_HANDLE Handle() const { return handle_; }
  const std::vector<UINT8> &DevicePath() const { return path_; }

  // Test side; paths are absolute, with '\' or '/' between names.
  void WriteFile(std::u16string_view path, const std::vector<UINT8> &data);
  void MakeDirectory(std::u16string_view path);
  std::optional<std::vector<UINT8>> ReadFile(std::u16string_view path) const;
  bool Exists(std::u16string_view path) const;
  // Names in a directory, in creation order.
  std::vector<std::u16string> List(std::u16string_view path) const;
  std::u16string Label() const { return label_; }
  // The nth Write call from now (1 = the next) fails with `status` and writes nothing.
  void FailWrite(UINT64 nth, EFI_STATUS status = EFI_DEVICE_ERROR) {
    failCountdown_ = nth;
    failStatus_ = status;
  }
  // The nth SetInfo call of file information from now (1 = the next) fails with `status` and changes nothing:
  // a rename that the drive refuses.
  void FailSetInfo(UINT64 nth, EFI_STATUS status = EFI_DEVICE_ERROR) {
    setInfoFailCountdown_ = nth;
    setInfoFailStatus_ = status;
  }
  // The drive is pulled out during the nth Write from now (1 = the next): that Write stores the first half of its
  // bytes and fails with EFI_NO_MEDIA, and from then on every call but Close fails with EFI_NO_MEDIA and changes
  // nothing (Delete still closes its handle). The test side sees what the drive held at that moment.
  void PullOutDuringWrite(UINT64 nth) { pullCountdown_ = nth; }
  bool PulledOut() const { return pulled_; }
  // File handles the code opened and has not closed, by path.
  std::vector<std::u16string> OpenFiles() const;
  // A reset closes every handle: the code that held them is gone.
  void ForgetOpenFiles();

  struct Node;
  struct OpenFile;
  EFI_STATUS OpenVolume(EFI_FILE_PROTOCOL **root);
  EFI_STATUS Open(OpenFile &from, EFI_FILE_PROTOCOL **opened, const CHAR16 *name, UINT64 mode, UINT64 attributes);
  EFI_STATUS Close(OpenFile &file);
  EFI_STATUS Delete(OpenFile &file);
  EFI_STATUS Read(OpenFile &file, UINTN *size, VOID *buffer);
  EFI_STATUS Write(OpenFile &file, UINTN *size, const VOID *buffer);
  EFI_STATUS GetPosition(OpenFile &file, UINT64 *position);
  EFI_STATUS SetPosition(OpenFile &file, UINT64 position);
  EFI_STATUS GetInfo(OpenFile &file, const EFI_GUID *type, UINTN *size, VOID *buffer);
  EFI_STATUS SetInfo(OpenFile &file, const EFI_GUID *type, UINTN size, const VOID *buffer);
  EFI_STATUS Flush(OpenFile &file);
  EFI_STATUS ReadBlocks(UINT32 mediaId, EFI_LBA lba, UINTN size, VOID *buffer);
  EFI_STATUS WriteBlocks(UINT32 mediaId, EFI_LBA lba, UINTN size, const VOID *buffer);
  FakeUefi &Uefi() { return uefi_; }

  struct FsInstance {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Protocol;
    FileSystemVolume *Owner;
  };
  struct BlockInstance {
    EFI_BLOCK_IO_PROTOCOL Protocol;
    FileSystemVolume *Owner;
  };

 private:
  std::shared_ptr<Node> Resolve(std::u16string_view path, bool createParents, std::u16string *leaf) const;
  UINT64 UsedBytes() const;
  std::u16string PathOf(const Node &node) const;
  std::shared_ptr<Node> Shared(const Node *node) const;
  // GetInfo records built whole and copied out, so a caller's buffer need not be aligned.
  std::vector<UINT8> FileInfoRecord(const Node &node) const;
  std::vector<UINT8> SystemInfoRecord() const;
  EFI_FILE_PROTOCOL *NewHandle(std::shared_ptr<Node> node, UINT64 mode);

  FakeUefi &uefi_;
  VolumeOptions options_;
  std::u16string label_;
  FsInstance fs_{};
  BlockInstance block_{};
  EFI_BLOCK_IO_MEDIA media_{};
  std::shared_ptr<Node> root_;
  std::vector<std::unique_ptr<OpenFile>> open_;
  std::vector<std::unique_ptr<OpenFile>> closed_;
  std::map<EFI_LBA, std::vector<UINT8>> blocks_;
  std::vector<UINT8> path_;
  EFI_HANDLE handle_ = nullptr;
  UINT64 failCountdown_ = 0;
  EFI_STATUS failStatus_ = EFI_DEVICE_ERROR;
  UINT64 setInfoFailCountdown_ = 0;
  EFI_STATUS setInfoFailStatus_ = EFI_DEVICE_ERROR;
  UINT64 pullCountdown_ = 0;
  bool pulled_ = false;
};

}  // namespace fake_uefi
