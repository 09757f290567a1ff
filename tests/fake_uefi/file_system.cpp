#include "tests/fake_uefi/file_system.h"

#include <algorithm>
#include <cstring>

#include "tests/fake_uefi/consoles.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/fault.h"
#include "tests/fake_uefi/protocol_db.h"

namespace fake_uefi {

namespace {

constexpr UINT64 kModeRead = EFI_FILE_MODE_READ;
constexpr UINT64 kModeReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 kModeCreate = kModeReadWrite | EFI_FILE_MODE_CREATE;
constexpr UINT64 kEndOfFile = ~UINT64(0);
constexpr UINT64 kClusterSize = 4096;  // what a file occupies is rounded to this
constexpr size_t kMaxNameLength = 255;
constexpr UINT32 kMediaId = 1;
constexpr char16_t kBadNameCharacters[] = u"\"*/:<>?|";

char16_t Fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

bool IsValidName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  return std::none_of(name.begin(), name.end(), [](char16_t c) {
    return c < 0x20 || std::u16string_view(kBadNameCharacters).find(c) != std::u16string_view::npos;
  });
}

std::vector<std::u16string> SplitPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : path) {
    if (c == u'\\' || c == u'/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

UINT64 RoundToCluster(UINT64 size) {
  return (size + kClusterSize - 1) / kClusterSize * kClusterSize;
}

}  // namespace

struct FileSystemVolume::Node {
  std::u16string Name;
  bool Directory = false;
  std::vector<UINT8> Data;
  UINT64 Attributes = 0;
  EFI_TIME Created{}, Accessed{}, Modified{};
  Node *Parent = nullptr;
  std::vector<std::shared_ptr<Node>> Children;
  bool Deleted = false;

  std::shared_ptr<Node> Child(std::u16string_view name) const {
    for (const auto &child : Children) {
      if (SameName(child->Name, name)) return child;
    }
    return nullptr;
  }
};

struct FileSystemVolume::OpenFile {
  EFI_FILE_PROTOCOL Protocol;
  FileSystemVolume *Owner;
  std::shared_ptr<Node> File;
  UINT64 Mode;
  UINT64 Position = 0;
  size_t NextEntry = 0;
};

namespace {

// Every file handle the fake has open, so that a closed one is recognised without touching its freed memory.
std::map<const EFI_FILE_PROTOCOL *, FileSystemVolume::OpenFile *> gOpenFiles;

FileSystemVolume::OpenFile &Handle(EFI_FILE_PROTOCOL *self, const char *service) {
  auto found = gOpenFiles.find(self);
  if (found == gOpenFiles.end()) {
    // A closed handle is freed memory on firmware.
    throw Fault(std::string("EFI_FILE_PROTOCOL.") + service + " on a file handle that is closed or was never opened");
  }
  return *found->second;
}
FileSystemVolume &VolumeOf(EFI_FILE_PROTOCOL *self) {
  return *Handle(self, "call").Owner;
}

EFI_STATUS EFIAPI FileOpen(EFI_FILE_PROTOCOL *self, EFI_FILE_PROTOCOL **opened, const CHAR16 *name, UINT64 mode,
                           UINT64 attributes) {
  return VolumeOf(self).Open(Handle(self, "Open"), opened, name, mode, attributes);
}
EFI_STATUS EFIAPI FileClose(EFI_FILE_PROTOCOL *self) {
  return VolumeOf(self).Close(Handle(self, "Close"));
}
EFI_STATUS EFIAPI FileDelete(EFI_FILE_PROTOCOL *self) {
  return VolumeOf(self).Delete(Handle(self, "Delete"));
}
EFI_STATUS EFIAPI FileRead(EFI_FILE_PROTOCOL *self, UINTN *size, VOID *buffer) {
  return VolumeOf(self).Read(Handle(self, "Read"), size, buffer);
}
EFI_STATUS EFIAPI FileWrite(EFI_FILE_PROTOCOL *self, UINTN *size, const VOID *buffer) {
  return VolumeOf(self).Write(Handle(self, "Write"), size, buffer);
}
EFI_STATUS EFIAPI FileGetPosition(EFI_FILE_PROTOCOL *self, UINT64 *position) {
  return VolumeOf(self).GetPosition(Handle(self, "GetPosition"), position);
}
EFI_STATUS EFIAPI FileSetPosition(EFI_FILE_PROTOCOL *self, UINT64 position) {
  return VolumeOf(self).SetPosition(Handle(self, "SetPosition"), position);
}
EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL *self, const EFI_GUID *type, UINTN *size, VOID *buffer) {
  return VolumeOf(self).GetInfo(Handle(self, "GetInfo"), type, size, buffer);
}
EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL *self, const EFI_GUID *type, UINTN size, const VOID *buffer) {
  return VolumeOf(self).SetInfo(Handle(self, "SetInfo"), type, size, buffer);
}
EFI_STATUS EFIAPI FileFlush(EFI_FILE_PROTOCOL *self) {
  return VolumeOf(self).Flush(Handle(self, "Flush"));
}

// The token forms run synchronously: the work is done, the token's status set and its event signalled.
EFI_STATUS Complete(EFI_FILE_PROTOCOL *self, EFI_FILE_IO_TOKEN *token, EFI_STATUS status) {
  token->Status = status;
  if (token->Event != nullptr) VolumeOf(self).Uefi().Events().SignalEvent(token->Event);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FileOpenEx(EFI_FILE_PROTOCOL *self, EFI_FILE_PROTOCOL **opened, const CHAR16 *name, UINT64 mode,
                             UINT64 attributes, EFI_FILE_IO_TOKEN *token) {
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(self, token, FileOpen(self, opened, name, mode, attributes));
}
EFI_STATUS EFIAPI FileReadEx(EFI_FILE_PROTOCOL *self, EFI_FILE_IO_TOKEN *token) {
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(self, token, FileRead(self, &token->BufferSize, token->Buffer));
}
EFI_STATUS EFIAPI FileWriteEx(EFI_FILE_PROTOCOL *self, EFI_FILE_IO_TOKEN *token) {
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(self, token, FileWrite(self, &token->BufferSize, token->Buffer));
}
EFI_STATUS EFIAPI FileFlushEx(EFI_FILE_PROTOCOL *self, EFI_FILE_IO_TOKEN *token) {
  if (token == nullptr) return EFI_INVALID_PARAMETER;
  return Complete(self, token, FileFlush(self));
}

EFI_STATUS EFIAPI FsOpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *self, EFI_FILE_PROTOCOL **root) {
  return reinterpret_cast<FileSystemVolume::FsInstance *>(self)->Owner->OpenVolume(root);
}

FileSystemVolume &BlockOwner(EFI_BLOCK_IO_PROTOCOL *self) {
  return *reinterpret_cast<FileSystemVolume::BlockInstance *>(self)->Owner;
}
EFI_STATUS EFIAPI BlockReset(EFI_BLOCK_IO_PROTOCOL *, BOOLEAN) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI BlockRead(EFI_BLOCK_IO_PROTOCOL *self, UINT32 mediaId, EFI_LBA lba, UINTN size, VOID *buffer) {
  return BlockOwner(self).ReadBlocks(mediaId, lba, size, buffer);
}
EFI_STATUS EFIAPI BlockWrite(EFI_BLOCK_IO_PROTOCOL *self, UINT32 mediaId, EFI_LBA lba, UINTN size, const VOID *buffer) {
  return BlockOwner(self).WriteBlocks(mediaId, lba, size, buffer);
}
EFI_STATUS EFIAPI BlockFlush(EFI_BLOCK_IO_PROTOCOL *) {
  return EFI_SUCCESS;
}

}  // namespace

FileSystemVolume::FileSystemVolume(FakeUefi &uefi, VolumeOptions options)
    : uefi_(uefi), options_(std::move(options)), label_(options_.Label) {
  if (options_.BlockSize == 0 || options_.Capacity < options_.BlockSize) throw Fault("a volume needs blocks");
  root_ = std::make_shared<Node>();
  root_->Directory = true;
  root_->Created = root_->Accessed = root_->Modified = uefi.Time();
  fs_.Protocol = {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, FsOpenVolume};
  fs_.Owner = this;
  media_.MediaId = kMediaId;
  media_.RemovableMedia = options_.Removable ? TRUE : FALSE;
  media_.MediaPresent = TRUE;
  media_.LogicalPartition = TRUE;
  media_.ReadOnly = options_.ReadOnly ? TRUE : FALSE;
  media_.BlockSize = options_.BlockSize;
  media_.IoAlign = 0;
  media_.LastBlock = options_.Capacity / options_.BlockSize - 1;
  block_.Protocol = {0x00010000, &media_, BlockReset, BlockRead, BlockWrite, BlockFlush};
  block_.Owner = this;
  // A first partition on a USB drive, as the firmware names it.
  struct {
    UINT32 Number;
    UINT64 Start;
    UINT64 Size;
    UINT8 Signature[16];
    UINT8 MbrType;
    UINT8 SignatureType;
  } __attribute__((packed)) partition = {1, 2048, media_.LastBlock + 1, {options_.UsbPort, 0x5A}, 1, 1};
  path_ = DevicePathBuilder()
              .PciRoot()
              .Pci(0x14, 0)
              .Usb(options_.UsbPort)
              .Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, &partition, sizeof(partition))
              .Build();
  uefi.Protocols().InstallMultiple(&handle_, {{&gEfiSimpleFileSystemProtocolGuid, &fs_.Protocol},
                                              {&gEfiBlockIoProtocolGuid, &block_.Protocol},
                                              {&gEfiDevicePathProtocolGuid, path_.data()}});
}

FileSystemVolume::~FileSystemVolume() {
  for (const auto &file : open_) gOpenFiles.erase(&file->Protocol);
}

EFI_FILE_PROTOCOL *FileSystemVolume::NewHandle(std::shared_ptr<Node> node, UINT64 mode) {
  auto file = std::make_unique<OpenFile>();
  file->Protocol = {EFI_FILE_PROTOCOL_REVISION2,
                    FileOpen,
                    FileClose,
                    FileDelete,
                    FileRead,
                    FileWrite,
                    FileGetPosition,
                    FileSetPosition,
                    FileGetInfo,
                    FileSetInfo,
                    FileFlush,
                    FileOpenEx,
                    FileReadEx,
                    FileWriteEx,
                    FileFlushEx};
  file->Owner = this;
  file->File = std::move(node);
  file->Mode = mode;
  gOpenFiles[&file->Protocol] = file.get();
  open_.push_back(std::move(file));
  return &open_.back()->Protocol;
}

UINT64 FileSystemVolume::UsedBytes() const {
  UINT64 used = 0;
  std::vector<const Node *> pending = {root_.get()};
  while (!pending.empty()) {
    const Node *node = pending.back();
    pending.pop_back();
    used += node->Directory ? kClusterSize : RoundToCluster(node->Data.size());
    for (const auto &child : node->Children) pending.push_back(child.get());
  }
  return used;
}

std::vector<UINT8> FileSystemVolume::FileInfoRecord(const Node &node) const {
  const size_t nameBytes = (node.Name.size() + 1) * sizeof(CHAR16);
  EFI_FILE_INFO info{};
  info.Size = sizeof(EFI_FILE_INFO) + nameBytes;
  info.FileSize = node.Data.size();
  info.PhysicalSize = node.Directory ? kClusterSize : RoundToCluster(node.Data.size());
  info.CreateTime = node.Created;
  info.LastAccessTime = node.Accessed;
  info.ModificationTime = node.Modified;
  info.Attribute = node.Attributes | (node.Directory ? EFI_FILE_DIRECTORY : 0);
  std::vector<UINT8> record(info.Size);
  std::memcpy(record.data(), &info, sizeof(info));
  std::memcpy(record.data() + sizeof(info), node.Name.c_str(), nameBytes);
  return record;
}

std::vector<UINT8> FileSystemVolume::SystemInfoRecord() const {
  const size_t labelBytes = (label_.size() + 1) * sizeof(CHAR16);
  EFI_FILE_SYSTEM_INFO info{};
  info.Size = SIZE_OF_EFI_FILE_SYSTEM_INFO + labelBytes;
  info.ReadOnly = options_.ReadOnly ? TRUE : FALSE;
  info.VolumeSize = options_.Capacity;
  info.FreeSpace = options_.Capacity - std::min(options_.Capacity, UsedBytes());
  info.BlockSize = options_.BlockSize;
  std::vector<UINT8> record(info.Size);
  std::memcpy(record.data(), &info, SIZE_OF_EFI_FILE_SYSTEM_INFO);
  std::memcpy(record.data() + SIZE_OF_EFI_FILE_SYSTEM_INFO, label_.c_str(), labelBytes);
  return record;
}

std::shared_ptr<FileSystemVolume::Node> FileSystemVolume::Shared(const Node *node) const {
  // Nodes point at their parents without owning them; the owner is found from the root down.
  if (node == nullptr) return nullptr;
  if (node->Parent == nullptr) return node == root_.get() ? root_ : nullptr;
  std::shared_ptr<Node> parent = Shared(node->Parent);
  if (parent == nullptr) return nullptr;
  for (const auto &child : parent->Children) {
    if (child.get() == node) return child;
  }
  return nullptr;
}

std::u16string FileSystemVolume::PathOf(const Node &node) const {
  if (node.Parent == nullptr) return u"\\";
  std::u16string path;
  for (const Node *at = &node; at->Parent != nullptr; at = at->Parent) path.insert(0, u"\\" + at->Name);
  return path;
}

void FileSystemVolume::ForgetOpenFiles() {
  while (!open_.empty()) Close(*open_.back());
}

std::vector<std::u16string> FileSystemVolume::OpenFiles() const {
  std::vector<std::u16string> paths;
  for (const auto &file : open_) paths.push_back(PathOf(*file->File));
  return paths;
}

// ---- Test side ---------------------------------------------------------------------------------
std::shared_ptr<FileSystemVolume::Node> FileSystemVolume::Resolve(std::u16string_view path, bool createParents,
                                                                  std::u16string *leaf) const {
  std::vector<std::u16string> parts = SplitPath(path);
  std::shared_ptr<Node> at = root_;
  if (leaf != nullptr) {
    if (parts.empty()) return nullptr;
    *leaf = parts.back();
    parts.pop_back();
  }
  for (const std::u16string &part : parts) {
    std::shared_ptr<Node> next = at->Child(part);
    if (next == nullptr && createParents) {
      next = std::make_shared<Node>();
      next->Name = part;
      next->Directory = true;
      next->Attributes = EFI_FILE_DIRECTORY;
      next->Parent = at.get();
      next->Created = next->Accessed = next->Modified = uefi_.Time();
      at->Children.push_back(next);
    }
    if (next == nullptr || !next->Directory) return nullptr;
    at = next;
  }
  return at;
}

void FileSystemVolume::WriteFile(std::u16string_view path, const std::vector<UINT8> &data) {
  std::u16string name;
  std::shared_ptr<Node> parent = Resolve(path, true, &name);
  if (parent == nullptr) throw Fault("WriteFile: " + Utf8(path) + " has a file where a directory should be");
  std::shared_ptr<Node> node = parent->Child(name);
  if (node == nullptr) {
    node = std::make_shared<Node>();
    node->Name = name;
    node->Parent = parent.get();
    node->Attributes = EFI_FILE_ARCHIVE;
    node->Created = node->Accessed = uefi_.Time();
    parent->Children.push_back(node);
  }
  node->Data = data;
  node->Modified = uefi_.Time();
}

void FileSystemVolume::MakeDirectory(std::u16string_view path) {
  if (Resolve(path, true, nullptr) == nullptr) throw Fault("MakeDirectory: " + Utf8(path) + " is a file");
}

std::optional<std::vector<UINT8>> FileSystemVolume::ReadFile(std::u16string_view path) const {
  std::u16string name;
  std::shared_ptr<Node> parent = Resolve(path, false, &name);
  std::shared_ptr<Node> node = parent != nullptr ? parent->Child(name) : nullptr;
  if (node == nullptr || node->Directory) return std::nullopt;
  return node->Data;
}

bool FileSystemVolume::Exists(std::u16string_view path) const {
  std::u16string name;
  std::shared_ptr<Node> parent = Resolve(path, false, &name);
  return parent != nullptr && (name.empty() || parent->Child(name) != nullptr);
}

std::vector<std::u16string> FileSystemVolume::List(std::u16string_view path) const {
  std::vector<std::u16string> names;
  std::shared_ptr<Node> directory = Resolve(path, false, nullptr);
  if (directory == nullptr) return names;
  for (const auto &child : directory->Children) names.push_back(child->Name);
  return names;
}

// ---- File protocol -----------------------------------------------------------------------------
EFI_STATUS FileSystemVolume::OpenVolume(EFI_FILE_PROTOCOL **root) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "OpenVolume");
  if (pulled_) return EFI_NO_MEDIA;
  if (root == nullptr) return EFI_INVALID_PARAMETER;
  *root = NewHandle(root_, options_.ReadOnly ? kModeRead : kModeReadWrite);
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::Open(OpenFile &from, EFI_FILE_PROTOCOL **opened, const CHAR16 *name, UINT64 mode,
                                  UINT64 attributes) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "Open");
  if (pulled_) return EFI_NO_MEDIA;
  if (opened == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  if (mode != kModeRead && mode != kModeReadWrite && mode != kModeCreate) return EFI_INVALID_PARAMETER;
  if ((attributes & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  if ((mode & EFI_FILE_MODE_WRITE) != 0 && options_.ReadOnly) return EFI_WRITE_PROTECTED;
  const std::u16string_view path(name);
  // A relative name starts at the directory of `from` (a file's own directory when `from` is a file).
  std::shared_ptr<Node> at = !path.empty() && (path[0] == u'\\' || path[0] == u'/') ? root_ : from.File;
  if (!at->Directory) at = Shared(at->Parent);
  if (at == nullptr) return EFI_NOT_FOUND;  // opened from a file that was deleted
  std::vector<std::u16string> parts = SplitPath(path);
  std::shared_ptr<Node> target = at;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::u16string &part = parts[i];
    if (part == u".") continue;
    if (part == u"..") {
      target = target->Parent != nullptr ? Shared(target->Parent) : nullptr;
      if (target == nullptr) return EFI_NOT_FOUND;
      continue;
    }
    std::shared_ptr<Node> next = target->Child(part);
    const bool last = i + 1 == parts.size();
    if (next == nullptr) {
      if (!last || mode != kModeCreate) return EFI_NOT_FOUND;
      if (!IsValidName(part)) return EFI_INVALID_PARAMETER;
      if ((target->Attributes & EFI_FILE_READ_ONLY) != 0) return EFI_ACCESS_DENIED;
      if (UsedBytes() + kClusterSize > options_.Capacity) return EFI_VOLUME_FULL;
      next = std::make_shared<Node>();
      next->Name = part;
      next->Directory = (attributes & EFI_FILE_DIRECTORY) != 0;
      next->Attributes = attributes | (next->Directory ? 0 : EFI_FILE_ARCHIVE);
      next->Parent = target.get();
      next->Created = next->Accessed = next->Modified = uefi_.Time();
      target->Children.push_back(next);
    } else if (!last && !next->Directory) {
      return EFI_NOT_FOUND;
    }
    target = next;
  }
  if ((mode & EFI_FILE_MODE_WRITE) != 0 && (target->Attributes & EFI_FILE_READ_ONLY) != 0) return EFI_ACCESS_DENIED;
  *opened = NewHandle(target, mode);
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::Close(OpenFile &file) {
  gOpenFiles.erase(&file.Protocol);
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto &f) { return f.get() == &file; });
  // The handle's memory stays, so a later call through it reaches the fake and fails clearly.
  (*it)->File.reset();
  closed_.push_back(std::move(*it));
  open_.erase(it);
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::Delete(OpenFile &file) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "Delete");
  if (pulled_) {
    Close(file);
    return EFI_WARN_DELETE_FAILURE;
  }
  Node &node = *file.File;
  // The handle is closed in every case; a file that cannot go is only reported.
  const bool refused = node.Parent == nullptr || options_.ReadOnly || (file.Mode & EFI_FILE_MODE_WRITE) == 0 ||
                       (node.Directory && !node.Children.empty()) || node.Deleted;
  if (!refused) {
    auto &siblings = node.Parent->Children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto &c) { return c.get() == &node; }));
    node.Deleted = true;
  }
  Close(file);
  return refused ? EFI_WARN_DELETE_FAILURE : EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::Read(OpenFile &file, UINTN *size, VOID *buffer) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "Read");
  if (pulled_) return EFI_NO_MEDIA;
  if (size == nullptr || (*size > 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  Node &node = *file.File;
  if (node.Deleted) return EFI_DEVICE_ERROR;
  if (!node.Directory) {
    if (file.Position > node.Data.size()) return EFI_DEVICE_ERROR;
    const UINTN count = std::min<UINTN>(*size, node.Data.size() - file.Position);
    if (count != 0) std::memcpy(buffer, node.Data.data() + file.Position, count);
    file.Position += count;
    *size = count;
    node.Accessed = uefi_.Time();
    return EFI_SUCCESS;
  }
  // A directory gives one entry per read, and nothing at its end.
  if (file.NextEntry >= node.Children.size()) {
    *size = 0;
    return EFI_SUCCESS;
  }
  const std::vector<UINT8> record = FileInfoRecord(*node.Children[file.NextEntry]);
  if (*size < record.size()) {
    *size = record.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, record.data(), record.size());
  *size = record.size();
  ++file.NextEntry;
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::Write(OpenFile &file, UINTN *size, const VOID *buffer) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "Write");
  if (pulled_) return EFI_NO_MEDIA;
  if (size == nullptr || (*size > 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  Node &node = *file.File;
  if (node.Directory) return EFI_UNSUPPORTED;
  if (options_.ReadOnly) return EFI_WRITE_PROTECTED;
  if ((file.Mode & EFI_FILE_MODE_WRITE) == 0) return EFI_ACCESS_DENIED;
  if (node.Deleted) return EFI_DEVICE_ERROR;
  if (failCountdown_ != 0 && --failCountdown_ == 0) {
    *size = 0;
    return failStatus_;
  }
  if (pullCountdown_ != 0 && --pullCountdown_ == 0) {
    const UINTN stored = *size / 2;
    if (file.Position + stored > node.Data.size()) node.Data.resize(file.Position + stored, 0);
    if (stored != 0) std::memcpy(node.Data.data() + file.Position, buffer, stored);
    pulled_ = true;
    *size = 0;
    return EFI_NO_MEDIA;
  }
  const UINT64 end = file.Position + *size;
  const UINT64 grown = RoundToCluster(std::max<UINT64>(end, node.Data.size())) - RoundToCluster(node.Data.size());
  if (UsedBytes() + grown > options_.Capacity) {
    *size = 0;
    return EFI_VOLUME_FULL;
  }
  if (end > node.Data.size()) node.Data.resize(end, 0);
  if (*size != 0) std::memcpy(node.Data.data() + file.Position, buffer, *size);
  file.Position = end;
  node.Modified = uefi_.Time();
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::GetPosition(OpenFile &file, UINT64 *position) {
  if (pulled_) return EFI_NO_MEDIA;
  if (position == nullptr) return EFI_INVALID_PARAMETER;
  if (file.File->Directory) return EFI_UNSUPPORTED;
  *position = file.Position;
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::SetPosition(OpenFile &file, UINT64 position) {
  if (pulled_) return EFI_NO_MEDIA;
  if (file.File->Directory) {
    // A directory can only be rewound.
    if (position != 0) return EFI_UNSUPPORTED;
    file.NextEntry = 0;
    return EFI_SUCCESS;
  }
  file.Position = position == kEndOfFile ? file.File->Data.size() : position;
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::GetInfo(OpenFile &file, const EFI_GUID *type, UINTN *size, VOID *buffer) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "GetInfo");
  if (pulled_) return EFI_NO_MEDIA;
  if (type == nullptr || size == nullptr || (*size > 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  const Node &node = *file.File;
  if (*type == gEfiFileInfoGuid || *type == gEfiFileSystemInfoGuid) {
    const std::vector<UINT8> record = *type == gEfiFileInfoGuid ? FileInfoRecord(node) : SystemInfoRecord();
    if (*size < record.size()) {
      *size = record.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, record.data(), record.size());
    *size = record.size();
    return EFI_SUCCESS;
  }
  if (*type == gEfiFileSystemVolumeLabelInfoIdGuid) {
    const UINTN needed = (label_.size() + 1) * sizeof(CHAR16);
    if (*size < needed) {
      *size = needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, label_.c_str(), needed);
    *size = needed;
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS FileSystemVolume::SetInfo(OpenFile &file, const EFI_GUID *type, UINTN size, const VOID *buffer) {
  uefi_.Events().RequireTplAtMost(TPL_CALLBACK, "SetInfo");
  if (pulled_) return EFI_NO_MEDIA;
  if (type == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (options_.ReadOnly) return EFI_WRITE_PROTECTED;
  if (*type == gEfiFileSystemInfoGuid || *type == gEfiFileSystemVolumeLabelInfoIdGuid) {
    const size_t offset = *type == gEfiFileSystemInfoGuid ? SIZE_OF_EFI_FILE_SYSTEM_INFO : 0;
    if (size < offset + sizeof(CHAR16)) return EFI_BAD_BUFFER_SIZE;
    const auto *label = reinterpret_cast<const CHAR16 *>(static_cast<const UINT8 *>(buffer) + offset);
    const size_t room = (size - offset) / sizeof(CHAR16);
    const size_t length = std::find(label, label + room, u'\0') - label;
    if (length == room) return EFI_BAD_BUFFER_SIZE;
    label_.assign(label, length);
    return EFI_SUCCESS;
  }
  if (*type != gEfiFileInfoGuid) return EFI_UNSUPPORTED;
  if (setInfoFailCountdown_ != 0 && --setInfoFailCountdown_ == 0) return setInfoFailStatus_;
  // The caller's buffer need not be aligned: the record is copied out before it is read.
  if (size < sizeof(EFI_FILE_INFO) + sizeof(CHAR16)) return EFI_BAD_BUFFER_SIZE;
  EFI_FILE_INFO fixed;
  std::memcpy(&fixed, buffer, sizeof(fixed));
  const EFI_FILE_INFO *info = &fixed;
  if (info->Size > size || info->Size < sizeof(EFI_FILE_INFO) + sizeof(CHAR16)) return EFI_BAD_BUFFER_SIZE;
  std::u16string given((info->Size - sizeof(EFI_FILE_INFO)) / sizeof(CHAR16), u'\0');
  std::memcpy(given.data(), static_cast<const UINT8 *>(buffer) + sizeof(EFI_FILE_INFO), given.size() * sizeof(CHAR16));
  const size_t length = given.find(u'\0');
  if (length == std::u16string::npos) return EFI_BAD_BUFFER_SIZE;
  Node &node = *file.File;
  if ((info->Attribute & ~EFI_FILE_VALID_ATTR) != 0) return EFI_INVALID_PARAMETER;
  // A file cannot become a directory, nor the other way round.
  if (((info->Attribute & EFI_FILE_DIRECTORY) != 0) != node.Directory) return EFI_ACCESS_DENIED;
  if ((file.Mode & EFI_FILE_MODE_WRITE) == 0) return EFI_ACCESS_DENIED;
  const std::u16string name = given.substr(0, length);
  if (!SameName(name, node.Name)) {
    if (node.Parent == nullptr || !IsValidName(name)) return EFI_ACCESS_DENIED;
    if (node.Parent->Child(name) != nullptr) return EFI_ACCESS_DENIED;
    node.Name = name;
  } else {
    node.Name = name;  // a change of case only
  }
  if (!node.Directory && info->FileSize != node.Data.size()) {
    const UINT64 grown =
        RoundToCluster(std::max<UINT64>(info->FileSize, node.Data.size())) - RoundToCluster(node.Data.size());
    if (UsedBytes() + grown > options_.Capacity) return EFI_VOLUME_FULL;
    node.Data.resize(info->FileSize, 0);
  }
  node.Attributes = info->Attribute & ~EFI_FILE_DIRECTORY;
  if (info->ModificationTime.Year != 0) node.Modified = info->ModificationTime;
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::Flush(OpenFile &file) {
  if (pulled_) return EFI_NO_MEDIA;
  if (options_.ReadOnly) return EFI_WRITE_PROTECTED;
  if ((file.Mode & EFI_FILE_MODE_WRITE) == 0) return EFI_ACCESS_DENIED;
  return EFI_SUCCESS;
}

// ---- Block I/O -----------------------------------------------------------------------------------
EFI_STATUS FileSystemVolume::ReadBlocks(UINT32 mediaId, EFI_LBA lba, UINTN size, VOID *buffer) {
  if (mediaId != media_.MediaId) return EFI_MEDIA_CHANGED;
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (size % media_.BlockSize != 0) return EFI_BAD_BUFFER_SIZE;
  const UINT64 count = size / media_.BlockSize;
  if (lba > media_.LastBlock || count > media_.LastBlock + 1 - lba) return EFI_INVALID_PARAMETER;
  auto *out = static_cast<UINT8 *>(buffer);
  for (UINT64 i = 0; i < count; ++i) {
    auto found = blocks_.find(lba + i);
    if (found == blocks_.end()) {
      std::memset(out + i * media_.BlockSize, 0, media_.BlockSize);
    } else {
      std::memcpy(out + i * media_.BlockSize, found->second.data(), media_.BlockSize);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS FileSystemVolume::WriteBlocks(UINT32 mediaId, EFI_LBA lba, UINTN size, const VOID *buffer) {
  if (mediaId != media_.MediaId) return EFI_MEDIA_CHANGED;
  if (media_.ReadOnly) return EFI_WRITE_PROTECTED;
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (size % media_.BlockSize != 0) return EFI_BAD_BUFFER_SIZE;
  const UINT64 count = size / media_.BlockSize;
  if (lba > media_.LastBlock || count > media_.LastBlock + 1 - lba) return EFI_INVALID_PARAMETER;
  const auto *in = static_cast<const UINT8 *>(buffer);
  for (UINT64 i = 0; i < count; ++i) {
    blocks_[lba + i].assign(in + i * media_.BlockSize, in + (i + 1) * media_.BlockSize);
  }
  return EFI_SUCCESS;
}

}  // namespace fake_uefi
