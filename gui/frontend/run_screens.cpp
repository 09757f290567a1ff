// The desktop lives for one run: it is built at the start of the session and taken down at its end,
// so a second run in the same boot (a driver's SendForm) starts from nothing left over.
#include "gui/frontend/run_screens.h"

#include <new>

#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/merge/formset_merge.h"
#include "frontend.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/item_tree.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/file_port.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"

// Screens whose modules a build of the run may leave out (their headers declare them plainly).
__attribute__((weak)) void ReleaseDFanPage();
__attribute__((weak)) void ReleaseLanguageLedPopups();
__attribute__((weak)) void ReleaseDateTimePopup();
__attribute__((weak)) void ReleaseSaveReview();

namespace {

// The desktop is a singleton that its page layer holds; the run keeps one reference of its own so
// that the desktop outlives the page layer it takes down at the end.
bool gDesktopHeld = false;

UINT8 ReadByteVariable(const CHAR16 *name, const EFI_GUID &guid, UINT8 fallback) {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(name, &guid, nullptr, &size));
  const UINT8 value = bytes != nullptr && size >= 1 ? bytes[0] : fallback;
  FreePoolAndNull(&bytes);
  return value;
}

void CentreCursor(CElement *cursor) {
  cursor->SetX(static_cast<INT32>(gScreenWidth / 2));
  cursor->SetY(static_cast<INT32>(gScreenHeight / 2));
}

// When a screen of the run gets its tree: at the start, or the first time it is shown. A screen
// built late is one that only a few roads reach and that nothing reads before it is shown.
enum class BuildTime : UINT8 { AtStart, OnFirstShow };

// The screens built once per run, in the order they are built; each builder keeps its tree's root
// in its own global. A screen built late may still need something read at the run's start, which
// its Prepare step does (NULL: nothing).
struct RunScreenEntry {
  RunScreen Screen;
  void (*Builder)();
  ITEM_NODE **Root;
  BuildTime When;
  void (*Prepare)();
};
// The Start page is shown only after "Quit without saving?" on the way to it (or after its own Boot
// and BBS pages, which it opens): its widgets, the costliest of these screens, wait until then. Its
// button order is read at the start all the same, since a save stores it whether or not the page
// was shown.
const RunScreenEntry kRunScreenBuilders[] = {
    {RunScreen::StartPage, BuildStartPage, &gStartPageRoot, BuildTime::OnFirstShow, ReadStartPageOrder},
    {RunScreen::Confirmation, BuildConfirmationPopup, &gConfirmationPopupRoot, BuildTime::AtStart, nullptr},
    {RunScreen::BootPage, BuildBootPage, &gBootPageRoot, BuildTime::AtStart, nullptr},
    {RunScreen::Password, BuildPasswordPopup, &gPasswordPopupRoot, BuildTime::AtStart, nullptr},
    {RunScreen::BbsMenuPage, BuildBbsMenuPage, &gBbsPageRoot, BuildTime::AtStart, nullptr},
    {RunScreen::List, BuildListPopup, &gListPopupRoot, BuildTime::AtStart, nullptr},
    {RunScreen::MessageBox, BuildMessageBox, &gMessageBoxRoot, BuildTime::AtStart, nullptr},
};

const RunScreenEntry *FindRunScreen(RunScreen screen) {
  for (const RunScreenEntry &entry : kRunScreenBuilders) {
    if (entry.Screen == screen) return &entry;
  }
  return nullptr;
}

// True while a run is on: screens are built only between its desktop and its teardown.
bool gRunScreensBuilt = false;

ITEM_NODE *gBlankScreen = nullptr;
// The blank screen has no widget, so its table only ends the runs.
constexpr ATTRIBUTE_ROW kBlankScreenAttributes[] = {{0, 0, {}}};

// Widgets created and bound (pass 1), so that showing the tree later only brings it to the front.
// Until then the tree is out of sight: a hidden layer is not composed and holds no surfaces.
void PrepareTree(ITEM_NODE *root) {
  auto create = &CreateNodeWidgets;
  auto pass = &RunNodePass;
  if (root == nullptr || create == nullptr || pass == nullptr) return;
  create(root);
  pass(root, 1);
  if (CElement *element = NodeElement(root)) element->SetVisible(false);
}

// A node without parent and widget, a front-end item with no data: showing it gives an empty page.
ITEM_NODE *BuildBlankScreen() {
  auto *node = AllocateItemRecord<ITEM_NODE>();
  if (node == nullptr) return nullptr;
  node->Descriptor = NewItemDescriptor(ITEM_ORIGIN_FRONTEND, 0, nullptr);
  if (node->Descriptor == nullptr) {
    FreeItemRecord(node);
    return nullptr;
  }
  BindNodeAttributes(node, kBlankScreenAttributes);
  return node;
}

void ReleaseBuiltScreens() {
  // The pop-ups free their own trees; the pages' trees stay to their modules.
  if (auto messages = &ReleaseMessagePopups) messages();
  if (auto list = &ReleaseListPopup) list();
  if (auto password = &ReleasePasswordPopup) password();
  // The DFan page, the bar's pop-ups and the date-and-time pop-up: their widgets go with this run.
  if (auto dfan = &ReleaseDFanPage) dfan();
  if (auto languageLed = &ReleaseLanguageLedPopups) languageLed();
  if (auto dateTime = &ReleaseDateTimePopup) dateTime();
  if (auto bootPages = &ReleaseBootPages) bootPages();
  // My Favorite's rows point into this run's setup data, which the engine frees at its end: the
  // next run builds the page anew over its own.
  if (auto favourites = &ResetFavorites) favourites();
  // A run may end with the Search pop-up open: its rows point into the same setup data.
  if (auto search = &ResetSearch) search();
  // The frame's pages first: they hang under its page container.
  if (auto pages = &ReleaseAdvancedPages) pages();
  if (auto frame = &ReleaseAdvancedMode) frame();
  if (auto qvMode = &ReleaseQvModePage) qvMode();
  // The save review builds on first use and its widgets go with this run too; after the frame,
  // which has forgotten its own hold on the review's "last modified" tree by then.
  if (auto review = &ReleaseSaveReview) review();
  if (auto navigation = &ResetAdvancedNavigation) navigation();
  if (gBlankScreen != nullptr) {
    FreeItemTree(gBlankScreen);
    FreeItemRecord(gBlankScreen);
    gBlankScreen = nullptr;
  }
  // Pages withdrawn during this run belong to its trees; a second run starts without them.
  FreePoolAndNull(&gHiddenPageNodes);
  gHiddenPageNodeCount = 0;
  if (auto reset = &ResetItemBinding) reset();
}

// While it lives, the page the frame opens on is its container's only child: the frame's first show
// then creates, binds and fills the widgets of that page alone. Every other page gets its widgets
// when it is first shown, as any page without them does (a tab or a link shows it through the same
// road), so the start does no work for rows nobody sees yet. The links are put back as they were.
class OtherPagesSetAside {
 public:
  explicit OtherPagesSetAside(ITEM_NODE *page) : container_(page != nullptr ? page->Parent : nullptr), page_(page) {
    if (container_ == nullptr || container_->FirstChild == nullptr) return;
    firstChild_ = container_->FirstChild;
    pagePrevious_ = page->Previous;
    pageNext_ = page->Next;
    container_->FirstChild = page;
    page->Previous = page->Next = nullptr;
    active_ = true;
  }
  ~OtherPagesSetAside() {
    if (!active_) return;
    container_->FirstChild = firstChild_;
    page_->Previous = pagePrevious_;
    page_->Next = pageNext_;
  }
  OtherPagesSetAside(const OtherPagesSetAside &) = delete;
  OtherPagesSetAside &operator=(const OtherPagesSetAside &) = delete;

 private:
  ITEM_NODE *container_;
  ITEM_NODE *page_;
  ITEM_NODE *firstChild_ = nullptr;
  ITEM_NODE *pagePrevious_ = nullptr;
  ITEM_NODE *pageNext_ = nullptr;
  bool active_ = false;
};

void FocusFirstInside(CElement *element) {
  if (element == nullptr) return;
  if (CElement *first = element->FindFocusableForward(element->GetFirstChild())) {
    CGuiManager::Instance().SetFocus(first);
  }
}

}  // namespace

bool BuildDesktop() {
  CDesktop &desktop = CDesktop::Instance();
  if (!gDesktopHeld) {
    desktop.AddRef();
    gDesktopHeld = true;
  }
  const auto width = static_cast<INT32>(gScreenWidth);
  const auto height = static_cast<INT32>(gScreenHeight);
  desktop.screenWidth = gScreenWidth;
  desktop.screenHeight = gScreenHeight;

  auto *root = new (std::nothrow) CElement(nullptr);
  if (root == nullptr) return false;
  root->SetWidth(width);
  root->SetHeight(height);
  root->SetOpaqueSurface(true);
  desktop.root = root;

  auto *pageLayer = new (std::nothrow) CElement(root);
  if (pageLayer == nullptr) return false;
  pageLayer->SetWidth(width);
  pageLayer->SetHeight(height);
  pageLayer->SetOwnerView(&desktop);
  desktop.AddRef();  // the page layer's reference

  desktop.tooltip = new (std::nothrow) CToolTip(root, gScreenHeight);
  desktop.cursor = new (std::nothrow) CMouseCursor(root);
  if (desktop.tooltip == nullptr || desktop.cursor == nullptr) return false;
  desktop.tooltip->Release();  // the creator's reference; the element keeps the other
  desktop.cursor->Release();

  CCompositor &compositor = CCompositor::Instance();
  if (!compositor.Attach(root)) return false;
  compositor.SetTooltipElement(desktop.tooltip->GetElement());
  compositor.SetCursorElement(desktop.cursor->GetElement());
  CentreCursor(desktop.cursor->GetElement());
  CPointerRouter::Instance().PushRoot(pageLayer);
  return true;
}

namespace {
void BuildRunScreen(const RunScreenEntry &entry) {
  if (entry.Builder == nullptr || entry.Root == nullptr) return;
  entry.Builder();
  PrepareTree(*entry.Root);
}
}  // namespace

void BuildRunScreens() {
  for (const RunScreenEntry &entry : kRunScreenBuilders) {
    if (entry.When == BuildTime::AtStart) {
      BuildRunScreen(entry);
    } else if (entry.Prepare != nullptr && entry.Builder != nullptr) {
      entry.Prepare();
    }
  }
  gBlankScreen = BuildBlankScreen();
  gRunScreensBuilt = true;
}

ITEM_NODE *RunScreenRoot(RunScreen screen) {
  const RunScreenEntry *entry = FindRunScreen(screen);
  return entry != nullptr && entry->Root != nullptr ? *entry->Root : nullptr;
}

ITEM_NODE *const *BuiltRunScreen(RunScreen screen) {
  const RunScreenEntry *entry = FindRunScreen(screen);
  if (entry == nullptr || entry->Root == nullptr) return nullptr;
  if (*entry->Root == nullptr && gRunScreensBuilt) BuildRunScreen(*entry);
  return entry->Root;
}

void ShowBlankScreen() {
  if (gBlankScreen != nullptr) ShowItemTree(gBlankScreen, nullptr);
}

void BuildFrontEndScreens() {
  if (auto board = &InitBoardInformation) board();
  if (auto qvMode = &InitQvModePage) qvMode();
  if (auto advanced = &InitAdvancedMode) advanced();
  // The default favourites go in when the user has not deleted them all (also when unreadable).
  if (ReadByteVariable(u"CheckFavDelAll", kFrontEndVariableGuid, 0) == 0) {
    if (auto defaults = &ApplyDefaultFavorites) defaults(0);
  }
  if (auto favourites = &LoadMyFavorites) favourites();
}

EFI_STATUS ShowFirstAdvancedPage(bool qvMode) {
  ITEM_NODE *frame = &gAdvancedFrameRoot != nullptr ? gAdvancedFrameRoot : nullptr;
  auto byFormId = &FindAdvancedPageNodeByFormId;
  ITEM_NODE *page = byFormId != nullptr ? byFormId(kFirstAdvancedFormId) : nullptr;
  // A SendForm of other formsets has no such page: the first tab's page serves.
  auto firstTab = &FirstAdvancedTabPage;
  if (page == nullptr && firstTab != nullptr) page = firstTab();
  ITEM_DESCRIPTOR *pageDescriptor = page != nullptr ? NodeDescriptor(page) : nullptr;
  if (frame == nullptr || pageDescriptor == nullptr) return EFI_NOT_FOUND;
  if (&gPageRootNode != nullptr) gPageRootNode = frame;
  if (&gFocusItem != nullptr) gFocusItem = NodeDescriptor(frame);
  if (&gCurrentPageNode != nullptr) gCurrentPageNode = page;
  gCurrentPageIndex = pageDescriptor->PageIndex;

  {
    OtherPagesSetAside others(page);
    ShowItemTree(frame, nullptr);
  }
  if (auto hide = &HideAllAdvancedPages) hide();
  if (auto select = &SelectAdvancedTab) select(pageDescriptor->FormId);
  if (CElement *pageElement = NodeElement(page)) {
    pageElement->SetVisible(true);
    pageElement->Raise();
    FocusFirstInside(pageElement);
  }
  if (auto remember = &SaveQvSwitchFocus) remember(&gFocusItem != nullptr ? gFocusItem : nullptr);
  // A boot flow that asked for setup on a page of its own opens that page, once.
  if (gSetupStartPage != kNoStartPage) {
    GoToAdvancedPage(static_cast<UINT16>(gSetupStartPage));
    gSetupStartPage = kNoStartPage;
  } else if (qvMode) {
    if (auto enter = &EnterQvMode) enter();
  }
  return EFI_SUCCESS;
}

void ReleaseRunScreens() {
  CGuiManager &manager = CGuiManager::Instance();
  manager.ClearFocusChains();
  manager.ResetPointerHover();
  manager.CancelPointerPress();
  gRunScreensBuilt = false;
  ReleaseBuiltScreens();
  CPointerRouter &router = CPointerRouter::Instance();
  router.ClearRoots();
  router.SetKeyTarget(nullptr);
  CCompositor &compositor = CCompositor::Instance();
  compositor.SetKeyFallback(nullptr);
  compositor.SetTooltipElement(nullptr);
  compositor.SetCursorElement(nullptr);
  compositor.Detach();
  CDesktop &desktop = CDesktop::Instance();
  desktop.tooltip = nullptr;
  desktop.cursor = nullptr;
  if (CElement *root = desktop.root) {
    desktop.root = nullptr;
    root->Release();
  }
  // What the run cached: pictures, glyphs, the built-in typeface and the port's volume lists.
  FreeBitmapCache();
  ReleaseTextResources();
  FreeVolumeLists();
  CGopScreen::Instance().FreeSavedScreen();
  gFocusedControlElement = nullptr;
}
