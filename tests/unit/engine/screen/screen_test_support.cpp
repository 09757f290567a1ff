// The console spy of the screen layer's tests.
#include "tests/unit/engine/screen/screen_test_support.h"

#include <map>

namespace screen_test {
namespace {

std::map<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, ConsoleSpy *> gSpies;

}  // namespace

ConsoleSpy::ConsoleSpy(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out) : out_(out), saved_(*out) {
  gSpies[out] = this;
  out->OutputString = &ConsoleSpy::Output;
  out->SetCursorPosition = &ConsoleSpy::Cursor;
  out->SetAttribute = &ConsoleSpy::Attribute;
  out->ClearScreen = &ConsoleSpy::Clear;
  out->Reset = &ConsoleSpy::ResetText;
  out->SetMode = &ConsoleSpy::SetMode;
}

ConsoleSpy::~ConsoleSpy() {
  *out_ = saved_;
  gSpies.erase(out_);
}

std::vector<ConsoleCall> ConsoleSpy::Take() {
  std::vector<ConsoleCall> calls;
  calls.swap(calls_);
  return calls;
}

std::u16string ConsoleSpy::Output() const {
  std::u16string text;
  for (const ConsoleCall &call : calls_) {
    if (call.What == ConsoleCall::kOutput) text += call.Text;
  }
  return text;
}

EFI_STATUS EFIAPI ConsoleSpy::Output(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text) {
  ConsoleSpy *spy = gSpies.at(self);
  spy->calls_.push_back({ConsoleCall::kOutput, text});
  return spy->saved_.OutputString(self, text);
}

EFI_STATUS EFIAPI ConsoleSpy::Cursor(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN column, UINTN row) {
  ConsoleSpy *spy = gSpies.at(self);
  spy->calls_.push_back({ConsoleCall::kCursor, u"", column, row});
  return spy->saved_.SetCursorPosition(self, column, row);
}

EFI_STATUS EFIAPI ConsoleSpy::Attribute(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN attribute) {
  ConsoleSpy *spy = gSpies.at(self);
  spy->calls_.push_back({ConsoleCall::kAttribute, u"", attribute});
  return spy->saved_.SetAttribute(self, attribute);
}

EFI_STATUS EFIAPI ConsoleSpy::Clear(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self) {
  ConsoleSpy *spy = gSpies.at(self);
  spy->calls_.push_back({ConsoleCall::kClear});
  return spy->saved_.ClearScreen(self);
}

EFI_STATUS EFIAPI ConsoleSpy::ResetText(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, BOOLEAN extended) {
  ConsoleSpy *spy = gSpies.at(self);
  spy->calls_.push_back({ConsoleCall::kReset});
  return spy->saved_.Reset(self, extended);
}

EFI_STATUS EFIAPI ConsoleSpy::SetMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, UINTN mode) {
  ConsoleSpy *spy = gSpies.at(self);
  spy->calls_.push_back({ConsoleCall::kSetMode, u"", mode});
  return spy->saved_.SetMode(self, mode);
}

}  // namespace screen_test
