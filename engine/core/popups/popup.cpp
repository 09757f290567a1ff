// The popup base, edit popup and message-box control classes.
#include "engine/core/popups/popup.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/memo.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/popup_text.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"

namespace {

// The room a window leaves at the sides when it would be wider than the screen.
constexpr UINT16 kNarrowScreenMargin = 10;
// Opcodes whose titles are drawn wrapped or without colour escapes.
constexpr UINT8 kOpcodePassword = 0x08;
constexpr UINT8 kOpcodeString = 0x1C;
constexpr UINT8 kOpcodeRef = 0x0F;
// Physical keys that produce no character and are no input: Caps, Num and Scroll Lock.
constexpr UINT8 kKeyCapsLock = 31;
constexpr UINT8 kKeyNumLock = 85;
constexpr UINT8 kKeyScrollLock = 103;
constexpr CHAR16 kCarriageReturn = 0x0D;
constexpr UINT8 kPopupFieldForegroundIndex = 14;
constexpr UINT8 kButtonTextCells = 10;
constexpr CHAR16 kSeparatorLeft = 0x251C;
constexpr CHAR16 kSeparatorRight = 0x2524;
constexpr CHAR16 kFullBlock = 0x2588;
constexpr UINT8 kProgressForeground = 0x03;
// The memo's pseudo text opcode: opcode, length, prompt token, help token, flags.
constexpr UINT8 kPseudoTextOpcode = 0x02;
constexpr UINT8 kPseudoTextLength = 7;
constexpr UINT8 kPseudoTextFlags = 0x07;

POPUP_OBJECT *AsPopup(CONTROL_OBJECT *object) {
  return static_cast<POPUP_OBJECT *>(object);
}
EDIT_POPUP_OBJECT *AsEdit(CONTROL_OBJECT *object) {
  return static_cast<EDIT_POPUP_OBJECT *>(object);
}
MSGBOX_OBJECT *AsBox(CONTROL_OBJECT *object) {
  return static_cast<MSGBOX_OBJECT *>(object);
}

UINT16 ScreenColumns() {
  return static_cast<UINT16>(TextColumns());
}
UINT16 ScreenRows() {
  return static_cast<UINT16>(TextRows());
}

UINT8 QuestionOpcode(const CONTROL_OBJECT *object) {
  const UINT8 *opcode = object->ControlInfo.QuestionOpcode;
  return opcode == nullptr ? 0 : opcode[0];
}

CHAR16 *Blanks(UINTN count) {
  auto *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((count + 1) * sizeof(CHAR16)));
  if (line == nullptr) return nullptr;
  for (UINTN i = 0; i < count; ++i) line[i] = u' ';
  return line;
}

}  // namespace

// --- Placement -------------------------------------------------------------------------------
POPUP_PLACE PlacePopup(UINT16 Width, UINT16 Height) {
  const UINT16 columns = ScreenColumns();
  const UINT16 rows = ScreenRows();
  POPUP_PLACE place = {0, 0, Width, Height};
  if (place.Width > columns) place.Width = columns > kNarrowScreenMargin ? columns - kNarrowScreenMargin : columns;
  if (place.Height > rows) place.Height = rows;
  place.Left = static_cast<UINT16>((columns - place.Width) / 2);
  place.Top = static_cast<UINT16>((rows - place.Height) / 2);
  return place;
}

void PlacePopupObject(CONTROL_OBJECT *Object) {
  const POPUP_PLACE place = PlacePopup(Object->Width, Object->Height);
  Object->Left = place.Left;
  Object->Top = place.Top;
  Object->Width = place.Width;
  Object->Height = place.Height;
}

// --- Popup base ------------------------------------------------------------------------------
EFI_STATUS PopupCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(POPUP_OBJECT), ControlCreate, &gPopupMethods);
}

EFI_STATUS PopupDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  POPUP_OBJECT *popup = AsPopup(Object);
  ControlDestroy(Object, FALSE);
  if (!FreeObject) return EFI_SUCCESS;
  FreePoolAndNull(&popup->Title);
  FreePoolAndNull(&popup->Legend);
  FreePoolAndNull(&popup->Owned1);
  FreePoolAndNull(&popup->Owned2);
  gBS->FreePool(Object);
  return EFI_SUCCESS;
}

EFI_STATUS PopupInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  AsPopup(Object)->Initialised = 1;
  return EFI_SUCCESS;
}

// A title or legend line. The escapes of one-of, string and reference prompts are not drawn;
// password and string prompts wrap; anything else too wide is cut with "..." and centred.
static void DrawPopupLine(CONTROL_OBJECT *Object, const CHAR16 *text, UINT16 row) {
  if (text == nullptr) return;
  const UINT8 opcode = QuestionOpcode(Object);
  CHAR16 *line = nullptr;
  if (Object->ControlInfo.ControlType == kControlTypeOneOf || opcode == kOpcodeString || opcode == kOpcodeRef) {
    line = StripEscapeSequences(text);
  } else {
    line = StrDuplicate(text);
  }
  if (line == nullptr) return;
  const UINT8 attribute = Object->Foreground | Object->Background;
  if (opcode == kOpcodePassword || opcode == kOpcodeString) {
    const UINT16 width = Object->Width > 3 ? Object->Width - 3 : 1;
    const UINTN length = StrLen(line);
    DrawWrappedString(Object->Left + 2, row, width, (length + width - 1) / width, line, attribute);
  } else {
    CHAR16 *shown = CutWithEllipsis(line, Object->Width, Object->Width > 4 ? Object->Width - 4 : 0);
    CHAR16 *padded = shown == nullptr ? nullptr : JoinText(u" ", shown, u" ");
    if (padded != nullptr) DrawAlignedString(0, ScreenColumns(), row, kAlignCentre, padded, kAttributeKeep);
    FreePoolAndNull(&padded);
    FreePoolAndNull(&shown);
  }
  FreePoolAndNull(&line);
}

// Counts the lines of a legend (lines end at CR, LF or CR LF).
static UINT16 LegendLineCount(const CHAR16 *legend) {
  if (legend == nullptr) return 0;
  UINT16 count = 1;
  for (const CHAR16 *p = legend; *p != 0; ++p) {
    if (*p == u'\n' || (*p == u'\r' && p[1] != u'\n')) ++count;
  }
  return count;
}

EFI_STATUS PopupDraw(CONTROL_OBJECT *Object) {
  POPUP_OBJECT *popup = AsPopup(Object);
  PlacePopupObject(Object);
  const UINT8 attribute = Object->Foreground | Object->Background;
  const UINT16 left = Object->Left;
  const UINT16 top = Object->Top;
  const UINT16 width = Object->Width;
  const UINT16 height = Object->Height;
  if (popup->Sectioned == 0) {
    DrawTextWindow(left, top, width, height, attribute, popup->Border, TRUE);
    DrawPopupLine(Object, popup->Title, top);
    return EFI_SUCCESS;
  }
  const UINT16 t = popup->Title != nullptr ? 2 : 0;
  const UINT16 n = popup->Legend != nullptr ? LegendLineCount(popup->Legend) + 1 : 0;
  const UINT16 outerTop = top >= t ? top - t : 0;
  ClearTextArea(left, outerTop, width, t + height + n, attribute);
  if (t != 0) DrawBoxFrame(left, outerTop, width, 3);
  if (n != 0) DrawBoxFrame(left, top + height - 1, width, n + 1);
  DrawBoxFrame(left, outerTop, width, t + height + n);
  if (t != 0) DrawPopupLine(Object, popup->Title, top - 1);
  if (popup->Legend != nullptr) {
    CHAR16 *lines = StrDuplicate(popup->Legend);
    UINT16 row = top + height;
    for (CHAR16 *line = lines; line != nullptr; ++row) {
      CHAR16 *next = SplitLine(line);
      CHAR16 *shown = CutWithEllipsis(line, width > 2 ? width - 2 : 0, width > 5 ? width - 5 : 0);
      if (shown != nullptr) DrawString(left + 2, row, shown, attribute);
      FreePoolAndNull(&shown);
      line = next;
    }
    FreePoolAndNull(&lines);
  }
  return EFI_SUCCESS;
}

static EFI_STATUS PopupHandleAction(CONTROL_OBJECT *, ACTION_OBJECT *) {
  return EFI_UNSUPPORTED;
}
static EFI_STATUS PopupSetFocus(CONTROL_OBJECT *, BOOLEAN) {
  return EFI_SUCCESS;
}
static EFI_STATUS NoControlHeight(CONTROL_OBJECT *, VOID *, UINT16 *) {
  return EFI_UNSUPPORTED;
}

CONTROL_METHODS gPopupMethods = {
    .Create = PopupCreate,
    .Destroy = PopupDestroy,
    .Initialize = PopupInitialize,
    .Draw = PopupDraw,
    .HandleAction = PopupHandleAction,
    .SetCallback = RootSetCallback,
    .SetFocus = PopupSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = NoControlHeight,
};

// --- Edit popup ------------------------------------------------------------------------------
TEXT_CURSOR gEditCursor = {0, 0};

static EFI_STATUS EditCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(EDIT_POPUP_OBJECT), PopupCreate, &gEditPopupMethods);
}

// A hidden text is wiped wherever it was copied before the memory goes back.
// A hidden text is wiped wherever it was: before its buffer is freed, and behind the terminator of
// a shorter text written over it (`oldLength` is the length before that write).
static void WipeEditText(const EDIT_POPUP_OBJECT *edit, CHAR16 *text) {
  if (text != nullptr && edit->Hidden) SetMemZero(text, StrLen(text) * sizeof(CHAR16));
}

static void WipeEditTail(const EDIT_POPUP_OBJECT *edit, CHAR16 *text, UINTN oldLength) {
  if (text == nullptr || !edit->Hidden) return;
  const UINTN length = StrLen(text);
  if (oldLength > length) SetMemZero(text + length + 1, (oldLength - length) * sizeof(CHAR16));
}

static void FreeEditText(EDIT_POPUP_OBJECT *edit, CHAR16 **text) {
  if (*text == nullptr) return;
  WipeEditText(edit, *text);
  FreePoolAndNull(text);
}

static EFI_STATUS EditDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  FreePoolAndNull(&edit->Title);
  RestoreScreen(edit->SavedScreen);
  edit->SavedScreen = nullptr;
  if (!FreeObject) return PopupDestroy(Object, FALSE);
  FreeEditText(edit, &edit->Text);
  FreeEditText(edit, &edit->Backup);
  FreePoolAndNull(&edit->BlankLine);
  return PopupDestroy(Object, TRUE);
}

EFI_STATUS EditPopupSetHidden(CONTROL_OBJECT *Object, UINTN Hidden) {
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  edit->Hidden = Hidden != 0 ? 1 : 0;
  if (edit->Hidden) edit->MaskChar = kPasswordMask;
  return EFI_SUCCESS;
}

// The text is cut to the maximum length once that is known; a buffer made before it has the
// string's own size.
EFI_STATUS EditPopupSetText(CONTROL_OBJECT *Object, UINTN String) {
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  const auto *source = reinterpret_cast<const CHAR16 *>(String);
  if (source == nullptr) source = u"";
  UINTN length = StrLen(source);
  if (edit->Text == nullptr) {
    const UINTN room = edit->MaxLength != 0 ? edit->MaxLength : length;
    edit->Text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((room + 1) * sizeof(CHAR16)));
    if (edit->Text == nullptr) return EFI_OUT_OF_RESOURCES;
    if (edit->MaxLength == 0) edit->MaxLength = static_cast<UINT16>(room);
  }
  if (length > edit->MaxLength) length = edit->MaxLength;
  const UINTN oldLength = StrLen(edit->Text);
  if (source != edit->Text) {
    for (UINTN i = 0; i < length; ++i) edit->Text[i] = source[i];
  }
  edit->Text[length] = 0;
  WipeEditTail(edit, edit->Text, oldLength);
  return EFI_SUCCESS;
}

static EFI_STATUS EditSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height) {
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  ControlSetDimensions(Object, Width, Height);
  FreePoolAndNull(&edit->BlankLine);
  edit->BlankLine = Blanks(Width > 2 ? Width - 2 : 0);
  return edit->BlankLine == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

// The question's maximum size in characters: a string or password opcode's MaxSize byte.
static UINT16 QuestionMaxLength(const CONTROL_OBJECT *object) {
  constexpr UINTN kMaxSizeOffset = 14;  // header, statement and question header, MinSize
  const UINT8 *opcode = object->ControlInfo.QuestionOpcode;
  if (opcode == nullptr || (opcode[1] & 0x7F) <= kMaxSizeOffset) return 0;
  return opcode[kMaxSizeOffset];
}

static EFI_STATUS EditInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  EFI_STATUS status = PopupInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  UINT8 foreground = 0;
  UINT8 background = 0;
  HookGetColorScheme(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, &foreground, &background);
  (void)kPopupFieldForegroundIndex;
  edit->Foreground = foreground;
  edit->Background = background;
  edit->Cookie = nullptr;
  edit->Border = 1;
  edit->EditFlag = 1;
  FreePoolAndNull(&edit->Title);
  const UINT16 prompt = StatementTitleToken(Object->ControlInfo.QuestionOpcode);
  if (prompt != 0 && prompt != 0xFFFF) edit->Title = HiiGetString(Object->ControlInfo.HiiHandle, prompt, nullptr);
  const UINT16 maximum = QuestionMaxLength(Object);
  if (maximum != 0) edit->MaxLength = maximum;
  if (edit->MaxLength == 0) return EFI_INVALID_PARAMETER;

  const UINT16 columns = ScreenColumns();
  const UINT16 limit = columns > kNarrowScreenMargin ? columns - kNarrowScreenMargin : columns;
  const UINT16 titleCells = static_cast<UINT16>(StringCells(edit->Title));
  UINT16 width = (titleCells > edit->MaxLength ? titleCells : edit->MaxLength) + 4;
  UINT16 height = 0;
  if (width > limit) {
    height += (width + limit - 1) / limit - 1;
    width = limit;
  }
  // The text buffer gets the maximum's size, keeping what SetText gave before.
  auto *text =
      static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(edit->MaxLength) + 1) * sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  if (edit->Text != nullptr) {
    for (UINTN i = 0; edit->Text[i] != 0 && i < edit->MaxLength; ++i) text[i] = edit->Text[i];
  }
  FreeEditText(edit, &edit->Text);
  edit->Text = text;
  RestoreScreen(edit->SavedScreen);
  edit->SavedScreen = SaveScreen();
  FreeEditText(edit, &edit->Backup);
  edit->Backup =
      static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(edit->MaxLength) + 1) * sizeof(CHAR16)));
  if (edit->Backup == nullptr) return EFI_OUT_OF_RESOURCES;
  height = edit->MaxLength / width + height + 3;
  status = EditSetDimensions(Object, width, height);
  return status;
}

static EFI_STATUS EditDraw(CONTROL_OBJECT *Object) {
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  EFI_STATUS status = PopupDraw(Object);
  if (EFI_ERROR(status)) return status;
  const UINT16 width = edit->Width;
  const UINT16 inner = width > 2 ? width - 2 : 1;
  const UINT16 textRows = edit->MaxLength / (width == 0 ? 1 : width);
  const UINT16 firstRow = edit->Height > textRows + 2 ? edit->Height - textRows - 2 : 0;
  const UINT16 lastRow = edit->Height > 3 ? edit->Height - 3 : 0;
  const UINT8 attribute = edit->Foreground | edit->Background;
  for (UINT16 row = firstRow; row <= lastRow && edit->BlankLine != nullptr; ++row) {
    DrawString(edit->Left + 1, edit->Top + row, edit->BlankLine, attribute);
  }
  CHAR16 *shown = StrDuplicate(edit->Text == nullptr ? u"" : edit->Text);
  if (shown == nullptr) return EFI_OUT_OF_RESOURCES;
  if (edit->MaskChar != 0) {
    for (CHAR16 *p = shown; *p != 0; ++p) *p = edit->MaskChar;
  }
  UINT16 lines = 1;
  CHAR16 *wrapped = edit->Hidden ? StrDuplicate(shown) : WordWrapString(shown, inner, &lines);
  ZeroAndFreeString(&shown);
  if (wrapped == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT16 row = firstRow;
  UINTN lastLength = 0;
  for (CHAR16 *line = wrapped; line != nullptr; ++row) {
    CHAR16 *next = SplitLine(line);
    if (*line != 0 || next != nullptr) {
      DrawString(edit->Left + 1, edit->Top + row, line, attribute);
      lastLength = StringCells(line);
    }
    line = next;
    if (line != nullptr && *line == 0) break;
  }
  ZeroAndFreeString(&wrapped);
  const UINT16 lastLine = row > firstRow ? row - 1 : firstRow;
  if (lastLength == 0 || lastLength >= inner) {
    gEditCursor = {static_cast<UINT16>(edit->Left + 1),
                   static_cast<UINT16>(edit->Top + lastLine + (lastLength ? 1 : 0))};
  } else {
    gEditCursor = {static_cast<UINT16>(edit->Left + 1 + lastLength), static_cast<UINT16>(edit->Top + lastLine)};
  }
  edit->VisibleLines = lines;
  MarkScreenRowsDirty(edit->Top, edit->Top + edit->Height);
  return EFI_SUCCESS;
}

static void TakeBackup(EDIT_POPUP_OBJECT *edit) {
  if (edit->Editing || edit->Backup == nullptr) return;
  const UINTN before = StrLen(edit->Backup);
  StrCpy(edit->Backup, edit->Text);
  WipeEditTail(edit, edit->Backup, before);
  edit->Editing = 1;
}

// VarStoreInfo of the question header: the storage offset of a buffer-store question.
static UINT32 QuestionStorageOffset(const CONTROL_OBJECT *object) {
  constexpr UINTN kVarStoreInfoOffset = 10;
  const UINT8 *opcode = object->ControlInfo.QuestionOpcode;
  if (opcode == nullptr || (opcode[1] & 0x7F) < kVarStoreInfoOffset + 2) return 0;
  UINT16 offset = 0;
  __builtin_memcpy(&offset, opcode + kVarStoreInfoOffset, sizeof(offset));
  return offset;
}

static void ReportEdit(EDIT_POPUP_OBJECT *edit, BOOLEAN withRecord) {
  auto *record = static_cast<CALLBACK_VALUE_DATA *>(edit->Cookie);
  if (edit->Callback == nullptr || record == nullptr) return;
  record->VarIndex = edit->ControlInfo.VarIndex;
  record->Offset = QuestionStorageOffset(edit);
  record->Width = static_cast<UINT32>(edit->MaxLength) * sizeof(CHAR16);
  record->Value = edit->Text;
  edit->Callback(edit->Container, edit, withRecord ? record : nullptr);
}

static bool IsLockKey(const KEY_RECORD &key) {
  const UINT8 code = key.KeyCode[0];
  return code == kKeyCapsLock || code == kKeyNumLock || code == kKeyScrollLock;
}

static EFI_STATUS EditHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  EDIT_POPUP_OBJECT *edit = AsEdit(Object);
  if (Action == nullptr || Action->ActionType == kActionNone || Action->ActionType == kActionTimer) {
    return EFI_UNSUPPORTED;
  }
  UINT32 code = ACTION_NONE;
  if (Action->ActionType == kActionPointer) {
    code = ActionPointerCode(Action);
    if ((code == ACTION_SELECT || code == ACTION_POINTER_20) &&
        !ActionPointerInside(Action, edit->Left, edit->Top, edit->Width, edit->Height)) {
      code = ACTION_ABORT;
    }
  } else {
    code = ActionKeyCode(Action);
  }
  switch (code) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
    case ACTION_UP:
    case ACTION_DOWN:
    case ACTION_NEXT:
      return EditDraw(Object);
    case ACTION_SELECT:
      ReportEdit(edit, TRUE);
      edit->Editing = 0;
      return EditDraw(Object);
    case ACTION_BACKSPACE: {
      const UINTN length = StrLen(edit->Text);
      if (length != 0) {
        TakeBackup(edit);
        edit->Text[length - 1] = 0;
      }
      return EditDraw(Object);
    }
    case ACTION_ABORT:
      if (edit->Editing && edit->Backup != nullptr) {
        const UINTN typed = StrLen(edit->Text);
        StrCpy(edit->Text, edit->Backup);
        WipeEditTail(edit, edit->Text, typed);
      }
      ReportEdit(edit, FALSE);
      edit->Editing = 0;
      return EditDraw(Object);
    default:
      break;
  }
  if (Action->ActionType != kActionKey) return EFI_SUCCESS;
  const KEY_RECORD &key = Action->Data.Key;
  const CHAR16 c = key.UnicodeChar;
  if (c == 0 || c == kCarriageReturn) {
    if (code == ACTION_NONE && (key.ScanCode == 0 || IsLockKey(key))) return EFI_SUCCESS;
    RunHook(HOOK_INVALID_KEY, HookEmpty);
    return EFI_SUCCESS;
  }
  const bool printable = c >= 0x20 && c <= 0x7E;
  const UINTN length = StrLen(edit->Text);
  if ((!printable && edit->Hidden) || length >= edit->MaxLength) {
    RunHook(HOOK_INVALID_KEY, HookEmpty);
    return EFI_SUCCESS;
  }
  TakeBackup(edit);
  edit->Text[length] = c;
  edit->Text[length + 1] = 0;
  return EditDraw(Object);
}

CONTROL_METHODS gEditPopupMethods = {
    .Create = EditCreate,
    .Destroy = EditDestroy,
    .Initialize = EditInitialize,
    .Draw = EditDraw,
    .HandleAction = EditHandleAction,
    .SetCallback = RootSetCallback,
    .SetFocus = ControlTakeFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = EditSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = NoControlHeight,
    .Extra = EditPopupSetHidden,
    .Extra2 = EditPopupSetText,
};

// --- Message box -----------------------------------------------------------------------------
static EFI_STATUS BoxCreate(CONTROL_OBJECT **Object) {
  EFI_STATUS status = CreateDerived(Object, sizeof(MSGBOX_OBJECT), PopupCreate, &gMessageBoxMethods);
  if (EFI_ERROR(status)) return status;
  MSGBOX_OBJECT *box = AsBox(*Object);
  if (box->Memo == nullptr) status = gMemoMethods.Create(&box->Memo);
  return status;
}

static EFI_STATUS BoxDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  MSGBOX_OBJECT *box = AsBox(Object);
  PopupDestroy(Object, FALSE);
  FreePoolAndNull(&box->PseudoOpcode);
  DestroyControl(&box->Memo);
  FreePoolAndNull(&box->Title);
  RestoreScreen(box->SavedScreen);
  box->SavedScreen = nullptr;
  if (!FreeObject) return EFI_SUCCESS;
  FreePoolAndNull(&box->MessageLegend);
  FreePoolAndNull(&box->ButtonTokens);
  return PopupDestroy(Object, TRUE);
}

static UINT8 BoxColours(UINT32 style) {
  switch (style & 0xFF) {
    case 1:
      return 0x71;
    case 3:
      return 0x2F;
    case 4:
    case 5:
      return 0x4F;
    case 6:
    case 7:
      return 0x7F;
    default:
      return 0x1F;
  }
}

UINT8 *MakePseudoTextOpcode(UINT16 token) {
  auto *opcode = static_cast<UINT8 *>(EfiLibAllocateZeroPool(kPseudoTextLength));
  if (opcode == nullptr) return nullptr;
  opcode[0] = kPseudoTextOpcode;
  opcode[1] = kPseudoTextLength;
  __builtin_memcpy(opcode + 2, &token, sizeof(token));
  opcode[6] = kPseudoTextFlags;
  return opcode;
}

static EFI_STATUS BoxInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  MSGBOX_OBJECT *box = AsBox(Object);
  EFI_STATUS status = PopupInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  const auto *msgTemplate = reinterpret_cast<const MSGBOX_TEMPLATE *>(Object->ControlInfo.QuestionOpcode);
  if (msgTemplate == nullptr || box->Memo == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 colours = BoxColours(box->ColorStyle);
  box->Foreground = colours & 0x0F;
  box->Background = colours & 0xF0;
  box->Cookie = nullptr;
  box->Border = 1;

  FreePoolAndNull(&box->Title);
  if (msgTemplate->TitleToken != 0) {
    if (msgTemplate->TitleToken != 0xFFFF)
      box->Title = HiiGetString(kEngineHiiHandleValue, msgTemplate->TitleToken, nullptr);
    if (box->Title == nullptr) box->Title = StrDuplicate(u"");
  }
  CHAR16 *message = HiiGetString(msgTemplate->Handle, msgTemplate->MessageToken, nullptr);
  UINT16 width = static_cast<UINT16>(WidestLineCells(message));
  FreePoolAndNull(&message);
  const UINT16 titleCells = static_cast<UINT16>(StringCells(box->Title));
  width = (width > titleCells ? width : titleCells) + 4;
  if ((box->Type & kMsgBoxButtonMask) == 0 && box->MessageLegend != nullptr) {
    const UINT16 legend = static_cast<UINT16>(WidestLineCells(box->MessageLegend)) + 8;
    if (legend > width) width = legend;
  }
  if (width > kMaxMessageBoxWidth) width = kMaxMessageBoxWidth;
  box->Width = width;

  if (gPostStatus == POST_STATUS_GUI_SETUP) {
    RestoreScreen(box->SavedScreen);
    box->SavedScreen = SaveScreen();
  } else if (gPostStatus == POST_STATUS_BOOTING) {
    ClearGraphicsScreen();
    ClearScreen();
    // The box gets a clear screen of its own; when it ends, the screen is clear again rather than
    // left showing a box that no longer takes keys.
    if (box->SavedScreen == nullptr) box->SavedScreen = SaveScreen();
  }

  FreePoolAndNull(&box->PseudoOpcode);
  box->PseudoOpcode = MakePseudoTextOpcode(msgTemplate->MessageToken);
  if (box->PseudoOpcode == nullptr) return EFI_OUT_OF_RESOURCES;
  CONTROL_INFO memoInfo = {};
  memoInfo.HiiHandle = msgTemplate->Handle;
  memoInfo.Flags = kControlFlagCreatable;
  memoInfo.ControlType = kControlTypeSubtitle;
  memoInfo.QuestionOpcode = box->PseudoOpcode;
  status = CallInitialize(box->Memo, &memoInfo);
  if (EFI_ERROR(status)) return status;
  box->Memo->Width = width - 2;
  UINT16 lines = 1;
  status = CallGetControlHeight(box->Memo, nullptr, &lines);
  if (EFI_ERROR(status)) return status;
  box->Height = lines + 4;
  CallSetAttributes(box->Memo, box->Foreground, box->Background);
  status = CallSetDimensions(box->Memo, width - 2, box->Height - 3);
  if (EFI_ERROR(status)) return status;
  CallExtra(box->Memo, 0);
  return EFI_SUCCESS;
}

EFI_STATUS MessageBoxSetType(CONTROL_OBJECT *Object, UINTN Type) {
  MSGBOX_OBJECT *box = AsBox(Object);
  box->Type = static_cast<UINT8>(Type);
  if ((box->Type & kMsgBoxButtonMask) != 0) box->Height += 2;
  return EFI_SUCCESS;
}

UINT16 ProgressBarLength(UINT16 Width) {
  const UINT16 room = Width > 2 ? Width - 2 : 0;
  if (room >= 100) return room;
  for (UINT16 length = room; length > 0; --length) {
    if (100 % length == 0 || 99 % length == 0 || 98 % length == 0) return length;
  }
  return 0;
}

static void DrawButton(UINT16 column, UINT16 row, UINT16 token, UINT16 cells, UINT8 attribute) {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, token, nullptr);
  if (text == nullptr) return;
  CHAR16 *cut = CutToCells(text, cells);
  if (cut != nullptr) DrawString(column, row, cut, attribute);
  FreePoolAndNull(&cut);
  FreePoolAndNull(&text);
}

static void DrawProgress(MSGBOX_OBJECT *box, UINT16 row) {
  const UINT16 length = ProgressBarLength(box->Width);
  if (length == 0) return;
  const UINT64 percent = box->Percent > 100 ? 100 : box->Percent;
  const UINT16 step = static_cast<UINT16>(100 / length);
  const UINT16 last = box->Left + box->Width - 2;
  const UINT8 attribute = box->Background | kProgressForeground;
  UINT16 column = box->Left + 1;
  CHAR16 block[2] = {kFullBlock, 0};
  for (UINT64 k = 0; k < percent; ++k) {
    if (k % step != 0 || column > last) continue;
    DrawString(column++, row, block, attribute);
  }
  if (percent == 100) {
    while (column <= last) DrawString(column++, row, block, attribute);
  }
  CHAR16 figure[8] = {};
  SPrint(figure, 8, u"%d%%", static_cast<UINTN>(percent));
  DrawAlignedString(box->Left, box->Left + box->Width, row - 1, kAlignCentre, figure,
                    box->Foreground | box->Background);
  if (box->MessageLegend != nullptr) {
    DrawAlignedString(box->Left, box->Left + box->Width, box->Top + box->Height - 1, kAlignCentre, box->MessageLegend,
                      box->Foreground | box->Background);
  }
}

static void DrawButtonRow(MSGBOX_OBJECT *box) {
  const UINT8 type = box->Type & kMsgBoxButtonMask;
  if (type == MSGBOX_TYPE_NONE || box->Height < 3) return;
  const UINT8 attribute = box->Foreground | box->Background;
  const UINT16 separatorRow = box->Top + box->Height - 3;
  const UINT16 row = box->Top + box->Height - 2;
  CHAR16 *separator = Blanks(box->Width);
  if (separator != nullptr && box->Width >= 2) {
    separator[0] = kSeparatorLeft;
    for (UINT16 i = 1; i + 1 < box->Width; ++i) separator[i] = kBoxHorizontal;
    separator[box->Width - 1] = kSeparatorRight;
    DrawString(box->Left, separatorRow, separator, attribute);
  }
  FreePoolAndNull(&separator);
  const UINT16 third = box->Width / 3;
  switch (type) {
    case MSGBOX_TYPE_OK_CANCEL:
    case MSGBOX_TYPE_YES_NO: {
      const UINT16 first = type == MSGBOX_TYPE_YES_NO ? kStrYes : kStrOk;
      const UINT16 second = type == MSGBOX_TYPE_YES_NO ? kStrNo : kStrCancel;
      const UINT16 column1 = third >= 2 ? box->Left + third - 2 : box->Left;
      const UINT16 column2 = third >= 1 ? box->Left + third * 2 - 2 : box->Left;
      DrawButton(column1, row, first, kButtonTextCells, box->Selected == 0 ? kAttributeHighlight : attribute);
      DrawButton(column2, row, second, kButtonTextCells, box->Selected == 1 ? kAttributeHighlight : attribute);
      break;
    }
    case MSGBOX_TYPE_CUSTOM: {
      if (box->ButtonCount == 0 || box->ButtonTokens == nullptr) break;
      const UINT16 cell = box->Width / box->ButtonCount;
      for (UINT16 i = 0; i < box->ButtonCount; ++i) {
        CHAR16 *text = HiiGetString(kEngineHiiHandleValue, box->ButtonTokens[i], nullptr);
        if (text == nullptr) break;  // a button without a string ends the row
        CHAR16 *cut = CutToCells(text, cell);
        const UINT16 start = box->Left + i * cell;
        if (cut != nullptr) {
          DrawAlignedString(start, start + cell, row, kAlignCentre, cut,
                            box->Selected == i ? kAttributeHighlight : attribute);
        }
        FreePoolAndNull(&cut);
        FreePoolAndNull(&text);
      }
      break;
    }
    case MSGBOX_TYPE_PROGRESS:
      DrawProgress(box, row);
      break;
    default:
      DrawButton(box->Left + box->Width / 2, row, kStrOk, kButtonTextCells, kAttributeHighlight);
      break;
  }
  MarkScreenRowsDirty(separatorRow, box->Top + box->Height);
}

static EFI_STATUS BoxDraw(CONTROL_OBJECT *Object) {
  MSGBOX_OBJECT *box = AsBox(Object);
  EFI_STATUS status = PopupDraw(Object);
  if (EFI_ERROR(status)) return status;
  DrawButtonRow(box);
  CallSetPosition(box->Memo, box->Left + 1, box->Top + 2);
  CallExtra(box->Memo, box->Type >> 4);
  CallDraw(box->Memo);
  if (box->Type == MSGBOX_TYPE_NONE && box->MessageLegend != nullptr) {
    CHAR16 *cut = CutWithEllipsis(box->MessageLegend, box->Width, box->Width > 4 ? box->Width - 4 : 0);
    CHAR16 *padded = cut == nullptr ? nullptr : JoinText(u" ", cut, u" ");
    if (padded != nullptr)
      DrawAlignedString(0, ScreenColumns(), box->Top + box->Height - 1, kAlignCentre, padded, kAttributeKeep);
    FreePoolAndNull(&padded);
    FreePoolAndNull(&cut);
  }
  MarkScreenRowsDirty(box->Top, box->Top + box->Height);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

static void ReportChoice(MSGBOX_OBJECT *box) {
  auto *record = static_cast<CALLBACK_RESULT_DATA *>(box->Cookie);
  if (box->Callback == nullptr || record == nullptr) return;
  record->Value = box->Selected;
  box->Callback(box->Container, box, record);
}

static EFI_STATUS BoxHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  MSGBOX_OBJECT *box = AsBox(Object);
  if (Action == nullptr || Action->ActionType != kActionKey) return EFI_UNSUPPORTED;
  const UINT8 type = box->Type & kMsgBoxButtonMask;
  switch (ActionKeyCode(Action)) {
    case ACTION_LEFT:
      if (type == MSGBOX_TYPE_OK) break;
      if (type == MSGBOX_TYPE_CUSTOM) {
        if (box->Selected > 0) --box->Selected;
      } else if (box->Selected == 1) {
        box->Selected = 0;
      }
      return BoxDraw(Object);
    case ACTION_RIGHT:
      if (type == MSGBOX_TYPE_OK) break;
      if (type == MSGBOX_TYPE_CUSTOM) {
        if (box->Selected + 1 < box->ButtonCount) ++box->Selected;
      } else if (box->Selected == 0) {
        box->Selected = 1;
      }
      return BoxDraw(Object);
    case ACTION_SELECT:
      if (box->Type != MSGBOX_TYPE_NONE) ReportChoice(box);
      break;
    case ACTION_ABORT:
      box->Selected = 1;
      ReportChoice(box);
      ClearAction(Action);
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}

CONTROL_METHODS gMessageBoxMethods = {
    .Create = BoxCreate,
    .Destroy = BoxDestroy,
    .Initialize = BoxInitialize,
    .Draw = BoxDraw,
    .HandleAction = BoxHandleAction,
    .SetCallback = RootSetCallback,
    .SetFocus = ControlTakeFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = NoControlHeight,
    .Extra = MessageBoxSetType,
};
