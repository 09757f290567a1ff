// The frame class, its layout tables and the change callbacks of the control registry.
#include "engine/core/frames/frame.h"

#include "engine/core/base/pool.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/memo.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/engine_globals.h"
#include "engine/core/pages/page.h"
#include "engine/core/password/text_control_calls.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/password/drive_security_calls.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "uefi/ifr.h"

// The default colour scheme's bytes (0-based), owned by the hook defaults.
UINT8 *ColorSchemeByte(UINTN index);

const FRAME_LAYOUT gFrameLayout80x24[kFramesPerPage] = {
    {kFrameKindTitle, 1, 0, {}, 80, 1, 0, 0, 0x0F, 0x10, {}},
    {kFrameKindMenu, 1, 0, {}, 80, 1, 1, 0, 0x07, 0x10, {}},
    {kFrameKindContent, 1, 0, {}, 51, 20, 3, 1, 0x01, 0x70, {}},
    {kFrameKindHelp, 1, 0, {}, 25, 9, 3, 54, 0x01, 0x70, {}},
    {kFrameKindKeyHelp, 1, 0, {}, 25, 9, 13, 54, 0x01, 0x70, {}},
    {kFrameKindVersion, 1, 0, {}, 80, 1, 23, 0, 0x07, 0x10, {}},
};
const FRAME_LAYOUT gFrameLayout100x31[kFramesPerPage] = {
    {kFrameKindTitle, 1, 0, {}, 100, 1, 0, 0, 0x0F, 0x10, {}},
    {kFrameKindMenu, 1, 0, {}, 100, 1, 1, 0, 0x07, 0x10, {}},
    {kFrameKindContent, 1, 0, {}, 64, 26, 3, 1, 0x01, 0x70, {}},
    {kFrameKindHelp, 1, 0, {}, 32, 11, 3, 67, 0x01, 0x70, {}},
    {kFrameKindKeyHelp, 1, 0, {}, 32, 13, 16, 67, 0x01, 0x70, {}},
    {kFrameKindVersion, 1, 0, {}, 100, 1, 30, 0, 0x07, 0x10, {}},
};
const FRAME_LAYOUT *gActiveFrameLayout = gFrameLayout80x24;

namespace {

constexpr UINT8 kScrollBarAttribute = 0x71;
constexpr CHAR16 kScrollUp = 0x25B2;
constexpr CHAR16 kScrollDown = 0x25BC;
constexpr CHAR16 kScrollThumb = 0x2588;
constexpr CHAR16 kScrollTrack = 0x2591;
constexpr UINT16 kHelpMemoNarrowing = 1;

// The SUBTITLE opcodes the fixed memos show; the page sets their prompt tokens.
struct FIXED_SUBTITLE {
  UINT8 Opcode;
  UINT8 Length;
  UINT16 Prompt;
  UINT16 Help;
  UINT8 Flags;
};
static_assert(sizeof(FIXED_SUBTITLE) == 8);

// The page-0 entries: prompt and help tokens.
struct BUILT_IN_ENTRY {
  UINT8 Reserved[2];
  UINT16 Prompt;
  UINT16 Help;
  UINT16 Zero;
};
constexpr BUILT_IN_ENTRY kBuiltInEntries[] = {
    {{}, 34, 35, 0}, {{}, 37, 38, 0}, {{}, 40, 41, 0}, {{}, 48, 153, 0}, {{}, 43, 44, 0}, {{}, 50, 154, 0},
};

// The colour-scheme positions a frame fill paints in its own background, and the menu bar's.
constexpr UINTN kFillBackgroundPositions[] = {1, 3, 5, 7, 9, 15};
struct SCHEME_OVERRIDE {
  UINTN Position;
  UINT8 Value;
};
constexpr SCHEME_OVERRIDE kMenuSchemeOverrides[] = {{3, 0x70}, {4, 0x01}, {14, 0x07}, {15, 0x10}};

FRAME_OBJECT *AsFrame(CONTROL_OBJECT *object) {
  return reinterpret_cast<FRAME_OBJECT *>(object);
}

bool Shown(CONTROL_OBJECT *control) {
  const UINTN condition = ControlConditionResult(control);
  return condition == 0 || condition == kConditionGrayed;
}

UINT16 Rows(const CONTROL_OBJECT *control) {
  return control->Height == 0 ? 1 : control->Height;
}

bool IsContent(const FRAME_OBJECT *frame) {
  return frame->Layout.Kind == kFrameKindContent;
}

UINT16 UsableHeight(const FRAME_OBJECT *frame) {
  const UINT16 margin = frame->Layout.Border == 1 ? 2 : 0;
  return frame->Layout.Height > margin ? frame->Layout.Height - margin : 0;
}

CHAR16 *Blanks(UINT16 count) {
  auto *line = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((static_cast<UINTN>(count) + 1) * sizeof(CHAR16)));
  for (UINT16 i = 0; line != nullptr && i < count; ++i) line[i] = u' ';
  return line;
}

// The content frame measures each shown control at its width.
void Measure(FRAME_OBJECT *frame, CONTROL_OBJECT *control) {
  UINT16 height = 1;
  if (EFI_ERROR(CallGetControlHeight(control, frame, &height)) || height == 0) height = 1;
  CallSetDimensions(control, FrameControlWidth(frame), height);
}

UINT32 LastShownIndex(FRAME_OBJECT *frame, bool *found) {
  *found = false;
  UINT32 last = 0;
  for (UINT32 i = 0; i < frame->ControlCount; ++i) {
    if (Shown(frame->Controls[i])) {
      last = i;
      *found = true;
    }
  }
  return last;
}

bool FocusFirstIn(FRAME_OBJECT *frame, UINT32 from, UINT32 to) {
  for (UINT32 i = from; i <= to && i < frame->ControlCount; ++i) {
    if (FrameSetFocus(frame, i)) return true;
  }
  return false;
}

bool FocusLastIn(FRAME_OBJECT *frame, UINT32 from, UINT32 to) {
  for (UINT32 i = to + 1; i-- > from;) {
    if (i < frame->ControlCount && FrameSetFocus(frame, i)) return true;
  }
  return false;
}

void DropFocusOutsideWindow(FRAME_OBJECT *frame) {
  if (frame->Focus == kNoFocus) return;
  if (frame->Focus >= frame->FirstVisible && frame->Focus <= frame->LastVisible) return;
  if (frame->Focus < frame->ControlCount) CallSetFocus(frame->Controls[frame->Focus], FALSE);
  frame->Focus = kNoFocus;
}

// --- Class slots ---------------------------------------------------------------------------------
EFI_STATUS FrameCreate(CONTROL_OBJECT **Object) {
  const EFI_STATUS status = CreateOnRoot(Object, sizeof(FRAME_OBJECT), &gFrameMethods);
  if (EFI_ERROR(status)) return status;
  AsFrame(*Object)->Focus = kNoFocus;
  return EFI_SUCCESS;
}

EFI_STATUS FrameDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FRAME_OBJECT *frame = AsFrame(Object);
  for (UINT32 i = 0; i < frame->ControlCount; ++i) DestroyControl(&frame->Controls[i]);
  frame->ControlCount = 0;
  FreePoolAndNull(&frame->Controls);
  FreePoolAndNull(&frame->BlankLine);
  return RootDestroy(Object, FreeObject);
}

EFI_STATUS FrameInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const auto *row = static_cast<const FRAME_LAYOUT *>(Data);
  if (row == nullptr) return EFI_INVALID_PARAMETER;
  FRAME_OBJECT *frame = AsFrame(Object);
  frame->Layout = *row;
  if (frame->PageId != 0) {
    FreePoolAndNull(&frame->BlankLine);
    frame->BlankLine = Blanks(row->Width);
    if (frame->BlankLine == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  frame->FirstVisible = 0;
  frame->Focus = kNoFocus;
  return EFI_SUCCESS;
}

void DrawScrollBar(FRAME_OBJECT *frame) {
  const INTN top = frame->Layout.Top;
  const INTN height = frame->Layout.Height;
  const UINT16 column = frame->Layout.Left + frame->Layout.Width;
  INTN total = 0;
  INTN above = 0;
  INTN shownBefore = 0;
  for (UINT32 i = 0; i < frame->ControlCount; ++i) {
    CONTROL_OBJECT *control = frame->Controls[i];
    if (!Shown(control)) continue;
    total += Rows(control);
    if (i < frame->FirstVisible) above += Rows(control);
    if (i < frame->LastVisible) shownBefore += Rows(control);
  }
  const bool fits = top + height >= top + total + 1;
  if (frame->ScrollBarShown && fits) {
    frame->ScrollBarShown = 0;
    for (INTN row = top; row <= top + height - 2; ++row) DrawString(column, row, u" ", kScrollBarAttribute);
  } else if (!frame->ScrollBarShown && frame->ControlCount > 1 && !fits) {
    frame->ScrollBarShown = 1;
  }
  if (!frame->ScrollBarShown) return;

  const INTN full = height - 1;
  const INTN track = height - 2;
  INTN range = total;
  bool exactFit = false;
  if (range > full && range == height) {
    range = height + 1;
    exactFit = true;
  }
  if (range == 0) return;
  INTN thumbTop = top + full * above / range;
  INTN thumbEnd = top + full * shownBefore / range;
  INTN thumbLength = full * track / range;
  const INTN extra = ((full * track) % range) * track > track / 2 ? 1 : 0;
  bool anyShown = false;
  const UINT32 lastShown = LastShownIndex(frame, &anyShown);
  if ((frame->LastVisible + 1 < frame->ControlCount && thumbTop > height - 2) ||
      (anyShown && lastShown == frame->LastVisible) || (frame->FirstVisible > 0 && thumbTop == top)) {
    if (top + above < height - 2 && exactFit) {
      thumbTop = top + above;
      thumbEnd = thumbTop + thumbLength + 1;
    }
  }
  if (thumbEnd - thumbTop < 2 || thumbLength == 0) thumbLength = 1;
  if (thumbEnd - thumbTop - 1 != thumbLength) {
    if (thumbTop + thumbLength + 1 > top + height - 2) thumbTop = top + height - thumbLength - 3;
    thumbEnd = thumbTop + thumbLength + 1;
  }
  INTN cells = thumbLength + extra;
  for (INTN row = top; row <= top + height - 2; ++row) {
    CHAR16 glyph[2] = {kScrollTrack, 0};
    if (row == top) {
      glyph[0] = kScrollUp;
    } else if (row == top + height - 2) {
      glyph[0] = kScrollDown;
    } else if (row > thumbTop && row < thumbEnd && cells > 0) {
      glyph[0] = kScrollThumb;
      --cells;
    }
    DrawString(column, row, glyph, kScrollBarAttribute);
  }
}

EFI_STATUS FrameDraw(CONTROL_OBJECT *Object) {
  FRAME_OBJECT *frame = AsFrame(Object);
  if (frame->Layout.Visible == 0 || frame->ControlCount == 0) return EFI_UNSUPPORTED;
  CONTROL_OBJECT *focused = FrameFocusedControl(frame);
  if (focused != nullptr) {
    if (focused->Editing == 1) {
      CallDraw(focused);
      return EFI_SUCCESS;
    }
    if (ControlConditionResult(focused) == 0 && EFI_ERROR(CallSetFocus(focused, TRUE)) &&
        frame->Layout.Kind != kFrameKindHelp) {
      frame->Focus = kNoFocus;
    }
  }
  const UINT8 attribute = frame->Layout.Foreground | frame->Layout.Background;
  if (frame->BlankLine != nullptr) {
    for (UINT16 row = frame->Layout.Top; row + 1 < frame->Layout.Top + frame->Layout.Height; ++row) {
      DrawString(frame->Layout.Left, row, frame->BlankLine, attribute);
    }
  }
  if (IsContent(frame)) {
    UINT32 total = 0;
    for (UINT32 i = 0; i < frame->ControlCount; ++i) {
      if (!Shown(frame->Controls[i])) continue;
      Measure(frame, frame->Controls[i]);
      total += Rows(frame->Controls[i]);
    }
    if (frame->ScrollBarShown && frame->Layout.Height >= total + 1) frame->FirstVisible = 0;
  }
  if (frame->FirstVisible >= frame->ControlCount) frame->FirstVisible = 0;
  UINT32 row = frame->Layout.Top;
  frame->LastVisible = frame->FirstVisible;
  for (UINT32 i = frame->FirstVisible; i < frame->ControlCount; ++i) {
    CONTROL_OBJECT *control = frame->Controls[i];
    const UINTN condition = ControlConditionResult(control);
    if (condition != 0 && frame->Focus == i) {
      CallSetFocus(control, FALSE);
      frame->Focus = kNoFocus;
    }
    const UINT32 before = row;
    if (condition == 0 || condition == kConditionGrayed) {
      if (IsContent(frame)) Measure(frame, control);
      row += Rows(control);
      if (frame->ControlCount > 1 && row > static_cast<UINT32>(frame->Layout.Top + frame->Layout.Height - 1)) break;
      frame->LastVisible = i;
    }
    CallSetPosition(control, control->Left, static_cast<UINT16>(before));
  }
  if (frame->Focus == kNoFocus) FocusFirstIn(frame, frame->FirstVisible, frame->LastVisible);
  for (UINT32 i = frame->FirstVisible; i <= frame->LastVisible && i < frame->ControlCount; ++i) {
    CallDraw(frame->Controls[i]);
  }
  if (IsContent(frame)) DrawScrollBar(frame);
  MarkScreenRowsDirty(frame->Layout.Top, frame->Layout.Top + frame->Layout.Height);
  return EFI_SUCCESS;
}

EFI_STATUS FrameHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  FRAME_OBJECT *frame = AsFrame(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) {
    bool handled = false;
    for (UINT32 i = 0; i < frame->ControlCount; ++i) {
      handled |= !EFI_ERROR(CallHandleAction(frame->Controls[i], Action));
    }
    return handled ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  if (Action->ActionType != kActionKey) return EFI_UNSUPPORTED;
  CONTROL_OBJECT *focused = FrameFocusedControl(frame);
  if (focused != nullptr) {
    const EFI_STATUS status = CallHandleAction(focused, Action);
    if (!EFI_ERROR(status)) return status;
  }
  if (Action->ActionType == kActionKey && (ActionKeyCode(Action) != 0 || IsHotKey(&Action->Data.Key)) &&
      CheckPageInconsistency(frame->PageId)) {
    ClearAction(Action);
  }
  switch (ActionKeyCode(Action)) {
    case ACTION_UP:
      return FrameMoveFocus(frame, TRUE);
    case ACTION_DOWN:
      return FrameMoveFocus(frame, FALSE);
    case ACTION_PAGE_UP:
      return FramePageUp(frame);
    case ACTION_PAGE_DOWN:
      return FramePageDown(frame);
    case ACTION_HOME:
      while (frame->FirstVisible > 0) {
        const UINT32 before = frame->FirstVisible;
        FramePageUp(frame);
        if (frame->FirstVisible == before) break;
      }
      return EFI_SUCCESS;
    case ACTION_END:
      while (frame->ControlCount > 0 && frame->LastVisible + 1 < frame->ControlCount) {
        const UINT32 before = frame->LastVisible;
        FramePageDown(frame);
        if (frame->LastVisible == before) break;
      }
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS FrameAddControlSlot(CONTROL_OBJECT *Object, UINTN Record) {
  return FrameAddControl(AsFrame(Object), reinterpret_cast<CONTROL_INFO *>(Record));
}

void SetMemoToken(CONTROL_OBJECT *memo, UINT16 token) {
  auto *subtitle = reinterpret_cast<FIXED_SUBTITLE *>(memo->ControlInfo.QuestionOpcode);
  if (subtitle != nullptr) subtitle->Prompt = token;
}

}  // namespace

CONTROL_METHODS gFrameMethods = {
    .Create = FrameCreate,
    .Destroy = FrameDestroy,
    .Initialize = FrameInitialize,
    .Draw = FrameDraw,
    .HandleAction = FrameHandleAction,
    .SetCallback = RootSetCallback,
    .SetFocus = nullptr,
    .SetPosition = nullptr,
    .SetDimensions = nullptr,
    .SetAttributes = nullptr,
    .GetControlHeight = nullptr,
    .Extra = FrameAddControlSlot,
};

CONTROL_OBJECT *FrameFocusedControl(const FRAME_OBJECT *Frame) {
  if (Frame == nullptr || Frame->Focus == kNoFocus || Frame->Focus >= Frame->ControlCount) return nullptr;
  return Frame->Controls[Frame->Focus];
}

EFI_STATUS FrameAddControl(FRAME_OBJECT *Frame, CONTROL_INFO *Record) {
  if (Frame == nullptr || Record == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN slot = sizeof(VOID *);
  auto *grown = static_cast<CONTROL_OBJECT **>(
      ReallocateZeroPool(Frame->Controls, Frame->ControlCount * slot, (Frame->ControlCount + 1) * slot));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  Frame->Controls = grown;
  CONTROL_OBJECT *control = nullptr;
  EFI_STATUS status = CreateRegisteredControl(Record, Frame, &control);
  if (EFI_ERROR(status)) return status;
  status = CallInitialize(control, Record);
  if (EFI_ERROR(status)) {
    // A control that cannot be initialised is not kept: nothing else would ever destroy it.
    DestroyControl(&control);
    return status;
  }
  CallSetDimensions(control, FrameControlWidth(Frame), 1);
  control->FrameKind = Frame->Layout.Kind;
  const UINT32 index = Frame->ControlCount;
  Frame->Controls[index] = control;
  Frame->ControlCount = index + 1;
  CallSetPosition(control, Frame->Layout.Left + gScrollGutter, static_cast<UINT16>(Frame->Layout.Top + index));
  Frame->ScrollBarShown = 0;
  const UINT16 limit = UsableHeight(Frame);
  UINT32 sum = 0;
  Frame->LastVisible = 0;
  for (UINT32 i = 0; i < Frame->ControlCount; ++i) {
    sum += Rows(Frame->Controls[i]);
    if (sum > limit) break;
    Frame->LastVisible = i;
  }
  return EFI_SUCCESS;
}

BOOLEAN FrameSetFocus(FRAME_OBJECT *Frame, UINT32 Index) {
  if (Frame == nullptr || Index >= Frame->ControlCount) return FALSE;
  if (EFI_ERROR(CallSetFocus(Frame->Controls[Index], TRUE))) return FALSE;
  for (UINT32 i = 0; i < Frame->ControlCount; ++i) {
    if (i != Index) CallSetFocus(Frame->Controls[i], FALSE);
  }
  Frame->Focus = Index;
  return TRUE;
}

void FrameComputeVisibleRange(FRAME_OBJECT *Frame, BOOLEAN Backward) {
  if (Frame->ControlCount == 0) {
    Frame->FirstVisible = Frame->LastVisible = 0;
    return;
  }
  UINT32 sum = 0;
  if (Backward) {
    UINT32 i = Frame->LastVisible < Frame->ControlCount ? Frame->LastVisible : Frame->ControlCount - 1;
    Frame->FirstVisible = i;
    for (;; --i) {
      CONTROL_OBJECT *control = Frame->Controls[i];
      if (Shown(control)) {
        if (sum + Rows(control) >= Frame->Layout.Height && i != Frame->LastVisible) break;
        sum += Rows(control);
      }
      Frame->FirstVisible = i;
      if (i == 0) break;
    }
    return;
  }
  UINT32 i = Frame->FirstVisible < Frame->ControlCount ? Frame->FirstVisible : 0;
  Frame->LastVisible = i;
  for (; i < Frame->ControlCount; ++i) {
    CONTROL_OBJECT *control = Frame->Controls[i];
    if (Shown(control)) {
      if (sum + Rows(control) >= Frame->Layout.Height && i != Frame->FirstVisible) break;
      sum += Rows(control);
    }
    Frame->LastVisible = i;
  }
}

EFI_STATUS FrameMoveFocus(FRAME_OBJECT *Frame, BOOLEAN Up) {
  if (Frame == nullptr || Frame->ControlCount == 0) return EFI_UNSUPPORTED;
  if (Frame->LastVisible >= Frame->ControlCount) Frame->LastVisible = Frame->ControlCount - 1;
  if (Frame->FirstVisible > Frame->LastVisible) Frame->FirstVisible = Frame->LastVisible;
  const bool none = Frame->Focus == kNoFocus;
  UINT32 start = none ? (Up ? Frame->FirstVisible : Frame->LastVisible) : Frame->Focus;
  if (start < Frame->FirstVisible) start = Frame->FirstVisible;
  if (start > Frame->LastVisible) start = Frame->LastVisible;
  if (Up) {
    for (UINT32 i = none ? start + 1 : start; i-- > Frame->FirstVisible;) {
      if (FrameSetFocus(Frame, i)) return EFI_SUCCESS;
    }
    UINT32 above = Frame->FirstVisible;
    bool found = false;
    while (above-- > 0) {
      if (Shown(Frame->Controls[above])) {
        found = true;
        break;
      }
    }
    if (found) {
      Frame->FirstVisible = above;
      FrameSetFocus(Frame, above);
      FrameComputeVisibleRange(Frame, FALSE);
    } else {
      bool any = false;
      const UINT32 last = LastShownIndex(Frame, &any);
      if (!any) {
        Frame->FirstVisible = Frame->LastVisible = 0;
        return EFI_UNSUPPORTED;
      }
      Frame->LastVisible = last;
      FrameComputeVisibleRange(Frame, TRUE);
      FocusLastIn(Frame, Frame->FirstVisible, Frame->LastVisible);
    }
  } else {
    for (UINT32 i = none ? start : start + 1; i <= Frame->LastVisible; ++i) {
      if (FrameSetFocus(Frame, i)) return EFI_SUCCESS;
    }
    UINT32 below = Frame->LastVisible + 1;
    while (below < Frame->ControlCount && !Shown(Frame->Controls[below])) ++below;
    if (below >= Frame->ControlCount) {
      UINT32 first = 0;
      while (first < Frame->ControlCount && !Shown(Frame->Controls[first])) ++first;
      if (first >= Frame->ControlCount) {
        Frame->FirstVisible = Frame->LastVisible = 0;
        return EFI_UNSUPPORTED;
      }
      Frame->FirstVisible = first;
      FrameComputeVisibleRange(Frame, FALSE);
      FocusFirstIn(Frame, Frame->FirstVisible, Frame->LastVisible);
    } else {
      Frame->LastVisible = below;
      FrameSetFocus(Frame, below);
      FrameComputeVisibleRange(Frame, TRUE);
    }
  }
  DropFocusOutsideWindow(Frame);
  return EFI_SUCCESS;
}

EFI_STATUS FramePageUp(FRAME_OBJECT *Frame) {
  if (Frame->FirstVisible > 0) {
    Frame->LastVisible = Frame->FirstVisible - 1;
    FrameComputeVisibleRange(Frame, TRUE);
    if (Frame->FirstVisible == 0) FrameComputeVisibleRange(Frame, FALSE);
  }
  if (!FocusFirstIn(Frame, Frame->FirstVisible, Frame->LastVisible)) DropFocusOutsideWindow(Frame);
  return EFI_SUCCESS;
}

EFI_STATUS FramePageDown(FRAME_OBJECT *Frame) {
  if (Frame->ControlCount > 0 && Frame->LastVisible + 1 < Frame->ControlCount) {
    Frame->FirstVisible = Frame->LastVisible + 1;
    FrameComputeVisibleRange(Frame, FALSE);
    if (Frame->LastVisible + 1 >= Frame->ControlCount) FrameComputeVisibleRange(Frame, TRUE);
  }
  if (!FocusLastIn(Frame, Frame->FirstVisible, Frame->LastVisible)) DropFocusOutsideWindow(Frame);
  return EFI_SUCCESS;
}

EFI_STATUS FrameAddFixedMemo(FRAME_OBJECT *Frame, UINT32 Kind) {
  if (Kind < kFrameKindTitle || Kind > kFrameKindVersion) return EFI_UNSUPPORTED;
  // Each memo has its own opcode, since the page sets its token.
  auto *subtitle = static_cast<FIXED_SUBTITLE *>(EfiLibAllocateZeroPool(sizeof(FIXED_SUBTITLE)));
  if (subtitle == nullptr) return EFI_OUT_OF_RESOURCES;
  subtitle->Opcode = EFI_IFR_SUBTITLE_OP;
  subtitle->Length = sizeof(FIXED_SUBTITLE);
  CONTROL_INFO info = {};
  info.HiiHandle = kEngineHiiHandleValue;
  info.Flags = kControlFlagCreatable;
  info.ControlType = kControlTypeSubtitle;
  info.PageIndex = static_cast<UINT16>(Frame->PageId);
  info.QuestionOpcode = reinterpret_cast<UINT8 *>(subtitle);
  const UINT32 before = Frame->ControlCount;
  const EFI_STATUS status = FrameAddControl(Frame, &info);
  if (EFI_ERROR(status) || Frame->ControlCount == before) {
    FreePoolAndNull(&subtitle);
    return EFI_ERROR(status) ? status : EFI_OUT_OF_RESOURCES;
  }
  CONTROL_OBJECT *memo = Frame->Controls[before];
  auto *memoObject = static_cast<MEMO_OBJECT *>(memo);
  memoObject->OwnedOpcode = reinterpret_cast<UINT8 *>(subtitle);
  const UINT16 border = Frame->Layout.Border;
  UINT16 width = Frame->Layout.Width > border * 2 ? Frame->Layout.Width - border * 2 : 1;
  if (Kind == kFrameKindHelp && width > kHelpMemoNarrowing) width -= kHelpMemoNarrowing;
  const UINT16 height = Frame->Layout.Height > border * 2 ? Frame->Layout.Height - border * 2 : 1;
  CallSetPosition(memo, Frame->Layout.Left + border, Frame->Layout.Top + border);
  CallSetDimensions(memo, width, height);
  memo->Foreground = Frame->Layout.Foreground;
  memo->Background = Frame->Layout.Background;
  return EFI_SUCCESS;
}

EFI_STATUS FrameAddTextControl(FRAME_OBJECT *Frame, const UINT8 *Template, UINT32 *Count, BOOLEAN *FocusGiven) {
  CONTROL_INFO info = {};
  info.HiiHandle = kEngineHiiHandleValue;
  info.Flags = kControlFlagCreatable;
  info.ControlType = kControlTypeLabel;
  info.PageIndex = static_cast<UINT16>(Frame->PageId);
  info.QuestionOpcode = const_cast<UINT8 *>(Template);
  const UINT32 before = Frame->ControlCount;
  const EFI_STATUS status = FrameAddControl(Frame, &info);
  if (EFI_ERROR(status)) return status;
  if (FocusGiven != nullptr && !*FocusGiven && Frame->ControlCount > before) *FocusGiven = FrameSetFocus(Frame, before);
  if (Count != nullptr) ++*Count;
  return EFI_SUCCESS;
}

EFI_STATUS FrameLoadPageControls(FRAME_OBJECT *Frame, PAGE_INFO *Page) {
  BOOLEAN focused = FALSE;
  for (UINT32 i = 0; Page != nullptr && i < Page->ControlCount; ++i) {
    CONTROL_INFO *record = nullptr;
    if (EFI_ERROR(GetPageControl(Page->PageId, i, &record)) || record == nullptr) continue;
    const UINT32 before = Frame->ControlCount;
    if (EFI_ERROR(FrameAddControl(Frame, record))) continue;
    if (!focused && Frame->ControlCount > before) focused = FrameSetFocus(Frame, before);
  }
  if (Frame->PageId != kRootPageIndex) return EFI_SUCCESS;
  // The root page shows the six built-in entries whatever its record lists.
  for (UINT32 i = 0; i < Frame->ControlCount; ++i) DestroyControl(&Frame->Controls[i]);
  Frame->ControlCount = 0;
  Frame->Focus = kNoFocus;
  Frame->FirstVisible = Frame->LastVisible = 0;
  focused = FALSE;
  UINT32 count = 0;
  for (const BUILT_IN_ENTRY &entry : kBuiltInEntries) {
    FrameAddTextControl(Frame, reinterpret_cast<const UINT8 *>(&entry), &count, &focused);
  }
  return EFI_SUCCESS;
}

EFI_STATUS FrameFillByKind(FRAME_OBJECT *Frame, UINT32 Kind, PAGE_INFO *Page) {
  if (Frame == nullptr) return EFI_INVALID_PARAMETER;
  UINT8 saved[15] = {};
  for (UINTN i = 0; i < 15; ++i) {
    UINT8 *byte = ColorSchemeByte(i);
    saved[i] = byte != nullptr ? *byte : 0;
  }
  for (UINTN position : kFillBackgroundPositions) {
    if (UINT8 *byte = ColorSchemeByte(position - 1)) *byte = Frame->Layout.Background;
  }
  EFI_STATUS status = EFI_SUCCESS;
  switch (Kind) {
    case kFrameKindContent:
      status = FrameLoadPageControls(Frame, Page);
      break;
    case kFrameKindTitle:
    case kFrameKindVersion:
      status = FrameAddFixedMemo(Frame, Kind);
      if (!EFI_ERROR(status)) {
        CONTROL_OBJECT *memo = Frame->Controls[Frame->ControlCount - 1];
        if (Kind == kFrameKindVersion) SetMemoToken(memo, kStrVersionLine);
        CallExtra(memo, kAlignCentre);
      }
      break;
    case kFrameKindHelp:
    case kFrameKindKeyHelp:
      status = FrameAddFixedMemo(Frame, Kind);
      if (!EFI_ERROR(status)) CallExtra(Frame->Controls[Frame->ControlCount - 1], kMemoAlignLeft);
      break;
    case kFrameKindMenu: {
      for (const SCHEME_OVERRIDE &entry : kMenuSchemeOverrides) {
        if (UINT8 *byte = ColorSchemeByte(entry.Position - 1)) *byte = entry.Value;
      }
      CONTROL_INFO info = {};
      info.HiiHandle = kEngineHiiHandleValue;
      info.Flags = kControlFlagCreatable;
      info.ControlType = kControlTypeMenuBar;
      info.PageIndex = Page != nullptr ? Page->PageId : static_cast<UINT16>(Frame->PageId);
      status = FrameAddControl(Frame, &info);
      if (!EFI_ERROR(status) && Frame->ControlCount > 0) FrameSetFocus(Frame, Frame->ControlCount - 1);
      break;
    }
    case kFrameKindEmpty:
      break;
    default:
      status = EFI_INVALID_PARAMETER;
      break;
  }
  for (UINTN i = 0; i < 15; ++i) {
    if (UINT8 *byte = ColorSchemeByte(i)) *byte = saved[i];
  }
  return status;
}

EFI_STATUS PrepareTextLayout() {
  SelectTextMode();
  gScrollGutter = kDefaultScrollGutter;
  gPromptColumns = kPromptColumnsNarrow;
  gPromptMargin = kDefaultPromptMargin;
  gActiveFrameLayout = gFrameLayout80x24;
  if (TextColumns() == kMaxTextColumns) {
    gPromptColumns = kPromptColumnsWide;
    gActiveFrameLayout = gFrameLayout100x31;
  }
  return EFI_SUCCESS;
}

// --- Registry callbacks ------------------------------------------------------------------------
void FrameGoToPageCallback(VOID *, VOID *Object, VOID *Cookie) {
  auto *record = static_cast<CALLBACK_PAGE_DATA *>(Cookie);
  APPLICATION_OBJECT *app = gApplication;
  if (app == nullptr || record == nullptr || record->PageIndex >= app->PageCount) return;
  app->CurrentPage = record->PageIndex;
  auto *control = static_cast<CONTROL_OBJECT *>(Object);
  PAGE_OBJECT *target = app->Pages[app->CurrentPage];
  if (control != nullptr && control->ControlInfo.DestQuestionId != 0 && target != nullptr) {
    UINT32 index = 0;
    FRAME_OBJECT *content = PageFrameOfKind(target, kFrameKindContent);
    if (content != nullptr &&
        !EFI_ERROR(FindControlIndexByQuestionId(app->CurrentPage, control->ControlInfo.DestQuestionId, &index))) {
      FrameSetFocus(content, index);
    }
  }
  app->Redraw = 1;
  app->PageChange = kPageChangeStep;
}

void FrameSwitchTabCallback(VOID *, VOID *, VOID *Cookie) {
  auto *record = static_cast<CALLBACK_PAGE_DATA *>(Cookie);
  APPLICATION_OBJECT *app = gApplication;
  if (app == nullptr || record == nullptr || record->PageIndex >= app->PageCount) return;
  app->CurrentPage = record->PageIndex;
  app->Redraw = 1;
  app->PageChange = kPageChangeTab;
  HistoryReset();
}

namespace {

bool VariableInRange(UINT32 varIndex) {
  return varIndex < GetVariableCount();
}

void NoteResetRequired(const CONTROL_OBJECT *control) {
  if (control != nullptr && (control->ControlInfo.Flags & kControlFlagResetRequired) != 0) gResetRequired = TRUE;
}

}  // namespace

void FrameValueChangedCallback(VOID *, VOID *Object, VOID *Cookie) {
  auto *record = static_cast<CALLBACK_VALUE_DATA *>(Cookie);
  if (record == nullptr || !VariableInRange(record->VarIndex)) return;
  SetCachedValue(record->VarIndex, record->Offset, record->Width, record->Value);
  if (record->VarIndex == kVarLanguage)
    SetCachedValueQuiet(record->VarIndex, record->Offset, record->Width, record->Value);
  NoteResetRequired(static_cast<CONTROL_OBJECT *>(Object));
}

void FramePasswordChangedCallback(VOID *, VOID *Object, VOID *Cookie) {
  auto *record = static_cast<CALLBACK_VALUE_DATA *>(Cookie);
  auto *control = static_cast<CONTROL_OBJECT *>(Object);
  if (record == nullptr || control == nullptr || !VariableInRange(record->VarIndex)) return;
  auto *text = static_cast<CHAR16 *>(record->Value);
  // A drive password lives on the drive alone: a refusal is shown and nothing is stored, so the page never
  // claims a password the drive does not have. Only a question that is no drive's (EFI_UNSUPPORTED) goes on.
  auto setHdd = &SetHddPassword;
  const EFI_STATUS drive = setHdd != nullptr ? setHdd(&control->ControlInfo, text) : EFI_UNSUPPORTED;
  if (!EFI_ERROR(drive)) return;
  if (drive != EFI_UNSUPPORTED) {
    ShowInvalidPassword();
    return;
  }
  if (record->VarIndex == kVarDriveSecurity) return;
  if (!IsEnginePasswordControl(&control->ControlInfo)) {
    SetCachedValue(record->VarIndex, record->Offset, record->Width, text);
    NoteResetRequired(control);
    return;
  }
  // An engine password is stored scrambled only; without the scramble nothing is stored.
  auto encode = &EncodePassword;
  if (encode == nullptr || text == nullptr) return;
  CHAR16 *encoded = encode(text, record->Width);
  if (encoded == nullptr) return;
  SetCachedValue(record->VarIndex, record->Offset, record->Width, encoded);
  if (encoded != text) {
    WipeBytes(encoded, record->Width);
    FreePoolAndNull(&encoded);
  }
  NoteResetRequired(control);
}
