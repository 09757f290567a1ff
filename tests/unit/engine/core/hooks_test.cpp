// The hook table, its dispatcher and the engine's key, pointer and colour defaults.
#include <gtest/gtest.h>

#include "engine/core/engine_globals.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/post/post_flow.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/core/neighbours.h"
#include "uefi/console.h"

namespace {

TEST(HookTable, EveryIdHasAMarkerAndAName) {
  for (UINT16 n = kFirstHookNumber; n <= kLastHookNumber; ++n) {
    UINT64 first = 99;
    UINT64 last = 99;
    const UINT64 index = FindHookEntries(HookId(n), &first, &last);
    EXPECT_NE(index, 0u) << "hook " << n;
    EXPECT_EQ(index, first);
    EXPECT_GE(last + 1, first);
    EXPECT_NE(HookName(HookId(n)), nullptr);
  }
}

TEST(HookTable, LookupComparesWholeMarkers) {
  UINT64 first = 7;
  UINT64 last = 7;
  // The bare number and the end marker name no hook; neither does an id beyond the list.
  EXPECT_EQ(FindHookEntries(0x00000002, &first, &last), 0u);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(FindHookEntries(0, &first, &last), 0u);
  EXPECT_EQ(FindHookEntries(HookId(0x28), &first, &last), 0u);
  EXPECT_EQ(HookName(0x02), nullptr);
}

TEST(HookTable, OverrideCountsFollowTheTable) {
  struct Case {
    UINT64 Id;
    UINT64 Overrides;
  };
  const Case cases[] = {
      {HOOK_DRAW_POST_LOGO, 6},    {HOOK_BEFORE_SETUP_RESET, 5}, {HOOK_BEFORE_EFI_BOOT, 5},
      {HOOK_RESERVED_27, 0},       {HOOK_BEFORE_BOOT, 1},        {HOOK_SETUP_START, 4},
      {HOOK_MAP_KEY_TO_ACTION, 1}, {HOOK_ENTRY_COMPLETE, 2},     {HOOK_SETUP_DATA_READY, 4},
  };
  for (const Case &c : cases) {
    UINT64 first = 0;
    UINT64 last = 0;
    ASSERT_NE(FindHookEntries(c.Id, &first, &last), 0u);
    EXPECT_EQ(last + 1 - first, c.Overrides) << HookName(c.Id);
  }
}

int gDefaultRuns = 0;
void CountingDefault() {
  ++gDefaultRuns;
}
UINTN CountingDefaultWithArg(UINTN arg) {
  ++gDefaultRuns;
  return arg + 1;
}

TEST(HookDispatch, DefaultRunsOnlyForAnAbsentId) {
  gDefaultRuns = 0;
  RunHook(HookId(0x30), CountingDefault);
  EXPECT_EQ(gDefaultRuns, 1);
  EXPECT_EQ(RunHookWithArg(HookId(0x30), CountingDefaultWithArg, 41), 42u);
  EXPECT_EQ(gDefaultRuns, 2);
  // Present ids never run the firing site's default, with or without overrides.
  RunHook(HOOK_RESERVED_27, CountingDefault);
  EXPECT_EQ(RunHookWithArg(HOOK_RESERVED_27, CountingDefaultWithArg, 5), 0u);
  EXPECT_EQ(RunHookWithArg(HOOK_RESERVED_10, CountingDefaultWithArg, 5), 0u);
  EXPECT_EQ(gDefaultRuns, 2);
}

KEY_RECORD Key(UINT16 scan, CHAR16 c, UINT32 shift = 0) {
  KEY_RECORD key = {};
  key.ScanCode = scan;
  key.UnicodeChar = c;
  key.KeyShiftState = shift;
  return key;
}

TEST(KeyMap, KeysBecomeActions) {
  struct Case {
    KEY_RECORD Key;
    UINT32 Action;
  };
  constexpr UINT32 kValid = 0x80000000;
  const Case cases[] = {
      {Key(0, u'\t'), ACTION_NEXT},
      {Key(0, u'\t', kValid | 0x01), ACTION_PREVIOUS},  // right shift alone satisfies the pair
      {Key(0, u'\t', kValid | 0x02), ACTION_PREVIOUS},
      {Key(0, u'\t', kValid | 0x04), ACTION_NONE},  // Ctrl+Tab
      {Key(0, u'\r'), ACTION_SELECT},
      {Key(SCAN_ESC, 0), ACTION_ABORT},
      {Key(SCAN_UP, 0, kValid), ACTION_UP},  // the valid bit alone is no modifier
      {Key(SCAN_END, 0), ACTION_END},
      {Key(0, u'k'), ACTION_HELP_UP},
      {Key(0, u'Z'), ACTION_ALPHA},
      {Key(0, u'5'), ACTION_NUMERIC},
      {Key(0, u'*'), ACTION_NONE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(HookMapKeyToAction(&c.Key), c.Action) << "scan " << c.Key.ScanCode << " char " << int(c.Key.UnicodeChar);
  }
}

TEST(PointerMap, KindsBecomeActions) {
  const UINT32 expected[] = {0, ACTION_ABORT,     ACTION_POINTER_20, 0, ACTION_SELECT, 0, ACTION_POINTER_21, 0,
                             0, ACTION_POINTER_22};
  for (UINT32 kind = 0; kind < 10; ++kind) {
    POINTER_ACTION_EVENT event = {0, kind};
    EXPECT_EQ(HookMapMouseToAction(&event), expected[kind]) << "kind " << kind;
  }
  EXPECT_EQ(HookMapMouseToAction(nullptr), 0u);
}

TEST(ShiftState, PairsAreSatisfiedByEitherKey) {
  struct Case {
    UINT32 Key;
    UINT32 Wanted;
    bool Match;
  };
  const Case cases[] = {
      {0x80000001, 0x80000003, true}, {0x80000004, 0x80000003, false}, {0x80000000, 0, true},
      {0x80000100, 0, false},         {0x80000008, 0x8000000C, true},  {0x80000003, 0x80000003, true},
      {0x80000011, 0x80000033, true}, {0x80000001, 0x80000033, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MatchKeyShiftState(c.Key, c.Wanted) == TRUE, c.Match) << std::hex << c.Key << " " << c.Wanted;
  }
}

TEST(ColorScheme, EveryPointerGetsItsByteAndNullIsSkipped) {
  UINT8 c[15] = {};
  HookGetColorScheme(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], &c[10], &c[11], &c[12],
                     &c[13], nullptr);
  const UINT8 expected[14] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(c[i], expected[i]) << i;
}

// A popup provider's password prompt answers with the login level; once recorded, the setup
// password check that follows asks no second time.
UINTN gProviderPrompts = 0;
EFI_STATUS EFIAPI ProviderExchange(UINTN, UINT8, VOID *, VOID *) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ProviderInit(EFI_HANDLE, VOID *) {
  return EFI_SUCCESS;
}
UINTN EFIAPI ProviderPrompt(UINTN, UINTN *) {
  ++gProviderPrompts;
  return kLoginUser;
}

TEST(PasswordChecks, AProvidersPromptRecordsTheLoginLevel) {
  fake_uefi::FakeUefi uefi;
  ResetEngineGlobals();
  neighbours::Reset();
  neighbours::State().PasswordState = 0x03;  // a password at POST and a setup password
  POPUP_PROVIDER_PROTOCOL provider = {};
  provider.DataExchange = ProviderExchange;
  provider.Init = ProviderInit;
  provider.PasswordPrompt = ProviderPrompt;
  uefi.Install(gPopupProviderProtocolGuid, &provider);
  gProviderPrompts = 0;
  EXPECT_TRUE(CheckPostPasswordDefault());
  EXPECT_EQ(gLoginLevel, kLoginUser);
  CheckSetupPassword();
  EXPECT_EQ(gProviderPrompts, 1u);
  ResetEngineGlobals();
}

}  // namespace
