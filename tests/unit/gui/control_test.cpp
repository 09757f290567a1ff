// The panel's box and pointer routing, the tree layout, and the control base with its attribute
// pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/bitmap.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/notify.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

// A parent view that records what reaches it.
class Listener : public CView {
 public:
  void Notify(UINT32 code, UINTN) override { codes.push_back(code); }
  void OnPointerDown(int32_t, int32_t, UINT32, CElement *) override { ++downs; }
  void OnPointerUp(int32_t, int32_t, UINT32, CElement *) override { ++ups; }
  std::vector<UINT32> codes;
  int downs = 0;
  int ups = 0;
};

// A parent element with a recording view, and whatever is built under it.
struct Scene {
  Scene() {
    parent->SetOwnerView(listener);
    listener->Release();
    parent->SetWidth(400);
    parent->SetHeight(400);
  }
  ~Scene() { parent->Release(); }
  CElement *parent = new CElement();
  Listener *listener = new Listener();
};

UINT32 AlphaAt(const gfx::Bitmap &bitmap, int x, int y) {
  return gfx::AlphaOf(bitmap.Row(y)[x]);
}

TEST(Panel, BoxIsInsetByTheShadowInset) {
  Scene scene;
  auto *panel = new CPanelView(scene.parent);
  panel->Release();
  CElement *main = panel->GetElement();
  main->SetWidth(200);
  main->SetHeight(100);
  main->SetBorder(false);
  panel->cornerRadius = 0;
  panel->fillColour = 0xFFFFFFFF;
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(200, 100));
  bitmap.Erase(gfx::kTransparent);
  gfx::Canvas canvas(&bitmap);
  panel->Paint(canvas);
  EXPECT_EQ(AlphaAt(bitmap, 10, 10), 255u);
  EXPECT_EQ(AlphaAt(bitmap, 189, 89), 255u);
  EXPECT_EQ(AlphaAt(bitmap, 9, 50), 0u);
  EXPECT_EQ(AlphaAt(bitmap, 190, 50), 0u);
  // The content element sits at the margins and follows the main element's size.
  EXPECT_EQ(panel->Content()->GetX(), 30);
  EXPECT_EQ(panel->Content()->GetWidth(), 140);
  // A shadow with an inset of 2 has no blur radius: it is drawn unblurred, inside the box only.
  main->SetShadow(true);
  main->SetFill(false);
  panel->shadowInset = 2;
  bitmap.Erase(gfx::kTransparent);
  panel->Paint(canvas);
  EXPECT_EQ(AlphaAt(bitmap, 2, 2), 255u);
  EXPECT_EQ(AlphaAt(bitmap, 1, 1), 0u);
}

TEST(Panel, PressAndReleaseRouting) {
  fake_uefi::FakeUefi uefi;
  Scene scene;
  auto *panel = new CPanelView(scene.parent);
  panel->Release();
  panel->OnPointerDown(1, 1, 0, nullptr);
  panel->OnPointerUp(1, 1, 0, nullptr);
  EXPECT_EQ(scene.listener->downs, 1);
  EXPECT_EQ(scene.listener->ups, 1);
  panel->dragEnabled = true;
  panel->OnPointerDown(1, 1, 0, nullptr);
  EXPECT_TRUE(panel->dragTracker.active);
  EXPECT_TRUE(panel->GetDragTracker().active);
  EXPECT_EQ(panel->GetDragTracker().listenerIndex, -1);
  panel->OnPointerUp(1, 1, 0, nullptr);
  EXPECT_FALSE(panel->dragTracker.active);
  EXPECT_EQ(scene.listener->downs, 1);  // the press went to the tracker
  EXPECT_EQ(scene.listener->ups, 2);    // the release to both
}

CElement *Child(CElement *parent, INT32 height, bool visible = true) {
  auto *child = new CElement(parent);
  child->SetHeight(height);
  child->SetWidth(10);
  child->SetVisible(visible);
  return child;
}

TEST(TreeLayout, PlacesVisibleChildrenAndMeasuresTheExtent) {
  CElement *node = new CElement();
  CTreeLayout *layout = CTreeLayout::Create();
  layout->SetParameter4(5);
  layout->SetParameter6(4);
  node->SetLayoutManager(layout);
  layout->Release();
  CElement *a = Child(node, 20);
  CElement *hidden = Child(node, 99, false);
  CElement *b = Child(node, 30);
  node->NotifyChildAdded(a);
  node->NotifyChildAdded(hidden);
  node->NotifyChildAdded(b);
  layout->Layout(node);
  EXPECT_EQ(a->GetX(), 20);
  EXPECT_EQ(a->GetY(), 5);
  EXPECT_EQ(b->GetY(), 29);
  EXPECT_EQ(layout->extent, 64);
  EXPECT_EQ(layout->LastResult(), 5);
  a->SetVisible(false);
  b->SetVisible(false);
  layout->Layout(node);
  EXPECT_EQ(layout->extent, 0);
  EXPECT_EQ(layout->LastResult(), 0);
  node->Release();
}

TEST(TreeLayout, OrderGrowsAndForgetsRemovedChildren) {
  fake_uefi::FakeUefi uefi;
  CElement *node = new CElement();
  CTreeLayout *layout = CTreeLayout::Create();
  node->SetLayoutManager(layout);
  layout->Release();
  CElement *header = Child(node, 10);  // a header label the order does not list
  std::vector<CElement *> rows;
  for (int i = 0; i < 201; ++i) {
    rows.push_back(Child(node, 10));
    layout->AppendToOrder(rows.back());
  }
  EXPECT_EQ(layout->OrderCapacity(), 400u);
  for (int i = 0; i < 201; ++i) ASSERT_EQ(layout->OrderAt(i), rows[i]);
  // Reverse the listed rows; the removed one must not be linked again, the header stays.
  node->RemoveChild(rows[100]);
  EXPECT_EQ(layout->OrderCount(), 200u);
  CTreeLayout *reordered = CTreeLayout::Create();
  for (int i = 200; i >= 0; --i) {
    if (i != 100) reordered->AppendToOrder(rows[i]);
  }
  reordered->AppendToOrder(rows[7]);  // listed twice: linked once
  reordered->ApplyOrder(node);
  std::vector<CElement *> linked;
  for (CElement *c = node->GetFirstChild(); c != nullptr && linked.size() < 500; c = c->GetNextSibling()) {
    linked.push_back(c);
  }
  ASSERT_EQ(linked.size(), 201u);
  EXPECT_EQ(linked.front(), rows[200]);
  EXPECT_EQ(linked[199], rows[0]);
  EXPECT_EQ(linked.back(), header);
  EXPECT_EQ(node->GetLastChild(), header);
  reordered->Release();
  node->Release();
}

// A control under a recording parent.
struct ControlScene : Scene {
  ControlScene() {
    control = new CControl(parent);
    control->Release();
  }
  CControl *control;
};

TEST(Control, PlainControlPaintsNothing) {
  ControlScene scene;
  CElement *main = scene.control->GetElement();
  main->SetWidth(50);
  main->SetHeight(20);
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(50, 20));
  bitmap.Erase(gfx::kTransparent);
  gfx::Canvas canvas(&bitmap);
  scene.control->Paint(canvas);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(bitmap.Row(y)[x], 0u);
  }
}

TEST(Control, StateVisualsByPrecedence) {
  fake_uefi::FakeUefi uefi;
  ControlScene scene;
  CControl &c = *scene.control;
  c.OnPointerHover(0, 0, 0, nullptr);
  c.OnFocus();
  c.UpdateStateVisuals();
  EXPECT_EQ(c.borderColour, 0u);  // hovered and focused: both defaults are 0, nothing changes
  c.SetState(kControlDisabled);
  c.stateBorders[2] = 0xFF222222;
  c.UpdateStateVisuals();
  EXPECT_EQ(c.borderColour, 0xFF222222u);
  EXPECT_EQ(c.fillColour, 0x0CFFFFFFu);
  c.SetState(kControlNormal);
  c.OnBlur();
  c.UpdateStateVisuals();
  EXPECT_EQ(c.borderColour, 0xFF1CECFEu);  // hovered
  for (UINT32 &colour : c.stateBorders) colour = 0;
  c.OnPointerLeave(0, 0, 0, nullptr);
  c.UpdateStateVisuals();
  EXPECT_EQ(c.borderColour, 0xFF1CECFEu);  // a 0 keeps what is shown
}

TEST(Control, NotificationsKeysAndHover) {
  fake_uefi::FakeUefi uefi;
  ControlScene scene;
  CControl &c = *scene.control;
  std::vector<UINT32> &codes = scene.listener->codes;
  c.OnPointerHover(0, 0, 0, nullptr);
  c.OnPointerHover(0, 0, 0, nullptr);
  EXPECT_EQ(codes, (std::vector<UINT32>{NOTIFY_HOVER_ENTER}));
  codes.clear();
  EXPECT_FALSE(c.OnKey(ACTION_SELECT));
  EXPECT_TRUE(c.OnKey(ACTION_NEXT));
  EXPECT_TRUE(c.OnKey(ACTION_END));
  EXPECT_EQ(codes, (std::vector<UINT32>{NOTIFY_NAV_TAB, NOTIFY_END}));
  codes.clear();
  c.Notify(NOTIFY_NAV_LEFT, 0);
  c.Notify(NOTIFY_FOCUS_IN, 0);
  EXPECT_EQ(codes, (std::vector<UINT32>{NOTIFY_FOCUS_IN}));
  c.OnFocus();
  EXPECT_EQ(gFocusedControlElement, c.GetElement());
}

TEST(Control, CursorChangesOnlyForABoundFocusableItem) {
  fake_uefi::FakeUefi uefi;
  ControlScene scene;
  CControl &c = *scene.control;
  CElement *cursor = new CElement();
  CCompositor::Instance().SetCursorElement(cursor);
  c.SetEventHandler([](void *, void *, void *) {});
  c.SetFocusable(true);
  c.SetUserData(reinterpret_cast<void *>(~static_cast<UINTN>(0)));
  EXPECT_FALSE(c.HasItem());
  c.SetUserData(&c);
  EXPECT_TRUE(c.HasItem());
  c.OnPointerHover(0, 0, 0, nullptr);
  c.OnPointerLeave(0, 0, 0, nullptr);
  CCompositor::Instance().SetCursorElement(nullptr);
  cursor->Release();
  FreeBitmapCache();
}

TEST(Control, ValueStateAndData) {
  fake_uefi::FakeUefi uefi;
  ControlScene scene;
  CControl &c = *scene.control;
  c.SetValue(AllocateZeroed<UINT8>(4).release(), 4);
  c.SetValue(AllocateZeroed<UINT8>(8).release(), 8);  // the first is freed
  EXPECT_EQ(c.ValueSize(), 8u);
  c.SetValue(const_cast<void *>(c.Value()), 8);  // the same block is kept, not freed
  c.SetData(AllocateZeroed<UINT8>(4).release());
  c.SetData(AllocateZeroed<UINT8>(4).release());
  c.SetState(kControlHidden);
  EXPECT_FALSE(c.GetElement()->GetVisible());
  c.SetState(kControlNormal);
  EXPECT_TRUE(c.GetElement()->GetVisible());
  EXPECT_TRUE(c.GetElement()->GetSelectable());
}  // the fake fails the test for a block the control did not free

// Builds a run of attribute nodes.
class NodeRun {
 public:
  NodeRun &Number(UINT32 id, UINT32 value, UINT16 length = 4) {
    ATTRIBUTE_NODE node = {id, length, nullptr, {}};
    std::memcpy(node.Value, &value, sizeof(value));
    nodes_.push_back(node);
    return *this;
  }
  NodeRun &Guid(UINT32 id, const EFI_GUID &guid) {
    ATTRIBUTE_NODE node = {id, 16, nullptr, {}};
    std::memcpy(node.Value, &guid, sizeof(guid));
    nodes_.push_back(node);
    return *this;
  }
  const ATTRIBUTE_NODE *List() {
    for (size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].Next = &nodes_[i + 1];
    return nodes_.data();
  }

 private:
  std::vector<ATTRIBUTE_NODE> nodes_;
};

TEST(Attributes, BasePassReadsEachNodeByItsLength) {
  fake_uefi::FakeUefi uefi;
  ControlScene scene;
  CControl &c = *scene.control;
  static constexpr EFI_GUID kFont = EfiGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
  NodeRun run;
  // 312 arrives as one byte; the bytes after it in the node are not part of the value.
  ATTRIBUTE_NODE wide = {ATTR_CLASS_VALUE, 1, nullptr, {0x07, 0xEE, 0xEE, 0xEE}};
  run.Number(ATTR_X, 12)
      .Number(ATTR_WIDTH, 300)
      .Number(ATTR_TEXT_COLOR, 0xFFEEEEEE)
      .Number(ATTR_ALPHA, 0x46, 1)
      .Number(ATTR_FILL_FLAG, 1, 1)
      .Number(ATTR_BORDER_NORMAL, 0)
      .Number(ATTR_BUFFER, 0x11223344)
      .Guid(ATTR_FONT_GUID, kFont)
      .Number(ATTR_LAYOUT_FIRST + 2, 9);
  const ATTRIBUTE_NODE *list = run.List();
  c.ApplyAttributes(list);
  ATTRIBUTE_NODE *last = const_cast<ATTRIBUTE_NODE *>(list);
  while (last->Next != nullptr) last = last->Next;
  last->Next = &wide;
  c.ApplyAttributes(list);  // again: the copies of the first pass are replaced, not leaked
  CElement *main = c.GetElement();
  EXPECT_EQ(main->GetX(), 12);
  EXPECT_EQ(main->GetWidth(), 300);
  EXPECT_EQ(main->GetForeColour(), 0xFFEEEEEEu);
  EXPECT_EQ(main->GetAlpha(), 0x46);
  EXPECT_TRUE(main->GetFill());
  EXPECT_EQ(c.stateBorders[0], 0u);
  EXPECT_EQ(c.classValue, 7);
  ASSERT_TRUE(c.fontGuid);
  EXPECT_EQ(std::memcmp(&*c.fontGuid, &kFont, 16), 0);
  ASSERT_TRUE(c.buffer308);
  EXPECT_EQ(c.buffer308.Size(), 4u);
  EXPECT_EQ(c.layoutValues[0], -1);
  EXPECT_EQ(c.layoutValues[2], 9);
  EXPECT_EQ(c.attributes, list);
}

TEST(Attributes, PictureSlotsShowOnceGuidAndIdAreThere) {
  fake_uefi::FakeUefi uefi;
  ControlScene scene;
  CControl &c = *scene.control;
  static constexpr EFI_GUID kSet = EfiGuid("AAAAAAAA-89AB-CDEF-0123-456789ABCDEF");
  NodeRun idFirst;
  idFirst.Number(ATTR_IMAGE_ID_FOCUSED, 42, 2).Guid(ATTR_IMAGE_SET_FOCUSED, kSet).Number(ATTR_IMAGE_ID_HOVERED, 0, 2);
  c.ApplyAttributes(idFirst.List());
  EXPECT_EQ(c.imageSlots[1].id, 42);
  EXPECT_EQ(std::memcmp(&c.imageSlots[1].set, &kSet, 16), 0);
  EXPECT_TRUE(c.GetElement()->GetShowImage());
  EXPECT_EQ(c.imageSlots[3].id, 0);  // an id of 0 leaves the slot alone
  // Slots persist across passes that do not name them.
  NodeRun other;
  other.Number(ATTR_Y, 3);
  c.ApplyAttributes(other.List());
  EXPECT_EQ(c.imageSlots[1].id, 42);
  // A look's picture set by id alone keeps the slot's set; without an id nothing changes.
  c.SetHoverImage(0, nullptr, 526);
  EXPECT_EQ(c.imageSlots[3].id, 526);
  EXPECT_EQ(std::memcmp(&c.imageSlots[3].set, &gGuiImageSetGuid, 16), 0);
  c.SetNormalImage(0, nullptr, 0);
  EXPECT_FALSE(c.lookImages[0].has_value());
  FreeBitmapCache();
}

}  // namespace

namespace {

UINT64 gSlideNow = 0;
UINT64 SlideClock() {
  return gSlideNow;
}

// A list inside a viewport: bring a row's top (or bottom) to the viewport's edge, at once or by the
// control's 100 ms slide.
TEST(Control, ScrollToShowAlignsEdges) {
  ControlScene scene;
  CControl &c = *scene.control;
  CElement *viewport = new CElement(scene.parent);
  viewport->SetY(100);
  viewport->SetHeight(200);
  CElement *list = new CElement(viewport);
  CElement *row = new CElement(list);
  row->SetY(350);
  row->SetHeight(20);
  c.ScrollToShowNow(list, row, viewport, 5, kAlignLeading);
  EXPECT_EQ(row->GetAbsoluteY(), 105);
  c.ScrollToShowNow(list, row, viewport, 5, kAlignTrailing);
  EXPECT_EQ(row->GetAbsoluteY() + 20, 295);
  c.ScrollToShowNow(list, row, viewport, 5, 3);  // other kinds do nothing
  EXPECT_EQ(row->GetAbsoluteY() + 20, 295);

  CGuiManager &manager = CGuiManager::Instance();
  gSlideNow = 5000;
  manager.clockOverride = SlideClock;
  list->SetY(0);
  c.ScrollToShow(list, row, viewport, 0, kSlideVertical, kAlignLeading);
  EXPECT_EQ(c.slideEndY, -350);
  gSlideNow += 50;
  CAnimationScheduler::Instance().OnPhase(kPhaseAnimate, 0);
  EXPECT_EQ(list->GetY(), static_cast<INT32>(-350 * 0.125));  // cubic easing at half time
  gSlideNow += 60;
  CAnimationScheduler::Instance().OnPhase(kPhaseAnimate, 0);
  EXPECT_EQ(list->GetY(), -350);
  EXPECT_EQ(row->GetAbsoluteY(), 100);
  EXPECT_FALSE(c.slide.IsRunning());
  manager.clockOverride = nullptr;
}

}  // namespace
