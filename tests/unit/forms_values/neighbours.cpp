// Stand-ins of the engine modules next to the value code, for its tests and the pop-up tests. Each is
// weak, so that a module the linked libraries bring along takes its own place.
#include "tests/unit/forms_values/neighbours.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/password/password_encoding.h"
#include "engine/core/post/post_state_calls.h"
#include "engine/core/screen/text_utils.h"
#include "runtime/services.h"

namespace values_test {

Neighbours gNeighbours;

namespace {

std::vector<LANGUAGE_INFO> gLanguageRecords;
std::vector<std::u16string> gLanguageCodes;

}  // namespace

BOOT_OPTION_INFO Option(UINT16 number, UINT32 attributes) {
  BOOT_OPTION_INFO option{};
  option.OptionNumber = number;
  option.Attributes = attributes;
  return option;
}

void PublishOptions() {
  gBootOptions = gNeighbours.BootOptions.empty() ? nullptr : gNeighbours.BootOptions.data();
  gBootOptionCount = gNeighbours.BootOptions.size();
  gDriverOptions = gNeighbours.DriverOptions.empty() ? nullptr : gNeighbours.DriverOptions.data();
  gDriverOptionCount = gNeighbours.DriverOptions.size();
}

void ResetNeighbours() {
  gNeighbours = Neighbours{};
  gLanguageRecords.clear();
  gLanguageCodes.clear();
  PublishOptions();
  gCurrentLegacyOption = nullptr;
}

}  // namespace values_test

using values_test::gNeighbours;

#define STAND_IN __attribute__((weak))

// --- Boot options ------------------------------------------------------------------------------------------------
STAND_IN BOOT_OPTION_INFO *gBootOptions = nullptr;
STAND_IN UINTN gBootOptionCount = 0;
STAND_IN BOOT_OPTION_INFO *gDriverOptions = nullptr;
STAND_IN UINTN gDriverOptionCount = 0;
STAND_IN BOOT_OPTION_INFO *gCurrentLegacyOption = nullptr;

STAND_IN BOOT_OPTION_INFO *FindBootOption(UINT16 number) {
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    if (gBootOptions[i].OptionNumber == number) return &gBootOptions[i];
  }
  return nullptr;
}

STAND_IN BOOT_OPTION_INFO *FindDriverOption(UINT16 number) {
  for (UINTN i = 0; i < gDriverOptionCount; ++i) {
    if (gDriverOptions[i].OptionNumber == number) return &gDriverOptions[i];
  }
  return nullptr;
}

// A BBS option's path starts with a BBS node (type 5).
STAND_IN bool IsBbsBootOption(const BOOT_OPTION_INFO *option) {
  return option != nullptr && option->FilePath != nullptr && option->FilePathSize >= 4 &&
         static_cast<const UINT8 *>(static_cast<const void *>(option->FilePath))[0] == 5;
}

STAND_IN void ReorderLegacyDevOrder(UINT8 **, const UINT8 *image, UINTN size) {
  gNeighbours.LegacyReorders.emplace_back(image, image + size);
}

STAND_IN EFI_STATUS UpdateLegacyGroupOrder(UINT16, UINT32 *, UINTN *, VOID **) {
  return gNeighbours.LegacyEditStatus;
}

// --- Languages -----------------------------------------------------------------------------------------------
STAND_IN LANGUAGE_INFO *GetLanguageList(UINTN *Count) {
  using values_test::gLanguageCodes;
  using values_test::gLanguageRecords;
  gLanguageRecords.clear();
  gLanguageCodes.clear();
  for (const std::string &code : gNeighbours.Languages) gLanguageCodes.emplace_back(code.begin(), code.end());
  for (size_t i = 0; i < gNeighbours.Languages.size(); ++i) {
    LANGUAGE_INFO info{};
    info.AsciiCode = const_cast<CHAR8 *>(gNeighbours.Languages[i].c_str());
    info.UnicodeCode = const_cast<CHAR16 *>(gLanguageCodes[i].c_str());
    gLanguageRecords.push_back(info);
  }
  if (Count != nullptr) *Count = gLanguageRecords.size();
  return gLanguageRecords.empty() ? nullptr : gLanguageRecords.data();
}

// The engine core reads the same list under this name.
const LANGUAGE_INFO *EngineLanguages(UINTN *Count);
STAND_IN const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  return GetLanguageList(Count);
}

STAND_IN BOOLEAN RefreshCurrentLegacyOption() {
  return TRUE;
}

// --- Strings, dialogs and passwords ---------------------------------------------------------------------------
// The forms model declares the engine's string fetch with a non-const language; the engine core defines the
// const one. Until the two agree, this passes the one to the other.
STAND_IN CHAR16 *HiiGetString(EFI_HII_HANDLE Handle, UINT16 StringId, CHAR16 *Language) {
  return HiiGetString(Handle, StringId, static_cast<const CHAR16 *>(Language));
}

// Upper-cased, then every character XORed with its 1-based position: enough to tell encoded from plain text.
STAND_IN CHAR16 *EncodePassword(CHAR16 *Password, UINTN Size) {
  if (Password == nullptr || Password[0] == 0) return Password;
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(Size));
  if (copy == nullptr) return nullptr;
  std::u16string text;
  for (UINTN i = 0; i < Size / sizeof(CHAR16); ++i) {
    CHAR16 c = Password[i];
    if (c >= u'a' && c <= u'z') c = static_cast<CHAR16>(c - u'a' + u'A');
    if (c != 0) text.push_back(c);
    copy[i] = static_cast<CHAR16>(c ^ (i + 1));
  }
  gNeighbours.Encoded.push_back(text);
  return copy;
}

// --- The POST state ---------------------------------------------------------------------------------------------
STAND_IN BOOLEAN IsTextSetupApplicationActive() {
  return FALSE;
}
