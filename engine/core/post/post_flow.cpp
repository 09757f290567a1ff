// The POST flow: from the boot manager's call to the boot of an option. It finishes the POST
// screen, enumerates the boot options, waits the configured time for hot keys, lets a boot flow
// steer the start, enters setup when asked to, then boots "BootNext" and the "BootOrder" options.
#include "engine/core/post/post_flow.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/boot/order_lists_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/password/password_calls.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/start/engine_start.h"
#include "engine/forms/forms_calls.h"
#include "frontend.h"
#include "hooks.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/global_variable.h"
#include "uefi/legacy_bios.h"
#include "uefi/runtime_services.h"

namespace {

constexpr EFI_GUID kEnterQvUpdateGuid = EfiGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
constexpr EFI_GUID kCmosFailFlagGuid = EfiGuid("C89DC9C7-5105-472C-A743-B1621E142B41");
constexpr EFI_GUID kSetupEntryRequestGuid = EfiGuid("3EBBF3E6-455B-4526-8645-AE5DF327FBCD");
constexpr EFI_GUID kSetupEntryCheckGuid = EfiGuid("E9B69347-0A01-43BE-99C1-85C0E146D4E0");

constexpr EFI_GUID kPostStartEvent = EfiGuid("FEF8E123-4A35-404C-9495-DCCE763711EF");
constexpr EFI_GUID kKeyWaitStartEvent = EfiGuid("1CBFC9B6-7F1E-4E9E-801F-FBCE4D92A76D");
constexpr EFI_GUID kKeyWaitEndEvent = EfiGuid("CAD40D6E-C871-4398-910D-2D74EE94711A");
constexpr EFI_GUID kSetupLeftEvent = EfiGuid("03CCB061-CDA8-4C45-9609-ECDBCFD9E239");
constexpr EFI_GUID kFirstBootReturnedEvent = EfiGuid("C48D651C-9D0E-4CE7-AD39-EDD1AB836B30");

// Time-outs in 100 ms units.
constexpr UINT16 kDefaultTimeoutSeconds = 10;
constexpr UINT16 kWaitForever = 0xFFFF;
constexpr UINT16 kLongestTimeout = 0xFFFE;
constexpr UINT16 kFirstUnscaledSeconds = 6553;  // 6553 x 10 no longer fits below kWaitForever
constexpr UINT64 kHundredNsPer100Ms = 1000000;

constexpr UINT16 kKeyboardStatusPort = 0x64;
constexpr UINT8 kKeyboardOutputFull = 0x01;
constexpr UINT16 kPostCodePort = 0x80;
constexpr UINTN kOneSecondUs = 1000000;
constexpr UINTN kIdleStallUs = 100000;  // between looks at a console that gives no key

constexpr UINTN kSetupVariableSize = 451;
constexpr UINTN kSetupFlagOffset = 4;
constexpr UINTN kSetupModeOffset = 5;
constexpr UINTN kSetupEntryKindOffset = 363;
constexpr UINTN kSetupEntryFlagOffset = 364;
constexpr UINTN kPasswordRecordSize = 81;
constexpr EFI_STATUS kSetupEntryForced = 0x88000001;

constexpr UINT8 kPasswordAtPost = 0x01;

// The request protocol's data: flag bytes 1 and 2, functions at slots 1 and 4.
struct SETUP_ENTRY_REQUEST_PROTOCOL {
  UINT8 Flags[8];
  EFI_STATUS(EFIAPI *Request)(BOOLEAN *Enter);
  VOID *Slot2;
  VOID *Slot3;
  EFI_STATUS(EFIAPI *Prepare)();
};
static_assert(offsetof(SETUP_ENTRY_REQUEST_PROTOCOL, Request) == 8);
static_assert(offsetof(SETUP_ENTRY_REQUEST_PROTOCOL, Prepare) == 32);

struct SETUP_ENTRY_CHECK_PROTOCOL {
  EFI_STATUS(EFIAPI *Check)(SETUP_ENTRY_REQUEST_PROTOCOL *Request);
};

bool ReadByteVariable(const CHAR16 *name, const EFI_GUID *guid, UINT8 *value) {
  UINTN size = sizeof(*value);
  return !EFI_ERROR(
             gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(guid), nullptr, &size, value)) &&
         size == sizeof(*value);
}

UINT8 PasswordState() {
  auto state = &GetPasswordState;
  return state != nullptr ? state() : 0;
}

void CloseEventIfOpen(EFI_EVENT *event) {
  if (*event == nullptr) return;
  gBS->SetTimer(*event, TimerCancel, 0);
  gBS->CloseEvent(*event);
  *event = nullptr;
}

// The POST time-out in 100 ms units, from engine variable 2 (written as 10 s when absent).
UINT16 ReadTimeout() {
  UINT16 seconds = kDefaultTimeoutSeconds;
  auto read = &GetVariableFromStorage;
  UINTN size = 0;
  auto *stored = read != nullptr ? static_cast<UINT8 *>(read(kVarTimeout, &size)) : nullptr;
  if (stored != nullptr && size >= sizeof(UINT16)) {
    seconds = static_cast<UINT16>(stored[0] | (stored[1] << 8));
  } else {
    auto write = &SetVariableToStorage;
    UINT16 value = kDefaultTimeoutSeconds;
    if (write != nullptr) write(kVarTimeout, &value, sizeof(value));
  }
  FreePoolAndNull(&stored);
  if (seconds == kWaitForever) return kWaitForever;
  if (seconds >= kFirstUnscaledSeconds) return kLongestTimeout;
  return static_cast<UINT16>(seconds * 10);
}

// Fast-flow key check: a key waiting in the keyboard controller is given a second to arrive.
void FastFlowKeyCheck() {
  const UINT8 status = hw::IoRead8(kKeyboardStatusPort);
  if ((status & kKeyboardOutputFull) == 0) return;
  EFI_EVENT timer = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PostKeyTimerNotify, nullptr, &timer))) {
    gBS->SetTimer(timer, TimerPeriodic, kHundredNsPer100Ms);
  }
  hw::IoWrite8(kPostCodePort, status);
  gBS->Stall(kOneSecondUs);
  HookProcessPostKeys(0, 0);
  CloseEventIfOpen(&timer);
}

// The setup-entry request and check protocols of other drivers may force setup.
void ConsultSetupEntryProtocols() {
  SETUP_ENTRY_REQUEST_PROTOCOL *request = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&kSetupEntryRequestGuid, nullptr, reinterpret_cast<VOID **>(&request)))) return;
  UINT8 setup[kSetupVariableSize] = {};
  bool setupRead = false;
  if (ReadBootFlowVariable() == kBootFlowFast) {
    UINTN size = sizeof(setup);
    setupRead = !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"Setup"), const_cast<EFI_GUID *>(&gSetupVariableGuid),
                                            nullptr, &size, setup)) &&
                size == kSetupVariableSize;
    if (setupRead && setup[kSetupFlagOffset] != 0 && setup[kSetupModeOffset] != 2) request->Prepare();
    request->Flags[1] = 0;
  } else {
    request->Prepare();
  }
  SETUP_ENTRY_CHECK_PROTOCOL *check = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&kSetupEntryCheckGuid, nullptr, reinterpret_cast<VOID **>(&check)))) return;
  if (EFI_ERROR(check->Check(request))) return;
  // The "Setup" bytes count only when the variable was really read.
  const bool setupAsks = setupRead && setup[kSetupEntryFlagOffset] == 1 && setup[kSetupEntryKindOffset] == 11;
  if (!(request->Flags[1] == 1 || request->Flags[2] == 1 || setupAsks)) return;
  ClearGraphicsScreen();
  ClearBootLogoStatus();
  BOOLEAN enter = FALSE;
  const EFI_STATUS answer = request->Request(&enter);
  if (answer == kSetupEntryForced || enter == 1) {
    gSetupRequested = TRUE;
    gPendingBootFlow = 0;
    WriteBootFlow(0);
  }
  UINT8 cmos[2] = {};
  UINTN size = sizeof(cmos);
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"CMOSfailflag"), const_cast<EFI_GUID *>(&kCmosFailFlagGuid),
                                  nullptr, &size, cmos)) &&
      size == sizeof(cmos) && cmos[1] == 1) {
    cmos[1] = 0;
    gRT->SetVariable(const_cast<CHAR16 *>(u"CMOSfailflag"), const_cast<EFI_GUID *>(&kCmosFailFlagGuid),
                     kEfiVariableNvBsRt, sizeof(cmos), cmos);
  }
}

// Setup, when requested: the POST screen steps aside for it.
EFI_STATUS EnterSetupIfRequested(EFI_STATUS result) {
  if (gLoginLevel == kLoginUser) gSetupRequested = FALSE;
  if (!gSetupRequested) return result;
  gPostScreenActive = FALSE;
  gInSetup = TRUE;
  if (gPostStatus != POST_STATUS_SETUP_BY_HOT_KEY) gPostStatus = POST_STATUS_SETUP;
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, FALSE);
  result = EnterGraphicalSetup();
  // The request is served; a later one (a key at the no-option prompt) must be new.
  gSetupRequested = FALSE;
  EfiNamedEventSignal(&kSetupLeftEvent);
  gInSetup = FALSE;
  gPostScreenActive = TRUE;
  return result;
}

bool OptionActive(UINT16 number) {
  auto find = &FindBootOption;
  if (find == nullptr) return false;
  const BOOT_OPTION_INFO *option = find(number);
  return option != nullptr && (option->Attributes & kLoadOptionActive) != 0;
}

bool IsBbsOption(const BOOT_OPTION_INFO *option) {
  return option->FilePath != nullptr && (option->FilePath->Type & 0x7F) == BBS_DEVICE_PATH &&
         option->FilePath->SubType == BBS_BBS_DP;
}

// A legacy option whose group is empty, out of the variable or starts with a disabled device is
// passed over.
bool LegacyGroupBootable(const BOOT_OPTION_INFO *option) {
  auto read = &GetVariableByIndex;
  if (read == nullptr) return false;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(read(kVarLegacyDevOrder, nullptr, nullptr, nullptr, &size));
  if (order == nullptr) return false;
  constexpr UINTN kTypeBytes = 4;
  bool bootable = false;
  const UINT64 offset = option->LegacyGroupOffset;
  if (offset <= size && size - offset >= kTypeBytes + 4) {
    const UINT16 length = static_cast<UINT16>(order[offset + kTypeBytes] | (order[offset + kTypeBytes + 1] << 8));
    const UINT8 firstHigh = order[offset + kTypeBytes + 3];
    bootable = length != 0 && length < size && length <= size - offset - kTypeBytes && firstHigh == 0;
  }
  FreePoolAndNull(&order);
  return bootable;
}

// "BootOrder" and the number of leading entries whose options exist and are active.
UINT16 *ReadBootOrder(UINTN *counted) {
  *counted = 0;
  UINTN size = 0;
  auto *order = static_cast<UINT16 *>(GetVariableAlloc(u"BootOrder", &gEfiGlobalVariableGuid, nullptr, &size));
  if (order == nullptr) return nullptr;
  const UINTN entries = size / sizeof(UINT16);
  while (*counted < entries && OptionActive(order[*counted])) ++*counted;
  return order;
}

void WaitForAnyKey() {
  if (gST->ConIn == nullptr) return;
  UINTN index = 0;
  gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index);
}

// A held boot flow at login level 1 neither boots nor enters setup. Handing the boot back to the caller would let
// it start a loader after all, so the flow waits here, idle, until the PC is reset.
[[noreturn]] void StayAtPost() {
  DebugPrint(0, "POST flow: the boot flow holds and setup is refused; waiting for a reset\n");
  for (;;) {
    WaitForAnyKey();
    EFI_INPUT_KEY key = {};
    if (gST->ConIn == nullptr || EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) gBS->Stall(kIdleStallUs);
  }
}

void PrintNoBootOption() {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kStrNoBootOption, nullptr);
  if (text != nullptr && gST->ConOut != nullptr) gST->ConOut->OutputString(gST->ConOut, text);
  FreePoolAndNull(&text);
}

// Boot attempts made so far (the options' images ran or failed).
UINTN gBootAttempts = 0;

enum class BootOutcome { Booted, EnterSetup, NothingBooted, Abandoned };

// Boots "BootNext" and then the counted "BootOrder" entries.
BootOutcome BootOptions(EFI_STATUS *result) {
  UINT16 next = 0;
  UINTN nextSize = sizeof(next);
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootNext"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                                  nullptr, &nextSize, &next)) &&
      nextSize == sizeof(next)) {
    gRT->SetVariable(const_cast<CHAR16 *>(u"BootNext"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), 0, 0, nullptr);
    if (gPendingBootFlow == kBootFlowFast) {
      AbandonPostFlow();
      return BootOutcome::Abandoned;
    }
    auto boot = &BootLoadOption;
    if (boot != nullptr) {
      ++gBootAttempts;
      boot(next, nullptr, 0);
    }
  }

  UINTN counted = 0;
  UINT16 *order = ReadBootOrder(&counted);
  if (counted == 0) {
    FreePoolAndNull(&order);
    EFI_STATUS fallback = RunBootFlowFallback();
    while (fallback == EFI_NOT_STARTED) {
      PrintNoBootOption();
      WaitForAnyKey();
      HookProcessPostKeys(0, 0);
      if (gSetupRequested) return BootOutcome::EnterSetup;
      fallback = RunBootFlowFallback();
      gPendingBootFlow = 0;
    }
    return BootOutcome::NothingBooted;
  }

  bool firstAttempt = true;
  for (;;) {
    for (UINTN j = 0; j < counted; ++j) {
      auto find = &FindBootOption;
      BOOT_OPTION_INFO *option = find != nullptr ? find(order[j]) : nullptr;
      if (option == nullptr || (option->Attributes & kLoadOptionActive) == 0) continue;
      if (IsBbsOption(option) && !LegacyGroupBootable(option)) continue;
      auto boot = &BootLoadOption;
      if (boot != nullptr) {
        ++gBootAttempts;
        boot(order[j], order + j, counted - j);
      }
      if (firstAttempt) {
        firstAttempt = false;
        EfiNamedEventSignal(&kFirstBootReturnedEvent);
        if (gPendingBootFlow == kBootFlowFast) {
          FreePoolAndNull(&order);
          AbandonPostFlow();
          return BootOutcome::Abandoned;
        }
      }
    }
    if (RunBootFlowFallback() != EFI_NOT_STARTED) break;
    HookProcessPostKeys(0, 0);
    if (gSetupRequested) {
      FreePoolAndNull(&order);
      return BootOutcome::EnterSetup;
    }
  }
  FreePoolAndNull(&order);
  (void)result;
  return BootOutcome::NothingBooted;
}

}  // namespace

UINT32 ReadBootFlowVariable() {
  UINT32 flow = 0;
  UINTN size = sizeof(flow);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootFlow"), const_cast<EFI_GUID *>(&gBootFlowVariableGuid),
                                 nullptr, &size, &flow)) ||
      size != sizeof(flow)) {
    return 0;
  }
  return flow;
}

void EFIAPI SetFlagOnTimeout(EFI_EVENT, VOID *flag) {
  if (flag != nullptr) *static_cast<BOOLEAN *>(flag) = TRUE;
}

EFI_STATUS AbandonPostFlow() {
  gPendingBootFlow = 0;
  if (gPostFlowNesting > 0) --gPostFlowNesting;
  return WriteBootFlow(0);
}

EFI_STATUS RunPostFlow() {
  EFI_STATUS result = EFI_SUCCESS;
  const bool nested = gPostFlowNesting++ != 0;
  if (nested) {
    // A call while another flow runs goes straight to setup.
    result = EFI_UNSUPPORTED;
    gSetupRequested = TRUE;
    result = EnterSetupIfRequested(result);
    --gPostFlowNesting;
    return result;
  }

  UINT8 qvUpdate = 0;
  if (ReadByteVariable(u"EnterQvUpdate", &kEnterQvUpdateGuid, &qvUpdate) && qvUpdate == 1) {
    gPendingBootFlow = kBootFlowQvUpdate;
  }
  RunHook(HOOK_POST_FLOW_START, HookEmpty);

  StartPostScreenIfNeeded();
  auto cache = &BuildVariableCache;
  if (cache != nullptr && gVariableCache == nullptr) cache(&gVariableCache, nullptr);
  // From here on this flow polls the keys itself.
  CloseEventIfOpen(&gPostKeyTimer);

  if (!gSetupRequested && ReadBootFlowVariable() == kBootFlowFast) FastFlowKeyCheck();

  // Pending notifications run before the options are enumerated.
  const EFI_TPL old = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(old < TPL_APPLICATION ? old : TPL_APPLICATION);

  auto enumerate = &EnumerateBootOptions;
  if (enumerate != nullptr) enumerate();
  auto languages = &BuildLanguageList;
  if (languages != nullptr) languages();
  UpdateVersionStrings();
  gPostStatus = POST_STATUS_READY;

  UINT16 timeout = ReadTimeout();
  BOOLEAN waitOver = timeout == 0 ? TRUE : FALSE;

  HookProcessPostKeys(0, 0);

  if (gPendingBootFlow != 0 || gSetupRequested) {
    const UINT32 stored = ReadBootFlowVariable();
    if (stored == kBootFlowFast) {
      if (gPendingBootFlow != kBootFlowFast || gSetupRequested) {
        AbandonPostFlow();
        return EFI_UNSUPPORTED;
      }
      gPendingBootFlow = 0;
    } else if (stored != 0) {
      gPendingBootFlow = 0;  // the stored flow wins over a hot key
    } else {
      WriteBootFlow(gPendingBootFlow);
    }
  }

  EfiNamedEventSignal(&kPostStartEvent);
  ConsultSetupEntryProtocols();

  const EFI_STATUS flow = RunBootFlow();
  if (flow == EFI_UNSUPPORTED) {
    timeout = kWaitForever;
    gBootFlowHolds = TRUE;
  } else if (flow == EFI_NOT_STARTED) {
    waitOver = TRUE;
  }

  if (gPendingBootFlow == kBootFlowFast) {
    if (gLoginLevel == kLoginNone && (PasswordState() & kPasswordAtPost) != 0) {
      AbandonPostFlow();
      return EFI_UNSUPPORTED;
    }
  } else {
    gPendingBootFlow = 0;
  }

  DebugPrint(0, "POST flow: waiting %d x 100 ms for hot keys\n", waitOver ? 0 : static_cast<int>(timeout));
  EFI_EVENT timer = nullptr;
  if (timeout != kWaitForever && !waitOver) {
    if (!EFI_ERROR(
            gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetFlagOnTimeout, &waitOver, &timer))) {
      gBS->SetTimer(timer, TimerRelative, static_cast<UINT64>(timeout) * kHundredNsPer100Ms);
    }
  }
  EfiNamedEventSignal(&kKeyWaitStartEvent);
  // The screen is drawn and keys are read from here on: whoever watches the debug console may type.
  if (!waitOver) DebugPrint(0, "vorn: idle\n");
  while (!waitOver) {
    if (!gSetupRequested && gPendingBootFlow == 0) {
      HookProcessPostKeys(0, 0);
      RunHook(HOOK_POST_WAIT_LOOP, HookEmpty);
    } else {
      waitOver = TRUE;
    }
  }
  EfiNamedEventSignal(&kKeyWaitEndEvent);
  CloseEventIfOpen(&timer);
  if (!gBootFlowHolds && gPendingBootFlow != 0) {
    WriteBootFlow(gPendingBootFlow);
    RunBootFlow();
  }

  // Set when setup could not be entered and nothing booted since: a second such round hands the
  // boot back to the caller instead of spinning between a missing setup and nothing to boot.
  bool setupMissing = false;
  for (;;) {
    const bool setupAsked = gSetupRequested && gLoginLevel != kLoginUser;
    result = EnterSetupIfRequested(result);
    if (setupAsked && result == EFI_NOT_FOUND) {
      if (setupMissing) {
        DebugPrint(0, "POST flow: no setup and nothing to boot; returning to the boot manager\n");
        --gPostFlowNesting;
        return EFI_NOT_FOUND;
      }
      setupMissing = true;
    }
    if (gBootFlowHolds) {
      gSetupRequested = TRUE;
      // With login level 1 setup stays refused, and the held flow lets nothing boot: the PC stays here.
      if (gLoginLevel == kLoginUser) StayAtPost();
      continue;
    }

    UINTN size = 0;
    auto read = &GetVariableByIndex;
    VOID *passwords = read != nullptr ? read(kVarPasswords, nullptr, nullptr, nullptr, &size) : nullptr;
    FreePoolAndNull(&passwords);
    if (size < kPasswordRecordSize) {
      auto prepare = &PrepareSetupVariables;
      const EFI_STATUS prepared = prepare != nullptr ? prepare() : EFI_SUCCESS;
      ReleaseEngineResources(prepared);
    }
    gPostStatus = POST_STATUS_BOOTING;
    RunHook(HOOK_BEFORE_BOOT, HookEmpty);

    const UINTN bootsBefore = gBootAttempts;
    const BootOutcome outcome = BootOptions(&result);
    if (outcome == BootOutcome::Abandoned) return result;
    if (gBootAttempts != bootsBefore) setupMissing = false;
    if (outcome == BootOutcome::EnterSetup) continue;
    // Nothing booted.
    if (gLoginLevel != kLoginUser) {
      gSetupRequested = TRUE;
      continue;
    }
    EFI_LEGACY_BIOS_PROTOCOL *legacyBios = nullptr;
    auto locate = &LocateLegacyBios;
    if (locate != nullptr && !EFI_ERROR(locate(&legacyBios)) && legacyBios != nullptr) {
      legacyBios->LegacyBoot(legacyBios, nullptr, 0, nullptr);
    }
  }
  --gPostFlowNesting;
  return result;
}

void EFIAPI PostKeyTimerNotify(EFI_EVENT event, VOID *context) {
  HookProcessPostKeys(reinterpret_cast<UINTN>(event), reinterpret_cast<UINTN>(context));
}
