// The single-line edit box: numbers checked, stepped and aligned before their item hears of them,
// a refused number shown once, passwords that never show a letter, and text limits.
#include "gui/toolkit/widgets/edit_box.h"

#include <gtest/gtest.h>

#include "gui/toolkit/value_text.h"
#include "hooks.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

constexpr UINT32 kAttrLive = 355;

struct NumberSpec {
  UINT32 style;
  UINT8 format;
  UINT64 minimum;
  UINT64 maximum;
  UINT64 step;
};

CEditBox *MakeBox(Scene &scene, Item &item, bool live) {
  auto *box = new CEditBox(scene.parent);
  box->Release();
  Bind(*box, item);
  Attributes attributes;
  if (live) attributes.Number(kAttrLive, 1, 1);
  box->ApplyAttributes(attributes.List());
  box->SetFocusable(true);
  box->RegisterFocus();
  return box;
}

// The number record of the display style's width, as the item binding builds it.
template <typename T>
void *NumberRecord(UINT32 style, const NumberSpec &spec) {
  return PoolCopy(EDIT_NUMBER_DATA<T>{style, static_cast<T>(spec.minimum), static_cast<T>(spec.maximum),
                                      static_cast<T>(spec.step), spec.format});
}

void *NumberData(const NumberSpec &spec) {
  const bool isSigned = spec.style >= DISPLAY_STYLE_INT8;
  const UINT32 width = spec.style - (isSigned ? DISPLAY_STYLE_INT8 : DISPLAY_STYLE_UINT8);
  const UINT32 style = (isSigned ? EDIT_STYLE_INT8 : EDIT_STYLE_UINT8) + width;
  switch (width) {
    case 0:
      return NumberRecord<UINT8>(style, spec);
    case 1:
      return NumberRecord<UINT16>(style, spec);
    case 2:
      return NumberRecord<UINT32>(style, spec);
    default:
      return NumberRecord<UINT64>(style, spec);
  }
}

// Binds a number question the way the front-end does: edit data, display style, value.
CEditBox *NumberBox(Scene &scene, Item &item, const NumberSpec &spec, UINT64 value, UINTN size, bool live) {
  CEditBox *box = MakeBox(scene, item, live);
  item.valueBytes = sizeof(UINT64);
  box->SetEditStyle(EDIT_STYLE_PLAIN);
  box->SetData(NumberData(spec));
  box->SetDisplayStyle(spec.style);
  void *bytes = VornPoolAllocate(size);
  std::memcpy(bytes, &value, size);
  box->SetValue(bytes, size);
  return box;
}

CEditBox *TextBox(Scene &scene, Item &item, UINT32 style, UINT16 minimum, UINT16 maximum, const char16_t *value,
                  bool live = false) {
  CEditBox *box = MakeBox(scene, item, live);
  item.textValues = true;
  box->SetEditStyle(201);
  box->SetData(PoolCopy(EDIT_RANGE_DATA{201, minimum, maximum}));
  box->SetDisplayStyle(style);
  CHAR16 *text = PoolText(value);
  box->SetValue(text, (std::char_traits<char16_t>::length(value) + 1) * sizeof(CHAR16));
  return box;
}

std::u16string Shown(CEditBox *box) {
  return std::u16string(box->Label()->Text(), static_cast<size_t>(box->Label()->TextLength()));
}

void Erase(CEditBox *box) {
  while (box->Length() != 0) Press(box->GetElement(), ACTION_BACKSPACE, 8);
}

constexpr NumberSpec kPercent = {DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, 10, 100, 5};

TEST(EditBox, LiveNumberCommitsOnTheStepGridAndRefusesOutOfRangeOnce) {
  Scene scene;
  Item item;
  CEditBox *box = NumberBox(scene, item, kPercent, 50, 1, true);
  CElement *main = box->GetElement();
  EXPECT_EQ(box->MaxLength(), 3);
  EXPECT_EQ(Shown(box), u"50");

  // The first key of a live edit replaces the text; Enter moves 23 down onto the grid.
  TypeText(main, u"23");
  EXPECT_EQ(Shown(box), u"23");
  Press(main, ACTION_SELECT, 13);
  EXPECT_EQ(Shown(box), u"20");
  ASSERT_FALSE(item.events.empty());
  EXPECT_EQ(item.events.back().code, 9u);
  EXPECT_EQ(item.events.back().number, 20u);

  // A refused entry: one message box, the old text back, no new value for the item.
  item.events.clear();
  TypeText(main, u"9");
  Press(main, ACTION_SELECT, 13);
  EXPECT_EQ(gCalls.messageBoxes, 1);
  EXPECT_EQ(gCalls.lastTitle, CEditBox::kTitleError);
  EXPECT_EQ(gCalls.lastMessage, CEditBox::kMessageBadRange);
  EXPECT_EQ(Shown(box), u"20");
  EXPECT_EQ(item.Codes(), (std::vector<UINT32>{31}));

  // The top of the range commits; a fourth digit never fits.
  TypeText(main, u"1000");
  EXPECT_EQ(Shown(box), u"100");
  Press(main, ACTION_SELECT, 13);
  EXPECT_EQ(item.events.back().number, 100u);
}

// Showing the message box takes the focus from the box; its blur must not commit (and refuse)
// the same text again.
TEST(EditBox, TheRefusalBlurDoesNotOpenASecondBox) {
  Scene scene;
  Item item;
  Item other;
  CEditBox *box = NumberBox(scene, item, kPercent, 50, 1, true);
  CEditBox *next = NumberBox(scene, other, kPercent, 50, 1, true);
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(box->GetElement());
  gCalls.duringMessageBox = [&] { manager.SetFocus(next->GetElement()); };
  TypeText(box->GetElement(), u"7");
  Press(box->GetElement(), ACTION_SELECT, 13);
  EXPECT_EQ(gCalls.messageBoxes, 1);
  EXPECT_EQ(Shown(box), u"50");
  EXPECT_FALSE(box->IsDirty());
}

TEST(EditBox, LengthsComeFromTheLongerLimit) {
  struct Case {
    NumberSpec spec;
    UINT16 minLength;
    UINT16 maxLength;
  } cases[] = {
      {{DISPLAY_STYLE_INT8, kNumberFormatSignedDecimal, static_cast<UINT64>(-128), 127, 1}, 0, 4},
      {{DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, 10, 100, 5}, 2, 3},
      {{DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, 0, 0, 1}, 0, 1},
      {{DISPLAY_STYLE_UINT16, kNumberFormatHex, 0, 0xFFFF, 1}, 0, 4},
      {{DISPLAY_STYLE_UINT64, kNumberFormatUnsignedDecimal, 1, ~0ULL >> 1, 1}, 1, 19},
  };
  for (const Case &c : cases) {
    Scene scene;
    Item item;
    CEditBox *box = NumberBox(scene, item, c.spec, 0, 8, false);
    EXPECT_EQ(box->MinLength(), c.minLength) << c.spec.maximum;
    EXPECT_EQ(box->MaxLength(), c.maxLength) << c.spec.maximum;
  }
}

TEST(EditBox, SignedRangeTypesAndStepsBelowZero) {
  Scene scene;
  Item item;
  const NumberSpec spec = {DISPLAY_STYLE_INT8, kNumberFormatSignedDecimal, static_cast<UINT64>(-128), 127, 1};
  CEditBox *box = NumberBox(scene, item, spec, 0, 1, true);
  Press(box->GetElement(), ACTION_MINUS, u'-');
  EXPECT_EQ(Shown(box), u"-1");
  EXPECT_EQ(item.events.back().code, 9u);
  EXPECT_EQ(static_cast<UINT8>(item.events.back().number), 0xFF);
  // 127 has three digits and the box four places, so a typed 127 commits.
  TypeText(box->GetElement(), u"127");
  Press(box->GetElement(), ACTION_SELECT, 13);
  EXPECT_EQ(Shown(box), u"127");
  EXPECT_EQ(gCalls.messageBoxes, 0);
}

TEST(EditBox, StepsStayInsideTheLimitsWithoutWrapping) {
  struct Case {
    NumberSpec spec;
    UINT64 value;
    UINTN size;
    UINT32 action;
    const char16_t *shown;
  } cases[] = {
      {{DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, 0, 100, 10}, 95, 1, ACTION_PLUS, u"95"},
      {{DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, 0, 100, 5}, 3, 1, ACTION_MINUS, u"3"},
      {{DISPLAY_STYLE_UINT16, kNumberFormatUnsignedDecimal, 0, 60000, 1000}, 0, 2, ACTION_PLUS, u"1000"},
      {{DISPLAY_STYLE_UINT64, kNumberFormatHex, 0, ~0ULL, 5}, ~0ULL - 1, 8, ACTION_PLUS, u"FFFFFFFFFFFFFFFE"},
      {{DISPLAY_STYLE_UINT64, kNumberFormatHex, 3, ~0ULL, ~0ULL}, 4, 8, ACTION_MINUS, u"4"},
      {{DISPLAY_STYLE_INT64, kNumberFormatSignedDecimal, 1ULL << 63, ~0ULL >> 1, ~0ULL >> 1},
       static_cast<UINT64>(-5),
       8,
       ACTION_MINUS,
       u"-5"},
  };
  for (const Case &c : cases) {
    Scene scene;
    Item item;
    CEditBox *box = NumberBox(scene, item, c.spec, c.value, c.size, false);
    Press(box->GetElement(), c.action, c.action == ACTION_PLUS ? u'+' : u'-');
    EXPECT_EQ(Shown(box), c.shown);
    EXPECT_EQ(item.Codes(), (std::vector<UINT32>{31})) << "a step begins a change; only a live box commits it";
  }
}

TEST(EditBox, HexadecimalTakesOnlyHexDigitsInUpperCase) {
  Scene scene;
  Item item;
  const NumberSpec spec = {DISPLAY_STYLE_UINT16, kNumberFormatHex, 0, 0xFFFF, 1};
  CEditBox *box = NumberBox(scene, item, spec, 0, 2, false);
  Erase(box);
  TypeText(box->GetElement(), u"1fg");
  EXPECT_EQ(Shown(box), u"1F");
  Press(box->GetElement(), ACTION_SELECT, 13);
  EXPECT_EQ(item.events.back().code, 9u);
  EXPECT_EQ(item.events.back().number, 0x1Fu);
}

// Shift+Tab, Shift+Enter and Shift+Backspace arrive without a scan code: they are not text.
TEST(EditBox, ControlCharactersAreNeverTyped) {
  Scene scene;
  Item item;
  CEditBox *box = TextBox(scene, item, DISPLAY_STYLE_TEXT, 0, 8, u"ab");
  for (CHAR16 c : {u'\t', u'\r', u'\b', u'\x1b'}) EXPECT_FALSE(Press(box->GetElement(), ACTION_PREVIOUS, c));
  EXPECT_EQ(Shown(box), u"ab");
  // A key with a scan code is navigation, never text.
  Press(box->GetElement(), ACTION_ALPHA, u'x', 0x17);
  EXPECT_EQ(Shown(box), u"ab");
}

TEST(EditBox, TextLimitsAreCheckedOnEnter) {
  Scene scene;
  Item item;
  CEditBox *box = TextBox(scene, item, DISPLAY_STYLE_TEXT, 3, 8, u"vorn");
  Erase(box);
  TypeText(box->GetElement(), u"ab");
  Press(box->GetElement(), ACTION_SELECT, 13);
  EXPECT_EQ(Shown(box), u"vorn");
  EXPECT_EQ(gCalls.messageBoxes, 0);
  Erase(box);
  TypeText(box->GetElement(), u"ab");
  Press(box->GetElement(), ACTION_SPACE, u' ');
  TypeText(box->GetElement(), u"cdefgh");
  EXPECT_EQ(Shown(box), u"ab cdefg");
  Press(box->GetElement(), ACTION_SELECT, 13);
  EXPECT_EQ(item.events.back().code, 9u);
  EXPECT_EQ(item.events.back().text, u"ab cdefg");
}

// A live text box commits '+' and '-' as they come; the item that hears of the commit can ask which it was (the
// setup bridge's edit state), and at any other time the answer is none.
TEST(EditBox, ALiveTextStepTellsItsItemWhichKeyItWas) {
  Scene scene;
  Item item;
  CEditBox *box = TextBox(scene, item, DISPLAY_STYLE_TEXT, 0, 8, u"vorn", true);
  std::vector<UINT64> seen;
  item.react = [&seen](UINT32 code, void *) {
    if (code == 9) seen.push_back(gEditState);
  };
  Press(box->GetElement(), ACTION_PLUS, u'+');
  EXPECT_EQ(gEditState, 0u);
  Press(box->GetElement(), ACTION_MINUS, u'-');
  EXPECT_EQ(gEditState, 0u);
  TypeText(box->GetElement(), u"x");
  Press(box->GetElement(), ACTION_SELECT, 13);
  EXPECT_EQ(seen, (std::vector<UINT64>{kEditStatePlus, kEditStateMinus, 0})) << "Enter is no step";
  EXPECT_EQ(Shown(box), u"x") << "the steps typed nothing";
}

TEST(EditBox, PasswordsShowOnlyMasks) {
  Scene scene;
  Item item;
  Item next;
  item.words[1] = kItemKindReportedPassword;
  CEditBox *box = TextBox(scene, item, DISPLAY_STYLE_PASSWORD, 0, 8, u"abcd");
  CEditBox *other = TextBox(scene, next, DISPLAY_STYLE_TEXT, 0, 8, u"");
  EXPECT_EQ(Shown(box), u"****");
  // The handler sees each character first; a 0 refuses it.
  item.textValues = false;
  item.valueBytes = sizeof(CHAR16);
  item.react = [](UINT32 code, void *value) {
    if (code == ACTION_ALPHA && *static_cast<CHAR16 *>(value) == u'x') *static_cast<CHAR16 *>(value) = 0;
  };
  Erase(box);
  TypeText(box->GetElement(), u"pxq");
  Press(box->GetElement(), ACTION_SPACE, u' ');
  EXPECT_EQ(Shown(box), u"**");
  EXPECT_EQ(TextOf(box->EditText()), u"pq");

  // Emptied and left: the old text comes back, still masked.
  Erase(box);
  CGuiManager &manager = scene.session.manager;
  manager.SetFocus(box->GetElement());
  manager.SetFocus(other->GetElement());
  EXPECT_EQ(Shown(box), u"****");
  EXPECT_EQ(TextOf(box->EditText()), u"abcd");
  ASSERT_FALSE(gCalls.panelModes.empty());
  EXPECT_EQ(gCalls.panelModes.back(), -1) << "leaving the box hides the input panel";

  // A box bound to no item never reads an item's kind.
  box->SetUserData(nullptr);
  EXPECT_TRUE(Press(box->GetElement(), ACTION_SELECT, 13));
}

// What was typed into a password box never goes back to the pool as text: its buffers are wiped
// when the box takes a new value and when it goes, Backspaced characters included.
TEST(EditBox, TypedPasswordIsWipedBeforeItsBuffersAreFreed) {
  Scene scene;
  Item item;
  item.words[1] = kItemKindReportedPassword;
  CEditBox *box = TextBox(scene, item, DISPLAY_STYLE_PASSWORD, 0, 8, u"");
  item.textValues = false;
  item.valueBytes = sizeof(CHAR16);
  const std::vector<UINT8> typed = {'s', 0, 'e', 0, 'c', 0};
  scene.session.uefi.Memory().WatchFreedFor({typed, {'e', 0, 't', 0}});
  TypeText(box->GetElement(), u"secret");
  Press(box->GetElement(), ACTION_BACKSPACE, 8);
  box->SetValue(PoolText(u""), sizeof(CHAR16));
  EXPECT_EQ(scene.session.uefi.Memory().FreedMatches(), 0u) << "a new value";

  TypeText(box->GetElement(), u"secret");
  ASSERT_EQ(TextOf(box->EditText()), u"secret");
  scene.parent->RemoveChild(box->GetElement());
  EXPECT_EQ(scene.session.uefi.Memory().FreedMatches(), 0u) << "the box's end";
}

TEST(EditBox, WithoutAnEditBufferKeysAreRefused) {
  Scene scene;
  Item item;
  CEditBox *box = TextBox(scene, item, DISPLAY_STYLE_TEXT, 0, 0, u"abc");
  EXPECT_FALSE(Press(box->GetElement(), ACTION_ALPHA, u'x'));
  EXPECT_FALSE(Press(box->GetElement(), ACTION_SELECT, 13));
  EXPECT_EQ(Shown(box), u"abc");
  EXPECT_TRUE(item.events.empty());
}

TEST(EditBox, AClickAsksForTheInputPanelOfItsKind) {
  struct Case {
    UINT32 style;
    UINT8 format;
    int mode;
  } cases[] = {{DISPLAY_STYLE_UINT8, kNumberFormatUnsignedDecimal, 1},
               {DISPLAY_STYLE_UINT8, kNumberFormatHex, 2},
               {DISPLAY_STYLE_INT8, kNumberFormatSignedDecimal, 1}};
  for (const Case &c : cases) {
    Scene scene;
    Item item;
    CEditBox *box = NumberBox(scene, item, {c.style, c.format, 0, 100, 1}, 5, 1, false);
    box->OnClick(1, 1, 0, box->GetElement());
    ASSERT_EQ(gCalls.panelModes.size(), 1u);
    EXPECT_EQ(gCalls.panelModes[0], c.mode);
    box->SetState(kControlDisabled);
    box->OnClick(1, 1, 0, box->GetElement());
    EXPECT_EQ(gCalls.panelModes.size(), 1u) << "a disabled box asks for nothing";
  }
}

}  // namespace
}  // namespace widgets_test
