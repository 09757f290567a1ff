// The file and stream port.
#include "gui/toolkit/file_port.h"

#include <cstring>

#include "gfx/stream.h"
#include "gui/toolkit/file_stream_port.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/file_system.h"
#include "uefi/loaded_image.h"

// The tags around a file record: a handle whose tags differ is no record of ours.
inline constexpr UINT32 kFileRecordLeadTag = 0x46524543;   // "FREC"
inline constexpr UINT32 kFileRecordTrailTag = 0x43455246;  // "CERF"

struct FILE_RECORD {
  EFI_HANDLE Volume;
  EFI_FILE_PROTOCOL *File;
  UINT64 Position;
  UINT64 Size;
  EFI_FILE_INFO *Info;
};

namespace {

struct TaggedFileRecord {
  UINT32 leadTag;
  FILE_RECORD record;
  UINT32 trailTag;
};

TaggedFileRecord *BlockOf(FILE_RECORD *file) {
  return reinterpret_cast<TaggedFileRecord *>(reinterpret_cast<UINT8 *>(file) - offsetof(TaggedFileRecord, record));
}

bool IsValid(FILE_RECORD *file) {
  if (file == nullptr) return false;
  const TaggedFileRecord *block = BlockOf(file);
  return block->leadTag == kFileRecordLeadTag && block->trailTag == kFileRecordTrailTag;
}

// The volume lists: handles in the firmware's order (the index is N of fsN:), and each volume's
// file system info, or null when it could not be read.
EFI_HANDLE *gVolumeHandles = nullptr;
EFI_FILE_SYSTEM_INFO **gVolumeInfo = nullptr;
UINTN gVolumeCount = 0;

}  // namespace

void FreeVolumeLists() {
  for (UINTN i = 0; gVolumeInfo != nullptr && i < gVolumeCount; ++i) VornPoolFree(gVolumeInfo[i]);
  VornPoolFree(gVolumeInfo);
  if (gVolumeHandles != nullptr) gBS->FreePool(gVolumeHandles);
  gVolumeHandles = nullptr;
  gVolumeInfo = nullptr;
  gVolumeCount = 0;
}

namespace {

// A GetInfo record, asked first with size 0 and then in a buffer of the size the file asks for.
void *ReadInfo(EFI_FILE_PROTOCOL *file, const EFI_GUID &type) {
  UINTN size = 0;
  EFI_STATUS status = file->GetInfo(file, &type, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size == 0) return nullptr;
  PoolPtr<UINT8> buffer = AllocateZeroed<UINT8>(size + sizeof(CHAR16));  // room for a terminator
  if (!buffer) return nullptr;
  if (EFI_ERROR(file->GetInfo(file, &type, &size, buffer.get()))) return nullptr;
  return buffer.release();
}

EFI_FILE_PROTOCOL *OpenRoot(EFI_HANDLE handle) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiSimpleFileSystemProtocolGuid, &interface)) || interface == nullptr) {
    return nullptr;
  }
  auto *fs = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(interface);
  EFI_FILE_PROTOCOL *root = nullptr;
  if (EFI_ERROR(fs->OpenVolume(fs, &root))) return nullptr;
  return root;
}

// The label matches when it begins with the volume part: byte for byte against the label's low
// bytes, exact in case, "_" in the name also matching a space.
bool LabelBeginsWith(const EFI_FILE_SYSTEM_INFO *info, const char *part, UINTN partLength) {
  constexpr UINTN kLabelOffset = offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel);
  const UINTN labelChars = info->Size > kLabelOffset ? (info->Size - kLabelOffset) / sizeof(CHAR16) : 0;
  for (UINTN i = 0; i < partLength; ++i) {
    if (i >= labelChars) return false;
    const char label = static_cast<char>(info->VolumeLabel[i] & 0xFF);
    if (info->VolumeLabel[i] == 0) return false;
    if (label == part[i] || (part[i] == '_' && label == ' ')) continue;
    return false;
  }
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number of the first run of digits; false when there is none or it overflows.
bool FirstNumber(const char *text, UINTN *out) {
  while (*text != 0 && !IsDigit(*text)) ++text;
  if (!IsDigit(*text)) return false;
  UINTN value = 0;
  for (; IsDigit(*text); ++text) {
    if (value > 100000) return false;  // no machine has that many volumes
    value = value * 10 + static_cast<UINTN>(*text - '0');
  }
  *out = value;
  return true;
}

INTN VolumeByName(const char *part, UINTN partLength, const char *name) {
  for (UINTN i = 0; i < gVolumeCount; ++i) {
    if (gVolumeInfo != nullptr && gVolumeInfo[i] != nullptr && LabelBeginsWith(gVolumeInfo[i], part, partLength)) {
      return static_cast<INTN>(i);
    }
  }
  UINTN number = 0;
  if (!FirstNumber(name, &number) || number >= gVolumeCount) return -1;
  return static_cast<INTN>(number);
}

FILE_RECORD *OpenOnVolume(EFI_HANDLE volume, const char *path, UINT64 mode) {
  const UINTN length = std::strlen(path);
  PoolPtr<CHAR16> widePath = AllocateZeroed<CHAR16>((length + 1) * sizeof(CHAR16));
  if (!widePath) return nullptr;
  for (UINTN i = 0; i < length; ++i) widePath.get()[i] = static_cast<UINT8>(path[i]);
  EFI_FILE_PROTOCOL *root = OpenRoot(volume);
  if (root == nullptr) return nullptr;
  EFI_FILE_PROTOCOL *file = nullptr;
  const EFI_STATUS status = root->Open(root, &file, widePath.get(), mode, 0);
  root->Close(root);
  if (EFI_ERROR(status) || file == nullptr) return nullptr;
  auto *info = static_cast<EFI_FILE_INFO *>(ReadInfo(file, gEfiFileInfoGuid));
  PoolPtr<TaggedFileRecord> block = AllocateZeroed<TaggedFileRecord>(sizeof(TaggedFileRecord));
  if (info == nullptr || !block) {
    VornPoolFree(info);
    file->Close(file);
    return nullptr;
  }
  block->leadTag = kFileRecordLeadTag;
  block->trailTag = kFileRecordTrailTag;
  block->record = {volume, file, 0, info->FileSize, info};
  return &block.release()->record;
}

// A name of at most kMaxPortNameChars after the prefix fits these buffers with its volume part.
constexpr UINTN kNameBufferChars = kMaxPortNameChars + 32;

bool StartsWithFileScheme(const char *name) {
  static constexpr char kScheme[] = "file";
  for (UINTN i = 0; i < 4; ++i) {
    const char c = name[i];
    if (c == 0 || (c | 0x20) != kScheme[i]) return false;
  }
  return std::strncmp(name + 4, "://", 3) == 0;
}

// fsN:\ followed by at least one more character. *pathStart is where the path after it begins.
bool IsExplicitVolumeForm(const char *rest, const char **pathStart) {
  if ((rest[0] | 0x20) != 'f' || (rest[1] | 0x20) != 's' || !IsDigit(rest[2])) return false;
  const char *p = rest + 2;
  while (IsDigit(*p)) ++p;
  if (p[0] != ':' || p[1] != '\\' || p[2] == 0) return false;
  *pathStart = p + 2;
  return true;
}

INTN OwnVolumeIndex() {
  if (gImageHandle == nullptr) return -1;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(gImageHandle, &gEfiLoadedImageProtocolGuid, &interface)) || interface == nullptr) {
    return -1;
  }
  const EFI_HANDLE device = static_cast<EFI_LOADED_IMAGE_PROTOCOL *>(interface)->DeviceHandle;
  for (UINTN i = 0; i < gVolumeCount; ++i) {
    if (gVolumeHandles[i] == device) return static_cast<INTN>(i);
  }
  return -1;
}

// Writes "fs<index>:\" and the path into the buffer; false when it does not fit.
bool VolumeName(char (&buffer)[kNameBufferChars], UINTN index, const char *path) {
  char digits[24];
  UINTN count = 0;
  do {
    digits[count++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  UINTN at = 0;
  buffer[at++] = 'f';
  buffer[at++] = 's';
  while (count > 0) buffer[at++] = digits[--count];
  buffer[at++] = ':';
  buffer[at++] = '\\';
  const UINTN pathLength = std::strlen(path);
  if (at + pathLength + 1 > kNameBufferChars) return false;
  std::memcpy(buffer + at, path, pathLength + 1);
  return true;
}

FILE_RECORD *TryVolume(UINTN index, const char *path, UINT64 mode) {
  char name[kNameBufferChars];
  if (!VolumeName(name, index, path)) return nullptr;
  return FileOpen(name, mode);
}

FILE_RECORD *SearchVolumes(const char *rest, UINT64 mode) {
  if (std::strlen(rest) > kMaxPortNameChars) return nullptr;
  RefreshVolumeLists();
  const INTN own = OwnVolumeIndex();
  if (own >= 0) {
    if (FILE_RECORD *file = TryVolume(static_cast<UINTN>(own), rest, mode)) return file;
  }
  const char *explicitPath = nullptr;
  const bool isExplicit = IsExplicitVolumeForm(rest, &explicitPath);
  if (isExplicit) {
    if (FILE_RECORD *file = FileOpen(rest, mode)) return file;
  }
  const char *path = isExplicit ? explicitPath : rest;
  // FileOpen refreshes the lists; the count is read afresh each round.
  for (UINTN i = 0; i < gVolumeCount; ++i) {
    if (static_cast<INTN>(i) == own) continue;
    if (FILE_RECORD *file = TryVolume(i, path, mode)) return file;
  }
  return nullptr;
}

PORT_STREAM *NewStream() {
  return AllocateZeroed<PORT_STREAM>(sizeof(PORT_STREAM)).release();
}

UINT64 FileModeOf(UINT32 mode) {
  UINT64 fileMode = 0;
  if ((mode & kStreamModeRead) != 0) fileMode |= EFI_FILE_MODE_READ;
  if ((mode & kStreamModeWrite) != 0) fileMode |= EFI_FILE_MODE_WRITE;
  return fileMode;
}

}  // namespace

// --- File layer -----------------------------------------------------------------------------------

void RefreshVolumeLists() {
  FreeVolumeLists();
  if (gBS == nullptr) return;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiSimpleFileSystemProtocolGuid, nullptr, &count, &handles))) {
    return;
  }
  gVolumeHandles = handles;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers
  gVolumeInfo = AllocateZeroed<EFI_FILE_SYSTEM_INFO *>(count * sizeof(gVolumeInfo[0])).release();
  if (gVolumeInfo == nullptr) {
    gBS->FreePool(gVolumeHandles);
    gVolumeHandles = nullptr;
    return;
  }
  gVolumeCount = count;
  for (UINTN i = 0; i < count; ++i) {
    EFI_FILE_PROTOCOL *root = OpenRoot(handles[i]);
    if (root == nullptr) continue;
    gVolumeInfo[i] = static_cast<EFI_FILE_SYSTEM_INFO *>(ReadInfo(root, gEfiFileSystemInfoGuid));
    root->Close(root);
  }
}

UINTN VolumeCount() {
  return gVolumeCount;
}

FILE_RECORD *FileOpen(const char *name, UINT64 mode) {
  RefreshVolumeLists();
  if (name == nullptr || name[0] == 0) return nullptr;
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) return nullptr;
  const char *path = colon[1] != 0 ? colon + 1 : "\\";
  const INTN volume = VolumeByName(name, static_cast<UINTN>(colon - name), name);
  if (volume < 0) return nullptr;
  return OpenOnVolume(gVolumeHandles[volume], path, mode);
}

EFI_STATUS FileRead(FILE_RECORD *file, void *buffer, UINT64 *length) {
  if (!IsValid(file) || length == nullptr) return EFI_INVALID_PARAMETER;
  if (*length > file->Size || file->Position > file->Size - *length) return EFI_END_OF_FILE;
  UINTN size = *length;
  const EFI_STATUS status = file->File->Read(file->File, &size, buffer);
  if (!EFI_ERROR(status)) {
    file->Position += size;
    *length = size;
  }
  return status;
}

EFI_STATUS FileSeek(FILE_RECORD *file, UINT64 offset, UINT32 whence) {
  if (!IsValid(file)) return EFI_INVALID_PARAMETER;
  UINT64 target = 0;
  switch (whence) {
    case kStreamSeekSet:
      if (offset > file->Size) return EFI_NOT_FOUND;
      target = offset;
      break;
    case kStreamSeekCurrent:
      if (offset > file->Size || file->Position > file->Size - offset) return EFI_NOT_FOUND;
      target = file->Position + offset;
      break;
    case kStreamSeekEnd:
      if (offset != 0) return EFI_UNSUPPORTED;
      target = file->Size;
      break;
    default:
      return EFI_NOT_FOUND;
  }
  const EFI_STATUS status = file->File->SetPosition(file->File, target);
  if (EFI_ERROR(status)) return status;
  file->Position = target;
  return EFI_SUCCESS;
}

UINT64 FileGetSize(FILE_RECORD *file) {
  return IsValid(file) ? file->Size : 0;
}

UINT64 FilePosition(FILE_RECORD *file) {
  return IsValid(file) ? file->Position : 0;
}

EFI_STATUS FileClose(FILE_RECORD *file) {
  if (!IsValid(file)) return EFI_INVALID_PARAMETER;
  TaggedFileRecord *block = BlockOf(file);
  VornPoolFree(file->Info);
  file->File->Close(file->File);
  block->leadTag = block->trailTag = 0;  // a stale handle is refused, not reused
  VornPoolFree(block);
  return EFI_SUCCESS;
}

// --- Stream layer ---------------------------------------------------------------------------------

PORT_STREAM *StreamOpen(const char *name, UINT32 mode) {
  if (name == nullptr) return nullptr;
  if (StartsWithFileScheme(name)) {
    FILE_RECORD *file = SearchVolumes(name + 7, FileModeOf(mode));
    if (file == nullptr) return nullptr;
    PORT_STREAM *stream = NewStream();
    if (stream == nullptr) {
      FileClose(file);
      return nullptr;
    }
    *stream = {nullptr, 0, static_cast<UINT16>(mode), static_cast<UINT32>(FileGetSize(file)), kStreamKindFile, file};
    return stream;
  }
  for (UINTN i = 0; i < gBuiltinFileCount; ++i) {
    const BUILTIN_FILE_ENTRY &entry = gBuiltinFiles[i];
    if (std::strcmp(entry.Name, name) != 0) continue;
    PORT_STREAM *stream = NewStream();
    if (stream == nullptr) return nullptr;
    *stream = {entry.Data, 0, static_cast<UINT16>(mode), entry.Size, kStreamKindMemory, nullptr};
    return stream;
  }
  return nullptr;
}

PORT_STREAM *StreamOpenRead(const char *name) {
  return StreamOpen(name, kStreamModeRead);
}

UINT32 StreamRead(PORT_STREAM *stream, void *buffer, UINT32 n) {
  if (stream == nullptr) return 0;
  if (stream->Kind == kStreamKindFile) {
    UINT64 length = n;
    if (EFI_ERROR(FileRead(stream->File, buffer, &length)) || length != n) return 0;
    return n;
  }
  if (static_cast<UINT64>(stream->Position) + n > stream->Size) return 0;
  if (n == 0) return 0;
  if (buffer != stream->Data + stream->Position) std::memcpy(buffer, stream->Data + stream->Position, n);
  stream->Position += n;
  return n;
}

EFI_STATUS StreamSeek(PORT_STREAM *stream, UINT32 offset, UINT32 whence) {
  if (stream == nullptr) return EFI_INVALID_PARAMETER;
  if (stream->Kind == kStreamKindFile) {
    if (whence > kStreamSeekEnd) return EFI_INVALID_PARAMETER;
    return FileSeek(stream->File, offset, whence);
  }
  UINT64 target = 0;
  switch (whence) {
    case kStreamSeekSet:
      target = offset;
      break;
    case kStreamSeekCurrent:
      target = static_cast<UINT64>(stream->Position) + offset;
      break;
    case kStreamSeekEnd:
      target = stream->Size;
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  if (target > stream->Size) return EFI_INVALID_PARAMETER;
  stream->Position = static_cast<UINT32>(target);
  return EFI_SUCCESS;
}

void StreamClose(PORT_STREAM *stream) {
  if (stream == nullptr) return;
  if (stream->Kind == kStreamKindFile) FileClose(stream->File);
  VornPoolFree(stream);
}

// --- The 2D layer's file stream over the port -----------------------------------------------------

namespace {

// Reads through the port with the full-or-nothing rule: a read reports its count only when every
// byte came.
class PortFileStream final : public gfx::Stream {
 public:
  explicit PortFileStream(PORT_STREAM *stream) : stream_(stream) {}
  ~PortFileStream() override { StreamClose(stream_); }

  bool Rewind() override {
    if (stream_ == nullptr) return false;
    if (stream_->Kind == kStreamKindMemory) {
      stream_->Position = 0;
      return true;
    }
    if (!EFI_ERROR(FileSeek(stream_->File, 0, kStreamSeekSet))) return true;
    StreamClose(std::exchange(stream_, nullptr));
    return false;
  }
  size_t Read(void *buffer, size_t count) override {
    if (stream_ == nullptr || count > 0xFFFFFFFFu) return 0;
    if (buffer == nullptr) return Skip(count) ? count : 0;
    return StreamRead(stream_, buffer, static_cast<UINT32>(count)) == count ? count : 0;
  }
  bool Skip(size_t count) override {
    if (stream_ == nullptr || count > 0xFFFFFFFFu) return false;
    return !EFI_ERROR(StreamSeek(stream_, static_cast<UINT32>(count), kStreamSeekCurrent));
  }
  size_t Length() const override { return stream_ != nullptr ? stream_->Size : 0; }
  std::span<const uint8_t> Memory() const override {
    if (stream_ == nullptr || stream_->Kind != kStreamKindMemory) return {};
    return {stream_->Data, stream_->Size};
  }

 private:
  PORT_STREAM *stream_;
};

}  // namespace

gfx::Ref<gfx::Stream> OpenPortFileStream(const CHAR16 *name) {
  if (name == nullptr) return nullptr;
  char narrow[kNameBufferChars];
  UINTN length = 0;
  for (; name[length] != 0; ++length) {
    if (length + 1 >= kNameBufferChars || name[length] > 0x7F) return nullptr;  // ASCII names only
    narrow[length] = static_cast<char>(name[length]);
  }
  narrow[length] = 0;
  PORT_STREAM *stream = StreamOpenRead(narrow);
  if (stream == nullptr) return nullptr;
  return gfx::Ref<gfx::Stream>::Adopt(new PortFileStream(stream));
}
