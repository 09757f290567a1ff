// Shared set-up of the screen layer's tests: a fake UEFI with a 100 x 31 console, fresh screen buffers, and a
// spy on ConOut that records each console call the flush makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/screen/screen_buffer.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/screen/screen_neighbours.h"

namespace screen_test {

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
    ResetNeighbours();
    gST->ConOut->SetMode(gST->ConOut, kConsoleMode100x31);
    EXPECT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
    spy_ = std::make_unique<ConsoleSpy>(gST->ConOut);
  }
  ~ScreenFixture() override {
    spy_.reset();
    FreeScreenBuffers();
    ResetNeighbours();
  }
  std::string Row(UINTN row) { return uefi_.Screen().RowText(row); }
  std::string Text() { return uefi_.ScreenText(); }

  fake_uefi::FakeUefi uefi_;
  std::unique_ptr<ConsoleSpy> spy_;
};

}  // namespace screen_test
