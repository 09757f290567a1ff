// The dialogs' test world.
#include "tests/unit/engine/dialogs/dialog_fixture.h"

#include "engine/core/controls/action.h"
#include "engine/core/engine_globals.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/screen/screen_buffer.h"
#include "tests/fake_uefi/consoles.h"
#include "tests/fake_uefi/fake_hii.h"
#include "uefi/console.h"

namespace dialogs_test {

// Builds the screen, strings and keyboard that the dialog tests share, and offers helpers to type
// keys and read cells back. The constructor registers the string package and points the engine's
// global handle at it, then installs the keyboard and starts from a cleared screen. Script only
// schedules keys; they arrive when the virtual clock moves, usually while a box is already waiting
// for input.
std::vector<Key> Typed(std::u16string_view text) {
  std::vector<Key> keys;
  for (CHAR16 c : text) keys.push_back({0, c});
  return keys;
}

DialogFixture::DialogFixture() {
  const std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings = {
      {56, u"Ok"},
      {57, u"Cancel"},
      {58, u"Yes"},
      {59, u"No"},
      {118, u"progress title"},
      {119, u"progress message"},
      {kStrItemA, u"Item A"},
      {kStrItemB, u"Item B"},
      {kStrItemC, u"Item C"},
      {kStrItemD, u"Item D"},
      {kStrListTitle, u"Choose"},
      {kStrEntryTitle, u"Enter the values"},
      {kStrPromptNumber, u"Number"},
      {kStrPromptSecret, u"Secret"},
      {kStrButtonOne, u"One"},
      {kStrButtonTwo, u"Two"},
      {kStrButtonThree, u"Three"},
  };
  gEngineHiiHandle = uefi_.Hii().Add(fake_uefi::PackageListBytes(EfiGuid("3A1C6F0E-7B52-4D8A-9E13-5C2B7D4F6A81"),
                                                                 {fake_uefi::StringPackageBytes("en-US", strings)}));
  screen_test::SetLanguages({u"en-US"});
  keys_.Install(uefi_);
  ClearScreen();
  // The flush brings the cleared buffer to the fake console, so a test never reads cells from
  // before the clearing.
  FlushScreenBuffer();
}

DialogFixture::~DialogFixture() {
  // Boxes are reset while the keyboard and the fake machine still exist; uefi_ belongs to the base
  // class and is destroyed after this body.
  ResetMessageBoxes();
  keys_.Uninstall(uefi_);
}

// The fake keyboard behind the key-code protocol's 20-byte record.
void DialogFixture::Script(const std::vector<Key> &keys, UINT64 firstMs, UINT64 stepMs) {
  UINT64 at = firstMs;
  for (const Key &key : keys) {
    // The key is captured by value because the callback runs after Script has returned and `keys`
    // may be gone. With the default times, three keys arrive 200, 400 and 600 ms from now.
    uefi_.After(at, [this, key] { uefi_.PressKey(key.Scan, key.Char); });
    at += stepMs;
  }
}

std::string DialogFixture::Cells(UINTN column, UINTN row, UINTN cells) {
  std::u16string text;
  for (UINTN i = 0; i < cells; ++i) text += CharAt(column + i, row);
  return fake_uefi::Utf8(text);
}

UINTN DialogFixture::Count(UINTN row, CHAR16 character) {
  UINTN count = 0;
  for (UINTN column = 0; column < TextColumns(); ++column) count += CharAt(column, row) == character ? 1 : 0;
  return count;
}

}  // namespace dialogs_test
