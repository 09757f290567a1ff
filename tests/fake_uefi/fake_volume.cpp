#include "tests/fake_uefi/fake_volume.h"

#include <algorithm>
#include <cstring>

#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"

namespace fake_uefi {

struct FakeVolume::OpenFile {
  EFI_FILE_PROTOCOL Protocol;  // first: the thunks find the file from it
  FakeVolume *Owner;
  bool Root;
  std::u16string Key;
  UINT64 Mode;
  UINT64 Position;
};

namespace {

FakeVolume::OpenFile &FileOf(EFI_FILE_PROTOCOL *self) {
  return *reinterpret_cast<FakeVolume::OpenFile *>(self);
}

EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *self, EFI_FILE_PROTOCOL **out, const CHAR16 *name, UINT64 mode, UINT64) {
  auto &file = FileOf(self);
  return file.Owner->Open(&file, out, name, mode);
}
EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL *self) {
  auto &file = FileOf(self);
  return file.Owner->Close(&file);
}
EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL *self) {
  auto &file = FileOf(self);
  return file.Owner->Delete(&file);
}
EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL *self, UINTN *size, VOID *data) {
  auto &file = FileOf(self);
  return file.Owner->Read(&file, size, data);
}
EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL *self, UINTN *size, const VOID *data) {
  auto &file = FileOf(self);
  return file.Owner->Write(&file, size, data);
}
EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL *self, UINT64 *position) {
  *position = FileOf(self).Position;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL *self, UINT64 position) {
  FileOf(self).Position = position;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL *, const EFI_GUID *, UINTN *, VOID *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL *, const EFI_GUID *, UINTN, const VOID *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL *) {
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OpenVolumeThunk(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *self, EFI_FILE_PROTOCOL **root) {
  struct Instance {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL Protocol;
    FakeVolume *Owner;
  };
  return reinterpret_cast<Instance *>(self)->Owner->OpenRoot(root);
}

}  // namespace

FakeVolume::FakeVolume(FakeUefi &uefi, std::vector<UINT8> devicePath, bool readOnly)
    : uefi_(uefi), devicePath_(std::move(devicePath)), readOnly_(readOnly) {
  fileSystem_ = {{EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, OpenVolumeThunk}, this};
  handle_ = uefi_.Install(gEfiDevicePathProtocolGuid, devicePath_.data());
  uefi_.Install(gEfiSimpleFileSystemProtocolGuid, &fileSystem_.Protocol, handle_);
}

FakeVolume::~FakeVolume() = default;

std::u16string FakeVolume::Key(const std::u16string &name) {
  std::u16string key = name;
  if (!key.empty() && key[0] == u'\\') key.erase(0, 1);
  for (auto &c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return key;
}

void FakeVolume::Put(const std::u16string &name, std::vector<UINT8> content) {
  files_[Key(name)] = {name[0] == u'\\' ? name.substr(1) : name, std::move(content)};
}

std::optional<std::vector<UINT8>> FakeVolume::File(const std::u16string &name) const {
  auto found = files_.find(Key(name));
  if (found == files_.end()) return std::nullopt;
  return found->second.second;
}

std::vector<std::u16string> FakeVolume::Names() const {
  std::vector<std::u16string> names;
  for (const auto &[key, entry] : files_) names.push_back(entry.first);
  return names;
}

EFI_STATUS FakeVolume::OpenRoot(EFI_FILE_PROTOCOL **root) {
  if (root == nullptr) return EFI_INVALID_PARAMETER;
  auto file = std::make_unique<OpenFile>();
  file->Protocol = {EFI_FILE_PROTOCOL_REVISION,
                    FileOpen,
                    FileClose,
                    FileDelete,
                    FileRead,
                    FileWrite,
                    FileGetPosition,
                    FileSetPosition,
                    FileGetInfo,
                    FileSetInfo,
                    FileFlush};
  file->Owner = this;
  file->Root = true;
  file->Mode = EFI_FILE_MODE_READ;
  *root = &file->Protocol;
  openFiles_.push_back(std::move(file));
  return EFI_SUCCESS;
}

EFI_STATUS FakeVolume::Open(OpenFile *from, EFI_FILE_PROTOCOL **out, const CHAR16 *name, UINT64 mode) {
  if (out == nullptr || name == nullptr || !from->Root) return EFI_INVALID_PARAMETER;
  const std::u16string text(name);
  const std::u16string key = Key(text);
  // A flat root: no folders below it.
  if (key.empty() || key.find(u'\\') != std::u16string::npos) return EFI_NOT_FOUND;
  const bool writing = (mode & EFI_FILE_MODE_WRITE) != 0;
  if (writing && readOnly_) return EFI_WRITE_PROTECTED;
  auto found = files_.find(key);
  if (found == files_.end()) {
    if ((mode & EFI_FILE_MODE_CREATE) == 0) return EFI_NOT_FOUND;
    files_[key] = {text[0] == u'\\' ? text.substr(1) : text, {}};
  }
  EFI_FILE_PROTOCOL *root = nullptr;
  OpenRoot(&root);
  OpenFile &file = FileOf(root);
  file.Root = false;
  file.Key = key;
  file.Mode = mode;
  file.Position = 0;
  *out = root;
  return EFI_SUCCESS;
}

EFI_STATUS FakeVolume::Close(OpenFile *file) {
  auto found = std::find_if(openFiles_.begin(), openFiles_.end(), [file](const auto &f) { return f.get() == file; });
  if (found == openFiles_.end()) return EFI_INVALID_PARAMETER;
  openFiles_.erase(found);
  return EFI_SUCCESS;
}

EFI_STATUS FakeVolume::Delete(OpenFile *file) {
  const bool allowed = !file->Root && !readOnly_ && (file->Mode & EFI_FILE_MODE_WRITE) != 0;
  if (allowed) files_.erase(file->Key);
  Close(file);
  return allowed ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

EFI_STATUS FakeVolume::Write(OpenFile *file, UINTN *size, const VOID *data) {
  if (file->Root) return EFI_UNSUPPORTED;
  if ((file->Mode & EFI_FILE_MODE_WRITE) == 0) return EFI_ACCESS_DENIED;
  auto &content = files_[file->Key].second;
  const auto *bytes = static_cast<const UINT8 *>(data);
  if (content.size() < file->Position + *size) content.resize(file->Position + *size);
  std::memcpy(content.data() + file->Position, bytes, *size);
  file->Position += *size;
  return EFI_SUCCESS;
}

EFI_STATUS FakeVolume::Read(OpenFile *file, UINTN *size, VOID *data) {
  if (file->Root) return EFI_UNSUPPORTED;
  const auto &content = files_[file->Key].second;
  const UINTN left = file->Position < content.size() ? content.size() - file->Position : 0;
  *size = std::min(*size, left);
  std::memcpy(data, content.data() + file->Position, *size);
  file->Position += *size;
  return EFI_SUCCESS;
}

}  // namespace fake_uefi
