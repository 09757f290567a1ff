// The setup data the build writes for the board: read back whole, it gives the same pages and
// controls as a run-time parse of the board's package, with nothing parsed at run time, and it
// carries the static variable and special-control records as the image tool made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/merge/merge_state.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/tools/setup_blob/board_blob.h"
#include "tests/unit/forms/forms_doubles.h"

namespace {

std::vector<UINT8> ReadFile(const char *path) {
  std::ifstream stream(path, std::ios::binary);
  EXPECT_TRUE(stream.good()) << path;
  return std::vector<UINT8>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A page as the merge leaves it: its header fields and the bytes of each of its controls.
struct PageView {
  UINT16 FormId;
  UINT16 TitleToken;
  UINT16 ParentPage;
  UINT32 Flags;
  std::vector<std::vector<UINT8>> Controls;
  bool operator==(const PageView &) const = default;
};

// A control's bytes with its opcode pointers turned into offsets from its formset's package: each
// merge binds the controls to the package as the database hands it out, at a new address.
std::vector<UINT8> ControlBytes(const CONTROL_INFO *control) {
  const auto *raw = reinterpret_cast<const UINT8 *>(control);
  std::vector<UINT8> bytes(raw, raw + ControlRecordSize(control));
  const FORMSET_ITEM *item = FindItemByHandle(control->HiiHandle);
  if (item == nullptr || item->Package == nullptr) return bytes;
  auto *copy = reinterpret_cast<CONTROL_INFO *>(bytes.data());
  if (copy->QuestionOpcode != nullptr) copy->QuestionOpcode -= reinterpret_cast<UINTN>(item->Package);
  if (copy->ConditionOpcode != nullptr) copy->ConditionOpcode -= reinterpret_cast<UINTN>(item->Package);
  return bytes;
}

std::vector<PageView> CurrentPages() {
  std::vector<PageView> views;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    EXPECT_EQ(GetPageInfo(index, &page), EFI_SUCCESS);
    PageView view = {page->FormId, page->TitleToken, page->ParentPage, page->Flags, {}};
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      CONTROL_INFO *control = nullptr;
      EXPECT_EQ(GetPageControl(index, at, &control), EFI_SUCCESS);
      view.Controls.push_back(ControlBytes(control));
    }
    views.push_back(std::move(view));
  }
  return views;
}

// The byte offsets at which two records differ, for the failure message.
std::string Differences(const std::vector<UINT8> &left, const std::vector<UINT8> &right) {
  std::string text;
  for (size_t at = 0; at < std::max(left.size(), right.size()); ++at) {
    if (at >= left.size() || at >= right.size() || left[at] != right[at]) text += " " + std::to_string(at);
  }
  return text;
}

template <typename T>
std::vector<UINT8> Bytes(const T &record) {
  const auto *raw = reinterpret_cast<const UINT8 *>(&record);
  return std::vector<UINT8>(raw, raw + sizeof(T));
}

class SetupBlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uefi_.AllowLeaks();
    forms_test::ResetWorld();
  }
  void TearDown() override {
    FreeDynamicSetupData();
    forms_test::ResetWorld();
    DetachSetupData();
  }
  void Attach(const std::vector<UINT8> &blob) {
    FreeDynamicSetupData();
    attached_ = blob;
    AttachSetupData(reinterpret_cast<SETUP_DATA *>(attached_.data()));
  }

  fake_uefi::FakeUefi uefi_{[] {
    fake_uefi::Options options;
    options.Graphics = false;
    options.Pointers = false;
    return options;
  }()};
  std::vector<UINT8> seed_ = ReadFile(VORN_SETUP_BLOB_SEED);
  std::vector<UINT8> blob_ = ReadFile(VORN_SETUP_BLOB);
  std::vector<UINT8> package_ = ReadFile(VORN_BOARD_FORMS_PACKAGE);
  std::vector<UINT8> attached_;
};

TEST_F(SetupBlobTest, EveryPageAndControlReadsBackAsARunTimeParseOfTheBoardsPackage) {
  uefi_.Hii().Add(fake_uefi::PackageListBytes(board_blob::kBuildPackageListGuid, {package_}));
  Attach(seed_);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 1u);
  const std::vector<PageView> parsed = CurrentPages();
  const UINT32 parsedVariables = GetVariableCount();
  ASSERT_GT(parsed.size(), 8u);  // the main page and its eight tabs at least

  Attach(blob_);
  ASSERT_EQ(GetPageCount(), parsed.size() + 1);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 0u);  // the board's formset came from the blob
  const std::vector<PageView> stored = CurrentPages();
  ASSERT_EQ(stored.size(), parsed.size());
  for (size_t page = 0; page < parsed.size(); ++page) {
    const PageView &want = parsed[page];
    PageView got = stored[page];
    EXPECT_EQ(std::tie(got.FormId, got.TitleToken, got.ParentPage, got.Flags),
              std::tie(want.FormId, want.TitleToken, want.ParentPage, want.Flags))
        << "page " << page + 1;
    ASSERT_EQ(got.Controls.size(), want.Controls.size()) << "page " << page + 1;
    for (size_t at = 0; at < want.Controls.size(); ++at) {
      // Access levels come from the build alone; a run-time parse gives none.
      ASSERT_GE(got.Controls[at].size(), sizeof(CONTROL_INFO));
      got.Controls[at][offsetof(CONTROL_INFO, Flags)] &= static_cast<UINT8>(~kControlAccessLevelMask);
      EXPECT_EQ(got.Controls[at], want.Controls[at])
          << "page " << page + 1 << " (form " << want.FormId << "), control " << at << ", bytes"
          << Differences(got.Controls[at], want.Controls[at]);
    }
  }
  EXPECT_EQ(GetVariableCount(), parsedVariables);
}

TEST_F(SetupBlobTest, TheStaticVariablesAndSpecialControlsAreTheImageToolsOwn) {
  Attach(seed_);
  std::vector<std::vector<UINT8>> seedVariables;
  for (UINT32 index = 0; index < GetVariableCount(); ++index) seedVariables.push_back(Bytes(*GetVariableInfo(index)));
  std::vector<std::vector<UINT8>> seedSpecials;
  for (UINT32 index = 0; index < GetSpecialControlCount(); ++index) {
    seedSpecials.push_back(Bytes(*GetSpecialControl(index)));
  }
  ASSERT_FALSE(seedSpecials.empty());

  Attach(blob_);
  ASSERT_GE(GetVariableCount(), seedVariables.size());
  for (UINT32 index = 0; index < seedVariables.size(); ++index) {
    VARIABLE_INFO stored = *GetVariableInfo(index);
    const VARIABLE_INFO &seed = *reinterpret_cast<const VARIABLE_INFO *>(seedVariables[index].data());
    // A store the board declares takes its varstore id, and a size where the tool gives none, from
    // the board's formset; all else is the tool's.
    if (seed.Size != 0) {
      EXPECT_EQ(stored.Size, seed.Size) << "variable " << index;
    }
    if (seed.VarStoreId != 0) {
      EXPECT_EQ(stored.VarStoreId, seed.VarStoreId) << "variable " << index;
    }
    stored.Size = seed.Size;
    stored.VarStoreId = seed.VarStoreId;
    EXPECT_EQ(Bytes(stored), seedVariables[index])
        << "variable " << index << ", bytes" << Differences(Bytes(stored), seedVariables[index]);
  }
  ASSERT_EQ(GetSpecialControlCount(), seedSpecials.size());
  for (UINT32 index = 0; index < seedSpecials.size(); ++index) {
    EXPECT_EQ(Bytes(*GetSpecialControl(index)), seedSpecials[index]) << "special record " << index;
  }
  ASSERT_EQ(GetGuidInfoCount(), 2u);
  EXPECT_EQ(GetGuidInfo(1)->FormSetGuid, EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915"));
  EXPECT_EQ(GetGuidInfo(1)->Class, 1);
  EXPECT_EQ(GetGuidInfo(1)->SubClass, 0);
}

// The form ids the tab bar offers: the pages under the main form (or under none) that are offered at the top level.
std::vector<UINT16> TopLevelForms() {
  constexpr UINT16 kFormMain = 10001;
  UINT32 mainPage = 0;
  std::vector<UINT16> forms;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    EXPECT_EQ(GetPageInfo(index, &page), EFI_SUCCESS);
    if (page->HiiHandle == nullptr) continue;
    if (page->FormId == kFormMain) {
      mainPage = index;
      continue;
    }
    const bool underMain = page->ParentPage == mainPage || page->ParentPage == 0;
    if (underMain && (page->Flags & kPageFlagNotTopLevel) == 0) forms.push_back(page->FormId);
  }
  return forms;
}

// The board's package with one SUBTITLE more in its last form, as a menu changed after the image was built.
std::vector<UINT8> WithOneMoreOpcode(std::vector<UINT8> package) {
  constexpr UINT8 kFormOpcode = 0x01;
  constexpr UINT8 kFormLength = 6;
  constexpr UINT8 kSubtitle[] = {0x02, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00};
  size_t lastForm = 0;
  for (size_t at = 4; at + 2 <= package.size() && package[at + 1] >= 2; at += package[at + 1] & 0x7F) {
    if (package[at] == kFormOpcode && (package[at + 1] & 0x7F) == kFormLength) lastForm = at;
  }
  EXPECT_NE(lastForm, 0u);
  package.insert(package.begin() + static_cast<std::ptrdiff_t>(lastForm + kFormLength), std::begin(kSubtitle),
                 std::end(kSubtitle));
  const auto length = static_cast<UINT32>(package.size());
  package[0] = static_cast<UINT8>(length);
  package[1] = static_cast<UINT8>(length >> 8);
  package[2] = static_cast<UINT8>(length >> 16);
  return package;
}

TEST_F(SetupBlobTest, ABoardPackageChangedSinceTheBuildIsParsedWithTheSameTabs) {
  const EFI_HII_HANDLE board =
      uefi_.Hii().Add(fake_uefi::PackageListBytes(board_blob::kBuildPackageListGuid, {package_}));
  Attach(blob_);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  const std::vector<UINT16> tabs = TopLevelForms();
  ASSERT_EQ(tabs.size(), 8u);

  const std::vector<UINT8> changed =
      fake_uefi::PackageListBytes(board_blob::kBuildPackageListGuid, {WithOneMoreOpcode(package_)});
  ASSERT_EQ(uefi_.Hii().UpdatePackageList(board, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(changed.data())),
            EFI_SUCCESS);
  Attach(blob_);
  ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  EXPECT_EQ(gDynamicPageCount, 1u);  // the static pages were dropped and the live package parsed
  EXPECT_EQ(TopLevelForms(), tabs);
}

std::string ReadText(const char *path) {
  const std::vector<UINT8> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(SetupBlobTest, EachListedQuestionCarriesItsAccessLevelAndNoOtherHasOne) {
  board_blob::AccessLevels access;
  std::string error;
  ASSERT_TRUE(board_blob::ParseAccessLevels(ReadText(VORN_BOARD_ACCESS_LEVELS), &access, &error)) << error;
  ASSERT_FALSE(access.empty());
  Attach(blob_);
  std::map<UINT16, UINT32> seen;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    ASSERT_EQ(GetPageInfo(index, &page), EFI_SUCCESS);
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      const CONTROL_INFO *control = ControlAtOffset(page->ControlOffset[at]);
      const UINT32 level = ControlAccessLevel(control->Flags);
      const auto listed = access.find(control->QuestionId);
      const bool question = control->QuestionOpcode != nullptr;
      EXPECT_EQ(level, question && listed != access.end() ? listed->second : 0u)
          << "form " << page->FormId << ", question " << control->QuestionId;
      if (level != 0) seen[control->QuestionId] = level;
    }
  }
  EXPECT_EQ(seen.size(), access.size());
}

TEST_F(SetupBlobTest, AnAccessLevelUnderAConditionOrForAMissingQuestionMakesNoBlob) {
  // A question that a condition of its own scope decides for every login (in the stored blob the
  // opcode fields are offsets, non-zero when there is an opcode).
  Attach(blob_);
  UINT16 conditioned = 0;
  for (UINT32 index = 1; index < GetPageCount() && conditioned == 0; ++index) {
    PAGE_INFO *page = nullptr;
    ASSERT_EQ(GetPageInfo(index, &page), EFI_SUCCESS);
    for (UINT32 at = 0; at < page->ControlCount && conditioned == 0; ++at) {
      const CONTROL_INFO *control = ControlAtOffset(page->ControlOffset[at]);
      if (control->QuestionOpcode != nullptr && control->ConditionOpcode != nullptr) conditioned = control->QuestionId;
    }
  }
  ASSERT_NE(conditioned, 0);
  DetachSetupData();

  constexpr UINT16 kNoSuchQuestion = 0xFFFE;
  for (const board_blob::AccessLevels &access : {board_blob::AccessLevels{{conditioned, kAccessLevelGrayed}},
                                                 board_blob::AccessLevels{{kNoSuchQuestion, kAccessLevelHidden}}}) {
    std::vector<UINT8> blob;
    std::string error;
    EXPECT_FALSE(board_blob::Build(uefi_, seed_, package_, access, &blob, &error));
    EXPECT_NE(error.find(std::to_string(access.begin()->first)), std::string::npos) << error;
    EXPECT_TRUE(blob.empty());
  }
}

TEST(SetupBlobAccessLevels, TheMenuCompilersListIsReadAndAMalformedLineRefused) {
  board_blob::AccessLevels levels;
  std::string error;
  ASSERT_TRUE(board_blob::ParseAccessLevels("# comment\n4097 2\n\n8192 3\n", &levels, &error)) << error;
  EXPECT_EQ(levels, (board_blob::AccessLevels{{4097, 2}, {8192, 3}}));
  for (const char *bad : {"4097\n", "4097 1\n", "4097 2 more\n", "x 2\n", "70000 2\n", "4097 2\n4097 3\n"}) {
    error.clear();
    EXPECT_FALSE(board_blob::ParseAccessLevels(bad, &levels, &error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos) << bad;
  }
}

TEST_F(SetupBlobTest, AMalformedPackageMakesNoBlob) {
  std::vector<UINT8> lengthMismatch = package_;
  lengthMismatch.push_back(0);
  std::vector<UINT8> notForms = package_;
  notForms[3] = 0x04;
  for (const std::vector<UINT8> &package : {std::vector<UINT8>{0x04, 0x00}, lengthMismatch, notForms}) {
    std::vector<UINT8> blob;
    std::string error;
    EXPECT_FALSE(board_blob::Build(uefi_, seed_, package, {}, &blob, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(blob.empty());
  }
}

}  // namespace
