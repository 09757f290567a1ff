// The application and page classes, the page history and what the engine asks of them.
#include "engine/core/pages/page.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/controls/memo.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "hooks.h"
#include "uefi/ifr.h"

APPLICATION_OBJECT *gApplication = nullptr;

namespace {

// Key codes of the key record that an unhandled key may carry without being reported.
constexpr UINT32 kQuietKeyCodes[] = {31, 85, 103};
constexpr UINTN kKeyCodeOffset = 12;
constexpr UINT32 kHistoryGrowth = 20;

struct HISTORY_ENTRY {
  EFI_HII_HANDLE Handle;
  UINT32 FormId;
  EFI_HII_HANDLE PreviousHandle;
  UINT32 PreviousFormId;
};

HISTORY_ENTRY *gHistory = nullptr;
UINT32 gHistoryCapacity = 0;
UINT32 gHistoryCount = 0;
UINT32 gHistoryStart = 0;

APPLICATION_OBJECT *AsApplication(CONTROL_OBJECT *object) {
  return reinterpret_cast<APPLICATION_OBJECT *>(object);
}
PAGE_OBJECT *AsPage(CONTROL_OBJECT *object) {
  return reinterpret_cast<PAGE_OBJECT *>(object);
}
// A hot-key row's handler has its own signature; the key object's callback reaches it through
// the row, which it keeps as its cookie.
void HotKeyTrampoline(VOID *Container, VOID *Object, VOID *Cookie) {
  const auto *row = static_cast<const HOT_KEY_ENTRY *>(Cookie);
  if (row != nullptr && row->Handler != nullptr) row->Handler(Container, Object, nullptr);
}

// --- Application ---------------------------------------------------------------------------------
EFI_STATUS ApplicationCreate(CONTROL_OBJECT **Object) {
  const EFI_STATUS status = CreateOnRoot(Object, sizeof(APPLICATION_OBJECT), &gApplicationMethods);
  if (!EFI_ERROR(status)) AsApplication(*Object)->Redraw = 1;
  return status;
}

void DestroyObjects(CONTROL_OBJECT **objects, UINT32 count) {
  for (UINT32 i = 0; objects != nullptr && i < count; ++i) DestroyControl(&objects[i]);
}

EFI_STATUS ApplicationDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  APPLICATION_OBJECT *app = AsApplication(Object);
  if (gSharedAction == app->Action) gSharedAction = nullptr;
  DestroyActionObject(app->Action, TRUE);
  app->Action = nullptr;
  DestroyObjects(reinterpret_cast<CONTROL_OBJECT **>(app->Pages), app->PageCount);
  DestroyObjects(app->HotKeys, app->HotKeyCount);
  DestroyObjects(app->HotClicks, app->HotClickCount);
  FreePoolAndNull(&app->Pages);
  FreePoolAndNull(&app->HotKeys);
  FreePoolAndNull(&app->HotClicks);
  app->PageCount = app->HotKeyCount = app->HotClickCount = 0;
  if (gApplication == app) gApplication = nullptr;
  HistoryReset();
  return RootDestroy(Object, FreeObject);
}

void MakeHotObjects(APPLICATION_OBJECT *app) {
  app->HotKeys = static_cast<CONTROL_OBJECT **>(EfiLibAllocateZeroPool(kHotKeyTableRows * sizeof(VOID *)));
  app->HotClicks = static_cast<CONTROL_OBJECT **>(EfiLibAllocateZeroPool(kHotClickRows * sizeof(VOID *)));
  if (app->HotKeys == nullptr || app->HotClicks == nullptr) {
    FreePoolAndNull(&app->HotKeys);
    FreePoolAndNull(&app->HotClicks);
    return;
  }
  for (UINTN i = 0; i < kHotKeyTableRows; ++i) {
    CONTROL_OBJECT *key = nullptr;
    if (EFI_ERROR(gHotKeyMethods.Create(&key))) continue;
    CallInitialize(key, const_cast<HOT_KEY_ENTRY *>(&gHotKeyTable[i]));
    CallSetCallback(key, app, HotKeyTrampoline, &gHotKeyTable[i]);
    app->HotKeys[app->HotKeyCount++] = key;
  }
  for (UINTN i = 0; i < kHotClickRows; ++i) {
    CONTROL_OBJECT *click = nullptr;
    if (EFI_ERROR(gHotClickMethods.Create(&click))) continue;
    CallInitialize(click, const_cast<HOT_CLICK_ENTRY *>(&gHotClickTable[i]));
    CallSetCallback(click, app, gHotClickTable[i].Handler, nullptr);
    app->HotClicks[app->HotClickCount++] = click;
  }
}

EFI_STATUS ApplicationInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  APPLICATION_OBJECT *app = AsApplication(Object);
  const auto *list = static_cast<const PAGE_LIST *>(Data);
  EFI_STATUS status = CreateActionObject(&app->Action);
  if (EFI_ERROR(status)) return status;
  gSharedAction = app->Action;
  gApplication = app;
  if (list == nullptr || list->Count == 0) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < list->Count; ++i) {
    app->CurrentPage = i;
    ApplicationAddPage(app, list->Pages[i]);
  }
  MakeHotObjects(app);
  return status;
}

bool QuietKey(const ACTION_OBJECT *action) {
  const KEY_RECORD &key = action->Data.Key;
  if (key.ScanCode == 0 && key.UnicodeChar == 0) return true;
  UINT32 code = 0;
  std::memcpy(&code, action->Data.Bytes + kKeyCodeOffset, sizeof(code));
  for (UINT32 quiet : kQuietKeyCodes) {
    if (code == quiet) return true;
  }
  return false;
}

EFI_STATUS ApplicationHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  APPLICATION_OBJECT *app = AsApplication(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (UINT32 i = 0; i < app->HotKeyCount; ++i) {
    status = CallHandleAction(app->HotKeys[i], Action);
    if (!EFI_ERROR(status)) return status;
  }
  UINT32 first = 0;
  UINT32 end = 0;
  if (TextRows() == kMaxTextRows && TextColumns() == kMaxTextColumns && app->HotClickCount > 1) {
    end = app->HotClickCount / 2;
  } else if (TextRows() == kFallbackTextRows && TextColumns() == kFallbackTextColumns && app->HotClickCount >= 2) {
    first = app->HotClickCount / 2;
    end = app->HotClickCount - 1;
  }
  for (UINT32 i = first; i < end; ++i) {
    status = CallHandleAction(app->HotClicks[i], Action);
    if (!EFI_ERROR(status)) return status;
  }
  if (Action->ActionType == kActionKey && QuietKey(Action)) return EFI_SUCCESS;
  return status;
}

// --- Page ----------------------------------------------------------------------------------------
EFI_STATUS PageCreate(CONTROL_OBJECT **Object) {
  return CreateOnRoot(Object, sizeof(PAGE_OBJECT), &gPageMethods);
}

EFI_STATUS PageDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  PAGE_OBJECT *page = AsPage(Object);
  DestroyObjects(page->HotKeys, page->HotKeyCount);
  DestroyObjects(reinterpret_cast<CONTROL_OBJECT **>(page->Frames), page->FrameCount);
  FreePoolAndNull(&page->HotKeys);
  FreePoolAndNull(&page->Frames);
  page->FrameCount = page->HotKeyCount = 0;
  return RootDestroy(Object, FreeObject);
}

EFI_STATUS PageInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  PAGE_OBJECT *page = AsPage(Object);
  auto *record = static_cast<PAGE_INFO *>(Data);
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(page->PageInfo, record, kPageInfoFixedBytes);
  page->Frames = static_cast<FRAME_OBJECT **>(EfiLibAllocateZeroPool(kFramesPerPage * sizeof(VOID *)));
  if (page->Frames == nullptr) return EFI_OUT_OF_RESOURCES;
  page->FrameCount = kFramesPerPage;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; i < kFramesPerPage; ++i) {
    CONTROL_OBJECT *frame = nullptr;
    if (EFI_ERROR(gFrameMethods.Create(&frame))) continue;
    page->Frames[i] = reinterpret_cast<FRAME_OBJECT *>(frame);
    page->Frames[i]->PageId = record->PageId;
    CallInitialize(frame, const_cast<FRAME_LAYOUT *>(&gActiveFrameLayout[i]));
    status = FrameFillByKind(page->Frames[i], gActiveFrameLayout[i].Kind, record);
  }
  return status;
}

UINT16 TitleWord(const PAGE_OBJECT *page) {
  return PageRecord(page)->Reserved0;
}

EFI_STATUS PageDraw(CONTROL_OBJECT *Object) {
  PAGE_OBJECT *page = AsPage(Object);
  const PAGE_INFO *record = PageRecord(page);
  FRAME_OBJECT *content = PageFrameOfKind(page, kFrameKindContent);
  auto showHelp = [&]() {
    CONTROL_OBJECT *focused = FrameFocusedControl(content);
    if (focused != nullptr && focused->HasFocus) {
      SetFrameMemoText(page, kFrameKindHelp, focused->ControlInfo.HiiHandle, focused->ControlInfo.HelpToken);
      if (focused->ControlInfo.HelpToken == 0)
        SetFrameMemoText(page, kFrameKindHelp, kEngineHiiHandleValue, kStrEmptyHelp);
    } else {
      SetFrameMemoText(page, kFrameKindHelp, kEngineHiiHandleValue, kStrEmptyHelp);
    }
  };
  showHelp();
  const UINT16 title = TitleWord(page);
  if (title != 0) {
    SetFrameMemoText(page, kFrameKindTitle, record->HiiHandle, title);
  } else if (gSetupLists.ScreenStrings != nullptr) {
    SetFrameMemoText(page, kFrameKindTitle, kEngineHiiHandleValue, gSetupLists.ScreenStrings->TitleToken);
  }
  if (FRAME_OBJECT *menu = PageFrameOfKind(page, kFrameKindMenu); menu != nullptr && menu->ControlCount > 0) {
    menu->Controls[0]->ControlInfo.HiiHandle = record->HiiHandle;
  }
  SetFrameMemoText(page, kFrameKindKeyHelp, kEngineHiiHandleValue, kStrKeyHelp);
  if (gApplication != nullptr && gApplication->Redraw && gApplication->PageChange != kPageChangeNone) {
    gApplication->PageChange = kPageChangeNone;
  }
  CONTROL_OBJECT *focused = FrameFocusedControl(content);
  if (focused != nullptr && focused->Editing) return CallDraw(reinterpret_cast<CONTROL_OBJECT *>(content));
  for (int pass = 0; pass < 2; ++pass) {
    bool restart = false;
    for (UINT32 i = 0; i < page->FrameCount; ++i) {
      FRAME_OBJECT *frame = page->Frames[i];
      if (frame == nullptr) continue;
      const UINT32 before = frame->Focus;
      CallDraw(reinterpret_cast<CONTROL_OBJECT *>(frame));
      if (frame == content && frame->Focus != before && pass == 0) {
        showHelp();
        restart = true;
        break;
      }
    }
    if (!restart) break;
  }
  return EFI_SUCCESS;
}

bool IsEscape(const ACTION_OBJECT *action) {
  if (action->ActionType == kActionKey) return ActionKeyCode(action) == ACTION_ABORT;
  return action->ActionType == kActionPointer && ActionPointerCode(action) == ACTION_ABORT;
}

bool AnyControlEditing(const PAGE_OBJECT *page) {
  for (UINT32 f = 0; f < page->FrameCount; ++f) {
    const FRAME_OBJECT *frame = page->Frames[f];
    for (UINT32 i = 0; frame != nullptr && i < frame->ControlCount; ++i) {
      if (frame->Controls[i]->Editing) return true;
    }
  }
  return false;
}

// Leaves a page with a parent: the content focus back to its first control, then the previous
// page of the history or the parent. FALSE when the page refused (inconsistent).
bool StepBack(PAGE_OBJECT *page) {
  const PAGE_INFO *record = PageRecord(page);
  if (CheckPageInconsistency(record->PageId)) return false;
  if (FRAME_OBJECT *content = PageFrameOfKind(page, kFrameKindContent); content != nullptr) {
    content->FirstVisible = 0;
    FrameComputeVisibleRange(content, FALSE);
    for (UINT32 i = 0; i < content->ControlCount; ++i) {
      if (FrameSetFocus(content, i)) break;
    }
  }
  UINT32 previous = 0;
  UINT32 entry = 0;
  gApplication->CurrentPage =
      !EFI_ERROR(HistoryFindPrevious(record->PageId, &previous, &entry)) ? previous : record->ParentPage;
  gApplication->Redraw = 1;
  gApplication->PageChange = kPageChangeStep;
  return true;
}

EFI_STATUS PageHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  PAGE_OBJECT *page = AsPage(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  const PAGE_INFO *record = PageRecord(page);
  EFI_STATUS status = EFI_UNSUPPORTED;
  for (UINT32 kind = 0; kind < kFramesPerPage && EFI_ERROR(status); ++kind) {
    FRAME_OBJECT *frame = PageFrameOfKind(page, kind);
    if (frame != nullptr) status = CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(frame), Action);
  }
  if (EFI_ERROR(status)) {
    if (IsPageInputLocked(record->PageId)) {
      if (Action->ActionType == kActionKey) Action->ActionType = kActionNone;
      return EFI_UNSUPPORTED;
    }
    for (UINT32 i = 0; i < page->HotKeyCount && EFI_ERROR(status); ++i) {
      status = CallHandleAction(page->HotKeys[i], Action);
    }
    if (EFI_ERROR(status) && IsEscape(Action) && gApplication != nullptr) {
      if (record->ParentPage == 0) {
        UINT32 previous = 0;
        UINT32 entry = 0;
        status = gApplication->Pages[gApplication->CurrentPage] == nullptr
                     ? EFI_ABORTED
                     : HistoryFindPrevious(record->PageId, &previous, &entry);
        if (!EFI_ERROR(status)) gApplication->CurrentPage = previous;
      } else if (record->PageId == record->ParentPage) {
        status = EFI_SUCCESS;
      } else {
        StepBack(page);
        status = EFI_SUCCESS;
      }
    }
  }
  if (gPackageNotifyPending && !AnyControlEditing(page)) ProcessPackageNotifications();
  if (!EFI_ERROR(status) && gApplication != nullptr) HistoryRecord(record->PageId, gApplication->CurrentPage);
  return status;
}

EFI_STATUS ApplicationAddPageSlot(CONTROL_OBJECT *Object, UINTN Record) {
  return ApplicationAddPage(AsApplication(Object), reinterpret_cast<PAGE_INFO *>(Record));
}

}  // namespace

CONTROL_METHODS gApplicationMethods = {
    .Create = ApplicationCreate,
    .Destroy = ApplicationDestroy,
    .Initialize = ApplicationInitialize,
    .Draw = nullptr,
    .HandleAction = ApplicationHandleAction,
    .SetCallback = RootSetCallback,
    .Extra = ApplicationAddPageSlot,
};

CONTROL_METHODS gPageMethods = {
    .Create = PageCreate,
    .Destroy = PageDestroy,
    .Initialize = PageInitialize,
    .Draw = PageDraw,
    .HandleAction = PageHandleAction,
    .SetCallback = RootSetCallback,
};

EFI_STATUS ApplicationAddPage(APPLICATION_OBJECT *Application, PAGE_INFO *Record) {
  if (Application == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN slot = sizeof(VOID *);
  auto *grown = static_cast<PAGE_OBJECT **>(
      ReallocateZeroPool(Application->Pages, Application->PageCount * slot, (Application->PageCount + 1) * slot));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  Application->Pages = grown;
  // Page ids are indices: every record takes its slot, a free one or a failed one as NULL.
  const UINT32 index = Application->PageCount++;
  if (Record == nullptr || Record->HiiHandle == nullptr) return EFI_SUCCESS;
  CONTROL_OBJECT *page = nullptr;
  EFI_STATUS status = gPageMethods.Create(&page);
  if (EFI_ERROR(status)) return status;
  status = CallInitialize(page, Record);
  if (EFI_ERROR(status)) {
    DestroyControl(&page);
    return status;
  }
  Application->Pages[index] = AsPage(page);
  return EFI_SUCCESS;
}

const PAGE_INFO *PageRecord(const PAGE_OBJECT *Page) {
  return reinterpret_cast<const PAGE_INFO *>(Page->PageInfo);
}

FRAME_OBJECT *PageFrameOfKind(const PAGE_OBJECT *Page, UINT32 Kind) {
  for (UINT32 i = 0; Page != nullptr && i < Page->FrameCount; ++i) {
    if (Page->Frames[i] != nullptr && Page->Frames[i]->Layout.Kind == Kind) return Page->Frames[i];
  }
  return nullptr;
}

PAGE_OBJECT *CurrentPageObject() {
  APPLICATION_OBJECT *app = gApplication;
  if (app == nullptr || app->CurrentPage >= app->PageCount) return nullptr;
  return app->Pages[app->CurrentPage];
}

CONTROL_OBJECT *FindControlInCurrentPage(CONTROL_OBJECT *, UINT16 ControlType, EFI_HII_HANDLE HiiHandle,
                                         UINT16 QuestionId) {
  FRAME_OBJECT *content = PageFrameOfKind(CurrentPageObject(), kFrameKindContent);
  for (UINT32 i = 0; content != nullptr && i < content->ControlCount; ++i) {
    const CONTROL_INFO &info = content->Controls[i]->ControlInfo;
    if (info.HiiHandle == HiiHandle && info.ControlType == ControlType && info.QuestionId == QuestionId) {
      return content->Controls[i];
    }
  }
  return nullptr;
}

BOOLEAN IsPageEditing(const PAGE_OBJECT *Page) {
  for (UINT32 i = 0; Page != nullptr && i < Page->FrameCount; ++i) {
    CONTROL_OBJECT *focused = FrameFocusedControl(Page->Frames[i]);
    if (focused != nullptr && focused->Editing == 1) return TRUE;
  }
  return FALSE;
}

void SetFrameMemoText(PAGE_OBJECT *Page, UINT32 Kind, EFI_HII_HANDLE Handle, UINT16 Token) {
  FRAME_OBJECT *frame = PageFrameOfKind(Page, Kind);
  if (frame == nullptr || Token == 0 || frame->ControlCount == 0) return;
  CONTROL_OBJECT *first = frame->Controls[0];
  first->ControlInfo.HiiHandle = Handle;
  UINT8 *opcode = first->ControlInfo.QuestionOpcode;
  if (first->ControlInfo.ControlType != kControlTypeSubtitle || opcode == nullptr || opcode[0] != EFI_IFR_SUBTITLE_OP) {
    return;
  }
  std::memcpy(opcode + 2, &Token, sizeof(Token));
}

// --- History -------------------------------------------------------------------------------------
namespace {

PAGE_INFO *PageInfoOf(UINT32 index) {
  PAGE_INFO *page = nullptr;
  return EFI_ERROR(GetPageInfo(index, &page)) ? nullptr : page;
}

}  // namespace

void HistoryReset() {
  FreePoolAndNull(&gHistory);
  gHistoryCapacity = gHistoryCount = gHistoryStart = 0;
}

UINT32 HistoryCount() {
  return gHistoryCount;
}

EFI_STATUS HistoryFindPrevious(UINT32 PageIndex, UINT32 *PreviousPage, UINT32 *EntryIndex) {
  if (gHistoryCount == 0 || gHistory == nullptr) return EFI_NOT_FOUND;
  const PAGE_INFO *page = PageInfoOf(PageIndex);
  if (page == nullptr) return EFI_NOT_FOUND;
  for (UINT32 i = 0; i < gHistoryCount; ++i) {
    const HISTORY_ENTRY &entry = gHistory[i];
    if (entry.Handle != page->HiiHandle || entry.FormId != page->FormId) continue;
    if (entry.PreviousHandle == nullptr && entry.PreviousFormId == 0) {
      if (EntryIndex != nullptr) *EntryIndex = 0;
      return EFI_NOT_FOUND;
    }
    const UINT32 count = GetPageCount();
    for (UINT32 p = gHistoryStart; p < count; ++p) {
      const PAGE_INFO *candidate = PageInfoOf(p);
      if (candidate == nullptr || candidate->HiiHandle != entry.PreviousHandle ||
          candidate->FormId != entry.PreviousFormId) {
        continue;
      }
      if (EntryIndex != nullptr) *EntryIndex = i;
      if (PreviousPage != nullptr) *PreviousPage = candidate->PageId;
      return EFI_SUCCESS;
    }
    return EFI_NOT_FOUND;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS HistoryRecord(UINT32 FromPageId, UINT32 ToPage) {
  if (FromPageId == ToPage) return EFI_SUCCESS;
  APPLICATION_OBJECT *app = gApplication;
  if (gHistory == nullptr) {
    const UINT32 capacity = (app != nullptr ? app->PageCount : 0) + kHistoryGrowth;
    gHistory = static_cast<HISTORY_ENTRY *>(EfiLibAllocateZeroPool(capacity * sizeof(HISTORY_ENTRY)));
    if (gHistory == nullptr) return EFI_OUT_OF_RESOURCES;
    gHistoryCapacity = capacity;
    gHistoryCount = 0;
    gHistoryStart = ToPage;
  }
  if (app == nullptr || ToPage >= app->PageCount || app->Pages[ToPage] == nullptr) return EFI_ABORTED;
  UINT32 previous = 0;
  UINT32 entry = 0;
  const EFI_STATUS found = HistoryFindPrevious(ToPage, &previous, &entry);
  const PAGE_INFO *page = PageRecord(app->Pages[ToPage]);
  bool known = false;
  for (UINT32 i = 0; i < gHistoryCount; ++i) {
    if (gHistory[i].Handle == page->HiiHandle && gHistory[i].FormId == page->FormId) known = true;
  }
  if (known) {
    const UINT32 keep = EFI_ERROR(found) ? 1 : entry + 1;
    for (UINT32 i = keep; i < gHistoryCount; ++i) gHistory[i] = {};
    gHistoryCount = keep;
    return found;
  }
  if (gHistoryCount == gHistoryCapacity) {
    const UINTN size = sizeof(HISTORY_ENTRY);
    auto *grown = static_cast<HISTORY_ENTRY *>(
        ReallocateZeroPool(gHistory, gHistoryCapacity * size, (gHistoryCapacity + kHistoryGrowth) * size));
    if (grown == nullptr) {
      gHistoryCount = 0;
      return EFI_OUT_OF_RESOURCES;
    }
    gHistory = grown;
    gHistoryCapacity += kHistoryGrowth;
  }
  HISTORY_ENTRY &added = gHistory[gHistoryCount];
  added = {page->HiiHandle, page->FormId, nullptr, 0};
  if (gHistoryCount > 0) {
    added.PreviousHandle = gHistory[gHistoryCount - 1].Handle;
    added.PreviousFormId = gHistory[gHistoryCount - 1].FormId;
  }
  ++gHistoryCount;
  return found;
}

void PageGoBack() {
  PAGE_OBJECT *page = CurrentPageObject();
  if (page == nullptr) return;
  const PAGE_INFO *record = PageRecord(page);
  if (record->ParentPage == 0) {
    gApplication->Exit = ExitWithoutSaving() ? 1 : 0;
    return;
  }
  if (record->PageId == record->ParentPage) return;
  if (StepBack(page)) HistoryRecord(record->PageId, gApplication->CurrentPage);
}

// --- What the engine asks ------------------------------------------------------------------------
void ReleaseTextSetupApplication(BOOLEAN keepObject) {
  if (gApplication == nullptr) return;
  if (keepObject) {
    gApplication->Exit = 0;
    return;
  }
  APPLICATION_OBJECT *app = gApplication;
  CallDestroy(reinterpret_cast<CONTROL_OBJECT *>(app), TRUE);
  gApplication = nullptr;
}

BOOLEAN IsTextPageRunning() {
  return CurrentPageObject() != nullptr;
}

void RequestPageRedraw() {
  if (gApplication != nullptr) gApplication->Redraw = 1;
}

void EndPageEditing() {
  CONTROL_OBJECT *focused = FrameFocusedControl(PageFrameOfKind(CurrentPageObject(), kFrameKindContent));
  if (focused != nullptr) focused->Editing = 0;
}

BOOLEAN GetCurrentTextPage(UINT32 *PageIndex) {
  if (CurrentPageObject() == nullptr) return FALSE;
  if (PageIndex != nullptr) *PageIndex = gApplication->CurrentPage;
  return TRUE;
}

void SetApplicationExit(BOOLEAN Exit) {
  if (gApplication != nullptr) gApplication->Exit = Exit ? 1 : 0;
}

void SetApplicationLeaving(BOOLEAN Leaving) {
  if (gApplication != nullptr) gApplication->Leaving = Leaving ? 1 : 0;
}

BOOLEAN IsTextSetupApplicationActive() {
  return gApplication != nullptr ? TRUE : FALSE;
}
