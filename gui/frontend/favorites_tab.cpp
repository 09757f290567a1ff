// The favourites tab of the Advanced mode: its page shows one live question row per favourite.
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"
#include "gui/frontend/advanced_frame_calls.h"
#include "gui/frontend/favorites.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"

namespace {

constexpr UINT16 kFavoritesFormId = 10003;
constexpr UINT32 kNavigateFavoritesTab = 2;

bool IsQuestionRow(const ITEM_NODE *node) {
  const ITEM_DESCRIPTOR *d = NodeDescriptor(node);
  return d != nullptr && d->Origin == ITEM_ORIGIN_ENGINE && d->Kind == ITEM_KIND_QUESTION_ROW;
}

// Frees a page body with what it holds: question rows by their own rule, anything else whole.
void FreePageBody(ITEM_NODE *body) {
  while (body->FirstChild != nullptr) {
    ITEM_NODE *child = body->FirstChild;
    RemoveChildNode(body, child);
    if (IsQuestionRow(child)) {
      FreeQuestionRow(child);
      continue;
    }
    FreeItemTree(child);
    FreeDynamicItemTree(child);
  }
  FreeItemTree(body);
  FreeItemRecord(body);
}

// A new body for the page in place of the old one, with the old one's key and row id.
ITEM_NODE *NewBodyLike(const ITEM_NODE *old, PAGE_INFO *page) {
  auto *body = AllocateItemRecord<ITEM_NODE>();
  ITEM_DESCRIPTOR *descriptor =
      body != nullptr ? NewItemDescriptor(ITEM_ORIGIN_ENGINE, ITEM_KIND_PAGE_BODY, page) : nullptr;
  if (descriptor == nullptr) {
    FreeItemRecord(body);
    return nullptr;
  }
  descriptor->PageIndex = page->PageId;
  descriptor->FormId = page->FormId;
  body->Descriptor = descriptor;
  body->ControlType = old->ControlType;
  body->ItemKey = old->ItemKey;
  body->RowId = old->RowId;
  body->State = kNodeStateEditData;
  return body;
}

void FillBody(ITEM_NODE *body) {
  const FAVORITE_ENTRY *entries = FavoriteEntries();
  for (UINTN i = 0; i < gFavoriteCount; ++i) {
    CONTROL_INFO *question = FindFavoriteQuestion(entries[i], nullptr);
    if (question == nullptr) continue;
    ITEM_NODE *row = BuildQuestionRow(body, question);
    if (row == nullptr) break;  // the rows so far stay
    // The row keeps its question's identity, so that it finds the question again after a parse.
    ITEM_DESCRIPTOR *d = NodeDescriptor(row);
    d->RememberedOrdinal = entries[i].Ordinal;
    d->RememberedSecondWord = entries[i].SecondWord;
    d->FormId = entries[i].FormId;
  }
  if (gQuestionRowAttributes != nullptr) BindNodeAttributes(body, gQuestionRowAttributes);
}

// Rebuilds the favourites page's body; false when the page is not the tab's or has no formset.
bool RebuildFavoritesBody(ITEM_NODE *pageNode, ITEM_NODE *oldBody, UINT16 tabFormId) {
  const ITEM_DESCRIPTOR *d = oldBody != nullptr ? NodeDescriptor(oldBody) : nullptr;
  auto *page = d != nullptr ? static_cast<PAGE_INFO *>(d->Data) : nullptr;
  if (page == nullptr || page->FormId != tabFormId || GetGuidInfo(page->GuidInfoIndex) == nullptr) return false;
  ITEM_NODE *body = NewBodyLike(oldBody, page);
  if (body == nullptr) return false;
  const bool shown = NodeHasWidget(oldBody);
  if (shown) DetachItemWidgets(oldBody);
  RemoveChildNode(pageNode, oldBody);
  FreePageBody(oldBody);
  AppendChildNode(pageNode, body);
  FillBody(body);
  if (shown || NodeHasWidget(pageNode)) {
    CreateNodeWidgets(body);
    RunNodePass(body, kBindPass);
    RunNodePass(body, kValuePass);
  }
  gCurrentPageIndex = page->PageId;
  GoToAdvancedPage(page->PageId);
  return true;
}

// Points a row and its parts from its old question record to the new one; the old one is not read,
// as a parse may have freed it.
void PointRowAt(ITEM_NODE *row, CONTROL_INFO *question) {
  ITEM_DESCRIPTOR *rowDescriptor = NodeDescriptor(row);
  void *old = rowDescriptor->Data;
  rowDescriptor->Data = question;
  for (ITEM_NODE *child = row->FirstChild; child != nullptr; child = child->Next) {
    ITEM_DESCRIPTOR *d = NodeDescriptor(child);
    if (d != nullptr && d->Origin == ITEM_ORIGIN_ENGINE && d->Data == old) d->Data = question;
  }
  RaiseNodeState(row, kNodeStateRecreate);
}

}  // namespace

void RebindFavoritesPage() {
  PAGE_INFO *page = FindSetupPageByFormId(kFavoritesFormId);
  ITEM_NODE *pageNode = page != nullptr ? FindAdvancedPageNode(page->PageId) : nullptr;
  ITEM_NODE *body = pageNode != nullptr ? FindPageBody(pageNode) : nullptr;
  if (body == nullptr) return;
  ITEM_NODE *row = body->FirstChild;
  while (row != nullptr) {
    ITEM_NODE *next = row->Next;
    if (IsQuestionRow(row)) {
      const ITEM_DESCRIPTOR *d = NodeDescriptor(row);
      const FAVORITE_ENTRY identity{static_cast<UINT16>(d->RememberedOrdinal),
                                    static_cast<UINT16>(d->RememberedSecondWord), d->FormId};
      CONTROL_INFO *question = FindFavoriteQuestion(identity, nullptr);
      if (question != nullptr) {
        PointRowAt(row, question);
      } else {
        // Its question is gone: the row goes, the entry stays stored.
        if (NodeHasWidget(row)) DetachItemWidgets(row);
        RemoveChildNode(body, row);
        FreeQuestionRow(row);
      }
    }
    row = next;
  }
  gFavoritesChanged = TRUE;
}

void FavoritesTabHandler(ITEM_DESCRIPTOR *tab, void *) {
  const auto *link = tab != nullptr ? static_cast<const PAGE_LINK_DATA *>(tab->Data) : nullptr;
  PAGE_INFO *page = FindSetupPageByFormId(kFavoritesFormId);
  ITEM_NODE *pageNode = page != nullptr ? FindAdvancedPageNode(page->PageId) : nullptr;
  if (pageNode == nullptr || link == nullptr) return;
  gFavoritesNavigation = TRUE;
  if (&gLastNavigationKind != nullptr) gLastNavigationKind = kNavigateFavoritesTab;
  if (gFavoritesChanged) {
    gFavoritesChanged = FALSE;
    gFavoritesDepth = 0;
    RebuildFavoritesBody(pageNode, FindPageBody(pageNode), link->FormId);
    return;
  }
  GoToAdvancedPage(link->PageIndex);
}
