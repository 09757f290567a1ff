// The shared bar buttons: tooltips, pop-ups below their button, and the FAQ pop-up.
#include "gui/frontend/bar_buttons.h"

#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/fans/dfan_page.h"
#include "gui/frontend/frame_calls.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/item_binding.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_label.h"

namespace {

// --- Strings of the tooltips (the engine's own package) ----------------------------------------
constexpr UINT32 kStrSearchTip = 194;
constexpr UINT32 kStrLanguageTip = 525;
constexpr UINT32 kStrLightingTip = 551;

// --- Geometry of the tooltips and pop-ups ---------------------------------------------------------
constexpr INT32 kTipW = 115;
constexpr INT32 kTipH = 25;
constexpr INT32 kTipBelow = 32;
constexpr INT32 kTipEdgeInset = 125;
constexpr INT32 kLightingTipW = 295;
constexpr INT32 kLightingTipH = 200;
constexpr INT32 kLightingTipLeft = 300;
constexpr INT32 kPopupBelowGap = 3;

UINT32 PointerEvent(void *event) {
  return event == nullptr ? ~0u : *static_cast<const UINT32 *>(event);
}

// A pop-up or page that a bar button opened lies over the screen: the pointer still resting on the
// button enters it again once the click is done, and its tooltip must not come up over what opened.
bool ScreenInFront(ITEM_NODE *screen) {
  return screen != nullptr && gActiveItemTree == screen;
}

// The shared tooltip: text from the engine's package, placed and raised. The box is sized before
// the text goes in, so that a text that wraps in its width makes the box taller instead of running
// out below it.
void ShowTooltip(UINT32 stringId, INT32 x, INT32 y, INT32 width, INT32 height) {
  CToolTip *tip = CDesktop::Instance().tooltip;
  if (tip == nullptr) return;
  CElement *element = tip->GetElement();
  element->SetX(x);
  element->SetY(y);
  element->SetWidth(width);
  element->SetHeight(height);
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, static_cast<UINT16>(stringId), nullptr);
  tip->SetText(text != nullptr ? text : u"");
  FreePoolAndNull(&text);
  if (element->GetHeight() < height) element->SetHeight(height);
  element->SetVisible(true);
  element->Raise();
}

CElement *ItemElement(ITEM_NODE *screen, ITEM_DESCRIPTOR *item) {
  ITEM_NODE *node = screen != nullptr ? FindNodeByDescriptor(item, screen) : nullptr;
  return node != nullptr ? NodeElement(node) : nullptr;
}

// A pop-up opened from a bar button sits just below it, at its left edge.
void PlaceBelow(ITEM_NODE *screen, ITEM_DESCRIPTOR *button, ITEM_NODE *popup) {
  CElement *anchor = ItemElement(screen, button);
  CElement *element = popup != nullptr ? NodeElement(popup) : nullptr;
  if (anchor == nullptr || element == nullptr) return;
  element->SetX(anchor->GetAbsoluteX());
  element->SetY(anchor->GetAbsoluteY() + anchor->GetHeight() + kPopupBelowGap);
}

}  // namespace

BOOLEAN PlaceBarTooltip(INT32 x, INT32 y, INT32 screenWidth, INT32 screenHeight, BOOLEAN fitAtEdge, INT32 *tipX,
                        INT32 *tipY) {
  const bool fitsBelow = y + kTipBelow + kTipH < screenHeight;
  const bool fits = x + kTipW < screenWidth && fitsBelow;
  if (!fits && !fitAtEdge) return FALSE;
  *tipX = fits ? x : screenWidth - kTipEdgeInset;
  // A button of the bottom bar has no room below the pointer: its tooltip stands as far above it,
  // on the screen, instead of past the screen's last line.
  *tipY = fitsBelow ? y + kTipBelow : y - kTipBelow;
  return TRUE;
}

void HideBarTooltip() {
  CToolTip *tip = CDesktop::Instance().tooltip;
  if (tip == nullptr) return;
  CElement *element = tip->GetElement();
  element->Lower();
  element->MarkDirty();
}

BOOLEAN BarButtonHover(ITEM_NODE *screen, void *event, UINT32 stringId, BOOLEAN fitAtEdge) {
  if (event == nullptr) return FALSE;
  const UINT32 code = PointerEvent(event);
  if (code == kPointerLeft) {
    HideBarTooltip();
  } else if (code == kPointerEntered && ScreenInFront(screen)) {
    const CGuiManager &manager = CGuiManager::Instance();
    const CDesktop &desktop = CDesktop::Instance();
    INT32 x = 0, y = 0;
    if (PlaceBarTooltip(static_cast<INT32>(manager.pointerX), static_cast<INT32>(manager.pointerY),
                        static_cast<INT32>(desktop.screenWidth), static_cast<INT32>(desktop.screenHeight), fitAtEdge,
                        &x, &y)) {
      ShowTooltip(stringId, x, y, kTipW, kTipH);
      // A tooltip above the pointer keeps its bottom edge where it was placed when its text wraps
      // to more lines, so that it grows upward, clear of the bar.
      CToolTip *tip = CDesktop::Instance().tooltip;
      if (tip != nullptr && y < static_cast<INT32>(manager.pointerY)) {
        tip->GetElement()->SetY(y + kTipH - tip->GetElement()->GetHeight());
      }
    }
  }
  return TRUE;
}

void BarSearchButton(ITEM_NODE *screen, void *event) {
  if (BarButtonHover(screen, event, kStrSearchTip, TRUE)) return;
  if (&OpenSearchPopup != nullptr) OpenSearchPopup();
}

void BarLanguageButton(ITEM_NODE *screen, ITEM_DESCRIPTOR *item, void *event) {
  if (BarButtonHover(screen, event, kStrLanguageTip, FALSE)) return;
  if (&OpenLanguagePopup != nullptr) PlaceBelow(screen, item, OpenLanguagePopup());
}

// The lighting tooltip is a large picture of the lighting zones, hung below the button towards the left.
void BarLightingButton(ITEM_NODE *screen, ITEM_DESCRIPTOR *item, void *event) {
  if (event != nullptr) {
    if (PointerEvent(event) == kPointerLeft) {
      HideBarTooltip();
    } else if (PointerEvent(event) == kPointerEntered && ScreenInFront(screen)) {
      if (CElement *button = ItemElement(screen, item)) {
        ShowTooltip(kStrLightingTip, button->GetAbsoluteX() - kLightingTipLeft,
                    button->GetAbsoluteY() + button->GetHeight() + kPopupBelowGap, kLightingTipW, kLightingTipH);
      }
    }
    return;
  }
  if (&OpenLedPopup != nullptr) PlaceBelow(screen, item, OpenLedPopup());
}

// The DFan page's own handler shows the button's tooltip on enter and opens the page on activation.
void BarDFanButton(ITEM_NODE *screen, ITEM_DESCRIPTOR *item, void *event) {
  if (PointerEvent(event) == kPointerEntered && !ScreenInFront(screen)) return;
  OpenDFanPage(item, event);
}

void BarFaqButton(ITEM_NODE *screen, ITEM_NODE *faq, ITEM_DESCRIPTOR *item, void *event) {
  if (faq == nullptr) return;
  if (event != nullptr) {
    CElement *element = NodeElement(faq);
    if (element == nullptr) return;
    if (PointerEvent(event) == kPointerEntered) element->Raise();
    if (PointerEvent(event) == kPointerLeft) element->Lower();
    return;
  }
  // Widgets made here are bound here too: the show below finds them and binds nothing, and an
  // unbound pop-up has no place or size.
  if (!NodeHasWidget(faq)) {
    CreateNodeWidgets(faq);
    RunNodePass(faq, kBindPass);
  }
  RefreshNodeStrings(faq);
  RaiseNodeState(faq, kNodeStateEditData);
  ShowItemTree(faq, nullptr);
  if (screen != nullptr) ShowItemTree(screen, item);
  // Showing the screen again hid the trees in front of it, the pop-up among them: it comes back over
  // the screen, which keeps the keyboard.
  if (CElement *element = NodeElement(faq)) {
    element->SetVisible(true);
    element->Raise();
    element->MarkDirty();
  }
}
