// The list box class.
#include "engine/core/popups/list_box.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/popup_text.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/dialog_calls.h"
#include "runtime/services.h"

namespace {

constexpr UINT16 kSideRoom = 6;  // the widest entry leaves this much of the screen
constexpr UINT16 kTitleRoom = 9;
constexpr UINT16 kFrameRows = 10;  // a list taller than rows - 10 scrolls
constexpr UINT16 kScrollRows = 12;
constexpr UINT16 kNoToken = 0xFFFF;
constexpr CHAR16 kArrowUp = 0x25B2;
constexpr CHAR16 kArrowDown = 0x25BC;
constexpr CHAR16 kThumb = 0x2588;
constexpr CHAR16 kTrack = 0x2591;
constexpr CHAR16 kSeparatorLeft = 0x251C;
constexpr CHAR16 kSeparatorRight = 0x2524;
constexpr UINT8 kDisabledForeground = 0x07;

LIST_BOX_OBJECT *AsList(CONTROL_OBJECT *object) {
  return static_cast<LIST_BOX_OBJECT *>(object);
}

UINT16 Columns() {
  return static_cast<UINT16>(TextColumns());
}
UINT16 Rows() {
  return static_cast<UINT16>(TextRows());
}

UINT16 EntryToken(const LIST_BOX_OBJECT *list, UINT16 index) {
  if (list->Mode == kListModeRequest) return list->Items[index].ItemToken;
  return list->OptionTokens != nullptr ? list->OptionTokens[index] : 0;
}

UINT16 TokenCells(EFI_HII_HANDLE handle, UINT16 token) {
  if (token == 0 || token == kNoToken) return 0;
  CHAR16 *text = HiiGetString(handle, token, nullptr);
  const UINT16 cells = static_cast<UINT16>(StringCells(text));
  FreePoolAndNull(&text);
  return cells;
}

bool IsHiddenAttribute(UINT8 attribute) {
  return attribute == POPUP_ITEM_HIDDEN || attribute == POPUP_ITEM_HIDDEN_HOT_KEY;
}

void SetTitleText(LIST_BOX_OBJECT *list, CHAR16 *title) {
  FreePoolAndNull(&list->Title);
  list->Title = title;
  if (title == nullptr) return;
  const UINT16 columns = Columns();
  const UINT16 room = columns > kTitleRoom ? columns - kTitleRoom : 1;
  if (StringCells(title) + 3 > room && StrLen(title) > room) title[room] = 0;
  const UINT16 wanted = static_cast<UINT16>(StringCells(title)) + 7;
  if (list->Width < wanted) list->Width = wanted;
}

EFI_STATUS Finalise(LIST_BOX_OBJECT *list) {
  const UINT16 rows = Rows();
  list->Width += 4;
  list->Selected = 0;
  list->FirstShown = 0;
  if (rows > kFrameRows && list->Height > rows - kFrameRows) {
    list->Height = rows - kFrameRows;
    list->Width += 1;
    list->LastShown = rows > 13 ? rows - 13 : 0;
  } else {
    list->LastShown = list->Height > 3 ? list->Height - 3 : 0;
  }
  UINT8 foreground = 0;
  UINT8 background = 0;
  HookGetColorScheme(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &foreground, &background);
  list->Foreground = foreground;
  list->Background = background;
  list->Separators = 1;
  list->Borders = 1;
  if (list->SavedScreen == nullptr) list->SavedScreen = SaveScreen();
  return EFI_SUCCESS;
}

EFI_STATUS ListCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(LIST_BOX_OBJECT), PopupCreate, &gListBoxMethods);
}

EFI_STATUS ListDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  LIST_BOX_OBJECT *list = AsList(Object);
  PopupDestroy(Object, FALSE);
  RestoreScreen(list->SavedScreen);
  list->SavedScreen = nullptr;
  if (!FreeObject) return EFI_SUCCESS;
  FreePoolAndNull(&list->OptionTokens);
  FreePoolAndNull(&list->Items);
  FreePoolAndNull(&list->Message);
  return PopupDestroy(Object, TRUE);
}

// From a question: its options, titled with its prompt.
EFI_STATUS ListInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  LIST_BOX_OBJECT *list = AsList(Object);
  EFI_STATUS status = PopupInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  auto options = &GetOptionList;
  if (options == nullptr) return EFI_UNSUPPORTED;
  list->Mode = kListModeQuestion;
  list->Handle = Object->ControlInfo.HiiHandle;
  UINT16 count = 0;
  FreePoolAndNull(&list->OptionTokens);
  status = options(&Object->ControlInfo, &list->Handle, &list->OptionTokens, nullptr, &count, nullptr, nullptr);
  if (EFI_ERROR(status)) return status;
  if (count == 0) return EFI_OUT_OF_RESOURCES;
  const UINT16 limit = Columns() > kSideRoom ? Columns() - kSideRoom : 1;
  UINT16 width = 0;
  for (UINT16 i = 0; i < count; ++i) {
    const UINT16 cells = TokenCells(list->Handle, list->OptionTokens[i]);
    if (cells > width) width = cells;
  }
  list->Width = width > limit ? limit : width;
  list->ItemCount = count;
  list->HiddenCount = 0;
  list->Height = count + 2;
  const UINT16 prompt = Object->ControlInfo.PromptToken;
  SetTitleText(list, prompt != 0 && prompt != kNoToken ? HiiGetString(list->Handle, prompt, nullptr) : nullptr);
  return Finalise(list);
}

// Moves the window so that the selection is inside it.
void KeepSelectionShown(LIST_BOX_OBJECT *list) {
  const UINT16 window = list->Height > 3 ? list->Height - 3 : 0;
  const UINT16 shown = ListBoxShownCount(list);
  if (list->Selected < list->FirstShown) {
    list->FirstShown = list->Selected;
  } else if (list->Selected > list->LastShown) {
    list->FirstShown = list->Selected >= window ? list->Selected - window : 0;
  } else {
    return;
  }
  list->LastShown = list->FirstShown + window;
  if (shown != 0 && list->LastShown >= shown) {
    list->LastShown = shown - 1;
    list->FirstShown = list->LastShown >= window ? list->LastShown - window : 0;
  }
}

void DrawScrollBar(LIST_BOX_OBJECT *list) {
  const UINT16 column = list->Left + list->Width - 2;
  const UINT8 attribute = list->Foreground | list->Background;
  const CHAR16 up[2] = {kArrowUp, 0};
  const CHAR16 down[2] = {kArrowDown, 0};
  DrawString(column, list->Top + 1, up, attribute);
  DrawString(column, list->Top + list->Height - 2, down, attribute);
  const UINT64 n = ListBoxShownCount(list);
  const UINT64 span = list->Height > 2 ? list->Height - 2 : 0;
  const UINT64 thumbFirst = list->Top + 2 + span * list->FirstShown / n;
  const UINT64 thumbLast = list->Top + 2 + span * list->LastShown / n;
  for (UINT64 row = list->Top + 2; row + 3 <= static_cast<UINT64>(list->Top) + list->Height; ++row) {
    const CHAR16 cell[2] = {row >= thumbFirst && row <= thumbLast ? kThumb : kTrack, 0};
    DrawString(column, row, cell, attribute);
  }
}

void DrawSeparator(LIST_BOX_OBJECT *list, UINT16 row) {
  const UINT16 width = list->Width;
  CHAR16 *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(width) + 1) * sizeof(CHAR16)));
  if (line == nullptr || width < 2) {
    FreePoolAndNull(&line);
    return;
  }
  line[0] = kSeparatorLeft;
  for (UINT16 i = 1; i + 1 < width; ++i) line[i] = kBoxHorizontal;
  if (!list->ScrollBarShown) line[width - 1] = kSeparatorRight;
  DrawString(list->Left, row, line, list->Foreground | list->Background);
  FreePoolAndNull(&line);
}

void DrawEntry(LIST_BOX_OBJECT *list, UINT16 index, UINT16 row, UINT16 textCells) {
  const bool request = list->Mode == kListModeRequest;
  const UINT16 token = EntryToken(list, index);
  if (request && token == 0) {
    if (list->Separators) DrawSeparator(list, row);
    return;
  }
  const bool disabled = request && list->Items[index].Attribute == POPUP_ITEM_NOT_SELECTABLE;
  UINT8 attribute = list->Foreground | list->Background;
  if (disabled) attribute = list->Background | kDisabledForeground;
  if (index == list->Selected && !disabled) attribute = kAttributeHighlight;
  CHAR16 *text = token == kNoToken ? nullptr : HiiGetString(list->Handle, token, nullptr);
  CHAR16 *cut = CutToCells(text == nullptr ? u"" : text, textCells);
  FreePoolAndNull(&text);
  if (cut == nullptr) return;
  // Padded to the text width, so a shorter entry wipes a longer one's rest.
  CHAR16 *padded = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(textCells) + 1) * sizeof(CHAR16)));
  if (padded != nullptr) {
    const UINTN length = StrLen(cut);
    for (UINTN i = 0; i < textCells; ++i) padded[i] = i < length ? cut[i] : u' ';
    DrawString(list->Left + 2, row, padded, attribute);
  }
  FreePoolAndNull(&padded);
  FreePoolAndNull(&cut);
}

EFI_STATUS ListDraw(CONTROL_OBJECT *Object) {
  LIST_BOX_OBJECT *list = AsList(Object);
  EFI_STATUS status = PopupDraw(Object);
  if (EFI_ERROR(status)) return status;
  const UINT16 rows = Rows();
  const UINT16 shown = ListBoxShownCount(list);
  list->ScrollBarShown = rows > kScrollRows && shown > rows - kScrollRows ? 1 : 0;
  UINT16 margin = 4;
  if (list->ScrollBarShown) {
    if (!list->PointerScrolling) KeepSelectionShown(list);
    DrawScrollBar(list);
    margin = 5;
  }
  const UINT16 textCells = list->Width > margin ? list->Width - margin : 0;
  for (UINT16 index = list->FirstShown; index <= list->LastShown && index < shown; ++index) {
    DrawEntry(list, index, list->Top + 1 + (index - list->FirstShown), textCells);
  }
  MarkScreenRowsDirty(list->Top >= 2 ? list->Top - 2 : 0, list->Top + list->Height + 3);
  return EFI_SUCCESS;
}

// The next selectable entry from Selected in the step's direction, wrapping once; the selection
// stays when there is none.
void StepSelection(LIST_BOX_OBJECT *list, bool down) {
  const UINT16 shown = ListBoxShownCount(list);
  if (shown == 0) return;
  UINT16 index = list->Selected;
  for (UINT16 tries = 0; tries < shown; ++tries) {
    index = down ? (index + 1 >= shown ? 0 : index + 1) : (index == 0 ? shown - 1 : index - 1);
    if (ListBoxEntrySelectable(list, index)) {
      list->Selected = index;
      return;
    }
  }
}

void Report(LIST_BOX_OBJECT *list, UINT16 *choice) {
  if (list->Callback != nullptr) list->Callback(list->Container, list, choice);
}

// Another key in request mode: the first entry from the selection on whose hot key it is.
void FindHotKeyEntry(LIST_BOX_OBJECT *list, ACTION_OBJECT *action) {
  const UINT16 count = list->ItemCount;
  for (UINT16 step = 0; step < count; ++step) {
    UINT16 index = static_cast<UINT16>((list->Selected + step) % count);
    const POPUP_MENU_ITEM &item = list->Items[index];
    if (item.Attribute == POPUP_ITEM_NOT_SELECTABLE || item.Attribute == POPUP_ITEM_HIDDEN_HOT_KEY) continue;
    if (item.ScanCode == 0 && item.UnicodeChar == 0 && item.ShiftState == 0) continue;
    if (!ActionKeyMatches(action, item.ScanCode, item.UnicodeChar, item.ShiftState)) continue;
    if (item.Attribute != POPUP_ITEM_HIDDEN) list->Selected = index;
    Report(list, &index);
    return;
  }
}

EFI_STATUS ListHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  LIST_BOX_OBJECT *list = AsList(Object);
  if (Action == nullptr || Action->ActionType != kActionKey) return EFI_UNSUPPORTED;
  list->PointerScrolling = 0;
  const UINT16 page = list->Height > 3 ? list->Height - 3 : 1;
  switch (ActionKeyCode(Action)) {
    case ACTION_UP:
      StepSelection(list, false);
      break;
    case ACTION_DOWN:
      StepSelection(list, true);
      break;
    case ACTION_PAGE_UP:
      if (list->Mode == kListModeQuestion) list->Selected = list->Selected > page ? list->Selected - page : 0;
      break;
    case ACTION_PAGE_DOWN:
      if (list->Mode == kListModeQuestion && list->ItemCount != 0) {
        const UINT32 target = static_cast<UINT32>(list->Selected) + page;
        list->Selected = static_cast<UINT16>(target >= list->ItemCount ? list->ItemCount - 1 : target);
      }
      break;
    case ACTION_SELECT:
      Report(list, &list->Selected);
      break;
    case ACTION_ABORT:
      Report(list, nullptr);
      break;
    default:
      if (list->Mode == kListModeRequest) FindHotKeyEntry(list, Action);
      break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ListNoHeight(CONTROL_OBJECT *, VOID *, UINT16 *) {
  return EFI_UNSUPPORTED;
}

}  // namespace

UINT16 ListBoxShownCount(const LIST_BOX_OBJECT *List) {
  return List->ItemCount > List->HiddenCount ? List->ItemCount - List->HiddenCount : 0;
}

BOOLEAN ListBoxEntrySelectable(const LIST_BOX_OBJECT *List, UINT16 Index) {
  if (Index >= ListBoxShownCount(List)) return FALSE;
  if (List->Mode != kListModeRequest) return TRUE;
  const POPUP_MENU_ITEM &item = List->Items[Index];
  return item.ItemToken != 0 && item.Attribute == POPUP_ITEM_NORMAL;
}

EFI_STATUS ListBoxInitFromRequest(CONTROL_OBJECT *List, UINTN Request) {
  LIST_BOX_OBJECT *list = AsList(List);
  const auto *request = reinterpret_cast<const POPUP_LIST_DATA *>(Request);
  if (request == nullptr || request->Items == nullptr || request->ItemCount == 0) return EFI_OUT_OF_RESOURCES;
  if (request->HiddenCount > request->ItemCount) return EFI_INVALID_PARAMETER;
  list->Mode = kListModeRequest;
  if (request->ControlData != nullptr) {
    __builtin_memcpy(&List->ControlInfo, request->ControlData, sizeof(CONTROL_INFO));
    list->Handle = List->ControlInfo.HiiHandle;
  }
  list->ItemCount = request->ItemCount;
  list->HiddenCount = request->HiddenCount;
  list->Height = request->ItemCount - request->HiddenCount + 2;
  FreePoolAndNull(&list->Items);
  const UINTN bytes = static_cast<UINTN>(request->ItemCount) * sizeof(POPUP_MENU_ITEM);
  list->Items = static_cast<POPUP_MENU_ITEM *>(EfiLibAllocateZeroPool(bytes));
  if (list->Items == nullptr) return EFI_OUT_OF_RESOURCES;
  __builtin_memcpy(list->Items, request->Items, bytes);
  const UINT16 limit = Columns() > kSideRoom ? Columns() - kSideRoom : 1;
  UINT16 width = 0;
  for (UINT16 i = 0; i < list->ItemCount; ++i) {
    if (IsHiddenAttribute(list->Items[i].Attribute)) continue;
    const UINT16 cells = TokenCells(list->Handle, list->Items[i].ItemToken);
    if (cells > width) width = cells;
  }
  list->Width = width > limit ? limit : width;
  const UINT16 title = request->TitleToken;
  SetTitleText(list, title != 0 && title != kNoToken ? HiiGetString(list->Handle, title, nullptr) : nullptr);
  FreePoolAndNull(&list->Message);
  if (request->LegendToken != 0 && request->LegendToken != kNoToken) {
    list->Message = HiiGetString(list->Handle, request->LegendToken, nullptr);
    // The popup base draws the message in a legend box under the entries.
    FreePoolAndNull(&list->Legend);
    list->Legend = StrDuplicate(list->Message);
    list->Sectioned = list->Legend != nullptr ? 1 : 0;
    const UINT16 wanted = static_cast<UINT16>(WidestLineCells(list->Message)) + 4;
    if (list->Width < wanted) list->Width = wanted > limit ? limit : wanted;
  }
  return Finalise(list);
}

CONTROL_METHODS gListBoxMethods = {
    .Create = ListCreate,
    .Destroy = ListDestroy,
    .Initialize = ListInitialize,
    .Draw = ListDraw,
    .HandleAction = ListHandleAction,
    .SetCallback = RootSetCallback,
    .SetFocus = ControlTakeFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = ListNoHeight,
    .Extra = ListBoxInitFromRequest,
};

void ListBoxSetTitle(LIST_BOX_OBJECT *List, CHAR16 *Title) {
  if (List == nullptr) {
    FreePoolAndNull(&Title);
    return;
  }
  SetTitleText(List, Title);
}
