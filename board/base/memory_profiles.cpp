#include "board/base/memory_profiles.h"

#include "runtime/services.h"

namespace board {

namespace {

struct ProfileText {
  const CHAR16 *Text;
};
// The modules' two profiles, as their serial-presence data describes them.
constexpr ProfileText kProfiles[] = {{u"DDR4-3200 16-18-18-38 1.35V"}, {u"DDR4-3600 18-22-22-42 1.35V"}};

UINT8 gPresent = kMemoryProfilesBoth;
UINT8 gSelection = kMemoryProfileDisabled;
MEMORY_INFO_PROTOCOL gInterface = {};

// The options the setup shows: the profiles present in order, then "Disabled".
UINT8 OptionCount() {
  UINT8 count = 1;
  if ((gPresent & kMemoryProfileOne) != 0) ++count;
  if ((gPresent & kMemoryProfileTwo) != 0) ++count;
  return count;
}

// The profile (0 or 1) an option index stands for; -1 for "Disabled" or an index past the options.
int ProfileOfOption(UINT8 option) {
  if (option + 1 >= OptionCount()) return -1;
  if (gPresent == kMemoryProfileTwo) return 1;
  return option;
}

void WriteDescription() {
  for (CHAR16 &c : gInterface.Description) c = 0;
  const int profile = gSelection == kMemoryProfileDisabled ? -1 : ProfileOfOption(gSelection);
  const CHAR16 *text = profile < 0 ? u"Disabled" : kProfiles[profile].Text;
  for (UINTN i = 0; i + 1 < kMemoryProfileDescriptionChars && text[i] != 0; ++i) gInterface.Description[i] = text[i];
}

UINT8 EFIAPI ProfilesPresent() {
  return gPresent;
}

// An index past the profiles (the "Disabled" option included) turns the profile off.
EFI_STATUS EFIAPI SetSelection(UINT8 selection) {
  gSelection = ProfileOfOption(selection) < 0 ? kMemoryProfileDisabled : selection;
  WriteDescription();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetSelection(UINT8 *selection) {
  if (selection == nullptr) return EFI_INVALID_PARAMETER;
  *selection = gSelection;
  return EFI_SUCCESS;
}

}  // namespace

void SetMemoryProfilesPresent(UINT8 present) {
  gPresent = present & kMemoryProfilesBoth;
  gSelection = kMemoryProfileDisabled;
  WriteDescription();
}

void ResetMemoryProfiles() {
  SetMemoryProfilesPresent(kMemoryProfilesBoth);
}

MEMORY_INFO_PROTOCOL &MemoryProfiles() {
  return gInterface;
}

EFI_STATUS StartMemoryProfiles() {
  gInterface.ProfilesPresent = ProfilesPresent;
  gInterface.SetSelection = SetSelection;
  gInterface.GetSelection = GetSelection;
  ResetMemoryProfiles();
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &gMemoryInfoProtocolGuid, &gInterface, nullptr);
}

}  // namespace board
