// The boot menu: the options list, the text menu's keys, and the boot of the choice.
#include <gtest/gtest.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/screen_buffer.h"
#include "protocols/post_manager.h"
#include "tests/unit/engine/boot/boot_fixture.h"
#include "uefi/console.h"

namespace {
// The engine's language list, which the order lists build; in this binary only the boot-menu tests
// have one (English), so the other tests' message boxes still find no language to add texts in.
CHAR8 gEnglishAscii[] = "en-US";
CHAR16 gEnglish[] = u"en-US";
LANGUAGE_INFO gEnglishOnly[] = {{gEnglishAscii, gEnglish, gEnglish, 0}};
bool gEnglishListed = false;
}  // namespace

const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  *Count = gEnglishListed ? 1 : 0;
  return gEnglishListed ? gEnglishOnly : nullptr;
}

namespace {

using boot_test::BootTest;
using boot_test::FilePathOn;
using boot_test::LoadOption;
using boot_test::Text;

struct ListCall {
  UINT16 Title = 0;
  std::vector<std::u16string> Items;
  std::vector<UINT16> Tokens;
};
ListCall gListCall;
EFI_STATUS gListStatus = EFI_SUCCESS;
UINT16 gListSelection = 0;
fake_uefi::FakeUefi *gUefi = nullptr;

EFI_STATUS EFIAPI ShowOptionsList(EFI_HII_HANDLE, UINT16 title, UINT16, POPUP_MENU_ITEM *items, UINT16 count,
                                  UINT16 *selection) {
  gListCall = {};
  gListCall.Title = title;
  for (UINT16 i = 0; i < count; ++i) {
    gListCall.Tokens.push_back(items[i].ItemToken);
    gListCall.Items.push_back(gUefi->Hii().String(gEngineHiiHandle, "en-US", items[i].ItemToken).value_or(u""));
  }
  *selection = gListSelection;
  return gListStatus;
}

class BootMenu : public BootTest {
 protected:
  BootMenu() : volume_(uefi_.AddVolume()) {
    gUefi = &uefi_;
    gEnglishListed = true;
    gListStatus = EFI_SUCCESS;
    postManager_.ShowOptionsList = ShowOptionsList;
    uefi_.Install(gPostManagerProtocolGuid, &postManager_);
  }
  // The text menu keeps the screen buffers, the glyph widths and the HII protocols it found for the
  // engine's life; the next test brings a firmware of its own.
  ~BootMenu() override {
    gEnglishListed = false;
    FreeScreenBuffers();
    FreeGlyphWidthTable();
    gHiiFont = nullptr;
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiConfigRouting = nullptr;
  }
  // Options 1..count, each with an image named "a", "b", ... that returns.
  void AddOptions(UINT16 count, std::u16string_view longName = u"") {
    for (UINT16 i = 0; i < count; ++i) {
      const std::string name(1, static_cast<char>('a' + i));
      const std::u16string file = u"\\EFI\\" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".efi";
      volume_.WriteFile(file, uefi_.RegisterImage(name, [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }));
      const std::u16string description =
          i == 0 && !longName.empty() ? std::u16string(longName) : u"Option " + std::u16string(1, u'A' + i);
      SetOption(static_cast<UINT16>(i + 1),
                LoadOption(kLoadOptionActive, description, FilePathOn(volume_.DevicePath(), file)));
    }
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    ASSERT_EQ(InitBootMenuList(), EFI_SUCCESS);
  }
  void PressLater(std::initializer_list<std::pair<UINT16, CHAR16>> keys) {
    UINT64 at = 1;
    for (const auto &[scan, c] : keys) uefi_.After(at++, [this, scan = scan, c = c] { uefi_.PressKey(scan, c); });
  }

  fake_uefi::FileSystemVolume &volume_;
  POST_MANAGER_PROTOCOL postManager_ = {};
};

TEST_F(BootMenu, TheChosenItemBootsFirstThenEveryOtherInOrder) {
  AddOptions(3);
  gListSelection = 2;
  OptionsListBootMenuPopup();
  EXPECT_EQ(gListCall.Title, 78);
  EXPECT_EQ(gListCall.Items, (std::vector<std::u16string>{u"Option A", u"Option B", u"Option C", u"Enter Setup"}));
  EXPECT_EQ(gListCall.Tokens.back(), 83) << "Enter Setup";
  EXPECT_EQ(gBootMenuChoice, 2);
  EXPECT_EQ(U16Variable(u"BootNowCount", gBootNowCountVariableGuid), 3);
  EXPECT_EQ(Var(u"BootFlow", gBootFlowVariableGuid), (std::vector<UINT8>{0, 0, 0, 0}));
  BootSelectedMenuItem();
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(BootMenu, EnterSetupBootsNothingAndEscBootsTheFirstItem) {
  AddOptions(3);
  gListSelection = 3;
  OptionsListBootMenuPopup();
  EXPECT_TRUE(gSetupRequested);
  BootSelectedMenuItem();
  EXPECT_TRUE(uefi_.StartedImages().empty());

  gSetupRequested = FALSE;
  gListSelection = 2;
  gListStatus = EFI_ABORTED;
  OptionsListBootMenuPopup();
  EXPECT_EQ(gBootMenuChoice, 0);
  BootSelectedMenuItem();
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(BootMenu, TextMenuScrollsAndEachCallStartsAtTheTop) {
  AddOptions(12);
  PressLater({{SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {SCAN_DOWN, 0},
              {0, u'\r'}});
  TextBootMenuPopup();
  EXPECT_EQ(gBootMenuChoice, 8);
  EXPECT_EQ(gBootMenuWindowRow, 7) << "the eighth Down scrolled the window instead";

  PressLater({{0, u'\r'}});
  TextBootMenuPopup();
  EXPECT_EQ(gBootMenuChoice, 0) << "item 0 is drawn highlighted, so Enter picks it";

  PressLater({{SCAN_DOWN, 0}, {SCAN_ESC, 0}});
  TextBootMenuPopup();
  EXPECT_EQ(gBootMenuChoice, 0);
}

TEST_F(BootMenu, LongNamesAreCutInACopy) {
  AddOptions(2, u"A name of exactly thirty char");
  ShortenBootMenuNames();
  EXPECT_EQ(Text(gBootMenu[0].ShortName), u"A name of exactly thirty ...");
  EXPECT_EQ(Text(FindBootOption(1)->Description), u"A name of exactly thirty char") << "the record keeps its name";
  EXPECT_EQ(gBootMenu[1].ShortName, nullptr);
}

}  // namespace
