// Doubles of the engine core's neighbours (see neighbours.h). They replace the weak declarations
// the core links against.
#include "tests/unit/engine/core/neighbours.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "frontend.h"
#include "runtime/services.h"

namespace neighbours {
namespace {
// Answers the engine core's outward calls from one shared World. A test fills in options, stored
// variables and callbacks, the core then calls the free functions below, and the test reads back
// what was booted, stored or opened. Boot options pass through a second list, gRecords, which is
// empty until EnumerateBootOptions copies them over. The key reader also needs gUefi, so
// InstallKeyCodeInput has to run before a key is read with a delay or from the fake keyboard.
World gWorld;
std::vector<BOOT_OPTION_INFO> gRecords;
fake_uefi::FakeUefi *gUefi = nullptr;

struct KeyCodeInput {
  VOID *Reset;
  EFI_STATUS(EFIAPI *ReadKey)(KeyCodeInput *This, KEY_RECORD *Key);
};

EFI_STATUS EFIAPI ReadKeyCode(KeyCodeInput *, KEY_RECORD *key) {
  // The clock moves before the read, so a loop that polls without finding a key still gets nearer
  // to its time-out.
  if (gWorld.MsPerKeyRead != 0) gUefi->AdvanceTime(gWorld.MsPerKeyRead);
  EFI_KEY_DATA data = {};
  const EFI_STATUS status = gUefi->Keys().ExProtocol()->ReadKeyStrokeEx(gUefi->Keys().ExProtocol(), &data);
  if (EFI_ERROR(status)) return status;
  *key = {};
  key->ScanCode = data.Key.ScanCode;
  key->UnicodeChar = data.Key.UnicodeChar;
  key->KeyShiftState = data.KeyState.KeyShiftState;
  key->KeyToggleState = data.KeyState.KeyToggleState;
  return EFI_SUCCESS;
}
KeyCodeInput gKeyCodeInput = {nullptr, ReadKeyCode};
}  // namespace

World &State() {
  return gWorld;
}
void Reset() {
  // This drops the callbacks too, which may hold references to locals of a finished test. gUefi is
  // not touched here; the next InstallKeyCodeInput replaces it.
  gWorld = World{};
  gRecords.clear();
}

void InstallKeyCodeInput(fake_uefi::FakeUefi &uefi) {
  gUefi = &uefi;
  uefi.Install(gKeyCodeInputProtocolGuid, &gKeyCodeInput, uefi.SystemTable()->ConsoleInHandle);
}

}  // namespace neighbours

using neighbours::gRecords;
using neighbours::gWorld;

void EnumerateBootOptions() {
  // Rebuilding the list invalidates pointers that FindBootOption handed out earlier.
  gRecords.clear();
  for (const auto &[number, attributes] : gWorld.Options) {
    BOOT_OPTION_INFO record = {};
    record.OptionNumber = number;
    record.Attributes = attributes;
    gRecords.push_back(record);
  }
}
BOOT_OPTION_INFO *FindBootOption(UINT16 number) {
  for (BOOT_OPTION_INFO &record : gRecords) {
    if (record.OptionNumber == number) return &record;
  }
  return nullptr;
}
EFI_STATUS BootLoadOption(UINT16 number, UINT16 *, UINTN) {
  // The number is recorded before the callback runs, because the callback may reset the machine.
  // The fixed EFI_NOT_FOUND tells the caller that the option did not boot.
  gWorld.Booted.push_back(number);
  if (gWorld.OnBoot) gWorld.OnBoot(number);
  return EFI_NOT_FOUND;
}

VOID *GetVariableFromStorage(UINT32 index, UINTN *size) {
  *size = 0;
  auto found = gWorld.Storage.find(index);
  if (found == gWorld.Storage.end()) return nullptr;
  // The caller owns the copy. The extra byte keeps the request above zero for an empty record and
  // leaves a zero behind the data; it is not counted in *size.
  VOID *copy = EfiLibAllocateZeroPool(found->second.size() + 1);
  std::memcpy(copy, found->second.data(), found->second.size());
  *size = found->second.size();
  return copy;
}
EFI_STATUS SetVariableToStorage(UINT32 index, VOID *buffer, UINTN size) {
  const auto *bytes = static_cast<const UINT8 *>(buffer);
  gWorld.Storage[index] = std::vector<UINT8>(bytes, bytes + size);
  return EFI_SUCCESS;
}
VOID *GetVariableByIndex(UINT32 index, CHAR16 *, EFI_GUID *, VOID *, UINTN *size) {
  return GetVariableFromStorage(index, size);
}

UINT8 GetPasswordState() {
  return gWorld.PasswordState;
}

EFI_STATUS EnterGraphicalSetup() {
  ++gWorld.SetupEntries;
  return gWorld.OnSetup ? gWorld.OnSetup() : EFI_SUCCESS;
}

void SelectNativeDisplayMode() {}

// Nearest-neighbour is enough here: the core's tests look at sizes and places, not at the filtering.
void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *source, UINTN sourceWidth, UINTN sourceHeight,
                         EFI_GRAPHICS_OUTPUT_BLT_PIXEL *destination, UINTN destinationWidth, UINTN destinationHeight) {
  for (UINTN y = 0; y < destinationHeight; ++y) {
    for (UINTN x = 0; x < destinationWidth; ++x) {
      // Integer division picks the source cell: shrinking a width of 4 to 2 reads columns 0 and 2.
      destination[y * destinationWidth + x] =
          source[(y * sourceHeight / destinationHeight) * sourceWidth + x * sourceWidth / destinationWidth];
    }
  }
}
