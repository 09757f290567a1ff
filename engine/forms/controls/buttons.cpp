// The menu bar, the action button and the reset button.
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/controls/action.h"
#include "engine/core/controls/question_control.h"
#include "engine/core/engine_globals.h"
#include "engine/core/frames/frame.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/page.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/controls/question_controls.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "uefi/ifr.h"

namespace {

constexpr CHAR16 kEarlierTabs = 0x25C4;
constexpr CHAR16 kLaterTabs = 0x25BA;
constexpr UINT16 kTabPadding = 2;
constexpr UINT16 kRowMargin = 2;
constexpr UINTN kResetDefaultIdOffset = 6;
constexpr UINT16 kActionSuppressValue = 11;

MENU_BAR_OBJECT *AsMenu(CONTROL_OBJECT *object) {
  return static_cast<MENU_BAR_OBJECT *>(object);
}

// --- Menu bar ------------------------------------------------------------------------------------
EFI_STATUS MenuCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(MENU_BAR_OBJECT), ControlCreate, &gMenuBarMethods);
}

EFI_STATUS MenuDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreePoolAndNull(&AsMenu(Object)->Tabs);
  return ControlDestroy(Object, FreeObject);
}

bool FreeRecord(const PAGE_INFO *page) {
  return page == nullptr || page->HiiHandle == nullptr || IsRemovedPageHandle(page->HiiHandle);
}

PAGE_INFO *Parent(const PAGE_INFO *page) {
  PAGE_INFO *parent = nullptr;
  if (page->ParentPage == 0 || EFI_ERROR(GetPageInfo(page->ParentPage, &parent))) return nullptr;
  return parent;
}

// A page without parent is a tab unless it is kept out of the menu. A formset whose root form is
// kept out (it only lists the formset's forms) has those forms as its tabs, in the root's place.
bool IsTab(const PAGE_INFO *page) {
  if (page->ParentPage == 0) return (page->Flags & kPageFlagNotTopLevel) == 0;
  const PAGE_INFO *parent = Parent(page);
  return parent != nullptr && parent->ParentPage == 0 && (parent->Flags & kPageFlagNotTopLevel) != 0 &&
         (page->Flags & kPageFlagNotTopLevel) == 0;
}

EFI_STATUS BuildTabs(MENU_BAR_OBJECT *menu) {
  UINT32 count = GetPageCount();
  if (gApplication != nullptr && gApplication->PageCount > count) count = gApplication->PageCount;
  FreePoolAndNull(&menu->Tabs);
  menu->TabCount = 0;
  menu->Tabs = static_cast<MENU_TAB *>(EfiLibAllocateZeroPool((count + 1) * sizeof(MENU_TAB)));
  if (menu->Tabs == nullptr) return EFI_OUT_OF_RESOURCES;
  const UINT16 owner = menu->ControlInfo.PageIndex;
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(i, &page)) || FreeRecord(page) || page->PageId == 0) continue;
    if (!IsTab(page)) continue;
    if (page->PageId == owner) menu->CurrentTab = menu->TabCount;
    menu->Tabs[menu->TabCount++] = {page->HiiHandle, page->PageId, page->TitleToken};
  }
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(owner, &page)) || page == nullptr || IsTab(page) || page->ParentPage == 0) {
    return EFI_SUCCESS;
  }
  // A sub-page shows the tab it hangs under; the walk stops on a loop in the parent chain.
  for (UINT32 steps = 0; !IsTab(page) && page->ParentPage != 0 && steps < count; ++steps) {
    PAGE_INFO *parent = Parent(page);
    if (parent == nullptr) break;
    page = parent;
  }
  menu->SubPage = 1;
  for (UINT16 t = 0; t < menu->TabCount; ++t) {
    if (menu->Tabs[t].PageId == page->PageId) menu->CurrentTab = t;
  }
  return EFI_SUCCESS;
}

EFI_STATUS MenuInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  EFI_STATUS result = EFI_SUCCESS;
  if (Data != nullptr) {
    result = ControlInitialize(Object, Data);
    if (EFI_ERROR(result)) return result;
  } else {
    result = EFI_UNSUPPORTED;
  }
  MENU_BAR_OBJECT *menu = AsMenu(Object);
  menu->SubPage = 0;
  const EFI_STATUS built = BuildTabs(menu);
  if (EFI_ERROR(built)) return built;
  ResolveHelpToken(Object);
  menu->HasFocus = 0;
  const COLOR_SCHEME scheme = ReadColorScheme();
  menu->SelectedColour = scheme.At(kSchemeTabBackground) | scheme.At(kSchemeTabForeground);
  menu->Foreground = scheme.At(kSchemeMenuForeground);
  menu->Background = scheme.At(kSchemeMenuBackground);
  return result;
}

UINT16 TabCells(const MENU_BAR_OBJECT *menu, UINT16 index) {
  CHAR16 *title = HiiGetString(menu->Tabs[index].Handle, menu->Tabs[index].TitleToken, nullptr);
  UINT16 cells = static_cast<UINT16>(StringCells(title));
  FreePoolAndNull(&title);
  const UINT16 limit = menu->RowWidth > kTabPadding ? menu->RowWidth - kTabPadding : 1;
  if (cells > limit) cells = limit;
  return cells + kTabPadding;
}

// The window of tabs that holds CurrentTab: its first tab and tab count, and whether more follow.
void FindWindow(MENU_BAR_OBJECT *menu, bool *later) {
  UINT16 first = 0;
  UINT16 window = 0;
  *later = false;
  while (first < menu->TabCount) {
    UINT16 used = 0;
    UINT16 count = 0;
    while (first + count < menu->TabCount) {
      const UINT16 cells = TabCells(menu, first + count);
      if (count > 0 && used + cells > menu->RowWidth) break;
      used += cells;
      ++count;
    }
    if (menu->CurrentTab >= first && menu->CurrentTab < first + count) {
      menu->FirstTab = first;
      menu->TabsInWindow = count;
      menu->WindowIndex = window;
      *later = first + count < menu->TabCount;
      return;
    }
    first += count;
    ++window;
  }
  menu->FirstTab = 0;
  menu->TabsInWindow = 0;
}

EFI_STATUS MenuDraw(CONTROL_OBJECT *Object) {
  MENU_BAR_OBJECT *menu = AsMenu(Object);
  const UINT8 normal = menu->Foreground | menu->Background;
  for (UINT16 i = 0; i < menu->RowWidth; ++i) DrawString(menu->Left + i, menu->Top, u" ", normal);
  MarkScreenRowsDirty(menu->Top, menu->Top);
  const EFI_STATUS state = QuestionDrawState(Object, nullptr);
  if (state == EFI_UNSUPPORTED) return state;
  bool later = false;
  FindWindow(menu, &later);
  if (menu->WindowIndex > 0 && !menu->SubPage) {
    const CHAR16 arrow[] = {kEarlierTabs, u' ', 0};
    DrawString(menu->Left, menu->Top, arrow, normal);
  }
  UINT16 column = menu->Left + 1;
  for (UINT16 t = menu->FirstTab; t < menu->FirstTab + menu->TabsInWindow; ++t) {
    if (menu->SubPage && t != menu->CurrentTab) continue;
    CHAR16 *title = HiiGetString(menu->Tabs[t].Handle, menu->Tabs[t].TitleToken, nullptr);
    const UINT16 cells = TabCells(menu, t);
    const UINT8 attribute = t == menu->CurrentTab ? menu->SelectedColour : normal;
    DrawString(column, menu->Top, u" ", attribute);
    DrawQuestionText(column + 1, menu->Top, cells - kTabPadding, 1, title, attribute, TRUE);
    DrawString(column + cells - 1, menu->Top, u" ", attribute);
    FreePoolAndNull(&title);
    column += cells;
  }
  if (later && !menu->SubPage) {
    const CHAR16 arrow[] = {kLaterTabs, 0};
    DrawString(TextColumns() - 1, menu->Top, arrow, normal);
  }
  return state == kConditionGrayed ? kConditionGrayed : EFI_SUCCESS;
}

EFI_STATUS MenuHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  MENU_BAR_OBJECT *menu = AsMenu(Object);
  if (Action == nullptr || Action->ActionType != kActionKey) return EFI_UNSUPPORTED;
  UINT32 page = 0;
  if (!GetCurrentTextPage(&page) || IsPageInputLocked(page)) return EFI_UNSUPPORTED;
  const UINT32 code = ActionKeyCode(Action);
  if (code != ACTION_LEFT && code != ACTION_RIGHT) return EFI_UNSUPPORTED;
  if (menu->SubPage || menu->TabCount == 0) return EFI_SUCCESS;
  const UINT16 tab = code == ACTION_LEFT ? (menu->CurrentTab + menu->TabCount - 1) % menu->TabCount
                                         : (menu->CurrentTab + 1) % menu->TabCount;
  gSwitchTabData.PageIndex = menu->Tabs[tab].PageId;
  if (Object->Callback != nullptr) Object->Callback(Object->Container, Object, &gSwitchTabData);
  return EFI_SUCCESS;
}

EFI_STATUS MenuFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  Object->HasFocus = Focus ? 1 : 0;
  return EFI_SUCCESS;
}

EFI_STATUS MenuSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height) {
  const UINT16 row = Width > kRowMargin ? Width - kRowMargin : 0;
  AsMenu(Object)->RowWidth = static_cast<UINT8>(row);
  return ControlSetDimensions(Object, row, Height);
}

EFI_STATUS MenuSetRowWidth(CONTROL_OBJECT *Object, UINTN Width) {
  AsMenu(Object)->RowWidth = static_cast<UINT8>(Width > kRowMargin ? Width - kRowMargin : 0);
  return EFI_SUCCESS;
}

EFI_STATUS MenuHeight(CONTROL_OBJECT *, VOID *, UINT16 *) {
  return EFI_UNSUPPORTED;
}

// --- Action and reset buttons --------------------------------------------------------------------
BUTTON_OBJECT *AsButton(CONTROL_OBJECT *object) {
  return static_cast<BUTTON_OBJECT *>(object);
}

EFI_STATUS ActionCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(BUTTON_OBJECT), ControlCreate, &gActionButtonMethods);
}
EFI_STATUS ResetCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(BUTTON_OBJECT), ControlCreate, &gResetButtonMethods);
}

EFI_STATUS ButtonInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const EFI_STATUS status = ControlInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  BUTTON_OBJECT *button = AsButton(Object);
  button->RefreshCountdown = QuestionRefreshInterval(Object);
  if (Object->ControlInfo.HelpToken == 0) ResolveHelpToken(Object);
  const COLOR_SCHEME scheme = ReadColorScheme();
  button->FocusBackground = scheme.At(kSchemeHighlightBackground);
  button->FocusForeground = scheme.At(kSchemeHighlightForeground);
  button->Background = button->NormalBackground = scheme.At(kSchemeRowBackground);
  button->Foreground = button->NormalForeground = scheme.At(kSchemeRowForeground);
  return EFI_SUCCESS;
}

EFI_STATUS ButtonDraw(CONTROL_OBJECT *Object) {
  return DrawPromptRow(Object, AsButton(Object)->FocusForeground, AsButton(Object)->FocusBackground);
}

EFI_STATUS ActionHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  BUTTON_OBJECT *button = AsButton(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->ActionType == kActionTimer) {
    if (!CountRefresh(Object, &button->RefreshCountdown)) return EFI_UNSUPPORTED;
    const CONTROL_INFO &info = Object->ControlInfo;
    if (IsInteractiveQuestion(Object) && info.ConditionOpcode != nullptr &&
        info.ConditionOpcode[0] == EFI_IFR_SUPPRESS_IF_OP &&
        GetSuppressIfValue(info.ConditionOpcode, info.QuestionOpcode) == kActionSuppressValue) {
      InvokeActionCallback(&Object->ControlInfo, info.QuestionId);
    }
    return EFI_SUCCESS;
  }
  if (!IsSelectAction(Object, Action)) return EFI_UNSUPPORTED;
  if ((Object->ControlInfo.Flags & kControlFlagResetRequired) != 0) gResetRequired = TRUE;
  RouteActionConfig(&Object->ControlInfo);
  if (IsInteractiveQuestion(Object)) {
    SaveValueForCallback(&Object->ControlInfo);
    InvokeControlCallback(&Object->ControlInfo, Object->ControlInfo.QuestionId, 0, kCallbackChanging);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ResetHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  if (Action == nullptr || !IsSelectAction(Object, Action)) return EFI_UNSUPPORTED;
  const UINT8 *opcode = Object->ControlInfo.QuestionOpcode;
  if (opcode == nullptr || opcode[0] != EFI_IFR_RESET_BUTTON_OP || (opcode[1] & 0x7F) < kResetDefaultIdOffset + 2) {
    return EFI_UNSUPPORTED;
  }
  const UINT16 defaultId = static_cast<UINT16>(opcode[kResetDefaultIdOffset] | opcode[kResetDefaultIdOffset + 1] << 8);
  return ApplyResetButtonDefaults(&Object->ControlInfo, defaultId);
}

}  // namespace

CONTROL_METHODS gMenuBarMethods = {
    .Create = MenuCreate,
    .Destroy = MenuDestroy,
    .Initialize = MenuInitialize,
    .Draw = MenuDraw,
    .HandleAction = MenuHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = MenuFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = MenuSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = MenuHeight,
    .Extra = MenuSetRowWidth,
};

CONTROL_METHODS gActionButtonMethods = {
    .Create = ActionCreate,
    .Destroy = ControlDestroy,
    .Initialize = ButtonInitialize,
    .Draw = ButtonDraw,
    .HandleAction = ActionHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = LabelHeight,
};

CONTROL_METHODS gResetButtonMethods = {
    .Create = ResetCreate,
    .Destroy = ControlDestroy,
    .Initialize = ButtonInitialize,
    .Draw = ButtonDraw,
    .HandleAction = ResetHandleAction,
    .SetCallback = QuestionSetCallback,
    .SetFocus = QuestionSetFocus,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
    .GetControlHeight = LabelHeight,
};
