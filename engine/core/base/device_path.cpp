#include "engine/core/base/device_path.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "runtime/services.h"

namespace {

constexpr UINTN kNodeHeaderSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
constexpr UINTN kEndNodeSize = kNodeHeaderSize;
constexpr UINTN kMaxNodeLength = 0xFFFF;
// A valid path's running size stays at or below 2^64 - 5, so adding its 4-byte end node cannot wrap.
constexpr UINTN kMaxValidPathSize = ~static_cast<UINTN>(0) - kEndNodeSize;

UINTN NodeLength(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return static_cast<UINTN>(node->Length[0]) | (static_cast<UINTN>(node->Length[1]) << 8);
}

bool IsEndOfPath(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return node->Type == END_DEVICE_PATH_TYPE && node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

const EFI_DEVICE_PATH_PROTOCOL *NextNode(const EFI_DEVICE_PATH_PROTOCOL *node) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(node) + NodeLength(node));
}

void SetNodeHeader(EFI_DEVICE_PATH_PROTOCOL *node, UINT8 type, UINT8 subType, UINTN length) {
  node->Type = type;
  node->SubType = subType;
  node->Length[0] = static_cast<UINT8>(length);
  node->Length[1] = static_cast<UINT8>(length >> 8);
}

// The plain walk: the bytes before the end node, and the end node's own length when one was reached.
struct PlainWalk {
  UINTN BodySize = 0;
  UINTN EndLength = 0;
  bool Ended = false;
};

PlainWalk WalkPlain(const EFI_DEVICE_PATH_PROTOCOL *path) {
  PlainWalk walk;
  if (path == nullptr) return walk;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path;; node = NextNode(node)) {
    // A node of type 0 or shorter than its own header is where a broken path ends; stepping by it would stand still
    // or read inside the header.
    if (node->Type == 0 || NodeLength(node) < kNodeHeaderSize) return walk;
    if (IsEndOfPath(node)) {
      walk.EndLength = NodeLength(node);
      walk.Ended = true;
      return walk;
    }
    walk.BodySize += NodeLength(node);
  }
}

// The checked walk: the size without the end node, or false for an invalid path.
bool WalkChecked(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN &bodySize) {
  if (path == nullptr) return false;
  UINTN size = 0;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path;; node = NextNode(node)) {
    const UINTN length = NodeLength(node);
    if (length < kNodeHeaderSize) return false;
    if (length > kMaxValidPathSize - size) return false;
    if (IsEndOfPath(node)) {
      bodySize = size;
      return length == kEndNodeSize;
    }
    size += length;
  }
}

// Writes up to two chunks and an end node into one new pool buffer; NULL when the sizes overflow or the pool is
// exhausted.
class PathBuilder {
 public:
  void Add(const void *bytes, UINTN size) {
    if (size == 0) return;
    if (size > ~static_cast<UINTN>(0) - kEndNodeSize - total_) overflow_ = true;
    chunks_[count_++] = {bytes, size};
    total_ += size;
  }

  EFI_DEVICE_PATH_PROTOCOL *Build() const {
    if (overflow_) return nullptr;
    auto *memory = static_cast<UINT8 *>(EfiLibAllocatePool(total_ + kEndNodeSize));
    if (memory == nullptr) return nullptr;
    UINT8 *at = memory;
    for (UINTN i = 0; i < count_; ++i) {
      std::memcpy(at, chunks_[i].Bytes, chunks_[i].Size);
      at += chunks_[i].Size;
    }
    SetNodeHeader(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(at), END_DEVICE_PATH_TYPE,
                  END_ENTIRE_DEVICE_PATH_SUBTYPE, kEndNodeSize);
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(memory);
  }

 private:
  struct Chunk {
    const void *Bytes;
    UINTN Size;
  };
  static constexpr UINTN kMaxChunks = 2;
  Chunk chunks_[kMaxChunks] = {};
  UINTN count_ = 0;
  UINTN total_ = 0;
  bool overflow_ = false;
};

// A media file-path node with FileName and its terminator, and an end node; NULL when the name does not fit the
// node's 16-bit length.
EFI_DEVICE_PATH_PROTOCOL *FilePathOnly(const CHAR16 *fileName) {
  if (fileName == nullptr) return nullptr;
  const UINTN nameBytes = (StrLen(fileName) + 1) * sizeof(CHAR16);
  if (nameBytes > kMaxNodeLength - kNodeHeaderSize) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL header;
  SetNodeHeader(&header, MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, kNodeHeaderSize + nameBytes);
  PathBuilder builder;
  builder.Add(&header, sizeof(header));
  builder.Add(fileName, nameBytes);
  return builder.Build();
}

}  // namespace

UINTN EfiDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const PlainWalk walk = WalkPlain(Path);
  return walk.BodySize + walk.EndLength;
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathDuplicate(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (Path == nullptr) return nullptr;
  PathBuilder builder;
  builder.Add(Path, WalkPlain(Path).BodySize);
  return builder.Build();
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathAppend(const EFI_DEVICE_PATH_PROTOCOL *First,
                                           const EFI_DEVICE_PATH_PROTOCOL *Second) {
  PathBuilder builder;
  builder.Add(First, WalkPlain(First).BodySize);
  builder.Add(Second, WalkPlain(Second).BodySize);
  return builder.Build();
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathAppendNode(const EFI_DEVICE_PATH_PROTOCOL *Path,
                                               const EFI_DEVICE_PATH_PROTOCOL *Node) {
  if (Node != nullptr && NodeLength(Node) < kNodeHeaderSize) return nullptr;
  PathBuilder builder;
  builder.Add(Path, WalkPlain(Path).BodySize);
  if (Node != nullptr) builder.Add(Node, NodeLength(Node));
  return builder.Build();
}

EFI_DEVICE_PATH_PROTOCOL *DevicePathForFile(EFI_HANDLE Handle, const CHAR16 *FileName) {
  EFI_DEVICE_PATH_PROTOCOL *file = FilePathOnly(FileName);
  if (file == nullptr || Handle == nullptr) return file;
  EFI_DEVICE_PATH_PROTOCOL *full = DevicePathAppend(EfiDevicePathFromHandle(Handle), file);
  FreePoolAndNull(&file);
  return full;
}

BOOLEAN IsDevicePathValid(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN bodySize = 0;
  return WalkChecked(Path, bodySize) ? TRUE : FALSE;
}

UINTN GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN bodySize = 0;
  return WalkChecked(Path, bodySize) ? bodySize + kEndNodeSize : 0;
}

EFI_DEVICE_PATH_PROTOCOL *EfiDuplicateDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  UINTN bodySize = 0;
  if (!WalkChecked(Path, bodySize)) return nullptr;
  PathBuilder builder;
  builder.Add(Path, bodySize);
  return builder.Build();
}

EFI_DEVICE_PATH_PROTOCOL *EfiAppendDevicePath(const EFI_DEVICE_PATH_PROTOCOL *First,
                                              const EFI_DEVICE_PATH_PROTOCOL *Second) {
  UINTN firstBody = 0;
  UINTN secondBody = 0;
  if (First != nullptr && !WalkChecked(First, firstBody)) return nullptr;
  if (Second != nullptr && !WalkChecked(Second, secondBody)) return nullptr;
  PathBuilder builder;
  builder.Add(First, firstBody);
  builder.Add(Second, secondBody);
  return builder.Build();
}

EFI_DEVICE_PATH_PROTOCOL *EfiAppendDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL *Path,
                                                  const EFI_DEVICE_PATH_PROTOCOL *Node) {
  UINTN pathBody = 0;
  if (Path != nullptr && !WalkChecked(Path, pathBody)) return nullptr;
  if (Node != nullptr && NodeLength(Node) < kNodeHeaderSize) return nullptr;
  PathBuilder builder;
  builder.Add(Path, pathBody);
  if (Node != nullptr) builder.Add(Node, NodeLength(Node));
  return builder.Build();
}

EFI_DEVICE_PATH_PROTOCOL *EfiFileDevicePath(EFI_HANDLE Device, const CHAR16 *FileName) {
  EFI_DEVICE_PATH_PROTOCOL *file = FilePathOnly(FileName);
  if (file == nullptr) return nullptr;
  const EFI_DEVICE_PATH_PROTOCOL *devicePath = Device != nullptr ? EfiDevicePathFromHandle(Device) : nullptr;
  if (devicePath == nullptr) return file;
  EFI_DEVICE_PATH_PROTOCOL *full = EfiAppendDevicePath(devicePath, file);
  FreePoolAndNull(&file);
  return full;
}

EFI_DEVICE_PATH_PROTOCOL *EfiDevicePathFromHandle(EFI_HANDLE Handle) {
  if (Handle == nullptr) return nullptr;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &interface))) return nullptr;
  return static_cast<EFI_DEVICE_PATH_PROTOCOL *>(interface);
}
