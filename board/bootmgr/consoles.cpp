// Console devices. The platform's console drivers take a device as a console only when its path is listed in
// "ConOut" or "ConIn", so the boot manager lists every graphics and text device present and then reconnects
// them, which lets the console splitter pick each one up.
#include "board/bootmgr/boot_manager.h"
#include "uefi/console.h"
#include "uefi/global_variable.h"
#include "uefi/graphics_output.h"

namespace bootmgr {
namespace {

constexpr UINTN kNodeHeaderSize = 4;
// No console device nests deeper than this; a longer path is malformed and left out.
constexpr UINTN kMaxDevicePathSize = 1024;
constexpr UINTN kMaxConsoles = 16;
constexpr UINT32 kConsoleVariableAttributes = kEfiVariableNvBsRt;

UINTN NodeLength(const UINT8 *node) {
  return node[2] | (UINTN{node[3]} << 8);
}

// Bytes up to and including the end node; 0 for a path that is malformed or too long.
UINTN DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *path) {
  const UINT8 *bytes = reinterpret_cast<const UINT8 *>(path);
  UINTN size = 0;
  for (;;) {
    const UINT8 *node = bytes + size;
    const UINTN length = NodeLength(node);
    if (length < kNodeHeaderSize || size + length > kMaxDevicePathSize) return 0;
    size += length;
    if (node[0] == END_DEVICE_PATH_TYPE && node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) return size;
  }
}

// The devices of one console variable, each once, with their paths.
struct ConsoleList {
  EFI_HANDLE Handles[kMaxConsoles];
  const UINT8 *Paths[kMaxConsoles];
  UINTN Sizes[kMaxConsoles];
  UINTN Count = 0;
  UINTN Bytes = 0;  // of the multi-instance path: the instances keep their sizes, their end nodes change kind

  void Add(EFI_HANDLE handle) {
    for (UINTN i = 0; i < Count; ++i) {
      if (Handles[i] == handle) return;
    }
    if (Count == kMaxConsoles) return;
    VOID *path = nullptr;
    // A handle without a device path is a virtual console (the splitter's own): it is never listed.
    if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, &path))) return;
    const UINTN size = DevicePathSize(static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path));
    if (size == 0) return;
    Handles[Count] = handle;
    Paths[Count] = static_cast<const UINT8 *>(path);
    Sizes[Count] = size;
    ++Count;
    Bytes += size;
  }

  void AddAll(const EFI_GUID &protocol) {
    HandleList handles(&protocol);
    for (EFI_HANDLE handle : handles) Add(handle);
  }
};

// The instances back to back, each ended by an end-of-instance node, the last by the end of the whole path.
void JoinInstances(const ConsoleList &list, UINT8 *out) {
  UINTN at = 0;
  for (UINTN i = 0; i < list.Count; ++i) {
    const UINTN body = list.Sizes[i] - kNodeHeaderSize;
    gBS->CopyMem(out + at, list.Paths[i], body);
    at += body;
    out[at] = END_DEVICE_PATH_TYPE;
    out[at + 1] = i + 1 < list.Count ? END_INSTANCE_DEVICE_PATH_SUBTYPE : END_ENTIRE_DEVICE_PATH_SUBTYPE;
    out[at + 2] = kNodeHeaderSize;
    out[at + 3] = 0;
    at += kNodeHeaderSize;
  }
}

bool SameBytes(const UINT8 *a, const UINT8 *b, UINTN size) {
  for (UINTN i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The variables live in flash: an unchanged list is not written again.
bool VariableHolds(const CHAR16 *name, const UINT8 *data, UINTN size) {
  PoolBuffer stored = AllocateUnzeroed(size);
  if (!stored) return false;
  UINTN storedSize = size;
  const EFI_STATUS status = gRT->GetVariable(name, &gEfiGlobalVariableGuid, nullptr, &storedSize, stored.Data());
  return !EFI_ERROR(status) && storedSize == size && SameBytes(stored.Data(), data, size);
}

// An empty list leaves the variable as it is: a device that is missing this once keeps its place.
void WriteConsoleVariable(const CHAR16 *name, const ConsoleList &list) {
  if (list.Count == 0) return;
  PoolBuffer joined = AllocateUnzeroed(list.Bytes);
  if (!joined) return;
  JoinInstances(list, joined.Data());
  if (VariableHolds(name, joined.Data(), joined.Size())) return;
  const EFI_STATUS status =
      gRT->SetVariable(name, &gEfiGlobalVariableGuid, kConsoleVariableAttributes, joined.Size(), joined.Data());
  if (EFI_ERROR(status)) DebugStatus("a console variable could not be written", status);
}

void Reconnect(const ConsoleList &list) {
  for (UINTN i = 0; i < list.Count; ++i) {
    gBS->DisconnectController(list.Handles[i], nullptr, nullptr);
    gBS->ConnectController(list.Handles[i], nullptr, nullptr, TRUE);
  }
}

}  // namespace

void ConnectConsoles() {
  ConsoleList out;
  out.AddAll(gEfiGraphicsOutputProtocolGuid);
  out.AddAll(gEfiSimpleTextOutProtocolGuid);
  ConsoleList in;
  in.AddAll(gEfiSimpleTextInProtocolGuid);
  if (out.Count == 0) DebugLine("no console output device");
  if (in.Count == 0) DebugLine("no console input device");
  WriteConsoleVariable(u"ConOut", out);
  WriteConsoleVariable(u"ConIn", in);
  Reconnect(out);
  Reconnect(in);
}

}  // namespace bootmgr
