// Random keys, characters and pointer moves over a page of every edit widget and container, whose
// item handlers now and then take their own widget away. It passes when the sanitizers stay quiet.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "gui/toolkit/widgets/flow_container.h"
#include "gui/toolkit/widgets/horizontal_list_container.h"
#include "gui/toolkit/widgets/labeled_image.h"
#include "gui/toolkit/widgets/multi_line_edit_box.h"
#include "gui/toolkit/widgets/ordered_container.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

constexpr UINT32 kSteps = 20000;
// Action and character are drawn independently, so widgets also meet pairs that do not match, such
// as ACTION_LEFT with the letter g.
constexpr UINT32 kActions[] = {ACTION_LEFT,      ACTION_RIGHT,     ACTION_UP,       ACTION_DOWN,   ACTION_PAGE_UP,
                               ACTION_PAGE_DOWN, ACTION_NEXT,      ACTION_PREVIOUS, ACTION_SELECT, ACTION_PLUS,
                               ACTION_MINUS,     ACTION_BACKSPACE, ACTION_ABORT,    ACTION_ALPHA,  ACTION_NUMERIC,
                               ACTION_HOME,      ACTION_END,       ACTION_SPACE};
constexpr char16_t kCharacters[] = u"0123456789abcdefgxyzABCF +-*\t\r\b\x1b";

// A widget with its item: the item holds the widget's element, so a handler can take it away.
struct Bound {
  Item item;
  // This reference keeps the element readable after it has left the tree. A null parent then marks
  // the widget as taken away.
  Ref<CElement> element;
};

// Builds the page and drives it. One generator serves both the steps and the handlers' decisions
// to remove a widget, so an extra event or an extra draw shifts everything that follows it for the
// same seed.
class Page {
 public:
  Page(Scene &scene, UINT32 seed) : rng_(seed) {
    CElement *root = scene.parent;
    auto *row = Add(new CFlowContainer(root), 0, 0, 600, 60, Attributes().Number(407, 1).Number(344, 4));
    Add(NumberBox(row->GetInnerElement()), 0, 0, 80, 30, Attributes().Number(355, 1, 1));
    Add(TextBox(row->GetInnerElement(), DISPLAY_STYLE_PASSWORD), 0, 0, 80, 30, Attributes());
    Add(TextBox(row->GetInnerElement(), DISPLAY_STYLE_TEXT), 0, 0, 80, 30, Attributes());
    Add(new CButton(row->GetInnerElement()), 0, 0, 80, 30, Attributes().Number(401, 1, 1));
    auto *memo = Add(new CMultiLineEditBox(root), 0, 70, 200, 120, Attributes());
    memo->SetEditStyle(EDIT_STYLE_PLAIN);
    memo->SetData(PoolCopy(EDIT_RANGE_DATA{EDIT_STYLE_PLAIN, 0, 40}));
    memo->SetDisplayStyle(DISPLAY_STYLE_TEXT);
    // The block is 16 bytes, seven characters and a terminator, while the box accepts up to 40.
    // Typing can therefore outgrow the block, which exercises the cut when the text is written
    // back.
    memo->SetValue(PoolText(u"one\ntwo"), 16);
    auto *ordered = Add(new COrderedContainer(root), 220, 70, 360, 80, Attributes().Number(344, 10));
    for (int i = 0; i < 3; ++i) Add(new CButton(ordered->GetInnerElement()), 0, 0, 100, 30, Attributes());
    ordered->ApplyAttributes(Attributes().Number(344, 10).List());
    auto *drag = Add(new CDragListContainer(root), 0, 200, 200, 150, Attributes().Number(340, 0));
    for (int i = 0; i < 4; ++i) Add(new CButton(drag->GetInnerElement()), 0, 0, 200, 30, Attributes());
    // The pool copy below holds a pointer to this array and not its contents, so the array must
    // outlive the constructor. That is why it is static.
    static UINT16 order[] = {0, 1, 2, 3};
    drag->SetValue(PoolCopy(ORDER_LIST_VALUE{CDragListContainer::kOrderedListKind, 4, order}),
                   sizeof(ORDER_LIST_VALUE));
    drag->ResetScroll();
    auto *strip = Add(new CHorizontalListContainer(root), 220, 200, 250, 40, Attributes().Number(388, 1, 1));
    for (int i = 0; i < 4; ++i) Add(new CButton(strip->GetInnerElement()), 0, 0, 100, 40, Attributes());
    auto *cell = Add(new CLabeledImage(root), 220, 260, 103, 40, Attributes());
    cell->SetValue(PoolText(u"3200"), 10);
    Add(new CSlidingPanelContainer(root), 400, 260, 180, 120, Attributes());
    // Updates queued while building are run here, so the first step meets a finished page.
    ProcessUpdates();
  }

  // How much happened: events heard and widgets taken away, so that a run that reaches nothing fails.
  size_t Events() const {
    size_t n = 0;
    for (const Bound &bound : bound_) n += bound.item.events.size();
    return n;
  }
  size_t Removed() const {
    size_t n = 0;
    // An entry with a null element is not counted, so this must be asked before the destructor
    // clears the references.
    for (const Bound &bound : bound_) n += bound.element && bound.element->GetParent() == nullptr ? 1 : 0;
    return n;
  }

  // For a widget already taken off the page this may be the last reference. Dropping them all here
  // lets such widgets go while every item and the generator still exist, and not halfway through
  // the destruction of the deque.
  ~Page() {
    for (Bound &bound : bound_) bound.element = nullptr;
  }

  // One random act. Out of eight draws three are keys, and one each is a press, a move, a release,
  // a focus change and a step of time. Press and release are drawn separately, so a second press
  // without a release, or a release without a press, also happens.
  void Step() {
    CGuiManager &manager = CGuiManager::Instance();
    switch (rng_() % 8) {
      case 0:
      case 1:
      case 2: {
        const UINT32 action = kActions[rng_() % std::size(kActions)];
        manager.lastKey = {};
        // The array ends with the literal's terminator; subtracting one keeps it out of the draw.
        manager.lastKey.UnicodeChar = kCharacters[rng_() % (std::size(kCharacters) - 1)];
        // About one key in six carries a scan code, from 1 to 0x17; the others have 0.
        manager.lastKey.ScanCode = rng_() % 6 == 0 ? static_cast<UINT16>(1 + rng_() % 0x17) : 0;
        // Unlike Press, which names its element, this enters through the router's focus chain, so
        // the key goes where the focus currently is.
        CPointerRouter::Instance().FocusChain().HandleKey(action);
        ProcessUpdates();
        break;
      }
      case 3:
        // The ranges match the 600 by 400 parent that Scene creates, so presses hit widgets as
        // well as the empty space between them.
        PointerPress(static_cast<INT32>(rng_() % 600), static_cast<INT32>(rng_() % 400));
        break;
      case 4:
        PointerMove(static_cast<INT32>(rng_() % 600), static_cast<INT32>(rng_() % 400));
        break;
      case 5:
        PointerRelease(static_cast<INT32>(rng_() % 600), static_cast<INT32>(rng_() % 400));
        break;
      case 6: {
        // Focus a widget that still stands on the page.
        Bound &bound = bound_[rng_() % bound_.size()];
        if (bound.element && bound.element->GetParent() != nullptr) manager.SetFocus(bound.element.Get());
        break;
      }
      default:
        // The test clock moves on by 50 to 449 ms before the scheduler runs, so running animations
        // see time pass without any real waiting.
        gui_test::Session::clockMs += 50 + rng_() % 400;
        CAnimationScheduler::Instance().OnPhase(kPhaseAnimate, 0);
        ProcessUpdates();
        break;
    }
  }

 private:
  // Takes over a new widget: drops the creator's reference, keeps one on the element, binds an
  // item and then sets the widget up. The item is bound first, so events raised by the setup are
  // recorded too.
  template <typename W>
  W *Add(W *widget, INT32 x, INT32 y, INT32 w, INT32 h, Attributes attributes) {
    widget->Release();
    bound_.emplace_back();
    Bound &bound = bound_.back();
    bound.element = Ref<CElement>::Share(widget->GetElement());
    // The number box's value is a single byte, so the handler may read no more than one.
    bound.item.valueBytes = 1;
    // About one event in 150 removes the widget from inside its own handler, while the widget's
    // code is still on the call stack. The entry's reference keeps the element alive through that.
    // The draw comes first, so it is spent even when the element is null.
    bound.item.react = [this, &bound](UINT32, void *) {
      if (rng_() % 150 != 0 || !bound.element) return;
      if (CElement *parent = bound.element->GetParent()) parent->RemoveChild(bound.element.Get());
    };
    Bind(*widget, bound.item);
    CElement *main = widget->GetElement();
    main->SetX(x);
    main->SetY(y);
    main->SetWidth(w);
    main->SetHeight(h);
    widget->ApplyAttributes(attributes.List());
    widget->SetState(kControlNormal);
    widget->SetFocusable(true);
    widget->RegisterFocus();
    return widget;
  }

  // Edit style, data, display style and value are given before Add applies the attributes, the
  // state and the focus.
  CEditBox *NumberBox(CElement *parent) {
    auto *box = new CEditBox(parent);
    box->SetEditStyle(EDIT_STYLE_PLAIN);
    box->SetData(PoolCopy(EDIT_NUMBER8_DATA{EDIT_STYLE_UINT8, 10, 100, 5, kNumberFormatUnsignedDecimal}));
    box->SetDisplayStyle(DISPLAY_STYLE_UINT8);
    auto *value = static_cast<UINT8 *>(VornPoolAllocate(1));
    *value = 20;
    box->SetValue(value, 1);
    return box;
  }

  // "abcd" and its terminator fill the 10 bytes exactly, while the maximum is eight characters, so
  // here too the typed text can be longer than its block.
  CEditBox *TextBox(CElement *parent, UINT32 style) {
    auto *box = new CEditBox(parent);
    box->SetEditStyle(EDIT_STYLE_PLAIN);
    box->SetData(PoolCopy(EDIT_RANGE_DATA{EDIT_STYLE_PLAIN, 2, 8}));
    box->SetDisplayStyle(style);
    box->SetValue(PoolText(u"abcd"), 10);
    return box;
  }

  std::mt19937 rng_;
  std::deque<Bound> bound_;  // stable addresses: handlers refer to their own entry
};

TEST(RandomInput, KeysAndPointerOverEveryWidgetRunClean) {
  // Each seed gets a new scene and page. The page is declared second and so goes first, while the
  // scene is still whole.
  for (UINT32 seed : {20261229u, 7u, 4242u, 99u}) {
    Scene scene;
    Page page(scene, seed);
    for (UINT32 i = 0; i < kSteps; ++i) page.Step();
    // A drag may still be open after the last step; this release ends it and clears the held
    // button.
    PointerRelease(0, 0);
    EXPECT_GT(page.Events(), 1000u) << seed;
    EXPECT_GT(page.Removed(), 3u) << seed;
  }
}

}  // namespace
}  // namespace widgets_test
