// Random keys and pointer moves over a page of every value widget, with handlers that take their
// own widget away at random: nothing may touch freed memory (the sanitizers watch), and the page
// stays consistent.
#include <random>

#include "gui/toolkit/widgets/check_box.h"
#include "gui/toolkit/widgets/clock_widget.h"
#include "gui/toolkit/widgets/date_time_editor.h"
#include "gui/toolkit/widgets/drop_down.h"
#include "gui/toolkit/widgets/list_box.h"
#include "gui/toolkit/widgets/progress_bar.h"
#include "gui/toolkit/widgets/screen_state.h"
#include "gui/toolkit/widgets/static_text.h"
#include "tests/unit/widgets_values/fixture.h"

namespace widget_test {
namespace {

constexpr int kKinds = 13;

struct Page {
  CElement *element = nullptr;
  // The widgets' main elements by slot; a slot is cleared when its widget is taken away.
  std::vector<CElement *> widgets;
  std::vector<CControl *> controls;
  std::mt19937 random{0};
  int removals = 0;
  int reports = 0;
  int totalRemovals = 0;
};
Page *gPage = nullptr;

// User data is the slot number plus one, so it is never null.
void RandomHandler(void *userData, void *, void *) {
  const auto slot = reinterpret_cast<UINTN>(userData) - 1;
  if (gPage == nullptr || slot >= gPage->widgets.size() || gPage->widgets[slot] == nullptr) return;
  ++gPage->reports;
  if (gPage->random() % 3 != 0) return;
  ++gPage->totalRemovals;
  CElement *element = gPage->widgets[slot];
  gPage->widgets[slot] = nullptr;
  gPage->controls[slot] = nullptr;
  ++gPage->removals;
  if (CElement *parent = element->GetParent()) parent->RemoveChild(element);
}

CControl *MakeWidget(int kind, CElement *parent) {
  switch (kind) {
    case 0:
      return new CStaticText(parent);
    case 1:
      return new CListItem(parent);
    case 2:
      return new CImage(parent);
    case 3:
      return new CListBox(parent);
    case 4:
      return new CDropDown(parent);
    case 5:
      return new CCheckBox(parent);
    case 6:
      return new CToggleSwitch(parent);
    case 7:
      return new CIconButton(parent);
    case 8:
      return new CAnimatedImage(parent);
    case 9:
      return new CProgressBar(parent);
    case 10:
      return new CGauge(parent);
    case 11:
      return new CDateEditor(parent);
    default:
      return new CClock(parent);
  }
}

// Each widget as the item tree binds it: attributes, edit data, value, focusability, state.
void Feed(CControl *control, int kind, UINTN slot) {
  Attributes attributes;
  attributes.Number(ATTR_X, static_cast<UINT32>(10 + (slot % 4) * 190))
      .Number(ATTR_Y, static_cast<UINT32>(10 + (slot / 4) * 140))
      .Number(ATTR_WIDTH, 180)
      .Number(ATTR_HEIGHT, 40)
      .Number(ATTR_IMAGE_ID_NORMAL, 2750, 2)
      .Number(ATTR_IMAGE_ID_HOVERED, 2751, 2)
      .Number(ATTR_TEXT_COLOR_FOCUSED, 0xFF1CECFE);
  control->SetUserData(reinterpret_cast<void *>(slot + 1));
  control->SetEventHandler(RandomHandler);
  control->ApplyAttributes(attributes.List());
  if (kind == 3 || kind == 4) {
    control->SetEditStyle(EDIT_STYLE_OPTION_LIST);
    control->SetData(MakeOptionList({u"One", u"Two", u"Three", u"[:C_04_FFFF0000_FF000000]Four!", u"Five"}));
    control->SetDisplayStyle(DISPLAY_STYLE_OPTION);
    control->SetValue(OptionIndex(static_cast<UINT16>(slot % 5)), sizeof(UINT64));
  } else if (kind == 11) {
    EFI_TIME time = {};
    time.Year = 2024;
    time.Month = 2;
    time.Day = 29;
    control->SetDisplayStyle(DISPLAY_STYLE_DATE);
    WidgetTest::GiveValue(*control, time);
  } else {
    control->SetDisplayStyle(kind == 0 || kind == 1 ? DISPLAY_STYLE_TEXT : DISPLAY_STYLE_UINT8);
    if (kind == 0 || kind == 1) {
      WidgetTest::GiveText(*control, u"A text");
    } else {
      WidgetTest::GiveValue(*control, static_cast<UINT8>(slot * 7));
    }
  }
  control->SetFocusable(true);
  control->SetState(kControlNormal);
  control->RegisterFocus();
}

void Build(Page &page) {
  for (int kind = 0; kind < kKinds; ++kind) {
    CControl *control = MakeWidget(kind, page.element);
    control->Release();
    const UINTN slot = page.widgets.size();
    page.widgets.push_back(control->GetElement());
    page.controls.push_back(control);
    Feed(control, kind, slot);
  }
}

class RandomInput : public WidgetTest {};

TEST_F(RandomInput, KeysAndPointerOverEveryWidgetWithHandlersThatRemoveThem) {
  for (UINT32 seed = 1; seed <= 12; ++seed) {
    Page pageState;
    pageState.element = page;
    pageState.random.seed(seed);
    gPage = &pageState;
    Build(pageState);
    std::mt19937 &random = pageState.random;
    for (int step = 0; step < 1500; ++step) {
      const UINT32 what = random() % 10;
      const INT32 x = static_cast<INT32>(random() % 800);
      const INT32 y = static_cast<INT32>(random() % 600);
      if (what < 4) {
        // A key to a widget, as the focus chain hands it: the element is held while it runs.
        const size_t slot = random() % pageState.widgets.size();
        if (CElement *element = pageState.widgets[slot]) {
          Ref<CElement> hold = Ref<CElement>::Share(element);
          if (random() % 4 == 0) element->SendFocus();
          // Mostly the keys the widgets act on, now and then any action at all.
          static constexpr UINT32 kKeys[] = {ACTION_SELECT, ACTION_PLUS, ACTION_MINUS,     ACTION_UP,
                                             ACTION_DOWN,   ACTION_LEFT, ACTION_RIGHT,     ACTION_ABORT,
                                             ACTION_HOME,   ACTION_END,  ACTION_PAGE_DOWN, ACTION_NEXT};
          element->SendKey(random() % 4 == 0 ? random() % 26 : kKeys[random() % std::size(kKeys)]);
          if (random() % 4 == 0 && pageState.widgets[slot] != nullptr) element->SendBlur();
        }
      } else if (what < 7) {
        session.router.OnMove(x, y, 0);
      } else if (what < 8) {
        session.router.OnLeftPress(x, y, 0);
        // Most presses end where they began: a click.
        if (random() % 3 != 0) session.router.OnLeftRelease(x, y, 0);
      } else if (what < 9) {
        session.router.OnLeftRelease(x, y, 0);
      } else {
        session.clockMs += random() % 150;
        session.manager.RunModalPass();
      }
      if (pageState.removals > 2) {
        // Rebuild what was taken away, in the slots it had.
        for (size_t slot = 0; slot < pageState.widgets.size(); ++slot) {
          if (pageState.widgets[slot] != nullptr) continue;
          CControl *control = MakeWidget(static_cast<int>(slot % kKinds), page);
          control->Release();
          pageState.widgets[slot] = control->GetElement();
          pageState.controls[slot] = control;
          Feed(control, static_cast<int>(slot % kKinds), slot);
        }
        pageState.removals = 0;
      }
    }
    session.router.OnLeftRelease(0, 0, 0);
    session.manager.ClearFocusChains();
    while (CElement *child = page->GetFirstChild()) page->RemoveChild(child);
    gPage = nullptr;
    EXPECT_TRUE(gScreenSettled) << "a list closed with its drop-down, seed " << seed;
    // The run did reach the handlers, and they did take widgets away.
    EXPECT_GT(pageState.reports, 10) << seed;
    EXPECT_GT(pageState.totalRemovals, 3) << seed;
  }
}

}  // namespace
}  // namespace widget_test
