// The item tree records and their operations: links, searches, releases, layout-table edits and
// the attribute lists that dress each node.
#include "gui/frontend/item_tree.h"

#include <cstring>

#include "frontend.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "runtime/abort.h"
#include "runtime/memory.h"

namespace {

UINT32 gNextDescriptorIdentity = 1;

// ---------------------------------------------------------------------------------------------
// How each attribute id is copied from its 16-byte row value into a list record.
enum class CopyRule : UINT8 {
  SignedX,    // 4 bytes, signed value x horizontal factor
  UnsignedX,  // 4 bytes, unsigned value x horizontal factor
  SignedY,
  UnsignedY,
  Raw1,
  Raw2,
  Raw4,
  Raw8,
  Raw16,
};

struct CopyRange {
  UINT16 First;
  UINT16 Last;
  CopyRule Rule;
};

constexpr CopyRange kCopyRules[] = {
    {301, 301, CopyRule::SignedX},   {322, 322, CopyRule::SignedX},   {333, 334, CopyRule::SignedX},
    {303, 303, CopyRule::UnsignedX}, {350, 351, CopyRule::UnsignedX}, {362, 365, CopyRule::UnsignedX},
    {402, 404, CopyRule::UnsignedX}, {513, 513, CopyRule::UnsignedX}, {527, 527, CopyRule::UnsignedX},
    {537, 537, CopyRule::UnsignedX}, {302, 302, CopyRule::SignedY},   {323, 323, CopyRule::SignedY},
    {304, 304, CopyRule::UnsignedY}, {310, 310, CopyRule::UnsignedY}, {512, 512, CopyRule::UnsignedY},
    {528, 528, CopyRule::UnsignedY}, {538, 538, CopyRule::UnsignedY}, {305, 306, CopyRule::Raw4},
    {314, 317, CopyRule::Raw4},      {336, 347, CopyRule::Raw4},      {389, 389, CopyRule::Raw4},
    {397, 397, CopyRule::Raw4},      {407, 407, CopyRule::Raw4},      {517, 518, CopyRule::Raw4},
    {1000, 1024, CopyRule::Raw4},    {309, 309, CopyRule::Raw16},     {313, 313, CopyRule::Raw16},
    {324, 324, CopyRule::Raw16},     {326, 327, CopyRule::Raw16},     {367, 368, CopyRule::Raw16},
    {370, 371, CopyRule::Raw16},     {377, 379, CopyRule::Raw16},     {381, 381, CopyRule::Raw16},
    {501, 510, CopyRule::Raw16},     {514, 516, CopyRule::Raw16},     {519, 526, CopyRule::Raw16},
    {529, 536, CopyRule::Raw16},     {539, 548, CopyRule::Raw16},     {559, 561, CopyRule::Raw16},
    {565, 571, CopyRule::Raw16},     {573, 581, CopyRule::Raw16},     {312, 312, CopyRule::Raw1},
    {328, 332, CopyRule::Raw1},      {335, 335, CopyRule::Raw1},      {348, 349, CopyRule::Raw1},
    {352, 355, CopyRule::Raw1},      {366, 366, CopyRule::Raw1},      {388, 388, CopyRule::Raw1},
    {390, 395, CopyRule::Raw1},      {398, 401, CopyRule::Raw1},      {405, 406, CopyRule::Raw1},
    {408, 409, CopyRule::Raw1},      {356, 361, CopyRule::Raw8},      {387, 387, CopyRule::Raw8},
    {372, 373, CopyRule::Raw2},      {375, 376, CopyRule::Raw2},      {382, 386, CopyRule::Raw2},
    {549, 558, CopyRule::Raw2},      {562, 564, CopyRule::Raw2},      {582, 597, CopyRule::Raw2},
    {599, 605, CopyRule::Raw2},      {410, 410, CopyRule::UnsignedX},
};

const CopyRange *FindCopyRule(UINT32 id) {
  for (const CopyRange &range : kCopyRules) {
    if (id >= range.First && id <= range.Last) return &range;
  }
  return nullptr;
}

UINT32 ReadU32(const UINT8 *bytes) {
  UINT32 value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

// Design sizes are for 1024 x 768; the product is truncated toward zero in single precision.
UINT32 ScaleSigned(UINT32 raw, float factor) {
  return static_cast<UINT32>(static_cast<INT32>(static_cast<float>(static_cast<INT32>(raw)) * factor));
}
UINT32 ScaleUnsigned(UINT32 raw, float factor) {
  return static_cast<UINT32>(static_cast<float>(raw) * factor);
}

// The record of one row, or false for an id that is dropped.
bool CopyAttributeValue(const ATTRIBUTE_ROW &row, UINT16 *length, UINT8 value[16]) {
  const CopyRange *range = FindCopyRule(row.AttributeId);
  if (range == nullptr) return false;
  UINT32 scaled = 0;
  switch (range->Rule) {
    case CopyRule::SignedX:
      scaled = ScaleSigned(ReadU32(row.Value), gScaleX);
      break;
    case CopyRule::UnsignedX:
      scaled = ScaleUnsigned(ReadU32(row.Value), gScaleX);
      break;
    case CopyRule::SignedY:
      scaled = ScaleSigned(ReadU32(row.Value), gScaleY);
      break;
    case CopyRule::UnsignedY:
      scaled = ScaleUnsigned(ReadU32(row.Value), gScaleY);
      break;
    case CopyRule::Raw1:
      *length = 1;
      break;
    case CopyRule::Raw2:
      *length = 2;
      break;
    case CopyRule::Raw4:
      *length = 4;
      break;
    case CopyRule::Raw8:
      *length = 8;
      break;
    case CopyRule::Raw16:
      *length = 16;
      break;
  }
  if (range->Rule == CopyRule::SignedX || range->Rule == CopyRule::UnsignedX || range->Rule == CopyRule::SignedY ||
      range->Rule == CopyRule::UnsignedY) {
    *length = sizeof(UINT32);
    std::memcpy(value, &scaled, sizeof(scaled));
    return true;
  }
  std::memcpy(value, row.Value, *length);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Descriptor release.

bool KeepsDescriptor(const ITEM_NODE *node, const ITEM_DESCRIPTOR *descriptor) {
  return node->RowId == kListPopupListRowId || descriptor->Kind == ITEM_KIND_SHARED;
}

void FreeDescriptorContents(ITEM_DESCRIPTOR *descriptor) {
  FreeItemRecord(descriptor->ValueText);
  descriptor->ValueText = nullptr;
  descriptor->ValueSize = 0;
  if (descriptor->Options != nullptr) {
    FreeItemRecord(descriptor->Options->Entries);
    FreeItemRecord(descriptor->Options);
    descriptor->Options = nullptr;
  }
}

void ReleaseNodeRecords(ITEM_NODE *node) {
  FreeNodeAttributeList(&node->Attributes);
  node->Attributes = nullptr;
  node->Widget = nullptr;
  node->Window = nullptr;
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor == nullptr || KeepsDescriptor(node, descriptor)) return;
  // An engine item's Data is the engine's own page or question record; only the front-end's data
  // records belong to the tree, and a readout cell's, which the front-end makes for an engine row.
  const bool readoutCell = descriptor->Origin == ITEM_ORIGIN_ENGINE && descriptor->Kind == ITEM_KIND_READOUT_CELL;
  if (descriptor->Origin == ITEM_ORIGIN_FRONTEND || readoutCell) FreeItemRecord(descriptor->Data);
  FreeDescriptorContents(descriptor);
  FreeItemRecord(descriptor);
  node->Descriptor = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CElement *NodeElement(const ITEM_NODE *node) {
  if (node->Window != nullptr) return node->Window;
  return node->Widget != nullptr ? node->Widget->GetElement() : nullptr;
}

UINT32 DescriptorIdentity(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor->Identity == 0) {
    descriptor->Identity = gNextDescriptorIdentity++;
    if (gNextDescriptorIdentity == 0) gNextDescriptorIdentity = 1;
  }
  return descriptor->Identity;
}

void *AllocateItemRecord(UINTN size) {
  return AllocateZeroed<void>(size == 0 ? 1 : size).release();
}

void FreeItemRecord(void *record) {
  if (record != nullptr) VornPoolFree(record);
}

ITEM_DESCRIPTOR *NewItemDescriptor(UINT32 origin, UINT32 kind, void *data) {
  auto *descriptor = AllocateItemRecord<ITEM_DESCRIPTOR>();
  if (descriptor == nullptr) return nullptr;
  descriptor->Origin = origin;
  descriptor->Kind = kind;
  descriptor->Data = data;
  return descriptor;
}

ITEM_NODE *NewFrontEndNode(UINT32 kind, UINTN recordSize, UINT32 controlType, UINT32 key) {
  auto *node = AllocateItemRecord<ITEM_NODE>();
  void *record = recordSize != 0 ? AllocateItemRecord(recordSize) : nullptr;
  ITEM_DESCRIPTOR *descriptor = node != nullptr && (recordSize == 0 || record != nullptr)
                                    ? NewItemDescriptor(ITEM_ORIGIN_FRONTEND, kind, record)
                                    : nullptr;
  if (descriptor == nullptr) {
    FreeItemRecord(record);
    FreeItemRecord(node);
    return nullptr;
  }
  node->Descriptor = descriptor;
  node->ControlType = controlType;
  node->ItemKey = key;
  node->State = kNodeStateEditData;
  return node;
}

// ---------------------------------------------------------------------------------------------
// Links and searches.

ITEM_NODE *AppendChildNode(ITEM_NODE *parent, ITEM_NODE *child) {
  child->Parent = parent;
  child->Next = nullptr;
  ITEM_NODE *last = parent->FirstChild;
  if (last == nullptr) {
    child->Previous = nullptr;
    parent->FirstChild = child;
    return nullptr;
  }
  while (last->Next != nullptr) last = last->Next;
  last->Next = child;
  child->Previous = last;
  return last;
}

void RemoveChildNode(ITEM_NODE *parent, ITEM_NODE *child) {
  ITEM_NODE *sibling = parent->FirstChild;
  if (sibling == nullptr || child == nullptr) return;
  while (sibling->Previous != nullptr) sibling = sibling->Previous;
  while (sibling != nullptr && sibling != child) sibling = sibling->Next;
  if (sibling == nullptr) return;
  if (parent->FirstChild == child) parent->FirstChild = child->Previous != nullptr ? child->Previous : child->Next;
  if (child->Previous != nullptr) child->Previous->Next = child->Next;
  if (child->Next != nullptr) child->Next->Previous = child->Previous;
}

ITEM_NODE *FindNodeByKey(ITEM_NODE *root, UINT32 key) {
  if (root == nullptr) return nullptr;
  for (ITEM_NODE *node = root->FirstChild; node != nullptr; node = NextInSubtree(node, root)) {
    if (node->ItemKey == key) return node;
  }
  return nullptr;
}

ITEM_NODE *FindNodeByDescriptor(const ITEM_DESCRIPTOR *descriptor, ITEM_NODE *root) {
  for (ITEM_NODE *node = root; node != nullptr; node = NextInSubtree(node, root)) {
    if (node->Descriptor == descriptor) return node;
  }
  return nullptr;
}

void ClearNodeWidgetPointers(ITEM_NODE *node) {
  for (ITEM_NODE *n = node; n != nullptr; n = NextInSubtree(n, node)) {
    n->Widget = nullptr;
    n->Window = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Releases.

void FreeItemTree(ITEM_NODE *root) {
  if (root == nullptr) return;
  for (ITEM_NODE *child = root->FirstChild; child != nullptr; child = child->Next) FreeItemTree(child);
  ReleaseNodeRecords(root);
}

void FreeDynamicItemTree(ITEM_NODE *node) {
  if (node == nullptr) return;
  ITEM_NODE *child = node->FirstChild;
  while (child != nullptr) {
    ITEM_NODE *next = child->Next;
    FreeDynamicItemTree(child);
    child = next;
  }
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor != nullptr && descriptor->Kind == ITEM_KIND_PAGE) {
    FreeDescriptorContents(descriptor);
    FreeItemRecord(descriptor);
  }
  FreeNodeAttributeList(&node->Attributes);
  FreeItemRecord(node);
}

EFI_STATUS RemoveLayoutRows(LAYOUT_ROW *rows, UINT64 *rowCount, const UINT32 *ids, UINTN idCount) {
  if (rows == nullptr || rowCount == nullptr || *rowCount == 0) return EFI_UNSUPPORTED;
  const UINT64 count = *rowCount;
  for (UINTN k = 0; k < idCount && ids != nullptr; ++k) {
    if (ids[k] == 0) continue;  // id 0 ends a table and names no row
    UINT64 found = count;
    for (UINT64 i = 0; i < count && rows[i].Id != 0; ++i) {
      if (rows[i].Id == ids[k]) {
        found = i;
        break;
      }
    }
    if (found == count) continue;
    UINT64 end = found + 1;
    while (end < count && rows[end].Id != 0) ++end;
    std::memmove(&rows[found], &rows[found + 1], (end - found - 1) * sizeof(LAYOUT_ROW));
    std::memset(&rows[end - 1], 0, sizeof(LAYOUT_ROW));
  }
  for (UINT64 i = 0; i < count; ++i) {
    if (rows[i].Id == 0) {
      *rowCount = i;
      break;
    }
  }
  return EFI_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Attribute lists.

bool AppendAttributeRecord(ATTRIBUTE_NODE **head, UINT32 id, UINT16 length, const void *value) {
  auto *record = AllocateItemRecord<ATTRIBUTE_NODE>();
  if (record == nullptr) return false;
  record->Id = id;
  record->Length = length > sizeof(record->Value) ? sizeof(record->Value) : length;
  if (value != nullptr) std::memcpy(record->Value, value, record->Length);
  ATTRIBUTE_NODE **link = head;
  while (*link != nullptr) link = &(*link)->Next;
  *link = record;
  return true;
}

void FreeNodeAttributeList(ATTRIBUTE_NODE **head) {
  ATTRIBUTE_NODE *record = *head;
  while (record != nullptr && record->Id != kAttributeEnd) {
    ATTRIBUTE_NODE *next = record->Next;
    FreeItemRecord(record);
    record = next;
  }
}

void BuildNodeAttributeList(ATTRIBUTE_NODE **head, const ATTRIBUTE_ROW *run) {
  FreeNodeAttributeList(head);
  *head = nullptr;
  // Appending walks the list, so keep the tail at hand for long runs.
  ATTRIBUTE_NODE **tail = head;
  for (const ATTRIBUTE_ROW *row = run; row->AttributeId != kAttributeEnd; ++row) {
    UINT16 length = 0;
    UINT8 value[16] = {};
    if (!CopyAttributeValue(*row, &length, value)) continue;
    if (!AppendAttributeRecord(tail, row->AttributeId, length, value)) VornAbort("item tree: out of memory");
    tail = &(*tail)->Next;
  }
}

void BindNodeAttributes(ITEM_NODE *root, const ATTRIBUTE_ROW *table) {
  for (ITEM_NODE *node = root; node != nullptr; node = NextInSubtree(node, root)) {
    node->State = kNodeStateEditData;
    if (table == nullptr) continue;
    for (const ATTRIBUTE_ROW *row = table; row->ItemCode != 0; ++row) {
      if (row->ItemCode == node->ItemKey) {
        BuildNodeAttributeList(&node->Attributes, row);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Building from a layout table.

UINTN FrontEndRecordSize(UINT32 kind) {
  switch (kind) {
    case ITEM_KIND_FIXED_SETUP:
    case ITEM_KIND_FIXED_BOOT:
    case ITEM_KIND_FIXED_BOOT_ORDER:
    case ITEM_KIND_FIXED_BBS_PRIORITIES:
    case ITEM_KIND_NO_TEXT:
    case ITEM_KIND_MESSAGE_TEXT:
      return 0;
    case ITEM_KIND_PAGE_LINK:
    case ITEM_KIND_BACK_BUTTON:
      return sizeof(PAGE_LINK_DATA);
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_2:
    case ITEM_KIND_LIST_SELECTED:
      return sizeof(LIST_ITEM_DATA);
    case ITEM_KIND_CHOICE:
      return sizeof(CHOICE_ITEM_DATA);
    case ITEM_KIND_TOGGLE:
    case ITEM_KIND_TOGGLE_2:
      return sizeof(TOGGLE_ITEM_DATA);
    case ITEM_KIND_QUESTION_ITEM:
      return sizeof(QUESTION_ITEM_DATA);
    case ITEM_KIND_BOOT_ITEM:
      return sizeof(BOOT_ITEM_DATA);
    default:
      break;
  }
  if (IsActionKind(kind)) return sizeof(ACTION_ITEM_DATA);
  return sizeof(TEXT_ITEM_DATA);
}

bool IsActionKind(UINT32 kind) {
  switch (kind) {
    case ITEM_KIND_ACTION:
    case ITEM_KIND_PAGE_LINK:
    case ITEM_KIND_FRAME_ROOT:
    case ITEM_KIND_BUTTON:
    case ITEM_KIND_BACK_BUTTON:
    case ITEM_KIND_TICK:
    case ITEM_KIND_TICK_2:
    case ITEM_KIND_POPUP_ROOT:
    case ITEM_KIND_POPUP_ROOT_2:
    case ITEM_KIND_POPUP_ROOT_3:
    case ITEM_KIND_POPUP_ROOT_4:
    case ITEM_KIND_EDIT_TEXT:
    case ITEM_KIND_EDIT_TEXT_2:
    case ITEM_KIND_EDIT_TEXT_3:
    case ITEM_KIND_EDIT_TEXT_4:
    case ITEM_KIND_NEVER_FOCUSED_BUTTON:
    case ITEM_KIND_FOCUS_BUTTON:
    case ITEM_KIND_HOVER_BUTTON:
    case ITEM_KIND_FAN_CHART:
    case ITEM_KIND_BOOT_PRIORITY:
    case 0x1004C:
    case 0x1004D:
      return true;
    default:
      break;
  }
  return (kind >= 0x1000A && kind <= 0x1000D) || (kind >= ITEM_KIND_YEAR && kind <= ITEM_KIND_SECOND) ||
         (kind >= ITEM_KIND_ESC_HANDLER && kind <= 0x41008);
}

namespace {

// Puts the row's string id and handler into the record of the kind's shape.
void FillRecordFromRow(UINT32 kind, void *record, const LAYOUT_ROW &row) {
  if (record == nullptr) return;
  if (IsActionKind(kind)) {
    auto *action = static_cast<ACTION_ITEM_DATA *>(record);
    action->StringId = row.StringId;
    action->Handler = row.Handler;
    return;
  }
  switch (kind) {
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_2:
    case ITEM_KIND_LIST_SELECTED:
      static_cast<LIST_ITEM_DATA *>(record)->ValueHandler = row.Handler;
      return;
    case ITEM_KIND_CHOICE:
      static_cast<CHOICE_ITEM_DATA *>(record)->TitleId = static_cast<UINT16>(row.StringId);
      static_cast<CHOICE_ITEM_DATA *>(record)->Handler = row.Handler;
      return;
    case ITEM_KIND_TOGGLE:
    case ITEM_KIND_TOGGLE_2:
      static_cast<TOGGLE_ITEM_DATA *>(record)->Handler = row.Handler;
      return;
    case ITEM_KIND_QUESTION_ITEM:
      static_cast<QUESTION_ITEM_DATA *>(record)->StringId = static_cast<UINT16>(row.StringId);
      static_cast<QUESTION_ITEM_DATA *>(record)->ValueHandler = row.Handler;
      return;
    case ITEM_KIND_BOOT_ITEM:
      static_cast<BOOT_ITEM_DATA *>(record)->StringId = row.StringId;
      return;
    default:
      break;
  }
  auto *text = static_cast<TEXT_ITEM_DATA *>(record);
  text->StringId = static_cast<UINT16>(row.StringId);
  text->Handler = row.Handler;
}

ITEM_NODE *NewLayoutNode(const LAYOUT_BUILD &build, const LAYOUT_ROW &row) {
  auto *node = AllocateItemRecord<ITEM_NODE>();
  if (node == nullptr) return nullptr;
  const UINT32 kind = build.KindOfRow != nullptr ? build.KindOfRow(row) : ITEM_KIND_TEXT;
  void *record = nullptr;
  if (const UINTN size = FrontEndRecordSize(kind); size != 0) {
    record = AllocateItemRecord(size);
    if (record == nullptr) {
      FreeItemRecord(node);
      return nullptr;
    }
    FillRecordFromRow(kind, record, row);
  }
  node->Descriptor = NewItemDescriptor(ITEM_ORIGIN_FRONTEND, kind, record);
  if (node->Descriptor == nullptr) {
    FreeItemRecord(record);
    FreeItemRecord(node);
    return nullptr;
  }
  node->DisplayStyle = row.DisplayStyle;
  node->ControlType = row.ControlType;
  node->ItemKey = row.ItemKey;
  node->RowId = row.Id;
  node->State = kNodeStateEditData;
  node->Interactive = row.Handler != nullptr ? 1 : 0;
  node->EditStyle = build.EditStyle;
  return node;
}

// Frees nodes that are not linked yet (and their records).
void FreeUnlinkedNode(ITEM_NODE *node) {
  if (node == nullptr) return;
  ReleaseNodeRecords(node);
  FreeItemRecord(node);
}

}  // namespace

namespace {

// Whether the node hangs below root; a climb longer than the table is a cycle.
bool IsBelow(const ITEM_NODE *node, const ITEM_NODE *root, UINTN rowCount) {
  for (UINTN steps = 0; node != nullptr && steps <= rowCount; ++steps, node = node->Parent) {
    if (node == root) return true;
  }
  return false;
}

void FreeNodesBelow(ITEM_NODE *node) {
  ITEM_NODE *child = node->FirstChild;
  while (child != nullptr) {
    ITEM_NODE *next = child->Next;
    FreeNodesBelow(child);
    child = next;
  }
  FreeItemRecord(node);
}

}  // namespace

ITEM_NODE *BuildLayoutTree(const LAYOUT_BUILD &build) {
  if (build.Rows == nullptr || build.RowCount == 0) return nullptr;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers
  PoolPtr<ITEM_NODE *> nodes = AllocateZeroed<ITEM_NODE *>(build.RowCount * sizeof(ITEM_NODE *));
  if (!nodes) return nullptr;
  ITEM_NODE **made = nodes.get();
  bool complete = true;
  for (UINTN i = 0; i < build.RowCount && complete; ++i) {
    made[i] = NewLayoutNode(build, build.Rows[i]);
    complete = made[i] != nullptr;
  }
  ITEM_NODE *root = nullptr;
  for (UINTN i = 0; i < build.RowCount && complete; ++i) {
    const LAYOUT_ROW &row = build.Rows[i];
    if (row.ParentId == 0 && root == nullptr) {
      root = made[i];
      continue;
    }
    for (UINTN j = 0; j < build.RowCount; ++j) {
      if (j != i && build.Rows[j].Id == row.ParentId) {
        AppendChildNode(made[j], made[i]);
        break;
      }
    }
  }
  // Rows whose parent is missing from the table (or that form a cycle) have no place on the
  // screen; without a root nothing does.
  PoolPtr<UINT8> placed = AllocateZeroed<UINT8>(build.RowCount);
  for (UINTN i = 0; i < build.RowCount && placed; ++i) {
    placed.get()[i] = complete && root != nullptr && made[i] != nullptr && IsBelow(made[i], root, build.RowCount);
  }
  for (UINTN i = 0; i < build.RowCount; ++i) {
    if (made[i] == nullptr || (placed && placed.get()[i])) continue;
    made[i]->FirstChild = nullptr;
    FreeUnlinkedNode(made[i]);
    made[i] = nullptr;
  }
  if (!complete || root == nullptr || !placed) return nullptr;
  if (build.DressNode != nullptr) {
    for (UINTN i = 0; i < build.RowCount; ++i) {
      if (made[i] != nullptr) build.DressNode(made[i], build.Rows[i]);
    }
  }
  BindNodeAttributes(root, build.Attributes);
  return root;
}

void FreeBuiltLayoutTree(ITEM_NODE *root) {
  if (root == nullptr) return;
  FreeItemTree(root);
  FreeNodesBelow(root);
}
