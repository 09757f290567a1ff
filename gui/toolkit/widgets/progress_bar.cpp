// The animated image, the progress bar and the gauge.
#include "gui/toolkit/widgets/progress_bar.h"

#include <cstring>
#include <span>

#include "gfx/paint.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/value_support.h"

namespace {

constexpr UINT32 kSixFrameCount = 6;
constexpr UINT32 kTenFrameCount = 10;

// Up to `width` bytes of a value as an unsigned number, never past the value's end.
UINT64 ReadUnsigned(const void *value, UINTN size, UINTN width) {
  if (value == nullptr) return 0;
  const UINTN count = size < width ? size : width;
  UINT64 number = 0;
  const auto *bytes = static_cast<const UINT8 *>(value);
  for (UINTN i = count; i-- > 0;) number = (number << 8) | bytes[i];
  return number;
}

}  // namespace

// --- CAnimatedImage -------------------------------------------------------------------------------

CAnimatedImage::CAnimatedImage(CElement *parent) : CControl(parent) {
  cycle_.record.loop = true;
  cycle_.record.pingPong = true;
}

CAnimatedImage::~CAnimatedImage() {
  cycle_.Stop();
}

void CAnimatedImage::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
}

void CAnimatedImage::SetSpeed(UINT32 mode) {
  constexpr UINT32 kFast = 33, kSlow = 500, kMedium = 62;
  switch (mode) {
    case 0:
      cycle_.record.duration = kFast;
      series = kSixFrames;
      break;
    case 1:
      cycle_.record.duration = kFast;
      series = kTenFrames;
      break;
    case 2:
    case 3:
      cycle_.record.duration = kFast;
      break;
    case 4:
      cycle_.record.duration = kSlow;
      break;
    case 5:
      cycle_.record.duration = kMedium;
      break;
    default:
      break;
  }
}

void CAnimatedImage::SetRunning(bool run) {
  running_ = run;
  if (run) {
    cycle_.Start();
  } else {
    cycle_.Stop();
  }
  GetElement()->MarkDirty();
}

UINT16 CAnimatedImage::CurrentImageId() const {
  if (stillImageId != 0) return stillImageId;
  const UINT32 frames = series == kTenFrames ? kTenFrameCount : kSixFrameCount;
  const UINT32 frame = frameCounter_ % frames;
  return static_cast<UINT16>((series == kTenFrames ? kImageFanTenFirst : kImageFanSixFirst) - frame);
}

void CAnimatedImage::Started(UINT32 cookie) {
  if (cookie != kCycleCookie) CControl::Started(cookie);
}

void CAnimatedImage::Step(UINT32 cookie, double value) {
  if (cookie != kCycleCookie) CControl::Step(cookie, value);
}

void CAnimatedImage::Finished(UINT32 cookie) {
  if (cookie != kCycleCookie) {
    CControl::Finished(cookie);
    return;
  }
  const UINT32 frames = series == kTenFrames ? kTenFrameCount : kSixFrameCount;
  frameCounter_ = (frameCounter_ + 1) % frames;
  GetElement()->MarkDirty();
}

void CAnimatedImage::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
  // A picture that cannot be had, and no placeholder either, draws nothing.
  const gfx::Bitmap *picture = GetBitmapByIdOrGuid(GetPlaceholderBitmap(), imageSlots[0].set, CurrentImageId());
  if (picture == nullptr || picture->IsEmpty()) return;
  CElement *main = GetElement();
  gfx::Paint paint;
  paint.SetAntiAlias(true);
  canvas.Save();
  canvas.DrawBitmapRect(
      *picture, nullptr,
      gfx::Rect::FromXYWH(0, 0, static_cast<float>(main->GetWidth()), static_cast<float>(main->GetHeight())), &paint);
  canvas.Restore();
}

// --- CProgressBar ---------------------------------------------------------------------------------

CProgressBar::CProgressBar(CElement *parent) : CControl(parent) {
  bar_ = CElement::Create(content_);
  bar_->SetX(1);
  bar_->SetY(1);
  bar_->SetWidth(2);
  bar_->SetVisible(true);
  GetElement()->SetFillColour(kTrackColour);
}

void CProgressBar::OnWidthChanged() {
  CControl::OnWidthChanged();
  bar_->SetWidth(content_->GetWidth() - 1);
}

void CProgressBar::OnHeightChanged() {
  CControl::OnHeightChanged();
  bar_->SetHeight(content_->GetHeight() - 2);
}

void CProgressBar::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == ATTR_FILL_COLOR) bar_->SetFillColour(mainFill);
  }
}

// The product is taken in 64 bits and the share held at 100 %, so a large value fills the bar and
// never wraps it to a short one.
void CProgressBar::SetValue(void *value, UINTN size, UINT32 maximum) {
  CControl::SetValue(value, size);
  if (Value() == nullptr) return;
  bar_->SetVisible(true);
  const UINT64 m = maximum != 0 ? maximum : kDefaultMaximum;
  UINT64 p = ReadUnsigned(Value(), ValueSize(), sizeof(UINT32)) * 100 / m;
  if (p > 100) p = 100;
  INT32 track = GetElement()->GetWidth() - 2;
  if (track < 0) track = 0;
  bar_->SetWidth(static_cast<INT32>(static_cast<UINT64>(track) * p / 100));
  bar_->SetFillColour(kBarColour);
}

// --- CGauge ---------------------------------------------------------------------------------------

CGauge::CGauge(CElement *parent) : CControl(parent) {
  needleA_ = CElement::Create(content_);
  needleB_ = CElement::Create(content_);
  for (CElement *needle : {needleA_, needleB_}) {
    needle->SetPivotX(kPivot);
    needle->SetPivotY(kPivot);
  }
  label_ = Ref<CTextLabel>::Adopt(new CTextLabel(content_));
  label_->fontSize = kValueFontSize;
  CElement *element = label_->GetElement();
  element->SetForeColour(kUndressedText);
  element->SetAutoSize(true);
  element->SetHorizontalAlignment(kAlignCenter);
  valueText_ = PoolPtr<CHAR16>(AllocateZeroed<CHAR16>(2 * sizeof(CHAR16)).release());
  if (valueText_) {
    valueText_.get()[0] = u'0';
    label_->SetText(valueText_.get(), 1);
  }
}

CGauge::~CGauge() {
  if (label_) label_->SetText(nullptr, 0);
}

void CGauge::OnWidthChanged() {
  CControl::OnWidthChanged();
  for (CElement *needle : {needleA_, needleB_}) {
    needle->SetWidth(content_->GetWidth());
    needle->SetPivotX(kPivot);
  }
  label_->GetElement()->SetX(static_cast<INT32>(content_->GetWidth() * 0.57));
}

void CGauge::OnHeightChanged() {
  CControl::OnHeightChanged();
  for (CElement *needle : {needleA_, needleB_}) {
    needle->SetHeight(content_->GetHeight());
    needle->SetPivotY(kPivot);
  }
  label_->GetElement()->SetY(static_cast<INT32>(content_->GetHeight() * 0.57));
}

void CGauge::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *main = GetElement();
  auto show = [](CElement *element, const std::optional<EFI_GUID> &guid) {
    if (!guid) return;
    element->SetShowImage(true);
    element->SetImageById(*guid, 0);
  };
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    switch (node->Id) {
      case ATTR_GAUGE_DIAL_IMAGE:
        dial_ = widgets::AttributeGuid(*node);
        show(main, dial_);
        break;
      case ATTR_GAUGE_NEEDLE_A_IMAGE:
        needleAImage_ = widgets::AttributeGuid(*node);
        show(needleA_, needleAImage_);
        break;
      case ATTR_GAUGE_NEEDLE_B_IMAGE:
        needleBImage_ = widgets::AttributeGuid(*node);
        show(needleB_, needleBImage_);
        break;
      case ATTR_GAUGE_START_ANGLE:
        startAngle_ = static_cast<INT32>(widgets::AttributeNumber(*node));
        startAngleF_ = static_cast<float>(startAngle_);
        break;
      case ATTR_GAUGE_END_ANGLE:
        endAngle_ = static_cast<INT32>(widgets::AttributeNumber(*node));
        endAngleF_ = static_cast<float>(endAngle_);
        break;
      default:
        break;
    }
  }
}

// Only the value's own bytes are read (a one-byte value is one byte), and the number is widened
// before the formatter reads it by the display style.
void CGauge::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  const UINT16 v = static_cast<UINT16>(ReadUnsigned(Value(), ValueSize(), sizeof(UINT16)));
  const double angle = (endAngle_ - startAngle_) * static_cast<double>(v) / kFullScale + startAngle_ + 90.0;
  needleA_->SetRotation(static_cast<INT32>(angle));
  needleB_->SetRotation(static_cast<INT32>(angle));
  UINT64 wide = v;
  if (ValueSize() == 1 && displayStyle == DISPLAY_STYLE_INT8) {
    // The byte's sign spreads over the wider number.
    const INT64 byte = v & 0xFF;
    const INT64 signedByte = (byte & 0x80) != 0 ? byte - 0x100 : byte;
    wide = static_cast<UINT64>(signedByte);
  }
  UINT8 bytes[sizeof(UINT64)];
  std::memcpy(bytes, &wide, sizeof(bytes));
  PoolPtr<CHAR16> text = ValueTextFormatter(std::span<const UINT8>(bytes, sizeof(bytes)), displayStyle, numberFormat_);
  if (!text) return;
  label_->SetText(text.get(), static_cast<INT32>(TextChars(text.get())));
  valueText_ = static_cast<PoolPtr<CHAR16> &&>(text);
}

// The number records of the item tree (edit_data.h) carry the display flag byte after the range.
void CGauge::SetData(void *data) {
  CControl::SetData(data);
  if (data == nullptr) return;
  if (displayStyle < DISPLAY_STYLE_INT8 || displayStyle > DISPLAY_STYLE_INT64) return;
  UINT32 style = 0;
  std::memcpy(&style, data, sizeof(style));
  switch (style) {
    case EDIT_STYLE_INT8:
    case EDIT_STYLE_UINT8:
      numberFormat_ = static_cast<const EDIT_NUMBER8_DATA *>(data)->Format;
      return;
    case EDIT_STYLE_INT16:
    case EDIT_STYLE_UINT16:
      numberFormat_ = static_cast<const EDIT_NUMBER16_DATA *>(data)->Format;
      return;
    case EDIT_STYLE_INT32:
    case EDIT_STYLE_UINT32:
      numberFormat_ = static_cast<const EDIT_NUMBER32_DATA *>(data)->Format;
      return;
    case EDIT_STYLE_INT64:
    case EDIT_STYLE_UINT64:
      numberFormat_ = static_cast<const EDIT_NUMBER64_DATA *>(data)->Format;
      return;
    default:
      return;  // another record leaves the format as it was
  }
}

void CGauge::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
  CElement *main = GetElement();
  const float w = static_cast<float>(main->GetWidth());
  const float h = static_cast<float>(main->GetHeight());
  const float cx = w / 2, cy = h / 2;
  const float r = h * (1.0f - kTickRadiusFactor) * 0.5f;
  const float span = endAngleF_ - startAngleF_;
  gfx::Paint tick;
  tick.SetAntiAlias(true);
  gfx::Paint number;
  number.SetAntiAlias(true);
  number.SetTypeface(SelectTypeface(nullptr));
  number.SetTextSize(static_cast<float>(kNumberSize));
  number.SetColor(kNumberColour);
  canvas.Save();
  canvas.Rotate(90.0f, cx, cy);
  canvas.Rotate(startAngleF_, cx, cy);
  double n = 0;
  // Whole minor steps from the start angle up to the end angle, counted, not summed.
  const INT32 stepCount = span >= 0 ? static_cast<INT32>(span / kMinorStep) + 1 : 0;
  for (INT32 step = 0; step < stepCount; ++step) {
    const float u = startAngleF_ + static_cast<float>(step) * kMinorStep;
    const float along = u - startAngleF_;
    const float steps = along / kMajorStep;
    if (steps != static_cast<float>(static_cast<INT32>(steps))) {
      tick.SetStrokeWidth(kMinorTickWidth);
      tick.SetColor(kMinorTickColour);
      canvas.DrawLine(cx, r, cx, r + kMinorTickLength, tick);
    } else {
      tick.SetStrokeWidth(kMajorTickWidth);
      tick.SetColor(kMajorTickColour);
      canvas.DrawLine(cx, r, cx, r + kMajorTickLength, tick);
      const bool fullCircleEnd = u == endAngleF_ && span == 360.0f;
      if (!fullCircleEnd) {
        CHAR16 digits[kNumberTextChars];
        Int64ToDecimalText(static_cast<INT64>(n), digits);
        const INT32 count = static_cast<INT32>(TextChars(digits));
        float x = (w - static_cast<float>(count) * static_cast<float>(kNumberSize) / 2.0f) / 2.0f;
        const float y = r + kMajorTickLength + 20.0f;
        for (INT32 i = 0; i < count; ++i) {
          canvas.DrawGlyph(digits[i], x, y, number);
          x += static_cast<float>(MeasureTextWidth(&digits[i], &digits[i] + 1, number));
        }
      }
      // A dial without a span has one number only.
      if (span > 0) n += kFullScale * kMajorStep / span;
    }
    canvas.Rotate(kMinorStep, cx, cy);
  }
  canvas.Restore();
}
