// The horizontal strip's focus moves, wrap and activation, and the sliding panel's corner.
#include "gui/toolkit/widgets/horizontal_list_container.h"

#include <gtest/gtest.h>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/widgets/button.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

// Stands above the strip as the owner of its holder, so a test can tell a key the strip passed on
// from one it kept. The unnamed namespace keeps this class apart from others of the same name in
// the test program.
class Enclosing : public CView {
 public:
  void Notify(UINT32 code, UINTN) override { codes.push_back(code); }
  std::vector<UINT32> codes;
};

// A viewport 250 wide over tabs of 100: two fit whole, the third is cut at 250 and a fourth lies
// wholly outside. The tests' slide positions follow from these sizes.
struct Strip {
  Strip(Scene &scene, Attributes attributes, int count) {
    holder = scene.session.Add(scene.parent, 0, 0, 600, 100);
    enclosing = new Enclosing();
    holder->SetOwnerView(enclosing);
    enclosing->Release();
    strip = new CHorizontalListContainer(holder);
    strip->Release();
    strip->GetElement()->SetWidth(250);
    strip->GetElement()->SetHeight(40);
    strip->ApplyAttributes(attributes.List());
    // Both vectors reach their full size before the loop. Each tab is bound to an element of items
    // and reports to it later, so growing the vector afterwards could move the items away from
    // their tabs.
    items.resize(count);
    tabs.resize(count);
    for (int i = 0; i < count; ++i) {
      tabs[i] = new CButton(strip->Items());
      tabs[i]->Release();
      Bind(*tabs[i], items[i]);
      tabs[i]->GetElement()->SetWidth(100);
      tabs[i]->GetElement()->SetHeight(40);
      tabs[i]->SetState(kControlNormal);
      tabs[i]->RegisterFocus();
    }
  }
  CElement *Tab(int i) const { return tabs[i]->GetElement(); }
  CElement *holder = nullptr;
  Enclosing *enclosing = nullptr;
  CHorizontalListContainer *strip = nullptr;
  std::vector<Item> items;
  std::vector<CButton *> tabs;
};

TEST(HorizontalList, RightOnTheLastItemWrapsToTheFirstAndScrollsBack) {
  Scene scene;
  Strip bar(scene, Attributes(), 4);
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(bar.Tab(2));
  Press(bar.Tab(2), ACTION_RIGHT, 0, 0x03);
  EXPECT_TRUE(bar.tabs[3]->IsFocused());
  EXPECT_EQ(bar.strip->animatedElement, bar.strip->Items()) << "the fourth tab lies past the viewport";
  // Four tabs take 400, so showing the last one's end in 250 puts the strip at -150.
  EXPECT_EQ(bar.strip->slideEndX, 250 - 400);
  // No animation phase runs in this test, so the strip is put by hand where the slide would have
  // ended. The next key then starts from a scrolled strip and has something to scroll back.
  bar.strip->Items()->SetX(-150);
  Press(bar.Tab(3), ACTION_RIGHT, 0, 0x03);
  EXPECT_TRUE(bar.tabs[0]->IsFocused());
  EXPECT_EQ(bar.strip->slideEndX, 0) << "back to the start of the strip";
}

// End takes the focus to the last tab and slides its end into view; Home takes it back to the first.
TEST(HorizontalList, EndAndHomeFocusTheLastAndFirstTabs) {
  Scene scene;
  Strip bar(scene, Attributes(), 4);
  scene.session.manager.SetFocus(bar.Tab(1));
  // The key goes straight to the strip, so its return value shows that the strip itself handled
  // it.
  EXPECT_TRUE(bar.strip->OnKey(ACTION_END));
  EXPECT_TRUE(bar.tabs[3]->IsFocused());
  EXPECT_EQ(bar.strip->slideEndX, 250 - 400);
  bar.strip->Items()->SetX(-150);
  EXPECT_TRUE(bar.strip->OnKey(ACTION_HOME));
  EXPECT_TRUE(bar.tabs[0]->IsFocused());
  EXPECT_EQ(bar.strip->slideEndX, 0);
}

// Attribute 400 turns the wrap off. The two ends then differ: Left on the first tab is handed to
// the enclosing control, while Right on the last is refused with false and sends nothing.
TEST(HorizontalList, WithoutWrapOnlyTheStartPassesTheKeyOn) {
  Scene scene;
  Strip bar(scene, std::move(Attributes().Number(400, 1, 1)), 3);
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(bar.Tab(0));
  Press(bar.Tab(0), ACTION_LEFT, 0, 0x04);
  EXPECT_EQ(bar.enclosing->codes, (std::vector<UINT32>{NOTIFY_FOCUS_IN, NOTIFY_NAV_LEFT}));
  manager.SetFocus(bar.Tab(2));
  // Cleared after the focus change, so that whatever is recorded from here on comes from the key
  // alone.
  bar.enclosing->codes.clear();
  EXPECT_FALSE(bar.strip->OnKey(ACTION_RIGHT));
  EXPECT_TRUE(bar.tabs[2]->IsFocused());
  EXPECT_TRUE(bar.enclosing->codes.empty());
}

// A tab's item hears 26 when the focus comes, 27 when it goes and 9 when it is activated. The
// first tab gets no 9 from the plain SetFocus at the start, but does when Left brings the focus
// back: 26, 27, then 26, 9.
TEST(HorizontalList, SelectOnFocusActivatesTheItemReached) {
  Scene scene;
  Strip bar(scene, std::move(Attributes().Number(388, 1, 1)), 3);
  scene.session.manager.SetFocus(bar.Tab(0));
  Press(bar.Tab(0), ACTION_RIGHT, 0, 0x03);
  Press(bar.Tab(1), ACTION_LEFT, 0, 0x04);
  EXPECT_EQ(bar.items[1].Codes(), (std::vector<UINT32>{26, 9, 27}));
  EXPECT_EQ(bar.items[0].Codes(), (std::vector<UINT32>{26, 27, 26, 9}));
}

// Each tab switch builds a new page under the resting pointer, which makes the router forget what
// it hovered. However the tabs are visited, by the pointer or by the keys, at most the tab under
// the pointer wears the hover look.
TEST(HorizontalList, OnlyTheTabUnderThePointerLooksHovered) {
  // Four different fills let the colour alone tell a tab's look, with hover and focus read
  // independently.
  constexpr UINT32 kNormalFill = 0xFF131A22;
  constexpr UINT32 kHoverFill = 0xFF1B2430;
  constexpr UINT32 kFocusFill = 0xFF1CECFE;
  constexpr UINT32 kHoverFocusFill = 0xFF50F0FF;
  Scene scene;
  Attributes looks;
  looks.Number(ATTR_FILL_COLOR, kNormalFill).Number(ATTR_FILL_COLOR_FOCUSED, kFocusFill);
  looks.Number(ATTR_FILL_COLOR_HOVERED, kHoverFill).Number(ATTR_FILL_COLOR_HOVERED_FOCUSED, kHoverFocusFill);
  Strip bar(scene, Attributes(), 3);
  for (CButton *tab : bar.tabs) tab->ApplyAttributes(looks.List());
  bar.strip->Items()->Relayout();
  CGuiManager &manager = scene.session.manager;
  // The point is 20 pixels in from the tab's corner, not its middle. For the third tab that is 220
  // along the strip, still inside the 250 that show.
  auto centreX = [&](int i) { return bar.Tab(i)->GetAbsoluteX() + 20; };
  const INT32 y = bar.Tab(0)->GetAbsoluteY() + 20;
  // 80 down the holder is past the strip's 40 but within the holder's 100, so the pointer leaves
  // the tabs.
  const INT32 below = bar.holder->GetAbsoluteY() + 80;
  auto hovered = [&] {
    std::vector<int> lit;
    for (int i = 0; i < 3; ++i) {
      const UINT32 fill = bar.Tab(i)->GetFillColour();
      if (fill == kHoverFill || fill == kHoverFocusFill) lit.push_back(i);
    }
    return lit;
  };
  // If the tabs were all at one x, every pointer position below would hit the same spot and the
  // hover checks would mean nothing.
  ASSERT_NE(centreX(0), centreX(1)) << "the strip laid out no row";

  // Clicked one after another, each switching the page.
  for (int i = 0; i < 3; ++i) {
    PointerMove(centreX(i), y);
    PointerPress(centreX(i), y);
    PointerRelease(centreX(i), y);
    // Plays the part of the page switch: the hover is forgotten while the pointer stays put, and
    // the clicked tab must drop the look at once.
    manager.ResetPointerHover();
    EXPECT_TRUE(bar.tabs[i]->IsFocused());
    EXPECT_EQ(hovered(), std::vector<int>{}) << "after the page of tab " << i << " came";
    // One pixel on is enough of a move for the tab to be found and lit again.
    PointerMove(centreX(i) + 1, y);
    EXPECT_EQ(hovered(), std::vector<int>{i}) << "tab " << i << " is under the pointer";
  }
  PointerMove(centreX(0), below);
  EXPECT_EQ(hovered(), std::vector<int>{});

  // Left and Right switch the pages while the pointer rests on the first tab, which the keys never
  // reach; when the pointer then goes to the second tab, the first loses the look.
  PointerMove(centreX(0), y);
  EXPECT_EQ(hovered(), std::vector<int>{0});
  for (UINT32 action : {ACTION_LEFT, ACTION_RIGHT}) {
    CElement *focused = nullptr;
    // The focused tab is asked for in each round because the keys move it: it starts on the third,
    // Left takes it to the second and Right back to the third.
    bar.strip->FocusNavigate(kNavigateFocused, &focused);
    Press(focused, action);
    manager.ResetPointerHover();
  }
  EXPECT_TRUE(bar.tabs[2]->IsFocused());
  PointerMove(centreX(1), y);
  // A look left behind on the first tab would show up here as {0, 1}.
  EXPECT_EQ(hovered(), std::vector<int>{1});
  PointerMove(centreX(1), below);
  EXPECT_EQ(hovered(), std::vector<int>{});
}

TEST(SlidingPanel, OpensFromItsCornerAndClosesToTheLeft) {
  Scene scene;
  auto *slider = new CSlidingPanelContainer(scene.parent);
  slider->Release();
  CElement *main = slider->GetElement();
  main->SetX(300);
  main->SetWidth(200);
  main->SetHeight(300);
  // Pointer positions are relative to the panel, which is 200 wide and 300 high; its own x of 300
  // does not enter into them.
  slider->OnPointerHover(200 - 21, 5, 0, main);
  EXPECT_FALSE(slider->IsOpen()) << "21 pixels from the right edge is outside the corner";
  slider->OnPointerHover(200 - 20, 20, 0, main);
  EXPECT_TRUE(slider->IsOpen());
  // Time is simulated: the slide ends only once the clock is moved on and the animate phase is
  // run.
  gui_test::Session::clockMs += 800;
  CAnimationScheduler::Instance().OnPhase(kPhaseAnimate, 0);
  EXPECT_FALSE(slider->IsAnimating());
  EXPECT_EQ(main->GetX(), 300);
  EXPECT_TRUE(slider->Panel()->GetVisible());
  slider->OnPointerLeave(250, 10, 0, main);   // to the right
  slider->OnPointerLeave(100, 400, 0, main);  // downward
  EXPECT_TRUE(slider->IsOpen());
  slider->OnPointerLeave(-5, 10, 0, main);
  // The panel counts as closed at once, but it is hidden only after the closing slide has run.
  EXPECT_FALSE(slider->IsOpen());
  gui_test::Session::clockMs += 800;
  CAnimationScheduler::Instance().OnPhase(kPhaseAnimate, 0);
  EXPECT_FALSE(main->GetVisible()) << "a closed panel stays hidden until its page shows it";
}

}  // namespace
}  // namespace widgets_test
