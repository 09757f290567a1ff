// The item tree records: links and searches, releases, layout-table edits, attribute lists and
// building a screen from a layout table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend.h"
#include "gui/frontend/item_tree.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/frontend_model/model_support.h"

namespace {

using model_test::FrontEndNode;

class ItemTreeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gScaleX = 1.0f;
    gScaleY = 1.0f;
  }
  fake_uefi::FakeUefi uefi_;
};

ATTRIBUTE_ROW Row(UINT32 item, UINT32 id, UINT32 value) {
  ATTRIBUTE_ROW row{item, id, {}};
  std::memcpy(row.Value, &value, sizeof(value));
  return row;
}

UINT32 Word(const ATTRIBUTE_NODE *node) {
  UINT32 value = 0;
  std::memcpy(&value, node->Value, node->Length < 4 ? node->Length : 4);
  return value;
}

TEST_F(ItemTreeTest, SearchesWalkChildrenInOrderAndOnlyTheDescriptorSearchTestsTheRoot) {
  ITEM_NODE root{}, a{}, b{}, a1{};
  root.ItemKey = 7;
  a.ItemKey = 1;
  b.ItemKey = 7;
  a1.ItemKey = 7;
  AppendChildNode(&root, &a);
  EXPECT_EQ(AppendChildNode(&root, &b), &a);
  AppendChildNode(&a, &a1);
  // Depth first: a's child comes before a's sibling; the root's own key is never a match.
  EXPECT_EQ(FindNodeByKey(&root, 7), &a1);
  EXPECT_EQ(FindNodeByKey(&a1, 7), nullptr);
  EXPECT_EQ(FindNodeByKey(&root, 99), nullptr);
  ITEM_DESCRIPTOR descriptor{};
  root.Descriptor = &descriptor;
  EXPECT_EQ(FindNodeByDescriptor(&descriptor, &root), &root);
  b.Descriptor = &descriptor;
  root.Descriptor = nullptr;
  EXPECT_EQ(FindNodeByDescriptor(&descriptor, &root), &b);
}

TEST_F(ItemTreeTest, RemovingAChildRelinksItsNeighboursAndMovesTheFirstChild) {
  ITEM_NODE root{}, a{}, b{}, c{};
  AppendChildNode(&root, &a);
  AppendChildNode(&root, &b);
  AppendChildNode(&root, &c);
  RemoveChildNode(&root, &b);
  EXPECT_EQ(a.Next, &c);
  EXPECT_EQ(c.Previous, &a);
  RemoveChildNode(&root, &a);
  EXPECT_EQ(root.FirstChild, &c);
  EXPECT_EQ(c.Previous, nullptr);
  ITEM_NODE stranger{};
  RemoveChildNode(&root, &stranger);  // not a child: nothing changes
  EXPECT_EQ(root.FirstChild, &c);
}

TEST_F(ItemTreeTest, RemovingLayoutRowsShiftsTheRestAndRecounts) {
  std::vector<LAYOUT_ROW> rows(93);
  for (UINT32 i = 0; i < rows.size(); ++i) rows[i].Id = i + 1;
  UINT64 count = rows.size();
  const UINT32 ids[] = {40};
  ASSERT_EQ(RemoveLayoutRows(rows.data(), &count, ids, 1), EFI_SUCCESS);
  EXPECT_EQ(count, 92u);
  EXPECT_EQ(rows[39].Id, 41u);
  const LAYOUT_ROW zero{};
  EXPECT_EQ(std::memcmp(&rows[92], &zero, sizeof(zero)), 0);

  const UINT32 unknown[] = {500};
  ASSERT_EQ(RemoveLayoutRows(rows.data(), &count, unknown, 1), EFI_SUCCESS);
  EXPECT_EQ(count, 92u);
  EXPECT_EQ(RemoveLayoutRows(nullptr, &count, ids, 1), EFI_UNSUPPORTED);
  UINT64 none = 0;
  EXPECT_EQ(RemoveLayoutRows(rows.data(), &none, ids, 1), EFI_UNSUPPORTED);
}

TEST_F(ItemTreeTest, AttributeValuesAreScaledSizedOrDroppedByTheirId) {
  gScaleX = 1920.0f / 1024.0f;
  gScaleY = 1080.0f / 768.0f;
  ATTRIBUTE_ROW guid = {5, 313, {}};
  for (UINT8 i = 0; i < 16; ++i) guid.Value[i] = static_cast<UINT8>(0xA0 + i);
  const ATTRIBUTE_ROW run[] = {Row(5, 301, 40), Row(5, 302, 80),         guid,        Row(5, 312, 0x1234),
                               Row(5, 380, 9),  Row(5, 301, UINT32(-8)), Row(5, 0, 0)};
  ATTRIBUTE_NODE *list = nullptr;
  BuildNodeAttributeList(&list, run);
  struct Expect {
    UINT32 id;
    UINT16 length;
    UINT32 word;
  };
  // x 40 x 1.875 = 75; y 80 x 1.40625 = 112.5, truncated; id 380 is dropped; a signed x keeps its sign.
  const Expect expected[] = {{301, 4, 75}, {302, 4, 112}, {313, 16, 0xA3A2A1A0}, {312, 1, 0x34}, {301, 4, UINT32(-15)}};
  const ATTRIBUTE_NODE *node = list;
  for (const Expect &e : expected) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Id, e.id);
    EXPECT_EQ(node->Length, e.length);
    EXPECT_EQ(Word(node), e.word) << e.id;
    node = node->Next;
  }
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(std::memcmp(list->Next->Next->Value, guid.Value, 16), 0);

  const ATTRIBUTE_ROW empty[] = {Row(5, 0, 0)};
  BuildNodeAttributeList(&list, empty);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ItemTreeTest, BindingAttributesSetsEveryStateAndKeepsListsOfKeysNotInTheTable) {
  ITEM_NODE root{}, known{}, unknown{};
  root.ItemKey = 1;
  known.ItemKey = 2;
  unknown.ItemKey = 3;
  AppendChildNode(&root, &known);
  AppendChildNode(&root, &unknown);
  AppendAttributeRecord(&unknown.Attributes, 305, 4, "\x01\x02\x03\x04");
  const ATTRIBUTE_ROW table[] = {Row(2, 303, 100), Row(2, 0, 0), Row(0, 0, 0)};
  BindNodeAttributes(&root, table);
  EXPECT_EQ(root.State, kNodeStateEditData);
  EXPECT_EQ(unknown.State, kNodeStateEditData);
  ASSERT_NE(known.Attributes, nullptr);
  EXPECT_EQ(known.Attributes->Id, 303u);
  ASSERT_NE(unknown.Attributes, nullptr);
  EXPECT_EQ(unknown.Attributes->Id, 305u);
  FreeNodeAttributeList(&known.Attributes);
  FreeNodeAttributeList(&unknown.Attributes);
}

void OnActivate(ITEM_DESCRIPTOR *, void *) {}

UINT32 KindOfRow(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case 2:
      return ITEM_KIND_BUTTON;
    case 3:
      return ITEM_KIND_TOGGLE;
    default:
      return ITEM_KIND_TEXT;
  }
}

TEST_F(ItemTreeTest, ALayoutTableBuildsNodesRecordsAndLinksAndDropsRowsWithoutAParent) {
  const LAYOUT_ROW rows[] = {
      {nullptr, 0, 0, kWidgetPageContainer, 0, 1, 100},
      {OnActivate, 56, 105, kWidgetButton, 1, 2, 101},
      {OnActivate, 0, 107, kWidgetToggleSwitch, 4, 3, 102},  // its parent comes later in the table
      {nullptr, 57, 105, kWidgetVerticalList, 1, 4, 103},
      {nullptr, 58, 105, kWidgetStaticText, 77, 5, 104},  // no row 77
  };
  const ATTRIBUTE_ROW attributes[] = {Row(101, 303, 80), Row(101, 0, 0), Row(0, 0, 0)};
  LAYOUT_BUILD build{rows, 5, attributes, KindOfRow, 0, nullptr};
  ITEM_NODE *root = BuildLayoutTree(build);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->RowId, 1u);
  ITEM_NODE *button = FindNodeByKey(root, 101);
  ITEM_NODE *toggle = FindNodeByKey(root, 102);
  ITEM_NODE *list = FindNodeByKey(root, 103);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->Parent, list);
  EXPECT_EQ(FindNodeByKey(root, 104), nullptr);
  EXPECT_EQ(button->Interactive, 1);
  EXPECT_EQ(list->Interactive, 0);
  EXPECT_EQ(button->State, kNodeStateEditData);
  ASSERT_NE(button->Attributes, nullptr);
  EXPECT_EQ(button->Attributes->Id, 303u);
  const ITEM_DESCRIPTOR *descriptor = NodeDescriptor(button);
  EXPECT_EQ(descriptor->Origin, ITEM_ORIGIN_FRONTEND);
  EXPECT_EQ(descriptor->Kind, ITEM_KIND_BUTTON);
  const auto *action = static_cast<const ACTION_ITEM_DATA *>(descriptor->Data);
  EXPECT_EQ(action->StringId, 56u);
  EXPECT_EQ(action->Handler, OnActivate);
  EXPECT_EQ(static_cast<const TOGGLE_ITEM_DATA *>(NodeDescriptor(toggle)->Data)->Handler, OnActivate);
  FreeBuiltLayoutTree(root);  // the fake's leak check holds the rest
}

TEST_F(ItemTreeTest, ReleasingATreeKeepsSharedDescriptorsAndTheEnginesRecords) {
  ITEM_NODE *root = FrontEndNode(ITEM_KIND_TEXT, kWidgetPageContainer);
  ITEM_NODE *shared = FrontEndNode(ITEM_KIND_SHARED, kWidgetStaticText);
  ITEM_NODE *engine = AllocateItemRecord<ITEM_NODE>();
  static CONTROL_INFO question{};
  engine->Descriptor = NewItemDescriptor(ITEM_ORIGIN_ENGINE, ITEM_KIND_VALUE, &question);
  AppendChildNode(root, shared);
  AppendChildNode(root, engine);
  ITEM_DESCRIPTOR *sharedDescriptor = shared->Descriptor;
  FreeItemTree(root);
  EXPECT_EQ(root->Descriptor, nullptr);
  EXPECT_EQ(engine->Descriptor, nullptr);
  EXPECT_EQ(shared->Descriptor, sharedDescriptor);
  FreeItemRecord(sharedDescriptor->Data);
  FreeItemRecord(sharedDescriptor);
  FreeItemRecord(engine);
  FreeItemRecord(shared);
  FreeItemRecord(root);
}

}  // namespace
