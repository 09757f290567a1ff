// The date and time editors.
#include "gui/toolkit/widgets/date_time_editor.h"

#include <cstring>
#include <span>

#include "data/theme/theme.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/date_time_texts.h"
#include "gui/toolkit/widgets/static_text.h"
#include "gui/toolkit/widgets/value_support.h"

namespace {

// Shows an EFI_TIME as a text label and edits its date or time part in a panel of three numeric
// columns with Set and Cancel. Keys and button events lead to the same steps: Open copies the
// parts into fields_, StepField changes and prints these working copies, and Commit alone writes
// them back into the value. The open_ flag decides which half is live: at rest the label sets the
// height and colours, while open the panel does. Handlers called on the way may close the editor
// or take it away, so entry points hold a reference and open_ is tested again after events.
constexpr UINT32 kUpperMonth = 12;
constexpr UINT32 kLastHour = 23;
constexpr UINT32 kLastMinute = 59;
constexpr UINTN kFieldChars = 6;  // the field text's buffer; at most 5 characters are printed

// Attribute ids of the panel's pictures, by group (up, down, Set, Cancel) and look (normal,
// hover, focus): own GUIDs, set GUIDs and set ids.
constexpr UINT32 kImageIds[4][3] = {{519, 521, 522}, {523, 525, 526}, {529, 531, 532}, {533, 535, 536}};
constexpr UINT32 kSetIds[4][3] = {{565, 567, 568}, {569, 571, 573}, {574, 576, 577}, {578, 580, 581}};
constexpr UINT32 kIdIds[4][3] = {{582, 584, 585}, {586, 588, 589}, {590, 592, 593}, {594, 596, 597}};

// A label placed in from the box's left edge (attribute 333) ends where the box ends: its fill must
// not reach past the box, under the scroll bar of the list that holds the row.
INT32 WidthAfter(const CElement &label, INT32 width) {
  // A negative x counts as 0. A width of 200 with x at 30 leaves 170; with x at 250 it leaves 0,
  // not a negative width.
  const INT32 x = label.GetX() > 0 ? label.GetX() : 0;
  return width > x ? width - x : 0;
}

// A field's text: the number with `digits` digits, padded by a space on each side unless `bare`.
PoolPtr<CHAR16> PrintNumber(UINT32 value, int digits, bool bare) {
  auto *text = AllocateZeroed<CHAR16>(kFieldChars * sizeof(CHAR16)).release();
  if (text == nullptr) return PoolPtr<CHAR16>();
  CHAR16 number[kFieldChars] = {};
  // Digits are filled from the last place backwards, which gives leading zeros: 7 with two digits
  // becomes "07". Higher digits that do not fit are dropped.
  for (int i = digits - 1; i >= 0; --i) {
    number[i] = static_cast<CHAR16>(u'0' + value % 10);
    value /= 10;
  }
  UINTN at = 0;
  if (!bare) text[at++] = u' ';
  // The limit leaves the last character of the zeroed buffer untouched, so the text stays
  // terminated.
  for (int i = 0; i < digits && at < kFieldChars - 1; ++i) text[at++] = number[i];
  if (!bare && at < kFieldChars - 1) text[at++] = u' ';
  return PoolPtr<CHAR16>(text);
}

// A direction of 0 or less steps down. With the range 0 to 59, 59 steps up to 0 and 0 steps down
// to 59; the comparison comes before the subtraction, so an unsigned 0 is never decremented.
UINT32 Wrap(UINT32 value, INT32 direction, UINT32 first, UINT32 last) {
  if (direction > 0) return value >= last ? first : value + 1;
  return value <= first ? last : value - 1;
}

}  // namespace

// Century years are leap years only when divisible by 400: February has 29 days in 2000 and 28 in
// 1900. A month outside 1 to 12 gets 31.
UINT8 DaysInMonth(UINT16 year, UINT8 month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2: {
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    default:
      return 31;
  }
}

// --- Construction ---------------------------------------------------------------------------------

CDateTimeEditor::CDateTimeEditor(CElement *parent, bool date) : CControl(parent), date_(date) {
  CElement *main = GetElement();
  // The label hangs on the main element and the panel on content_, so Open and Close can swap them
  // by visibility alone.
  label_ = Ref<CTextLabel>::Adopt(new CTextLabel(main));
  label_->fontSize = widgets::ScaledY(kDesignFontSize);
  CElement *labelElement = label_->GetElement();
  labelElement->SetWidth(kLabelWidth);
  labelElement->SetAutoHeight(true);
  labelElement->SetForeColour(date ? kUndressedLight : kUndressedText);

  panel_ = CElement::Create(content_);
  panel_->SetVisible(false);
  for (INT32 i = 0; i < kButtonCount; ++i) {
    buttons_[i] = Ref<CButton>::Adopt(new CButton(panel_));
    // The loop index doubles as the button's role, so buttons_ must stay in the order of Role. The
    // button gets the address of this member entry as its user data, and bindings_ must therefore
    // keep its place while the handler is set.
    bindings_[i] = {this, static_cast<Role>(i)};
    buttons_[i]->SetUserData(&bindings_[i]);
    buttons_[i]->SetEventHandler(ButtonEvent);
    buttons_[i]->SetState(kControlHidden);
  }
  for (INT32 i = 0; i < kFieldCount; ++i) {
    fieldLabels_[i] = Ref<CTextLabel>::Adopt(new CTextLabel(panel_));
    fieldLabels_[i]->fontSize = widgets::ScaledY(kDesignFontSize);
    CElement *element = fieldLabels_[i]->GetElement();
    element->SetForeColour(kFieldTextColour);
    element->SetGlowOn(false);
    element->SetAutoSize(true);
    element->SetVisible(false);
    // Kept as a plain array because Close hands all the fields to FocusRemoveAfter in one call.
    focusElements_[i] = element;
  }
  for (auto &group : images_) {
    // Preset so that a picture id given without a set GUID already names a complete picture.
    for (ImageSlot &slot : group) slot.set = gGuiImageSetGuid;
  }
}

CDateTimeEditor::~CDateTimeEditor() {
  // The labels are emptied first, so none still refers to the texts in valueText_ and fieldTexts_
  // when these members are released.
  if (label_) label_->SetText(nullptr, 0);
  for (auto &label : fieldLabels_) {
    if (label) label->SetText(nullptr, 0);
  }
  for (auto &button : buttons_) {
    // The handler's user data points into this object, so a button that outlives the editor must
    // not call it any more.
    if (button) button->SetEventHandler(nullptr);
  }
  // The data block is not the editor's to free.
  CControl::SetEditStyle(0);
}

// Null unless the value is large enough for a whole EFI_TIME. The result points at the value
// itself, not at a copy, which is how Commit's writes reach it.
EFI_TIME *CDateTimeEditor::Time() {
  if (Value() == nullptr || ValueSize() < sizeof(EFI_TIME)) return nullptr;
  return static_cast<EFI_TIME *>(const_cast<void *>(Value()));
}

// --- Pointer, focus and keys ------------------------------------------------------------------

bool CDateTimeEditor::IsOwnElement(const CElement *element) const {
  return element != nullptr && element->IsWithin(const_cast<CDateTimeEditor *>(this)->GetElement());
}

// A release outside the open editor closes it without writing fields_ back. Releases on its own
// elements, the arrows and fields among them, are left alone.
void CDateTimeEditor::OnPointerUpOutside(int32_t, int32_t, UINT32, CElement *hit) {
  if (!open_ || IsInactive() || IsOwnElement(hit)) return;
  // Close sends an event whose handler may drop the editor; the reference keeps the object until
  // this method returns.
  widgets::KeepAlive keep(*this);
  Close();
}

// These overrides are empty on purpose of effect: CControl's own click and hover handling does not
// run for the editor's main element, and the panel's buttons report through ButtonEvent instead.
void CDateTimeEditor::OnClick(int32_t, int32_t, UINT32, CElement *) {}
void CDateTimeEditor::OnPointerHover(int32_t, int32_t, UINT32, CElement *) {}
void CDateTimeEditor::OnPointerLeave(int32_t, int32_t, UINT32, CElement *) {}

void CDateTimeEditor::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CDateTimeEditor::OnBlur() {
  CControl::OnBlur();
  UpdateStateVisuals();
}

// The keys have three meanings: at rest Enter opens the panel, with Set or Cancel focused the
// arrows switch between the two, and with a field focused they move and step. False tells the
// caller that the key was not used.
bool CDateTimeEditor::OnKey(UINT32 action) {
  widgets::KeepAlive keep(*this);
  if (!open_) {
    if (action == ACTION_SELECT) {
      Open();
      return true;
    }
    if (action == ACTION_ABORT) return false;  // Esc at rest belongs to the page
    return CControl::OnKey(action);
  }
  if (focusField_ < 0) {
    // Set or Cancel holds the focus: the arrows switch between them, Esc closes.
    switch (action) {
      case ACTION_LEFT:
      case ACTION_RIGHT:
      case ACTION_UP:
      case ACTION_DOWN:
        // Notify only switches to the other button, so one code serves all four arrows.
        Notify(NOTIFY_NAV_RIGHT, 0);
        return true;
      case ACTION_ABORT:
        Close();
        return true;
      default:
        return false;
    }
  }
  switch (action) {
    case ACTION_LEFT:
      // Adding kFieldCount - 1 instead of subtracting 1 keeps the remainder from going negative:
      // from field 0 the result is (0 + 3 - 1) % 3 = 2.
      FocusField((focusField_ + kFieldCount - 1) % kFieldCount);
      return true;
    case ACTION_RIGHT:
      FocusField((focusField_ + 1) % kFieldCount);
      return true;
    case ACTION_UP:
      StepField(focusField_, 1);
      return true;
    case ACTION_DOWN:
      StepField(focusField_, -1);
      return true;
    case ACTION_SELECT:
      Commit();
      return true;
    case ACTION_ABORT:
      Close();
      return true;
    default:
      return false;
  }
}

// The Set and Cancel buttons turn their arrow keys into navigation notifications: the focus moves
// to the other of the two.
void CDateTimeEditor::Notify(UINT32 code, UINTN) {
  if (!open_) return;
  // The test relies on the four navigation codes being consecutive, from NOTIFY_NAV_LEFT to
  // NOTIFY_NAV_DOWN.
  if (code < NOTIFY_NAV_LEFT || code > NOTIFY_NAV_DOWN) return;
  CButton *set = buttons_[kSet].Get();
  CButton *cancel = buttons_[kCancel].Get();
  // When neither button has the focus, Set gets it.
  CButton *to = set->IsFocused() ? cancel : set;
  // A negative field tells OnKey that the focus is on the buttons, so the arrows no longer step a
  // number.
  focusField_ = -1;
  CGuiManager::Instance().AddFocusable(to->GetElement(), true);
  CGuiManager::Instance().SetFocus(to->GetElement());
}

// --- Geometry ---------------------------------------------------------------------------------

void CDateTimeEditor::OnWidthChanged() {
  const INT32 width = GetElement()->GetWidth() - 2 * marginX;
  CElement *label = label_->GetElement();
  // A label that sizes itself to its text keeps its own width.
  if (!label->GetAutoWidth() && !label->GetAutoSize()) label->SetWidth(WidthAfter(*label, width));
  panel_->SetWidth(width);
  content_->SetWidth(width);
  if (open_) LayOutPanel();
}

void CDateTimeEditor::OnHeightChanged() {
  // At rest the content follows the box. While open it is the other way round: the panel's height
  // is passed to the content and the box.
  if (!open_) {
    content_->SetHeight(GetElement()->GetHeight() - 2 * marginY);
    return;
  }
  if (panel_->GetHeight() != panelHeight_) {
    // Stored before the box is resized: if SetHeight leads back into this method, the heights
    // already match and it stops there.
    panelHeight_ = panel_->GetHeight();
    content_->SetHeight(panelHeight_);
    GetElement()->SetHeight(panelHeight_ + 2 * marginY);
  }
}

// Three columns of arrow, field and arrow, then Set and Cancel; the paddings are the control's four
// layout values, scaled.
void CDateTimeEditor::LayOutPanel() {
  const INT32 left = widgets::ScaledX(static_cast<float>(layoutValues[2] > 0 ? layoutValues[2] : 0));
  const INT32 top = widgets::ScaledY(static_cast<float>(layoutValues[3] > 0 ? layoutValues[3] : 0));
  const INT32 bottom = widgets::ScaledY(static_cast<float>(layoutValues[5] > 0 ? layoutValues[5] : 0));
  const INT32 gap = widgets::ScaledX(kGap);
  const INT32 arrowHeight = widgets::ScaledY(kArrowHeight);
  INT32 columnWidth = 0, fieldHeight = 0;
  for (INT32 i = 0; i < kFieldCount; ++i) {
    CElement *field = fieldLabels_[i]->GetElement();
    // A configured size is used only when positive; otherwise the field keeps the size its text
    // gave it. The widest field then sets the width of all three columns, and the tallest sets the
    // row height.
    if (fieldWidth_ > 0) field->SetWidth(fieldWidth_);
    if (fieldHeight_ > 0) field->SetHeight(fieldHeight_);
    if (field->GetWidth() > columnWidth) columnWidth = field->GetWidth();
    if (field->GetHeight() > fieldHeight) fieldHeight = field->GetHeight();
  }
  INT32 x = left;
  for (INT32 i = 0; i < kFieldCount; ++i) {
    // Adding the column to kUp1 or kDown1 needs the three roles of each group to be consecutive.
    CElement *up = buttons_[kUp1 + i]->GetElement();
    CElement *down = buttons_[kDown1 + i]->GetElement();
    CElement *field = fieldLabels_[i]->GetElement();
    for (CElement *arrow : {up, down}) {
      arrow->SetX(x);
      arrow->SetWidth(columnWidth);
      arrow->SetHeight(arrowHeight);
    }
    up->SetY(top);
    // Centres a field narrower than its column: 30 in a column of 40 moves in by 5.
    field->SetX(x + (columnWidth - field->GetWidth()) / 2);
    field->SetY(top + arrowHeight + gap);
    down->SetY(top + arrowHeight + gap + fieldHeight + gap);
    x += columnWidth + gap;
  }
  // With top 4, arrows 10, gap 2 and fields 20, the lower arrows start at 38 and end at 48, and
  // the buttons start at 4 + 2 * 12 + 20 + 2 = 50.
  const INT32 actionsY = top + 2 * (arrowHeight + gap) + fieldHeight + gap;
  INT32 actionX = left;
  for (Role role : {kSet, kCancel}) {
    CElement *button = buttons_[role]->GetElement();
    button->SetX(actionX);
    button->SetY(actionsY);
    button->SetWidth(widgets::ScaledX(kActionWidth));
    button->SetHeight(widgets::ScaledY(kActionHeight));
    actionX += button->GetWidth() + gap;
  }
  const INT32 height = actionsY + widgets::ScaledY(kActionHeight) + bottom;
  // A fixed height that is too low for the fields and buttons would clip them: the panel takes at
  // least what it needs.
  const INT32 fixed = GetElement()->GetHeight() - 2 * marginY;
  const bool automatic = GetElement()->GetAutoSize() || GetElement()->GetAutoHeight();
  // If the panel needs 90, a fixed 70 gives 90 and a fixed 120 stays 120; an automatic height
  // takes exactly 90.
  panel_->SetHeight(automatic || fixed < height ? height : fixed);
  // Called directly so that the content and the box take over the panel's new height in the same
  // pass.
  OnHeightChanged();
}

// --- Attributes, value and state ------------------------------------------------------------------

void CDateTimeEditor::ApplyImage(Group group, Look look) {
  const ImageSlot &slot = images_[group][look];
  // ApplyOwn calls this after the set GUID and again after the id, so the two may arrive in either
  // order; nothing is shown until an id other than 0 is known.
  if (!slot.setGiven || slot.id == 0) return;
  for (INT32 i = 0; i < kButtonCount; ++i) {
    // Sorts a button index into its group by comparing with the first role of the next one, which
    // depends on the order up arrows, down arrows, Set, Cancel.
    const Group of = i < kDown1 ? kGroupUp : i < kSet ? kGroupDown : i == kSet ? kGroupSet : kGroupCancel;
    if (of != group) continue;
    CButton *button = buttons_[i].Get();
    if (look == kLookNormal) button->SetNormalImage(sizeof(EFI_GUID), &slot.set, slot.id);
    if (look == kLookHover) button->SetHoverImage(sizeof(EFI_GUID), &slot.set, slot.id);
    if (look == kLookFocus) button->SetFocusImage(sizeof(EFI_GUID), &slot.set, slot.id);
    button->UpdateStateVisuals();
  }
}

// Handles one node. Colours, font and fill go on to Set and Cancel only, not to the arrows; ids
// not named in the switch are then looked up in the three picture tables.
void CDateTimeEditor::ApplyOwn(const ATTRIBUTE_NODE &node) {
  const UINT32 number = widgets::AttributeNumber(node);
  CButton *actions[] = {buttons_[kSet].Get(), buttons_[kCancel].Get()};
  switch (node.Id) {
    case ATTR_TEXT_COLOR:
      for (CButton *b : actions) b->textColour = number;
      return;
    case ATTR_FILL_COLOR:
      for (CButton *b : actions) b->mainFill = number;
      return;
    case ATTR_FONT_GUID:
      for (CButton *b : actions) b->SetFontGuid(node.Length, node.Value);
      return;
    case ATTR_FONT_SIZE:
      for (CButton *b : actions) b->fontSize = static_cast<INT32>(number);
      return;
    case ATTR_CLASS_VALUE:
      label_->multiLine = widgets::AttributeFlag(node);
      return;
    case ATTR_TEXT_COLOR_FOCUSED:
      for (CButton *b : actions) b->textColours[0] = number;
      return;
    case ATTR_TEXT_COLOR_DISABLED:
      for (CButton *b : actions) b->textColours[1] = number;
      return;
    case ATTR_TEXT_COLOR_HOVERED:
      for (CButton *b : actions) b->textColours[2] = number;
      return;
    case ATTR_EDITOR_LABEL_X:
      label_->GetElement()->SetX(static_cast<INT32>(number));
      return;
    case ATTR_EDITOR_LABEL_OFFSET:
      label_->leftInset = static_cast<INT32>(number);
      return;
    case ATTR_EDITOR_FIELD_WIDTH:
      fieldWidth_ = static_cast<INT32>(number);
      return;
    case ATTR_EDITOR_FIELD_HEIGHT:
      fieldHeight_ = static_cast<INT32>(number);
      return;
    default:
      break;
  }
  for (int g = 0; g < kGroupCount; ++g) {
    for (int l = 0; l < kLookCount; ++l) {
      const auto group = static_cast<Group>(g);
      const auto look = static_cast<Look>(l);
      ImageSlot &slot = images_[g][l];
      if (node.Id == kImageIds[g][l]) {
        // A value shorter than a GUID is ignored, since the calls below are told to read a full
        // one.
        if (node.Length < sizeof(EFI_GUID)) return;
        for (INT32 i = 0; i < kButtonCount; ++i) {
          const Group of = i < kDown1 ? kGroupUp : i < kSet ? kGroupDown : i == kSet ? kGroupSet : kGroupCancel;
          if (of != group) continue;
          if (look == kLookNormal) buttons_[i]->SetNormalImage(sizeof(EFI_GUID), node.Value, 0);
          if (look == kLookHover) buttons_[i]->SetHoverImage(sizeof(EFI_GUID), node.Value, 0);
          if (look == kLookFocus) buttons_[i]->SetFocusImage(sizeof(EFI_GUID), node.Value, 0);
        }
        return;
      }
      if (node.Id == kSetIds[g][l]) {
        // A node that yields no GUID leaves the slot's earlier set in place.
        if (auto guid = widgets::AttributeGuid(node)) {
          slot.set = *guid;
          slot.setGiven = true;
          ApplyImage(group, look);
        }
        return;
      }
      if (node.Id == kIdIds[g][l]) {
        slot.id = static_cast<UINT16>(number);
        // An id on the image set's own GUID counts as given: the set GUID is preset.
        slot.setGiven = true;
        ApplyImage(group, look);
        return;
      }
    }
  }
}

void CDateTimeEditor::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  // The whole list is applied before anything is measured: the label's width below depends on its
  // x, which may come from any node of the list.
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) ApplyOwn(*node);
  CElement *main = GetElement();
  if (fontSize > 0) label_->fontSize = fontSize;
  // The label gets a pointer into this control's own fontGuid, not a copy, and null when no font
  // is set.
  label_->fontGuid = fontGuid ? &*fontGuid : nullptr;
  if (mainFill != 0) {
    label_->GetElement()->SetFillColour(mainFill);
    for (auto &field : fieldLabels_) field->GetElement()->SetFillColour(mainFill);
  }
  label_->GetElement()->SetWidth(WidthAfter(*label_->GetElement(), main->GetWidth()));
  if (!(main->GetAutoSize() || main->GetAutoHeight())) {
    content_->SetHeight(main->GetHeight());
    panel_->SetHeight(main->GetHeight());
  }
  if (open_) LayOutPanel();
}

void CDateTimeEditor::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  PoolPtr<CHAR16> text;
  if (Value() != nullptr) {
    text =
        ValueTextFormatter(std::span<const UINT8>(static_cast<const UINT8 *>(Value()), ValueSize()), displayStyle, 0);
  }
  const UINTN length = TextChars(text.get());
  // The new text is set before valueText_ takes it over, because that assignment frees the old
  // buffer, which the label refers to until then.
  label_->SetText(length != 0 ? text.get() : nullptr, static_cast<INT32>(length));
  valueText_ = static_cast<PoolPtr<CHAR16> &&>(text);
  if (open_) return;  // the panel sets the height while it shows
  if (label->GetAutoHeight()) main->SetHeight(label->GetHeight() + 2 * marginY);
  // An empty text shrinks an automatic width to 0, without even the margins.
  if (label->GetAutoWidth()) main->SetWidth(length == 0 ? 0 : label->GetWidth() + 2 * marginX);
}

void CDateTimeEditor::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state == kControlHidden) {
    // Closing first takes the fields out of the focus order and sends the closed event before the
    // box disappears.
    if (open_) Close();
    GetElement()->SetVisible(false);
    return;
  }
  GetElement()->SetVisible(true);
  UpdateStateVisuals();
}

void CDateTimeEditor::SetData(void *data) {
  // The data block belongs to the item tree: the editor keeps no pointer it would free.
  CControl::SetData(nullptr);
  (void)data;
}

CElement *CDateTimeEditor::GetInnerElement() {
  return label_->GetElement();
}

void CDateTimeEditor::UpdateStateVisuals() {
  // While the panel shows, FocusField colours the fields; recolouring them here would wipe out the
  // mark on the focused one.
  if (open_) return;
  UINT32 colour = textColour;
  // Disabled goes before hovered, and hovered before focused. A state whose colour is 0 is passed
  // over, so a control both hovered and focused without a hover colour takes the focus colour.
  if (GetState() == kControlDisabled && textColours[1] != 0) {
    colour = textColours[1];
  } else if (IsHovered() && textColours[2] != 0) {
    colour = textColours[2];
  } else if (IsFocused() && textColours[0] != 0) {
    colour = textColours[0];
  }
  // With no colour configured at all, the labels keep those from the constructor.
  if (colour == 0) return;
  label_->GetElement()->SetForeColour(colour);
  label_->GetElement()->MarkDirty();
  for (auto &field : fieldLabels_) field->GetElement()->SetForeColour(colour);
}

// --- Opening, stepping and closing ----------------------------------------------------------------

void CDateTimeEditor::SendPanelEvent(UINT32 code) {
  widgets::ReportItemEventWord(*this, 0, widgets::kEventEditPanel, code);
}

void CDateTimeEditor::ShowPanelItems(UINT32 state) {
  for (auto &button : buttons_) button->SetState(state);
  for (auto &field : fieldLabels_) field->GetElement()->SetVisible(state != kControlHidden);
  panel_->SetVisible(state != kControlHidden);
}

void CDateTimeEditor::PrintField(INT32 field) {
  const bool year = date_ && field == 2;
  // The last field is printed without padding, and only a year takes four digits: day 5 becomes "
  // 05 ", second 9 becomes "09" and year 2024 becomes "2024".
  PoolPtr<CHAR16> text = PrintNumber(fields_[field], year ? 4 : 2, field == 2);
  // Without memory the field keeps its previous text; its value has changed all the same.
  if (!text) return;
  // The label moves to the new text before the assignment below frees the old one.
  fieldLabels_[field]->SetText(text.get(), static_cast<INT32>(TextChars(text.get())));
  fieldTexts_[field] = static_cast<PoolPtr<CHAR16> &&>(text);
}

// Expects an index from 0 to kFieldCount - 1. All fields are recoloured each time, so the one that
// had the focus loses its glow without being tracked.
void CDateTimeEditor::FocusField(INT32 field) {
  const UINT32 focusColour = textColours[0] != 0 ? textColours[0] : theme::Accent;
  for (INT32 i = 0; i < kFieldCount; ++i) {
    CElement *element = fieldLabels_[i]->GetElement();
    element->SetGlowOn(i == field);
    element->SetForeColour(i == field ? focusColour : (textColour != 0 ? textColour : kFieldTextColour));
    element->MarkDirty();
  }
  focusField_ = field;
  CGuiManager::Instance().SetFocus(fieldLabels_[field]->GetElement());
}

void CDateTimeEditor::Open() {
  if (IsInactive() || open_) return;
  // Has to run before open_ is set, since UpdateStateVisuals does nothing while the panel is open.
  UpdateStateVisuals();
  // Set before the event goes out, so that a handler calling Close takes effect and the test below
  // can see it.
  open_ = true;
  SendPanelEvent(kEditPanelOpened);
  if (!open_) return;  // the handler closed it again
  label_->GetElement()->SetVisible(false);
  ShowPanelItems(kControlNormal);
  // Without a usable EFI_TIME the fields keep the numbers they last held.
  if (EFI_TIME *time = Time()) {
    if (date_) {
      fields_[0] = time->Day;
      fields_[1] = time->Month;
      fields_[2] = time->Year;
    } else {
      fields_[0] = time->Hour;
      fields_[1] = time->Minute;
      fields_[2] = time->Second;
    }
  }
  // Printed before the layout, which measures fields that size themselves to their text.
  for (INT32 i = 0; i < kFieldCount; ++i) PrintField(i);
  for (const bool set : {true, false}) {
    // The display language's word when the front-end can name it, else the English one.
    PoolPtr<CHAR16> word(&DateTimeButtonText != nullptr ? DateTimeButtonText(set) : nullptr);
    buttons_[set ? kSet : kCancel]->SetText(word ? word.get() : (set ? u"Set" : u"Cancel"));
  }
  // No panel has this height, so the OnHeightChanged call that ends the layout resizes the box
  // even when the panel is as high as last time.
  panelHeight_ = -1;
  LayOutPanel();
  // The texts stand a fixed distance in from their buttons' left edges.
  struct Inset {
    Role role;
    float x;
  };
  for (const Inset &inset : {Inset{kSet, kSetTextX}, Inset{kCancel, kCancelTextX}}) {
    if (CTextLabel *label = buttons_[inset.role]->Label()) label->GetElement()->SetX(widgets::ScaledX(inset.x));
  }
  for (CElement *field : focusElements_) CGuiManager::Instance().AddFocusable(field, true);
  FocusField(0);
}

void CDateTimeEditor::StepField(INT32 field, INT32 direction) {
  // Also turns away the -1 that focusField_ holds while Set or Cancel has the focus.
  if (field < 0 || field >= kFieldCount) return;
  UINT32 &value = fields_[field];
  if (date_) {
    if (field == 0) {
      // The last day comes from the month and year now in the panel, not from the stored value. In
      // April, 30 steps up to 1, 1 steps down to 30, and 31 steps down to 30.
      const UINT8 last = DaysInMonth(static_cast<UINT16>(fields_[2]), static_cast<UINT8>(fields_[1]));
      // A day past the month's end (31 April) steps up to the first.
      value = direction > 0 ? (value >= last ? 1 : value + 1) : (value <= 1 ? last : value - 1);
    } else if (field == 1) {
      value = Wrap(value, direction, 1, kUpperMonth);
    } else {
      value = Wrap(value, direction, CDateEditor::kFirstYear, CDateEditor::kLastYear);
    }
  } else {
    value = Wrap(value, direction, 0, field == 0 ? kLastHour : kLastMinute);
  }
  PrintField(field);
}

// Writes only the three edited members, leaving the rest of the EFI_TIME as it was, and then
// reports the activation with a pointer to the updated time. Without a usable time it just closes.
void CDateTimeEditor::Commit() {
  if (EFI_TIME *time = Time()) {
    if (date_) {
      time->Day = static_cast<UINT8>(fields_[0]);
      time->Month = static_cast<UINT8>(fields_[1]);
      time->Year = static_cast<UINT16>(fields_[2]);
    } else {
      time->Hour = static_cast<UINT8>(fields_[0]);
      time->Minute = static_cast<UINT8>(fields_[1]);
      time->Second = static_cast<UINT8>(fields_[2]);
    }
    widgets::ReportItemEvent(*this, 0, widgets::kEventActivate, time);
  }
  // The handler may have closed the panel already.
  if (open_) Close();
}

void CDateTimeEditor::Cancel() {
  // The null value tells the handler that nothing was set. Escape and a release outside go
  // straight to Close and send no such event.
  widgets::ReportItemEvent(*this, 0, widgets::kEventActivate, nullptr);
  if (open_) Close();
}

void CDateTimeEditor::Close() {
  if (!open_) return;
  // Cleared first: a nested Close then returns at once, and the height and colour code below works
  // by the rules for the resting state.
  open_ = false;
  ShowPanelItems(kControlHidden);
  // The focus moves to the editor's own element before the fields leave the focus order, so it is
  // not left on a hidden field.
  CGuiManager::Instance().SetFocus(GetElement());
  FocusRemoveAfter(GetElement(), focusElements_, kFieldCount);
  focusField_ = -1;
  label_->GetElement()->SetVisible(true);
  CElement *main = GetElement();
  CElement *label = label_->GetElement();
  // Opening let the panel set the box's height; this returns it to the label's height plus both
  // margins.
  if (label->GetAutoHeight()) main->SetHeight(label->GetHeight() + 2 * marginY);
  content_->SetHeight(main->GetHeight() - 2 * marginY);
  UpdateStateVisuals();
  // Sent last, when the label, focus and sizes are back at rest, so a handler may open the panel
  // again.
  SendPanelEvent(kEditPanelClosed);
}

void CDateTimeEditor::ButtonEvent(void *userData, void *eventRecord, void *) {
  // Hover, focus and other events of the buttons end here; only an activation acts.
  if (userData == nullptr || ItemEventCode(eventRecord) != widgets::kEventActivate) return;
  const Binding *binding = static_cast<const Binding *>(userData);
  CDateTimeEditor *self = binding->owner;
  widgets::KeepAlive keep(*self);
  switch (binding->role) {
    case kSet:
      self->Commit();
      return;
    case kCancel:
      self->Cancel();
      return;
    default:
      // Set and Cancel are handled above, so a role past kUp3 is a lower arrow. Subtracting the
      // group's first role gives the column: kDown1 + 1 steps field 1 down.
      if (binding->role <= kUp3) {
        self->StepField(binding->role - kUp1, 1);
      } else {
        self->StepField(binding->role - kDown1, -1);
      }
      return;
  }
}
