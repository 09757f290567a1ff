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
#include "gui/frontend/run_screens.h"
#include "gui/frontend/search.h"
#include "gui/toolkit/gui_manager.h"
#include "tests/unit/search/search_fixture.h"

namespace {

using search_test::FavoritesTest;

TEST_F(FavoritesTest, AFirstStartFillsTheListWithTheDefaultsThatExist) {
  ApplyDefaultFavorites(0);
  LoadMyFavorites();
  EXPECT_EQ(gDefaultFavoritesState, kDefaultsCreatedHere);
  EXPECT_EQ(EntryForms(), (std::vector<UINT16>{10010, 10010}));
  EXPECT_EQ(Shape(FavoriteListNode()), u"Core Voltage, Second");
}

// The rows point into the run's setup data, which the engine frees when the run ends: the end of a
// run forgets the page, and the next run builds it again over its own questions.
TEST_F(FavoritesTest, TheEndOfARunForgetsThePage) {
  LoadMyFavorites();
  ASSERT_NE(gMyFavoriteRoot, nullptr);
  ReleaseRunScreens();
  EXPECT_EQ(gMyFavoriteRoot, nullptr);
  LoadMyFavorites();
  EXPECT_NE(gMyFavoriteRoot, nullptr);
  // The GUI manager outlives this test's machine: it must not keep its keyboard.
  CGuiManager::Instance().textInput = nullptr;
  CGuiManager::Instance().keyCodeInput = nullptr;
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

// Every road that makes or drops My Favorite's nodes, run to the end of a run and back, gives back
// all it took: with the pool whole, and with every allocation larger than an attribute record
// refused, so that each node, record and array build gives up half way.
TEST_F(FavoritesTest, EveryListAndTreeRoadGivesBackItsMemoryAtTheEndOfARun) {
  const size_t before = uefi_.LiveAllocations();
  for (const UINTN refuseAbove : {UINTN{0}, sizeof(ATTRIBUTE_NODE)}) {
    SCOPED_TRACE(refuseAbove);
    for (int round = 0; round < 3; ++round) {
      if (refuseAbove != 0 && round == 1) uefi_.FailAllocationsAbove(refuseAbove);
      ApplyDefaultFavorites(0);
      LoadMyFavorites();
      ShowTreeGroup(10004);
      if (ITEM_NODE *group = FindOrBuildTreeGroup(10004); group != nullptr && group->FirstChild != nullptr) {
        AddFavorite(NodeDescriptor(group->FirstChild));
      }
      RebindFavoriteItems();
      ShowTreeGroup(10004);
      RecoverDefaultFavorites();
      RemoveFocusedFavorite();
      DeleteAllFavorites();
      RecoverDefaultFavorites();
      uefi_.ClearAllocationFaults();
      ResetFavorites();
      EXPECT_EQ(uefi_.LiveAllocations(), before) << "round " << round;
    }
  }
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

TEST(SearchQuery, TheNoMatchMessageHoldsTheQueryAsTypedAndFitsItsBuffer) {
  const CHAR16 *format = u"Your Search '%s' did not match any results.";
  struct Case {
    const CHAR16 *query;
    UINTN room;
    const CHAR16 *expected;
  } const cases[] = {
      {u"ZZQ", 100, u"Your Search 'ZZQ' did not match any results."},
      {u"%S%D", 100, u"Your Search '%S%D' did not match any results."},
      {u"ZZQ", 16, u"Your Search 'ZZ"},
  };
  for (const Case &c : cases) {
    CHAR16 out[100];
    FormatSearchNotFound(format, c.query, out, c.room);
    EXPECT_EQ(std::u16string(out), std::u16string(c.expected));
  }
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

// A run may end while the pop-up is open (a reset from a device, the loops asked to end): the end
// of the run gives back the pop-up, its query and its rows, which point into the run's setup data.
TEST_F(FavoritesTest, AnEndOfRunWithTheSearchOpenGivesBackThePopupAndItsRows) {
  // A first row fills the forms layer's own caches, which live as long as the setup data: a search
  // shown and closed once before the count.
  CHAR16 query[kSearchQueryChars + 1] = u"cpu";
  ASSERT_NE(BuildSearchPopup(), nullptr);
  RunSearch(query);
  ShowSearchResults();
  ResetSearch();
  const size_t before = uefi_.LiveAllocations();
  ASSERT_NE(BuildSearchPopup(), nullptr);
  RunSearch(query);
  ShowSearchResults();
  ASSERT_EQ(Rows(SearchResultList()), 3u);
  ReleaseRunScreens();
  EXPECT_EQ(gSearchPopupRoot, nullptr);
  EXPECT_EQ(uefi_.LiveAllocations(), before);
  CGuiManager::Instance().textInput = nullptr;
  CGuiManager::Instance().keyCodeInput = nullptr;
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
