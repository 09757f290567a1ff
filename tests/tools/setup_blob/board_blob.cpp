// The board's setup-data blob from its forms package.
#include "tests/tools/setup_blob/board_blob.h"

#include <cstring>
#include <set>
#include <sstream>

#include "engine/forms/ifr/formset_parser.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/forms/forms_doubles.h"
#include "tests/unit/forms/setup_blob.h"

namespace board_blob {

namespace {

constexpr size_t kPackageHeaderSize = 4;
constexpr UINT8 kFormsPackageType = 0x02;
// The root's record and the board's formset: the blob carries exactly one static formset, since a
// dropped one would shift the stored page ids of any behind it.
constexpr UINT32 kGuidInfoWithOneFormSet = 2;

bool Fail(std::string *error, const std::string &reason) {
  *error = reason;
  return false;
}

bool CheckPackage(const std::vector<UINT8> &package, std::string *error) {
  if (package.size() < kPackageHeaderSize) return Fail(error, "the forms package is shorter than its header");
  if (package[3] != kFormsPackageType) return Fail(error, "the package is not a forms package");
  if (FormsPackageLength(package.data()) != package.size()) {
    return Fail(error, "the forms package's length field does not match its file");
  }
  return true;
}

// The seed's variable flags: the parser rewrites the Flags of a store it declares, but the engine
// relies on the build's (never written back, cache only, plain UEFI variable).
void KeepSeedFlags(const std::vector<VARIABLE_INFO> &seedVariables) {
  for (UINT32 index = 0; index < seedVariables.size() && index < GetVariableCount(); ++index) {
    GetVariableInfo(index)->Flags = seedVariables[index].Flags;
  }
}

// Each listed question's controls take its access level. The build gives levels only to
// questions without a condition: under one, the condition decides for every login.
bool ApplyAccessLevels(const AccessLevels &access, std::string *error) {
  std::set<UINT16> found;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(index, &count))) continue;
    for (UINT32 at = 0; at < count; ++at) {
      CONTROL_INFO *control = nullptr;
      if (EFI_ERROR(GetPageControl(index, at, &control)) || control->QuestionOpcode == nullptr) continue;
      const auto level = access.find(control->QuestionId);
      if (level == access.end()) continue;
      if (control->ConditionOpcode != nullptr) {
        return Fail(error, "question " + std::to_string(control->QuestionId) + " sits under a condition");
      }
      control->Flags = (control->Flags & ~kControlAccessLevelMask) |
                       (static_cast<UINT32>(level->second) << kControlAccessLevelShift);
      found.insert(control->QuestionId);
    }
  }
  for (const auto &[question, level] : access) {
    if (found.count(question) == 0) return Fail(error, "no question " + std::to_string(question) + " in the package");
  }
  return true;
}

}  // namespace

bool ParseAccessLevels(const std::string &text, AccessLevels *levels, std::string *error) {
  levels->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned question = 0;
    unsigned level = 0;
    std::string rest;
    const bool read = static_cast<bool>(fields >> question >> level) && !(fields >> rest);
    if (!read || question == 0 || question > 0xFFFF || (level != kAccessLevelGrayed && level != kAccessLevelHidden)) {
      return Fail(error, "access levels, line " + std::to_string(number) + ": expected QUESTION-ID 2|3");
    }
    if (!levels->emplace(static_cast<UINT16>(question), static_cast<UINT8>(level)).second) {
      return Fail(error, "access levels, line " + std::to_string(number) + ": question listed twice");
    }
  }
  return true;
}

bool Build(fake_uefi::FakeUefi &uefi, const std::vector<UINT8> &seed, const std::vector<UINT8> &package,
           const AccessLevels &access, std::vector<UINT8> *blob, std::string *error) {
  if (!CheckPackage(package, error)) return false;
  if (seed.size() < sizeof(SETUP_DATA)) return Fail(error, "the static setup data is shorter than its header");
  std::vector<UINT8> stored = seed;  // the engine keeps pointers into the attached blob
  forms_test::ResetWorld();
  AttachSetupData(reinterpret_cast<SETUP_DATA *>(stored.data()));
  std::vector<VARIABLE_INFO> seedVariables;
  for (UINT32 index = 0; index < GetVariableCount(); ++index) seedVariables.push_back(*GetVariableInfo(index));
  std::vector<SPECIAL_CONTROL_INFO> specials;
  for (UINT32 index = 0; index < GetSpecialControlCount(); ++index) specials.push_back(*GetSpecialControl(index));

  const EFI_HII_HANDLE published = uefi.Hii().Add(fake_uefi::PackageListBytes(kBuildPackageListGuid, {package}));
  const EFI_STATUS status = MergeHiiFormSets();
  bool built = false;
  if (EFI_ERROR(status)) {
    Fail(error, "the merge of the forms package failed");
  } else if (GetGuidInfoCount() != kGuidInfoWithOneFormSet) {
    Fail(error, "the forms package must hold exactly one formset, not " + std::to_string(GetGuidInfoCount() - 1));
  } else if (GetPageCount() < 2) {
    Fail(error, "the formset has no form");
  } else if (ApplyAccessLevels(access, error)) {
    KeepSeedFlags(seedVariables);
    *blob = forms_test::BlobFromCurrentLists(specials);
    built = true;
  }
  FreeDynamicSetupData();
  forms_test::ResetWorld();
  DetachSetupData();
  uefi.Hii().RemovePackageList(published);  // the database is left as it was found
  return built;
}

}  // namespace board_blob
