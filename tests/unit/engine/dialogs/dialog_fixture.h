// The dialogs' test world: a 100 x 31 console, the engine's string package with the button texts,
// a key-code input protocol over the fake keyboard on the console-in handle, and keys typed one at
// a time on a schedule (the key read drops keys that queue up behind the one it reads).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocols/keycode_input.h"
#include "tests/fake_uefi/keycode_console.h"
#include "tests/unit/engine/screen/screen_test_support.h"

namespace dialogs_test {

struct Key {
  UINT16 Scan;
  CHAR16 Char;
};
inline constexpr Key kEnter{0, u'\r'};
inline constexpr Key kEsc{0x17, 0};
inline constexpr Key kUp{0x01, 0};
inline constexpr Key kDown{0x02, 0};
inline constexpr Key kRight{0x03, 0};
inline constexpr Key kLeft{0x04, 0};
inline constexpr Key kF1{0x0B, 0};
inline constexpr Key kF2{0x0C, 0};
// The characters of a text, one key each.
std::vector<Key> Typed(std::u16string_view text);

// String ids of the test package beside the engine's own.
inline constexpr UINT16 kStrItemA = 300;
inline constexpr UINT16 kStrItemB = 301;
inline constexpr UINT16 kStrItemC = 302;
inline constexpr UINT16 kStrItemD = 303;
inline constexpr UINT16 kStrListTitle = 304;
inline constexpr UINT16 kStrEntryTitle = 305;
inline constexpr UINT16 kStrPromptNumber = 306;
inline constexpr UINT16 kStrPromptSecret = 307;
inline constexpr UINT16 kStrButtonOne = 308;
inline constexpr UINT16 kStrButtonTwo = 309;
inline constexpr UINT16 kStrButtonThree = 310;

class DialogFixture : public screen_test::ScreenFixture {
 protected:
  DialogFixture();
  ~DialogFixture() override;

  // Presses the keys one by one, the first after `firstMs` and then every `stepMs`.
  void Script(const std::vector<Key> &keys, UINT64 firstMs = 200, UINT64 stepMs = 200);
  // The text of `cells` cells from (column, row), as UTF-8.
  std::string Cells(UINTN column, UINTN row, UINTN cells);
  CHAR16 CharAt(UINTN column, UINTN row) { return uefi_.Screen().CharAt(column, row); }
  UINT8 AttributeAt(UINTN column, UINTN row) { return uefi_.Screen().AttributeAt(column, row); }
  // How many cells of a row hold the character.
  UINTN Count(UINTN row, CHAR16 character);

 private:
  fake_uefi::KeycodeConsole keys_;
};

}  // namespace dialogs_test
