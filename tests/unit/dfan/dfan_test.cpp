// The DFan page and the LED pop-up on the real binding and widgets over the fake UEFI: the bridge's
// working cache and the fan controller's registers are the test's own, so every stored byte and
// register write is seen. The page is also written as a picture (VORN_POPUP_PICTURES or the working
// directory) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gfx/glyph_cache.h"
#include "gfx/typeface.h"
#include "gui/frontend/fans/dfan_page.h"
#include "gui/frontend/fans/fan_settings.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_language_led.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "gui/toolkit/widgets/check_box.h"
#include "gui/toolkit/widgets/fan_curve_chart.h"
#include "protocols/setup_bridge.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/global_variable.h"
#include "tests/unit/fans/bridge_cache.h"
#include "tests/unit/frontend_popups/render_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"

namespace {

using fans_test::Cached;
using fans_test::gBridge;
using fans_test::gCache;

// The controller: banked byte registers and the trace of every write, as "bank,reg=value".
UINT8 gRegisters[4][256];
std::string gWrites;
EFI_STATUS EFIAPI ReadRegister(UINT8 bank, UINT8 reg, UINT8 *value) {
  *value = gRegisters[bank & 3][reg];
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI WriteRegister(UINT8 bank, UINT8 reg, UINT8 value) {
  gRegisters[bank & 3][reg] = value;
  char line[16];
  std::snprintf(line, sizeof(line), "%s%X,%02X=%02X", gWrites.empty() ? "" : " ", bank, reg, value);
  gWrites += line;
  return EFI_SUCCESS;
}
FAN_CONTROL_PROTOCOL gFanControl = {{}, ReadRegister, WriteRegister};

constexpr UINT32 kKeyStandard = 0xA811;
constexpr UINT32 kKeyFullSpeed = 0xA814;
constexpr UINT32 kKeyManual = 0xA815;
constexpr UINT32 kKeyFanOff = 0xA816;
constexpr UINT32 kKeyUndo = 0xA819;
constexpr UINT32 kKeyApply = 0xA848;
constexpr UINT32 kKeyModeCheckBox = 0xA80C;
constexpr UINT32 kKeyFanButton = 0xA809;

class DFanTest : public RenderScreenTest {
 protected:
  DFanTest() {
    // Every fan in PWM mode (control 3) on Standard, base curve T 30, 50, 70, 80, 90, D 51, 153, ...;
    // the manual curve T1 40, T2 55, T3 70 at 30, 50 and 80 %.
    gCache = {{u"DFan", std::vector<UINT8>(kDFanSize)},
              {u"DFanConfig", std::vector<UINT8>(kDFanConfigSize)},
              {u"Setup", std::vector<UINT8>(451)},
              {u"SetupLedData", {1, 0xAA, 0xBB, 1}}};
    for (UINTN slot = 0; slot < kFanSettingCount; ++slot) {
      UINT8 *block = &Cached(u"DFan")[kDFanBlockSize * slot];
      block[kDFanControl] = kDFanControlMode0;
      block[kDFanManualT3] = 70;
      block[kDFanManualD3] = 80;
      block[kDFanManualT2] = 55;
      block[kDFanManualD2] = 50;
      block[kDFanManualT1] = 40;
      block[kDFanManualD1] = 30;
      for (UINTN mode = 0; mode < kFanModeCount; ++mode) {
        const UINT8 base[9] = {30, 50, 70, 80, 90, 51, 153, 204, 230};
        std::memcpy(&Cached(u"DFanConfig")[kDFanBlockSize * slot + 9 * mode], base, sizeof(base));
      }
    }
    std::memset(gRegisters, 0, sizeof(gRegisters));
    gWrites.clear();
    ResetFanSettings();
    session_.uefi.Install(gSetupBridgeProtocolGuid, &gBridge);
    session_.uefi.Install(gFanControlProtocolGuid, &gFanControl);
    // The screen the page opens over.
    page_ = AllocateItemRecord<ITEM_NODE>();
    page_->Descriptor = kNoDescriptor;
    page_->ControlType = kWidgetPageContainer;
    gPageRootNode = page_;
    gAdvancedFrameRoot = page_;
  }
  ~DFanTest() override {
    ReleaseDFanPage();
    ReleaseLanguageLedPopups();
    DetachItemWidgets(page_);
    gAdvancedFrameRoot = nullptr;
    ResetItemBinding();
    FreeItemRecord(page_);
    ResetFanSettings();
  }

  void Open() {
    ShowItemTree(page_, nullptr);
    DFanHotKey();
    ASSERT_NE(gDFanPageRoot, nullptr);
    ASSERT_EQ(gActiveItemTree, gDFanPageRoot);
    session_.Settle();
  }
  static ITEM_NODE *Node(UINT32 key) { return FindNodeByKey(gDFanPageRoot, key); }
  static void Activate(UINT32 key) {
    ITEM_DESCRIPTOR *d = NodeDescriptor(Node(key));
    ASSERT_NE(d, nullptr);
    static_cast<ACTION_ITEM_DATA *>(d->Data)->Handler(d, nullptr);
  }
  static CElement *Focused() {
    CFocusChain *chain = CGuiManager::Instance().focusChains[0];
    return chain != nullptr ? chain->FocusedElement() : nullptr;
  }
  static bool Enabled(UINT32 key) { return Node(key)->Widget->GetState() == kControlNormal; }
  static CFanCurveChart *Chart() {
    for (ITEM_NODE *n = gDFanPageRoot; n != nullptr; n = NextInSubtree(n, gDFanPageRoot)) {
      if (n->ItemKey == 0xE000 && n->Widget != nullptr && n->Widget->GetElement()->GetVisible()) {
        return static_cast<CFanCurveChart *>(n->Widget);
      }
    }
    return nullptr;
  }
  UINT8 *Block(UINTN slot) { return &Cached(u"DFan")[kDFanBlockSize * slot]; }

  void Picture(const std::string &name) {
    session_.Settle();
    for (int i = 0; i < 4; ++i) session_.manager.RunModalPass();
    const std::string path = PicturePath(name);
    EXPECT_TRUE(widget_test::WritePng(CCompositor::Instance().BackBuffer(), path)) << path;
  }

  ITEM_NODE *page_ = nullptr;
};

TEST(DFanConversions, CurvesAndPlotPixels) {
  const FAN_CURVE curve = {{0, 30, 50, 70, 100}, {51, 102, 153, 204, 255}};
  const FAN_CHART_POINTS points = CurveToChartPixels(curve, kDFanPlotWidth, kDFanPlotHeight);
  const FAN_CHART_POINTS expected = {{0, 149, 248, 347, 495}, {197, 148, 98, 49, 0}};
  EXPECT_EQ(std::memcmp(&points, &expected, sizeof(points)), 0);
  const FAN_CURVE back = ChartPixelsToCurve(points);
  EXPECT_EQ(std::memcmp(&back, &curve, sizeof(curve)), 0) << "pixels of whole percents read back the same";
  // A point dragged past the plot's edges reads as its edge, never as a wrapped value.
  const FAN_CURVE edge = ChartPixelsToCurve({{-7, 0, 0, 0, 0}, {-3, 300, 0, 0, 0}});
  EXPECT_EQ(edge.Temperature[0], 0u);
  EXPECT_EQ(edge.Duty[0], 255u);
  EXPECT_EQ(edge.Duty[1], 0u);
}

TEST_F(DFanTest, F6OpensThePageOnlyOverTheFrame) {
  ShowItemTree(page_, nullptr);
  gAdvancedFrameRoot = nullptr;
  DFanHotKey();
  EXPECT_EQ(gDFanPageRoot, nullptr);
  gAdvancedFrameRoot = page_;
  Open();
  UINTN buttons = 0;
  for (ITEM_NODE *n = gDFanPageRoot; n != nullptr; n = NextInSubtree(n, gDFanPageRoot)) {
    buttons += n->ItemKey == kKeyFanButton ? 1 : 0;
  }
  EXPECT_EQ(buttons, 4u);
  ASSERT_NE(Chart(), nullptr);
  EXPECT_EQ(Chart()->fanId, 14);
  EXPECT_EQ(Chart()->mode, kFanModeStandard);
  EXPECT_EQ(Focused(), Node(kKeyStandard)->Widget->GetElement());
  EXPECT_EQ(NodeData<TOGGLE_ITEM_DATA>(Node(kKeyModeCheckBox))->Value, 1) << "PWM mode shows as set";
  // The CPU fan cannot be switched off: its switch is hidden.
  EXPECT_FALSE(Node(kKeyFanOff)->Widget->GetElement()->GetVisible());
  Picture("dfan_page");
  // A second opening builds a new tree in place of the first.
  DFanHotKey();
  ASSERT_NE(gDFanPageRoot, nullptr);
}

TEST_F(DFanTest, FullSpeedWritesControlZeroAndProgramsFullDutyAtOnce) {
  Open();
  gWrites.clear();
  Activate(kKeyFullSpeed);
  EXPECT_EQ(gWrites, "0,60=80 0,63=FF 2,11=00 2,15=00 2,19=00");
  EXPECT_EQ(Block(0)[kDFanControl], kDFanControlFullSpeed);
  EXPECT_EQ(Block(0)[kDFanProfile], 0) << "the profile byte is left as it was";
  EXPECT_EQ(Chart()->mode, kFanModeFull);
  for (UINT32 i = 1; i < 4; ++i) EXPECT_FALSE(Chart()->PointLayout()->PointAt(i)->GetVisible());
}

TEST_F(DFanTest, ADraggedManualPointIsAppliedIntoTheSettings) {
  Open();
  Activate(kKeyManual);
  EXPECT_EQ(Block(0)[kDFanProfile], 3);
  EXPECT_FALSE(Enabled(kKeyApply)) << "nothing moved yet";
  // Point 2 to 60 degC and 80 %: the user's drag ends in the chart's release.
  CElement *point = Chart()->PointLayout()->PointAt(2);
  point->SetX(297);
  point->SetY(49);
  session_.Settle();
  Chart()->modified = true;
  ChartPointsMoved(nullptr, nullptr);
  EXPECT_TRUE(Enabled(kKeyApply));
  EXPECT_TRUE(Enabled(kKeyUndo));
  Activate(kKeyApply);
  EXPECT_EQ(Block(0)[kDFanManualT2], 60);
  EXPECT_EQ(Block(0)[kDFanManualD2], 80);
  EXPECT_EQ(Block(0)[kDFanControl], kDFanControlMode0);
  EXPECT_FALSE(Enabled(kKeyApply));
  // Undo after a further move puts the applied point back and writes nothing.
  point->SetX(347);
  session_.Settle();
  gWrites.clear();
  Activate(kKeyUndo);
  EXPECT_EQ(point->GetX(), 297);
  EXPECT_EQ(gWrites, "");
  // Choosing Manual again starts from the stored curve.
  point->SetX(347);
  Activate(kKeyManual);
  EXPECT_EQ(point->GetX(), 297);
}

TEST_F(DFanTest, FanOffAloneEnablesUndoAndApplyAndUndoKeepsTheSwitch) {
  Open();
  ITEM_NODE *secondFan = nullptr;
  for (ITEM_NODE *n = gDFanPageRoot; n != nullptr; n = NextInSubtree(n, gDFanPageRoot)) {
    if (n->ItemKey == kKeyFanButton && NodeData<ACTION_ITEM_DATA>(n)->StringId == 268) secondFan = n;
  }
  ASSERT_NE(secondFan, nullptr);
  FanButtonEvent(NodeDescriptor(secondFan), nullptr);
  EXPECT_EQ(DFanCurrentFan(), 15u);
  // DC mode offers the switch: the check box clears and the mode applies at once.
  NodeData<TOGGLE_ITEM_DATA>(Node(kKeyModeCheckBox))->Value = 0;
  FanModeChanged(NodeDescriptor(Node(kKeyModeCheckBox)), nullptr);
  EXPECT_EQ(Block(1)[kDFanControl], kDFanControlMode1);
  Activate(kKeyManual);
  FanOffToggled(nullptr, nullptr);
  EXPECT_TRUE(Enabled(kKeyUndo));
  EXPECT_TRUE(Enabled(kKeyApply));
  EXPECT_TRUE(static_cast<CToggleSwitch *>(Node(kKeyFanOff)->Widget)->IsOn());
  Activate(kKeyUndo);
  EXPECT_TRUE(static_cast<CToggleSwitch *>(Node(kKeyFanOff)->Widget)->IsOn()) << "Undo leaves the switch";
  FanOffToggled(nullptr, nullptr);
  FanOffToggled(nullptr, nullptr);
  Activate(kKeyApply);
  EXPECT_EQ(Block(1)[kDFanFanOff], 1);
  Picture("dfan_page_manual");
}

// Without "DFan" and "DFanConfig" the page still opens on the records as they are, and a choice
// changes nothing.
TEST_F(DFanTest, WithoutTheFanVariablesThePageOpensAndAChoiceWritesNothing) {
  gCache.erase(gCache.begin(), gCache.begin() + 2);
  Open();
  ASSERT_NE(Chart(), nullptr);
  Activate(kKeyFullSpeed);
  Activate(kKeyManual);
  ApplyFanChanges(nullptr, nullptr);
  EXPECT_EQ(gWrites, "");
  ExitDFanPage(nullptr, nullptr);
  EXPECT_EQ(gActiveItemTree, page_);
}

TEST_F(DFanTest, OptimizeAllAnnouncesTheFanPageEachTime) {
  Open();
  OptimizeAll(nullptr, nullptr);
  OptimizeAll(nullptr, nullptr);
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gFanPageReadyProtocolGuid), nullptr, &count,
                                    &handles),
            EFI_SUCCESS);
  EXPECT_EQ(count, 2u);
  gBS->FreePool(handles);
  EXPECT_EQ(gActiveItemTree, gDFanPageRoot);
}

// The LED list opens on the stored state; a choice writes bytes 0 and 3 and leaves the others.
TEST_F(DFanTest, LedPopupShowsAndWritesTheLighting) {
  ShowItemTree(page_, nullptr);
  ITEM_NODE *first = OpenLedPopup();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(OpenLedPopup(), nullptr) << "a second opening replaces the tree";
  ITEM_NODE *list = FindNodeByRowId(gLedPopupRoot, 1);
  ITEM_DESCRIPTOR *d = NodeDescriptor(list);
  UINT32 fill = 0xFFFFFFFF;
  LedListHandler(d, &fill);
  auto *record = static_cast<LIST_ITEM_DATA *>(d->Data);
  ASSERT_EQ(record->Count, 2);
  EXPECT_EQ(record->Selected, 1);
  EXPECT_EQ(std::u16string(record->Strings[0]), u"OFF");
  EXPECT_EQ(std::u16string(record->Strings[1]), u"ON");
  Picture("led_popup");
  UINT32 off = 0;
  LedListHandler(d, &off);
  EXPECT_EQ(Cached(u"SetupLedData"), (std::vector<UINT8>{0, 0xAA, 0xBB, 0}));
  EXPECT_EQ(gActiveItemTree, page_);
  // Without "Setup" the list stays empty and a choice changes nothing.
  gCache.erase(gCache.begin() + 2);
  UINT32 on = 1;
  LedListHandler(d, &on);
  EXPECT_EQ(record->Count, 0);
  EXPECT_EQ(Cached(u"SetupLedData")[0], 0);
}

TEST_F(DFanTest, LanguagePopupListsTheLanguagesAndOpensOnTheFirstWithoutAMatch) {
  ShowItemTree(page_, nullptr);
  ASSERT_NE(OpenLanguagePopup(), nullptr);
  ITEM_DESCRIPTOR *d = NodeDescriptor(FindNodeByRowId(gLanguagePopupRoot, 1));
  UINT32 fill = 0xFFFFFFFF;
  LanguageListHandler(d, &fill);
  auto *record = static_cast<LIST_ITEM_DATA *>(d->Data);
  EXPECT_EQ(record->Count, 4);  // the pictured languages
  EXPECT_EQ(record->Selected, 0);
  EXPECT_EQ(std::u16string(record->Strings[1]), u"de-DE");
  Picture("language_popup");
}

}  // namespace

namespace {

// The page in the languages whose texts run longest, for a person to check that nothing is cut.
TEST_F(DFanTest, ThePageInEveryLanguageIsWrittenAsAPicture) {
  for (const char *language : {"de-DE", "fr-FR", "ru-RU", "es-ES", "ja-JP"}) {
    session_.uefi.SetVariable(
        u"PlatformLang", gEfiGlobalVariableGuid,
        std::span<const UINT8>(reinterpret_cast<const UINT8 *>(language), std::strlen(language) + 1));
    ForgetPlatformLanguage();
    Open();
    Activate(kKeyManual);
    Picture(std::string("dfan_page_") + language);
    ReleaseDFanPage();
  }
}

}  // namespace
