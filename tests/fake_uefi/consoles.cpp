#include "tests/fake_uefi/consoles.h"

#include <algorithm>

#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/fault.h"

namespace fake_uefi {

namespace {

constexpr UINT8 kDefaultAttribute = 0x07;  // light grey on black
constexpr UINTN kAttributeMask = 0x7F;
// A line of text cannot be longer than the widest screen; a longer run means a missing terminator.
constexpr size_t kLongestOutput = 1 << 20;

TextScreen &Screen(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self) {
  return *reinterpret_cast<TextScreen::Instance *>(self)->Owner;
}
Keyboard &KeyboardOf(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self) {
  return *reinterpret_cast<Keyboard::SimpleInstance *>(self)->Owner;
}
Keyboard &KeyboardOf(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *self) {
  return *reinterpret_cast<Keyboard::ExInstance *>(self)->Owner;
}

EFI_STATUS EFIAPI TextReset(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, BOOLEAN) {
  return Screen(self).Reset();
}
EFI_STATUS EFIAPI TextOutput(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text) {
  return Screen(self).OutputString(text);
}
EFI_STATUS EFIAPI TextTest(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text) {
  Screen(self).Uefi().Events().RequireTplAtMost(TPL_NOTIFY, "TestString");
  return text == nullptr ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}
EFI_STATUS EFIAPI TextQueryMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN mode, UINTN *columns, UINTN *rows) {
  return Screen(self).QueryMode(mode, columns, rows);
}
EFI_STATUS EFIAPI TextSetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN mode) {
  return Screen(self).SetMode(mode);
}
EFI_STATUS EFIAPI TextSetAttribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN attribute) {
  return Screen(self).SetAttribute(attribute);
}
EFI_STATUS EFIAPI TextClear(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self) {
  return Screen(self).ClearScreen();
}
EFI_STATUS EFIAPI TextSetCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN column, UINTN row) {
  return Screen(self).SetCursorPosition(column, row);
}
EFI_STATUS EFIAPI TextEnableCursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, BOOLEAN visible) {
  return Screen(self).EnableCursor(visible);
}

EFI_STATUS EFIAPI KeyReset(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, BOOLEAN) {
  return KeyboardOf(self).Reset();
}
EFI_STATUS EFIAPI KeyRead(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self, EFI_INPUT_KEY *key) {
  return KeyboardOf(self).ReadKey(key);
}
EFI_STATUS EFIAPI KeyResetEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *self, BOOLEAN) {
  return KeyboardOf(self).Reset();
}
EFI_STATUS EFIAPI KeyReadEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *self, EFI_KEY_DATA *key) {
  return KeyboardOf(self).ReadKeyEx(key);
}
EFI_STATUS EFIAPI KeySetState(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *self, EFI_KEY_TOGGLE_STATE *state) {
  return KeyboardOf(self).SetState(state);
}
EFI_STATUS EFIAPI KeyRegister(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *self, EFI_KEY_DATA *key,
                              EFI_KEY_NOTIFY_FUNCTION function, VOID **handle) {
  return KeyboardOf(self).RegisterKeyNotify(key, function, handle);
}
EFI_STATUS EFIAPI KeyUnregister(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *self, VOID *handle) {
  return KeyboardOf(self).UnregisterKeyNotify(handle);
}
VOID EFIAPI KeyWaitNotify(EFI_EVENT event, VOID *context) {
  static_cast<Keyboard *>(context)->CheckWait(event);
}
VOID EFIAPI KeyNotifyDispatch(EFI_EVENT, VOID *context) {
  static_cast<Keyboard *>(context)->RunKeyNotifies();
}

EFI_STATUS EFIAPI MouseReset(EFI_SIMPLE_POINTER_PROTOCOL *self, BOOLEAN) {
  return reinterpret_cast<Mouse::Instance *>(self)->Owner->Reset();
}
EFI_STATUS EFIAPI MouseGetState(EFI_SIMPLE_POINTER_PROTOCOL *self, EFI_SIMPLE_POINTER_STATE *state) {
  return reinterpret_cast<Mouse::Instance *>(self)->Owner->GetState(state);
}
VOID EFIAPI MouseWaitNotify(EFI_EVENT event, VOID *context) {
  static_cast<Mouse *>(context)->CheckWait(event);
}
EFI_STATUS EFIAPI TabletReset(EFI_ABSOLUTE_POINTER_PROTOCOL *self, BOOLEAN) {
  return reinterpret_cast<Tablet::Instance *>(self)->Owner->Reset();
}
EFI_STATUS EFIAPI TabletGetState(EFI_ABSOLUTE_POINTER_PROTOCOL *self, EFI_ABSOLUTE_POINTER_STATE *state) {
  return reinterpret_cast<Tablet::Instance *>(self)->Owner->GetState(state);
}
VOID EFIAPI TabletWaitNotify(EFI_EVENT event, VOID *context) {
  static_cast<Tablet *>(context)->CheckWait(event);
}

// A wait event whose notify function polls the device, as input drivers make them.
EFI_EVENT MakeWaitEvent(FakeUefi &uefi, EFI_EVENT_NOTIFY notify, void *context) {
  EFI_EVENT event = nullptr;
  uefi.Events().CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, notify, context, nullptr, &event);
  return event;
}

}  // namespace

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---- Text screen -----------------------------------------------------------------------------
TextScreen::TextScreen(FakeUefi &uefi, std::vector<TextMode> modes) : uefi_(uefi), modes_(std::move(modes)) {
  if (modes_.empty() || modes_[0].Columns == 0) throw Fault("text mode 0 must exist (80 x 25)");
  instance_.Protocol = {TextReset,        TextOutput, TextTest,      TextQueryMode,    TextSetMode,
                        TextSetAttribute, TextClear,  TextSetCursor, TextEnableCursor, &mode_};
  instance_.Owner = this;
  mode_.MaxMode = static_cast<INT32>(modes_.size());
  mode_.Attribute = kDefaultAttribute;
  mode_.CursorVisible = TRUE;
  SetMode(0);
}

EFI_STATUS TextScreen::Reset() {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "Reset");
  mode_.Attribute = kDefaultAttribute;
  return SetMode(0);
}

EFI_STATUS TextScreen::QueryMode(UINTN mode, UINTN *columns, UINTN *rows) const {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "QueryMode");
  if (columns == nullptr || rows == nullptr) return EFI_INVALID_PARAMETER;
  if (mode >= modes_.size() || modes_[mode].Columns == 0) return EFI_UNSUPPORTED;
  *columns = modes_[mode].Columns;
  *rows = modes_[mode].Rows;
  return EFI_SUCCESS;
}

EFI_STATUS TextScreen::SetMode(UINTN mode) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "SetMode");
  if (mode >= modes_.size() || modes_[mode].Columns == 0) return EFI_UNSUPPORTED;
  mode_.Mode = static_cast<INT32>(mode);
  cells_.assign(Columns() * Rows(), u' ');
  attributes_.assign(Columns() * Rows(), static_cast<UINT8>(mode_.Attribute));
  mode_.CursorColumn = 0;
  mode_.CursorRow = 0;
  return EFI_SUCCESS;
}

EFI_STATUS TextScreen::SetAttribute(UINTN attribute) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "SetAttribute");
  if ((attribute | kAttributeMask) != kAttributeMask) return EFI_UNSUPPORTED;
  mode_.Attribute = static_cast<INT32>(attribute);
  return EFI_SUCCESS;
}

EFI_STATUS TextScreen::ClearScreen() {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ClearScreen");
  std::fill(cells_.begin(), cells_.end(), u' ');
  std::fill(attributes_.begin(), attributes_.end(), static_cast<UINT8>(mode_.Attribute));
  mode_.CursorColumn = 0;
  mode_.CursorRow = 0;
  return EFI_SUCCESS;
}

EFI_STATUS TextScreen::SetCursorPosition(UINTN column, UINTN row) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "SetCursorPosition");
  if (column >= Columns() || row >= Rows()) return EFI_UNSUPPORTED;
  mode_.CursorColumn = static_cast<INT32>(column);
  mode_.CursorRow = static_cast<INT32>(row);
  return EFI_SUCCESS;
}

EFI_STATUS TextScreen::EnableCursor(BOOLEAN visible) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "EnableCursor");
  mode_.CursorVisible = visible ? TRUE : FALSE;
  return EFI_SUCCESS;
}

void TextScreen::NewLine() {
  if (static_cast<UINTN>(mode_.CursorRow) + 1 < Rows()) {
    ++mode_.CursorRow;
    return;
  }
  // The bottom line scrolls the screen up by one; the new line takes the current attribute.
  const UINTN columns = Columns();
  std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
  std::copy(attributes_.begin() + columns, attributes_.end(), attributes_.begin());
  std::fill(cells_.end() - columns, cells_.end(), u' ');
  std::fill(attributes_.end() - columns, attributes_.end(), static_cast<UINT8>(mode_.Attribute));
}

EFI_STATUS TextScreen::OutputString(const CHAR16 *text) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "OutputString");
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (i == kLongestOutput) throw Fault("OutputString: a string of a million characters has no terminator");
    const CHAR16 c = text[i];
    written_ += c;
    switch (c) {
      case CHAR_CARRIAGE_RETURN:
        mode_.CursorColumn = 0;
        break;
      case CHAR_LINEFEED:
        NewLine();
        break;
      case CHAR_BACKSPACE:
        if (mode_.CursorColumn > 0) --mode_.CursorColumn;
        break;
      default: {
        const size_t cell = static_cast<size_t>(mode_.CursorRow) * Columns() + static_cast<size_t>(mode_.CursorColumn);
        cells_[cell] = c;
        attributes_[cell] = static_cast<UINT8>(mode_.Attribute);
        // The last column wraps to the start of the next line.
        if (static_cast<UINTN>(++mode_.CursorColumn) == Columns()) {
          mode_.CursorColumn = 0;
          NewLine();
        }
      }
    }
  }
  return EFI_SUCCESS;
}

std::string TextScreen::RowText(UINTN row) const {
  std::u16string line(cells_.begin() + static_cast<std::ptrdiff_t>(row * Columns()),
                      cells_.begin() + static_cast<std::ptrdiff_t>((row + 1) * Columns()));
  while (!line.empty() && line.back() == u' ') line.pop_back();
  return Utf8(line);
}

std::string TextScreen::Text() const {
  std::vector<std::string> rows;
  for (UINTN row = 0; row < Rows(); ++row) rows.push_back(RowText(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += (i == 0 ? "" : "\n") + rows[i];
  return text;
}

// ---- Keyboard --------------------------------------------------------------------------------
Keyboard::Keyboard(FakeUefi &uefi) : uefi_(uefi) {
  simple_.Protocol = {KeyReset, KeyRead, MakeWaitEvent(uefi, KeyWaitNotify, this)};
  simple_.Owner = this;
  ex_.Protocol = {KeyResetEx,  KeyReadEx,   MakeWaitEvent(uefi, KeyWaitNotify, this),
                  KeySetState, KeyRegister, KeyUnregister};
  ex_.Owner = this;
  // Key notifications run from the keyboard driver's timer, at TPL_CALLBACK.
  uefi.Events().CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, KeyNotifyDispatch, this, nullptr, &notifyEvent_);
}

Keyboard::~Keyboard() = default;

void Keyboard::Press(UINT16 scanCode, CHAR16 character, UINT32 shiftState) {
  EFI_KEY_DATA key{};
  key.Key = {scanCode, character};
  key.KeyState.KeyShiftState = EFI_SHIFT_STATE_VALID | shiftState;
  key.KeyState.KeyToggleState = toggle_;
  queue_.push_back(key);
  if (!notifies_.empty()) {
    notifyQueue_.push_back(key);
    uefi_.Events().SignalEvent(notifyEvent_);
  }
}

void Keyboard::Type(std::u16string_view text) {
  for (char16_t c : text) Press(0, c == u'\n' ? CHAR_CARRIAGE_RETURN : c);
}

EFI_STATUS Keyboard::Reset() {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "Reset");
  queue_.clear();
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::ReadKey(EFI_INPUT_KEY *key) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ReadKeyStroke");
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  if (queue_.empty()) return EFI_NOT_READY;
  *key = queue_.front().Key;
  queue_.pop_front();
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::ReadKeyEx(EFI_KEY_DATA *key) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ReadKeyStrokeEx");
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  if (queue_.empty()) {
    // No key, but the current shift and toggle states are reported.
    *key = EFI_KEY_DATA{};
    key->KeyState.KeyShiftState = EFI_SHIFT_STATE_VALID;
    key->KeyState.KeyToggleState = toggle_;
    return EFI_NOT_READY;
  }
  *key = queue_.front();
  queue_.pop_front();
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::SetState(EFI_KEY_TOGGLE_STATE *state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  if ((*state & EFI_TOGGLE_STATE_VALID) == 0) return EFI_UNSUPPORTED;
  toggle_ = *state;
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::RegisterKeyNotify(EFI_KEY_DATA *key, EFI_KEY_NOTIFY_FUNCTION function, VOID **handle) {
  if (key == nullptr || function == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  for (const auto &notify : notifies_) {
    if (notify->Function == function && notify->Key.Key.ScanCode == key->Key.ScanCode &&
        notify->Key.Key.UnicodeChar == key->Key.UnicodeChar) {
      *handle = notify.get();
      return EFI_SUCCESS;
    }
  }
  notifies_.push_back(std::make_unique<Notify>(Notify{*key, function}));
  *handle = notifies_.back().get();
  return EFI_SUCCESS;
}

EFI_STATUS Keyboard::UnregisterKeyNotify(VOID *handle) {
  auto it = std::find_if(notifies_.begin(), notifies_.end(), [handle](const auto &n) { return n.get() == handle; });
  if (it == notifies_.end()) return EFI_INVALID_PARAMETER;
  notifies_.erase(it);
  return EFI_SUCCESS;
}

void Keyboard::RunKeyNotifies() {
  while (!notifyQueue_.empty()) {
    EFI_KEY_DATA key = notifyQueue_.front();
    notifyQueue_.pop_front();
    std::vector<EFI_KEY_NOTIFY_FUNCTION> matching;
    for (const auto &notify : notifies_) {
      const EFI_KEY_DATA &wanted = notify->Key;
      if (wanted.Key.ScanCode != key.Key.ScanCode || wanted.Key.UnicodeChar != key.Key.UnicodeChar) continue;
      // A registration with a valid shift state wants exactly that state.
      const UINT32 wantedShift = wanted.KeyState.KeyShiftState;
      if ((wantedShift & EFI_SHIFT_STATE_VALID) != 0 && wantedShift != key.KeyState.KeyShiftState) continue;
      matching.push_back(notify->Function);
    }
    for (EFI_KEY_NOTIFY_FUNCTION function : matching) function(&key);
  }
}

void Keyboard::CheckWait(EFI_EVENT event) {
  if (!queue_.empty()) uefi_.Events().SignalEvent(event);
}

// ---- Pointers --------------------------------------------------------------------------------
Mouse::Mouse(FakeUefi &uefi) : uefi_(uefi) {
  mode_ = EFI_SIMPLE_POINTER_MODE{1, 1, 0, TRUE, TRUE};
  instance_.Protocol = {MouseReset, MouseGetState, MakeWaitEvent(uefi, MouseWaitNotify, this), &mode_};
  instance_.Owner = this;
}

void Mouse::Move(INT32 dx, INT32 dy, bool left, bool right, INT32 dz) {
  state_.RelativeMovementX += dx;
  state_.RelativeMovementY += dy;
  state_.RelativeMovementZ += dz;
  state_.LeftButton = left ? TRUE : FALSE;
  state_.RightButton = right ? TRUE : FALSE;
  changed_ = true;
}

EFI_STATUS Mouse::GetState(EFI_SIMPLE_POINTER_STATE *state) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetState");
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  if (!changed_) return EFI_NOT_READY;
  *state = state_;
  state_.RelativeMovementX = state_.RelativeMovementY = state_.RelativeMovementZ = 0;
  changed_ = false;
  return EFI_SUCCESS;
}

EFI_STATUS Mouse::Reset() {
  state_ = EFI_SIMPLE_POINTER_STATE{};
  changed_ = false;
  return EFI_SUCCESS;
}

void Mouse::CheckWait(EFI_EVENT event) {
  if (changed_) uefi_.Events().SignalEvent(event);
}

Tablet::Tablet(FakeUefi &uefi) : uefi_(uefi) {
  mode_ = EFI_ABSOLUTE_POINTER_MODE{0, 0, 0, kMaxCoordinate, kMaxCoordinate, 0, 0};
  instance_.Protocol = {TabletReset, TabletGetState, MakeWaitEvent(uefi, TabletWaitNotify, this), &mode_};
  instance_.Owner = this;
}

void Tablet::Touch(UINT64 x, UINT64 y, UINT32 buttons) {
  if (x > mode_.AbsoluteMaxX || y > mode_.AbsoluteMaxY) throw Fault("Tablet::Touch outside the tablet's range");
  state_.CurrentX = x;
  state_.CurrentY = y;
  state_.ActiveButtons = buttons;
  changed_ = true;
}

EFI_STATUS Tablet::GetState(EFI_ABSOLUTE_POINTER_STATE *state) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetState");
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  if (!changed_) return EFI_NOT_READY;
  *state = state_;
  changed_ = false;
  return EFI_SUCCESS;
}

EFI_STATUS Tablet::Reset() {
  state_ = EFI_ABSOLUTE_POINTER_STATE{};
  changed_ = false;
  return EFI_SUCCESS;
}

void Tablet::CheckWait(EFI_EVENT event) {
  if (changed_) uefi_.Events().SignalEvent(event);
}

}  // namespace fake_uefi
