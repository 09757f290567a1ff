// The text console (a grid of characters and attributes that tests read back as text), the keyboard with scripted
// keys behind simple text input and input ex, and the two pointers (relative mouse, absolute tablet).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/console.h"
#include "uefi/pointer.h"

namespace fake_uefi {

class FakeUefi;

struct TextMode {
  UINTN Columns;
  UINTN Rows;  // a mode of 0 x 0 is listed but not available, as 80 x 50 often is
};

class TextScreen {
 public:
  TextScreen(FakeUefi &uefi, std::vector<TextMode> modes);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Protocol() { return &instance_.Protocol; }

  UINTN Columns() const { return modes_[mode_.Mode].Columns; }
  UINTN Rows() const { return modes_[mode_.Mode].Rows; }
  // One row as UTF-8 without trailing blanks.
  std::string RowText(UINTN row) const;
  // Every row, trailing blank rows dropped, joined by newlines: what a user reads.
  std::string Text() const;
  bool Contains(std::string_view utf8) const { return Text().find(utf8) != std::string::npos; }
  CHAR16 CharAt(UINTN column, UINTN row) const { return cells_[row * Columns() + column]; }
  UINT8 AttributeAt(UINTN column, UINTN row) const { return attributes_[row * Columns() + column]; }
  const SIMPLE_TEXT_OUTPUT_MODE &Mode() const { return mode_; }
  // Everything passed to OutputString since the start, as a log.
  const std::u16string &Written() const { return written_; }

  // Protocol bodies.
  EFI_STATUS Reset();
  EFI_STATUS OutputString(const CHAR16 *text);
  EFI_STATUS QueryMode(UINTN mode, UINTN *columns, UINTN *rows) const;
  EFI_STATUS SetMode(UINTN mode);
  EFI_STATUS SetAttribute(UINTN attribute);
  EFI_STATUS ClearScreen();
  EFI_STATUS SetCursorPosition(UINTN column, UINTN row);
  EFI_STATUS EnableCursor(BOOLEAN visible);
  FakeUefi &Uefi() { return uefi_; }

  struct Instance {
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol;
    TextScreen *Owner;
  };

 private:
  void NewLine();

  FakeUefi &uefi_;
  std::vector<TextMode> modes_;
  Instance instance_{};
  SIMPLE_TEXT_OUTPUT_MODE mode_{};
  std::vector<CHAR16> cells_;
  std::vector<UINT8> attributes_;
  std::u16string written_;
};

class Keyboard {
 public:
  explicit Keyboard(FakeUefi &uefi);
  ~Keyboard();
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *SimpleProtocol() { return &simple_.Protocol; }
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *ExProtocol() { return &ex_.Protocol; }

  // Queues a key as the keyboard driver would report it; registered key notifications run at TPL_CALLBACK.
  void Press(UINT16 scanCode, CHAR16 character, UINT32 shiftState = 0);
  void Type(std::u16string_view text);
  size_t Pending() const { return queue_.size(); }
  EFI_KEY_TOGGLE_STATE ToggleState() const { return toggle_; }

  // Protocol bodies.
  EFI_STATUS Reset();
  EFI_STATUS ReadKey(EFI_INPUT_KEY *key);
  EFI_STATUS ReadKeyEx(EFI_KEY_DATA *key);
  EFI_STATUS SetState(EFI_KEY_TOGGLE_STATE *state);
  EFI_STATUS RegisterKeyNotify(EFI_KEY_DATA *key, EFI_KEY_NOTIFY_FUNCTION function, VOID **handle);
  EFI_STATUS UnregisterKeyNotify(VOID *handle);
  void CheckWait(EFI_EVENT event);
  void RunKeyNotifies();

  struct SimpleInstance {
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL Protocol;
    Keyboard *Owner;
  };
  struct ExInstance {
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL Protocol;
    Keyboard *Owner;
  };

 private:
  struct Notify {
    EFI_KEY_DATA Key;
    EFI_KEY_NOTIFY_FUNCTION Function;
  };

  FakeUefi &uefi_;
  SimpleInstance simple_{};
  ExInstance ex_{};
  std::deque<EFI_KEY_DATA> queue_;
  std::deque<EFI_KEY_DATA> notifyQueue_;
  std::vector<std::unique_ptr<Notify>> notifies_;
  EFI_EVENT notifyEvent_ = nullptr;
  EFI_KEY_TOGGLE_STATE toggle_ = EFI_TOGGLE_STATE_VALID;
};

// A relative pointer (mouse) and an absolute one (tablet, touch screen) with scripted motion.
class Mouse {
 public:
  explicit Mouse(FakeUefi &uefi);
  EFI_SIMPLE_POINTER_PROTOCOL *Protocol() { return &instance_.Protocol; }
  EFI_SIMPLE_POINTER_MODE &Mode() { return mode_; }
  void Move(INT32 dx, INT32 dy, bool left = false, bool right = false, INT32 dz = 0);

  EFI_STATUS GetState(EFI_SIMPLE_POINTER_STATE *state);
  EFI_STATUS Reset();
  void CheckWait(EFI_EVENT event);

  struct Instance {
    EFI_SIMPLE_POINTER_PROTOCOL Protocol;
    Mouse *Owner;
  };

 private:
  FakeUefi &uefi_;
  Instance instance_{};
  EFI_SIMPLE_POINTER_MODE mode_{};
  EFI_SIMPLE_POINTER_STATE state_{};
  bool changed_ = false;
};

class Tablet {
 public:
  // The range a USB tablet reports on both axes.
  static constexpr UINT64 kMaxCoordinate = 0x7FFF;

  explicit Tablet(FakeUefi &uefi);
  EFI_ABSOLUTE_POINTER_PROTOCOL *Protocol() { return &instance_.Protocol; }
  EFI_ABSOLUTE_POINTER_MODE &Mode() { return mode_; }
  void Touch(UINT64 x, UINT64 y, UINT32 buttons = EFI_ABSP_TouchActive);
  void Release() { Touch(state_.CurrentX, state_.CurrentY, 0); }

  EFI_STATUS GetState(EFI_ABSOLUTE_POINTER_STATE *state);
  EFI_STATUS Reset();
  void CheckWait(EFI_EVENT event);

  struct Instance {
    EFI_ABSOLUTE_POINTER_PROTOCOL Protocol;
    Tablet *Owner;
  };

 private:
  FakeUefi &uefi_;
  Instance instance_{};
  EFI_ABSOLUTE_POINTER_MODE mode_{};
  EFI_ABSOLUTE_POINTER_STATE state_{};
  bool changed_ = false;
};

// UTF-8 of UCS-2 text, for messages and screen dumps.
std::string Utf8(std::u16string_view text);

}  // namespace fake_uefi
