// The memo control.
#include "engine/core/controls/memo.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/frames/frame.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "runtime/services.h"

namespace {

// An opcode header (opcode, length) and the statement header's prompt token follow.
constexpr UINTN kOpcodeLengthOffset = 1;
constexpr UINTN kStatementPromptOffset = 2;
constexpr UINT8 kOpcodeLengthMask = 0x7F;
constexpr UINT8 kGrayedForeground = 0x08;

MEMO_OBJECT *AsMemo(CONTROL_OBJECT *object) {
  return static_cast<MEMO_OBJECT *>(object);
}

CHAR16 *MakeBlankLine(UINT16 width) {
  auto *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(width) + 1) * sizeof(CHAR16)));
  if (line == nullptr) return nullptr;
  for (UINT16 i = 0; i < width; ++i) line[i] = u' ';
  return line;
}

// The memo's text, a new pool string; NULL when it is missing.
CHAR16 *MemoText(CONTROL_OBJECT *object) {
  const UINT16 token = StatementTitleToken(object->ControlInfo.QuestionOpcode);
  if (token == 0) return nullptr;
  return HiiGetString(object->ControlInfo.HiiHandle, token, nullptr);
}

// Cuts a wrapped text at its line ends; the next line, or NULL after the last.
CHAR16 *NextLine(CHAR16 *line) {
  while (*line != 0 && *line != u'\n') ++line;
  if (*line == 0) return nullptr;
  *line = 0;
  return line + 1;
}

EFI_STATUS MemoCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(MEMO_OBJECT), ControlCreate, &gMemoMethods);
}

EFI_STATUS MemoDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreePoolAndNull(&AsMemo(Object)->BlankLine);
  FreePoolAndNull(&AsMemo(Object)->OwnedOpcode);
  return ControlDestroy(Object, FreeObject);
}

EFI_STATUS MemoInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  MEMO_OBJECT *memo = AsMemo(Object);
  UINT8 background = 0;
  UINT8 foreground = 0;
  HookGetColorScheme(&background, &foreground, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
  memo->Background = background;
  memo->Foreground = 0;  // the frame sets its own colours afterwards
  memo->Alignment = kMemoAlignLeft;
  memo->ScrollOffset = 0;
  memo->RefreshCountdown = static_cast<UINT8>((Object->ControlInfo.Flags & kControlRefreshMask) >> 8);
  return EFI_SUCCESS;
}

EFI_STATUS MemoSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height) {
  MEMO_OBJECT *memo = AsMemo(Object);
  ControlSetDimensions(Object, Width, Height);
  FreePoolAndNull(&memo->BlankLine);
  memo->BlankLine = MakeBlankLine(Width);
  return memo->BlankLine == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS MemoSetAlignment(CONTROL_OBJECT *Object, UINTN Alignment) {
  if (Alignment > kMemoMaxAlignment) return EFI_INVALID_PARAMETER;
  AsMemo(Object)->Alignment = static_cast<UINT8>(Alignment);
  return EFI_SUCCESS;
}

EFI_STATUS MemoGetControlHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  if (Frame != nullptr) Object->Width = FrameControlWidth(static_cast<const FRAME_OBJECT *>(Frame));
  CHAR16 *text = MemoText(Object);
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT16 lines = 0;
  CHAR16 *wrapped = WordWrapString(text, Object->Width == 0 ? 1 : Object->Width, &lines);
  FreePoolAndNull(&text);
  if (wrapped == nullptr) return EFI_OUT_OF_RESOURCES;
  FreePoolAndNull(&wrapped);
  *Height = lines == 0 ? 1 : lines;
  return EFI_SUCCESS;
}

EFI_STATUS MemoDraw(CONTROL_OBJECT *Object) {
  MEMO_OBJECT *memo = AsMemo(Object);
  UINT8 foreground = memo->Foreground;
  const UINTN condition = ControlConditionResult(Object);
  if (condition == kConditionGrayed) {
    foreground = kGrayedForeground;
  } else if (condition != 0) {
    return EFI_UNSUPPORTED;
  }
  CHAR16 *text = MemoText(Object);
  if (text == nullptr || text[0] == 0) {
    FreePoolAndNull(&text);
    return EFI_OUT_OF_RESOURCES;
  }
  const UINT8 attribute = foreground | memo->Background;
  if (memo->BlankLine != nullptr) {
    for (UINT16 row = 0; row < memo->Height; ++row) {
      DrawString(memo->Left, memo->Top + row, memo->BlankLine, attribute);
    }
  }
  UINT16 lines = 0;
  CHAR16 *wrapped = WordWrapString(text, memo->Width == 0 ? 1 : memo->Width, &lines);
  FreePoolAndNull(&text);
  if (wrapped == nullptr) return EFI_OUT_OF_RESOURCES;

  const bool inHelp = memo->FrameKind == kFrameKindItemHelp;
  const bool scrolls = inHelp && lines > memo->Height;
  UINT16 skip = 0;
  UINT16 limit = lines;
  if (scrolls) {
    if (memo->ScrollOffset > lines - memo->Height) memo->ScrollOffset = lines - memo->Height;
    skip = memo->ScrollOffset;
    limit = memo->Height;
  } else {
    memo->ScrollOffset = 0;
  }
  UINT16 drawn = 0;
  UINT16 index = 0;
  for (CHAR16 *line = wrapped; line != nullptr && drawn < limit; ++index) {
    CHAR16 *next = NextLine(line);
    if (index >= skip) {
      DrawAlignedString(memo->Left, memo->Left + memo->Width, memo->Top + drawn, memo->Alignment, line, attribute);
      ++drawn;
    }
    line = next;
  }
  FreePoolAndNull(&wrapped);
  if (inHelp && !scrolls) {
    for (UINT16 row = 0; row < memo->Height; ++row)
      DrawString(memo->Left + memo->Width, memo->Top + row, u" ", attribute);
  }
  memo->LinesDrawn = drawn;
  if (drawn != 0) MarkScreenRowsDirty(memo->Top, memo->Top + drawn - 1);
  if (scrolls) FlushScreenBuffer();
  return EFI_SUCCESS;
}

EFI_STATUS MemoHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  MEMO_OBJECT *memo = AsMemo(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) {
    if (memo->RefreshCountdown == 0) return EFI_UNSUPPORTED;
    if (--memo->RefreshCountdown > 1) return EFI_UNSUPPORTED;
    memo->RefreshCountdown = static_cast<UINT8>((Object->ControlInfo.Flags & kControlRefreshMask) >> 8);
    return EFI_SUCCESS;
  }
  if (memo->FrameKind != kFrameKindItemHelp) return EFI_UNSUPPORTED;
  const UINT32 code = ActionKeyCode(Action);
  if (code == ACTION_HELP_UP) {
    if (memo->ScrollOffset > 0) --memo->ScrollOffset;
    MemoDraw(Object);
  } else if (code == ACTION_HELP_DOWN) {
    ++memo->ScrollOffset;  // Draw limits it to the text
    MemoDraw(Object);
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS MemoRefuse(CONTROL_OBJECT *, BOOLEAN) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS MemoNoCallback(CONTROL_OBJECT *, VOID *, CONTROL_CALLBACK, VOID *) {
  return EFI_UNSUPPORTED;
}

}  // namespace

UINT16 StatementTitleToken(const UINT8 *Opcode) {
  if (Opcode == nullptr || (Opcode[kOpcodeLengthOffset] & kOpcodeLengthMask) < kStatementPromptOffset + 2) return 0;
  UINT16 token = 0;
  __builtin_memcpy(&token, Opcode + kStatementPromptOffset, sizeof(token));
  return token;
}

CONTROL_METHODS gMemoMethods = {
    .Create = MemoCreate,
    .Destroy = MemoDestroy,
    .Initialize = MemoInitialize,
    .Draw = MemoDraw,
    .HandleAction = MemoHandleAction,
    .SetCallback = MemoNoCallback,
    .SetFocus = MemoRefuse,
    .SetPosition = ControlSetPosition,
    .SetDimensions = MemoSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = MemoGetControlHeight,
    .Extra = MemoSetAlignment,
};
