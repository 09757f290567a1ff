// The drop-down.
#include "gui/toolkit/widgets/drop_down.h"

#include <cstring>
#include <span>

#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/layout_manager.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/screen_state.h"
#include "gui/toolkit/widgets/value_support.h"

namespace {

// The first ancestor above the element (from its parent) that has a view; the nth with `skip`.
CElement *AncestorWithView(CElement *element, int skip) {
  for (CElement *e = element != nullptr ? element->GetParent() : nullptr; e != nullptr; e = e->GetParent()) {
    if (e->GetOwnerView() == nullptr) continue;
    if (skip-- == 0) return e;
  }
  return nullptr;
}

// The first ancestor that clips its children: nothing of the open list shows outside it.
CElement *ClippingAncestor(CElement *element) {
  for (CElement *e = element != nullptr ? element->GetParent() : nullptr; e != nullptr; e = e->GetParent()) {
    if (e->GetClipChildren()) return e;
  }
  return nullptr;
}

}  // namespace

CDropDown::CDropDown(CElement *parent) : CControl(parent) {
  label_ = Ref<CTextLabel>::Adopt(new CTextLabel(content_));
  label_->fontSize = widgets::ScaledY(kDesignFontSize);
  label_->verticalAlignment = 1;
  label_->multiLine = false;
  label_->wordBreak = false;
  CElement *labelElement = label_->GetElement();
  labelElement->SetAutoHeight(true);
  labelElement->SetWidth(kLabelWidth);
  labelElement->SetForeColour(kUndressedText);

  button_ = Ref<CButton>::Adopt(new CButton(content_));
  button_->SetUserData(this);
  button_->SetEventHandler(ButtonEvent);

  list_ = Ref<CListBox>::Adopt(new CListBox(GetElement()));
  list_->SetUserData(this);
  list_->SetEventHandler(ListEvent);
  CElement *list = list_->GetElement();
  list->SetVisible(false);
  GetElement()->SendToBack(list);
  list->SetFocusable(false);
  list->SetAcceptsPointer(false);
  list->SetHeight(0);

  content_->SetClipChildren(false);
  borderColour = stateBorders[0] = kUndressedLight;
  CElement *main = GetElement();
  main->SetFill(true);
  main->SetBorder(true);
  main->SetShadow(true);
}

CDropDown::~CDropDown() {
  if (open_) gScreenSettled = TRUE;
  if (label_) label_->SetText(nullptr, 0);
  // The button and the list report to this object: they hear nothing more from here on.
  if (button_) button_->SetEventHandler(nullptr);
  if (list_) list_->SetEventHandler(nullptr);
}

// --- Pointer, keys and focus ----------------------------------------------------------------------

void CDropDown::OnPointerUpOutside(int32_t, int32_t, UINT32, CElement *hit) {
  if (IsInactive() || hit == nullptr || !open_) return;
  if (hit == button_->GetElement() || hit->GetParent() == list_->RowsElement()) return;
  Close();
}

void CDropDown::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  UpdateStateVisuals();
  if (open_) {
    Close();
  } else {
    Open();
  }
}

void CDropDown::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
}

void CDropDown::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  UpdateStateVisuals();
}

bool CDropDown::OnKey(UINT32 action) {
  widgets::KeepAlive keep(*this);
  Ref<CListBox> list = list_;
  if (!open_) {
    if (action == ACTION_SELECT) {
      Open();
      return true;
    }
    if (action == ACTION_PLUS || action == ACTION_MINUS) {
      list->StepSelection(action == ACTION_PLUS ? 1 : -1);
      return true;
    }
    return CControl::OnKey(action);
  }
  if (action == ACTION_LEFT || action == ACTION_RIGHT) {
    Close();
    return true;
  }
  return list->OnKey(action);
}

void CDropDown::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CDropDown::OnBlur() {
  CControl::OnBlur();
  if (open_) Close();
  UpdateStateVisuals();
}

void CDropDown::OnWidthChanged() {
  CControl::OnWidthChanged();
  FitWidthToContent(*label_->GetElement());
}

void CDropDown::OnHeightChanged() {
  CControl::OnHeightChanged();
  FitHeightToContent(*label_->GetElement());
}

void CDropDown::Notify(UINT32, UINTN) {}

// --- Handlers of the button and the list ----------------------------------------------------------

void CDropDown::ButtonEvent(void *userData, void *eventRecord, void *) {
  if (userData == nullptr || ItemEventCode(eventRecord) != widgets::kEventActivate) return;
  auto *self = static_cast<CDropDown *>(userData);
  widgets::KeepAlive keep(*self);
  if (self->open_) {
    self->Close();
    return;
  }
  CGuiManager::Instance().SetFocus(self->GetElement());
  self->Open();
}

void CDropDown::ListEvent(void *userData, void *eventRecord, void *value) {
  if (userData == nullptr) return;
  auto *self = static_cast<CDropDown *>(userData);
  widgets::KeepAlive keep(*self);
  const UINT32 code = ItemEventCode(eventRecord);
  if (code == widgets::kEventActivate) {
    self->Close();
    // The chosen row's record goes on as it came; the handler may take the drop-down away.
    if (self->eventHandler != nullptr) self->eventHandler(self->userData, eventRecord, value);
  } else if (code == widgets::kEventEscape) {
    if (self->open_) self->Close();
  }
}

// --- Attributes, styles, value and state ----------------------------------------------------------

void CDropDown::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  CElement *button = button_->GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const UINT32 number = widgets::AttributeNumber(*node);
    switch (node->Id) {
      case ATTR_FONT_GUID:
        list_->SetFontGuid(node->Length, node->Value);
        break;
      case ATTR_FONT_SIZE:
        list_->fontSize = static_cast<INT32>(number);
        break;
      case ATTR_CLASS_VALUE:
        label_->verticalAlignment = static_cast<INT32>(number);
        label->MarkDirty();
        break;
      case ATTR_TEXT_COLOR_DISABLED:
        list_->textColours[1] = number;
        break;
      case ATTR_IMAGE_GUID_FOCUSED:
        button_->SetFocusImage(node->Length, node->Value, 0);
        break;
      case ATTR_IMAGE_GUID_HOVERED:
        button_->SetHoverImage(node->Length, node->Value, 0);
        break;
      case ATTR_DROP_LABEL_X:
        label->SetX(static_cast<INT32>(number));
        break;
      case ATTR_DROP_LABEL_RIGHT_INSET:
        label_->rightInset = static_cast<INT32>(number);
        break;
      case ATTR_FOCUSABLE:
        if (number != 0) {
          button->SetFocusable(widgets::AttributeFlag(*node));
          list_->GetElement()->SetFocusable(widgets::AttributeFlag(*node));
        }
        break;
      case ATTR_DROP_OPEN_UPWARD:
        openUpward_ = widgets::AttributeFlag(*node);
        break;
      case ATTR_DROP_BUTTON_HEIGHT:
        button->SetHeight(static_cast<INT32>(number));
        break;
      case ATTR_DROP_BUTTON_WIDTH:
        button->SetWidth(static_cast<INT32>(number));
        break;
      default:
        if (node->Id >= ATTR_LIST_COLOUR_FIRST && node->Id <= ATTR_ROW_COLOUR_LAST)
          list_->ApplyColourAttribute(node->Id, number);
        break;
    }
  }
  label_->fontGuid = fontGuid ? &*fontGuid : nullptr;
  if (fontSize > 0) label_->fontSize = fontSize;
  if (mainFill != 0) labelFill_ = mainFill;
  ShowLabelFill();

  const INT32 ox = main->GetPadding1();
  const INT32 oy = main->GetPadding2();
  const INT32 bw = button->GetWidth();
  const INT32 bh = button->GetHeight();
  label->SetWidth(main->GetWidth() - 6 * ox - bw);
  // The label stands in the box's middle: at the top its fill would cover the box's border.
  if (label->GetHeight() > 0 && label->GetHeight() < main->GetHeight())
    label->SetY((main->GetHeight() - label->GetHeight()) / 2 - oy);
  button->SetX(main->GetWidth() - 3 * ox - bw);
  button->SetY((main->GetHeight() - bh) / 2 - oy);
  CElement *listElement = list_->GetElement();
  listElement->SetX(0);
  listElement->SetY(static_cast<INT32>(main->GetHeight() + 2.0f * widgets::ScaleY()));
  listElement->SetWidth(main->GetWidth());
  listElement->SetHeight(ListHeight(kAnyRoom));

  savedText_ = textColour;
  savedFocused_ = textColours[0];
  savedDisabled_ = textColours[1];
  savedHovered_ = textColours[2];
}

void CDropDown::SetDisplayStyle(UINT32 style) {
  CControl::SetDisplayStyle(style);
  list_->SetDisplayStyle(style);
}

void CDropDown::SetEditStyle(UINT32 style) {
  CControl::SetEditStyle(style);
  list_->SetEditStyle(style);
}

// The list owns the record; the drop-down only reads it through the list.
void CDropDown::SetData(void *data) {
  list_->SetData(data);
  list_->GetElement()->SetHeight(ListHeight(kAnyRoom));
}

// The rows are the list's own, in the list's font: the box's label is no measure of them.
INT32 CDropDown::ListHeight(INT32 room) const {
  CListBox *list = list_.Get();
  const UINT32 rows = list->VisibleRows();
  INT32 height = 0;
  UINT32 shown = 0;
  for (; shown < rows; ++shown) {
    CListRow *row = list->Row(shown);
    if (row == nullptr) break;
    const INT32 next = height + row->GetElement()->GetHeight();
    // One row always shows, even where there is no room for it.
    if (shown > 0 && next + CListBox::kBoxPadding > room) break;
    height = next;
  }
  return shown == 0 ? 0 : height + CListBox::kBoxPadding;
}

void CDropDown::ShowText(PoolPtr<CHAR16> text) {
  const UINTN length = TextChars(text.get());
  // The label lets go of the old text before it is freed; an empty text shows nothing.
  label_->SetText(length != 0 ? text.get() : nullptr, static_cast<INT32>(length));
  shownText_ = static_cast<PoolPtr<CHAR16> &&>(text);
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  if (label->GetHeight() > 0 && label->GetHeight() < main->GetHeight())
    label->SetY((main->GetHeight() - label->GetHeight()) / 2 - main->GetPadding2());
}

void CDropDown::SetBox(bool on) {
  CElement *main = GetElement();
  main->SetShadow(on);
  main->SetBorder(on);
  ShowLabelFill();
  main->MarkDirty();
}

// The box's border lies inside the main element, under the label: a filled label would hide the
// border (and the focus colour it carries), so the label takes the fill only while no box is drawn.
void CDropDown::ShowLabelFill() {
  CElement *label = label_->GetElement();
  const UINT32 fill = GetElement()->GetBorder() ? 0 : labelFill_;
  if (label->GetFillColour() == fill) return;
  label->SetFillColour(fill);
  label->MarkDirty();
}

void CDropDown::ApplyStatusTag(const CHAR16 *tag) {
  const UINTN textLength = TextChars(tag);
  UINTN count = TagHexNumber(tag, kTagLengthAt, kTagLengthDigits);
  if (count > kMaxStatusChars) count = kMaxStatusChars;
  if (count > textLength - kStatusTagTextStart) count = textLength - kStatusTagTextStart;
  const UINT32 colour = tag[kStatusTagColourAt] == u'R' ? kStatusRed : kStatusWhite;
  status_ = true;
  ShowText(CopyTextChars(tag + kStatusTagTextStart, count));
  textColour = textColours[0] = textColours[2] = colour;
  SetBox(false);
  button_->GetElement()->SetVisible(false);
}

void CDropDown::LeaveStatusMode() {
  status_ = false;
  textColour = savedText_;
  textColours[0] = savedFocused_;
  textColours[1] = savedDisabled_;
  textColours[2] = savedHovered_;
  SetBox(true);
  button_->GetElement()->SetVisible(true);
}

void CDropDown::SetValue(void *value, UINTN size) {
  // A page refresh that brings the value the open list already holds leaves the user's row alone:
  // setting the list's value moves its focus back to the stored option.
  if (open_ && value != nullptr && value_ != nullptr && size == list_->ValueSize() &&
      std::memcmp(value, value_, size) == 0) {
    list_->CControl::SetValue(value, size);  // the list takes the buffer; its selection is the same
    value_ = list_->Value();
    return;
  }
  list_->SetValue(value, size);
  value_ = list_->Value();
  const EDIT_OPTION_LIST_DATA *options = list_->Options();
  UINT16 index = 0;
  if (value_ != nullptr && displayStyle == DISPLAY_STYLE_OPTION) {
    const UINTN have = list_->ValueSize();
    std::memcpy(&index, value_, have < sizeof(index) ? have : sizeof(index));
  }
  if (options == nullptr || index >= options->Count) return;
  const CHAR16 *optionText = OptionText(options, index);
  if (optionText == nullptr) return;
  const CHAR16 *source = options->Title != nullptr ? options->Title : optionText;
  const UINTN bytes = (TextChars(source) + 1) * sizeof(CHAR16);
  PoolPtr<CHAR16> text =
      ValueTextFormatter(std::span<const UINT8>(reinterpret_cast<const UINT8 *>(source), bytes), displayStyle, 0);

  if (displayStyle == DISPLAY_STYLE_OPTION && options->Count == 3) {
    const CHAR16 *third = OptionText(options, 2);
    if (IsStatusTag(third) && third[kTagKindAt] != u'N') {
      ApplyStatusTag(third);
    } else {
      LeaveStatusMode();
      ShowText(static_cast<PoolPtr<CHAR16> &&>(text));
    }
    UpdateStateVisuals();
    return;
  }
  if (std::optional<COLOUR_TAG> tag = ParseColourTag(optionText); tag && tag->length != 0) {
    text = CopyTextChars(tag->chars, tag->length);
    textColour = textColours[0] = textColours[2] = textColours[3] = tag->textColour;
    stateFills[0] = stateFills[1] = stateFills[4] = tag->fillColour;
  }
  ShowText(static_cast<PoolPtr<CHAR16> &&>(text));
  UpdateStateVisuals();
}

void CDropDown::SetState(UINT32 state) {
  CControl::SetState(state);
  CElement *main = GetElement();
  CElement *list = list_->GetElement();
  if (state == kControlHidden) {
    if (open_) Close();
    main->SetVisible(false);
    label_->GetElement()->SetVisible(false);
    button_->GetElement()->SetVisible(false);
    list->SetVisible(false);
    main->SendToBack(list);
    list->SetFocusable(false);
    return;
  }
  main->SetVisible(true);
  label_->GetElement()->SetVisible(true);
  button_->GetElement()->SetVisible(true);
  main->BringToFront(list);
  list->SetFocusable(true);
  UpdateStateVisuals();
  if (status_) {
    SetBox(false);
    button_->SetState(kControlHidden);
  } else {
    button_->SetState(state);
    SetBox(true);
  }
}

CElement *CDropDown::GetInnerElement() {
  return label_->GetElement();
}

void CDropDown::UpdateStateVisuals() {
  UINT32 text = textColour;
  int look = kLookNormal;
  if (GetState() == kControlDisabled && textColours[1] != 0) {
    text = textColours[1];
    look = kLookDisabled;
  } else if (IsHovered() && textColours[2] != 0 && IsFocused()) {
    text = textColours[3] != 0 ? textColours[3] : textColours[2];
    look = kLookHoveredFocused;
  } else if (IsHovered() && textColours[2] != 0) {
    text = textColours[2];
    look = kLookHovered;
  } else if (IsFocused() && textColours[0] != 0) {
    text = textColours[0];
    look = kLookFocused;
  }
  CElement *label = label_->GetElement();
  if (text != 0 && text != label->GetForeColour()) {
    label->SetForeColour(text);
    label->MarkDirty();
  }
  ShowLookFrame(look);
}

// --- Opening and closing --------------------------------------------------------------------------

void CDropDown::Open() {
  CElement *main = GetElement();
  CElement *list = list_->GetElement();
  const float scale = widgets::ScaleY();
  const auto gapBelow = static_cast<INT32>(2.0f * scale);
  const auto gapAbove = static_cast<INT32>(6.0f * scale);
  // The list shows as many rows as fit in the area that holds the box and clips what it holds (a
  // page's viewport), below the box or (when it may open upward) above it, whichever has more room.
  INT32 room = kAnyRoom;
  if (CElement *area = ClippingAncestor(main)) {
    const INT32 below =
        area->GetAbsoluteY() + area->GetHeight() - (main->GetAbsoluteY() + main->GetHeight()) - gapBelow;
    const INT32 above = main->GetAbsoluteY() - area->GetAbsoluteY() - gapAbove;
    room = openUpward_ && above > below ? above : below;
  }
  list->SetHeight(ListHeight(room));
  list->SetX(0);
  list->SetY(static_cast<INT32>(main->GetHeight() + 2.0f * scale));
  list->SetVisible(true);
  main->BringToFront(list);
  list_->FocusSelectedRow();
  list->SetFocusable(true);
  list->SetAcceptsPointer(true);
  // The open list is drawn above the rows that follow: the enclosing control and the box come to
  // the front of their siblings.
  if (CElement *owner = AncestorWithView(main, 0)) owner->Raise();
  main->Raise();
  if (openUpward_) {
    if (CElement *area = AncestorWithView(main, 1)) {
      const float bottom = static_cast<float>(main->GetAbsoluteY() + main->GetHeight()) + 2.0f * scale;
      if (bottom + static_cast<float>(list->GetHeight()) >
          static_cast<float>(area->GetAbsoluteY() + area->GetHeight())) {
        // The list is the box's child: above the box is a negative y.
        list->SetY(static_cast<INT32>(-static_cast<float>(list->GetHeight()) - 6.0f * scale));
      }
    }
  }
  open_ = true;
  gScreenSettled = FALSE;
}

void CDropDown::Close() {
  CElement *main = GetElement();
  CElement *list = list_->GetElement();
  open_ = false;
  list->SetVisible(false);
  main->SendToBack(list);
  list->SetFocusable(false);
  list->SetAcceptsPointer(false);
  if (CElement *parent = main->GetParent()) {
    if (CLayoutManager *layout = parent->GetLayoutManager()) layout->ApplyOrder(parent);
  }
  if (CElement *owner = AncestorWithView(main, 0)) {
    owner->SendNotify(NOTIFY_RESTORE_ORDER);
    owner->SendNotify(NOTIFY_REPAINT_PAGE);
  }
  gScreenSettled = TRUE;
}
