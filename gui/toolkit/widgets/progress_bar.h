// Display-only widgets that their owners drive: CAnimatedImage (a flip-book of fan pictures, or a
// still), CProgressBar (a value as the filled part of a bar) and CGauge (a dial with ticks and
// numbers whose two needles turn to the value).
#pragma once

#include <optional>

#include "data/theme/theme.h"
#include "gui/toolkit/animation.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/text_label.h"
#include "runtime/memory.h"
#include "uefi/base.h"

inline constexpr UINT32 CONTROL_TYPE_GAUGE = 1009;
inline constexpr UINT32 CONTROL_TYPE_PROGRESS_BAR = 1012;
inline constexpr UINT32 CONTROL_TYPE_ANIMATED_IMAGE = 1019;

inline constexpr UINT32 ATTR_GAUGE_DIAL_IMAGE = 514;
inline constexpr UINT32 ATTR_GAUGE_NEEDLE_A_IMAGE = 515;
inline constexpr UINT32 ATTR_GAUGE_NEEDLE_B_IMAGE = 516;
inline constexpr UINT32 ATTR_GAUGE_START_ANGLE = 517;
inline constexpr UINT32 ATTR_GAUGE_END_ANGLE = 518;

// Fan pictures of the GUI image set: two flip-books, played from the highest id down, and stills.
inline constexpr UINT16 kImageFanSixFirst = 1844;  // ... 1839
inline constexpr UINT16 kImageFanTenFirst = 1854;  // ... 1845
inline constexpr UINT16 kImageFanStopped = 1837;
inline constexpr UINT16 kImagePump = 2585;

class CAnimatedImage final : public CControl {
 public:
  static constexpr UINT32 kDefaultCycleMs = 50;
  static constexpr UINT32 kCycleCookie = 2;
  enum Series : UINT32 { kSixFrames = 0, kTenFrames = 1 };

  explicit CAnimatedImage(CElement *parent);
  ~CAnimatedImage() override;

  void Paint(gfx::Canvas &canvas) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override { return GetElement(); }

  // 0 and 1: 33 ms with the six- or ten-frame series; 2, 3: 33 ms; 4: 500 ms; 5: 62 ms; others keep it.
  void SetSpeed(UINT32 mode);
  void SetRunning(bool run);

  // The picture the next paint shows.
  UINT16 CurrentImageId() const;
  UINT32 CycleMs() const { return cycle_.record.duration; }
  UINT32 FrameCounter() const { return frameCounter_; }
  bool Running() const { return running_; }

  UINT16 stillImageId = 0;  // set by the owner page; 0 plays the frames
  UINT32 series = kSixFrames;

 protected:
  void Started(UINT32 cookie) override;
  void Finished(UINT32 cookie) override;
  void Step(UINT32 cookie, double value) override;

 private:
  CAnimation cycle_{kDefaultCycleMs, EaseLinear, this, kCycleCookie};
  bool running_ = false;
  UINT32 frameCounter_ = 0;
};

class CProgressBar final : public CControl {
 public:
  static constexpr UINT32 kTrackColour = 0xFFFFFFFF;
  // The filled part marks progress, so it wears the theme's accent whatever the track's colour.
  static constexpr UINT32 kBarColour = theme::Accent;
  static constexpr UINT32 kDefaultMaximum = 100;

  explicit CProgressBar(CElement *parent);

  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  // The binding passes no maximum: a maximum of 0 means out of 100.
  void SetValue(void *value, UINTN size) override { SetValue(value, size, 0); }
  void SetValue(void *value, UINTN size, UINT32 maximum);
  CElement *GetInnerElement() override { return GetElement(); }

  CElement *Bar() const { return bar_; }

 private:
  CElement *bar_ = nullptr;
};

class CGauge final : public CControl {
 public:
  static constexpr double kFullScale = 900.0;
  static constexpr INT32 kPivot = 100;
  static constexpr INT32 kMajorTickWidth = 3, kMajorTickLength = 8;
  static constexpr INT32 kMinorTickWidth = 2, kMinorTickLength = 5;
  static constexpr INT32 kNumberSize = 10;
  static constexpr INT32 kValueFontSize = 18;  // the value in the gauge's middle
  static constexpr UINT32 kMajorTickColour = 0xFFD06515;
  static constexpr UINT32 kMinorTickColour = kUndressedText;
  static constexpr UINT32 kNumberColour = kUndressedText;
  static constexpr float kMajorStep = 30.0f, kMinorStep = 6.0f, kTickRadiusFactor = 0.8f;

  explicit CGauge(CElement *parent);
  ~CGauge() override;

  void Paint(gfx::Canvas &canvas) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetData(void *data) override;
  CElement *GetInnerElement() override { return GetElement(); }

  CElement *NeedleA() const { return needleA_; }
  CElement *NeedleB() const { return needleB_; }
  CTextLabel *ValueLabel() const { return label_.Get(); }
  INT32 StartAngle() const { return startAngle_; }
  INT32 EndAngle() const { return endAngle_; }
  UINT8 NumberFormat() const { return numberFormat_; }

 private:
  CElement *needleA_ = nullptr;
  CElement *needleB_ = nullptr;
  Ref<CTextLabel> label_;
  PoolPtr<CHAR16> valueText_;
  std::optional<EFI_GUID> dial_, needleAImage_, needleBImage_;
  INT32 startAngle_ = 0, endAngle_ = 0;
  float startAngleF_ = 0, endAngleF_ = 0;
  UINT8 numberFormat_ = 0;
};
