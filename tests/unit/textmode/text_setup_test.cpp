// The text-mode setup walked by keys over the board's real menu.
#include <cstring>

#include "board_menu_ids.h"
#include "engine/core/controls/string_control.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "tests/unit/textmode/text_setup_fixture.h"

namespace textmode_test {
namespace {

TEST_F(TextSetupTest, MainPageShowsItsQuestionsTabsAndHelp) {
  ExpectScreen("main_page");
}

}  // namespace
}  // namespace textmode_test
