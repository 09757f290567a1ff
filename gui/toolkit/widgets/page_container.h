// CPageContainer (control type 2001): the container of a page or a panel. It moves the focus among
// its children by a navigation mode, reports the keys nobody took and its page timer to its item's
// event handler, and can slide a page in from the right over 400 ms or fade it out.
// CVornSetupPageContainer (control type 2011) frames the Advanced Mode pages: Left and Right go to
// its tab bar, and it tells its item which page took the focus.
#pragma once

#include "gui/toolkit/animation.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/timer_service.h"
#include "gui/toolkit/widgets/screen_state.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "uefi/base.h"

inline constexpr UINT32 ATTR_NAVIGATION_MODE = 353;
inline constexpr UINT32 ATTR_PAGE_TIMER = 354;
inline constexpr UINT32 ATTR_CLIP_CHILDREN = 405;

// Navigation modes (attribute 353).
inline constexpr INT32 kNavigateWrapAll = 0;
inline constexpr INT32 kNavigatePassOn = 1;   // at either end the code goes to the enclosing container
inline constexpr INT32 kNavigateRow = 2;      // Left and Right only, Tab cycles
inline constexpr INT32 kNavigateDownOut = 3;  // Down goes to the enclosing container, Up is dropped
inline constexpr INT32 kNavigateUpOut = 4;    // Up goes to the enclosing container, Down is dropped
inline constexpr INT32 kNavigateVerticalOut = 5;
inline constexpr INT32 kNavigateNoVertical = 6;
inline constexpr INT32 kNavigateForwardAll = 7;  // every code goes to the enclosing container
inline constexpr INT32 kNavigateFrame = 8;

// A page asks for a repaint of the whole page element.
inline constexpr UINT32 NOTIFY_REPAINT_PAGE = 0x10009;

class CPageContainer : public CControl {
 public:
  static constexpr UINT32 kSlideMs = 400;
  static constexpr UINT32 kSlideCookie = 1;
  static constexpr INT32 kNoPreset = -1;

  explicit CPageContainer(CElement *parent);
  ~CPageContainer() override;

  bool OnKey(UINT32 action) override;
  void OnTimer(UINT32 id) override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return GetElement(); }

  // Slides the page in from one page width to the right to where it first came to rest; with the
  // fade-out flag it fades the page out and hides it instead.
  void StartSlideIn();
  // Ends a slide or fade at once, as its last step would.
  void FinishSlide();
  bool IsSliding() const { return sliding; }

  INT32 targetX = 0, targetY = 0;
  INT32 presetX = kNoPreset, presetY = kNoPreset;
  INT32 pageStartX = 0, pageStartY = 0, pageEndX = 0, pageEndY = 0;
  INT32 navigationMode = kNavigatePassOn;
  bool sliding = false;
  bool fadeOut = false;
  UINT32 pageTimerId = 0;  // 0: none; kNoTimer when the timer service had none free
  CAnimation pageSlide{kSlideMs, EaseInCubic, this, kSlideCookie};

 protected:
  void Started(UINT32 cookie) override;
  void Finished(UINT32 cookie) override;
  void Step(UINT32 cookie, double value) override;
  // The child that last reported the focus, when it is still a child of the main element.
  CElement *FocusLink();
  // A child's first (forward) or last focusable element at or below it; null for a hidden child.
  static CElement *FocusableIn(CElement *child, bool forward);
  // Scans the siblings after (before) the focus link for a child with a focusable element and
  // focuses it; with wrap the scan continues from the other end, the link itself last.
  bool ScanAndFocus(bool forward, bool wrap);
  void TakeFocusIn(bool updateSelection, UINTN argument);
  void StopPageTimer();

 private:
  class PageTimer : public CTimerCallback {
   public:
    explicit PageTimer(CPageContainer *owner) : owner_(owner) {}
    void OnTimerCallback() override;

   private:
    CPageContainer *owner_;
  };

  bool ReportKey(UINT32 action);
  bool KeyReportedBelow();
  bool WrapsAtTop();
  void NavigateGrid(UINT32 code, UINTN argument);
  void NavigateOther(UINT32 code, UINTN argument);

  PageTimer pageTimer_{this};
};

class CVornSetupPageContainer : public CPageContainer {
 public:
  explicit CVornSetupPageContainer(CElement *parent);

  bool OnKey(UINT32) override { return false; }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;

 private:
  CElement *TabBar();
};
