// The run-time forms test driver: a driver whose formsets come and go while setup runs, as network and
// storage drivers' do. Keys drive it, so that a test (or a person at the keyboard) can change the HII
// database while a page of it is on the screen:
//
//   Ctrl+Alt+F1  publishes "Run-time Test Forms"          Ctrl+Alt+F3  removes it
//   Ctrl+Alt+F2  updates it (a new revision, a second form) Ctrl+Alt+F4  publishes "Second Test Forms"
//
// The setup's hot keys match their shift state exactly, so these chords mean nothing to it. Each change
// is made at TPL_CALLBACK, outside the keyboard driver's notify, and reported on the debug console as
// "VornTestForms: <what>: <status>".
#include <array>
#include <string_view>

#include "board/base/debug_console.h"
#include "board/testforms/test_formsets.h"
#include "engine/core/base/print.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/console.h"
#include "uefi/device_path.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"
#include "uefi/system_table.h"

namespace board::testforms {
namespace {

enum class Action : UINT8 { None, PublishFirst, UpdateFirst, RemoveFirst, PublishSecond };

struct Chord {
  UINT16 ScanCode;
  Action What;
};
constexpr UINT16 kScanF2 = SCAN_F1 + 1;
constexpr UINT16 kScanF3 = SCAN_F1 + 2;
constexpr UINT16 kScanF4 = SCAN_F1 + 3;
constexpr std::array<Chord, 4> kChords = {{{SCAN_F1, Action::PublishFirst},
                                           {kScanF2, Action::UpdateFirst},
                                           {kScanF3, Action::RemoveFirst},
                                           {kScanF4, Action::PublishSecond}}};
constexpr UINT32 kChordShiftState = EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED | EFI_LEFT_ALT_PRESSED;

// Each formset lives on a handle of its own with a device path, as a driver's controller would.
struct DriverDevicePath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
static_assert(sizeof(DriverDevicePath) == 24);

constexpr DriverDevicePath kFirstDevicePath = {{{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
                                                EfiGuid("2F8A64C1-95D7-4E3B-A0C2-6B17E9D45F38")},
                                               EndEntireDevicePathNode()};
constexpr DriverDevicePath kSecondDevicePath = {{{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
                                                 EfiGuid("D06B3E95-48A1-4F72-8C3D-E5A90B17C264")},
                                                EndEntireDevicePathNode()};

// Edits go through (CHANGING succeeds); defaults are the questions' own.
EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID, UINT8,
                           EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (ActionRequest != nullptr) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
  return Action >= EFI_BROWSER_ACTION_DEFAULT_STANDARD ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

// The first formset's setting is a plain UEFI variable, which the browser reads and writes itself.
EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {ExtractNoSettings, RouteNoSettings, Callback};

struct DriverState {
  EFI_HII_DATABASE_PROTOCOL *Database = nullptr;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *Keys = nullptr;
  std::array<VOID *, kChords.size()> KeyNotifies = {};
  EFI_EVENT Work = nullptr;
  volatile Action Pending = Action::None;
  EFI_HANDLE FirstHandle = nullptr;
  EFI_HANDLE SecondHandle = nullptr;
  EFI_HII_HANDLE FirstHii = nullptr;
  EFI_HII_HANDLE SecondHii = nullptr;
};
DriverState gState;

void Report(const char *what, EFI_STATUS status) {
  const CHAR8 *name = StatusName(status);
  char line[96];
  UINTN length = 0;
  for (const char *part : {"VornTestForms: ", what, ": ", name != nullptr ? name : "an unnamed status"}) {
    for (; *part != '\0' && length < sizeof(line); ++part) line[length++] = *part;
  }
  DebugConsoleLine(std::string_view(line, length));
}

// The setting exists at its full size before its formset appears, as a driver seeds its stores.
EFI_STATUS SeedSetting() {
  UINT8 data[kTestFormsVariableSize] = {};
  UINTN size = sizeof(data);
  UINT32 attributes = 0;
  const EFI_STATUS status = gRT->GetVariable(kTestFormsVariableName, &kTestFormsVariableGuid, &attributes, &size, data);
  if (status == EFI_SUCCESS && size == sizeof(data)) return EFI_SUCCESS;
  if (status != EFI_NOT_FOUND && status != EFI_SUCCESS) return status;
  const UINT8 zero[kTestFormsVariableSize] = {};
  constexpr UINT32 kAttributes =
      EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  return gRT->SetVariable(kTestFormsVariableName, &kTestFormsVariableGuid, kAttributes, sizeof(zero), zero);
}

EFI_STATUS Publish(const TestFormSet &formSet, EFI_HANDLE *handle, const DriverDevicePath &path, bool withAccess,
                   EFI_HII_HANDLE *hii) {
  if (*hii != nullptr) return EFI_ALREADY_STARTED;
  PoolBuffer list;
  EFI_STATUS status = BuildPackageList(formSet, &list);
  if (EFI_ERROR(status)) return status;
  if (*handle == nullptr) {
    status = withAccess ? gBS->InstallMultipleProtocolInterfaces(
                              handle, &gEfiDevicePathProtocolGuid, const_cast<DriverDevicePath *>(&path),
                              &gEfiHiiConfigAccessProtocolGuid, &gConfigAccess, nullptr)
                        : gBS->InstallMultipleProtocolInterfaces(handle, &gEfiDevicePathProtocolGuid,
                                                                 const_cast<DriverDevicePath *>(&path), nullptr);
    if (EFI_ERROR(status)) return status;
  }
  return gState.Database->NewPackageList(gState.Database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list.Data()),
                                         *handle, hii);
}

EFI_STATUS UpdateFirst() {
  if (gState.FirstHii == nullptr) return EFI_NOT_STARTED;
  PoolBuffer list;
  const EFI_STATUS status = BuildPackageList(UpdatedFormSet(), &list);
  if (EFI_ERROR(status)) return status;
  return gState.Database->UpdatePackageList(gState.Database, gState.FirstHii,
                                            reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list.Data()));
}

EFI_STATUS RemoveFirst() {
  if (gState.FirstHii == nullptr) return EFI_NOT_STARTED;
  const EFI_STATUS status = gState.Database->RemovePackageList(gState.Database, gState.FirstHii);
  if (!EFI_ERROR(status)) gState.FirstHii = nullptr;
  return status;
}

void EFIAPI DoPendingAction(EFI_EVENT, VOID *) {
  const Action action = gState.Pending;
  gState.Pending = Action::None;
  switch (action) {
    case Action::PublishFirst: {
      const EFI_STATUS seeded = SeedSetting();
      if (EFI_ERROR(seeded)) Report("setting not seeded", seeded);
      Report("published first", Publish(FirstFormSet(), &gState.FirstHandle, kFirstDevicePath, true, &gState.FirstHii));
      break;
    }
    case Action::UpdateFirst:
      Report("updated first", UpdateFirst());
      break;
    case Action::RemoveFirst:
      Report("removed first", RemoveFirst());
      break;
    case Action::PublishSecond:
      Report("published second",
             Publish(SecondFormSet(), &gState.SecondHandle, kSecondDevicePath, false, &gState.SecondHii));
      break;
    case Action::None:
      break;
  }
}

// Called by the keyboard driver, maybe at a raised priority: the change waits for TPL_CALLBACK.
EFI_STATUS EFIAPI OnChord(EFI_KEY_DATA *KeyData) {
  if (KeyData == nullptr) return EFI_INVALID_PARAMETER;
  for (const Chord &chord : kChords) {
    if (chord.ScanCode == KeyData->Key.ScanCode) gState.Pending = chord.What;
  }
  if (gState.Pending != Action::None) gBS->SignalEvent(gState.Work);
  return EFI_SUCCESS;
}

EFI_STATUS Start() {
  EFI_STATUS status =
      gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gState.Database));
  if (EFI_ERROR(status)) return status;
  // The consoles are connected before our volume is dispatched: the console splitter passes the
  // registrations on to every keyboard, also to one that arrives later.
  if (gST->ConsoleInHandle == nullptr) return EFI_NOT_READY;
  status = gBS->HandleProtocol(gST->ConsoleInHandle, &gEfiSimpleTextInputExProtocolGuid,
                               reinterpret_cast<VOID **>(&gState.Keys));
  if (EFI_ERROR(status)) return status;
  status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DoPendingAction, nullptr, &gState.Work);
  if (EFI_ERROR(status)) return status;
  for (UINTN i = 0; i < kChords.size(); ++i) {
    EFI_KEY_DATA key = {};
    key.Key.ScanCode = kChords[i].ScanCode;
    key.KeyState.KeyShiftState = kChordShiftState;
    status = gState.Keys->RegisterKeyNotify(gState.Keys, &key, OnChord, &gState.KeyNotifies[i]);
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

// A driver whose entry fails is unloaded: nothing may point into it afterwards.
void Stop() {
  for (VOID *&notify : gState.KeyNotifies) {
    if (notify != nullptr) gState.Keys->UnregisterKeyNotify(gState.Keys, notify);
    notify = nullptr;
  }
  if (gState.Work != nullptr) gBS->CloseEvent(gState.Work);
  gState.Work = nullptr;
}

}  // namespace
}  // namespace board::testforms

EFI_STATUS VornImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  const EFI_STATUS status = board::testforms::Start();
  board::testforms::Report("ready", status);
  if (EFI_ERROR(status)) board::testforms::Stop();
  return status;
}
