// The single-line edit box.
#include "gui/toolkit/widgets/edit_box.h"

#include <cstring>
#include <span>

#include "frontend.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/widgets/input_panel_calls.h"
#include "gui/toolkit/widgets/message_box_calls.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/control_events.h"
#include "hooks.h"

UINT64 gEditState = 0;

namespace {

constexpr UINT32 kAttrLabelAlignment = 312;
constexpr UINT32 kAttrLabelX = 333;
constexpr UINT32 kAttrLive = 355;

constexpr UINT32 kEditStyleRange = 201;
constexpr UINT32 kEditStyleFirstNumber = 204;
constexpr UINT32 kEditStyleLastNumber = 211;

constexpr CHAR16 kEmpty[] = u"";
constexpr CHAR16 kFirstPrintable = 0x20;

// The number an edit text stands for, or none when it is no number of the format.
bool ParseNumber(const CHAR16 *text, UINT32 style, UINT8 format, UINT64 *out) {
  PoolBuffer parsed;
  ValueFromText(text, style, format, &parsed);
  if (!parsed || parsed.Size() < sizeof(UINT64)) return false;
  std::memcpy(out, parsed.Data(), sizeof(UINT64));
  return true;
}

PoolPtr<CHAR16> FormatNumber(UINT64 number, UINT32 style, UINT8 format) {
  UINT8 bytes[sizeof(number)];
  std::memcpy(bytes, &number, sizeof(number));
  return ValueTextFormatter(std::span<const UINT8>(bytes, sizeof(bytes)), style, format);
}

bool IsDigit(CHAR16 c) {
  return c >= u'0' && c <= u'9';
}

// Zeroes through a volatile pointer, so that the stores are kept although the memory is freed next.
void WipeText(CHAR16 *text, UINTN bytes) {
  volatile UINT8 *at = reinterpret_cast<volatile UINT8 *>(text);
  for (UINTN i = 0; i < bytes; ++i) at[i] = 0;
}

}  // namespace

// --- CTextEntry -------------------------------------------------------------------------------------

CTextEntry::CTextEntry(CElement *parent) : CControl(parent) {
  label_ = new CTextLabel(content_);
  label_->Release();  // the creator's reference; the label's element holds the other
  label_->fontSize = Scaled(kDesignFontSize, gScaleY);
}

void CTextEntry::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnPointerHover(x, y, flags, hit);
  if (!IsDetached(*this)) UpdateStateVisuals();
}

void CTextEntry::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnPointerLeave(x, y, flags, hit);
  if (!IsDetached(*this)) UpdateStateVisuals();
}

void CTextEntry::OnWidthChanged() {
  CControl::OnWidthChanged();
  FitWidthToContent(*label_->GetElement());
}

void CTextEntry::OnHeightChanged() {
  CControl::OnHeightChanged();
  FitHeightToContent(*label_->GetElement());
}

void CTextEntry::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state != kControlHidden) UpdateStateVisuals();
}

CElement *CTextEntry::GetInnerElement() {
  return label_->GetElement();
}

void CTextEntry::SizeAroundLabel() {
  CElement *main = GetElement();
  CElement *labelElement = label_->GetElement();
  if (labelElement->GetAutoHeight() || labelElement->GetAutoSize())
    main->SetHeight(labelElement->GetHeight() + 2 * marginY);
  if (labelElement->GetAutoWidth() || labelElement->GetAutoSize())
    main->SetWidth(labelElement->GetWidth() + 2 * marginX);
}

void CTextEntry::ApplyLabelAttributes(const ATTRIBUTE_NODE *list) {
  CElement *labelElement = label_->GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == kAttrLabelAlignment) label_->horizontalAlignment = AttributeInt(*node);
    if (node->Id == kAttrLabelX) labelElement->SetX(AttributeInt(*node));
  }
  GiveLabelFont(*label_);
  if (textColour != 0) labelElement->SetForeColour(textColour);
  if (mainFill == 0) mainFill = GetElement()->GetFillColour();
}

// --- CEditBox ----------------------------------------------------------------------------------------

CEditBox::CEditBox(CElement *parent) : CTextEntry(parent) {
  fillColour = kPanelFill;
  borderColour = stateBorders[0];
  CElement *main = GetElement();
  main->SetShadow(true);
  main->SetBorder(true);
  main->SetFill(true);
  label_->horizontalAlignment = 0;
  ShowText(kEmpty, 0);
}

// The main element destroys its children, the label among them, before it lets go of this view.
CEditBox::~CEditBox() {
  WipePasswordText();
}

// --- Data and value -------------------------------------------------------------------------------

bool CEditBox::IsNumberStyle() const {
  return (displayStyle >= DISPLAY_STYLE_UINT8 && displayStyle <= DISPLAY_STYLE_UINT64) ||
         (displayStyle >= DISPLAY_STYLE_INT8 && displayStyle <= DISPLAY_STYLE_INT64);
}

bool CEditBox::IsSignedStyle() const {
  return displayStyle >= DISPLAY_STYLE_INT8 && displayStyle <= DISPLAY_STYLE_INT64;
}

bool ReadNumberLimits(const void *data, NUMBER_LIMITS *out) {
  if (data == nullptr) return false;
  UINT32 style = 0;
  std::memcpy(&style, data, sizeof(style));
  if (style < kEditStyleFirstNumber || style > kEditStyleLastNumber) return false;
  const bool isSigned = style <= EDIT_STYLE_INT64;
  // Each width's record, its values widened: sign-extended for the signed styles.
  auto read = [&](auto record, auto signedType) {
    using Signed = decltype(signedType);
    std::memcpy(&record, data, sizeof(record));
    auto widen = [&](auto v) {
      return isSigned ? static_cast<UINT64>(static_cast<INT64>(static_cast<Signed>(v))) : static_cast<UINT64>(v);
    };
    *out = {widen(record.Minimum), widen(record.Maximum), widen(record.Step), record.Format};
  };
  switch ((style - kEditStyleFirstNumber) % 4) {
    case 0:
      read(EDIT_NUMBER8_DATA{}, INT8{});
      break;
    case 1:
      read(EDIT_NUMBER16_DATA{}, INT16{});
      break;
    case 2:
      read(EDIT_NUMBER32_DATA{}, INT32{});
      break;
    default:
      read(EDIT_NUMBER64_DATA{}, INT64{});
      break;
  }
  return true;
}

void CEditBox::SetData(void *data) {
  CControl::SetData(data);
  hasLimits_ = ReadNumberLimits(Data(), &limits_);
}

const EDIT_RANGE_DATA *CEditBox::Range() const {
  const auto *range = static_cast<const EDIT_RANGE_DATA *>(Data());
  if (range == nullptr || range->Style != kEditStyleRange) return nullptr;
  return range;
}

// A number's box is as wide as the longer of its limits' texts (at least one character), so that a
// range such as -128..127 takes "-128"; a negative minimum sets no shortest length.
void CEditBox::SetDisplayStyle(UINT32 style) {
  CControl::SetDisplayStyle(style);
  if (Data() == nullptr) return;
  minLength_ = maxLength_ = 0;
  if (IsNumberStyle()) {
    const NUMBER_LIMITS *block = Numbers();
    if (block == nullptr) return;
    format_ = block->Format;
    const UINT16 minDigits = CountValueDigits(block->Minimum, format_);
    const UINT16 maxDigits = CountValueDigits(block->Maximum, format_);
    const bool negativeMinimum = IsSignedStyle() && static_cast<INT64>(block->Minimum) < 0;
    minLength_ = negativeMinimum ? 0 : minDigits;
    maxLength_ = minDigits > maxDigits ? minDigits : maxDigits;
    if (maxLength_ == 0) maxLength_ = 1;
    return;
  }
  if (IsTextStyle()) {
    if (const EDIT_RANGE_DATA *range = Range()) {
      minLength_ = range->Minimum;
      maxLength_ = range->Maximum;
    }
  }
}

void CEditBox::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  ShowText(kEmpty, 0);  // the label lets go of the buffers before they are freed
  WipePasswordText();
  edit_.reset();
  editBytes_ = 0;
  masked_.reset();
  length_ = 0;
  if (Value() != nullptr) {
    committed_ = ValueTextFormatter(std::span<const UINT8>(static_cast<const UINT8 *>(Value()), ValueSize()),
                                    displayStyle, format_);
    if (maxLength_ != 0) {
      const size_t bytes = (static_cast<size_t>(maxLength_) + 1) * sizeof(CHAR16);
      edit_ = AllocateZeroed<CHAR16>(bytes);
      editBytes_ = edit_ ? bytes : 0;
      if (IsPassword()) masked_ = AllocateZeroed<CHAR16>(bytes);
      if (IsPassword() && !masked_) {
        edit_.reset();  // a password is never shown without its mask
        editBytes_ = 0;
      }
      RestoreCommitted();
    }
  }
  ShowEditText();
  SizeAroundLabel();
}

// The committed text back in the edit buffer, cut to what the buffer holds.
void CEditBox::RestoreCommitted() {
  if (!edit_) return;
  UINT16 length = ShortTextChars(committed_.get());
  if (length > maxLength_) length = maxLength_;
  if (length != 0) std::memcpy(edit_.get(), committed_.get(), length * sizeof(CHAR16));
  length_ = length;
  ShowEditText();
}

bool CEditBox::ReplaceCommitted(const CHAR16 *text) {
  PoolPtr<CHAR16> copy = CopyTextChars(text, ShortTextChars(text));
  if (!copy) return false;
  if (IsPassword() && committed_) WipeText(committed_.get(), ShortTextChars(committed_.get()) * sizeof(CHAR16));
  committed_ = static_cast<PoolPtr<CHAR16> &&>(copy);
  return true;
}

// A number of the box's style becomes the committed text and the edit text, when it fits.
bool CEditBox::AdoptNumber(UINT64 number) {
  PoolPtr<CHAR16> text = FormatNumber(number, displayStyle, format_);
  if (!text || ShortTextChars(text.get()) > maxLength_ || !edit_) return false;
  committed_ = static_cast<PoolPtr<CHAR16> &&>(text);
  RestoreCommitted();
  return true;
}

void CEditBox::WipePasswordText() {
  if (!IsPassword()) return;
  if (edit_) WipeText(edit_.get(), editBytes_);
  if (committed_) WipeText(committed_.get(), ShortTextChars(committed_.get()) * sizeof(CHAR16));
}

void CEditBox::ShowText(const CHAR16 *text, UINT16 length) {
  label_->SetText(text, length);
  label_->GetElement()->MarkDirty();
}

// What the label shows: the edit text (a password as one mask character per character), else the
// committed text of a box that has no edit buffer.
void CEditBox::ShowEditText() {
  if (edit_) {
    edit_.get()[length_] = 0;
    if (IsPassword()) {
      for (UINT16 i = 0; i < length_; ++i) masked_.get()[i] = kMaskCharacter;
      masked_.get()[length_] = 0;
      ShowText(masked_.get(), length_);
      return;
    }
    ShowText(edit_.get(), length_);
    return;
  }
  if (committed_ && !IsPassword()) {
    ShowText(committed_.get(), ShortTextChars(committed_.get()));
    return;
  }
  ShowText(kEmpty, 0);
}

bool CEditBox::Append(CHAR16 character) {
  if (!edit_ || length_ >= maxLength_) return false;
  edit_.get()[length_++] = character;
  ShowEditText();
  return true;
}

bool CEditBox::ReportsPasswordText() const {
  if (!HasItem()) return false;
  return static_cast<const UINT32 *>(userData)[1] == kItemKindReportedPassword;
}

// --- Checks on numbers ------------------------------------------------------------------------------

bool CEditBox::RangeCheck(UINT64 value) const {
  const NUMBER_LIMITS *block = Numbers();
  if (block == nullptr || !IsNumberStyle()) return false;
  if (IsSignedStyle()) {
    const auto v = static_cast<INT64>(value);
    return static_cast<INT64>(block->Minimum) <= v && v <= static_cast<INT64>(block->Maximum);
  }
  return block->Minimum <= value && value <= block->Maximum;
}

// One step up or down, only when the result stays within the limits; computed wide, so a step
// near the ends of 64 bits never wraps round.
UINT64 CEditBox::StepValue(UINT64 value, UINT32 action) const {
  const NUMBER_LIMITS *block = Numbers();
  if (block == nullptr) return value;
  if (IsSignedStyle()) {
    const __int128 v = static_cast<INT64>(value);
    const __int128 step = static_cast<INT64>(block->Step);
    const __int128 next = action == ACTION_PLUS ? v + step : v - step;
    const bool fits =
        action == ACTION_PLUS ? next <= static_cast<INT64>(block->Maximum) : next >= static_cast<INT64>(block->Minimum);
    return fits ? static_cast<UINT64>(static_cast<INT64>(next)) : value;
  }
  const unsigned __int128 v = value;
  const unsigned __int128 step = block->Step;
  if (action == ACTION_PLUS) return v + step <= block->Maximum ? value + block->Step : value;
  return v >= block->Minimum + step ? value - block->Step : value;
}

// Moves the value down onto the step grid counted from the minimum; true when it moved.
bool CEditBox::AlignToStep(UINT64 *value) const {
  const NUMBER_LIMITS *block = Numbers();
  if (block == nullptr || block->Step == 0) return false;
  if (IsSignedStyle() && static_cast<INT64>(block->Step) < 0) return false;
  // The value passed the range check, so value - minimum is its true distance from the minimum.
  const UINT64 offset = (*value - block->Minimum) % block->Step;
  if (offset == 0) return false;
  *value -= offset;
  return true;
}

// --- Keys --------------------------------------------------------------------------------------------

bool CEditBox::OnKey(UINT32 action) {
  Ref<CView> hold = Ref<CView>::Share(this);
  switch (action) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
    case ACTION_UP:
    case ACTION_DOWN:
    case ACTION_NEXT:
      return CControl::OnKey(action);
    case ACTION_SELECT:
      if (!edit_) return false;
      Commit();
      if (IsDetached(*this)) return true;
      ReleaseInputPanel();
      dirty_ = false;
      return true;
    case ACTION_PLUS:
    case ACTION_MINUS:
      return Step(action);
    case ACTION_BACKSPACE:
      return Backspace();
    case ACTION_SPACE:
      if (displayStyle == DISPLAY_STYLE_TEXT && Append(u' ')) dirty_ = true;
      return true;  // a space in a number or a password is dropped
    default:
      return Type(action, false);
  }
}

bool CEditBox::Step(UINT32 action) {
  if (IsPassword()) return Type(action, true);
  if (displayStyle == DISPLAY_STYLE_TEXT) {
    if (!live_) return Type(action, false);
    const UINT64 bit = action == ACTION_PLUS ? kEditStatePlus : kEditStateMinus;
    gEditState |= bit;
    OnKey(ACTION_SELECT);
    gEditState &= ~bit;
    return true;
  }
  if (!IsNumberStyle() || !committed_) return false;
  if (!ReportItemEvent(*this, kItemEventChangeBegins)) return true;
  UINT64 value = 0;
  if (!committed_ || !ParseNumber(committed_.get(), displayStyle, format_, &value)) return true;
  AdoptNumber(StepValue(value, action));
  if (live_) OnKey(ACTION_SELECT);
  return true;
}

bool CEditBox::Backspace() {
  if (!edit_ || length_ == 0) return true;
  if (!dirty_ && !ReportItemEvent(*this, kItemEventChangeBegins)) return true;
  if (!edit_ || length_ == 0) return true;  // the handler gave the box a new value
  --length_;
  dirty_ = true;
  if (IsPassword()) {
    CHAR16 character = GetLastKeyChar();
    if (!ReportItemEvent(*this, ACTION_BACKSPACE, &character)) return true;
  }
  ShowEditText();
  return true;
}

// Typing appends at the end. Control characters (Shift+Tab, Shift+Enter, Shift+Backspace arrive
// without a scan code) are never text: they go back to the page.
bool CEditBox::Type(UINT32 action, bool asStep) {
  if (GetLastKeyScanCode() != 0) return asStep ? false : CControl::OnKey(action);
  if (!edit_) return false;
  CHAR16 character = GetLastKeyChar();
  if (character < kFirstPrintable) return false;
  if (IsNumberStyle()) {
    const bool hex = format_ == kNumberFormatHex;
    const bool decimal = format_ == kNumberFormatSignedDecimal || format_ == kNumberFormatUnsignedDecimal;
    if (hex && character >= u'a' && character <= u'f') character = static_cast<CHAR16>(character - u'a' + u'A');
    const bool taken = IsDigit(character) || (hex && character >= u'A' && character <= u'F');
    if (!taken || (!hex && !decimal)) return true;  // dropped, but the key was for the box
  }
  const bool replaces = live_ && !dirty_ && !asStep;
  if (length_ >= maxLength_ && !replaces) return true;
  if (replaces) length_ = 0;
  if (!asStep && !ReportItemEvent(*this, kItemEventChangeBegins)) return true;
  dirty_ = true;
  if (IsPassword()) {
    // The handler sees the character first and may replace or refuse it.
    if (!ReportItemEvent(*this, action, &character)) return true;
    if (character == 0 || character == kVetoedCharacter || character < kFirstPrintable) return true;
  }
  Append(character);
  return true;
}

// --- Commit ------------------------------------------------------------------------------------------

bool CEditBox::Commit() {
  edit_.get()[length_] = 0;
  if (IsPassword()) {
    // Enter in a password moves on to the next field.
    for (Ref<CElement> e = Ref<CElement>::Share(GetElement()); e; e = Ref<CElement>::Share(e->GetParent())) {
      if (e->SendKey(ACTION_DOWN)) break;
    }
    if (IsDetached(*this) || !edit_) return false;
    if (ReportsPasswordText()) return ReportItemEvent(*this, kItemEventActivate, edit_.get());
    return true;
  }
  if (displayStyle == DISPLAY_STYLE_TEXT) {
    if (length_ < minLength_ || length_ > maxLength_) {
      RestoreCommitted();
      return true;
    }
    if (!ReportItemEvent(*this, kItemEventActivate, edit_.get())) return false;
    if (edit_) ReplaceCommitted(edit_.get());
    return true;
  }
  if (!IsNumberStyle()) return true;
  return CommitNumber();
}

bool CEditBox::CommitNumber() {
  UINT64 value = 0;
  if (!ParseNumber(edit_.get(), displayStyle, format_, &value) || length_ < minLength_ || !RangeCheck(value)) {
    ShowRangeError();
    return !IsDetached(*this);
  }
  if (AlignToStep(&value)) AdoptNumber(value);
  dirty_ = false;
  NotifyValue();
  return !IsDetached(*this);
}

// The box is shown once per refused entry: the edit is marked clean before it opens, so the blur
// that the box's showing causes does not commit (and refuse) the same text again.
void CEditBox::ShowRangeError() {
  dirty_ = false;
  if (&GuiRunMessageBox != nullptr) {
    const MSGBOX_TEMPLATE box = {0, kTitleError, kEngineHiiHandleValue, kMessageBadRange};
    GuiRunMessageBox(&box, kMessageBoxOk);
    if (IsDetached(*this)) return;
  }
  dirty_ = false;
  if (&ShowItemTree != nullptr && &gActiveItemTree != nullptr && gActiveItemTree != nullptr && HasItem()) {
    ShowItemTree(gActiveItemTree, static_cast<ITEM_DESCRIPTOR *>(userData));
    if (IsDetached(*this)) return;
  }
  RestoreCommitted();
}

// The item hears exactly the number the box shows.
void CEditBox::NotifyValue() {
  if (!edit_) return;
  PoolBuffer parsed;
  ValueFromText(edit_.get(), displayStyle, format_, &parsed);
  if (eventHandler == nullptr || !GetElement()->GetFocusable() || !parsed) return;
  if (!ReportItemEvent(*this, kItemEventActivate, parsed.Data())) return;
  if (edit_) ReplaceCommitted(edit_.get());
}

// A live box commits what is typed when the edit ends.
void CEditBox::EndEdit() {
  if (!live_ || !dirty_) return;
  OnKey(ACTION_SELECT);
  dirty_ = false;
}

// --- Focus and pointer -------------------------------------------------------------------------------

void CEditBox::OnFocus() {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnFocus();
  if (IsDetached(*this)) return;
  UpdateStateVisuals();
}

void CEditBox::OnBlur() {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnBlur();
  if (IsDetached(*this)) return;
  if (edit_ && length_ == 0 && committed_) RestoreCommitted();
  EndEdit();
  if (IsDetached(*this)) return;
  UpdateStateVisuals();
  ReleaseInputPanel();
}

void CEditBox::OnPointerUpOutside(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  Ref<CView> hold = Ref<CView>::Share(this);
  if (!InputPanelKeepsPointer()) ReleaseInputPanel();
  EndEdit();
  if (IsDetached(*this)) return;
  UpdateStateVisuals();
}

void CEditBox::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  UINT8 mode = kInputPanelNone;
  if (IsTextStyle()) {
    mode = kInputPanelText;
  } else if (format_ == kNumberFormatSignedDecimal || format_ == kNumberFormatUnsignedDecimal) {
    mode = kInputPanelDecimal;
  } else if (format_ == kNumberFormatHex) {
    mode = kInputPanelHex;
  }
  RequestInputPanel(mode);
  UpdateStateVisuals();
}

// --- Geometry, attributes and looks -----------------------------------------------------------------

void CEditBox::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == kAttrLive) live_ = AttributeFlag(*node);
  }
  ApplyLabelAttributes(list);
  ShowEditText();
}

// The main fill of a look other than the normal one is written only when it is set.
void CEditBox::UpdateStateVisuals() {
  const int look = CurrentLook();
  CElement *main = GetElement();
  const UINT32 fill = look == kLookNormal ? mainFill : mainFills[look - 1];
  if (look == kLookNormal || fill != 0) main->SetFillColour(fill);
  const UINT32 text = look == kLookNormal ? textColour : textColours[look - 1];
  if (text != 0) label_->GetElement()->SetForeColour(text);
  const bool changed = borderColour != stateBorders[look] || fillColour != stateFills[look];
  borderColour = stateBorders[look];
  fillColour = stateFills[look];
  if (changed) main->MarkDirty();
}
