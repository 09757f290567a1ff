// The boot menu's list, its two pop-ups and the boot of the choice.
#include "engine/core/boot/boot_menu.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/boot/order_lists_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/forms_calls.h"
#include "frontend.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/runtime_services.h"

BOOT_MENU_ENTRY *gBootMenu = nullptr;
UINT16 gBootMenuCount = 0;
UINT16 gBootMenuChoice = 0;
INT32 gBootMenuSelection = 0;
INT32 gBootMenuWindowRow = 0;

// The standard-defaults cache of the forms layer, the fallback of the menu's cache rebuild.
__attribute__((weak)) extern VARIABLE_CACHE_ENTRY *gStdDefaultsCache;

namespace {

constexpr UINT16 kFallbackItemCount = 2;
constexpr UINTN kLongestName = 28;
constexpr UINTN kShortenedChars = 25;

// The text menu's layout on the 100 x 31 text screen.
constexpr UINT64 kTitleColumn = 30, kTitleRow = 8;
constexpr UINT64 kFrameColumn = 17, kTitleFrameRow = 7, kFrameWidth = 35, kTitleFrameHeight = 3;
constexpr UINT64 kListFrameRow = 9;
constexpr UINT64 kItemColumn = 20, kFirstItemRow = 10;
constexpr UINT64 kItemBlankWidth = 43;
constexpr INT32 kMaxVisible = 8;
constexpr UINT64 kRightJointColumn = 51, kMarkColumn = 50;
constexpr CHAR16 kRightJoint = 0x2524, kLeftJoint = 0x251C, kDownMark = 0x25BC, kUpMark = 0x25B2;
constexpr UINT8 kItemAttribute = 0x07, kSelectedAttribute = 0x0F;
constexpr UINT64 kUpMarkMinRows = 11;
constexpr UINT16 kScanUp = 0x01, kScanDown = 0x02, kScanEsc = 0x17;
constexpr CHAR16 kEnter = 13;

constexpr UINT16 kStrBootMenuTitle = 78, kStrBootMenuLegend = 82, kStrEnterSetup = 83;

const CHAR16 *Shown(INT32 item) {
  if (item < 0 || item >= gBootMenuCount || gBootMenu == nullptr) return u"";
  const BOOT_MENU_ENTRY &entry = gBootMenu[item];
  if (entry.ShortName != nullptr) return entry.ShortName;
  return entry.Name != nullptr ? entry.Name : u"";
}

INT32 Visible() {
  return gBootMenuCount < kMaxVisible ? gBootMenuCount : kMaxVisible;
}

void Draw(UINT64 column, UINT64 row, const CHAR16 *text, UINT8 attribute) {
  if (auto draw = &DrawString; draw != nullptr) draw(column, row, text, attribute);
}

void PutAt(UINT64 column, UINT64 row, CHAR16 c) {
  if (column >= TextColumns() || row >= TextRows()) return;
  if (auto put = &PutCharAt; put != nullptr) put(c, row * TextColumns() + column);
}

void Frame(UINT64 column, UINT64 row, UINT64 width, UINT64 height) {
  if (auto frame = &DrawBoxFrame; frame != nullptr) frame(column, row, width, height);
}

void ListFrameAndJoints() {
  Frame(kFrameColumn, kListFrameRow, kFrameWidth, static_cast<UINT64>(Visible()) + 2);
  if (TextRows() > kListFrameRow) {
    PutAt(kRightJointColumn, kListFrameRow, kRightJoint);
    PutAt(kFrameColumn, kListFrameRow, kLeftJoint);
  }
}

void DownMark() {
  const UINT64 row = static_cast<UINT64>(Visible()) + kListFrameRow;
  if (row < TextRows()) PutAt(kMarkColumn, row, kDownMark);
}

void UpMark() {
  if (TextRows() >= kUpMarkMinRows) PutAt(kMarkColumn, kFirstItemRow, kUpMark);
}

// The window from item `top` on, with `selected` highlighted.
void DrawWindow(INT32 top, INT32 selected) {
  for (INT32 k = 0; k < Visible(); ++k) {
    const UINT64 row = kFirstItemRow + static_cast<UINT64>(k);
    if (auto clear = &ClearTextArea; clear != nullptr) clear(kItemColumn, row, kItemBlankWidth, 1, kItemAttribute);
    Draw(kItemColumn, row, Shown(top + k), top + k == selected ? kSelectedAttribute : kItemAttribute);
  }
  ListFrameAndJoints();
}

void Flush() {
  if (auto mark = &MarkScreenRowsDirty; mark != nullptr) mark(0, TextRows() > 0 ? TextRows() - 1 : 0);
  if (auto flush = &FlushScreenBuffer; flush != nullptr) flush();
}

void DrawMenu() {
  Draw(kTitleColumn, kTitleRow, u"BBS MENU", kSelectedAttribute);
  Frame(kFrameColumn, kTitleFrameRow, kFrameWidth, kTitleFrameHeight);
  DrawWindow(0, 0);
  if (gST->ConOut != nullptr) gST->ConOut->SetCursorPosition(gST->ConOut, kItemColumn, kFirstItemRow);
  if (gBootMenuCount > kMaxVisible) DownMark();
  Flush();
}

void ScrollMarksAfterDown() {
  if (gBootMenuCount <= kMaxVisible) return;
  if (gBootMenuSelection <= Visible() - 1) {
    DownMark();
    return;
  }
  if (gBootMenuSelection != gBootMenuCount - 1) DownMark();
  UpMark();
}

void ScrollMarksAfterUp() {
  if (gBootMenuCount <= kMaxVisible) return;
  const bool down = gBootMenuSelection < gBootMenuCount - Visible();
  if (down) DownMark();
  if (!(gBootMenuSelection == 0 && down)) UpMark();
}

void MoveUp() {
  if (gBootMenuSelection <= 0) return;
  --gBootMenuSelection;
  if (gBootMenuWindowRow == 0) {
    DrawWindow(gBootMenuSelection, gBootMenuSelection);
  } else {
    --gBootMenuWindowRow;
    DrawWindow(gBootMenuSelection - gBootMenuWindowRow, gBootMenuSelection);
  }
  ScrollMarksAfterUp();
}

void MoveDown() {
  if (gBootMenuSelection >= gBootMenuCount - 1) return;
  ++gBootMenuSelection;
  if (gBootMenuWindowRow < Visible() - 1) ++gBootMenuWindowRow;
  DrawWindow(gBootMenuSelection - gBootMenuWindowRow, gBootMenuSelection);
  ScrollMarksAfterDown();
}

// One key, waiting for it. FALSE when the console can give none.
bool ReadKey(EFI_INPUT_KEY *key) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gST->ConIn;
  if (in == nullptr) return false;
  for (;;) {
    const EFI_STATUS read = in->ReadKeyStroke(in, key);
    if (!EFI_ERROR(read)) return true;
    if (read != EFI_NOT_READY) return false;
    UINTN index = 0;
    // Inside a notify a wait is refused: the loop then polls.
    if (EFI_ERROR(gBS->WaitForEvent(1, &in->WaitForKey, &index))) gBS->Stall(1000);
  }
}

void DiscardWaitingKeys() {
  EFI_INPUT_KEY key = {};
  while (gST->ConIn != nullptr && !EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) {
  }
}

bool ItemUsable(UINT16 item) {
  if (auto disabled = &IsBootMenuItemDisabled; disabled != nullptr) return !disabled(item, 0, FALSE, FALSE);
  // Without the order lists only the option's own active bit decides.
  UINT16 device = 0;
  const BOOT_OPTION_INFO *option = FindBootMenuItem(item, &device);
  return option != nullptr && (option->Attributes & kLoadOptionActive) != 0;
}

}  // namespace

void FreeBootMenuList() {
  for (UINT16 i = 0; gBootMenu != nullptr && i < gBootMenuCount; ++i) FreePoolAndNull(&gBootMenu[i].ShortName);
  FreePoolAndNull(&gBootMenu);
  gBootMenuCount = 0;
}

EFI_STATUS InitBootMenuList() {
  PrepareSetupEntry();
  UINT16 items = CountBootMenuItems();
  gRT->SetVariable(const_cast<CHAR16 *>(u"BootNowCount"), const_cast<EFI_GUID *>(&gBootNowCountVariableGuid),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(items), &items);
  // Without the forms layer there is no cache to rebuild; the menu reads the options directly.
  if (auto build = &BuildVariableCache; build != nullptr) {
    VARIABLE_CACHE_ENTRY *fallback = &gStdDefaultsCache != nullptr ? gStdDefaultsCache : nullptr;
    const EFI_STATUS status = build(&gVariableCache, fallback);
    if (EFI_ERROR(status)) return status;
  }
  SetTextSize(kMaxTextRows, kMaxTextColumns);
  UINT16 count = kFallbackItemCount;
  UINTN size = sizeof(count);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootNowCount"),
                                 const_cast<EFI_GUID *>(&gBootNowCountVariableGuid), nullptr, &size, &count)) ||
      size != sizeof(count)) {
    count = kFallbackItemCount;
  }
  FreeBootMenuList();
  if (count == 0) return EFI_SUCCESS;
  gBootMenu = static_cast<BOOT_MENU_ENTRY *>(EfiLibAllocateZeroPool(count * sizeof(BOOT_MENU_ENTRY)));
  if (gBootMenu == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT16 i = 0; i < count; ++i) {
    gBootMenu[i].Name = GetBootMenuItemName(i, 0, FALSE);
    gBootMenu[i].Index = i;
  }
  gBootMenuCount = count;
  return EFI_SUCCESS;
}

void ShortenBootMenuNames() {
  for (UINT16 i = 0; gBootMenu != nullptr && i < gBootMenuCount; ++i) {
    BOOT_MENU_ENTRY &entry = gBootMenu[i];
    if (entry.Name == nullptr || entry.ShortName != nullptr || StrLen(entry.Name) <= kLongestName) continue;
    // The records own the names: the cut is made in a copy.
    entry.ShortName = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kShortenedChars + 4) * sizeof(CHAR16)));
    if (entry.ShortName == nullptr) continue;
    StrnCpy(entry.ShortName, entry.Name, kShortenedChars);
    StrCpy(entry.ShortName + kShortenedChars, u"...");
  }
}

void TextBootMenuPopup() {
  if (gST->ConOut == nullptr) return;
  if (auto select = &SelectTextMode; select != nullptr) select();
  if (auto clear = &ClearGraphicsScreen; clear != nullptr) clear();
  if (auto clear = &ClearScreen; clear != nullptr) clear();
  if (auto allocate = &AllocateScreenBuffers; allocate != nullptr) allocate();
  ShortenBootMenuNames();
  // Every call starts at the top, as item 0 is drawn highlighted.
  gBootMenuSelection = 0;
  gBootMenuWindowRow = 0;
  DrawMenu();
  for (;;) {
    DiscardWaitingKeys();
    EFI_INPUT_KEY key = {};
    if (!ReadKey(&key)) return;
    if (key.ScanCode == kScanEsc) {
      gBootMenuChoice = 0;
      RunHook(HOOK_BEFORE_BOOT, HookEmpty);
      return;
    }
    bool chosen = false;
    if (key.UnicodeChar == kEnter) {
      if (gBootMenuSelection >= 0 && gBootMenuSelection < gBootMenuCount) {
        gBootMenuChoice = static_cast<UINT16>(gBootMenuSelection);
        chosen = true;
      }
    } else if (key.ScanCode == kScanUp) {
      MoveUp();
    } else if (key.ScanCode == kScanDown) {
      MoveDown();
    }
    Flush();
    if (chosen) return;
  }
}

void OptionsListBootMenuPopup() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPostManagerProtocolGuid), nullptr, &interface))) return;
  auto *postManager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  if (auto clear = &ClearScreen; clear != nullptr) clear();
  if (auto select = &SelectTextMode; select != nullptr) select();
  const UINT16 count = gBootMenuCount;
  auto *items = static_cast<POPUP_MENU_ITEM *>(EfiLibAllocateZeroPool((count + 1u) * sizeof(POPUP_MENU_ITEM)));
  gBootMenuChoice = 0;
  if (items != nullptr) {
    auto add = &AddStringAllLanguages;
    for (UINT16 i = 0; i < count; ++i) {
      const CHAR16 *name = GetBootMenuItemName(i, 0, FALSE);
      items[i].ItemToken = kPopupUnusableItemToken;
      if (name != nullptr && ItemUsable(i) && add != nullptr) {
        const UINT16 token = add(kEngineHiiHandleValue, name);
        if (token != 0xFFFF) items[i].ItemToken = token;
      }
    }
    items[count].ItemToken = kStrEnterSetup;
    UINT16 selection = 0;
    const EFI_STATUS status = postManager->ShowOptionsList(kEngineHiiHandleValue, kStrBootMenuTitle, kStrBootMenuLegend,
                                                           items, static_cast<UINT16>(count + 1), &selection);
    if (status == EFI_ABORTED) {
      RunHook(HOOK_BEFORE_BOOT, HookEmpty);
    } else if (!EFI_ERROR(status)) {
      if (selection == count) {
        gSetupRequested = TRUE;
      } else if (selection < count) {
        gBootMenuChoice = selection;
      }
    }
    FreePoolAndNull(&items);
  }
  gPendingBootFlow = 0;
  WriteBootFlow(0);
}

void BootSelectedMenuItem() {
  if (gSetupRequested) return;
  const UINT16 first = gBootMenuChoice;
  LaunchBootMenuItem(first, 0);
  for (UINT16 i = 0; i < gBootMenuCount; ++i) {
    if (i != first && ItemUsable(i)) LaunchBootMenuItem(i, 0);
  }
}
