// The options list: a list box of the caller's items, with per-item hot keys and callbacks.
#include "engine/core/base/pool.h"
#include "engine/core/controls/action.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/list_box.h"
#include "engine/core/popups/text_dialogs.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/screen_buffer.h"
#include "runtime/services.h"
#include "uefi/console.h"

UINTN gOptionsListNesting = 0;

namespace {

// A title token of this value stands for no title.
constexpr UINT16 kNoTitleToken = 0xFFFF;

bool IsHidden(const POPUP_MENU_ITEM &item) {
  return item.Attribute == POPUP_ITEM_HIDDEN || item.Attribute == POPUP_ITEM_HIDDEN_HOT_KEY;
}

// One run of the list: the caller's array, the list order over it and the list box.
struct OptionsRun {
  POPUP_MENU_ITEM *Items = nullptr;  // the caller's
  UINT16 Count = 0;
  UINT16 *Order = nullptr;  // list position -> caller index
  UINT16 HiddenCount = 0;
  CONTROL_OBJECT *List = nullptr;
  CONTROL_INFO ControlData = {};
  POPUP_LIST_DATA Request = {};
  bool Finished = false;
  EFI_STATUS Result = EFI_ABORTED;
  UINT32 LastCode = ACTION_NONE;
  UINT16 *Selection = nullptr;  // the caller's
};

// Visible items first, in the caller's order, then the hidden ones.
void BuildOrder(OptionsRun &run) {
  UINT16 position = 0;
  run.HiddenCount = 0;
  for (UINT16 i = 0; i < run.Count; ++i) {
    if (!IsHidden(run.Items[i])) run.Order[position++] = i;
  }
  for (UINT16 i = 0; i < run.Count; ++i) {
    if (IsHidden(run.Items[i])) {
      run.Order[position++] = i;
      ++run.HiddenCount;
    }
  }
}

// Gives the list box the caller's items in list order.
EFI_STATUS GiveItems(OptionsRun &run) {
  BuildOrder(run);
  auto *copies = static_cast<POPUP_MENU_ITEM *>(EfiLibAllocateZeroPool(run.Count * sizeof(POPUP_MENU_ITEM)));
  if (copies == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT16 p = 0; p < run.Count; ++p) copies[p] = run.Items[run.Order[p]];
  run.Request.Items = copies;
  run.Request.ItemCount = run.Count;
  run.Request.HiddenCount = run.HiddenCount;
  const EFI_STATUS status = ListBoxInitFromRequest(run.List, reinterpret_cast<UINTN>(&run.Request));
  FreePoolAndNull(&copies);
  run.Request.Items = nullptr;
  return status;
}

LIST_BOX_OBJECT *ListOf(OptionsRun &run) {
  return static_cast<LIST_BOX_OBJECT *>(run.List);
}

bool SameItem(const POPUP_MENU_ITEM &a, const POPUP_MENU_ITEM &b) {
  return a.Attribute == b.Attribute && a.Callback == b.Callback && a.ScanCode == b.ScanCode &&
         a.UnicodeChar == b.UnicodeChar && a.ShiftState == b.ShiftState;
}

// The callbacks may have changed the caller's items: the list follows them.
void BringInLine(OptionsRun &run) {
  LIST_BOX_OBJECT *list = ListOf(run);
  bool same = list->ItemCount == run.Count;
  for (UINT16 p = 0; same && p < run.Count; ++p) same = SameItem(list->Items[p], run.Items[run.Order[p]]);
  const UINT16 focused = list->Selected;
  if (!same) {
    // The picture under the box stays the one taken first; the box is drawn anew over it.
    const UINT16 keepFirst = list->FirstShown;
    if (EFI_ERROR(GiveItems(run))) {
      run.Finished = true;
      run.Result = EFI_OUT_OF_RESOURCES;
    }
    const SCREEN_BUFFER *saved = list->SavedScreen;
    SCREEN_BUFFER *active = ActiveScreen();
    if (saved != nullptr && active != nullptr) {
      __builtin_memcpy(active->Attributes, saved->Attributes, sizeof(saved->Attributes));
      __builtin_memcpy(active->Characters, saved->Characters, sizeof(saved->Characters));
    }
    list->Selected = focused < ListBoxShownCount(list) ? focused : 0;
    list->FirstShown = keepFirst;
  }
  if (focused >= run.Count) return;
  const POPUP_MENU_ITEM &item = run.Items[run.Order[focused]];
  if (item.Attribute == POPUP_ITEM_NOT_SELECTABLE) {
    ACTION_OBJECT down = {};
    down.ActionType = kActionKey;
    down.Data.Key.ScanCode = SCAN_DOWN;
    CallHandleAction(run.List, &down);
  } else if (IsHidden(item) && item.Callback == nullptr) {
    run.Finished = true;
  }
}

// The list reports a choice (NULL: ESC, which the loop handles).
void OptionCallback(VOID *Container, VOID *, VOID *Cookie) {
  auto &run = *static_cast<OptionsRun *>(Container);
  auto *choice = static_cast<UINT16 *>(Cookie);
  if (choice == nullptr || *choice >= run.Count) return;
  POPUP_MENU_ITEM &item = run.Items[run.Order[*choice]];
  *run.Selection = run.Order[*choice];
  if (item.Callback == nullptr) {
    run.Finished = true;
    run.Result = EFI_SUCCESS;
    return;
  }
  UINT16 position = *choice;
  item.Callback(item.Context, run.List, &position, run.LastCode);
  BringInLine(run);
}

// The list position of the caller's index; Count when none.
UINT16 PositionOf(const OptionsRun &run, UINT16 index) {
  for (UINT16 p = 0; p < run.Count; ++p) {
    if (run.Order[p] == index) return p;
  }
  return run.Count;
}

bool HasHotKeyItems(const OptionsRun &run) {
  for (UINT16 i = 0; i < run.Count; ++i) {
    if (run.Items[i].Attribute == POPUP_ITEM_HIDDEN_HOT_KEY) return true;
  }
  return false;
}

// The first normal item in list order; Count when there is none.
UINT16 FirstNormalPosition(const OptionsRun &run) {
  for (UINT16 p = 0; p < run.Count; ++p) {
    if (run.Items[run.Order[p]].Attribute == POPUP_ITEM_NORMAL) return p;
  }
  return run.Count;
}

void UpdateSelection(OptionsRun &run, UINT16 *Selection) {
  const UINT16 selected = ListOf(run)->Selected;
  if (selected < run.Count) *Selection = run.Order[selected];
}

void RefetchTitle(OptionsRun &run) {
  const UINT16 token = run.Request.TitleToken;
  if (token == 0 || token == kNoTitleToken) return;
  LIST_BOX_OBJECT *list = ListOf(run);
  ListBoxSetTitle(list, HiiGetString(list->Handle, token, nullptr));
}

void RunLoop(OptionsRun &run, ACTION_OBJECT *action, UINT16 *Selection) {
  const bool hotKeys = HasHotKeyItems(run);
  LIST_BOX_OBJECT *list = ListOf(run);
  while (!run.Finished) {
    ClearAction(action);
    CallDraw(run.List);
    FlushScreenBuffer();
    if (EFI_ERROR(GetAction(action))) continue;
    UpdateSelection(run, Selection);
    const bool isKey = action->ActionType == kActionKey;
    const KEY_RECORD key = action->Data.Key;
    UINT32 code = isKey ? ActionKeyCode(action) : ACTION_NONE;
    if (action->ActionType == kActionPointer && gPostStatus == POST_STATUS_GUI_SETUP &&
        !ActionPointerInside(action, list->Left, list->Top, list->Width, list->Height)) {
      const UINT32 pointer = ActionPointerCode(action);
      if (pointer == ACTION_ABORT || pointer == ACTION_POINTER_20) code = ACTION_ABORT;
    }
    run.LastCode = code;
    // Every action goes to the list, pointer actions too; it ignores what it does not handle.
    CallHandleAction(run.List, action);
    if (run.Finished) break;
    UpdateSelection(run, Selection);
    if (isKey) {
      for (UINT16 i = 0; i < run.Count; ++i) {
        const POPUP_MENU_ITEM &item = run.Items[i];
        if (item.Attribute != POPUP_ITEM_HIDDEN_HOT_KEY) continue;
        if (key.ScanCode == item.ScanCode && key.UnicodeChar == item.UnicodeChar &&
            MatchKeyShiftState(key.KeyShiftState, item.ShiftState)) {
          run.Finished = true;
          run.Result = EFI_ABORTED;
          *Selection = i;
          break;
        }
      }
    }
    if (run.Finished) break;
    if (code == ACTION_SELECT) {
      // The item's callback may have reworded the title as well as the items.
      RefetchTitle(run);
      BringInLine(run);
    } else if (code == ACTION_ABORT && !hotKeys) {
      run.Finished = true;
      run.Result = EFI_ABORTED;
    }
  }
}

}  // namespace

EFI_STATUS TextOptionsList(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 LegendToken, POPUP_MENU_ITEM *Items,
                           UINT16 Count, UINT16 *Selection) {
  if (Selection == nullptr || Items == nullptr || Count == 0) return EFI_INVALID_PARAMETER;
  OptionsRun run;
  run.Items = Items;
  run.Count = Count;
  run.Selection = Selection;
  run.ControlData.HiiHandle = Handle != nullptr ? Handle : kEngineHiiHandleValue;
  run.ControlData.Flags = kControlFlagCreatable;
  run.Request.TitleToken = TitleToken;
  run.Request.LegendToken = LegendToken;
  run.Request.ControlData = &run.ControlData;
  for (UINT16 i = 0; i < Count; ++i) {
    if (Items[i].ItemToken == kPopupUnusableItemToken) Items[i].Attribute = POPUP_ITEM_HIDDEN;
  }
  run.Order = static_cast<UINT16 *>(EfiLibAllocateZeroPool(Count * sizeof(UINT16)));
  if (run.Order == nullptr) return EFI_OUT_OF_RESOURCES;
  ACTION_OBJECT *action = nullptr;
  EFI_STATUS status = CreateActionObject(&action);
  if (!EFI_ERROR(status)) status = gListBoxMethods.Create(&run.List);
  if (!EFI_ERROR(status)) status = GiveItems(run);
  if (!EFI_ERROR(status)) {
    UINT16 start = *Selection < Count ? PositionOf(run, *Selection) : run.Count;
    if (start >= run.Count || run.Items[run.Order[start]].Attribute != POPUP_ITEM_NORMAL)
      start = FirstNormalPosition(run);
    if (start >= run.Count)
      status = EFI_UNSUPPORTED;
    else
      ListOf(run)->Selected = start;
  }
  if (!EFI_ERROR(status)) {
    ++gOptionsListNesting;
    CallSetCallback(run.List, &run, OptionCallback, nullptr);
    RunLoop(run, action, Selection);
    --gOptionsListNesting;
    status = run.Result;
  }
  DestroyControl(&run.List);
  DestroyActionObject(action, TRUE);
  FreePoolAndNull(&run.Order);
  MarkScreenRowsDirty(0, TextRows() - 1);
  FlushScreenBuffer();
  return status;
}
