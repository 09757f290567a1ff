// The button: activation and its item events, looks by state, and icon layouts.
#include "gui/toolkit/widgets/button.h"

#include <gtest/gtest.h>

#include "gui/toolkit/value_text.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

CButton *MakeButton(Scene &scene, Item &item, Attributes attributes = Attributes()) {
  auto *button = new CButton(scene.parent);
  // Drops the creator's reference. The pointer is still used afterwards, so it is the scene's
  // parent that keeps the button alive, and the scene must outlive the returned pointer.
  button->Release();
  Bind(*button, item);
  button->GetElement()->SetWidth(120);
  button->GetElement()->SetHeight(30);
  button->ApplyAttributes(attributes.List());
  button->RegisterFocus();
  return button;
}

// Calls the handler directly, so no hit testing by the manager decides whether the button receives
// the click.
void Click(CButton *button) {
  button->OnClick(2, 2, 0, button->GetElement());
}

TEST(Button, ClickAndEnterActivate) {
  Scene scene;
  Item item;
  CButton *button = MakeButton(scene, item);
  Click(button);
  EXPECT_TRUE(Press(button->GetElement(), ACTION_SELECT, u'\r'));
  // Code 9 is the activation event: one from the click and one from Enter.
  EXPECT_EQ(item.Codes(), (std::vector<UINT32>{9, 9}));
}

TEST(Button, ADisabledButtonIgnoresClicksAndHovers) {
  Scene scene;
  Item item;
  // The pointer report test sets the same attribute, so the silence here comes from the disabled
  // state and not from a missing setting.
  CButton *button = MakeButton(scene, item, std::move(Attributes().Number(401, 1, 1)));
  button->SetState(kControlDisabled);
  Click(button);
  button->OnPointerHover(1, 1, 0, button->GetElement());
  EXPECT_TRUE(item.events.empty());
  EXPECT_FALSE(button->IsHovered());
}

TEST(Button, ActivateOnFocusSendsActivationInsteadOfFocus) {
  Scene scene;
  Item item;
  Item otherItem;
  CButton *button = MakeButton(scene, item, std::move(Attributes().Number(392, 1, 1)));
  CButton *other = MakeButton(scene, otherItem);
  scene.session.manager.SetFocus(button->GetElement());
  // With attribute 392 set, gaining focus sends 9 where a plain button sends 26, as the other
  // button shows below. Losing focus still sends 27.
  EXPECT_EQ(item.Codes(), (std::vector<UINT32>{9}));
  Click(button);
  EXPECT_EQ(item.Codes(), (std::vector<UINT32>{9})) << "a click then does nothing";
  scene.session.manager.SetFocus(other->GetElement());
  EXPECT_EQ(item.Codes(), (std::vector<UINT32>{9, 27}));
  EXPECT_EQ(otherItem.Codes(), (std::vector<UINT32>{26}));
  EXPECT_EQ(otherItem.events[0].number, 1u);
}

TEST(Button, AnUnfocusableButtonActivatesOnlyWhenAskedTo) {
  Scene scene;
  Item plain;
  Item asked;
  CButton *a = MakeButton(scene, plain);
  CButton *b = MakeButton(scene, asked, std::move(Attributes().Number(399, 1, 1)));
  a->SetFocusable(false);
  b->SetFocusable(false);
  // Both buttons are unfocusable and differ only in attribute 399, so that attribute alone decides
  // whether a click gets through.
  Click(a);
  Click(b);
  EXPECT_TRUE(plain.events.empty());
  EXPECT_EQ(asked.Codes(), (std::vector<UINT32>{9}));
}

TEST(Button, PointerReportsComeInPairs) {
  Scene scene;
  Item item;
  CButton *button = MakeButton(scene, item, std::move(Attributes().Number(401, 1, 1)));
  button->OnPointerHover(1, 1, 0, button->GetElement());
  button->OnPointerHover(2, 1, 0, button->GetElement());
  Click(button);
  button->OnPointerLeave(1, 1, 0, button->GetElement());
  // The pointer hovers twice but 28 is reported once, and the click's 9 stands between two 29s.
  EXPECT_EQ(item.Codes(), (std::vector<UINT32>{28, 29, 9, 29}));
  // No item bound: nothing is reported.
  Item none;
  // Clearing the user data cuts the link to the item, so the later click must find no target and
  // the count stays at 4.
  button->SetUserData(nullptr);
  Click(button);
  EXPECT_EQ(item.events.size(), 4u);
}

TEST(Button, LooksFollowTheState) {
  Scene scene;
  Item item;
  Attributes looks;
  looks.Number(306, 0xFF202020).Number(336, 0xCC1CECFE).Number(337, 0xFF303030).Number(339, 0xFF101010);
  looks.Number(305, 0xFFEEEEEE).Number(314, 0xFF000000).Number(315, 0xFF777777).Number(1024, 0xFF1CECFE);
  CButton *button = MakeButton(scene, item, looks);
  CElement *main = button->GetElement();
  CElement *label = button->Label()->GetElement();
  // The first look is applied by hand; the later focus and state changes restyle the button
  // without this call.
  button->UpdateStateVisuals();
  EXPECT_EQ(main->GetFillColour(), 0xFF202020u);
  EXPECT_EQ(label->GetForeColour(), 0xFFEEEEEEu);
  // Selected but not focused: a faint wash of the focus colour.
  main->SetMarked(true);
  button->SyncMarked();
  // The wash keeps the focus fill's colour 1CECFE and lowers only its alpha, from 0xCC (204) to
  // 0x14 (20). The label takes the value of attribute 1024.
  EXPECT_EQ(main->GetFillColour(), 0x141CECFEu);
  EXPECT_EQ(label->GetForeColour(), 0xFF1CECFEu);
  scene.session.manager.SetFocus(main);
  EXPECT_EQ(main->GetFillColour(), 0xCC1CECFEu);
  EXPECT_EQ(label->GetForeColour(), 0xFF000000u);
  // Nothing here clears the mark or moves the focus first, so the disabled colours must win over
  // both.
  button->SetState(kControlDisabled);
  EXPECT_EQ(main->GetFillColour(), 0xFF101010u);
  EXPECT_EQ(label->GetForeColour(), 0xFF777777u);
}

TEST(Button, AButtonWithoutANormalFillLosesTheFocusFill) {
  Scene scene;
  Item item;
  Item otherItem;
  // Only the focus fill 336 is given and no normal fill 306. On losing focus there is no colour to
  // go back to, so the fill has to be reset to 0, which is fully transparent.
  CButton *link = MakeButton(scene, item, std::move(Attributes().Number(336, 0xFF1CECFE)));
  CButton *other = MakeButton(scene, otherItem);
  CElement *main = link->GetElement();
  scene.session.manager.SetFocus(main);
  EXPECT_EQ(main->GetFillColour(), 0xFF1CECFEu);
  scene.session.manager.SetFocus(other->GetElement());
  EXPECT_EQ(main->GetFillColour(), 0u) << "the focus fill stays behind on a plain button";
}

TEST(Button, AnIconLeftOfWrappedTextSizesTheButton) {
  Scene scene;
  Item item;
  Attributes layout;
  layout.Number(349, 1, 1).Number(350, 24).Number(351, 100).Number(352, kButtonIconLeft).Number(332, 0, 1);
  layout.Number(382, 5, 2);
  CButton *button = MakeButton(scene, item, layout);
  button->SetDisplayStyle(DISPLAY_STYLE_TEXT);
  // The size is in bytes and includes the terminator: five 16-bit characters make 10.
  button->SetValue(PoolText(u"Boot"), 10);
  // Attributes 350, 382 and 351 give 24 + 5 + 100 = 129, and the button is 4 wider than that. The
  // 120 set by MakeButton is replaced. The picture's 29 equals 24 + 5.
  EXPECT_EQ(button->GetElement()->GetWidth(), 133);
  EXPECT_EQ(button->Icon()->GetX(), 2);
  EXPECT_EQ(button->Picture()->GetX(), 29);
  EXPECT_EQ(TextOf(button->ValueText()), u"Boot");
}

TEST(Button, AFixedTextReplacesTheShownText) {
  Scene scene;
  Item item;
  CButton *button = MakeButton(scene, item, std::move(Attributes().Number(349, 1, 1).Number(351, 80)));
  button->SetText(u"Set");
  // Reads exactly three characters, so the check does not rely on a terminator in the label's
  // text.
  EXPECT_EQ(std::u16string(button->Label()->Text(), 3), u"Set");
  // The button shrinks or grows to its label, whatever width it was given before.
  EXPECT_EQ(button->GetElement()->GetWidth(), button->Label()->GetElement()->GetWidth());
  // Null does not clear the label; the text set earlier stays.
  button->SetText(nullptr);
  EXPECT_EQ(std::u16string(button->Label()->Text(), 3), u"Set");
}

}  // namespace
}  // namespace widgets_test
