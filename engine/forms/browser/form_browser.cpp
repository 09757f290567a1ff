// SendForm, BrowserCallback and the form-level apply and discard.
#include "engine/forms/browser/form_browser.h"

#include <cstring>

#include "engine/core/base/config_hex.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_state_calls.h"
#include "engine/core/screen/post_screen.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/ifr/hii_access.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/ifr/setup_data_builder.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/storage.h"
#include "frontend.h"
#include "protocols/post_manager.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "uefi/console.h"

EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol = {SendForm, BrowserCallback};
BOOLEAN gFormDiscardFlag;
UINT32 gSendFormPageIndex = 0;

namespace {

GrowBuffer gVisitedPages(50 * sizeof(UINT32));

// The neighbouring modules are linked weakly: each call below says what happens without them.
VARIABLE_CACHE_ENTRY *WorkingCache() {
  return &gVariableCache != nullptr ? gVariableCache : nullptr;
}

// Form-level apply and discard read the working cache and storage.
bool CanCopyQuestions() {
  return GetCachedValue != nullptr && CopyCacheBytes != nullptr;
}

// Variables whose cached form is not their stored form: the language (a position in the language
// list) and the three orders (with markers for disabled entries). Their own save turns them back,
// so a form-level copy of raw bytes passes over them.
bool HasCachedForm(UINT32 varIndex) {
  return varIndex == kVarLanguage || varIndex == kVarBootOrder || varIndex == kVarLegacyDevOrder ||
         varIndex == kVarDriverOrder;
}

void ShowNestedSendFormBox() {
  POST_MANAGER_PROTOCOL *postManager = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&postManager))) ||
      postManager == nullptr || postManager->ShowMessageBox == nullptr) {
    return;
  }
  CHAR16 title[] = u"SendForm Unsupported";
  CHAR16 text[] = u"SendForm Not suppored Nestedly or from Valid Setup Context!";
  UINT8 answer = 0;
  postManager->ShowMessageBox(title, text, MSGBOX_TYPE_OK, &answer);
}

// The handles of the request that hold a forms package beginning with FORM_SET, in order.
EFI_STATUS CollectRequestHandles(EFI_HII_HANDLE *handles, UINTN count) {
  gSendFormRequest.Handles = static_cast<EFI_HII_HANDLE *>(EfiLibAllocateZeroPool(count * sizeof(EFI_HII_HANDLE)));
  if (gSendFormRequest.Handles == nullptr) return EFI_OUT_OF_RESOURCES;
  gSendFormRequest.HandleCount = 0;
  for (UINTN at = 0; at < count; ++at) {
    UINT8 *package = GetFormsPackage(handles[at], nullptr, nullptr);
    if (package == nullptr) continue;
    FreePoolAndNull(&package);
    gSendFormRequest.Handles[gSendFormRequest.HandleCount++] = handles[at];
  }
  return EFI_SUCCESS;
}

void EndSendFormRequest() {
  FreePoolAndNull(&gSendFormRequest.Handles);
  gSendFormRequest = {};
  gSendFormPageIndex = 0;
  ClearPackageNotifications();
  if (FreeNvramSnapshot != nullptr) FreeNvramSnapshot();
}

// --- BrowserCallback --------------------------------------------------------------------------

// The store a driver names: by GUID and name (buffer stores only), else the store of the question
// whose callback is in progress.
EFI_STATUS SelectCallbackVariable(const EFI_GUID *guid, const CHAR16 *name, UINT32 *varIndex) {
  EFI_HII_HANDLE callbackHandle = nullptr;
  UINT32 callbackVariable = 0;
  const BOOLEAN haveContext = GetCallbackContext(&callbackHandle, &callbackVariable);
  if (guid == nullptr) {
    if (!haveContext) return EFI_NOT_FOUND;
    *varIndex = callbackVariable;
  } else {
    if (name == nullptr) return EFI_NOT_FOUND;
    bool found = false;
    for (UINT32 index = 0; index < GetVariableCount(); ++index) {
      const VARIABLE_INFO *record = GetVariableInfo(index);
      if ((record->Flags & (kVariableFlagEfiStore | kVariableFlagNameValue)) != 0) continue;
      if (!(GuidBytesEqual(&record->VendorGuid, guid)) || StrnCmp(record->Name, name, kVariableNameChars) != 0)
        continue;
      *varIndex = index;
      found = true;
      if (haveContext && record->HiiHandle == callbackHandle) break;
    }
    if (!found) return EFI_NOT_FOUND;
  }
  const VARIABLE_INFO *record = GetVariableInfo(*varIndex);
  if (record == nullptr) return EFI_NOT_FOUND;
  if ((record->Flags & kVariableFlagEfiStore) != 0) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

// Appends text to a pool string (a new one when *string is null).
bool AppendText(CHAR16 **string, const CHAR16 *text) {
  const UINTN have = *string != nullptr ? StrLen(*string) : 0;
  const UINTN more = StrLen(text);
  auto *joined = static_cast<CHAR16 *>(ReallocateZeroPool(*string, *string != nullptr ? (have + 1) * sizeof(CHAR16) : 0,
                                                          (have + more + 1) * sizeof(CHAR16)));
  if (joined == nullptr) return false;
  std::memcpy(joined + have, text, more * sizeof(CHAR16));
  *string = joined;
  return true;
}

EFI_STATUS RetrieveStore(const CHAR16 *header, const UINT8 *copy, UINTN size, UINTN *resultsSize, EFI_STRING results) {
  EFI_HII_CONFIG_ROUTING_PROTOCOL *routing = LocateHiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;
  CHAR16 *request = nullptr;
  CHAR16 range[48];
  SPrintUnbounded(range, u"&OFFSET=0&WIDTH=%lx", static_cast<UINT64>(size));
  if (!AppendText(&request, header) || !AppendText(&request, range)) {
    FreePoolAndNull(&request);
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STRING config = nullptr;
  const CHAR16 *progress = nullptr;
  EFI_STATUS status = routing->BlockToConfig(routing, request, copy, size, &config, &progress);
  FreePoolAndNull(&request);
  if (EFI_ERROR(status)) return status;
  if (config == nullptr) return EFI_NOT_FOUND;
  // The answer is what follows the header and its '&'.
  const UINTN headerLength = StrLen(header);
  const CHAR16 *answer = config;
  if (StrnCmp(config, header, headerLength) == 0) {
    answer = config + headerLength;
    if (*answer == u'&') ++answer;
  }
  const UINTN needed = (StrLen(answer) + 1) * sizeof(CHAR16);
  if (*resultsSize < needed) {
    status = EFI_BUFFER_TOO_SMALL;
  } else {
    std::memcpy(results, answer, needed);
    status = EFI_SUCCESS;
  }
  *resultsSize = needed;
  FreePoolAndNull(&config);
  return status;
}

// The hex number behind "KEY=" up to the next '&' (at most 8 bytes).
bool ReadHexField(const CHAR16 *text, const CHAR16 *end, UINT64 *value) {
  UINT8 bytes[8] = {};
  UINTN length = sizeof(bytes);
  UINTN digits = 0;
  if (EFI_ERROR(HexStringToBuf(bytes, &length, text, &digits)) || digits == 0 || text + digits > end) return false;
  *value = 0;
  for (UINTN at = 0; at < length; ++at) *value |= static_cast<UINT64>(bytes[at]) << (8 * at);
  return true;
}

const CHAR16 *FindKey(const CHAR16 *from, const CHAR16 *end, const CHAR16 *key) {
  const UINTN keyLength = StrLen(key);
  for (const CHAR16 *at = from; at + keyLength <= end; ++at) {
    if (StrnCmp(at, key, keyLength) == 0) return at + keyLength;
  }
  return nullptr;
}

// Applies the "OFFSET=&WIDTH=&VALUE=" blocks of a driver's results to the cached copy. Every
// block must lie inside the copy, or nothing is applied.
EFI_STATUS ApplyResults(const CHAR16 *results, UINTN resultsSize, UINT8 *copy, UINTN size) {
  const UINTN characters = resultsSize / sizeof(CHAR16);
  UINTN length = 0;
  while (length < characters && results[length] != 0) ++length;
  const CHAR16 *end = results + length;
  GrowBuffer staged(size);
  if (!staged.Append(copy, size)) return EFI_OUT_OF_RESOURCES;
  bool any = false;
  for (const CHAR16 *at = results; at < end;) {
    const CHAR16 *width = FindKey(at, end, u"WIDTH=");
    if (width == nullptr) break;
    const CHAR16 *offsetKey = FindKey(at, width, u"OFFSET=");
    const CHAR16 *value = FindKey(width, end, u"VALUE=");
    if (value == nullptr) return EFI_INVALID_PARAMETER;
    UINT64 offset = 0;
    UINT64 bytes = 0;
    if ((offsetKey != nullptr && !ReadHexField(offsetKey, width, &offset)) || !ReadHexField(width, value, &bytes)) {
      return EFI_INVALID_PARAMETER;
    }
    if (offset > size || bytes > size - offset) return EFI_INVALID_PARAMETER;
    UINTN decoded = static_cast<UINTN>(bytes);
    UINTN digits = 0;
    GrowBuffer block(decoded + 1);
    if (!block.Append(nullptr, decoded + 1)) return EFI_OUT_OF_RESOURCES;
    if (EFI_ERROR(HexStringToBuf(block.Data(), &decoded, value, &digits)) || value + digits > end) {
      return EFI_INVALID_PARAMETER;
    }
    std::memset(staged.Data() + offset, 0, static_cast<UINTN>(bytes));
    std::memcpy(staged.Data() + offset, block.Data(), decoded < bytes ? decoded : static_cast<UINTN>(bytes));
    any = true;
    at = value + digits;
  }
  if (!any) return EFI_INVALID_PARAMETER;
  std::memcpy(copy, staged.Data(), size);
  return EFI_SUCCESS;
}

// --- Form-level apply and discard -----------------------------------------------------------

struct PageStep {
  UINT32 Page;
  UINT32 Control;
};

// Visits every question of a page and of the pages its REFs lead to (depth first, each page
// once), without recursion. `visit`(control) returns a status; the first failure is kept.
template <typename Visit>
EFI_STATUS WalkFormQuestions(UINT32 pageIndex, Visit visit) {
  GrowBuffer stack(16 * sizeof(PageStep));
  MarkPageVisited(pageIndex);
  const PageStep first = {pageIndex, 0};
  if (!stack.Append(&first, sizeof(first))) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS firstFailure = EFI_SUCCESS;
  while (stack.Size() != 0) {
    auto *top = reinterpret_cast<PageStep *>(stack.Data() + stack.Size() - sizeof(PageStep));
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(top->Page, top->Control, &control))) {
      stack.Shrink(sizeof(PageStep));
      continue;
    }
    ++top->Control;
    if (control->ControlType == kControlTypeRef || control->ControlType == kControlTypeStaticLink) {
      const UINT32 dest = control->DestPage;
      if (dest != kNoDestPage && dest < GetPageCount() && !IsPageVisited(dest)) {
        MarkPageVisited(dest);
        const PageStep next = {dest, 0};
        if (!stack.Append(&next, sizeof(next))) return EFI_OUT_OF_RESOURCES;
      }
      continue;
    }
    if (control->QuestionOpcode == nullptr || HasCachedForm(control->VarIndex)) continue;
    const EFI_STATUS status = visit(control);
    if (status == EFI_OUT_OF_RESOURCES) return status;
    if (EFI_ERROR(status) && !EFI_ERROR(firstFailure)) firstFailure = status;
  }
  return firstFailure;
}

// The stored image of a question's variable, with the question's offset and width inside it.
struct StoredQuestion {
  PoolBuffer Image;
  UINT16 Offset = 0;
  UINT16 Width = 0;
};

bool ReadStoredQuestion(CONTROL_INFO *control, StoredQuestion *stored) {
  UINTN size = 0;
  VOID *image = GetVariableFromStorage(control->VarIndex, &size);
  if (image == nullptr) return false;
  stored->Image = PoolBuffer::Adopt(image, size);
  stored->Offset = GetControlStorageOffset(control);
  stored->Width = GetControlStorageWidth(control);
  // A question that does not fit the stored variable has nothing to copy.
  return stored->Width != 0 && static_cast<UINTN>(stored->Offset) + stored->Width <= size;
}

EFI_STATUS SubmitQuestion(CONTROL_INFO *control) {
  VARIABLE_INFO *variable = GetVariableInfo(control->VarIndex);
  StoredQuestion stored;
  if (variable == nullptr || !ReadStoredQuestion(control, &stored)) return EFI_SUCCESS;
  PoolBuffer bytes = PoolBuffer::Allocate(stored.Width);
  if (!bytes) return EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(GetCachedValue(control->VarIndex, stored.Offset, stored.Width, bytes.Data(), FALSE))) {
    return EFI_SUCCESS;
  }
  std::memcpy(stored.Image.Data() + stored.Offset, bytes.Data(), stored.Width);
  if ((variable->Flags & kVariableFlagNoWriteBack) != 0) return EFI_SUCCESS;
  if (IsPlainVariableStore(control->VarIndex, *variable)) {
    const UINT32 attributes = variable->Attributes != 0 ? variable->Attributes : kDefaultVariableAttributes;
    return gRT->SetVariable(variable->Name, &variable->VendorGuid, attributes, stored.Image.Size(),
                            stored.Image.Data());
  }
  return RouteVariableConfig(variable, stored.Image.Data(), stored.Image.Size());
}

EFI_STATUS DiscardQuestion(CONTROL_INFO *control) {
  StoredQuestion stored;
  if (!ReadStoredQuestion(control, &stored)) return EFI_SUCCESS;
  return CopyCacheBytes(1, WorkingCache(), control->VarIndex, stored.Offset, stored.Width,
                        stored.Image.Data() + stored.Offset);
}

// A save inside SendForm makes a reset due; the caller learns of it from its action request and
// decides itself, since resetting here would take its return away. Without a request pointer the
// caller asked for no recommendation, and the stored settings take effect at its next reset.
void HandOverPendingReset(EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (ActionRequest != nullptr) {
    *ActionRequest = gResetRequired ? EFI_BROWSER_ACTION_REQUEST_RESET : EFI_BROWSER_ACTION_REQUEST_NONE;
  }
  gResetRequired = FALSE;
}

}  // namespace

void UninstallOtherFormBrowsers() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiFormBrowser2ProtocolGuid, nullptr, &count, &handles))) return;
  VOID *interface = nullptr;
  if (count != 0 && !EFI_ERROR(gBS->LocateProtocol(&gEfiFormBrowser2ProtocolGuid, nullptr, &interface))) {
    gBS->UninstallProtocolInterface(handles[0], &gEfiFormBrowser2ProtocolGuid, interface);
  }
  gBS->FreePool(handles);
}

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount,
                           EFI_GUID *FormSetGuid, EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  (void)This;
  (void)FormId;
  (void)ScreenDimensions;
  const bool textSetup = IsTextSetupApplicationActive != nullptr && IsTextSetupApplicationActive();
  if (textSetup || gInSetup) {
    ShowNestedSendFormBox();
    return EFI_UNSUPPORTED;
  }
  if (Handles == nullptr || HandleCount == 0) return EFI_INVALID_PARAMETER;
  if (!gPostGraphicsStarted) {
    InitPostScreen();
    InitPostGraphics();
  }

  gSendFormRequest = {};
  gSendFormRequest.Active = TRUE;
  gSendFormPageIndex = 0;
  if (FormSetGuid != nullptr) {
    gSendFormRequest.HasFormSetGuid = TRUE;
    gSendFormRequest.FormSetGuid = *FormSetGuid;
    gSendFormRequest.OpenedPage = &gSendFormPageIndex;
  }
  EFI_STATUS status = CollectRequestHandles(Handles, HandleCount);
  if (EFI_ERROR(status) || gSendFormRequest.HandleCount == 0) {
    EndSendFormRequest();
    return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
  }

  if (WorkingCache() == nullptr && BuildVariableCache != nullptr) {
    if (FreeNvramSnapshot != nullptr) FreeNvramSnapshot();
    BuildVariableCache(&gVariableCache, nullptr);
  }
  // Setup runs at application level whatever the caller's level; the caller gets its own back.
  const EFI_TPL callerTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  UpdateVersionStrings();
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, FALSE);
  if (gPostKeyTimer != nullptr && !EFI_ERROR(gBS->CloseEvent(gPostKeyTimer))) gPostKeyTimer = nullptr;
  const BOOLEAN postScreenActive = gPostScreenActive;
  gResetLeftToCaller = TRUE;
  status = EnterGraphicalSetup();
  gResetLeftToCaller = FALSE;
  gPostScreenActive = postScreenActive;
  HandOverPendingReset(ActionRequest);
  if (callerTpl > TPL_APPLICATION) gBS->RaiseTPL(callerTpl);
  EndSendFormRequest();
  return status;
}

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                  EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                  const CHAR16 *VariableName) {
  (void)This;
  if (!IsDriverCallbackInProgress()) return EFI_UNSUPPORTED;
  if (CopyCachedVariable == nullptr || SetCachedValue == nullptr) return EFI_UNSUPPORTED;
  if (ResultsDataSize == nullptr || (*ResultsDataSize != 0 && ResultsData == nullptr)) return EFI_INVALID_PARAMETER;
  UINT32 varIndex = 0;
  EFI_STATUS status = SelectCallbackVariable(VariableGuid, VariableName, &varIndex);
  if (EFI_ERROR(status)) return status;
  VARIABLE_INFO *variable = GetVariableInfo(varIndex);

  UINTN size = 0;
  VOID *cached = CopyCachedVariable(varIndex, &size);
  if (cached == nullptr) return EFI_SUCCESS;
  PoolBuffer copy = PoolBuffer::Adopt(cached, size);
  if ((variable->Flags & kVariableFlagNameValue) != 0) return EFI_UNSUPPORTED;
  CHAR16 *header = nullptr;
  UINTN headerLength = 0;
  status = GetConfigHeader(variable, &header, &headerLength);
  if (EFI_ERROR(status) || header == nullptr) return EFI_ERROR(status) ? status : EFI_NOT_FOUND;

  if (RetrieveData) {
    status = RetrieveStore(header, copy.Data(), copy.Size(), ResultsDataSize, ResultsData);
  } else {
    status = ApplyResults(ResultsData, *ResultsDataSize, copy.Data(), copy.Size());
    // The legacy order is edited for one boot option, which must still be there.
    if (!EFI_ERROR(status) && varIndex == kVarLegacyDevOrder &&
        (RefreshCurrentLegacyOption == nullptr || !RefreshCurrentLegacyOption())) {
      status = EFI_NOT_FOUND;
    }
    if (!EFI_ERROR(status)) status = SetCachedValue(varIndex, 0, copy.Size(), copy.Data());
  }
  FreePoolAndNull(&header);
  return status;
}

EFI_STATUS SubmitForm(UINT32 PageIndex) {
  if (!CanCopyQuestions()) return EFI_NOT_READY;
  return WalkFormQuestions(PageIndex, SubmitQuestion);
}

EFI_STATUS DiscardForm(UINT32 PageIndex) {
  if (!CanCopyQuestions()) return EFI_NOT_READY;
  return WalkFormQuestions(PageIndex, DiscardQuestion);
}

BOOLEAN IsPageVisited(UINT32 PageIndex) {
  const auto *pages = reinterpret_cast<const UINT32 *>(gVisitedPages.Data());
  const UINTN count = gVisitedPages.Size() / sizeof(UINT32);
  for (UINTN at = 0; at < count; ++at) {
    if (pages[at] == PageIndex) return TRUE;
  }
  return FALSE;
}

void MarkPageVisited(UINT32 PageIndex) {
  if (!IsPageVisited(PageIndex)) gVisitedPages.Append(&PageIndex, sizeof(PageIndex));
}

void ClearVisitedPages() {
  gVisitedPages.Free();
}
