// The console spy and the test world of the screen layer's tests.
#include "tests/unit/engine/screen/screen_test_support.h"

#include <algorithm>
#include <map>

#include "engine/core/boot/boot_support.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "tests/fake_uefi/fake_hii.h"
#include "uefi/hii.h"

namespace screen_test {
namespace {

// Swaps function pointers in the current fake's live protocol tables, so that calls on ConOut, the
// HII font and the HII strings pass through wrappers that record, refuse or adjust them. The
// wrappers hand the rest to the saved originals. These callbacks carry no context argument, so
// their state sits in file-level variables: gSpies is keyed by protocol pointer, and the gFake
// pointers hold the HII originals. ResetScreenWorld fits the HII wrappers, so it has to run while
// the fake is alive. The functions at global scope at the end satisfy engine calls from the same
// state.
std::map<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, ConsoleSpy *> gSpies;

// gLanguages points into the strings held here, so the two are changed together, in SetLanguages.
std::vector<std::u16string> gCodes;
std::vector<LANGUAGE_INFO> gLanguages;
StringRefusals gRefusals;
std::vector<std::string> gOverridesRun;
bool gPromptShown = false;

// The fake's own entry points. The wrappers call them without a null test, so FitHiiProtocols must
// have filled them before a wrapper runs.
EFI_HII_GET_GLYPH gFakeGetGlyph = nullptr;
EFI_HII_SET_STRING gFakeSetString = nullptr;
EFI_HII_NEW_STRING gFakeNewString = nullptr;

// Works on single UTF-16 units: U+4E2D lies in 0x2E80 to 0xA4CF and is wide, while surrogate
// halves (from 0xD800) lie in none of the ranges.
bool IsEastAsian(CHAR16 c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
}

// The match is exact, case included. A null language is never refused and goes on to the fake.
bool Refuses(const std::vector<std::string> &list, const CHAR8 *language) {
  return language != nullptr && std::find(list.begin(), list.end(), std::string(language)) != list.end();
}

// The driver's font: wide glyphs for East Asian characters, none for control characters.
EFI_STATUS EFIAPI BuildFontGetGlyph(const EFI_HII_FONT_PROTOCOL *self, CHAR16 c, const EFI_FONT_DISPLAY_INFO *info,
                                    EFI_IMAGE_OUTPUT **blt, UINTN *baseline) {
  const EFI_STATUS status = gFakeGetGlyph(self, c, info, blt, baseline);
  if (EFI_ERROR(status) || blt == nullptr || *blt == nullptr) return status;
  if (c < 0x20) {
    // The bitmap goes first, because its pointer is read from the image structure freed next.
    // Warning codes do not count as EFI_ERROR, so a caller tells the missing glyph by the null
    // pointer or the exact status.
    gBS->FreePool((*blt)->Image.Bitmap);
    gBS->FreePool(*blt);
    *blt = nullptr;
    return EFI_WARN_UNKNOWN_GLYPH;
  }
  if (IsEastAsian(c)) (*blt)->Width = 16;
  return status;
}

EFI_STATUS EFIAPI RefusingSetString(const EFI_HII_STRING_PROTOCOL *self, EFI_HII_HANDLE list, EFI_STRING_ID id,
                                    const CHAR8 *language, const CHAR16 *text, const EFI_FONT_INFO *font) {
  if (Refuses(gRefusals.SetIn, language)) return EFI_OUT_OF_RESOURCES;
  return gFakeSetString(self, list, id, language, text, font);
}

// A refusal leaves *id untouched. A language listed in SetIn alone still gets new strings here,
// which lets a test reach the path where a fresh token is needed.
EFI_STATUS EFIAPI RefusingNewString(const EFI_HII_STRING_PROTOCOL *self, EFI_HII_HANDLE list, EFI_STRING_ID *id,
                                    const CHAR8 *language, const CHAR16 *name, const CHAR16 *text,
                                    const EFI_FONT_INFO *font) {
  if (Refuses(gRefusals.NewIn, language)) return EFI_OUT_OF_RESOURCES;
  return gFakeNewString(self, list, id, language, name, text, font);
}

template <typename Protocol>
Protocol *Located(const EFI_GUID &guid) {
  VOID *interface = nullptr;
  // The gBS test must come first: without boot services there is no table to call through.
  if (gBS == nullptr || EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&guid), nullptr, &interface))) {
    return nullptr;
  }
  return static_cast<Protocol *>(interface);
}

void FitHiiProtocols() {
  if (auto *font = Located<EFI_HII_FONT_PROTOCOL>(gEfiHiiFontProtocolGuid)) {
    // ResetScreenWorld runs more than once on the same fake. Without this comparison the second
    // run would save the wrapper as its own original, and it would then call itself without end.
    if (font->GetGlyph != BuildFontGetGlyph) gFakeGetGlyph = font->GetGlyph;
    font->GetGlyph = BuildFontGetGlyph;
  }
  if (auto *strings = Located<EFI_HII_STRING_PROTOCOL>(gEfiHiiStringProtocolGuid)) {
    if (strings->SetString != RefusingSetString) gFakeSetString = strings->SetString;
    if (strings->NewString != RefusingNewString) gFakeNewString = strings->NewString;
    strings->SetString = RefusingSetString;
    strings->NewString = RefusingNewString;
  }
}

void Ran(const char *name) {
  gOverridesRun.push_back(name);
}

}  // namespace

void SetLanguages(const std::vector<std::u16string> &codes) {
  gCodes = codes;
  gLanguages.clear();
  // The loop variable must be a reference: c_str() of a copy would dangle after each round.
  for (auto &code : gCodes) gLanguages.push_back({nullptr, const_cast<CHAR16 *>(code.c_str()), nullptr, 0});
}

StringRefusals &Refusals() {
  return gRefusals;
}

EFI_HII_HANDLE AddStringPackages(fake_uefi::FakeUefi &uefi, const std::vector<std::string> &languages) {
  std::vector<std::vector<UINT8>> packages;
  for (const std::string &language : languages) packages.push_back(fake_uefi::StringPackageBytes(language, {}));
  return uefi.Hii().Add(fake_uefi::PackageListBytes(EfiGuid("5E0C3B52-8E64-4A63-9A0B-6F2D1C7E4A10"), packages));
}

std::vector<std::string> &BoardOverridesRun() {
  return gOverridesRun;
}

// Counts exact matches, so a misspelt name gives 0 and no error.
UINT64 BoardOverrideRuns(const std::string &name) {
  return static_cast<UINT64>(std::count(gOverridesRun.begin(), gOverridesRun.end(), name));
}

void SetPasswordPromptShown(bool shown) {
  gPromptShown = shown;
}

void ResetScreenWorld() {
  ResetEngineGlobals();
  // These pointers belong to whichever fake was current when they were cached, and would dangle
  // once it is gone.
  gHiiFont = nullptr;
  gHiiDatabase = nullptr;
  gHiiString = nullptr;
  gHiiConfigRouting = nullptr;
  FreeGlyphWidthTable();
  ForgetPlatformLanguage();
  FreeKeyOptionList();
  SetLanguages({});
  gRefusals = {};
  gOverridesRun.clear();
  gPromptShown = false;
  FitHiiProtocols();
}

// saved_ copies the table in the initializer list, before the body replaces any entry. Entries not
// replaced here, such as QueryMode, go straight to the fake unrecorded.
ConsoleSpy::ConsoleSpy(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out) : out_(out), saved_(*out) {
  gSpies[out] = this;
  out->OutputString = &ConsoleSpy::Output;
  out->SetCursorPosition = &ConsoleSpy::Cursor;
  out->SetAttribute = &ConsoleSpy::Attribute;
  out->ClearScreen = &ConsoleSpy::Clear;
  out->Reset = &ConsoleSpy::ResetText;
  out->SetMode = &ConsoleSpy::SetMode;
}

// Writes through out_, so the spy must go before the fake does; ScreenFixture resets it first.
ConsoleSpy::~ConsoleSpy() {
  *out_ = saved_;
  gSpies.erase(out_);
}

std::vector<ConsoleCall> ConsoleSpy::Take() {
  std::vector<ConsoleCall> calls;
  calls.swap(calls_);
  return calls;
}

// Joins the texts in call order, whatever cursor moves lie between them, and leaves the record in
// place for Take.
std::u16string ConsoleSpy::Output() const {
  std::u16string text;
  for (const ConsoleCall &call : calls_) {
    if (call.What == ConsoleCall::kOutput) text += call.Text;
  }
  return text;
}

EFI_STATUS EFIAPI ConsoleSpy::Output(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text) {
  ConsoleSpy *spy = gSpies.at(self);
  // Recorded before forwarding, so a call the console rejects still shows up. The text is copied,
  // so the caller may reuse its buffer.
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

// The extended flag is forwarded but not recorded.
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

// --- The engine's language list (its module is not part of this build) ------------------------------
const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  *Count = screen_test::gLanguages.size();
  // data() of an empty vector may or may not be null, so null is returned explicitly.
  return screen_test::gLanguages.empty() ? nullptr : screen_test::gLanguages.data();
}

// --- The board's hook overrides (not part of this build) ----------------------------------------------
void BlankLogoHintLine() {
  screen_test::Ran("BlankLogoHintLine");
}

void SignalConsoleInReady() {
  screen_test::Ran("SignalConsoleInReady");
}

// Stands in for a password prompt of the POST password hook too: one that covers the whole screen.
BOOLEAN RegisterDriveSecurityNotify() {
  screen_test::Ran("RegisterDriveSecurityNotify");
  if (!screen_test::gPromptShown) return FALSE;
  // The save has to precede the clear, or the blank screen would be what is saved.
  SaveScreenBeforePrompt();
  ClearGraphicsScreen();
  return TRUE;
}

EFI_STATUS BoardPostKeyHook(UINTN, UINTN) {
  screen_test::Ran("BoardPostKeyHook");
  return EFI_SUCCESS;
}
