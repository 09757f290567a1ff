// The text-mode setup's test world: the forms-values world (real caches, storage, callbacks and
// save) with the board's menu published by its own driver, the engine's strings the dialogs show,
// a key-code input protocol over the fake keyboard, and the application built from the merged
// pages. The loop is the test's: ask the action object, offer the action to the page and then to
// the application, draw and flush.
#pragma once

#include <string>
#include <vector>

#include "engine/core/pages/page.h"
#include "protocols/keycode_input.h"
#include "tests/fake_uefi/keycode_console.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace textmode_test {

struct Key {
  UINT16 Scan;
  CHAR16 Char;
};

// The vendor GUID of the board's change-flag variable.
inline constexpr EFI_GUID kBoardChangeFlagGuid = EfiGuid("2827F36B-ED7A-4013-A21A-A20988110B1C");

inline constexpr Key kEnter{0, u'\r'};
inline constexpr Key kEsc{0x17, 0};
inline constexpr Key kUp{0x01, 0};
inline constexpr Key kDown{0x02, 0};
inline constexpr Key kRight{0x03, 0};
inline constexpr Key kLeft{0x04, 0};
inline constexpr Key kPlus{0, u'+'};
inline constexpr Key kMinus{0, u'-'};
inline constexpr Key kTab{0, u'\t'};
std::vector<Key> Typed(std::u16string_view text);

class TextSetupTest : public values_test::ValuesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Publishes the forms the application is built from: the board's menu, shown at its Main tab.
  virtual void PublishForms();
  virtual UINT16 FirstForm() const { return 10004; }
  // The page index of a form of the published formset.
  UINT32 PageOfForm(UINT16 formId);
  // Shows a page as a tab switch would.
  void Show(UINT32 page);
  // Types the keys 150 ms apart and runs the loop until a while after the last.
  void Run(const std::vector<Key> &keys);
  // Draws the current page and flushes.
  void Draw();
  // The focused control of the current page's content, or NULL.
  CONTROL_OBJECT *Focused();
  // Moves the focus down until the focused control has that prompt (at most 40 steps).
  void FocusPrompt(const std::u16string &prompt);
  std::string Screen() const { return uefi_.ScreenText(); }
  std::string Row(UINTN row) { return uefi_.Screen().RowText(row); }
  // The screen against a file of expected text (written next to it as .actual when they differ).
  void ExpectScreen(const std::string &name) { ExpectText(name, Screen()); }
  void ExpectText(const std::string &name, const std::string &text);
  std::vector<UINT8> Store(const std::u16string &name, const EFI_GUID &guid) { return Stored(name, guid); }

  APPLICATION_OBJECT *app_ = nullptr;
  EFI_HII_HANDLE forms_ = nullptr;  // the package list of the published formset

 private:
  void Step();
  fake_uefi::KeycodeConsole keys_;
  std::vector<PAGE_INFO *> pages_;
};

}  // namespace textmode_test
