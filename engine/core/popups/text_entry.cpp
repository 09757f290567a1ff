// The multi-field text entry: one edit popup per field inside a sectioned popup, each field with
// its own character filter.
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/popups/popup.h"
#include "engine/core/popups/popup_text.h"
#include "engine/core/popups/text_dialogs.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/system_table.h"

namespace {

constexpr UINT8 kPseudoStringOpcode = 0x1C;
constexpr UINT8 kPseudoStringLength = 16;
constexpr UINTN kPseudoStringMaxSizeOffset = 14;
constexpr UINT8 kPseudoTextOpcode = 0x02;
constexpr UINT8 kPseudoTextLength = 7;
constexpr UINT8 kFocusedFieldForeground = 0x0F;
constexpr UINT16 kNoToken = 0xFFFF;
// A field drawn marks the rows of the standard text screen, 0 to 24, for the next flush.
constexpr UINT64 kLastFieldDirtyRow = 24;
constexpr UINT16 kPromptGap = 2;  // the prompt ends this far left of the field

// A pseudo opcode that carries a prompt token (and for a string opcode the maximum length).
UINT8 *MakeOpcode(UINT8 opcode, UINT8 length, UINT16 token, UINT8 maximum) {
  auto *bytes = static_cast<UINT8 *>(EfiLibAllocateZeroPool(length));
  if (bytes == nullptr) return nullptr;
  bytes[0] = opcode;
  bytes[1] = length;
  __builtin_memcpy(bytes + 2, &token, sizeof(token));
  if (opcode == kPseudoStringOpcode) bytes[kPseudoStringMaxSizeOffset] = maximum;
  return bytes;
}

CONTROL_INFO EntryControlData(EFI_HII_HANDLE handle, UINT8 *opcode) {
  CONTROL_INFO info = {};
  info.HiiHandle = handle;
  info.Flags = kControlFlagCreatable;
  info.ControlType = kControlTypeString;
  info.QuestionOpcode = opcode;
  return info;
}

void NoEntryCallback(VOID *, VOID *, VOID *) {}

bool FilterAccepts(const TEXT_INPUT_ITEM &item, UINT16 index, CHAR16 c, CHAR16 *text, TEXT_ENTRY_FILTER filter) {
  const bool digit = c >= u'0' && c <= u'9';
  const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  switch (item.FilterType) {
    case TEXT_FILTER_DIGITS:
      return digit;
    case TEXT_FILTER_LETTERS:
      return letter;
    case TEXT_FILTER_LETTERS_DIGITS:
      return digit || letter;
    case TEXT_FILTER_CALLER:
      return filter != nullptr && filter(index, c, text);
    default:
      return true;
  }
}

// What the entry owns while it runs; released in one place whatever step failed.
struct EntryParts {
  CONTROL_OBJECT *Popup = nullptr;
  UINT8 *PopupOpcode = nullptr;
  CONTROL_OBJECT **Fields = nullptr;
  UINT8 **FieldOpcodes = nullptr;
  UINT16 Count = 0;

  ~EntryParts() {
    for (UINT16 i = 0; Fields != nullptr && i < Count; ++i) DestroyControl(&Fields[i]);
    for (UINT16 i = 0; FieldOpcodes != nullptr && i < Count; ++i) FreePoolAndNull(&FieldOpcodes[i]);
    FreePoolAndNull(&Fields);
    FreePoolAndNull(&FieldOpcodes);
    DestroyControl(&Popup);
    FreePoolAndNull(&PopupOpcode);
  }
};

// The caller's task priority is kept and TPL_APPLICATION set for the dialog, so that timers and
// input work while it runs; the destructor puts the caller's back.
class ApplicationTpl {
 public:
  ApplicationTpl() : old_(gBS->RaiseTPL(TPL_HIGH_LEVEL)) { gBS->RestoreTPL(TPL_APPLICATION); }
  ~ApplicationTpl() {
    if (old_ > TPL_APPLICATION) gBS->RaiseTPL(old_);
  }
  ApplicationTpl(const ApplicationTpl &) = delete;
  ApplicationTpl &operator=(const ApplicationTpl &) = delete;

 private:
  EFI_TPL old_;
};

UINT16 gFieldColumnOffset = 0;

void PlaceEntryFields(CONTROL_OBJECT *Popup, CONTROL_OBJECT **Fields, UINT16 Count) {
  for (UINT16 i = 0; i < Count; ++i) {
    CallSetPosition(Fields[i], Popup->Left + gFieldColumnOffset, Popup->Top + 1 + i);
    Fields[i]->Height = 1;
  }
}

}  // namespace

EFI_STATUS DrawTextEntryField(CONTROL_OBJECT *Field) {
  auto *field = static_cast<EDIT_POPUP_OBJECT *>(Field);
  const bool focused = field->Editing != 0;
  const UINT8 promptAttribute = (focused ? kFocusedFieldForeground : field->Foreground) | field->Background;
  if (field->Title != nullptr && field->Left > kPromptGap) {
    DrawAlignedString(0, field->Left - kPromptGap, field->Top, kAlignRight, field->Title, promptAttribute);
  }
  DrawString(field->Left, field->Top, u"[", promptAttribute);
  DrawString(field->Left + field->MaxLength + 1, field->Top, u"]", promptAttribute);
  if (focused) ClearTextArea(field->Left + 1, field->Top, field->MaxLength, 1, field->Foreground & 0x0F);
  CHAR16 *shown = StrDuplicate(field->Text == nullptr ? u"" : field->Text);
  if (shown == nullptr) return EFI_OUT_OF_RESOURCES;
  if (field->Hidden) {
    for (CHAR16 *p = shown; *p != 0; ++p) *p = kPasswordMask;
  }
  const UINT8 textAttribute = focused ? kFocusedFieldForeground : (field->Foreground | field->Background);
  DrawString(field->Left + 1, field->Top, shown, textAttribute);
  ZeroAndFreeString(&shown);
  MarkScreenRowsDirty(0, kLastFieldDirtyRow);
  return EFI_SUCCESS;
}

EFI_STATUS RunTextEntryFields(CONTROL_OBJECT *Popup, CONTROL_OBJECT **Fields, TEXT_INPUT_ITEM *Items, UINT16 Count,
                              TEXT_ENTRY_FILTER Filter, UINT8 *Result) {
  if (Popup == nullptr || Fields == nullptr || Items == nullptr || Count == 0 || Result == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  ACTION_OBJECT *action = nullptr;
  auto running = &IsTextPageRunning;
  const bool own = !(running != nullptr && running()) || gSharedAction == nullptr;
  if (own) {
    const EFI_STATUS status = CreateActionObject(&action);
    if (EFI_ERROR(status)) return status;
  } else {
    action = gSharedAction;
  }
  PlacePopupObject(Popup);
  UINT16 focus = 0;
  UINT8 result = 0xFF;
  while (result == 0xFF) {
    ClearAction(action);
    // A field's own key handling draws it as a free-standing edit popup, which centres it on the screen:
    // each pass puts every field back on its row of the entry box.
    PlaceEntryFields(Popup, Fields, Count);
    for (UINT16 i = 0; i < Count; ++i) Fields[i]->Editing = i == focus ? 1 : 0;
    CallDraw(Popup);
    for (UINT16 i = 0; i < Count; ++i) CallDraw(Fields[i]);
    MarkScreenRowsDirty(Popup->Top >= 2 ? Popup->Top - 2 : 0, Popup->Top + Popup->Height);
    FlushScreenBuffer();
    if (EFI_ERROR(GetAction(action)) || action->ActionType != kActionKey) continue;
    const UINT32 code = ActionKeyCode(action);
    switch (code) {
      case ACTION_UP:
        if (focus > 0) --focus;
        continue;
      case ACTION_DOWN:
      case ACTION_NEXT:
        if (focus + 1 < Count) ++focus;
        continue;
      case ACTION_HOME:
        focus = 0;
        continue;
      case ACTION_END:
        focus = Count - 1;
        continue;
      case ACTION_ABORT:
        result = kEntryCancelled;
        continue;
      default:
        break;
    }
    auto *field = static_cast<EDIT_POPUP_OBJECT *>(Fields[focus]);
    const CHAR16 c = action->Data.Key.UnicodeChar;
    const bool filtered = c != 0 && code != ACTION_NONE && code != ACTION_NEXT && code != ACTION_BACKSPACE &&
                          code != ACTION_ABORT && code != ACTION_SELECT;
    if (filtered && !FilterAccepts(Items[focus], focus, c, field->Text, Filter)) continue;
    CallHandleAction(Fields[focus], action);
    gST->ConOut->SetAttribute(gST->ConOut, field->Foreground | field->Background);
    const UINTN length = StrLen(field->Text);
    gST->ConOut->SetCursorPosition(gST->ConOut, field->Left + 1 + length, field->Top);
    gST->ConOut->EnableCursor(gST->ConOut, length < field->MaxLength);
    if (code == ACTION_SELECT) {
      if (focus + 1 < Count) {
        ++focus;
      } else {
        result = kEntryAccepted;
      }
    }
  }
  if (own) DestroyActionObject(action, TRUE);
  *Result = result;
  return EFI_SUCCESS;
}

static EFI_STATUS BuildEntry(EntryParts &parts, EFI_HII_HANDLE Handle, UINT16 TitleToken, TEXT_INPUT_ITEM *Items,
                             UINT16 Count, UINT16 *widestPrompt, UINT16 *largestMaximum) {
  EFI_STATUS status = gPopupMethods.Create(&parts.Popup);
  if (EFI_ERROR(status)) return status;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of control pointers
  parts.Fields = static_cast<CONTROL_OBJECT **>(EfiLibAllocateZeroPool(Count * sizeof(CONTROL_OBJECT *)));
  parts.FieldOpcodes = static_cast<UINT8 **>(EfiLibAllocateZeroPool(Count * sizeof(UINT8 *)));
  parts.PopupOpcode = MakeOpcode(kPseudoTextOpcode, kPseudoTextLength, TitleToken, 0);
  if (parts.Fields == nullptr || parts.FieldOpcodes == nullptr || parts.PopupOpcode == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  parts.Count = Count;
  CONTROL_INFO popupInfo = EntryControlData(Handle, parts.PopupOpcode);
  status = CallInitialize(parts.Popup, &popupInfo);
  if (EFI_ERROR(status)) return status;
  auto *popup = static_cast<POPUP_OBJECT *>(parts.Popup);
  HookGetColorScheme(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &popup->Foreground, &popup->Background);
  popup->Border = 1;
  popup->Sectioned = 1;
  if (TitleToken != kNoToken) popup->Title = HiiGetString(Handle, TitleToken, nullptr);
  if (popup->Title == nullptr) return EFI_UNSUPPORTED;

  for (UINT16 i = 0; i < Count; ++i) {
    const TEXT_INPUT_ITEM &item = Items[i];
    if (item.Value == nullptr || item.MaxLength == 0) return EFI_INVALID_PARAMETER;
    parts.FieldOpcodes[i] = MakeOpcode(kPseudoStringOpcode, kPseudoStringLength, item.PromptToken, item.MaxLength);
    if (parts.FieldOpcodes[i] == nullptr) return EFI_OUT_OF_RESOURCES;
    status = gEditPopupMethods.Create(&parts.Fields[i]);
    if (EFI_ERROR(status)) return status;
    auto *field = static_cast<EDIT_POPUP_OBJECT *>(parts.Fields[i]);
    field->MaxLength = item.MaxLength;
    status = EditPopupSetText(parts.Fields[i], reinterpret_cast<UINTN>(item.Value));
    if (!EFI_ERROR(status)) status = EditPopupSetHidden(parts.Fields[i], item.Hidden);
    CONTROL_INFO fieldInfo = EntryControlData(Handle, parts.FieldOpcodes[i]);
    if (!EFI_ERROR(status)) status = CallInitialize(parts.Fields[i], &fieldInfo);
    if (EFI_ERROR(status)) return status;
    field->Border = 0;
    field->Sectioned = 0;
    CallSetCallback(parts.Fields[i], nullptr, NoEntryCallback, nullptr);
    const UINT16 prompt = static_cast<UINT16>(StringCells(field->Title));
    if (prompt > *widestPrompt) *widestPrompt = prompt;
    if (item.MaxLength > *largestMaximum) *largestMaximum = item.MaxLength;
  }
  return EFI_SUCCESS;
}

EFI_STATUS TextFilteredEntryBox(EFI_HII_HANDLE Handle, UINT16 TitleToken, TEXT_INPUT_ITEM *Items, UINT16 Count,
                                TEXT_ENTRY_FILTER Filter) {
  if (Handle == nullptr) return EFI_UNSUPPORTED;
  if (Items == nullptr || Count == 0) return EFI_INVALID_PARAMETER;
  ApplicationTpl tpl;
  UINT8 result = kEntryCancelled;
  EFI_STATUS status = EFI_SUCCESS;
  {
    EntryParts parts;
    UINT16 widestPrompt = 0;
    UINT16 largestMaximum = 0;
    status = BuildEntry(parts, Handle, TitleToken, Items, Count, &widestPrompt, &largestMaximum);
    if (EFI_ERROR(status)) return status;

    auto *popup = static_cast<POPUP_OBJECT *>(parts.Popup);
    UINT16 width = widestPrompt + largestMaximum + 12;
    const UINT16 titleCells = static_cast<UINT16>(StringCells(popup->Title));
    if (titleCells > width) {
      width = titleCells + 8;
      gFieldColumnOffset = widestPrompt + (width - largestMaximum - widestPrompt - 2) / 2;
    } else {
      gFieldColumnOffset = widestPrompt + 6;
    }
    popup->Width = width;
    popup->Height = Count + 2;
    if (TextColumns() < static_cast<UINT64>(width) + 2 || TextRows() < static_cast<UINT64>(Count) + 4) {
      return EFI_UNSUPPORTED;
    }
    const CONTROL_DRAW fieldDraw = gEditPopupMethods.Draw;
    gEditPopupMethods.Draw = DrawTextEntryField;
    const BOOLEAN cursorShown = gST->ConOut->Mode->CursorVisible;
    gST->ConOut->EnableCursor(gST->ConOut, TRUE);
    gST->ConOut->SetAttribute(gST->ConOut, popup->Foreground | popup->Background);
    status = RunTextEntryFields(parts.Popup, parts.Fields, Items, Count, Filter, &result);
    gST->ConOut->EnableCursor(gST->ConOut, cursorShown);
    gEditPopupMethods.Draw = fieldDraw;
    if (!EFI_ERROR(status) && result == kEntryAccepted) {
      for (UINT16 i = 0; i < Count; ++i) {
        const auto *field = static_cast<EDIT_POPUP_OBJECT *>(parts.Fields[i]);
        StrCpy(Items[i].Value, field->Text);
      }
    }
  }
  auto redraw = &RequestPageRedraw;
  if (redraw != nullptr) redraw();
  if (EFI_ERROR(status)) return status;
  return result == kEntryAccepted ? EFI_SUCCESS : EFI_ABORTED;
}
