// The static text, the list row and item, and the image.
#include "gui/toolkit/widgets/static_text.h"

#include <span>
#include <utility>

#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/value_support.h"

namespace {

bool ListHas(const ATTRIBUTE_NODE *list, UINT32 id) {
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == id) return true;
  }
  return false;
}

bool SizesWidthToText(const CElement *element) {
  return element->GetAutoWidth() || element->GetAutoSize();
}
bool SizesHeightToText(const CElement *element) {
  return element->GetAutoHeight() || element->GetAutoSize();
}

}  // namespace

// --- CStaticText ----------------------------------------------------------------------------------

CStaticText::CStaticText(CElement *parent) : CControl(parent) {
  label_ = Ref<CTextLabel>::Adopt(new CTextLabel(content_));
  label_->fontSize = widgets::ScaledY(kDesignFontSize);
  label_->verticalAlignment = 0;
  CElement *element = label_->GetElement();
  element->SetAutoHeight(true);
  element->SetWidth(kLabelWidth);
  element->SetForeColour(kDefaultTextColour);
}

CStaticText::~CStaticText() {
  // The label is told no text before the text goes, so it never points at freed characters.
  if (label_) label_->SetText(nullptr, 0);
}

void CStaticText::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  widgets::KeepAlive keep(*this);
  UpdateStateVisuals();
  widgets::ReportItemEvent(*this, 0, widgets::kEventAskFocus);
}

void CStaticText::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
}

void CStaticText::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  UpdateStateVisuals();
}

void CStaticText::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CStaticText::OnBlur() {
  CControl::OnBlur();
  UpdateStateVisuals();
}

void CStaticText::OnWidthChanged() {
  CControl::OnWidthChanged();
  CElement *label = label_ ? label_->GetElement() : nullptr;
  if (label != nullptr && !SizesWidthToText(label)) label->SetWidth(content_->GetWidth());
}

void CStaticText::OnHeightChanged() {
  CControl::OnHeightChanged();
  CElement *label = label_ ? label_->GetElement() : nullptr;
  if (label != nullptr && !SizesHeightToText(label)) label->SetHeight(content_->GetHeight());
}

void CStaticText::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const UINT32 number = widgets::AttributeNumber(*node);
    switch (node->Id) {
      case ATTR_CLASS_VALUE:
        label_->horizontalAlignment = static_cast<INT32>(number);
        label->MarkDirty();
        break;
      case ATTR_TEXT_VERTICAL_ALIGN:
        label_->verticalAlignment = static_cast<INT32>(number);
        label->MarkDirty();
        break;
      case ATTR_MINIMUM_HEIGHT:
        minimumHeight_ = static_cast<UINT16>(number);
        break;
      default:
        break;
    }
  }
  if (fontSize > 0) {
    label_->fontSize = fontSize;
    label->MarkDirty();
  }
  label_->fontGuid = fontGuid ? &*fontGuid : nullptr;
  if (ListHas(list, ATTR_FILL_COLOR)) {
    label->SetFillColour(mainFill);
  } else {
    mainFill = main->GetFillColour();
  }
  label->SetAutoHeight(main->GetAutoHeight());
  label->SetAutoWidth(main->GetAutoWidth());
  if (!SizesHeightToText(label)) minimumHeight_ = static_cast<UINT16>(main->GetHeight());
}

void CStaticText::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  if (Value() == nullptr) return;
  PoolPtr<CHAR16> text =
      ValueTextFormatter(std::span<const UINT8>(static_cast<const UINT8 *>(Value()), ValueSize()), displayStyle, 0);
  const UINT16 length = ShortTextChars(text.get());
  if (length == 0) {
    // An empty text leaves the previous one on the label: it stays owned here while shown.
    FitToLabel(true);
    return;
  }
  ShowOwnText(static_cast<PoolPtr<CHAR16> &&>(text), length);
}

void CStaticText::ShowOwnText(PoolPtr<CHAR16> text, UINT16 length) {
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  // A height set again to what it is would still repaint the whole box: a new text in the tall
  // help panel would then send all of the panel to the screen, not the lines that changed.
  if (minimumHeight_ != 0) {
    if (!SizesHeightToText(label) && label->GetHeight() != minimumHeight_) label->SetHeight(minimumHeight_);
    if (main->GetHeight() != minimumHeight_) main->SetHeight(minimumHeight_);
  }
  // The label takes the new text before the old one is freed.
  label_->SetText(text.get(), length);
  valueText_ = static_cast<PoolPtr<CHAR16> &&>(text);
  valueTextLength_ = length;
  FitToLabel(false);
}

void CStaticText::FitToLabel(bool empty) {
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  if (SizesHeightToText(label)) {
    if (empty) {
      main->SetHeight(0);
    } else if (label->GetHeight() > static_cast<INT32>(minimumHeight_)) {
      main->SetHeight(label->GetHeight() + 2 * marginY);
    } else {
      main->SetHeight(minimumHeight_);
    }
  }
  if (SizesWidthToText(label)) main->SetWidth(empty ? 0 : label->GetWidth() + 2 * marginX);
}

void CStaticText::SetState(UINT32 state) {
  // Every value refresh sets the state again. The same shown state changes nothing of the box, and
  // showing it again would repaint all of it (the tall help panel with each new help text).
  if (state == GetState() && state != kControlHidden && GetElement()->GetVisible()) {
    UpdateStateVisuals();
    return;
  }
  CControl::SetState(state);
  if (state == kControlHidden) {
    GetElement()->SetVisible(false);
    return;
  }
  GetElement()->SetVisible(true);
  UpdateStateVisuals();
}

CElement *CStaticText::GetInnerElement() {
  return label_ ? label_->GetElement() : nullptr;
}

void CStaticText::UpdateStateVisuals() {
  CElement *main = GetElement();
  CElement *label = label_ ? label_->GetElement() : nullptr;
  if (main == nullptr || label == nullptr) return;
  UINT32 text = textColour;
  UINT32 fill = mainFill;
  bool normal = false;
  if (GetState() == kControlDisabled) {
    text = textColours[1];
    fill = mainFills[1];
  } else if (IsHovered() && ShowsFocus()) {
    text = textColours[3];
    fill = mainFills[3];
  } else if (IsHovered()) {
    text = textColours[2];
    fill = mainFills[2];
  } else if (ShowsFocus()) {
    text = textColours[0];
    fill = mainFills[0];
  } else {
    normal = true;
  }
  if (text != 0 && text != label->GetForeColour()) {
    label->SetForeColour(text);
    label->MarkDirty();
  }
  // A normal look without a fill colour clears the fill; the other looks keep it without one.
  if ((fill != 0 || normal) && fill != main->GetFillColour()) {
    main->SetFillColour(fill);
    main->MarkDirty();
  }
}

// --- CListRow -------------------------------------------------------------------------------------

CListRow::CListRow(CElement *parent, INT32 width) : CStaticText(parent) {
  CElement *main = GetElement();
  main->SetX(0);
  main->SetY(0);
  main->SetWidth(width);
  main->SetHeight(0);
  content_->SetPadding1(0);
  content_->SetPadding2(0);
  label_->rightInset = kRightTextInset;
  label_->leftInset = kLeftTextInset;
  label_->wordBreak = false;
  label_->GetElement()->SetForeColour(kUndressedLight);
  main->SetHasContent(false);
  main->SetAcceptsPointer(true);
  main->SetFocusable(true);
}

CListRow::~CListRow() = default;

void CListRow::OnClick(int32_t, int32_t, UINT32, CElement *) {
  widgets::KeepAlive keep(*this);
  Activate();
}

void CListRow::OnFocus() {
  // The row shows the focus look only: its list box keeps the GUI's focus.
  focusLook_ = true;
  UpdateStateVisuals();
}

// The look goes as it came, without a notification: the list box, not the row, holds the focus.
void CListRow::OnBlur() {
  focusLook_ = false;
  UpdateStateVisuals();
}

void CListRow::Activate() {
  if (!rowListener_) return;
  Ref<CClickRelay> relay = rowListener_;
  relay->Notify(rowIndex_);
}

void CListRow::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CStaticText::ApplyAttributes(list);
  CElement *label = label_->GetElement();
  label->SetAutoHeight(true);
  if (CElement *parent = GetElement()->GetParent()) label->SetWidth(parent->GetWidth());
}

CElement *CListRow::GetInnerElement() {
  return label_ ? label_->GetElement() : nullptr;
}

void CListRow::SetRowListener(CClickRelay *listener, UINT32 index) {
  rowListener_ = Ref<CClickRelay>::Share(listener);
  rowIndex_ = index;
}

// --- CListItem ------------------------------------------------------------------------------------

CListItem::CListItem(CElement *parent) : CListRow(parent, parent != nullptr ? parent->GetWidth() : 0) {
  relay_ = CClickRelay::Make(this, ReportActivation);
  SetRowListener(relay_.Get(), 0);
}

CListItem::~CListItem() {
  relay_->Detach();
}

void CListItem::ReportActivation(CControl *owner, UINT32) {
  widgets::ReportItemEvent(*owner, widgets::kNeedItem | widgets::kNeedFocusable, widgets::kEventActivate);
}

void CListItem::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
}

bool CListItem::OnKey(UINT32 action) {
  if (action == ACTION_NEXT) return false;
  if (action == ACTION_SELECT) {
    widgets::KeepAlive keep(*this);
    Activate();
    return true;
  }
  return CControl::OnKey(action);
}

// An item on its own takes the GUI focus, unlike a row of a list box.
void CListItem::OnFocus() {
  CControl::OnFocus();  // NOLINT(bugprone-parent-virtual-call): the row's focus look alone is not enough here
  UpdateStateVisuals();
}

// --- CImage ---------------------------------------------------------------------------------------

CImage::CImage(CElement *parent) : CControl(parent) {
  picture_ = CElement::Create(content_);
  hover_ = CElement::Create(content_);
}

void CImage::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
}

void CImage::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  UpdateStateVisuals();
}

void CImage::OnWidthChanged() {
  CControl::OnWidthChanged();
  picture_->SetWidth(content_->GetWidth());
  hover_->SetWidth(content_->GetWidth());
}

void CImage::OnHeightChanged() {
  CControl::OnHeightChanged();
  picture_->SetHeight(content_->GetHeight());
  hover_->SetHeight(content_->GetHeight());
}

void CImage::ApplyImageAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  // The base pass shows slot pictures on the main element; here the two elements inside show them.
  GetElement()->SetShowImage(false);
  hasHoverPicture_ = HasLookPicture(kLookHovered);
  if (!hasHoverPicture_) hover_->SetAlpha(0);
  if (ListHas(list, ATTR_FILL_COLOR)) picture_->SetFillColour(mainFill);
}

void CImage::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  ApplyImageAttributes(list);
}

void CImage::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state == kControlHidden) {
    GetElement()->SetVisible(false);
    return;
  }
  UpdateStateVisuals();
}

// A picture by its own GUID wins over one of the image set.
void CImage::UpdateStateVisuals() {
  if (GetState() == kControlDisabled) return;  // no attribute gives a disabled picture
  if (IsHovered()) {
    if (!hasHoverPicture_) {
      if (hover_->GetFillColour() != kUndressedLight && hover_->GetAlpha() != 0) hover_->SetFillColour(kUndressedLight);
      return;
    }
    hover_->SetShowImage(true);
    if (lookImages[3]) {
      hover_->SetImageById(*lookImages[3], 0);
    } else {
      hover_->SetImageById(imageSlots[3].set, imageSlots[3].id);
    }
    return;
  }
  // The hover picture goes when the pointer leaves, so the normal picture shows again.
  hover_->SetShowImage(false);
  hover_->MarkDirty();
  if (lookImages[0]) {
    picture_->SetShowImage(true);
    picture_->SetImageById(*lookImages[0], 0);
  } else if (imageSlots[0].id != 0) {
    picture_->SetShowImage(true);
    picture_->SetImageById(imageSlots[0].set, imageSlots[0].id);
  }
}
