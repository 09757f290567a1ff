// The drag list: rows along one axis, the order a drag leaves, and the arrow keys at its ends.
#include "gui/toolkit/widgets/drag_list_container.h"

#include <gtest/gtest.h>

#include "gui/toolkit/notify.h"
#include "gui/toolkit/widgets/button.h"
#include "hooks.h"
#include "tests/unit/widgets_edit/support.h"

namespace widgets_test {
namespace {

// The enclosing control: records the notifications that reach it.
class Enclosing : public CView {
 public:
  void Notify(UINT32 code, UINTN) override { codes.push_back(code); }
  std::vector<UINT32> codes;
};

struct DragList {
  DragList(Scene &scene, UINT32 axis, int rows, INT32 rowWidth, INT32 rowHeight, UINT32 offset, UINT32 spacing) {
    holder = scene.session.Add(scene.parent, 0, 0, 600, 400);
    enclosing = new Enclosing();
    holder->SetOwnerView(enclosing);
    enclosing->Release();
    list = new CDragListContainer(holder);
    list->Release();
    Bind(*list, item);
    list->GetElement()->SetWidth(axis == CDragListContainer::kAxisVertical ? rowWidth : 600);
    list->GetElement()->SetHeight(axis == CDragListContainer::kAxisVertical ? 300 : rowHeight);
    list->ApplyAttributes(Attributes().Number(340, axis).Number(346, offset).Number(347, spacing).List());
    for (int i = 0; i < rows; ++i) {
      auto *row = new CButton(list->List());
      row->Release();
      row->GetElement()->SetWidth(rowWidth);
      row->GetElement()->SetHeight(rowHeight);
      row->SetState(kControlNormal);
      row->RegisterFocus();
      this->rows.push_back(row->GetElement());
    }
    list->ResetScroll();
    ProcessUpdates();
    item.valueBytes = 0;
    item.react = [this](UINT32 code, void *value) {
      if (code != 9) return;
      const auto *entries = static_cast<const UINT16 *>(value);
      reported.assign(entries, entries + list->OrderCount());
    };
  }
  void SetOrder(std::vector<UINT16> entries) {
    order = std::move(entries);
    ORDER_LIST_VALUE value = {CDragListContainer::kOrderedListKind, static_cast<UINT32>(order.size()), order.data()};
    list->SetValue(PoolCopy(value), sizeof(value));
  }
  Item item;
  CElement *holder = nullptr;
  Enclosing *enclosing = nullptr;
  CDragListContainer *list = nullptr;
  std::vector<CElement *> rows;
  std::vector<UINT16> order;
  std::vector<UINT16> reported;
};

TEST(DragList, RowsStandAlongTheAxisWithTheirExtent) {
  Scene scene;
  DragList strip(scene, CDragListContainer::kAxisHorizontal, 3, 100, 30, 10, 20);
  EXPECT_EQ(strip.rows[0]->GetX(), 10);
  EXPECT_EQ(strip.rows[1]->GetX(), 130);
  EXPECT_EQ(strip.rows[2]->GetX(), 250);
  EXPECT_EQ(strip.list->Layout()->horizontalExtent, 360);
  EXPECT_EQ(strip.list->List()->GetWidth(), 360);
}

TEST(DragList, DraggingTheThirdRowToTheTopReportsTheNewOrder) {
  Scene scene;
  DragList boot(scene, CDragListContainer::kAxisVertical, 3, 200, 40, 0, 0);
  boot.SetOrder({0, 1, 2});
  Drag(50, 100, 50, 10);
  EXPECT_EQ(boot.reported, (std::vector<UINT16>{2, 0, 1}));
  EXPECT_EQ(boot.list->List()->GetFirstChild(), boot.rows[2]) << "the rows are relinked in their new order";
  EXPECT_EQ(boot.rows[0]->GetY(), 40);
  // A release without a swap reports the order unchanged.
  Drag(50, 60, 50, 70);
  EXPECT_EQ(boot.reported, (std::vector<UINT16>{2, 0, 1}));
}

// Options without a row (hidden ones) keep their places in the whole order.
TEST(DragList, OptionsWithoutARowKeepTheirPlaces) {
  Scene scene;
  DragList boot(scene, CDragListContainer::kAxisVertical, 3, 200, 40, 0, 0);
  for (UINT16 i = 0; i < 3; ++i) boot.list->SetRowOption(boot.rows[i], i);
  boot.SetOrder({3, 0, 1, 2});
  Drag(50, 100, 50, 10);
  EXPECT_EQ(boot.reported, (std::vector<UINT16>{3, 2, 0, 1}));
}

// The boot list makes a row per visible option, more than ten on a full machine: a release still
// reports every row once. A row that leaves the list leaves its order, and no release brings it back.
TEST(DragList, EveryRowIsReportedOnceAndARemovedRowNoMore) {
  Scene scene;
  constexpr int kRows = 12;
  DragList boot(scene, CDragListContainer::kAxisVertical, kRows, 200, 20, 0, 0);
  std::vector<UINT16> order;
  for (UINT16 i = 0; i < kRows; ++i) order.push_back(i);
  boot.SetOrder(order);
  Drag(50, 11 * 20 + 10, 50, 2);
  std::vector<UINT16> expected = {11};
  for (UINT16 i = 0; i < 11; ++i) expected.push_back(i);
  EXPECT_EQ(boot.reported, expected);

  CElement *gone = boot.rows[11];
  boot.list->List()->RemoveChild(gone);  // drops the list's reference: the row is gone
  EXPECT_EQ(boot.list->Layout()->childCount, kRows - 1);
  EXPECT_EQ(boot.list->Layout()->dragged, nullptr);
  ProcessUpdates();      // the rows close up before the next press, as in the loop
  Drag(50, 10, 50, 30);  // the first row now is option 0: it swaps with option 1
  for (UINT32 i = 0; i < boot.list->Layout()->OrderedCount(); ++i) {
    EXPECT_NE(boot.list->Layout()->OrderedAt(i), gone) << "a removed row came back at " << i;
  }
  EXPECT_EQ(boot.list->Layout()->OrderedCount(), static_cast<UINT32>(kRows - 1));
  EXPECT_EQ(boot.reported.size(), static_cast<size_t>(kRows));
  EXPECT_EQ(boot.reported[0], 11) << "an option without a row keeps its place";
  EXPECT_EQ(boot.reported[1], 1);
  EXPECT_EQ(boot.reported[2], 0);
}

TEST(DragList, AValueOfAnotherKindLeavesTheIdentifiers) {
  Scene scene;
  DragList boot(scene, CDragListContainer::kAxisVertical, 2, 200, 40, 0, 0);
  boot.SetOrder({7, 8});
  UINT32 other[4] = {203, 2, 0, 0};
  boot.list->SetValue(PoolCopy(other), sizeof(other));
  EXPECT_EQ(boot.rows[0]->GetId(), 7);
  EXPECT_EQ(boot.rows[1]->GetId(), 8);
}

TEST(DragList, ArrowsPastTheEndsGoToTheEnclosingControl) {
  Scene scene;
  DragList strip(scene, CDragListContainer::kAxisHorizontal, 3, 100, 30, 10, 20);
  scene.session.manager.SetFocus(strip.rows[2]);
  Press(strip.rows[2], ACTION_RIGHT, 0, 0x03);
  EXPECT_EQ(strip.enclosing->codes.back(), NOTIFY_NAV_DOWN);
  Press(strip.rows[2], ACTION_LEFT, 0, 0x04);
  EXPECT_TRUE(static_cast<CControl *>(strip.rows[1]->GetOwnerView())->IsFocused());
  // Without a row that had the focus, the keys leave the focus where it is.
  DragList empty(scene, CDragListContainer::kAxisHorizontal, 1, 100, 30, 0, 0);
  EXPECT_TRUE(empty.list->OnKey(ACTION_RIGHT));
  EXPECT_TRUE(empty.enclosing->codes.empty());
}

}  // namespace
}  // namespace widgets_test
