// Text labels, the tooltip, the mouse cursor and the desktop.
#include "gui/toolkit/text_label.h"

#include <cstring>

#include "gfx/glyph_cache.h"
#include "gfx/mask_filter.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/file_stream_port.h"

namespace {

// A view of the caller's rows, read again for each paint a label builds, so a newly set table
// takes effect at the next layout or draw.
std::span<const TYPEFACE_ROW> gTypefaces;
// The face read from the port while no table is set. It is also the default typeface unless a
// caller set another; its stream (pool memory of the port) lives as long as it does.
gfx::Ref<gfx::Typeface> gBuiltinTypeface;

constexpr char16_t kDefaultTypefaceName[] = u"DroidSans.ttf";
// A glow style above this bound draws the text unblurred even when textBlur is set.
constexpr INT32 kMaxGlowStyle = kGlowInner;
constexpr UINT32 kTooltipFill = 0xFFFFFFFF;
constexpr UINT32 kTooltipText = 0xFF000000;
constexpr float kDesignScreenHeight = 768;

// A default typeface already set wins, whoever set it. A failure on the way returns null and
// caches nothing, so the next call tries the port again.
gfx::Ref<gfx::Typeface> BuiltinDefaultTypeface() {
  if (gfx::Typeface *current = gfx::DefaultTypeface()) return gfx::Ref<gfx::Typeface>::Share(current);
  // The opener's address is null when no definition is linked in, and calling it then would jump
  // to nowhere.
  if (&OpenPortFileStream == nullptr) return nullptr;
  gfx::Ref<gfx::Stream> stream = OpenPortFileStream(kDefaultTypefaceName);
  if (!stream) return nullptr;
  gBuiltinTypeface = gfx::Typeface::Make(stream);
  // Once this is the default, later calls return at the first line and don't open the stream
  // again.
  if (gBuiltinTypeface) gfx::SetDefaultTypeface(gBuiltinTypeface);
  return gBuiltinTypeface;
}

gfx::BlurStyle BlurStyleOf(INT32 glowStyle) {
  switch (glowStyle) {
    case kGlowSolid:
      return gfx::BlurStyle::kSolid;
    case kGlowOuter:
      return gfx::BlurStyle::kOuter;
    case kGlowInner:
      return gfx::BlurStyle::kInner;
    default:
      return gfx::BlurStyle::kNormal;
  }
}

}  // namespace

void SetTypefaceTable(std::span<const TYPEFACE_ROW> rows) {
  gTypefaces = rows;
}

void ReleaseTextResources() {
  // Strikes hold their typeface: they go first, so that the built-in face goes with the last reference.
  gfx::PurgeGlyphCaches();
  if (!gBuiltinTypeface) return;
  if (gfx::DefaultTypeface() == gBuiltinTypeface.Get()) gfx::SetDefaultTypeface(nullptr);
  gBuiltinTypeface = nullptr;
}

gfx::Ref<gfx::Typeface> SelectTypeface(const EFI_GUID *guid) {
  // Past this test the table has at least one row, which the front() below relies on.
  if (gTypefaces.empty()) return BuiltinDefaultTypeface();
  if (guid != nullptr) {
    for (const TYPEFACE_ROW &row : gTypefaces) {
      // The first match wins, so of two rows with the same GUID the later one is never used.
      if (std::memcmp(&row.Guid, guid, sizeof(EFI_GUID)) == 0) return row.Typeface;
    }
  }
  return gTypefaces.front().Typeface;
}

// --- CTextLabel -----------------------------------------------------------------------------------

CTextLabel::CTextLabel(CElement *parent) {
  auto *element = new CElement(parent);
  element->SetOwnerView(this);
  element->SetHasContent(true);
  // The parent is told last, when the element already has its view and its content flag.
  if (parent != nullptr) parent->NotifyChildAdded(element);
  paint_.SetColor(0xFF000000);
}

UINT8 CTextLabel::LayoutMode() const {
  if (multiLine) return wordBreak ? kLayoutLinesWords : kLayoutLinesChars;
  return wordBreak ? kLayoutOneLineWords : kLayoutOneLineChars;
}

// Size and Paint both take their paint from here, so a text is measured with the same font it is
// drawn with. A font size of zero or less leaves the size of paint_ as it is.
gfx::Paint CTextLabel::TextPaint() const {
  gfx::Paint paint = paint_;
  paint.SetAntiAlias(true);
  paint.SetTypeface(SelectTypeface(fontGuid));
  if (fontSize > 0) paint.SetTextSize(static_cast<float>(fontSize));
  // The element's colour replaces the black set in the constructor, which stays only for a label
  // without an element.
  if (const CElement *element = const_cast<CTextLabel *>(this)->GetElement()) paint.SetColor(element->GetForeColour());
  return paint;
}

void CTextLabel::SetText(const CHAR16 *text, INT32 length, UINT32 flags) {
  (void)flags;
  // A null text counts as empty whatever its length, so the layout never reads through it.
  if (length < 0 || text == nullptr) length = 0;
  if (length == 0 && textLength_ == 0) return;
  text_ = text;
  textLength_ = length;
  // This runs even for an unchanged pointer, so a caller that edits its buffer in place can call
  // again to have it measured. Nothing else calls Size: a new font size or margin shows at the
  // next draw but resizes the element only with the next SetText.
  Size();
}

// The element takes the size its auto-size flags ask for.
void CTextLabel::Size() {
  CElement *element = GetElement();
  if (element == nullptr) return;
  layout_.mode = LayoutMode();
  layout_.lineMultiplier = lineMultiplier;
  layout_.lineExtra = lineExtra;
  layout_.tabStop = static_cast<float>(tabStop);
  LayoutSetText(layout_, text_, textLength_, TextPaint());
  const INT32 wholeWidth = LayoutTextWidth(layout_);
  // Room for the shadow, which Paint shifts and blurs by shadowMargin - 2. The default margin of 4
  // adds 8 to an automatic width or height for a shift of 2.
  const INT32 grow = element->GetShadow() ? 2 * shadowMargin : 0;
  auto textHeightWithin = [&](INT32 width) {
    // Only the width matters here, as it decides where lines break. DrawText sets the real box
    // later.
    layout_.box = gfx::Rect::FromXYWH(0, 0, static_cast<float>(width), 0);
    return LayoutTextHeight(layout_);
  };
  // The first flag set wins: auto size, then auto height, then auto width. Auto size breaks lines
  // at the parent's width because the element's own is about to change. With a parent of 400,
  // horizontal margins of 10 and no insets, lines break at 380, and a text 150 wide gives a width
  // of 170.
  if (element->GetAutoSize()) {
    const CElement *parent = element->GetParent();
    const INT32 parentWidth = parent != nullptr ? parent->GetWidth() : element->GetWidth();
    const INT32 height = textHeightWithin(parentWidth - 2 * horizontalMargin - leftInset - rightInset);
    element->SetWidth(2 * horizontalMargin + wholeWidth - rightInset + grow);
    element->SetHeight(height + 2 * verticalMargin + kSizeSlack + grow);
  } else if (element->GetAutoHeight()) {
    const INT32 height = textHeightWithin(element->GetWidth() - leftInset - rightInset);
    element->SetHeight(height + 2 * verticalMargin + kSizeSlack + grow);
  } else if (element->GetAutoWidth()) {
    element->SetWidth(2 * horizontalMargin + wholeWidth - rightInset + grow);
  }
  // The text may differ even when the size does not, so the element is repainted in either case.
  element->MarkDirty();
}

void CTextLabel::DrawText(gfx::Canvas &canvas, const gfx::Paint &paint, gfx::Rect box) {
  CElement *element = GetElement();
  layout_.mode = LayoutMode();
  layout_.lineMultiplier = lineMultiplier;
  layout_.lineExtra = lineExtra;
  layout_.caretShown = caretShown;
  layout_.caretIndex = caretIndex;
  layout_.tabStop = static_cast<float>(tabStop);
  LayoutSetText(layout_, text_, textLength_, paint);
  layout_.box = box;
  // The layout draws from the top of its box, and the vertical alignment is applied below by
  // moving that top.
  layout_.verticalMode = kLayoutTop;
  // The height is measured after the box is set, since the box width decides the number of lines.
  const float textHeight = static_cast<float>(LayoutTextHeight(layout_));
  // In a box from 0 to 50, a text 20 high starts at 15 when centred and at 30 when at the bottom.
  // A centred text 70 high starts at -10, overflowing equally at both ends.
  if (verticalAlignment == 1) {
    layout_.box.top += (box.Height() - textHeight) / 2;
  } else if (verticalAlignment == 2) {
    layout_.box.top = box.bottom - textHeight;
  }
  const float wholeWidth = static_cast<float>(LayoutTextWidth(layout_));
  const float width = static_cast<float>(element->GetWidth());
  if (horizontalAlignment == 1) layout_.box.left = width / 2 - wholeWidth / 2;
  if (horizontalAlignment == 2) layout_.box.left = width - wholeWidth;
  LayoutDraw(layout_, canvas);
  textBottom_ = layout_.box.top + textHeight;
}

// A top-aligned text without shadow or blur changes nothing below the lower of its old and new last
// lines: a help text of one line in a tall panel then sends one line's band to the screen, not the
// panel. The slack covers descenders and the caret.
void CTextLabel::LimitRepaint(float textBottom) {
  CElement *element = GetElement();
  // If the old text ended at 90 and the new one ends at 30, the band reaches 94, so the old lines
  // below 30 are erased too.
  const float bottom = textBottom > paintedBottom_ ? textBottom : paintedBottom_;
  const bool known = paintedBottom_ >= 0 && textBottom >= 0;
  // Stored before the early return, so that a paint that could not be limited still gives the next
  // one its old bottom.
  paintedBottom_ = textBottom;
  if (!known || verticalAlignment != 0 || element->GetShadow() || textBlur) return;
  element->LimitRepaintTo({0, 0, static_cast<float>(element->GetWidth()), bottom + static_cast<float>(kSizeSlack)});
}

void CTextLabel::Paint(gfx::Canvas &canvas) {
  CElement *element = GetElement();
  if (element == nullptr) return;
  gfx::Paint paint = TextPaint();
  const float left = static_cast<float>(horizontalMargin + leftInset);
  const float top = static_cast<float>(verticalMargin);
  const gfx::Rect box = {left, top, left + static_cast<float>(element->GetWidth() - 2 * horizontalMargin - rightInset),
                         top + static_cast<float>(element->GetHeight() - 2 * verticalMargin)};
  if (textLength_ == 0) {
    if (!caretShown) {
      // Nothing is drawn, but the band still reaches down to the old text's end, so that text is
      // cleared.
      LimitRepaint(top);
      return;
    }
    paintedBottom_ = -1.0f;  // the caret's height is the strike's: no limit
    gfx::Ref<gfx::GlyphStrike> strike = gfx::FindStrike(paint);
    // The ascent is negative, so subtracting it moves down from the top to the baseline: top 5 and
    // ascent -14 give 19. Without a strike the text size stands in for the ascent.
    const float ascent = strike ? strike->Metrics().ascent : -paint.TextSize();
    LayoutDrawCaret(canvas, paint, left, top - ascent);
    return;
  }
  // The shadow goes first so that the text covers it. It has its own copy of the paint, which the
  // text blur set further down does not touch.
  if (element->GetShadow()) {
    gfx::Paint shadow = paint;
    shadow.SetColor(shadowColour);
    shadow.SetMaskFilter(gfx::BlurMaskFilter::Make(static_cast<float>(shadowMargin - 2), gfx::BlurStyle::kNormal));
    const float shift = static_cast<float>(shadowMargin - 2);
    const bool caret = caretShown;
    // DrawText copies caretShown into the layout, so without this the shadow pass would draw a
    // second, blurred caret.
    caretShown = false;
    DrawText(canvas, shadow, {box.left + shift, box.top + shift, box.right + shift, box.bottom + shift});
    caretShown = caret;
  }
  if (textBlur && element->GetGlowStyle() <= kMaxGlowStyle) {
    paint.SetMaskFilter(
        gfx::BlurMaskFilter::Make(static_cast<float>(textBlurRadius), BlurStyleOf(element->GetGlowStyle())));
  }
  DrawText(canvas, paint, box);
  LimitRepaint(textBottom_);
}

// --- CToolTip -------------------------------------------------------------------------------------

CToolTip::CToolTip(CElement *parent, UINT32 screenHeight) {
  auto *bubble = new CElement(parent);
  bubble->SetOwnerView(this);
  bubble->SetWidth(100);
  bubble->SetHeight(100);
  bubble->SetFillColour(kTooltipFill);
  bubble->SetHasContent(true);
  bubble->SetAutoHeight(true);
  // Hidden before the parent hears of it, so the bubble doesn't appear before it has a text.
  bubble->SetVisible(false);
  if (parent != nullptr) parent->NotifyChildAdded(bubble);
  label_ = new CTextLabel(bubble);
  label_->Release();  // the creator's reference; the label's element holds the other
  CElement *labelElement = label_->GetElement();
  labelElement->SetForeColour(kTooltipText);
  labelElement->SetAutoHeight(true);
  // With a fixed width and an automatic height, a long text wraps and the label grows only
  // downwards.
  labelElement->SetWidth(kLabelWidth);
  label_->verticalAlignment = 1;
  // The fraction is cut off: a screen height of 768 gives 12, and 1080 gives 16 from 16.875.
  label_->fontSize = static_cast<INT32>(kDesignFontSize * (static_cast<float>(screenHeight) / kDesignScreenHeight));
  labelElement->SetX(kPadding);
  labelElement->SetY(kPadding);
}

void CToolTip::SetText(const CHAR16 *text) {
  UINTN length = 0;
  while (text != nullptr && text[length] != 0) ++length;
  // The zeroed memory already holds the terminator after the copied characters.
  PoolPtr<CHAR16> copy = AllocateZeroed<CHAR16>((length + 1) * sizeof(CHAR16));
  if (!copy) return;  // the bubble keeps its old text
  if (length != 0) std::memcpy(copy.get(), text, length * sizeof(CHAR16));
  label_->SetText(copy.get(), static_cast<INT32>(length));
  // The old copy is let go only now, after the label has been given the new one, so the layout
  // above never reads freed characters.
  text_ = static_cast<PoolPtr<CHAR16> &&>(copy);
  CElement *labelElement = label_->GetElement();
  CElement *bubble = GetElement();
  // A label 300 wide makes the bubble 306, from which OnWidthChanged works out 300 again, so the
  // two sizes settle.
  bubble->SetWidth(labelElement->GetWidth() + 2 * kPadding);
  bubble->SetHeight(labelElement->GetHeight() + 2 * kPadding);
  labelElement->MarkDirty();
}

void CToolTip::OnXChanged() {
  if (label_ != nullptr) label_->GetElement()->SetX(kPadding);
}

void CToolTip::OnYChanged() {
  if (label_ != nullptr) label_->GetElement()->SetY(kPadding);
}

void CToolTip::OnWidthChanged() {
  // The constructor sets the bubble's width before the label exists, hence the null test.
  if (label_ != nullptr) label_->GetElement()->SetWidth(GetElement()->GetWidth() - 2 * kPadding);
}

// --- CMouseCursor and CDesktop -------------------------------------------------------------------

CMouseCursor::CMouseCursor(CElement *parent) {
  auto *element = new CElement(parent);
  element->SetOwnerView(this);
  element->SetWidth(kSize);
  element->SetHeight(kSize);
  element->SetShowImage(true);
  element->SetImageById(gGuiImageSetGuid, kImageArrowCursor);
  // As in the other views, the element is complete, picture included, before the parent is told.
  if (parent != nullptr) parent->NotifyChildAdded(element);
}

CDesktop &CDesktop::Instance() {
  static CDesktop *desktop = [] {
    auto *created = new CDesktop();
    created->Release();  // created with two references; one remains, held by its page layer once bound
    return created;
  }();
  return *desktop;
}

CDesktop::~CDesktop() {
  // The page layer can outlive this view, so it must not keep a pointer to it.
  if (CElement *pageLayer = GetElement()) pageLayer->SetOwnerView(nullptr);
  // The field is emptied before the release, so code that runs while the tree is destroyed finds
  // no root instead of a dying one.
  if (CElement *screen = std::exchange(root, nullptr)) screen->Release();
}
