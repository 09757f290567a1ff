// Other drivers call the bridge with names, GUIDs, indices and buffers of their own: every lookup
// is bounded by the engine's own lists, and a pointer into the working cache is handed out only
// while that cache exists.
#include "gui/frontend/setup_bridge.h"

#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/storage.h"
#include "engine/core/hooks/hook_overrides.h"
#include "frontend.h"
#include "runtime/services.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "setup_data.h"
#include "string_ids.h"

PROFILE_SERIALIZER gProfileSerializer = nullptr;

namespace {

constexpr UINT8 kNoAnswer = 255;
const EFI_HII_HANDLE kEnginePackage = reinterpret_cast<EFI_HII_HANDLE>(-1);

POST_MANAGER_PROTOCOL *gBridgePostManager = nullptr;

bool NamesEqual(const CHAR16 *a, const CHAR16 *b, UINTN capacity) {
  for (UINTN i = 0; i < capacity; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return false;  // a record name without its terminator matches nothing
}

EFI_STATUS EFIAPI GetVariableTables(SETUP_BRIDGE_TABLES *tables) {
  if (tables == nullptr) return EFI_INVALID_PARAMETER;
  tables->Cache = gVariableCache;
  tables->Variables = gSetupLists.Variables;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetVariableByIndex(UINT32 index, VOID *data, UINTN size) {
  return SetVariableToStorage(index, data, size);
}

VOID *EFIAPI GetVariableByIndex(UINT32 index, UINTN *size) {
  return GetVariableFromStorage(index, size);
}

UINT8 EFIAPI ShowTemplateMsgBox(const MSGBOX_TEMPLATE *msgTemplate, UINT8 type) {
  if (msgTemplate == nullptr) return kNoAnswer;
  if (gBridgePostManager == nullptr) {
    VOID *interface = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, &interface))) return kNoAnswer;
    gBridgePostManager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  }
  // Templates of the engine name their package by -1, which the string lookup maps to the engine's.
  const EFI_HII_HANDLE handle = msgTemplate->Handle != nullptr ? msgTemplate->Handle : kEnginePackage;
  CHAR16 *title = HiiGetString(handle, msgTemplate->TitleToken, nullptr);
  CHAR16 *message = HiiGetString(handle, msgTemplate->MessageToken, nullptr);
  UINT8 answer = kNoAnswer;
  const EFI_STATUS status = gBridgePostManager->ShowMessageBox(title, message, type, &answer);
  FreePoolAndNull(&title);
  FreePoolAndNull(&message);
  return EFI_ERROR(status) ? kNoAnswer : answer;
}

static_assert(kEditStatePlus == kEditStateIncrement && kEditStateMinus == kEditStateDecrement);

// The edit box sets its word only while a live text box reports a '+' or '-' step to its item.
UINT64 EFIAPI GetEditState() {
  return gEditState;
}

UINT64 EFIAPI Reserved() {
  return 0;
}

VOID *EFIAPI ShowEditBox(EFI_HII_HANDLE handle, UINT16 titleId, UINT16 promptId, CHAR16 *buffer, UINTN bufferSize) {
  return GuiShowEditBox(handle, titleId, promptId, buffer, bufferSize);
}

EFI_STATUS EFIAPI LoadOptimizedDefaults() {
  if (gStdDefaultsCache == nullptr) return EFI_NOT_READY;
  LoadDefaults(gStdDefaultsCache, static_cast<const MSGBOX_TEMPLATE *>(nullptr));
  return EFI_SUCCESS;
}

// Shows the profile page as the page root and runs the nested loop until the page ends it; then
// the page that was shown before comes back.
EFI_STATUS RunProfilePage(ITEM_NODE *page) {
  ITEM_NODE *root = &gPageRootNode != nullptr ? gPageRootNode : nullptr;
  ITEM_DESCRIPTOR *focus = &gFocusItem != nullptr ? gFocusItem : nullptr;
  if (&gPageRootNode != nullptr) gPageRootNode = page;
  ShowItemTree(page, nullptr);
  CGuiManager::Instance().RunModal();
  if (&gPageRootNode != nullptr) gPageRootNode = root;
  if (&gFocusItem != nullptr) gFocusItem = focus;
  ShowItemTree(root, focus);
  return EFI_SUCCESS;
}

}  // namespace

SETUP_BRIDGE_PROTOCOL gSetupBridgeProtocol = {
    GetVariableTables, SetVariableByIndex, GetVariableByIndex, ShowTemplateMsgBox,      BridgeFindVariable,
    GetEditState,      Reserved,           ShowEditBox,        BridgeLaunchUserProfile, LoadOptimizedDefaults,
};

EFI_STATUS EFIAPI BridgeFindVariable(const CHAR16 *name, const EFI_GUID *guid, VOID **data, UINTN *size) {
  if (name == nullptr || guid == nullptr || data == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  // The cache is freed when the engine releases its run-time state; no pointer into it then.
  if (gVariableCache == nullptr) return EFI_NOT_FOUND;
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_INFO *info = GetVariableInfo(index);
    if (info == nullptr || !GuidBytesEqual(&info->VendorGuid, guid)) continue;
    if (!NamesEqual(info->Name, name, kVariableNameChars)) continue;
    VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
    if (entry == nullptr || entry->Buffer == nullptr || entry->Size == 0) return EFI_NOT_FOUND;
    *data = entry->Buffer;
    *size = entry->Size;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

void InstallSetupBridge() {
  EFI_HANDLE handle = gImageHandle;
  // A second run of setup in one boot finds the bridge installed already; that is fine.
  gBS->InstallProtocolInterface(&handle, &gSetupBridgeProtocolGuid, EFI_NATIVE_INTERFACE, &gSetupBridgeProtocol);
  EfiNamedEventSignal(&gSetupBridgeReadyGuid);
}

EFI_STATUS EFIAPI BridgeLaunchUserProfile(PROFILE_SERIALIZER serializer) {
  const EFI_STATUS scanned = ScanFileSystems();
  if (EFI_ERROR(scanned) || GetUsbVolumeCount() == 0) {
    FreeFileSystemList();
    CHAR16 *title = HiiGetString(kEnginePackage, STR_PROFILE_NO_USB_TITLE, nullptr);
    CHAR16 *text = HiiGetString(kEnginePackage, STR_PROFILE_NO_USB_TEXT, nullptr);
    GuiShowMessageBox(title, text, kMessageBoxOk, nullptr);
    FreePoolAndNull(&title);
    FreePoolAndNull(&text);
    return EFI_LOAD_ERROR;
  }
  auto earlier = &UserProfilePageRoot;
  auto forget = &ForgetUserProfilePage;
  if (earlier != nullptr && forget != nullptr) {
    if (ITEM_NODE *tree = earlier()) {
      DetachItemWidgets(tree);
      FreeItemTree(tree);
      forget();
    }
  }
  OpenUserProfilePage();
  ITEM_NODE *page = earlier != nullptr ? earlier() : nullptr;
  // Without a page there is nothing to run the loop for.
  if (page == nullptr) return EFI_NOT_READY;
  gProfileSerializer = serializer;
  return RunProfilePage(page);
}
