// The My Favorite page and the Search pop-up on the real screen: the real binding and widgets over
// the forms fixture's 1024 x 768 display, with the driver's strings. Writes one PNG each into the
// directory named by VORN_SEARCH_PICTURES, or the working directory, for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/string_data.h"
#include "engine/core/engine_globals.h"
#include "gfx/glyph_cache.h"
#include "gfx/typeface.h"
#include "gui/frontend/item_binding.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/element.h"
#include "tests/unit/frontend_model/desktop_support.h"
#include "tests/unit/gui_toolkit/font_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/search/search_fixture.h"
#include "tests/unit/widgets_values/png_io.h"

namespace {

// The typeface that covers all nine languages.
gfx::Ref<gfx::Typeface> WideTypeface() {
  return gui_test::FileTypeface(VORN_TEST_FONT);
}

class SearchRenderTest : public search_test::FavoritesTest {
 protected:
  void SetUp() override {
    FavoritesTest::SetUp();
    gfx::SetDefaultTypeface(WideTypeface());
    const std::span<const uint8_t> strings = DriverStringPackageList();
    auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()), nullptr,
                             &gEngineHiiHandle);
    desktop_ = new model_test::FixtureDesktop(uefi_);
  }
  void TearDown() override {
    ResetSearch();
    ResetFavorites();
    delete desktop_;
    gEngineHiiHandle = nullptr;
    gfx::SetDefaultTypeface(nullptr);
    gfx::PurgeGlyphCaches();
    FavoritesTest::TearDown();
  }

  // Draws the screen and writes it; the share of sampled pixels that are not the page colour.
  double Picture(const std::string &name) {
    for (int i = 0; i < 8; ++i) CGuiManager::Instance().RunModalPass();
    const char *directory = std::getenv("VORN_SEARCH_PICTURES");
    const std::string path = std::string(directory != nullptr ? directory : ".") + "/" + name + ".png";
    EXPECT_TRUE(widget_test::WritePng(CCompositor::Instance().BackBuffer(), path)) << path;
    auto &display = uefi_.Display();
    return gui_test::SampledShareUnlike(display, display.Pixel(0, display.Height() - 1));
  }

  model_test::FixtureDesktop *desktop_ = nullptr;
};

TEST_F(SearchRenderTest, TheFavoritesPageAndTheSearchResultsDraw) {
  ApplyDefaultFavorites(0);
  LoadMyFavorites();
  ShowItemTree(gMyFavoriteRoot, nullptr);
  ShowTreeGroup(10004);
  EXPECT_GT(Picture("my_favorite"), 0.02);

  ASSERT_NE(BuildSearchPopup(), nullptr);
  ShowItemTree(gSearchPopupRoot, nullptr);
  CHAR16 query[kSearchQueryChars + 1] = u"cpu";
  RunSearch(query);
  ShowSearchResults();
  ShowItemTree(gSearchPopupRoot, nullptr);
  EXPECT_GT(Picture("search_results"), 0.02);
}

// A tree node's help event shows the question's own help text, from the question's package, on the
// page's how-to line.
TEST_F(SearchRenderTest, ATreeNodesHelpShowsTheQuestionsOwnText) {
  LoadMyFavorites();
  ShowItemTree(gMyFavoriteRoot, nullptr);
  ShowTreeGroup(10004);
  ITEM_NODE *group = FindOrBuildTreeGroup(10004);
  ASSERT_NE(group, nullptr);
  ITEM_DESCRIPTOR *fanControl = NodeDescriptor(group->FirstChild);
  ASSERT_NE(fanControl, nullptr);
  auto *record = static_cast<FAVORITE_ITEM_DATA *>(fanControl->Data);
  UINT32 helpEvent = 3;
  record->Item.ValueHandler(fanControl, &helpEvent);
  ITEM_NODE *howTo = FindNodeByKey(gMyFavoriteRoot, kFavKeyHowTo);
  ASSERT_NE(howTo, nullptr);
  const UINT16 shown = static_cast<TEXT_ITEM_DATA *>(NodeDescriptor(howTo)->Data)->StringId;
  CHAR16 *text = HiiGetString(gEngineHiiHandle, shown, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Lets the board set the CPU fan's speed.");
  FreePoolAndNull(&text);
}

// The same roads with the page on the screen: rows that come and go get and lose widgets, and the
// end of the run gives back every node, record and attribute list.
TEST_F(SearchRenderTest, TheShownPagesRoadsGiveBackTheirMemoryAtTheEndOfARun) {
  const size_t before = uefi_.LiveAllocations();
  for (int round = 0; round < 3; ++round) {
    ApplyDefaultFavorites(0);
    LoadMyFavorites();
    ShowItemTree(gMyFavoriteRoot, nullptr);
    ShowTreeGroup(10004);
    ITEM_NODE *group = FindOrBuildTreeGroup(10004);
    ASSERT_NE(group, nullptr);
    AddFavorite(NodeDescriptor(group->FirstChild));
    CGuiManager::Instance().RunModalPass();
    ITEM_NODE *list = FavoriteListNode();
    ASSERT_NE(list, nullptr);
    if (list->FirstChild != nullptr && list->FirstChild->Widget != nullptr) {
      CGuiManager::Instance().SetFocus(list->FirstChild->Widget->GetElement());
    }
    RemoveFocusedFavorite();
    RebindFavoriteItems();
    ShowTreeGroup(10004);
    RecoverDefaultFavorites();
    DeleteAllFavorites();
    RecoverDefaultFavorites();
    CGuiManager::Instance().RunModalPass();
    ResetFavorites();
    EXPECT_EQ(uefi_.LiveAllocations(), before) << "round " << round;
  }
}

}  // namespace
