// My Favorite, the Setup Tree Map and the search over a formset the real forms layer parsed: the
// default favourites, adding and removing, the tree map with a submenu loop, the search's
// matching and exclusions, and items found again by identity after the control data moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/setup_data_lists.h"
#include "gui/frontend/favorites.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/search.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace {

using values_test::IfrBuilder;
using values_test::SetupQuestion;
using values_test::ValuesTest;

// Prompts.
enum : UINT16 {
  kTitle = 0x100,
  kFanControl = 0x201,
  kLoopA,
  kMemorySpeed,
  kLoopB,
  kBackToA,
  kCpuRatio,
  kToHidden,
  kHiddenCpu,
  kExcludedCpu,
  kSuppressedCpu,
  kVoltage = 505,         // a default favourite of form 10010
  kSecondDefault = 2898,  // another
};

forms_test::Question Link(UINT16 id, UINT16 prompt) {
  forms_test::Question q;
  q.QuestionId = id;
  q.Prompt = prompt;
  return q;
}

forms_test::Question Setting(UINT16 id, UINT16 offset, UINT16 prompt) {
  return SetupQuestion(id, offset, 0, prompt);
}

class FavoritesTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    Attach();
    IfrBuilder ifr;
    ifr.FormSet(values_test::kFormSetGuid, kTitle, kTitle)
        .VarStoreEfi(values_test::kSetupGuid, values_test::kSetupStore, kDefaultVariableAttributes,
                     values_test::kSetupSize, "Setup");
    ifr.Form(10001, kTitle).Ref(Link(0x60, kTitle), 10004).Ref(Link(0x61, kTitle), 10010).End();
    // A top-level page whose submenus loop A -> B -> A, and one to a page the tree never opens.
    ifr.Form(10004, kTitle).Checkbox(Setting(1, 0, kFanControl)).End();
    ifr.Ref(Link(0x62, kLoopA), 10040).Ref(Link(0x63, kToHidden), 10022).End();
    ifr.Form(10040, kTitle)
        .OneOf(Setting(2, 1, kMemorySpeed))
        .Option(kMemorySpeed, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
        .End();
    ifr.Ref(Link(0x64, kLoopB), 10041).End();
    ifr.Form(10041, kTitle).Ref(Link(0x65, kBackToA), 10040);
    ifr.Numeric(Setting(3, 2, kCpuRatio), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End().End();
    ifr.Form(10010, kTitle).Numeric(Setting(4, 3, kVoltage), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
    ifr.Checkbox(Setting(5, 4, kSecondDefault)).End();
    ifr.SuppressIf().True().Checkbox(Setting(6, 5, kSuppressedCpu)).End().End().End();
    ifr.Form(10022, kTitle).Checkbox(Setting(7, 6, kHiddenCpu)).End().End();
    ifr.Form(10076, kTitle).Checkbox(Setting(8, 7, kExcludedCpu)).End().End();
    ifr.End();
    Publish(ifr, {{kTitle, u"Page"},
                  {kFanControl, u"CPU Fan Control"},
                  {kLoopA, u"Loop A"},
                  {kMemorySpeed, u"Memory Speed"},
                  {kLoopB, u"Loop B"},
                  {kBackToA, u"Back to A"},
                  {kCpuRatio, u"cpu Ratio"},
                  {kToHidden, u"Hidden page"},
                  {kHiddenCpu, u"CPU Hidden"},
                  {kExcludedCpu, u"CPU Elsewhere"},
                  {kSuppressedCpu, u"Suppressed Cpu"},
                  {kVoltage, u"Core Voltage"},
                  {kSecondDefault, u"Second"}});
    OpenSetup();
  }
  void TearDown() override {
    ResetSearch();
    ResetFavorites();
    ValuesTest::TearDown();
  }

  std::vector<FAVORITE_ENTRY> Entries() {
    return std::vector<FAVORITE_ENTRY>(FavoriteEntries(), FavoriteEntries() + gFavoriteCount);
  }
  std::vector<UINT16> EntryForms() {
    std::vector<UINT16> forms;
    for (const FAVORITE_ENTRY &e : Entries()) forms.push_back(e.FormId);
    return forms;
  }
  static std::u16string Text(const ITEM_NODE *node) {
    const auto *record = static_cast<const FAVORITE_ITEM_DATA *>(NodeDescriptor(node)->Data);
    CHAR16 *text = HiiGetString(record->Item.Question->HiiHandle, record->Item.StringId, u"en-US");
    std::u16string out = text != nullptr ? text : u"";
    FreePoolAndNull(&text);
    return out;
  }
  // The tree as text: each node's prompt, its children in brackets.
  static std::u16string Shape(const ITEM_NODE *parent) {
    std::u16string out;
    for (const ITEM_NODE *n = parent->FirstChild; n != nullptr; n = n->Next) {
      if (!out.empty()) out += u", ";
      out += Text(n);
      if (n->FirstChild != nullptr) out += u" [" + Shape(n) + u"]";
    }
    return out;
  }
  static UINTN Rows(const ITEM_NODE *list) {
    UINTN n = 0;
    for (const ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) ++n;
    return n;
  }
  std::vector<UINT8> DeleteAllFlag() { return Stored(kDeleteAllVariableName, kFavoritesVariableGuid); }
};

TEST_F(FavoritesTest, AFirstStartFillsTheListWithTheDefaultsThatExist) {
  ApplyDefaultFavorites(0);
  LoadMyFavorites();
  EXPECT_EQ(gDefaultFavoritesState, kDefaultsCreatedHere);
  EXPECT_EQ(EntryForms(), (std::vector<UINT16>{10010, 10010}));
  EXPECT_EQ(Shape(FavoriteListNode()), u"Core Voltage, Second");
}

TEST_F(FavoritesTest, AStoredListIsKeptAndARecoverStillMatchesTheFirstQuestion) {
  const FAVORITE_ENTRY kept{1, 0, 10004};
  uefi_.SetVariable(kFavoritesVariableName, kFavoritesVariableGuid,
                    std::vector<UINT8>(reinterpret_cast<const UINT8 *>(&kept),
                                       reinterpret_cast<const UINT8 *>(&kept) + sizeof(kept)));
  ApplyDefaultFavorites(0);
  LoadMyFavorites();
  EXPECT_EQ(gDefaultFavoritesState, kDefaultsStoredListExists);
  EXPECT_EQ(EntryForms(), (std::vector<UINT16>{10004}));

  // "Recover Default" in a run whose pass found the stored list: the voltage question, the first
  // default met, is listed as well as the second.
  ResetFavorites();
  ApplyDefaultFavorites(1);
  EXPECT_EQ(EntryForms(), (std::vector<UINT16>{10010, 10010}));
}

TEST_F(FavoritesTest, AddingTwiceKeepsOneEntryAndDeleteAllEmptiesTheList) {
  ApplyDefaultFavorites(0);
  LoadMyFavorites();
  ITEM_NODE *group = FindOrBuildTreeGroup(10004);
  ASSERT_NE(group, nullptr);
  ITEM_NODE *fan = group->FirstChild;
  AddFavorite(NodeDescriptor(fan));
  AddFavorite(NodeDescriptor(fan));
  EXPECT_EQ(EntryForms(), (std::vector<UINT16>{10010, 10010, 10004}));
  EXPECT_EQ(Rows(FavoriteListNode()), 3u);
  EXPECT_EQ(DeleteAllFlag(), std::vector<UINT8>{0});

  DeleteAllFavorites();
  EXPECT_EQ(gFavoriteCount, 0u);
  EXPECT_EQ(Rows(FavoriteListNode()), 0u);
  EXPECT_EQ(DeleteAllFlag(), std::vector<UINT8>{1});

  RecoverDefaultFavorites();
  EXPECT_EQ(EntryForms(), (std::vector<UINT16>{10010, 10010}));
  EXPECT_EQ(Rows(FavoriteListNode()), 2u);
  EXPECT_EQ(DeleteAllFlag(), std::vector<UINT8>{0});
}

TEST_F(FavoritesTest, AnEntryWhoseQuestionIsGoneStaysStoredButShowsNoRow) {
  const FAVORITE_ENTRY gone[] = {{999, 0, 10004}, {1, 0, 12345}};
  uefi_.SetVariable(
      kFavoritesVariableName, kFavoritesVariableGuid,
      std::vector<UINT8>(reinterpret_cast<const UINT8 *>(gone), reinterpret_cast<const UINT8 *>(gone) + sizeof(gone)));
  LoadMyFavorites();
  EXPECT_EQ(gFavoriteCount, 2u);
  EXPECT_EQ(Rows(FavoriteListNode()), 0u);
}

TEST_F(FavoritesTest, TheTreeMapOpensEachPageOnceAlongAPathAndExcludedPagesAreLeaves) {
  LoadMyFavorites();
  ITEM_NODE *group = FindOrBuildTreeGroup(10004);
  ASSERT_NE(group, nullptr);
  // Loop B's way back to A is a leaf: A is already on the path.
  EXPECT_EQ(Shape(group), u"CPU Fan Control, Loop A [Memory Speed, Loop B [Back to A, cpu Ratio]], Hidden page");
  const ITEM_NODE *loopA = group->FirstChild->Next;
  EXPECT_EQ(loopA->ItemKey, kFavKeyTreeBranch);
  EXPECT_EQ(static_cast<FAVORITE_ITEM_DATA *>(NodeDescriptor(loopA)->Data)->HasChildren, 1);
  const ITEM_NODE *hidden = loopA->Next;
  EXPECT_EQ(hidden->ItemKey, kFavKeyTreeBranch);
  EXPECT_EQ(static_cast<FAVORITE_ITEM_DATA *>(NodeDescriptor(hidden)->Data)->HasChildren, 0);
  // The main page has no group of its own.
  EXPECT_EQ(FindOrBuildTreeGroup(10001), nullptr);
}

TEST_F(FavoritesTest, AFullArrayGrowsAndKeepsItsEntries) {
  LoadMyFavorites();
  for (UINT16 i = 0; i < kFavoriteSpareEntries + 5; ++i) {
    ASSERT_TRUE(AppendFavoriteEntry({i, 0, 10004})) << i;
  }
  EXPECT_EQ(gFavoriteCount, kFavoriteSpareEntries + 5);
  EXPECT_EQ(FavoriteEntries()[kFavoriteSpareEntries + 4].Ordinal, kFavoriteSpareEntries + 4);
  EXPECT_FALSE(AppendFavoriteEntry({3, 0, 10004}));
}

// ---------------------------------------------------------------------------------------------
// Search.

std::vector<UINT16> ResultForms() {
  std::vector<UINT16> forms;
  for (UINTN i = 0; i < SearchResultCount(); ++i) forms.push_back(SearchResults()[i].FormId);
  return forms;
}

TEST(SearchQuery, TwoCharactersOrOneDigitMaySearch) {
  struct Case {
    const CHAR16 *query;
    bool searchable;
  } const cases[] = {{u"", false}, {u"a", false}, {u"%", false}, {u"7", true}, {u"ab", true}, {u"zzq", true}};
  for (const Case &c : cases) {
    EXPECT_EQ(IsSearchableQuery(c.query), c.searchable) << std::string(c.query, c.query + 1);
  }
  EXPECT_FALSE(IsSearchableQuery(nullptr));
}

TEST_F(FavoritesTest, SearchFoldsCaseAndSkipsExcludedPages) {
  CHAR16 query[kSearchQueryChars + 1] = u"cPu";
  // The fan checkbox (10004), the ratio (10041) and the suppressed one (10010); 10022 and 10076
  // are never searched, and submenus are no settings.
  EXPECT_EQ(RunSearch(query), 3u);
  EXPECT_EQ(std::u16string(query), u"CPU");
  EXPECT_EQ(ResultForms(), (std::vector<UINT16>{10004, 10041, 10010}));

  CHAR16 none[kSearchQueryChars + 1] = u"zzq";
  EXPECT_EQ(RunSearch(none), 0u);
}

TEST_F(FavoritesTest, ResultRowsAreLiveRowsAndASuppressedMatchIsHidden) {
  ASSERT_NE(BuildSearchPopup(), nullptr);
  CHAR16 query[kSearchQueryChars + 1] = u"cpu";
  RunSearch(query);
  ShowSearchResults();
  ITEM_NODE *list = SearchResultList();
  ASSERT_EQ(Rows(list), 3u);
  std::vector<UINT8> states;
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    EXPECT_EQ(NodeDescriptor(row)->Kind, ITEM_KIND_QUESTION_ROW);
    EXPECT_EQ(NodeDescriptor(row)->RowCallback, nullptr);
    states.push_back(NodeDescriptor(row)->ConditionState);
  }
  EXPECT_EQ(states, (std::vector<UINT8>{kConditionNormal, kConditionNormal, kConditionHidden}));
  // A second search replaces the rows.
  CHAR16 second[kSearchQueryChars + 1] = u"memory";
  RunSearch(second);
  ShowSearchResults();
  EXPECT_EQ(Rows(list), 1u);
}

// A parse at run time may rebuild the control data elsewhere: rows are found again by identity.
TEST_F(FavoritesTest, RowsFollowTheirQuestionsWhenTheControlDataMoves) {
  ApplyDefaultFavorites(0);
  LoadMyFavorites();
  ASSERT_NE(BuildSearchPopup(), nullptr);
  CHAR16 query[kSearchQueryChars + 1] = u"voltage";
  ASSERT_EQ(RunSearch(query), 1u);

  // The same records at a new address, the old ones overwritten.
  UINT8 *old = gSetupLists.ControlData;
  UINTN span = 0;
  for (UINT32 p = 0; p < GetPageCount(); ++p) {
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(p, &count))) continue;
    for (UINT32 i = 0; i < count; ++i) {
      CONTROL_INFO *control = nullptr;
      if (EFI_ERROR(GetPageControl(p, i, &control))) continue;
      span = std::max<UINTN>(span, reinterpret_cast<UINT8 *>(control) - old + ControlRecordSize(control));
    }
  }
  ASSERT_NE(span, 0u);
  auto *moved = static_cast<UINT8 *>(EfiLibAllocateZeroPool(span));
  std::memcpy(moved, old, span);
  gSetupLists.ControlData = moved;
  std::vector<UINT8> saved(old, old + span);
  std::memset(old, 0xAA, span);

  RebindFavoriteItems();
  RebindSearchResults();
  const CONTROL_INFO *after = FindFavoriteQuestion(FavoriteEntries()[0], nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_GE(reinterpret_cast<const UINT8 *>(after), moved);
  const ITEM_NODE *favorite = FavoriteListNode()->FirstChild;
  ASSERT_NE(favorite, nullptr);
  EXPECT_EQ(static_cast<FAVORITE_ITEM_DATA *>(NodeDescriptor(favorite)->Data)->Item.Question, after);
  ASSERT_EQ(Rows(SearchResultList()), 1u);
  EXPECT_EQ(NodeDescriptor(SearchResultList()->FirstChild)->Data, after);

  ResetSearch();
  ResetFavorites();
  std::memcpy(old, saved.data(), span);
  gSetupLists.ControlData = old;
  FreePoolAndNull(&moved);
}

}  // namespace
