// The check box, the toggle switch and the icon button: which half switches, what each reports,
// the pictures of each look, and the reveal animation.
#include "gui/toolkit/widgets/check_box.h"

#include "data/art/gui_images.h"
#include "gui/toolkit/animation.h"
#include "tests/unit/widgets_values/fixture.h"

// The front-end's switch words as these tests set them: a language's four words (on, off, ON, OFF), or none
// (the switch's English).
const char16_t *const *gSwitchWords = nullptr;

// Supplies the on/off words for the check box. A null result, from a missing table or a failed
// allocation, makes the box fall back to its English words. Otherwise the caller receives a fresh
// copy that it owns and has to free.
CHAR16 *SwitchSideText(bool on, bool capitals) {
  if (gSwitchWords == nullptr) return nullptr;
  // Capitals add 2 and "off" adds 1: off in capitals is 2 + 1 = 3, the fourth word, which is "AUS"
  // in the German table. A table must therefore hold four words in exactly this order.
  const std::u16string_view word = gSwitchWords[(capitals ? 2 : 0) + (on ? 0 : 1)];
  // The extra character stays zero from the allocation and ends the string; the copy below writes
  // only the letters.
  auto *copy = static_cast<CHAR16 *>(AllocateZeroed<CHAR16>((word.size() + 1) * sizeof(CHAR16)).release());
  if (copy != nullptr) std::copy(word.begin(), word.end(), copy);
  return copy;
}

namespace widget_test {
namespace {

using Switches = WidgetTest;

// Makes a box 100 wide, so its halves meet at 50 and clicks at 20 and 80 land clearly left and
// right. It names no disabled pictures, which lets a test add them later and compare. As with the
// other makers, the returned pointer is borrowed.
CCheckBox *MakeCheckBox(CElement *parent, UINT32 style = kCheckStyleOnOff) {
  auto *box = new CCheckBox(parent);
  box->Release();
  CElement *main = box->GetElement();
  main->SetWidth(100);
  main->SetHeight(30);
  Attributes attributes;
  attributes.Number(ATTR_CHECK_STYLE, style, 1)
      .Number(549, 2710, 2)   // normal, checked
      .Number(550, 2711, 2)   // normal, unchecked
      .Number(557, 2712, 2)   // focused, checked
      .Number(558, 2713, 2)   // focused, unchecked
      .Number(555, 2714, 2)   // hovered, checked
      .Number(556, 2715, 2);  // hovered, unchecked
  box->ApplyAttributes(attributes.List());
  return box;
}

std::u16string TextOf(CTextLabel *label) {
  return std::u16string(label->Text(), static_cast<size_t>(label->TextLength()));
}

TEST_F(Switches, CheckedBoxSwitchesOnlyOnTheHalfThatShowsTheOtherState) {
  CCheckBox *box = MakeCheckBox(page);
  Bind(*box);
  GiveValue(*box, static_cast<UINT8>(1));
  ClickAt(box->GetElement(), 20, 10);  // the "On" half: already on
  EXPECT_TRUE(Reports::log.empty());
  ClickAt(box->GetElement(), 80, 10);
  // ASSERT stops the test here, because the next lines index the log and would read past its end
  // if it were empty.
  ASSERT_EQ(Reports::log.size(), 1u);
  EXPECT_EQ(Reports::log[0].code, widgets::kEventActivate);
  // The word is the value asked for, not the present one: the box is on, so a click on the "off"
  // half reports 0.
  EXPECT_EQ(Reports::log[0].Word(), 0u);
  // The box waits for the value to come back; Enter then reports 1 again.
  EXPECT_TRUE(box->Checked());
  // Plays the page's part by handing the new value back. Only now is the box off, so Enter, which
  // has no half to aim at, asks for the opposite, 1.
  GiveValue(*box, static_cast<UINT8>(0));
  EXPECT_TRUE(box->OnKey(ACTION_SELECT));
  EXPECT_EQ(Reports::log.back().Word(), 1u);
}

TEST_F(Switches, ABoxThatIsNotFocusableReportsNothing) {
  CCheckBox *box = MakeCheckBox(page);
  Bind(*box, false);
  box->OnKey(ACTION_SELECT);
  // The click lands on the "on" half, which would switch an unchecked box; here the missing
  // focusability keeps it silent.
  ClickAt(box->GetElement(), 20, 10);
  EXPECT_TRUE(Reports::log.empty());
}

TEST_F(Switches, HoverAndLeaveAreReportedForABoundItemOnly) {
  CCheckBox *box = MakeCheckBox(page);
  Bind(*box);
  box->OnPointerHover(5, 5, 0, box->GetElement());
  box->OnPointerLeave(5, 5, 0, box->GetElement());
  ASSERT_EQ(Reports::Codes(), (std::vector<UINT32>{widgets::kEventPointerEnter, widgets::kEventPointerLeave}));
  // The word tells the two reports apart as well as the code does: 0 for entering, 1 for leaving.
  EXPECT_EQ(Reports::log[0].Word(), 0u);
  EXPECT_EQ(Reports::log[1].Word(), 1u);
  Reports::Clear();
  // Null user data unbinds the box. The pointer still comes and goes, but there is no item left to
  // report for.
  box->SetUserData(nullptr);
  box->OnPointerHover(5, 5, 0, box->GetElement());
  box->OnPointerLeave(5, 5, 0, box->GetElement());
  EXPECT_TRUE(Reports::log.empty());
}

TEST_F(Switches, PicturesFollowTheLookAndTheCheckedState) {
  CCheckBox *box = MakeCheckBox(page);
  GiveValue(*box, static_cast<UINT8>(1));
  // The tests refresh the pictures themselves after giving a value, while focus, blur, hover and
  // leave are expected to do so on their own.
  box->UpdateStateVisuals();
  EXPECT_EQ(ShownId(box->Knob()), 2710);
  box->OnFocus();
  EXPECT_EQ(ShownId(box->Knob()), 2712);
  // The focus has to go before the pointer comes: the box has no picture for hovered and focused
  // together, so this step checks the hovered look alone.
  box->OnBlur();
  box->OnPointerHover(1, 1, 0, box->GetElement());
  EXPECT_EQ(ShownId(box->Knob()), 2714);
  box->OnPointerLeave(1, 1, 0, box->GetElement());
  GiveValue(*box, static_cast<UINT8>(0));
  box->UpdateStateVisuals();
  EXPECT_EQ(ShownId(box->Knob()), 2711);
  // The picture belongs to the knob; the main element must carry none, or it would be drawn twice.
  EXPECT_EQ(ShownId(box->GetElement()), 0);
}

TEST_F(Switches, ADisabledOrGreyedBoxShowsItsDisabledPicturesWhenItHasBoth) {
  CCheckBox *box = MakeCheckBox(page);
  GiveValue(*box, static_cast<UINT8>(1));
  box->UpdateStateVisuals();
  box->SetState(kControlDisabled);
  EXPECT_EQ(ShownId(box->Knob()), 2710) << "without disabled pictures the picture stays";
  Attributes disabled;
  // By the checks below, 551 is the disabled picture for a checked box and 552 the one for an
  // unchecked box. This second list adds to the attributes applied earlier and does not replace
  // them.
  disabled.Number(551, 2716, 2).Number(552, 2717, 2).Number(ATTR_TEXT_COLOR_DISABLED, 0xFF8894A1);
  box->ApplyAttributes(disabled.List());
  box->UpdateStateVisuals();
  EXPECT_EQ(ShownId(box->Knob()), 2716);
  EXPECT_EQ(box->LeftLabel()->GetElement()->GetForeColour(), 0xFF8894A1u);
  box->SetState(kControlNormal);
  // The state is back to normal, so the disabled picture expected below can come only from this
  // flag.
  box->lookOverride = true;  // a page draws the box greyed
  GiveValue(*box, static_cast<UINT8>(0));
  box->UpdateStateVisuals();
  EXPECT_EQ(ShownId(box->Knob()), 2717);
}

// A box whose table names no picture shows the theme's check pictures, so its value can be seen in
// every look; a table that names its own keeps them (above).
TEST_F(Switches, ABoxWithoutPicturesShowsTheThemesAndItsValue) {
  auto *box = new CCheckBox(page);
  box->Release();
  box->GetElement()->SetWidth(100);
  box->GetElement()->SetHeight(30);
  Attributes attributes;
  attributes.Number(ATTR_CHECK_STYLE, kCheckStyleOnOff, 1);
  box->ApplyAttributes(attributes.List());
  GiveValue(*box, static_cast<UINT8>(1));
  box->UpdateStateVisuals();
  EXPECT_EQ(ShownId(box->Knob()), gui_images::kCheckOnNormal);
  GiveValue(*box, static_cast<UINT8>(0));
  box->UpdateStateVisuals();
  EXPECT_EQ(ShownId(box->Knob()), gui_images::kCheckOffNormal);
  box->OnFocus();
  EXPECT_EQ(ShownId(box->Knob()), gui_images::kCheckOffFocused);
  // The box still has the focus when the pointer arrives, so the combined picture is due, not the
  // plain hovered one.
  box->OnPointerHover(5, 5, 0, box->GetElement());
  EXPECT_EQ(ShownId(box->Knob()), gui_images::kCheckOffHoveredFocused);
  // Hover and focus are both cleared before the box is disabled, so the last check sees the
  // disabled look by itself.
  box->OnPointerLeave(5, 5, 0, box->GetElement());
  box->OnBlur();
  box->SetState(kControlDisabled);
  EXPECT_EQ(ShownId(box->Knob()), gui_images::kCheckOffDisabled);
}

// The spelling is fixed by the first call: "On"/"Off" when the attributes come first, "ON"/"OFF" when the value
// does.
TEST_F(Switches, TextsDependOnWhatCameFirstAndStyleZeroShowsOnlyTheKnob) {
  CCheckBox *box = MakeCheckBox(page);
  EXPECT_EQ(TextOf(box->LeftLabel()), u"On");
  EXPECT_EQ(TextOf(box->RightLabel()), u"Off");
  // This box gets its value before any attributes, which fixes the capital spelling.
  auto *early = new CCheckBox(page);
  early->Release();
  GiveValue(*early, static_cast<UINT8>(1));
  EXPECT_EQ(TextOf(early->LeftLabel()), u"ON");
  CCheckBox *fan = MakeCheckBox(page, 2);
  EXPECT_EQ(TextOf(fan->LeftLabel()), u"PWM");
  EXPECT_EQ(TextOf(fan->RightLabel()), u"DC");
  // Style zero hides both labels, yet the knob must stay visible, since it alone still shows the
  // value.
  CCheckBox *bare = MakeCheckBox(page, kCheckStyleNone);
  EXPECT_FALSE(bare->LeftLabel()->GetElement()->GetVisible());
  EXPECT_FALSE(bare->RightLabel()->GetElement()->GetVisible());
  EXPECT_TRUE(bare->Knob()->GetVisible());
}

// The on/off words come in the display language, in the spelling the order of calls gives; "PWM"/"DC" are
// names and stay.
TEST_F(Switches, OnOffWordsComeFromTheDisplayLanguage) {
  static constexpr const char16_t *kGerman[] = {u"An", u"Aus", u"AN", u"AUS"};
  gSwitchWords = kGerman;
  CCheckBox *box = MakeCheckBox(page);
  auto *early = new CCheckBox(page);
  early->Release();
  GiveValue(*early, static_cast<UINT8>(0));
  CCheckBox *fan = MakeCheckBox(page, 2);
  // The table is taken away before the checks, so the labels must already hold their words and
  // cannot be reading them from the table now. It is also a global, and later tests expect it to
  // be null.
  gSwitchWords = nullptr;
  EXPECT_EQ(TextOf(box->LeftLabel()), u"An");
  EXPECT_EQ(TextOf(box->RightLabel()), u"Aus");
  EXPECT_EQ(TextOf(early->LeftLabel()), u"AN");
  EXPECT_EQ(TextOf(early->RightLabel()), u"AUS");
  EXPECT_EQ(TextOf(fan->LeftLabel()), u"PWM");
  EXPECT_EQ(TextOf(fan->RightLabel()), u"DC");
}

// A language chosen while the box is shown renames its halves at the next value the page gives it, in the
// spelling it was made with; "PWM"/"DC" stay.
TEST_F(Switches, ALanguageChosenLaterRenamesTheHalvesAtTheNextValue) {
  static constexpr const char16_t *kGerman[] = {u"An", u"Aus", u"AN", u"AUS"};
  static constexpr const char16_t *kRussian[] = {u"Вкл", u"Выкл", u"ВКЛ", u"ВЫКЛ"};
  CCheckBox *box = MakeCheckBox(page);
  auto *early = new CCheckBox(page);
  early->Release();
  GiveValue(*early, static_cast<UINT8>(1));
  CCheckBox *fan = MakeCheckBox(page, 2);
  struct Case {
    const char16_t *const *Words;
    std::u16string On, Off, OnCapitals, OffCapitals;
  };
  const Case cases[] = {{kGerman, u"An", u"Aus", u"AN", u"AUS"},
                        {kRussian, u"Вкл", u"Выкл", u"ВКЛ", u"ВЫКЛ"},
                        {nullptr, u"On", u"Off", u"ON", u"OFF"}};
  for (const Case &c : cases) {
    gSwitchWords = c.Words;
    // From the second row on, the boxes already hold 0 and get 0 again. The words must be renewed
    // even when the value does not change; a shortcut for equal values would leave the old
    // language on show.
    for (CCheckBox *each : {box, early, fan}) GiveValue(*each, static_cast<UINT8>(0));
    EXPECT_EQ(TextOf(box->LeftLabel()), c.On);
    EXPECT_EQ(TextOf(box->RightLabel()), c.Off);
    EXPECT_EQ(TextOf(early->LeftLabel()), c.OnCapitals);
    EXPECT_EQ(TextOf(early->RightLabel()), c.OffCapitals);
    EXPECT_EQ(TextOf(fan->LeftLabel()), u"PWM");
    EXPECT_EQ(TextOf(fan->RightLabel()), u"DC");
  }
  // The table is global, so leaving a language in it would change the words seen by tests that run
  // later.
  gSwitchWords = nullptr;
}

// Gives each look its own picture number, so the checks can tell which one is drawn and on which
// element.
CToggleSwitch *MakeToggle(CElement *parent) {
  auto *toggle = new CToggleSwitch(parent);
  toggle->Release();
  Attributes attributes;
  attributes.Number(ATTR_IMAGE_ID_NORMAL, 2720, 2)
      .Number(ATTR_IMAGE_ID_FOCUSED, 2721, 2)
      .Number(ATTR_IMAGE_ID_HOVERED, 2722, 2)
      .Number(ATTR_IMAGE_ID_HOVERED_FOCUSED, 2723, 2);
  toggle->ApplyAttributes(attributes.List());
  return toggle;
}

TEST_F(Switches, ToggleShowsItsOnFlagWithTheFocusOverlay) {
  CToggleSwitch *toggle = MakeToggle(page);
  // There is no pointer over the switch here: the hovered picture, 2722, doubles as the "on"
  // picture.
  toggle->SetOn(true);
  EXPECT_EQ(ShownId(toggle->Picture()), 2722);
  toggle->OnFocus();
  // Focus leaves the base picture alone and lays the focused picture, 2721, over it on the hover
  // element. Base and overlay are therefore checked separately.
  EXPECT_EQ(ShownId(toggle->Picture()), 2722);
  EXPECT_EQ(ShownId(toggle->HoverElement()), 2721);
  toggle->OnBlur();
  EXPECT_EQ(ShownId(toggle->HoverElement()), 0);
  // Off under the pointer: the resting picture with the lit ring over it.
  toggle->SetOn(false);
  toggle->OnPointerHover(1, 1, 0, toggle->GetElement());
  EXPECT_EQ(ShownId(toggle->Picture()), 2720);
  EXPECT_EQ(ShownId(toggle->HoverElement()), 2721);
  toggle->OnPointerLeave(1, 1, 0, toggle->GetElement());
  EXPECT_EQ(ShownId(toggle->HoverElement()), 0);
}

// Unlike the check box, the switch sends no value with its activation; the page has to decide the
// new state and set it with SetOn.
TEST_F(Switches, ToggleReportsActivationAndLeavesTheFlagToItsPage) {
  CToggleSwitch *toggle = MakeToggle(page);
  Bind(*toggle);
  ClickAt(toggle->GetElement(), 1, 1);
  EXPECT_TRUE(toggle->OnKey(ACTION_SELECT));
  EXPECT_EQ(Reports::Codes(), (std::vector<UINT32>{widgets::kEventActivate, widgets::kEventActivate}));
  EXPECT_FALSE(Reports::log[0].hasValue);
  EXPECT_FALSE(toggle->IsOn());
  toggle->SetState(kControlDisabled);
  ClickAt(toggle->GetElement(), 1, 1);
  // The log was not cleared, so a count still at 2 means that the disabled switch added nothing.
  EXPECT_EQ(Reports::log.size(), 2u);
}

TEST_F(Switches, IconButtonClickNeedsABoundItemButNoFocus) {
  auto *button = new CIconButton(page);
  button->Release();
  // Bound but not focusable: the check box stays silent in this case, while the icon button must
  // still report its click.
  Bind(*button, false);
  ClickAt(button->GetElement(), 1, 1);
  EXPECT_EQ(Reports::Codes(), std::vector<UINT32>{widgets::kEventActivate});
  button->OnPointerHover(1, 1, 0, button->GetElement());
  button->OnPointerLeave(1, 1, 0, button->GetElement());
  EXPECT_FALSE(button->IsHovered());
  // Hovering again after a leave checks that the flag can be set anew and does not stick at false.
  button->OnPointerHover(1, 1, 0, button->GetElement());
  EXPECT_TRUE(button->IsHovered());
}

// Starts a second reveal while the first is still running. The icon is then away from its resting
// place, so the restart must not take the half-way position as the place to end at.
TEST_F(Switches, ARevealStartedTwiceEndsAtHomeOpaqueWithThePreviousPictureHidden) {
  auto *button = new CIconButton(page);
  button->Release();
  CElement *main = button->GetElement();
  main->SetWidth(48);
  main->SetHeight(48);
  Attributes attributes;
  attributes.Number(ATTR_IMAGE_ID_NORMAL, 2730, 2);
  button->ApplyAttributes(attributes.List());
  EXPECT_EQ(ShownId(button->Icon()), 2730);
  EXPECT_EQ(ShownId(button->Previous()), 0);
  // The new picture is set before the reveal starts, so the icon slides in with 2731 while the
  // earlier picture belongs to the Previous element.
  button->SetImageId(2731);
  button->StartRevealAnimation();
  // Time is the session's own clock, so the test moves it by hand and then lets Settle process the
  // animation; nothing depends on real time.
  session.clockMs += 100;
  session.Settle();
  EXPECT_GT(button->Icon()->GetX(), 0);  // sliding in from the right
  button->StartRevealAnimation();
  // Six steps of 100 ms give the restarted reveal 600 ms, within which it must finish. Going in
  // steps runs it through positions in between, not in a single jump.
  for (int i = 0; i < 6; ++i) {
    session.clockMs += 100;
    session.Settle();
  }
  EXPECT_FALSE(button->Revealing());
  EXPECT_EQ(button->Icon()->GetX(), 0);
  EXPECT_EQ(button->Icon()->GetAlpha(), 255);
  // The previous picture must be both transparent and switched off, so that it cannot reappear if
  // its alpha is raised later.
  EXPECT_EQ(button->Previous()->GetAlpha(), 0);
  EXPECT_FALSE(button->Previous()->GetShowImage());
  EXPECT_EQ(ShownId(button->Icon()), 2731);
}

}  // namespace
}  // namespace widget_test
