// The frames of a text-mode page: six fixed rectangles of the text screen (title, menu bar, the
// content with the page's questions, item help, key help, version line). A frame owns its
// controls, lays them out top to bottom, keeps a window of visible controls with a scroll bar,
// moves the focus with the cursor and page keys and passes actions on. Beside it: the layout
// tables of the two text sizes and the change callbacks that the control registry installs.
#pragma once

#include <cstddef>

#include "engine/core/controls/control.h"
#include "setup_data.h"
#include "uefi/base.h"

// Frame kinds.
inline constexpr UINT32 kFrameKindContent = 0;
inline constexpr UINT32 kFrameKindTitle = 1;
inline constexpr UINT32 kFrameKindHelp = 2;
inline constexpr UINT32 kFrameKindKeyHelp = 3;
inline constexpr UINT32 kFrameKindMenu = 4;
inline constexpr UINT32 kFrameKindVersion = 5;
inline constexpr UINT32 kFrameKindEmpty = 7;  // accepted and left empty

struct FRAME_LAYOUT {
  UINT32 Kind;
  UINT8 Visible;
  UINT8 Border;  // 1: a one-cell margin inside the rectangle
  UINT8 Reserved0[2];
  UINT8 Width;
  UINT8 Height;
  UINT8 Top;
  UINT8 Left;
  UINT8 Foreground;
  UINT8 Background;
  UINT8 Reserved1[6];
};
static_assert(sizeof(FRAME_LAYOUT) == 20 && offsetof(FRAME_LAYOUT, Width) == 8);

inline constexpr UINTN kFramesPerPage = 6;
extern const FRAME_LAYOUT gFrameLayout80x24[kFramesPerPage];
extern const FRAME_LAYOUT gFrameLayout100x31[kFramesPerPage];
// The active table: 80 x 24 until PrepareTextLayout finds a 100-column screen.
extern const FRAME_LAYOUT *gActiveFrameLayout;

// Layout constants of the question rows.
extern UINT16 gScrollGutter;   // content controls are Width - gScrollGutter - 2 wide
extern UINT16 gPromptColumns;  // where a question's value starts, counted from its Left
extern UINT16 gPromptMargin;   // taken off the prompt width when it is wrapped for the height
inline constexpr UINT16 kDefaultScrollGutter = 2;
inline constexpr UINT16 kPromptColumnsNarrow = 24;
inline constexpr UINT16 kPromptColumnsWide = 37;
inline constexpr UINT16 kDefaultPromptMargin = 2;

inline constexpr UINT32 kNoFocus = 0xFFFFFFFF;

struct FRAME_OBJECT : ROOT_OBJECT {
  FRAME_LAYOUT Layout;
  UINT32 PageId;
  UINT32 ControlCount;
  UINT32 Focus;  // kNoFocus when none
  CONTROL_OBJECT **Controls;
  CHAR16 *BlankLine;  // Width blanks, only for pages other than 0
  UINT8 ScrollBarShown;
  UINT32 FirstVisible;
  UINT32 LastVisible;
};

extern CONTROL_METHODS gFrameMethods;

// Slot 6 of the frame class, also reachable directly.
EFI_STATUS FrameAddControl(FRAME_OBJECT *Frame, CONTROL_INFO *Record);
BOOLEAN FrameSetFocus(FRAME_OBJECT *Frame, UINT32 Index);
EFI_STATUS FrameMoveFocus(FRAME_OBJECT *Frame, BOOLEAN Up);
EFI_STATUS FramePageUp(FRAME_OBJECT *Frame);
EFI_STATUS FramePageDown(FRAME_OBJECT *Frame);
// Recomputes FirstVisible backward from LastVisible (Backward TRUE) or LastVisible forward.
void FrameComputeVisibleRange(FRAME_OBJECT *Frame, BOOLEAN Backward);
EFI_STATUS FrameFillByKind(FRAME_OBJECT *Frame, UINT32 Kind, PAGE_INFO *Page);
EFI_STATUS FrameLoadPageControls(FRAME_OBJECT *Frame, PAGE_INFO *Page);
EFI_STATUS FrameAddFixedMemo(FRAME_OBJECT *Frame, UINT32 Kind);
// A label row from a template {0, 0, prompt, help, 0}; Count grows by one on success.
EFI_STATUS FrameAddTextControl(FRAME_OBJECT *Frame, const UINT8 *Template, UINT32 *Count, BOOLEAN *FocusGiven);
// Selects the text mode and the layout of its size; the status of the mode selection.
EFI_STATUS PrepareTextLayout();

// The focused control of a frame, or NULL.
CONTROL_OBJECT *FrameFocusedControl(const FRAME_OBJECT *Frame);
// The width a control of this frame is laid out at: the whole row in the menu bar, else less the
// scroll gutter and a margin.
inline UINT16 FrameControlWidth(const FRAME_OBJECT *Frame) {
  if (Frame->Layout.Kind == kFrameKindMenu) return Frame->Layout.Width;
  const UINT16 taken = gScrollGutter + 2;
  return Frame->Layout.Width > taken ? Frame->Layout.Width - taken : 1;
}

// The change callbacks of the control registry (Container: the frame).
void FrameSwitchTabCallback(VOID *Container, VOID *Object, VOID *Cookie);
void FrameGoToPageCallback(VOID *Container, VOID *Object, VOID *Cookie);
void FrameValueChangedCallback(VOID *Container, VOID *Object, VOID *Cookie);
void FramePasswordChangedCallback(VOID *Container, VOID *Object, VOID *Cookie);

// Engine strings of the built-in entries of page 0 and the version line.
inline constexpr UINT16 kStrVersionLine = 4;
