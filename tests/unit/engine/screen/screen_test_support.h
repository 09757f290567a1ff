// Shared set-up of the screen layer's tests: a fake UEFI with a 100 x 31 console, fresh screen buffers, a spy
// on ConOut that records each console call the flush makes, and the few things of modules this build does not
// have yet (the engine's language list, the board's hook overrides). The engine core itself is the real one,
// over the fake's HII database and font.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/screen/screen_buffer.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace screen_test {

// The engine's language list, in order; empty after ResetScreenWorld.
void SetLanguages(const std::vector<std::u16string> &codes);

// Languages in which the HII string protocol refuses SetString, and NewString too.
struct StringRefusals {
  std::vector<std::string> SetIn;
  std::vector<std::string> NewIn;
};
StringRefusals &Refusals();
// A package list with an empty string package per language; its handle.
EFI_HII_HANDLE AddStringPackages(fake_uefi::FakeUefi &uefi, const std::vector<std::string> &languages);

// The board's hook overrides that ran since the reset, by name: "BlankLogoHintLine" (the POST-logo hook),
// "SignalConsoleInReady" (the POST-logo and POST-screen-refresh hooks), "RegisterDriveSecurityNotify" (the
// POST-password hook), "BoardPostKeyHook" (each POST key poll).
std::vector<std::string> &BoardOverridesRun();
UINT64 BoardOverrideRuns(const std::string &name);
// What the board's POST-password override reports: TRUE when a prompt covered the screen.
void SetPasswordPromptShown(bool shown);

// Puts the engine's globals, its cached HII protocols and glyph widths, and the tables above back to their
// load-time state, and fits the current fake's font and string protocols with this build's font widths (8
// pixels, 16 for East Asian characters, no glyph for control characters) and the refusals above.
void ResetScreenWorld();

// One console call as the spy saw it.
struct ConsoleCall {
  enum Kind { kOutput, kCursor, kAttribute, kClear, kReset, kSetMode } What;
  std::u16string Text;  // kOutput
  UINTN A = 0, B = 0;   // kCursor: column, row; kAttribute: attribute; kSetMode: mode
};

class ConsoleSpy {
 public:
  explicit ConsoleSpy(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out);
  ~ConsoleSpy();
  std::vector<ConsoleCall> Take();  // the calls since the last Take
  std::u16string Output() const;    // everything written since the last Take

 private:
  static EFI_STATUS EFIAPI Output(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text);
  static EFI_STATUS EFIAPI Cursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN column, UINTN row);
  static EFI_STATUS EFIAPI Attribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN attribute);
  static EFI_STATUS EFIAPI Clear(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self);
  static EFI_STATUS EFIAPI ResetText(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, BOOLEAN extended);
  static EFI_STATUS EFIAPI SetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN mode);

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out_;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL saved_;
  std::vector<ConsoleCall> calls_;
};

// The console mode of 100 x 31 in the fake's default mode list.
inline constexpr UINTN kConsoleMode100x31 = 2;

class ScreenFixture : public testing::Test {
 protected:
  ScreenFixture() {
    ResetScreenWorld();
    gST->ConOut->SetMode(gST->ConOut, kConsoleMode100x31);
    EXPECT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
    spy_ = std::make_unique<ConsoleSpy>(gST->ConOut);
  }
  ~ScreenFixture() override {
    spy_.reset();
    FreeScreenBuffers();
    ResetScreenWorld();
  }
  std::string Row(UINTN row) { return uefi_.Screen().RowText(row); }
  std::string Text() { return uefi_.ScreenText(); }

  fake_uefi::FakeUefi uefi_;
  std::unique_ptr<ConsoleSpy> spy_;
};

}  // namespace screen_test
