// My Favorite: the stored list, its defaults, the Setup Tree Map and the favourite rows.
#include "gui/frontend/favorites.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "gui/frontend/advanced_frame_calls.h"
#include "gui/frontend/favorites_layout.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/popup_tree.h"
#include "gui/toolkit/control.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/notify.h"
#include "gui/toolkit/value_text.h"
#include "runtime/services.h"

UINT8 *gFavoriteEntries = nullptr;
UINTN gFavoriteCount = 0;
BOOLEAN gFavoritesChanged = FALSE;
UINT8 gDefaultFavoritesState = kDefaultsNotLooked;
ITEM_NODE *gMyFavoriteRoot = nullptr;

namespace {

UINTN gFavoriteCapacity = 0;  // entries the array has room for

constexpr UINT16 kMainPageFormId = 10001;
constexpr UINT16 kNeverBuiltFormId = 10005;
constexpr UINT16 kFavoritesTabFormId = 10003;
constexpr UINT16 kFirstTreeFormId = 10004;
// The board's own formset whose first form stands in for a page setup was opened on.
constexpr EFI_GUID kOpenedPageFormSetGuid = EfiGuid("80E1202E-2697-4264-9CC9-80762C3E5863");
constexpr UINT16 kOpenedPageFormId = 1;

// Forms that are never expanded below a submenu node.
constexpr UINT16 kTreeMapLeafForms[] = {10025, 10022, 10023, 10024, 10039, 10075, 10255, 10027, 10028};

struct DefaultFavorite {
  UINT16 PromptId;  // in the board's own package
  UINT16 FormId;
};
// The list of a first start; a row of FormId 0 ends it.
constexpr DefaultFavorite kDefaultFavorites[] = {
    {1971, 10009}, {2017, 10009}, {1835, 10009}, {1839, 10009}, {1838, 10009}, {1842, 10009},
    {1845, 10009}, {1934, 10009}, {195, 10038},  {505, 10010},  {2898, 10010}, {38, 10015},
    {2313, 10015}, {36, 10083},   {1769, 10083}, {1214, 10015}, {0, 0},
};

// ----------------------------------------------------------------------------------------------
// The array.

bool ReplaceArray(UINTN capacity) {
  auto *entries = static_cast<UINT8 *>(EfiLibAllocateZeroPool(capacity * sizeof(FAVORITE_ENTRY)));
  if (entries == nullptr) return false;
  FreePoolAndNull(&gFavoriteEntries);
  gFavoriteEntries = entries;
  gFavoriteCapacity = capacity;
  gFavoriteCount = 0;
  return true;
}

// The array is full: room for a hundred more, the entries kept.
bool GrowArray() {
  const UINTN capacity = gFavoriteCapacity + kFavoriteSpareEntries;
  auto *entries = static_cast<UINT8 *>(EfiLibAllocateZeroPool(capacity * sizeof(FAVORITE_ENTRY)));
  if (entries == nullptr) return false;
  if (gFavoriteEntries != nullptr) std::memcpy(entries, gFavoriteEntries, gFavoriteCount * sizeof(FAVORITE_ENTRY));
  FreePoolAndNull(&gFavoriteEntries);
  gFavoriteEntries = entries;
  gFavoriteCapacity = capacity;
  return true;
}

// The stored list, read once: its whole entries, and room for a hundred more.
void ReadStoredFavorites() {
  UINTN size = 0;
  void *stored = GetVariableAlloc(kFavoritesVariableName, &kFavoritesVariableGuid, nullptr, &size);
  const UINTN count = stored != nullptr ? size / sizeof(FAVORITE_ENTRY) : 0;
  if (ReplaceArray(count + kFavoriteSpareEntries) && count != 0) {
    std::memcpy(gFavoriteEntries, stored, count * sizeof(FAVORITE_ENTRY));
    gFavoriteCount = count;
  }
  FreePoolAndNull(&stored);
}

bool StoredFavoritesExist() {
  UINTN size = 0;
  const EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16 *>(kFavoritesVariableName),
                                             const_cast<EFI_GUID *>(&kFavoritesVariableGuid), nullptr, &size, nullptr);
  return status == EFI_BUFFER_TOO_SMALL;
}

// ----------------------------------------------------------------------------------------------
// Pages and questions.

PAGE_INFO *PageAt(UINT32 index) {
  PAGE_INFO *page = nullptr;
  return EFI_ERROR(GetPageInfo(index, &page)) ? nullptr : page;
}

bool IsMainFormSetPage(const PAGE_INFO *page) {
  const GUID_INFO *guid = GetGuidInfo(page->GuidInfoIndex);
  return guid != nullptr && GuidBytesEqual(&guid->FormSetGuid, &kMainSetupFormSetGuid);
}

bool IsExpanded(const CONTROL_INFO *question) {
  return GetSpecialControlValue(question, nullptr) == kSpecialExpanded;
}

UINT16 PromptIdOf(const CONTROL_INFO *question) {
  return question->QuestionOpcode != nullptr ? GetIfrPromptToken(question->QuestionOpcode) : 0;
}

bool SetupOpenedOnPage() {
  return gSendFormPageIndex != 0;
}

// Whether the defaults look at a page: not the main page, not the page that is never built, and
// the opened-page formset's form only when setup was opened on a page.
bool DefaultsLookAt(const PAGE_INFO *page) {
  if (!PageHasFormSet(page) || page->FormId == kMainPageFormId || page->FormId == kNeverBuiltFormId) return false;
  if (SetupOpenedOnPage() || page->FormId != kOpenedPageFormId) return true;
  const GUID_INFO *guid = GetGuidInfo(page->GuidInfoIndex);
  return guid == nullptr || !GuidBytesEqual(&guid->FormSetGuid, &kOpenedPageFormSetGuid);
}

void AppendDefaultOf(const CONTROL_INFO *question, UINT16 formId) {
  const UINT16 prompt = PromptIdOf(question);
  for (const DefaultFavorite &row : kDefaultFavorites) {
    if (row.PromptId == 0) return;
    if (row.FormId != formId || row.PromptId != prompt) continue;
    AppendFavoriteEntry(FavoriteEntryOf(question, formId));
    return;
  }
}

// ----------------------------------------------------------------------------------------------
// Item records.

// Releases a node made by NewFrontEndNode with its records and its subtree.
void FreeFrontEndNode(ITEM_NODE *node) {
  if (node == nullptr) return;
  FreeTreeMapChildren(node);
  FreeItemTree(node);
  FreeItemRecord(node);
}

ITEM_NODE *NewQuestionItem(CONTROL_INFO *question, UINT16 formId, UINT32 controlType, UINT32 key,
                           ITEM_HANDLER handler) {
  ITEM_NODE *node = NewFrontEndNode(ITEM_KIND_QUESTION_ITEM, sizeof(FAVORITE_ITEM_DATA), controlType, key);
  if (node == nullptr) return nullptr;
  auto *record = static_cast<FAVORITE_ITEM_DATA *>(node->Descriptor->Data);
  record->Item.StringId = QuestionTextId(question);
  record->Item.Question = question;
  record->Item.ValueHandler = handler;
  record->Identity = FavoriteEntryOf(question, formId);
  node->DisplayStyle = DISPLAY_STYLE_TEXT;
  node->Interactive = 1;
  return node;
}

FAVORITE_ITEM_DATA *FavoriteRecord(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor == nullptr || descriptor->Origin != ITEM_ORIGIN_FRONTEND ||
      descriptor->Kind != ITEM_KIND_QUESTION_ITEM)
    return nullptr;
  return static_cast<FAVORITE_ITEM_DATA *>(descriptor->Data);
}

UINT32 EventCode(const void *value) {
  UINT32 code = 0;
  if (value != nullptr) std::memcpy(&code, value, sizeof(code));
  return code;
}

constexpr UINT32 kEventCodeHelp = 3;  // tree node: show the help; favourite row: go to the question
constexpr UINT32 kKeyActionShowLast = 25;

void TreeNodeHandler(ITEM_DESCRIPTOR *descriptor, void *value);
void FavoriteRowHandler(ITEM_DESCRIPTOR *descriptor, void *value);

// ----------------------------------------------------------------------------------------------
// The tree map.

struct TreeWalk {
  UINT16 Path[kTreeMapMaxDepth];  // page indexes from the top to the page being built
  UINTN Depth;
};

bool OnPath(const TreeWalk &walk, UINT16 pageIndex) {
  for (UINTN i = 0; i < walk.Depth; ++i) {
    if (walk.Path[i] == pageIndex) return true;
  }
  return false;
}

// The page a submenu leads to when the tree map expands it, or null for a leaf.
PAGE_INFO *ExpandableDestination(const CONTROL_INFO *question, const TreeWalk &walk) {
  if (question->DestPage == 0 || question->DestPage == kNoDestPage) return nullptr;
  if (OnPath(walk, question->DestPage) || walk.Depth >= kTreeMapMaxDepth) return nullptr;
  PAGE_INFO *destination = PageAt(question->DestPage);
  if (!PageHasFormSet(destination) || destination->FormId == 0) return nullptr;
  if (destination->FormId == kNeverBuiltFormId || IsTreeMapLeafForm(destination->FormId)) return nullptr;
  return destination;
}

bool TreeMapShows(const CONTROL_INFO *question) {
  switch (question->ControlType) {
    case kControlTypeLabel:
    case kControlTypeText:
    case kControlTypeSubtitle:
      return false;
    default:
      return question->QuestionOpcode != nullptr && PromptIdOf(question) != 0 && !IsExpanded(question);
  }
}

void BuildTreeLevel(ITEM_NODE *parent, UINT16 pageIndex, TreeWalk &walk) {
  PAGE_INFO *page = PageAt(pageIndex);
  if (!PageHasFormSet(page)) return;
  walk.Path[walk.Depth++] = pageIndex;
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    CONTROL_INFO *question = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, i, &question)) || !TreeMapShows(question)) continue;
    ITEM_NODE *node = NewQuestionItem(question, page->FormId, kWidgetTreeNode, kFavKeyTreeLeaf, TreeNodeHandler);
    if (node == nullptr) break;  // the nodes built so far stay
    auto *record = static_cast<FAVORITE_ITEM_DATA *>(node->Descriptor->Data);
    if (record->Item.StringId == 0) {
      FreeFrontEndNode(node);
      continue;
    }
    AppendChildNode(parent, node);
    if (question->ControlType != kControlTypeRef) continue;
    node->ItemKey = kFavKeyTreeBranch;
    PAGE_INFO *destination = ExpandableDestination(question, walk);
    if (destination == nullptr) continue;
    record->HasChildren = 1;
    BuildTreeLevel(node, question->DestPage, walk);
  }
  --walk.Depth;
}

// ----------------------------------------------------------------------------------------------
// The page.

ITEM_NODE *NodeOfKey(UINT32 key) {
  return gMyFavoriteRoot != nullptr ? FindNodeByKey(gMyFavoriteRoot, key) : nullptr;
}

void PageButtonHandler(ITEM_DESCRIPTOR *descriptor, void *) {
  if (descriptor == nullptr || descriptor->Data == nullptr) return;
  ShowTreeGroup(static_cast<UINT16>(static_cast<ACTION_ITEM_DATA *>(descriptor->Data)->StringId));
}

// Whether a page gets a top-level button and a tree group.
bool IsTopLevelPage(const PAGE_INFO *page, UINT32 mainIndex) {
  if (!PageHasFormSet(page) || page->FormId == kNeverBuiltFormId || page->FormId == kFavoritesTabFormId) return false;
  if (page->FormId == kMainPageFormId) return false;
  if (page->ParentPage != 0 && page->ParentPage != mainIndex) return false;
  return (page->Flags & kPageFlagNotTopLevel) == 0;
}

UINT32 MainPageIndex() {
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = PageAt(i);
    if (PageHasFormSet(page) && page->FormId == kMainPageFormId && IsMainFormSetPage(page)) return i;
  }
  return 0;
}

void AddPageButtons(ITEM_NODE *list) {
  const UINT32 mainIndex = MainPageIndex();
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = PageAt(i);
    if (!IsTopLevelPage(page, mainIndex) || !IsMainFormSetPage(page)) continue;
    ITEM_NODE *button =
        NewFrontEndNode(ITEM_KIND_PAGE_LINK, sizeof(ACTION_ITEM_DATA), kWidgetButton, kFavKeyPageButton);
    if (button == nullptr) return;
    auto *record = static_cast<ACTION_ITEM_DATA *>(button->Descriptor->Data);
    record->StringId = page->FormId;
    record->FormSetGuid = kMainSetupFormSetGuid;
    record->Handler = PageButtonHandler;
    button->DisplayStyle = DISPLAY_STYLE_TEXT;
    button->Interactive = 1;
    AppendChildNode(list, button);
  }
}

ITEM_NODE *FindTreeGroup(UINT16 formId) {
  ITEM_NODE *holder = NodeOfKey(kFavKeyTreeHolder);
  for (ITEM_NODE *group = holder != nullptr ? holder->FirstChild : nullptr; group != nullptr; group = group->Next) {
    auto *record = NodeData<TREE_GROUP_DATA>(group);
    if (record != nullptr && record->FormId == formId) return group;
  }
  return nullptr;
}

ITEM_NODE *BuildTreeGroup(ITEM_NODE *holder, UINT32 pageIndex) {
  PAGE_INFO *page = PageAt(pageIndex);
  ITEM_NODE *group =
      NewFrontEndNode(ITEM_KIND_NO_VALUE, sizeof(TREE_GROUP_DATA), kWidgetVerticalList, kFavKeyTreeGroup);
  if (group == nullptr) return nullptr;
  auto *record = static_cast<TREE_GROUP_DATA *>(group->Descriptor->Data);
  record->Page = page;
  record->PageIndex = static_cast<UINT16>(pageIndex);
  record->FormId = page->FormId;
  AppendChildNode(holder, group);
  BuildSetupTreeMap(group, static_cast<UINT16>(pageIndex));
  BindNodeAttributes(group, MyFavoriteAttributeTable());
  return group;
}

// F3 acts only while the Advanced frame is the screen.
bool AdvancedFrameIsActive() {
  return &gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && gActiveItemTree == gAdvancedFrameRoot;
}

void SetNodeVisible(ITEM_NODE *node, bool on) {
  if (CElement *element = node != nullptr ? NodeElement(node) : nullptr) element->SetVisible(on);
}

void Repaint(ITEM_NODE *node) {
  if (node != nullptr && NodeHasWidget(node)) ProcessNodeStates(node);
}

void FocusFirstFocusable(ITEM_NODE *root) {
  for (ITEM_NODE *n = root != nullptr ? root->FirstChild : nullptr; n != nullptr; n = NextInSubtree(n, root)) {
    if (n->Widget != nullptr && IsNodeFocusable(n)) {
      CGuiManager::Instance().SetFocus(n->Widget->GetElement());
      return;
    }
  }
}

void SendKeyAction(ITEM_NODE *node, UINT32 action) {
  if (node != nullptr && node->Widget != nullptr) node->Widget->OnKey(action);
}

ITEM_NODE *AppendFavoriteRow(ITEM_NODE *list, CONTROL_INFO *question, UINT16 formId) {
  ITEM_NODE *row = NewQuestionItem(question, formId, kWidgetIconTextItem, kFavKeyListRow, FavoriteRowHandler);
  if (row != nullptr) AppendChildNode(list, row);
  return row;
}

void DropListRows(ITEM_NODE *list) {
  while (list != nullptr && list->FirstChild != nullptr) {
    ITEM_NODE *row = list->FirstChild;
    if (row->Widget != nullptr) DetachItemWidgets(row);
    RemoveChildNode(list, row);
    FreeFrontEndNode(row);
  }
}

void ShowListWidgets(ITEM_NODE *list) {
  if (list == nullptr || !NodeHasWidget(list)) return;
  CreateNodeWidgets(list);
  RunNodePass(list, kBindPass);
  RunNodePass(list, kValuePass);
  RefreshNodeStrings(list);
  ProcessNodeStates(list);
}

void BuildMyFavoritePage() {
  if (gMyFavoriteRoot != nullptr) return;
  gMyFavoriteRoot = BuildMyFavoriteLayout();
  if (gMyFavoriteRoot == nullptr) return;
  if (ITEM_NODE *list = NodeOfKey(kFavKeyPageList)) AddPageButtons(list);
  BindNodeAttributes(gMyFavoriteRoot, MyFavoriteAttributeTable());
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// The stored list.

FAVORITE_ENTRY *FavoriteEntries() {
  return reinterpret_cast<FAVORITE_ENTRY *>(gFavoriteEntries);
}

bool FavoriteMatches(const FAVORITE_ENTRY &entry, const CONTROL_INFO *question, UINT16 formId) {
  return entry.Ordinal == question->ScanCount && entry.SecondWord == question->SecondIdentityWord &&
         entry.FormId == formId;
}

FAVORITE_ENTRY FavoriteEntryOf(const CONTROL_INFO *question, UINT16 formId) {
  return {question->ScanCount, question->SecondIdentityWord, formId};
}

CONTROL_INFO *FindFavoriteQuestion(const FAVORITE_ENTRY &entry, PAGE_INFO **found) {
  PAGE_INFO *page = FindSetupPageByFormId(entry.FormId);
  if (page == nullptr) return nullptr;
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    CONTROL_INFO *question = nullptr;
    if (EFI_ERROR(GetPageControl(page->PageId, i, &question))) continue;
    if (question->QuestionOpcode == nullptr || !FavoriteMatches(entry, question, page->FormId)) continue;
    if (IsExpanded(question)) return nullptr;
    if (found != nullptr) *found = page;
    return question;
  }
  return nullptr;
}

bool AppendFavoriteEntry(const FAVORITE_ENTRY &entry) {
  const FAVORITE_ENTRY *entries = FavoriteEntries();
  for (UINTN i = 0; i < gFavoriteCount; ++i) {
    if (std::memcmp(&entries[i], &entry, sizeof(entry)) == 0) return false;
  }
  if (gFavoriteCount == gFavoriteCapacity && !GrowArray()) return false;
  std::memcpy(gFavoriteEntries + gFavoriteCount * sizeof(entry), &entry, sizeof(entry));
  ++gFavoriteCount;
  gFavoritesChanged = TRUE;
  return true;
}

void RemoveFavoriteAt(UINTN index) {
  if (index >= gFavoriteCount) return;
  UINT8 *at = gFavoriteEntries + index * sizeof(FAVORITE_ENTRY);
  std::memmove(at, at + sizeof(FAVORITE_ENTRY), (gFavoriteCount - index - 1) * sizeof(FAVORITE_ENTRY));
  --gFavoriteCount;
  gFavoritesChanged = TRUE;
}

void ApplyDefaultFavorites(UINTN recover) {
  const UINT32 count = GetPageCount();
  for (UINT32 p = 0; p < count; ++p) {
    PAGE_INFO *page = PageAt(p);
    if (!DefaultsLookAt(page)) continue;
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_INFO *question = nullptr;
      if (EFI_ERROR(GetPageControl(p, i, &question)) || question->QuestionOpcode == nullptr || IsExpanded(question))
        continue;
      if (gDefaultFavoritesState == kDefaultsStoredListExists && recover == 0) return;
      if (gDefaultFavoritesState == kDefaultsNotLooked) {
        if (StoredFavoritesExist()) {
          gDefaultFavoritesState = kDefaultsStoredListExists;
          // A recover still wants this question's default; a first start keeps the stored list.
          if (recover == 0) return;
          if (gFavoriteEntries == nullptr && !ReplaceArray(kFavoriteSpareEntries)) return;
        } else {
          gDefaultFavoritesState = kDefaultsCreatedHere;
          // A recover keeps what the list still holds (entries whose question is gone stay).
          if ((recover == 0 || gFavoriteEntries == nullptr) && !ReplaceArray(kFavoriteSpareEntries)) return;
        }
      }
      AppendDefaultOf(question, page->FormId);
    }
  }
}

void WriteDeleteAllFlag(UINT8 value) {
  gRT->SetVariable(const_cast<CHAR16 *>(kDeleteAllVariableName), const_cast<EFI_GUID *>(&kFavoritesVariableGuid),
                   kDeleteAllAttributes, sizeof(value), &value);
}

void LoadMyFavorites() {
  if (gFavoriteEntries == nullptr) ReadStoredFavorites();
  BuildMyFavoritePage();
  FindOrBuildTreeGroup(kMainPageFormId);
  FindOrBuildTreeGroup(kFirstTreeFormId);
  FillFavoriteList();
  gFavoritesChanged = TRUE;
}

void ResetFavorites() {
  if (gMyFavoriteRoot != nullptr) {
    if (NodeHasWidget(gMyFavoriteRoot)) DetachItemWidgets(gMyFavoriteRoot);
    FreeTreeMapChildren(NodeOfKey(kFavKeyTreeHolder));
    DropListRows(NodeOfKey(kFavKeyFavoriteList));
    ITEM_NODE *list = NodeOfKey(kFavKeyPageList);
    while (list != nullptr && list->FirstChild != nullptr) {
      ITEM_NODE *button = list->FirstChild;
      RemoveChildNode(list, button);
      FreeFrontEndNode(button);
    }
    FreeBuiltLayoutTree(gMyFavoriteRoot);
    gMyFavoriteRoot = nullptr;
  }
  FreePoolAndNull(&gFavoriteEntries);
  gFavoriteCount = 0;
  gFavoriteCapacity = 0;
  gFavoritesChanged = FALSE;
  gDefaultFavoritesState = kDefaultsNotLooked;
}

// ----------------------------------------------------------------------------------------------
// Items.

UINT16 QuestionTextId(const CONTROL_INFO *question) {
  if (question->ControlType == kControlTypeSubtitle) return question->PromptToken;
  return PromptIdOf(question);
}

bool IsTreeMapLeafForm(UINT16 formId) {
  for (UINT16 id : kTreeMapLeafForms) {
    if (id == formId) return true;
  }
  return false;
}

void BuildSetupTreeMap(ITEM_NODE *parent, UINT16 pageIndex) {
  TreeWalk walk{};
  BuildTreeLevel(parent, pageIndex, walk);
}

void FreeTreeMapChildren(ITEM_NODE *parent) {
  while (parent != nullptr && parent->FirstChild != nullptr) {
    ITEM_NODE *child = parent->FirstChild;
    RemoveChildNode(parent, child);
    FreeFrontEndNode(child);
  }
}

ITEM_NODE *FavoriteListNode() {
  return NodeOfKey(kFavKeyFavoriteList);
}

void FillFavoriteList() {
  ITEM_NODE *list = FavoriteListNode();
  if (list == nullptr) return;
  const FAVORITE_ENTRY *entries = FavoriteEntries();
  for (UINTN i = 0; i < gFavoriteCount; ++i) {
    CONTROL_INFO *question = FindFavoriteQuestion(entries[i], nullptr);
    if (question == nullptr) continue;  // the entry stays stored; it just shows no row
    if (AppendFavoriteRow(list, question, entries[i].FormId) == nullptr) break;
  }
  BindNodeAttributes(list, MyFavoriteAttributeTable());
}

ITEM_NODE *FindOrBuildTreeGroup(UINT16 formId) {
  ITEM_NODE *holder = NodeOfKey(kFavKeyTreeHolder);
  if (holder == nullptr) return nullptr;
  if (ITEM_NODE *group = FindTreeGroup(formId)) return group;
  const UINT32 mainIndex = MainPageIndex();
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = PageAt(i);
    if (IsTopLevelPage(page, mainIndex) && IsMainFormSetPage(page) && page->FormId == formId)
      return BuildTreeGroup(holder, i);
  }
  return nullptr;
}

// ----------------------------------------------------------------------------------------------
// Handlers.

void AddFavorite(ITEM_DESCRIPTOR *descriptor) {
  FAVORITE_ITEM_DATA *record = FavoriteRecord(descriptor);
  if (record == nullptr || record->Item.Question == nullptr) return;
  CONTROL_INFO *question = record->Item.Question;
  PAGE_INFO *page = PageAt(question->PageIndex);
  if (page == nullptr) return;
  if (!AppendFavoriteEntry(FavoriteEntryOf(question, page->FormId))) return;
  ITEM_NODE *list = FavoriteListNode();
  if (list != nullptr && AppendFavoriteRow(list, question, page->FormId) != nullptr) {
    BindNodeAttributes(list, MyFavoriteAttributeTable());
    if (NodeHasWidget(list)) {
      ShowListWidgets(list);
      SendKeyAction(list, kKeyActionShowLast);
    }
  }
  WriteDeleteAllFlag(0);
}

bool RemoveFavoriteEntry(const FAVORITE_ITEM_DATA *record) {
  if (record == nullptr) return false;
  const FAVORITE_ENTRY *entries = FavoriteEntries();
  for (UINTN i = 0; i < gFavoriteCount; ++i) {
    if (std::memcmp(&entries[i], &record->Identity, sizeof(FAVORITE_ENTRY)) == 0) {
      RemoveFavoriteAt(i);
      return true;
    }
  }
  return false;
}

namespace {

ITEM_NODE *FocusedRow(ITEM_NODE *list) {
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    if (row->Widget != nullptr && row->Widget->IsFocused()) return row;
  }
  return nullptr;
}

ITEM_NODE *NextFocusable(ITEM_NODE *list, ITEM_NODE *after) {
  for (ITEM_NODE *row = after; row != nullptr; row = row->Next) {
    if (IsNodeFocusable(row)) return row;
  }
  for (ITEM_NODE *row = list->FirstChild; row != nullptr; row = row->Next) {
    if (IsNodeFocusable(row)) return row;
  }
  return nullptr;
}

void RemoveRow(ITEM_NODE *list, ITEM_NODE *row) {
  if (row->Widget != nullptr) {
    SetNodeVisible(row, false);
    DetachItemWidgets(row);
  }
  RemoveChildNode(list, row);
  FreeFrontEndNode(row);
}

}  // namespace

void RemoveFocusedFavorite() {
  ITEM_NODE *list = FavoriteListNode();
  ITEM_NODE *row = list != nullptr ? FocusedRow(list) : nullptr;
  if (row == nullptr || !RemoveFavoriteEntry(FavoriteRecord(NodeDescriptor(row)))) return;
  ITEM_NODE *next = row->Next;
  RemoveRow(list, row);
  ITEM_NODE *focus = NextFocusable(list, next);
  if (focus != nullptr && focus->Widget != nullptr) CGuiManager::Instance().SetFocus(focus->Widget->GetElement());
  Repaint(list);
}

void DeleteAllFavorites() {
  WriteDeleteAllFlag(1);
  ITEM_NODE *list = FavoriteListNode();
  ITEM_NODE *row = list != nullptr ? list->FirstChild : nullptr;
  while (row != nullptr) {
    ITEM_NODE *next = row->Next;
    if (RemoveFavoriteEntry(FavoriteRecord(NodeDescriptor(row)))) RemoveRow(list, row);
    row = next;
  }
  Repaint(list);
}

void RecoverDefaultFavorites() {
  DeleteAllFavorites();
  ApplyDefaultFavorites(1);
  FillFavoriteList();
  ShowListWidgets(FavoriteListNode());
  gFavoritesChanged = TRUE;
  WriteDeleteAllFlag(0);
}

void ShowTreeGroup(UINT16 formId) {
  ITEM_NODE *holder = NodeOfKey(kFavKeyTreeHolder);
  if (holder == nullptr) return;
  for (ITEM_NODE *group = holder->FirstChild; group != nullptr; group = group->Next) SetNodeVisible(group, false);
  ITEM_NODE *group = FindTreeGroup(formId);
  if (group == nullptr) {
    // A page that has no group of its own (not a top-level page) leaves the tree empty.
    group = FindOrBuildTreeGroup(formId);
    if (group == nullptr) return;
    if (NodeHasWidget(holder)) ShowListWidgets(holder);
  }
  SetNodeVisible(group, true);
  if (CElement *element = NodeElement(group)) element->Raise();
  FocusFirstFocusable(group);
}

void ShowMyFavoritePage() {
  if (gMyFavoriteRoot == nullptr || !AdvancedFrameIsActive()) return;
  ShowItemTree(gMyFavoriteRoot, nullptr);
  RefreshNodeStrings(gMyFavoriteRoot);
  ShowTreeGroup(kFirstTreeFormId);
}

void RebindFavoriteItems() {
  if (gMyFavoriteRoot == nullptr) return;
  ITEM_NODE *holder = NodeOfKey(kFavKeyTreeHolder);
  if (holder != nullptr && NodeHasWidget(holder)) {
    for (ITEM_NODE *group = holder->FirstChild; group != nullptr; group = group->Next) DetachItemWidgets(group);
  }
  FreeTreeMapChildren(holder);
  ITEM_NODE *list = FavoriteListNode();
  const bool shown = list != nullptr && NodeHasWidget(list);
  DropListRows(list);
  FillFavoriteList();
  if (shown) ShowListWidgets(list);
  gFavoritesChanged = TRUE;
}

namespace {

// The how-to line shows the question's help: a token of the question's own package, so its text is
// copied into the engine's string of the line (the line reads engine strings only).
constexpr UINT16 kStrFavoriteHelpText = 821;

void ShowHelpText(FAVORITE_ITEM_DATA *record) {
  ITEM_NODE *howTo = NodeOfKey(kFavKeyHowTo);
  auto *text = NodeData<TEXT_ITEM_DATA>(howTo);
  const CONTROL_INFO *question = record->Item.Question;
  if (text == nullptr || question == nullptr) return;
  CHAR16 *help = question->HelpToken != 0 ? HiiGetString(question->HiiHandle, question->HelpToken, nullptr) : nullptr;
  SetLabelTextInAllLanguages(kStrFavoriteHelpText, help);
  FreePoolAndNull(&help);
  text->StringId = kStrFavoriteHelpText;
  howTo->DisplayStyle = DISPLAY_STYLE_TEXT;
  RaiseNodeState(howTo, kNodeStateValue);
  Repaint(howTo);
}

void TreeNodeHandler(ITEM_DESCRIPTOR *descriptor, void *value) {
  FAVORITE_ITEM_DATA *record = FavoriteRecord(descriptor);
  if (record == nullptr) return;
  if (EventCode(value) == kEventCodeHelp) return ShowHelpText(record);
  AddFavorite(descriptor);
}

void FavoriteRowHandler(ITEM_DESCRIPTOR *descriptor, void *value) {
  FAVORITE_ITEM_DATA *record = FavoriteRecord(descriptor);
  if (record == nullptr) return;
  if (EventCode(value) == kEventCodeHelp) return GoToFavoriteQuestion(record);
  RemoveFocusedFavorite();
}

}  // namespace
