// The popup selection of one-of and checkbox questions and the ordered list.
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/text_control_calls.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/engine_globals.h"
#include "engine/core/frames/frame.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/page.h"
#include "engine/core/popups/list_box.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/controls/question_controls.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/storage/question.h"

namespace {

constexpr UINTN kMaxContainersOffset = 13;  // ORDERED_LIST: after the question header
constexpr UINT16 kListBoxMargin = 5;
constexpr UINT16 kValueMargin = 4;

SELECTION_OBJECT *AsSelection(CONTROL_OBJECT *object) {
  return static_cast<SELECTION_OBJECT *>(object);
}

bool IsOrderVariable(UINT32 varIndex) {
  return varIndex == kVarBootOrder || varIndex == kVarLegacyDevOrder || varIndex == kVarDriverOrder;
}

bool IsOrderedList(const CONTROL_OBJECT *object) {
  return object->ControlInfo.ControlType == kControlTypeOrderedList;
}

// The options as the question lists them now; the old items are replaced.
EFI_STATUS LoadItems(SELECTION_OBJECT *selection) {
  EFI_HII_HANDLE handle = selection->ControlInfo.HiiHandle;
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  UINT16 interactive = 0;
  UINT16 questionId = 0;
  EFI_STATUS status =
      GetOptionList(&selection->ControlInfo, &handle, &tokens, &values, &count, &interactive, &questionId);
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&tokens);
    FreePoolAndNull(&values);
    return status;
  }
  auto *items = static_cast<SELECTION_ITEM *>(EfiLibAllocateZeroPool((count + 1) * sizeof(SELECTION_ITEM)));
  if (items == nullptr) status = EFI_OUT_OF_RESOURCES;
  for (UINT16 i = 0; items != nullptr && i < count; ++i) {
    items[i].Token = tokens != nullptr ? tokens[i] : 0;
    items[i].Value = values != nullptr ? values[i] : 0;
  }
  FreePoolAndNull(&tokens);
  FreePoolAndNull(&values);
  if (EFI_ERROR(status)) return status;
  FreePoolAndNull(&selection->Items);
  selection->Items = items;
  selection->ItemCount = count;
  selection->Handle = handle;
  if (interactive != 0) {
    selection->Interactive = 1;
    selection->QuestionId = questionId;
  }
  return EFI_SUCCESS;
}

UINT32 StorageWidth(const SELECTION_OBJECT *selection) {
  return QuestionStorageWidth(selection);
}

void WriteBack(SELECTION_OBJECT *selection, UINT64 value) {
  const UINT32 width = StorageWidth(selection) < 2 ? StorageWidth(selection) : 2;
  SetCachedValue(selection->ControlInfo.VarIndex, QuestionStorageOffset(selection), width, &value);
}

// Selected follows the stored value; a value that matches no option is replaced.
void FindSelected(SELECTION_OBJECT *selection) {
  selection->Selected = 0;
  if (selection->ItemCount == 0) return;
  const UINT32 width = StorageWidth(selection);
  UINT64 stored = 0;
  GetCachedValue(selection->ControlInfo.VarIndex, QuestionStorageOffset(selection), width < 8 ? width : 8, &stored,
                 FALSE);
  for (UINT16 i = 0; i < selection->ItemCount; ++i) {
    if (selection->Items[i].Value == stored) {
      selection->Selected = i;
      return;
    }
  }
  const UINT32 var = selection->ControlInfo.VarIndex;
  if (var == kVarBootOrder || var == kVarDriverOrder) return;
  if (selection->ControlInfo.DataWidth != 0) {
    UINT64 standard = 0;
    GetCachedValue(var, QuestionStorageOffset(selection), width < 8 ? width : 8, &standard, TRUE);
    for (UINT16 i = 0; i < selection->ItemCount; ++i) {
      if (selection->Items[i].Value == (standard & 0xFFFF)) {
        selection->Selected = i;
        WriteBack(selection, selection->Items[i].Value);
        return;
      }
    }
  }
  UINT16 smallest = 0;
  for (UINT16 i = 1; i < selection->ItemCount; ++i) {
    if (selection->Items[i].Value < selection->Items[smallest].Value) smallest = i;
  }
  selection->Selected = smallest;
  WriteBack(selection, selection->Items[smallest].Value);
}

CHAR16 *OptionText(const SELECTION_OBJECT *selection, UINT16 index) {
  CHAR16 *name =
      index < selection->ItemCount ? HiiGetString(selection->Handle, selection->Items[index].Token, nullptr) : nullptr;
  const CHAR16 *shown = name != nullptr ? name : u"";
  const UINTN length = StrLen(shown) + 2;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + 1) * sizeof(CHAR16)));
  if (text != nullptr) SPrint(text, length + 1, u"[%s]", shown);
  FreePoolAndNull(&name);
  return text;
}

// The list box's close: the choice, or kNoChoice for Esc.
void ListClosed(VOID *Container, VOID *, VOID *Choice) {
  SELECTION_OBJECT *selection = AsSelection(static_cast<CONTROL_OBJECT *>(Container));
  selection->ListClosed = 1;
  selection->ListChoice = Choice != nullptr ? *static_cast<UINT16 *>(Choice) : kNoChoice;
}

void CloseList(SELECTION_OBJECT *selection) {
  DestroyControl(&selection->ListBox);
  selection->ListClosed = 0;
  selection->ListChoice = kNoChoice;
  selection->Editing = 0;
  RequestPageRedraw();
}

EFI_STATUS OpenList(SELECTION_OBJECT *selection) {
  CONTROL_OBJECT *list = nullptr;
  if (EFI_ERROR(gListBoxMethods.Create(&list))) return EFI_SUCCESS;
  selection->Editing = 1;
  if (EFI_ERROR(CallInitialize(list, &selection->ControlInfo))) {
    DestroyControl(&list);
    selection->Editing = 0;
    return EFI_SUCCESS;
  }
  auto *box = static_cast<LIST_BOX_OBJECT *>(list);
  if (IsOrderedList(selection) && box->OptionTokens != nullptr) {
    const UINT16 count = box->ItemCount < selection->ItemCount ? box->ItemCount : selection->ItemCount;
    for (UINT16 i = 0; i < count; ++i) {
      box->OptionTokens[i] = selection->Items[i].Token;
      const UINT16 cells = static_cast<UINT16>(GetHiiStringCellWidth(selection->Handle, selection->Items[i].Token));
      if (list->Width < cells + kListBoxMargin) list->Width = cells + kListBoxMargin;
    }
  }
  const UINT16 columns = static_cast<UINT16>(TextColumns());
  if (columns > kListBoxMargin && list->Width > columns - kListBoxMargin) list->Width = columns - kListBoxMargin;
  box->Selected = selection->Selected < box->ItemCount ? selection->Selected : 0;
  CallSetCallback(list, selection, ListClosed, nullptr);
  selection->ListBox = list;
  selection->ListClosed = 0;
  selection->ListChoice = kNoChoice;
  CallDraw(list);
  return EFI_SUCCESS;
}

// Writes the selected option; the control looked up again, or NULL when the page lost it.
CONTROL_OBJECT *CommitSelected(CONTROL_OBJECT *Object) {
  SELECTION_OBJECT *selection = AsSelection(Object);
  if (selection->Selected >= selection->ItemCount) return Object;
  UINT64 value = selection->Items[selection->Selected].Value;
  const CONTROL_INFO info = Object->ControlInfo;
  const UINT32 width = StorageWidth(selection);
  CommitControlValue(Object, &gValueChangedData, QuestionStorageOffset(Object), width < 8 ? width : 8, &value);
  if (!IsInteractiveQuestion(Object)) return Object;
  return FindControlInCurrentPage(Object, info.ControlType, info.HiiHandle, info.QuestionId);
}

// '+' and '-' on a priority item pick the neighbouring entry of the order.
EFI_STATUS OrderStep(CONTROL_OBJECT *Object, bool up) {
  SELECTION_OBJECT *selection = AsSelection(Object);
  const UINT32 var = Object->ControlInfo.VarIndex;
  const UINT32 position = QuestionStorageOffset(Object) / sizeof(UINT16);
  UINT16 entry = 0;
  if (var == kVarLegacyDevOrder) {
    auto adjacent = &GetAdjacentLegacyOrderValue;
    if (adjacent == nullptr || EFI_ERROR(adjacent(&Object->ControlInfo, up ? TRUE : FALSE, &entry))) {
      return EFI_SUCCESS;
    }
  } else {
    UINTN size = 0;
    auto *order = static_cast<UINT16 *>(CopyCachedVariable(var, &size));
    const UINTN count = size / sizeof(UINT16);
    if (order == nullptr || position >= count) {
      FreePoolAndNull(&order);
      return EFI_SUCCESS;
    }
    const UINT16 marker = var == kVarDriverOrder ? gDriverDisabledMarker : gBootDisabledMarker;
    entry = order[position];
    if (entry != marker) {
      if (up && position > 0) entry = order[position - 1];
      if (!up && position + 1 < count && position + 1 < selection->ItemCount && order[position + 1] != marker) {
        entry = order[position + 1];
      }
    }
    FreePoolAndNull(&order);
  }
  gValueChangedData.VarIndex = var;
  gValueChangedData.Offset = QuestionStorageOffset(Object);
  gValueChangedData.Width = StorageWidth(selection);
  gValueChangedData.Value = &entry;
  if (Object->Callback != nullptr) Object->Callback(Object->Container, Object, &gValueChangedData);
  gValueChangedData.Value = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS SelectionCreateOn(CONTROL_OBJECT **Object, CONTROL_METHODS *methods) {
  return CreateDerived(Object, sizeof(SELECTION_OBJECT), ControlCreate, methods);
}
EFI_STATUS SelectionCreate(CONTROL_OBJECT **Object) {
  return SelectionCreateOn(Object, &gPopupSelectionMethods);
}
EFI_STATUS OrderedCreate(CONTROL_OBJECT **Object) {
  return SelectionCreateOn(Object, &gOrderedListMethods);
}

EFI_STATUS SelectionDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  DestroyControl(&AsSelection(Object)->ListBox);
  FreePoolAndNull(&AsSelection(Object)->Items);
  return ControlDestroy(Object, FreeObject);
}

EFI_STATUS SelectionInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  SELECTION_OBJECT *selection = AsSelection(Object);
  selection->Handle = Object->ControlInfo.HiiHandle;
  selection->PromptToken = QuestionPromptToken(Object);
  status = LoadItems(selection);
  if (EFI_ERROR(status)) return status;
  selection->RefreshCountdown = QuestionRefreshInterval(Object);
  if (IsInteractiveQuestion(Object)) {
    selection->Interactive = 1;
    selection->QuestionId = Object->ControlInfo.QuestionId;
  }
  selection->LabelWidth = static_cast<UINT8>(gPromptColumns);
  selection->ListBox = nullptr;
  selection->ListChoice = kNoChoice;
  const COLOR_SCHEME scheme = ReadColorScheme();
  selection->Background = scheme.At(kSchemePageBackground);
  selection->Foreground = scheme.At(kSchemeSelectionForeground);
  selection->PromptFocusColour = scheme.At(kSchemeFocusedPrompt);
  selection->PromptColour = scheme.At(kSchemePrompt);
  selection->SelectedForeground = scheme.At(kSchemeHighlightForeground);
  selection->SelectedBackground = scheme.At(kSchemeHighlightBackground);
  selection->ValueForeground = scheme.At(kSchemeRowForeground);
  return EFI_SUCCESS;
}

EFI_STATUS OrderedInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = SelectionInitialize(Object, Data);
  if (!EFI_ERROR(status)) ResolveHelpToken(Object);
  return status;
}

struct DRAW_COLOURS {
  UINT8 Prompt;
  UINT8 Value;
};

EFI_STATUS PrepareDraw(SELECTION_OBJECT *selection, DRAW_COLOURS *colours) {
  const EFI_STATUS state = QuestionDrawState(selection, nullptr);
  if (state == EFI_UNSUPPORTED) return state;
  colours->Prompt =
      (selection->HasFocus ? selection->PromptFocusColour : selection->PromptColour) | selection->Background;
  colours->Value = selection->HasFocus ? (selection->SelectedForeground | selection->SelectedBackground)
                                       : (selection->ValueForeground | selection->Background);
  if (state == kConditionGrayed) colours->Prompt = colours->Value = kGrayedForeground | selection->Background;
  LoadItems(selection);
  return state;
}

void DrawPrompt(SELECTION_OBJECT *selection, UINT8 attribute, UINT16 height) {
  const INTN cells = static_cast<INTN>(selection->LabelWidth) - selection->Left;
  CHAR16 *prompt = QuestionPrompt(selection);
  DrawQuestionText(selection->Left, selection->Top, cells > 0 ? static_cast<UINT16>(cells) : 1, height, prompt,
                   attribute, FALSE);
  FreePoolAndNull(&prompt);
}

EFI_STATUS SelectionDraw(CONTROL_OBJECT *Object) {
  SELECTION_OBJECT *selection = AsSelection(Object);
  if (selection->ListBox != nullptr) return CallDraw(selection->ListBox);
  DRAW_COLOURS colours = {};
  const EFI_STATUS state = PrepareDraw(selection, &colours);
  if (state == EFI_UNSUPPORTED) return state;
  FindSelected(selection);
  DrawPrompt(selection, colours.Prompt, 1);
  const UINT16 column = selection->Left + selection->LabelWidth;
  const INTN cells = static_cast<INTN>(selection->Left) + selection->Width - selection->LabelWidth - kValueMargin;
  const UINT16 room = cells > 0 ? static_cast<UINT16>(cells) : 1;
  CHAR16 *text = OptionText(selection, selection->Selected);
  DrawQuestionText(column, selection->Top, room, selection->Height, text, colours.Value, TRUE);
  const UINT16 used = selection->Height < 2 ? static_cast<UINT16>(StringCells(text)) : room;
  FreePoolAndNull(&text);
  for (UINT16 at = column + (used < room ? used : room); at + 1 < selection->Left + selection->Width; ++at) {
    DrawQuestionText(at, selection->Top, 1, 1, u" ", selection->ValueForeground | selection->Background, FALSE);
  }
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS SelectionHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  SELECTION_OBJECT *selection = AsSelection(Object);
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN width = frame != nullptr ? frame->Layout.Width : selection->Width;
  const INTN left = frame != nullptr ? frame->Layout.Left : 0;
  CHAR16 *text = OptionText(selection, selection->Selected);
  const UINT16 value = WrappedLineCount(text, width - selection->LabelWidth - gScrollGutter - 2);
  FreePoolAndNull(&text);
  CHAR16 *prompt = QuestionPrompt(Object);
  const UINT16 lines = WrappedLineCount(prompt, selection->LabelWidth - left - gScrollGutter);
  FreePoolAndNull(&prompt);
  *Height = value > lines ? value : lines;
  return EFI_SUCCESS;
}

// Timer and the conditions every selection action meets first; EFI_NOT_STARTED lets it through.
EFI_STATUS SelectionPreamble(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  SELECTION_OBJECT *selection = AsSelection(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) {
    if (selection->ListBox != nullptr) return EFI_UNSUPPORTED;
    return RefreshOnTimer(Object, &selection->RefreshCountdown);
  }
  if (IsReadOnlyQuestion(Object) || !selection->HasFocus) return EFI_UNSUPPORTED;
  return EFI_NOT_STARTED;
}

UINT32 SelectionCode(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  if (Action->ActionType == kActionKey) return ActionKeyCode(Action);
  if (Action->ActionType != kActionPointer) return ACTION_NONE;
  if (!ActionPointerInside(Action, Object->Left, Object->Top, Object->Width, Object->Height)) return ACTION_NONE;
  return ActionPointerCode(Action);
}

EFI_STATUS SelectionHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  const EFI_STATUS early = SelectionPreamble(Object, Action);
  if (early != EFI_NOT_STARTED) return early;
  SELECTION_OBJECT *selection = AsSelection(Object);
  if (selection->ListBox != nullptr) {
    const EFI_STATUS status = CallHandleAction(selection->ListBox, Action);
    if (!selection->ListClosed) return status;
    const UINT16 choice = selection->ListChoice;
    CloseList(selection);
    if (choice != kNoChoice && choice != selection->Selected && choice < selection->ItemCount) {
      selection->Selected = choice;
      CommitSelected(Object);
    }
    return status;
  }
  const UINT32 code = SelectionCode(Object, Action);
  switch (code) {
    case ACTION_SELECT:
      return OpenList(selection);
    case ACTION_PLUS:
    case ACTION_MINUS:
      if (IsOrderVariable(Object->ControlInfo.VarIndex)) return OrderStep(Object, code == ACTION_PLUS);
      if (selection->ItemCount == 0) return EFI_SUCCESS;
      FindSelected(selection);
      selection->Selected = code == ACTION_PLUS
                                ? (selection->Selected + 1) % selection->ItemCount
                                : (selection->Selected + selection->ItemCount - 1) % selection->ItemCount;
      CommitSelected(Object);
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

// --- Ordered list --------------------------------------------------------------------------------
UINT16 EntryWidth(SELECTION_OBJECT *selection) {
  UINT8 type = 0;
  UINT16 width = 1;
  if (EFI_ERROR(GetOrderedListEntryWidth(&selection->ControlInfo, &type, &width)) || width == 0) width = 1;
  return width;
}

UINT8 MaxContainers(const SELECTION_OBJECT *selection) {
  const UINT8 *opcode = selection->ControlInfo.QuestionOpcode;
  if (opcode == nullptr || (opcode[1] & 0x7F) <= kMaxContainersOffset) return 0;
  return opcode[kMaxContainersOffset];
}

// Items into the stored order.
void SortIntoStoredOrder(SELECTION_OBJECT *selection) {
  const UINT16 width = EntryWidth(selection);
  const UINTN count = MaxContainers(selection);
  auto *stored = static_cast<UINT8 *>(EfiLibAllocateZeroPool(count * width + 8));
  if (stored == nullptr) return;
  GetCachedValue(selection->ControlInfo.VarIndex, QuestionStorageOffset(selection), count * width, stored, FALSE);
  for (UINTN i = 0; i < count && i < selection->ItemCount; ++i) {
    UINT64 element = 0;
    for (UINT16 b = 0; b < width && b < 8; ++b) element |= static_cast<UINT64>(stored[i * width + b]) << (8 * b);
    for (UINTN j = i; j < selection->ItemCount; ++j) {
      if (selection->Items[j].Value != element) continue;
      const SELECTION_ITEM swap = selection->Items[i];
      selection->Items[i] = selection->Items[j];
      selection->Items[j] = swap;
      break;
    }
  }
  FreePoolAndNull(&stored);
}

EFI_STATUS OrderedDraw(CONTROL_OBJECT *Object) {
  SELECTION_OBJECT *selection = AsSelection(Object);
  if (selection->ListBox != nullptr) return CallDraw(selection->ListBox);
  DRAW_COLOURS colours = {};
  const EFI_STATUS state = PrepareDraw(selection, &colours);
  if (state == EFI_UNSUPPORTED) return state;
  SortIntoStoredOrder(selection);
  DrawPrompt(selection, colours.Prompt, selection->Height);
  const INTN cells = static_cast<INTN>(selection->Width) - selection->LabelWidth - selection->Left - 2;
  for (UINT16 i = 0; i < selection->ItemCount; ++i) {
    CHAR16 *text = OptionText(selection, i);
    DrawQuestionText(selection->Left + selection->LabelWidth, selection->Top + i,
                     cells > 0 ? static_cast<UINT16>(cells) : 1, 1, text, colours.Value, TRUE);
    FreePoolAndNull(&text);
  }
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS OrderedHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  SELECTION_OBJECT *selection = AsSelection(Object);
  const auto *frame = static_cast<const FRAME_OBJECT *>(Frame);
  const INTN left = frame != nullptr ? frame->Layout.Left : 0;
  CHAR16 *prompt = QuestionPrompt(Object);
  const UINT16 lines = WrappedLineCount(prompt, selection->LabelWidth - left - gScrollGutter);
  FreePoolAndNull(&prompt);
  *Height = lines > selection->ItemCount ? lines : (selection->ItemCount == 0 ? 1 : selection->ItemCount);
  return EFI_SUCCESS;
}

void CommitOrder(CONTROL_OBJECT *Object) {
  SELECTION_OBJECT *selection = AsSelection(Object);
  const UINT32 var = Object->ControlInfo.VarIndex;
  const bool wordList = var == kVarBootOrder || var == kVarLegacyDevOrder;
  const UINT16 width = wordList ? sizeof(UINT16) : EntryWidth(selection);
  const UINTN entries = wordList ? selection->ItemCount : MaxContainers(selection);
  auto *bytes = static_cast<UINT8 *>(EfiLibAllocateZeroPool(entries * width + 8));
  if (bytes == nullptr) return;
  for (UINTN i = 0; i < selection->ItemCount && i < entries; ++i) {
    for (UINT16 b = 0; b < width && b < 8; ++b)
      bytes[i * width + b] = static_cast<UINT8>(selection->Items[i].Value >> (8 * b));
  }
  gOrderedListEntryCount = selection->ItemCount;
  CommitControlValue(Object, &gValueChangedData, QuestionStorageOffset(Object), static_cast<UINT32>(entries * width),
                     bytes);
  FreePoolAndNull(&bytes);
}

EFI_STATUS MoveEntry(SELECTION_OBJECT *selection, bool up) {
  auto *box = static_cast<LIST_BOX_OBJECT *>(selection->ListBox);
  const UINT16 at = box->Selected;
  if (at >= selection->ItemCount) return EFI_NOT_FOUND;
  if (up ? at == 0 : at + 1 >= selection->ItemCount) return EFI_NOT_FOUND;
  const UINT16 other = up ? at - 1 : at + 1;
  const SELECTION_ITEM swap = selection->Items[at];
  selection->Items[at] = selection->Items[other];
  selection->Items[other] = swap;
  if (box->OptionTokens != nullptr && other < box->ItemCount) {
    const UINT16 token = box->OptionTokens[at];
    box->OptionTokens[at] = box->OptionTokens[other];
    box->OptionTokens[other] = token;
  }
  box->Selected = other;
  selection->Selected = other;
  CallDraw(selection->ListBox);
  return EFI_SUCCESS;
}

EFI_STATUS OrderedHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  const EFI_STATUS early = SelectionPreamble(Object, Action);
  if (early != EFI_NOT_STARTED) return early;
  SELECTION_OBJECT *selection = AsSelection(Object);
  const UINT32 code = SelectionCode(Object, Action);
  if (selection->ListBox == nullptr) {
    if (code != ACTION_SELECT) return EFI_UNSUPPORTED;
    SortIntoStoredOrder(selection);
    return OpenList(selection);
  }
  if (code == ACTION_PLUS || code == ACTION_MINUS) {
    const EFI_STATUS moved = MoveEntry(selection, code == ACTION_PLUS);
    return moved;
  }
  const EFI_STATUS status = CallHandleAction(selection->ListBox, Action);
  selection->Selected = static_cast<LIST_BOX_OBJECT *>(selection->ListBox)->Selected;
  if (selection->ListClosed) {
    CloseList(selection);
    CommitOrder(Object);
  }
  return status;
}

}  // namespace

CONTROL_METHODS gPopupSelectionMethods = {
    .Create = SelectionCreate,
    .Destroy = SelectionDestroy,
    .Initialize = SelectionInitialize,
    .Draw = SelectionDraw,
    .HandleAction = SelectionHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = SelectionHeight,
};

CONTROL_METHODS gOrderedListMethods = {
    .Create = OrderedCreate,
    .Destroy = SelectionDestroy,
    .Initialize = OrderedInitialize,
    .Draw = OrderedDraw,
    .HandleAction = OrderedHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = OrderedHeight,
};
