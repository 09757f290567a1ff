// Widgets report here with their item's descriptor. A descriptor's record has the shape its kind
// gives it (item_tree.h), so a handler is taken only from the record the kind really has; engine
// questions are written only through the working cache.
#include "gui/frontend/item_events.h"

#include <cstddef>
#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/boot/special_actions.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/hot_keys.h"
#include "gui/frontend/item_event_values.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/run_screens.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/page_switch.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/global_variable.h"
#include "uefi/ifr.h"

namespace {

constexpr UINT32 kVarDeleteBootOption = 9;
constexpr UINT32 kVarDeleteDriverOption = 25;
constexpr UINT32 kLanguageValueWidth = 2;
constexpr UINT32 kNavigationBack = 1;
constexpr UINT16 kFavouritesFormId = 10003;
constexpr UINT16 kSpecialOrdinaryQuestion = 0xFFFE;
constexpr UINT8 kListActionRebuildFirst = 12;
constexpr UINT8 kListActionRebuildLast = 13;
constexpr UINTN kMaxLaunchPathChars = kVariableNameChars;
// Kinds of the engine's question rows and the front-end's ESC items.
constexpr UINT32 kKindEscAction1 = 0x41006;
constexpr UINT32 kKindEscAction2 = 0x41007;
constexpr UINT32 kKindEscAction3 = 0x41008;
constexpr UINT32 kKindEscAction4 = 0x1004C;
constexpr UINT32 kKindEscAction5 = 0x1004D;
// A typed character of a password field; any other is taken out of the value.
constexpr CHAR16 kFirstPrintable = 0x20;
constexpr CHAR16 kLastPrintable = 0x7E;
constexpr CHAR16 kNoCharacter = 0x2000;
constexpr UINT32 kActionBackspace = 12;
// The date-and-time pop-up's field editors need a value to stop the live clock on a text change.
UINT32 gTextChangedMark = kItemEventTextChanged;

// --- Records -----------------------------------------------------------------------------------------

ITEM_DESCRIPTOR *Descriptor(void *userData) {
  auto *descriptor = static_cast<ITEM_DESCRIPTOR *>(userData);
  return descriptor == kNoDescriptor ? nullptr : descriptor;
}

bool IsFrontEnd(const ITEM_DESCRIPTOR *d) {
  return d != nullptr && d->Origin == ITEM_ORIGIN_FRONTEND;
}
bool IsEngine(const ITEM_DESCRIPTOR *d) {
  return d != nullptr && d->Origin == ITEM_ORIGIN_ENGINE;
}

// The handler of the record the kind really has; null for a record without one.
ITEM_HANDLER RecordHandler(const ITEM_DESCRIPTOR *d) {
  if (!IsFrontEnd(d) || d->Data == nullptr || FrontEndRecordSize(d->Kind) == 0) return nullptr;
  switch (d->Kind) {
    case ITEM_KIND_PAGE_LINK:
    case ITEM_KIND_BACK_BUTTON:
      return static_cast<PAGE_LINK_DATA *>(d->Data)->Action.Handler;
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_2:
    case ITEM_KIND_LIST_SELECTED:
      return static_cast<LIST_ITEM_DATA *>(d->Data)->ValueHandler;
    case ITEM_KIND_CHOICE:
      return static_cast<CHOICE_ITEM_DATA *>(d->Data)->Handler;
    case ITEM_KIND_TOGGLE:
    case ITEM_KIND_TOGGLE_2:
      return static_cast<TOGGLE_ITEM_DATA *>(d->Data)->Handler;
    case ITEM_KIND_QUESTION_ITEM:
      return static_cast<QUESTION_ITEM_DATA *>(d->Data)->ValueHandler;
    case ITEM_KIND_BOOT_ITEM:
      return nullptr;
    default:
      break;
  }
  if (IsActionKind(d->Kind)) return static_cast<ACTION_ITEM_DATA *>(d->Data)->Handler;
  return static_cast<TEXT_ITEM_DATA *>(d->Data)->Handler;
}

void CallHandler(ITEM_DESCRIPTOR *d, void *value = nullptr) {
  if (ITEM_HANDLER handler = RecordHandler(d)) handler(d, value);
}

UINT32 FirstWord(const void *value) {
  UINT32 word = 0;
  if (value != nullptr) std::memcpy(&word, value, sizeof(word));
  return word;
}
UINT16 FirstHalf(const void *value) {
  UINT16 half = 0;
  if (value != nullptr) std::memcpy(&half, value, sizeof(half));
  return half;
}

// --- The screens around an item ------------------------------------------------------------------------

ITEM_NODE *PageRoot() {
  return &gPageRootNode != nullptr ? gPageRootNode : nullptr;
}
ITEM_NODE *CurrentPage() {
  return &gCurrentPageNode != nullptr ? gCurrentPageNode : nullptr;
}
ITEM_DESCRIPTOR *FocusItem() {
  return &gFocusItem != nullptr ? gFocusItem : nullptr;
}
bool ModalPopupActive() {
  return &gModalPopupActive != nullptr && gModalPopupActive;
}

ITEM_NODE *NodeOf(ITEM_DESCRIPTOR *d) {
  ITEM_NODE *root = PageRoot();
  return d != nullptr && root != nullptr ? FindNodeByDescriptor(d, root) : nullptr;
}

void Refresh(ITEM_NODE *node) {
  if (node == nullptr) return;
  if (auto strings = &RefreshNodeStrings) strings(node);
  if (auto states = &ProcessNodeStates) states(node);
}
void RefreshPage() {
  if (auto refresh = &RefreshCurrentPage) refresh();
}
void ShowPageAgain() {
  if (ITEM_NODE *root = PageRoot()) ShowItemTree(root, FocusItem());
}
// ESC on a pop-up's own widget takes the user back to the page: the pop-up is hidden once the
// widget's event has returned, not while the widget still handles the key.
void LeavePopupForPage() {
  if (ITEM_NODE *root = PageRoot()) RequestPageSwitch(root, FocusItem());
}
// A failed driver callback brings back, on the item's node, the value the driver left in the cache.
void RepaintNode(ITEM_DESCRIPTOR *d) {
  if (ITEM_NODE *node = NodeOf(d)) RaiseNodeState(node, kNodeStateValue);
}
void EndModalLoop() {
  CGuiManager::Instance().modalEnd = true;
}

void ShowConfirmation(UINTN templateIndex, UINT32 action) {
  if (auto show = &ShowConfirmPopup) show(&gMsgBoxTemplates[templateIndex], action);
}

// The List pop-up released, built again with its widgets, and bound to the question item.
void RebindListPopup(ITEM_DESCRIPTOR *question) {
  auto build = &BuildListPopup;
  auto bind = &BindListPopupQuestion;
  if (build == nullptr || bind == nullptr || &gListPopupRoot == nullptr) return;
  build();
  if (gListPopupRoot == nullptr) return;
  if (auto create = &CreateNodeWidgets) create(gListPopupRoot);
  if (auto pass = &RunNodePass) pass(gListPopupRoot, kBindPass);
  bind(gListPopupRoot, question);
}

// --- Engine questions ------------------------------------------------------------------------------------

bool IsInteractive(const CONTROL_INFO *q) {
  return (q->Flags & kControlFlagInteractive) != 0;
}

EFI_STATUS CallbackChanging(CONTROL_INFO *q) {
  return InvokeControlCallback(q, q->QuestionId, 0, kCallbackChanging);
}

// The question's bytes at its place in its variable; the value widget's bytes cover the width.
// Each write says so on the debug console: the road's tests wait for it.
EFI_STATUS WriteQuestion(CONTROL_INFO *q, const void *bytes, UINTN width) {
  const EFI_STATUS status = SetCachedValue(q->VarIndex, GetControlStorageOffset(q), width, const_cast<void *>(bytes));
  DebugPrint(0, "setup: question %d of variable %d written: %r\n", q->QuestionId, q->VarIndex, status);
  return status;
}

// Interactive questions have their driver told; a refusal repaints the item.
bool TellDriver(CONTROL_INFO *q, ITEM_DESCRIPTOR *d) {
  if (!IsInteractive(q)) return true;
  if (!EFI_ERROR(CallbackChanging(q))) return true;
  RepaintNode(d);
  return false;
}

bool NeedsResetCheck(UINT16 type) {
  return type == kControlTypeString || type == kControlTypeOneOf || type == kControlTypeCheckbox ||
         type == kControlTypeNumeric || type == kControlTypeOrderedList;
}

void ActivateSubmenu(CONTROL_INFO *q, ITEM_DESCRIPTOR *d) {
  const UINTN special = HandleSpecialQuestion(q, d);
  if (q->DestPage == kNoDestPage) return;
  SaveValueForCallback(nullptr);
  if (IsInteractive(q)) {
    RebindListPopup(d);
    const EFI_STATUS status = CallbackChanging(q);
    GoToAdvancedPage(status == EFI_SUCCESS || status == EFI_UNSUPPORTED ? q->DestPage : q->PageIndex);
    return;
  }
  if (special == 0) GoToAdvancedPage(q->DestPage);
}

// Date and time questions keep their storage: the clock, the wake-up time or a variable.
bool ActivateDateTime(CONTROL_INFO *q, ITEM_DESCRIPTOR *d, const void *value) {
  if (value == nullptr) {
    RefreshPage();
    return true;
  }
  EFI_TIME time = {};
  if (EFI_ERROR(GetDateTimeValue(q, &time))) return false;
  EFI_TIME chosen = {};
  std::memcpy(&chosen, value, sizeof(chosen));
  if (q->ControlType == kControlTypeDate) {
    time.Year = chosen.Year;
    time.Month = chosen.Month;
    time.Day = chosen.Day;
  } else {
    time.Hour = chosen.Hour;
    time.Minute = chosen.Minute;
    time.Second = chosen.Second;
  }
  SaveValueForCallback(q);
  const EFI_STATUS stored = SetDateTimeValue(q, &time);
  const UINT8 storage = IfrU8(q->QuestionOpcode, offsetof(EFI_IFR_DATE, Flags)) & EFI_QF_DATE_STORAGE;
  if (!EFI_ERROR(stored) && IsInteractive(q) && storage == QF_DATE_STORAGE_NORMAL) {
    if (EFI_ERROR(CallbackChanging(q))) RepaintNode(d);
  }
  RefreshPage();
  return !EFI_ERROR(stored);
}

// The platform language as stored now (the language question writes through at once).
PoolBuffer StoredLanguage() {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(u"PlatformLang", &gEfiGlobalVariableGuid, nullptr, &size));
  return PoolBuffer::Adopt(bytes, bytes != nullptr ? size : 0);
}

bool LanguageDiffers(const PoolBuffer &before) {
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kVarLanguage);
  if (entry == nullptr || entry->Buffer == nullptr) return false;
  if (before.Size() < entry->Size) return true;
  return std::memcmp(before.Data(), entry->Buffer, entry->Size) != 0;
}

// The rows a deletion rebuilt hold no focus, and the one chosen from is gone: the page's first row takes it,
// so that the focus stays in sight.
void FocusFirstRow(ITEM_NODE *page) {
  CElement *element = page != nullptr ? NodeElement(page) : nullptr;
  if (element == nullptr) return;
  CElement *first = element->FindFocusableForward(element->GetFirstChild());
  if (first != nullptr) CGuiManager::Instance().SetFocus(first);
}

bool ActivateOneOf(CONTROL_INFO *q, ITEM_DESCRIPTOR *d, const void *value) {
  const UINT32 index = FirstWord(value);
  const OPTION_VECTOR *options = d->Options;
  if (options == nullptr || options->Entries == nullptr || index >= options->Count) return false;
  const UINT64 optionValue = options->Entries[index].Value;
  const UINTN width = GetControlStorageWidth(q);
  UINT8 bytes[sizeof(UINT64)] = {};
  std::memcpy(bytes, &optionValue, sizeof(optionValue));
  const PoolBuffer languageBefore = q->VarIndex == kVarLanguage ? StoredLanguage() : PoolBuffer();
  SaveValueForCallback(q);
  WriteQuestion(q, bytes, width < sizeof(bytes) ? width : sizeof(bytes));
  if (!TellDriver(q, d)) return false;
  if (q->VarIndex == kVarLanguage) {
    // The language question's options carry positions in the language list.
    UINT16 position = static_cast<UINT16>(optionValue);
    SetCachedValueQuiet(kVarLanguage, 0, kLanguageValueWidth, &position);
    if (LanguageDiffers(languageBefore) && &gLanguageChanged != nullptr) {
      ForgetPlatformLanguage();
      gLanguageChanged = TRUE;
    }
  }
  const bool deletion = q->VarIndex == kVarDeleteBootOption || q->VarIndex == kVarDeleteDriverOption;
  const bool deleted = deletion && index != 0;
  if (deleted) {
    // Entry 0 of a deletion question is "none".
    auto deleteBoot = &DeleteBootOption;
    auto deleteDriver = &DeleteDriverOption;
    const auto number = static_cast<UINT16>(optionValue);
    if (q->VarIndex == kVarDeleteBootOption && deleteBoot != nullptr) deleteBoot(number);
    if (q->VarIndex == kVarDeleteDriverOption && deleteDriver != nullptr) deleteDriver(number);
    GoToAdvancedPage(q->PageIndex);
  }
  if (&gLanguageChanged != nullptr && gLanguageChanged) {
    if (auto prebuilt = &RefreshPrebuiltPages) prebuilt();
    if (auto states = &ProcessNodeStates; states != nullptr && PageRoot() != nullptr) states(PageRoot());
  } else {
    Refresh(CurrentPage());
  }
  if (deleted) FocusFirstRow(CurrentPage());
  return true;
}

bool ActivateCheckbox(CONTROL_INFO *q, ITEM_DESCRIPTOR *d, const void *value) {
  UINT8 bytes[sizeof(UINT64)] = {};
  bytes[0] = value != nullptr ? *static_cast<const UINT8 *>(value) : 0;
  const UINTN width = GetControlStorageWidth(q);
  SaveValueForCallback(q);
  WriteQuestion(q, bytes, width < sizeof(bytes) ? width : sizeof(bytes));
  if (!TellDriver(q, d)) return false;
  Refresh(CurrentPage());
  return true;
}

// Numbers come as 64 bits; strings as UCS-2 text, which is copied up to its terminator and padded.
bool ActivateValue(CONTROL_INFO *q, ITEM_DESCRIPTOR *d, const void *value) {
  const UINTN width = GetControlStorageWidth(q);
  PoolBuffer bytes = PoolBuffer::Allocate(width != 0 ? width : 1);
  if (!bytes) return false;
  if (value != nullptr) {
    if (q->ControlType == kControlTypeString) {
      item_events::CopyTextBounded(reinterpret_cast<CHAR16 *>(bytes.Data()), width / sizeof(CHAR16),
                                   static_cast<const CHAR16 *>(value));
    } else {
      std::memcpy(bytes.Data(), value, width < sizeof(UINT64) ? width : sizeof(UINT64));
    }
  }
  SaveValueForCallback(q);
  const EFI_STATUS status = WriteQuestion(q, bytes.Data(), width);
  if (IsInteractive(q)) {
    if (EFI_ERROR(CallbackChanging(q))) {
      RepaintNode(d);
      return false;
    }
    if (auto mark = &MarkEditedRow) {
      if (ITEM_NODE *node = NodeOf(d)) mark(node);
    }
  }
  RefreshPage();
  return !EFI_ERROR(status);
}

void ActivateEngineQuestion(ITEM_DESCRIPTOR *d, void *value) {
  if (d->Kind == 0 || d->Data == nullptr) return;
  auto *q = static_cast<CONTROL_INFO *>(d->Data);
  bool done = true;
  switch (q->ControlType) {
    case kControlTypeRef:
      ActivateSubmenu(q, d);
      return;
    case kControlTypeDate:
    case kControlTypeTime:
      ActivateDateTime(q, d, value);
      return;
    case kControlTypeOneOf:
      done = ActivateOneOf(q, d, value);
      break;
    case kControlTypeCheckbox:
      done = ActivateCheckbox(q, d, value);
      break;
    case kControlTypePassword:
      if (auto password = &OpenPasswordPopup) password(d);
      return;
    case kControlTypeAction:
      RouteActionConfig(q);
      if (IsInteractive(q)) {
        SaveValueForCallback(nullptr);
        CallbackChanging(q);
      }
      return;
    default:
      done = ActivateValue(q, d, value);
      break;
  }
  if (done && NeedsResetCheck(q->ControlType) && (q->Flags & kControlFlagResetRequired) != 0) gResetRequired = TRUE;
}

// --- Front-end items ------------------------------------------------------------------------------------

void StoreDateTimeField(ITEM_DESCRIPTOR *d, const void *value) {
  if (&gDateTimePopupTime != nullptr && gDateTimePopupTime != nullptr) {
    item_events::SetDateTimeField(gDateTimePopupTime, d->Kind, FirstHalf(value));
  }
  CallHandler(d, nullptr);
}

void StoreText(ITEM_DESCRIPTOR *d, const void *value) {
  auto buffer = &ItemTextBuffer;
  if (buffer != nullptr && value != nullptr) {
    const ITEM_TEXT_BUFFER text = buffer(d->Kind);
    item_events::CopyTextBounded(text.Text, text.CharLimit, static_cast<const CHAR16 *>(value));
  }
  CallHandler(d);
}

void StoreOctet(ITEM_DESCRIPTOR *d, const void *value) {
  if (&gNetworkAddressOctets == nullptr) return;
  gNetworkAddressOctets[d->Kind - ITEM_KIND_ADDRESS_OCTET] = item_events::LimitAddressOctet(d->Kind, FirstHalf(value));
}

UINTN ListRowCount(ITEM_DESCRIPTOR *d) {
  const ITEM_NODE *list = NodeOf(d);
  if (list == nullptr && gActiveItemTree != nullptr) list = FindNodeByDescriptor(d, gActiveItemTree);
  UINTN rows = 0;
  for (const ITEM_NODE *row = list != nullptr ? list->FirstChild : nullptr; row != nullptr; row = row->Next) ++rows;
  return rows;
}

// The list reports one 16-bit identifier per row; never more than it reported or the copy holds.
void StoreBootOrder(ITEM_DESCRIPTOR *d, const void *value, UINTN reportedCount) {
  if (gWorkingBootOrder == nullptr) {
    const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kVarBootOrder);
    const UINTN count = entry != nullptr ? entry->Size / sizeof(UINT16) : 0;
    if (count != 0) {
      gWorkingBootOrder = static_cast<UINT16 *>(EfiLibAllocateZeroPool(count * sizeof(UINT16)));
      if (gWorkingBootOrder != nullptr) {
        std::memcpy(gWorkingBootOrder, entry->Buffer, count * sizeof(UINT16));
        gWorkingBootOrderCount = count;
      }
    }
  }
  if (gWorkingBootOrder != nullptr && value != nullptr) {
    const UINTN count = reportedCount < gWorkingBootOrderCount ? reportedCount : gWorkingBootOrderCount;
    std::memcpy(gWorkingBootOrder, value, count * sizeof(UINT16));
  }
  CallHandler(d);
}

// The Start page's order list takes twice its count in bytes.
void StoreStartOrder(ITEM_DESCRIPTOR *d, const void *value) {
  if (&gStartOrderList != nullptr && &gStartOrderCount != nullptr && value != nullptr) {
    if (gStartOrderList == nullptr && gStartOrderCount != 0) {
      gStartOrderList = static_cast<UINT16 *>(EfiLibAllocateZeroPool(gStartOrderCount * sizeof(UINT16)));
    }
    if (gStartOrderList != nullptr) std::memcpy(gStartOrderList, value, gStartOrderCount * sizeof(UINT16));
  }
  CallHandler(d);
}

// Boots the entry, then puts the screen back as it was.
void BootEntry(ITEM_DESCRIPTOR *d) {
  const auto *record = static_cast<const BOOT_ITEM_DATA *>(d->Data);
  if (record == nullptr) return;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  UINT64 width = gScreenWidth, height = gScreenHeight;
  PoolBuffer screen;
  if (gop != nullptr) screen = PoolBuffer::Allocate(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  if (screen) {
    gop->Blt(gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(screen.Data()), EfiBltVideoToBltBuffer, 0, 0, 0, 0,
             width, height, 0);
  }
  gBootMenuChoice = static_cast<UINT16>(record->BootMenuIndex);
  LaunchBootMenuItem(static_cast<UINT16>(record->BootMenuIndex), 1);
  if (gop != nullptr) SetNearestGopMode(&width, &height);
  if (screen) {
    gop->Blt(gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(screen.Data()), EfiBltBufferToVideo, 0, 0, 0, 0,
             width, height, 0);
  }
  ShowPageAgain();
}

void ActivateFrontEndItem(ITEM_DESCRIPTOR *d, void *value) {
  const UINT32 kind = d->Kind;
  if (kind >= ITEM_KIND_YEAR && kind <= ITEM_KIND_SECOND) return StoreDateTimeField(d, value);
  if (kind >= ITEM_KIND_ADDRESS_OCTET && kind <= ITEM_KIND_ADDRESS_OCTET_LAST) return StoreOctet(d, value);
  switch (kind) {
    case ITEM_KIND_CHOICE: {
      auto *choice = static_cast<CHOICE_ITEM_DATA *>(d->Data);
      if (choice != nullptr) choice->Selected = FirstHalf(value);
      Refresh(gActiveItemTree);
      return CallHandler(d);
    }
    case ITEM_KIND_TOGGLE:
    case ITEM_KIND_TOGGLE_2: {
      auto *toggle = static_cast<TOGGLE_ITEM_DATA *>(d->Data);
      if (toggle != nullptr && value != nullptr) toggle->Value = *static_cast<const UINT8 *>(value);
      Refresh(gActiveItemTree);
      return CallHandler(d, nullptr);
    }
    case ITEM_KIND_QUESTION_ITEM:
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_2:
    case ITEM_KIND_LIST_SELECTED:
    case ITEM_KIND_FOCUS_BUTTON:
    case ITEM_KIND_HOVER_BUTTON:
      return CallHandler(d, value);
    case ITEM_KIND_EDIT_TEXT:
    case ITEM_KIND_EDIT_TEXT_2:
    case ITEM_KIND_EDIT_TEXT_3:
    case ITEM_KIND_EDIT_TEXT_4:
      return StoreText(d, value);
    case ITEM_KIND_BOOT_ORDER_LIST:
      return StoreBootOrder(d, value, ListRowCount(d));
    case ITEM_KIND_ORDER_LIST:
      return StoreStartOrder(d, value);
    case ITEM_KIND_BOOT_ITEM:
      return BootEntry(d);
    default:
      return CallHandler(d);
  }
}

// --- Keys ----------------------------------------------------------------------------------------

void DispatchKeyOnce() {
  if (gHotKeyPass == gGuiPass) return;
  gHotKeyPass = gGuiPass;
  const KEY_RECORD key = CGuiManager::Instance().lastKey;
  DispatchHotKey(&key);
}

void HandleKey(ITEM_DESCRIPTOR *d, void *value, UINT32 code) {
  const bool f12 = CGuiManager::Instance().lastKey.ScanCode == SCAN_F12;
  if (IsEngine(d) && d->Data != nullptr && static_cast<CONTROL_INFO *>(d->Data)->ControlType == kControlTypePassword) {
    const CHAR16 character = value != nullptr ? *static_cast<const CHAR16 *>(value) : 0;
    if ((character >= kFirstPrintable && character <= kLastPrintable) || code == kActionBackspace) {
      auto input = &PasswordPopupKeyInput;
      if (input != nullptr && &gPasswordPopupRoot != nullptr) input(gPasswordPopupRoot, d, character, code);
    } else if (value != nullptr) {
      *static_cast<CHAR16 *>(value) = kNoCharacter;
    }
  }
  if (IsFrontEnd(d) &&
      (d->Kind == ITEM_KIND_POPUP_ROOT_2 || d->Kind == kKindEscAction1 || d->Kind == kKindEscAction2)) {
    CallHandler(d);
  } else if (!ModalPopupActive()) {
    DispatchKeyOnce();
  }
  // F12 (a screenshot) is taken whatever item or pop-up has the key.
  if (f12) DispatchKeyOnce();
}

// --- ESC -----------------------------------------------------------------------------------------

void EscapeFrameRoot() {
  ITEM_NODE *page = CurrentPage();
  ITEM_DESCRIPTOR *pageDescriptor = page != nullptr ? NodeDescriptor(page) : nullptr;
  const auto *info = pageDescriptor != nullptr ? static_cast<const PAGE_INFO *>(pageDescriptor->Data) : nullptr;
  const UINT16 parent = info != nullptr ? info->ParentPage : 0;
  if (parent == 0) {
    if (auto clear = &ClearListPopupPending) clear();
    if (ModalPopupActive()) {
      if (&gListPopupAnswer != nullptr) gListPopupAnswer = 0;
      EndModalLoop();
    }
    ShowPageAgain();
  }
  if (&gLastNavigationKind != nullptr) gLastNavigationKind = kNavigationBack;
  if (&gFavoritesNavigation != nullptr && gFavoritesNavigation && &gFavoritesDepth != nullptr && gFavoritesDepth == 1) {
    UINT32 favourites = 0;
    if (!EFI_ERROR(FindPageByFormId(&kMainSetupFormSetGuid, kFavouritesFormId, &favourites))) {
      GoToAdvancedPage(static_cast<UINT16>(favourites));
    }
    return;
  }
  if (parent > 1) {
    GoToAdvancedPage(parent);
    return;
  }
  ShowConfirmation(kMsgBoxExitWithoutSaving, kConfirmExitWithoutSaving);
}

void HandleEscape(ITEM_DESCRIPTOR *d) {
  if (d == nullptr) return;
  if (IsEngine(d) && d->Data != nullptr) {
    const UINT16 type = static_cast<CONTROL_INFO *>(d->Data)->ControlType;
    if (type == kControlTypeDate || type == kControlTypeTime) RefreshPage();
  }
  if (!IsFrontEnd(d)) {
    if (gActiveItemTree != nullptr && gActiveItemTree == RunScreenRoot(RunScreen::List)) {
      if (&gListPopupAnswer != nullptr) gListPopupAnswer = 0;
      EndModalLoop();
      LeavePopupForPage();
    }
    return;
  }
  switch (d->Kind) {
    case kKindEscAction1:
    case kKindEscAction2:
    case kKindEscAction3:
    case kKindEscAction4:
    case kKindEscAction5:
      return CallHandler(d);
    case ITEM_KIND_LIST_2: {
      INT32 back = -2;
      return CallHandler(d, &back);
    }
    case ITEM_KIND_ESC_ASKS_SAVE:
      return ShowConfirmation(kMsgBoxSaveAndExit, kConfirmSaveAndExit);
    case ITEM_KIND_ESC_ASKS_SAVE_2:
      return ShowConfirmation(kMsgBoxSaveAndExit, kConfirmSaveAndExitFromBoot);
    case ITEM_KIND_FRAME_ROOT:
      return EscapeFrameRoot();
    case ITEM_KIND_POPUP_ROOT:
    case ITEM_KIND_POPUP_ROOT_2:
    case ITEM_KIND_LIST:
    case ITEM_KIND_LIST_SELECTED:
    case ITEM_KIND_POPUP_ROOT_3:
    case ITEM_KIND_POPUP_ROOT_4:
      if (ModalPopupActive()) {
        EndModalLoop();
      } else {
        LeavePopupForPage();
      }
      return;
    default:
      if (gActiveItemTree != nullptr && gActiveItemTree == RunScreenRoot(RunScreen::List)) {
        if (&gListPopupAnswer != nullptr) gListPopupAnswer = 0;
        EndModalLoop();
        LeavePopupForPage();
      }
      return;
  }
}

// --- The page tick --------------------------------------------------------------------------------

bool ActiveTreeIs(ITEM_NODE *const *root) {
  return root != nullptr && *root != nullptr && gActiveItemTree == *root;
}

void HandleTick(ITEM_DESCRIPTOR *d, const void *value) {
  const UINT32 notice = FirstWord(value);
  if (notice == kEditorPanelClosed) gTimedRefreshAllowed = TRUE;
  if (notice == kEditorPanelOpened) gTimedRefreshAllowed = FALSE;
  if (!IsFrontEnd(d)) return;
  if (ActiveTreeIs(&gAdvancedFrameRoot)) {
    if (d->Kind == ITEM_KIND_FRAME_ROOT && PageRoot() != nullptr && gTimedRefreshAllowed) {
      auto tick = &TickQuestionRefresh;
      bool refreshed = false;
      if (tick != nullptr && CurrentPage() != nullptr) tick(CurrentPage(), &refreshed);
      if (refreshed) {
        if (auto states = &ProcessNodeStates) states(PageRoot());
      }
    } else if (d->Kind == ITEM_KIND_TICK) {
      if (auto monitor = &RefreshHardwareMonitor) monitor();
    }
  } else if (ActiveTreeIs(&gQvModePageRoot)) {
    if (d->Kind == ITEM_KIND_TICK || d->Kind == ITEM_KIND_TICK_2) {
      if (auto sensors = &RefreshQvSensors) sensors(d);
    }
  } else if (ActiveTreeIs(&gDateTimePopupRoot)) {
    CallHandler(d);
  }
}

// An engine item inside a question row asks for the focus.
void FocusInRow(ITEM_DESCRIPTOR *d) {
  if (!IsEngine(d)) return;
  ITEM_NODE *node = NodeOf(d);
  if (node == nullptr || node->Parent == nullptr) return;
  const ITEM_DESCRIPTOR *row = NodeDescriptor(node->Parent);
  if (row == nullptr || row->Kind != ITEM_KIND_QUESTION_ROW) return;
  CElement *element = NodeElement(node);
  if (element == nullptr) return;
  CElement *first = element->GetFocusable() ? element : element->FindFocusableForward(element->GetFirstChild());
  if (first != nullptr) CGuiManager::Instance().SetFocus(first);
}

// --- Special questions ---------------------------------------------------------------------------------

// Stops the pointer and keeps the screen before something else takes the machine.
void LeaveForLaunch() {
  CGopScreen::Instance().SaveScreen();
  if (gSetupPointer != nullptr) {
    gSetupPointer->HideCursor();
    gSetupPointer->Stop();
  }
}

void ReturnFromLaunch(bool failed) {
  if (gSetupPointer != nullptr) {
    gSetupPointer->SetCursorShape(kPointerCursorShape);
    gSetupPointer->ShowCursor();
  }
  if (gSetupGraphicsOutput != nullptr) {
    UINT64 width = gScreenWidth, height = gScreenHeight;
    SetNearestGopMode(&width, &height);
  }
  CGopScreen::Instance().RestoreScreen();
  if (ITEM_NODE *root = PageRoot()) Refresh(root);
  ShowPageAgain();
  if (failed) ShowConfirmation(kMsgBoxSecureBootShell, kConfirmLaunchWarning);
}

// With unsaved changes that need a reset, the user is asked to save first.
bool AskToSaveFirst() {
  if (!gResetRequired) return false;
  ShowConfirmation(kMsgBoxSaveAndReset, kConfirmSaveAndReset);
  return true;
}

UINTN RunSpecialAction(UINT16 id, ITEM_DESCRIPTOR *d) {
  if (id == kListActionRebuildFirst || id == kListActionRebuildLast) {
    ShowPageAgain();
    RebindListPopup(d);
  }
  RunSpecialActionHandler(id);
  return 1;
}

UINTN RunSpecialKind(CONTROL_INFO *q, ITEM_DESCRIPTOR *d, const SPECIAL_CONTROL_INFO *special, UINT16 v) {
  switch (special->SpecialKind) {
    case kSpecialKindBootPriority: {
      if (AskToSaveFirst() || gBootFlowHolds) return 1;
      LeaveForLaunch();
      LaunchBootMenuItem(v, 1);
      ReturnFromLaunch(false);
      return 1;
    }
    case kSpecialKindAction:
      return RunSpecialAction(v, d);
    default:
      RunQuestionCommand(q, special, v);
      return 0;
  }
}

// Each '|'-separated path of the record in turn, until one starts.
bool LaunchFromPathList(const SPECIAL_CONTROL_INFO *special) {
  CHAR16 path[kMaxLaunchPathChars + 1] = {};
  UINTN at = 0;
  while (at < kVariableNameChars && special->PathList[at] != 0) {
    UINTN length = 0;
    while (at + length < kVariableNameChars && special->PathList[at + length] != 0 &&
           special->PathList[at + length] != u'|') {
      path[length] = special->PathList[at + length];
      ++length;
    }
    path[length] = 0;
    auto launch = &LaunchFilePath;
    if (length != 0 && launch != nullptr && !EFI_ERROR(launch(path))) return true;
    at += length;
    if (at < kVariableNameChars && special->PathList[at] == u'|') ++at;
  }
  return false;
}

UINTN RunSpecialLaunch(const SPECIAL_CONTROL_INFO *special) {
  const bool fvApplication = (special->SpecialFlags & kSpecialFlagFvApplication) != 0;
  const bool pathList = (special->SpecialFlags & kSpecialFlagFilePathList) != 0;
  if (!fvApplication && !pathList) return 0;
  if (AskToSaveFirst()) return 1;
  if (gBootFlowHolds) return 0;
  LeaveForLaunch();
  bool started = false;
  auto launchFv = &LaunchFvApplication;
  if (fvApplication && launchFv != nullptr) {
    const EFI_STATUS status = launchFv(&special->Guid);
    DebugPrint(0, "setup: the firmware application returned %r\n", status);
    started = !EFI_ERROR(status);
  }
  if (!started && pathList) started = LaunchFromPathList(special);
  ReturnFromLaunch(!started);
  // A launch that failed has shown its warning: the event is taken either way, so that a submenu does not
  // open its page over the warning.
  return 1;
}

}  // namespace

// --- Entry -------------------------------------------------------------------------------------------

void RequestPageSwitch(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem) {
  if (root == nullptr) return;
  if (!CGuiManager::Instance().ServesPageSwitch()) {
    ShowItemTree(root, focusItem);
    return;
  }
  gPageSwitchRoot = root;
  gPageSwitchFocus = focusItem;
  gPageSwitchPending = TRUE;
}

UINTN HandleSpecialQuestion(CONTROL_INFO *question, ITEM_DESCRIPTOR *descriptor) {
  if (question == nullptr) return 0;
  SPECIAL_CONTROL_INFO *special = nullptr;
  const UINT16 value = GetSpecialControlValue(question, &special);
  if (value == kSpecialOrdinaryQuestion || special == nullptr) return 0;
  if ((special->SpecialFlags & kSpecialFlagRunsAction) != 0)
    return RunSpecialKind(question, descriptor, special, value);
  return RunSpecialLaunch(special);
}

void HandleItemEvent(void *userData, void *eventRecord, void *value) {
  if (eventRecord == nullptr) return;
  const UINT32 code = FirstWord(eventRecord);
  ITEM_DESCRIPTOR *d = Descriptor(userData);
  switch (code) {
    case 1:
    case 2:
      return;
    case kItemEventRowFocus:
      if (d == nullptr) return;
      if (IsEngine(d) && d->Kind == ITEM_KIND_QUESTION_ROW && d->RowCallback != nullptr) d->RowCallback(d, value);
      if (IsFrontEnd(d) && d->Kind == ITEM_KIND_QUESTION_ITEM) CallHandler(d, value);
      return;
    case kItemEventActivate:
      if (d == nullptr) return;
      // A front-end item's handler may close the pop-up it sits on and free it, descriptor and all.
      if (IsFrontEnd(d)) return ActivateFrontEndItem(d, value);
      if (IsEngine(d)) ActivateEngineQuestion(d, value);
      return;
    case kItemEventEscape:
      return HandleEscape(d);
    case kItemEventTick:
      return HandleTick(d, value);
    case kItemEventFocusGained:
    case kItemEventFocusLost:
      if (IsFrontEnd(d) && d->Kind == ITEM_KIND_FOCUS_BUTTON) CallHandler(d, value);
      return;
    case kItemEventPointerEntered:
    case kItemEventPointerLeft:
      if (IsFrontEnd(d) && (d->Kind == ITEM_KIND_HOVER_BUTTON || d->Kind == ITEM_KIND_TOGGLE_2)) CallHandler(d, value);
      return;
    case kItemEventPageShown:
      if (&gFocusItem != nullptr) gFocusItem = static_cast<ITEM_DESCRIPTOR *>(value);
      return;
    case kItemEventTextChanged:
      if (IsFrontEnd(d) && d->Kind >= ITEM_KIND_YEAR && d->Kind <= ITEM_KIND_SECOND) CallHandler(d, &gTextChangedMark);
      return;
    case kItemEventFocusInRow:
      return FocusInRow(d);
    default:
      return HandleKey(d, value, code);
  }
}
