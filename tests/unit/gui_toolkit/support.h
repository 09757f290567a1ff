// What the toolkit's tests share: a GUI session on the fake UEFI (a screen-sized opaque root attached
// to the compositor and the router, the fake's graphics output as the screen, a virtual clock), and
// a view that records the events it gets and can run a test's handler in the middle of one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/view.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace gui_test {

inline constexpr UINT32 kBackground = 0xFF102030;

// Records "name x y" for pointer events and plain names for the others.
class RecordingView : public CView {
 public:
  explicit RecordingView(std::vector<std::string> *log, std::string name) : log_(log), name_(std::move(name)) {}

  void OnPointerDown(int32_t x, int32_t y, UINT32, CElement *) override { Log("down", x, y); }
  void OnPointerUp(int32_t x, int32_t y, UINT32, CElement *) override { Log("up", x, y); }
  void OnPointerUpOutside(int32_t x, int32_t y, UINT32, CElement *) override { Log("upElsewhere", x, y); }
  void OnClick(int32_t x, int32_t y, UINT32, CElement *) override {
    Log("click", x, y);
    if (onClick) onClick();
  }
  void OnThirdButton(int32_t x, int32_t y, UINT32, CElement *) override { Log("third", x, y); }
  void OnDrag(int32_t x, int32_t y, UINT32, CElement *) override { Log("drag", x, y); }
  void OnPointerHover(int32_t x, int32_t y, UINT32, CElement *) override { Log("hover", x, y); }
  void OnPointerLeave(int32_t x, int32_t y, UINT32, CElement *) override { Log("leave", x, y); }
  bool OnKey(UINT32 action) override {
    log_->push_back(name_ + " key " + std::to_string(action));
    return action == consumes;
  }
  void OnFocus() override {
    log_->push_back(name_ + " focus");
    if (onFocus) onFocus();
  }
  void OnBlur() override {
    log_->push_back(name_ + " blur");
    if (onBlur) onBlur();
  }
  void Paint(gfx::Canvas &canvas) override {
    if (paintColour == 0) return;
    gfx::Paint paint;
    paint.SetColor(paintColour);
    canvas.DrawRect(gfx::Rect::FromXYWH(2, 2, 6, 6), paint);
  }

  UINT32 consumes = 0xFFFFFFFF;
  UINT32 paintColour = 0;
  std::function<void()> onClick;
  std::function<void()> onFocus;
  std::function<void()> onBlur;

 private:
  void Log(const char *what, int32_t x, int32_t y) {
    log_->push_back(name_ + " " + what + " " + std::to_string(x) + " " + std::to_string(y));
  }
  std::vector<std::string> *log_;
  std::string name_;
};

// The fake's graphics output as the screen, and a screen-sized opaque root with that fill (none for
// 0) attached to the compositor and the router. The caller releases the root.
CElement *AttachScreenRoot(fake_uefi::FakeUefi &uefi, UINT32 fill);

// The share of the screen, sampled every fourth pixel on both axes, whose colour is not the ground's:
// how much a picture test drew.
double SampledShareUnlike(fake_uefi::Graphics &display, UINT32 ground);

// A GUI session on a fresh fake machine; everything it made is gone again at the end.
class Session {
 public:
  Session();
  ~Session();

  // An element under a parent (the root when null) at x, y of w x h, filled with a colour.
  CElement *Add(CElement *parent, INT32 x, INT32 y, INT32 w, INT32 h, UINT32 fill = 0);
  // A recording view bound to the element; the element owns it.
  RecordingView *Bind(CElement *element, const std::string &name);
  // Runs passes until no phase is requested (at most a few).
  void Settle();

  fake_uefi::FakeUefi uefi;
  CGuiManager &manager = CGuiManager::Instance();
  CCompositor &compositor = CCompositor::Instance();
  CPointerRouter &router = CPointerRouter::Instance();
  CElement *root = nullptr;
  std::vector<std::string> log;
  static UINT64 clockMs;
};

}  // namespace gui_test
