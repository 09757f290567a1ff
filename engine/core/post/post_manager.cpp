// The post manager protocol: the 18 slots other drivers call, the screen-information and POST
// hot-key protocols, the popup-provider hand-over and the status of the boot graphics table.
#include "protocols/post_manager.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/order_lists_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/popups/text_dialogs.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/boot/language_list.h"
#include "hooks.h"
#include "protocols/boot_password_policy.h"
#include "runtime/services.h"
#include "uefi/acpi.h"

namespace {

// The height of a line drawn on the logo screen.
constexpr UINTN kLogoLineHeight = 19;

// The one attribute that PrintPostMessageEx accepts; other values get EFI_UNSUPPORTED.
constexpr UINTN kPrintAttributeAtCursor = 1;

// Checked by the slots that put text or boxes on the console. ConOut can still be NULL when a
// driver calls early; the slot then answers EFI_NOT_READY instead of going through a null pointer.
bool HasConOut() {
  return gST != nullptr && gST->ConOut != nullptr;
}

// The hand-over items of the popup provider, in the order they are sent.
EFI_STATUS SendHandOver(POPUP_PROVIDER_PROTOCOL *provider) {
  // Static because the provider is handed the addresses of these two variables, not their values,
  // and the addresses stay valid after this function has returned.
  static const LANGUAGE_INFO *languageList = nullptr;
  static UINTN languageCount = 0;
  struct Item {
    UINTN Id;
    VOID *In;
    VOID *Out;
  };
  // The rows hold addresses, so the table can be built before the language list is fetched: the
  // provider sees the values that stand there when the loop runs.
  const Item items[] = {
      {POPUP_EXCHANGE_HII_HANDLE, &gEngineHiiHandle, nullptr},
      {POPUP_EXCHANGE_LANGUAGES, &languageList, &languageCount},
      {POPUP_EXCHANGE_GRAPHICS_OUTPUT, &gGraphicsOutput, nullptr},
      {POPUP_EXCHANGE_POST_STATUS, nullptr, &gPostStatus},
      {POPUP_EXCHANGE_LOGO_SCREEN_FLAG, nullptr, &gLogoState.QuietBoot},
      {POPUP_EXCHANGE_PROVIDER_WORD, nullptr, &gPopupProviderWord},
      {POPUP_EXCHANGE_BOOT_DISABLED_MARKER, nullptr, &gBootDisabledMarker},
      {POPUP_EXCHANGE_DRIVER_DISABLED_MARKER, nullptr, &gDriverDisabledMarker},
      {POPUP_EXCHANGE_BOOT_LOGO_TABLE, nullptr, &gBootLogoTable},
      {POPUP_EXCHANGE_BOOT_LOGO_TABLE_KEY, nullptr, &gBootLogoTableKey},
  };
  // Without this reset the count of an earlier call would remain when EngineLanguages is not
  // linked in.
  languageCount = 0;
  // The provider reads the records as they stand, name tokens included.
  if (EnsureLanguageNameTokens != nullptr) EnsureLanguageNameTokens();
  // Without a definition of EngineLanguages the provider gets a NULL list together with count 0.
  languageList = EngineLanguages != nullptr ? EngineLanguages(&languageCount) : nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  // A failing item does not stop the loop. Each round overwrites status, so the caller sees the
  // result of the last row, and LocatePopupProvider passes that on as its own.
  for (const Item &item : items) {
    status = provider->DataExchange(item.Id, kPopupExchangeToProvider, item.In, item.Out);
  }
  // Init comes after the exchange, so the shared data has been offered to the provider by the time
  // it starts.
  provider->Init(gImageHandle, gST);
  return status;
}

// The whole graphics screen, for a text message box drawn over the text POST screen.
struct ScreenCopy {
  // Pool memory owned by the copy. NULL means that nothing was saved, and RestoreWholeScreen then
  // does nothing.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Pixels = nullptr;
  UINTN Width = 0;
  UINTN Height = 0;
};

// Any failure (no graphics output, no memory, a failed read) gives an empty copy, so the message
// box still appears and merely leaves its area unrestored. A 1024 x 768 screen needs 1024 * 768 *
// 4 = 3,145,728 bytes.
ScreenCopy SaveWholeScreen() {
  ScreenCopy copy;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gGraphicsOutput;
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return copy;
  const UINTN width = gop->Mode->Info->HorizontalResolution;
  const UINTN height = gop->Mode->Info->VerticalResolution;
  auto *pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(
      EfiLibAllocatePool(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (pixels == nullptr) return copy;
  // The final 0 (Delta) tells Blt that the buffer holds exactly this rectangle, with rows of width
  // pixels and no gap between them.
  if (EFI_ERROR(gop->Blt(gop, pixels, EfiBltVideoToBltBuffer, 0, 0, 0, 0, width, height, 0))) {
    FreePoolAndNull(&pixels);
    return copy;
  }
  copy = {pixels, width, height};
  return copy;
}

// Releases the pixels even if the graphics output has gone in the meantime. The pointer is NULL
// afterwards, so a second call has no effect.
void RestoreWholeScreen(ScreenCopy *copy) {
  if (copy->Pixels == nullptr) return;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gGraphicsOutput;
  if (gop != nullptr) gop->Blt(gop, copy->Pixels, EfiBltBufferToVideo, 0, 0, 0, 0, copy->Width, copy->Height, 0);
  FreePoolAndNull(&copy->Pixels);
}

EFI_STATUS PrintAtArea(CHAR16 *message, BOOLEAN scrolling) {
  return PrintPostMessageText(message, scrolling);
}

// --- The slots ------------------------------------------------------------------------------

EFI_STATUS EFIAPI SlotRunPostFlow() {
  return RunPostFlow();
}

// The order of the checks decides which error a caller sees: a NULL message first, then no active
// POST screen, then no console. PrintPostMessageEx keeps the same order.
EFI_STATUS EFIAPI PrintPostMessage(CHAR16 *message) {
  if (message == nullptr) return EFI_INVALID_PARAMETER;
  if (!gPostScreenActive) return EFI_UNSUPPORTED;
  if (!HasConOut()) return EFI_NOT_READY;
  return PrintAtArea(message, 1);
}

EFI_STATUS EFIAPI PrintPostMessageEx(CHAR16 *message, UINTN attribute) {
  if (message == nullptr) return EFI_INVALID_PARAMETER;
  if (!gPostScreenActive) return EFI_UNSUPPORTED;
  if (!HasConOut()) return EFI_NOT_READY;
  if (attribute != kPrintAttributeAtCursor) return EFI_UNSUPPORTED;
  return PrintAtArea(message, 0);
}

// The provider's box wins when there is one; LocatePopupProvider also renews the shared data on
// the way. The screen is saved and restored here only on the text fallback path.
EFI_STATUS EFIAPI ShowMessageBox(CHAR16 *title, CHAR16 *message, UINT8 type, UINT8 *result) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (!EFI_ERROR(LocatePopupProvider())) return gPopupProvider->MessageBox(title, message, type, result);
  ScreenCopy saved;
  // The text POST screen lives in the frame buffer too: keep what lies under the box.
  if (gPostStatus == POST_STATUS_TEXT_SCREEN) saved = SaveWholeScreen();
  // Outside the text POST screen, saved is still empty here and the restore below is a no-op.
  const EFI_STATUS status = TextMessageBox(title, message, type, result);
  RestoreWholeScreen(&saved);
  return status;
}

// Turns the logo screen into the text POST screen. It works once per logo: with QuietBoot cleared,
// a second call returns EFI_UNSUPPORTED.
EFI_STATUS EFIAPI LeaveLogoScreen() {
  if (!gPostScreenActive || !gLogoState.QuietBoot) return EFI_UNSUPPORTED;
  LocateGraphicsOutput();
  if (gGraphicsOutput == nullptr) return EFI_UNSUPPORTED;
  // From here on DrawLogoString and FillScreenRect refuse to draw, so neither can paint over the
  // text that follows.
  gLogoState.QuietBoot = FALSE;
  ClearGraphicsScreen();
  // The logo has just been wiped, so the ACPI table must stop reporting it as displayed.
  ClearBootLogoStatus();
  // The clear went straight to the graphics screen, so all text rows are marked for output before
  // the flush. The range is inclusive: 25 rows give 0 to 24.
  MarkScreenRowsDirty(0, TextRows() - 1);
  FlushScreenBuffer();
  RefreshPostScreen();
  return EFI_SUCCESS;
}

// Positions count from zero: on an 80 x 25 screen, column 79 and row 24 are the last ones
// accepted. A refused position leaves the cursor where it was.
EFI_STATUS EFIAPI SetPostCursor(UINTN column, UINTN row) {
  if (column >= TextColumns() || row >= TextRows()) return EFI_UNSUPPORTED;
  gPostMessageArea.CursorColumn = column;
  gPostMessageArea.CursorRow = row;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPostCursor(UINTN *column, UINTN *row) {
  if (column == nullptr || row == nullptr) return EFI_INVALID_PARAMETER;
  // The stored cursor can lie outside the current text size, for example after a change to a
  // smaller mode. Only the reported value is limited: a stored column 90 on 80 columns is reported
  // as 79, and the record keeps 90.
  const UINT64 columns = TextColumns();
  const UINT64 rows = TextRows();
  *column = gPostMessageArea.CursorColumn < columns ? gPostMessageArea.CursorColumn : columns - 1;
  *row = gPostMessageArea.CursorRow < rows ? gPostMessageArea.CursorRow : rows - 1;
  return EFI_SUCCESS;
}

// Hands the bar to the popup provider if there is one. Otherwise it fills the gProgressBar record,
// which AdvanceProgressBar uses later; nothing is drawn yet.
EFI_STATUS EFIAPI InitProgressBar(UINTN x, UINTN y, UINTN width, UINTN height, UINTN steps) {
  if (!EFI_ERROR(LocatePopupProvider())) return gPopupProvider->InitProgressBar(x, y, width, height, steps);
  // A bar of no steps has no step width; the record stays as it was.
  if (steps == 0) return EFI_INVALID_PARAMETER;
  if (gProgressBar == nullptr) return EFI_OUT_OF_RESOURCES;
  constexpr UINTN kColourBytes = sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  // Background stays at the zeroed pixel, which is black; border and fill are set to light grey
  // below.
  auto *background = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocateZeroPool(kColourBytes));
  auto *border = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocateZeroPool(kColourBytes));
  auto *fill = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(EfiLibAllocateZeroPool(kColourBytes));
  // All three colours are allocated before the record is touched, so running out of memory leaves
  // an earlier bar intact. The ones that did succeed are released here.
  if (background == nullptr || border == nullptr || fill == nullptr) {
    FreePoolAndNull(&background);
    FreePoolAndNull(&border);
    FreePoolAndNull(&fill);
    return EFI_OUT_OF_RESOURCES;
  }
  constexpr UINT8 kLightGrey = 0xC0;
  *border = {kLightGrey, kLightGrey, kLightGrey, 0};
  *fill = {kLightGrey, kLightGrey, kLightGrey, 0};
  // A repeated call replaces the colours of the earlier one.
  FreePoolAndNull(&gProgressBar->Background);
  FreePoolAndNull(&gProgressBar->Border);
  FreePoolAndNull(&gProgressBar->Fill);
  // Integer division drops the remainder, and the stored width is step * steps so that the last
  // step ends exactly at the right edge. A width of 100 with 30 steps gives step 3 and a bar 90
  // pixels wide.
  const UINTN step = width / steps;
  gProgressBar->X = x;
  gProgressBar->Y = y;
  gProgressBar->Height = height;
  gProgressBar->Background = background;
  gProgressBar->Border = border;
  gProgressBar->Fill = fill;
  gProgressBar->Step = step;
  gProgressBar->Width = step * steps;
  gProgressBar->DrawnOnLogo = FALSE;
  gProgressBar->Initialised = TRUE;
  return EFI_SUCCESS;
}

// In the fallback path the bar needs a successful InitProgressBar first; until then the answer is
// EFI_UNSUPPORTED.
EFI_STATUS EFIAPI AdvanceProgressBar() {
  if (!EFI_ERROR(LocatePopupProvider())) return gPopupProvider->AdvanceProgressBar();
  if (gProgressBar == nullptr || !gProgressBar->Initialised) return EFI_UNSUPPORTED;
  DrawProgressBar();
  return EFI_SUCCESS;
}

UINT32 EFIAPI GetPostStatus() {
  return static_cast<UINT32>(gPostStatus);
}

EFI_STATUS EFIAPI ShowInfoBox(CHAR16 *title, CHAR16 *message, UINTN timeout, EFI_EVENT *timerEvent) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (!EFI_ERROR(LocatePopupProvider())) return gPopupProvider->InfoBox(title, message, timeout, timerEvent);
  return TextInfoBox(title, message, timeout, timerEvent);
}

// Only stores the value; text already on the screen is not redrawn.
EFI_STATUS EFIAPI SetPostMessageAttribute(UINT8 attribute) {
  gPostMessageArea.Attribute = attribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowOptionsList(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken, POPUP_MENU_ITEM *items,
                                  UINT16 count, UINT16 *selection) {
  // The list shows boot-option data, which exists only once the options are enumerated.
  if (!HasConOut() || gPostStatus < POST_STATUS_READY) return EFI_NOT_READY;
  if (!EFI_ERROR(LocatePopupProvider())) {
    return gPopupProvider->OptionsList(handle, titleToken, legendToken, items, count, selection);
  }
  return TextOptionsList(handle, titleToken, legendToken, items, count, selection);
}

EFI_STATUS EFIAPI ShowMessageBoxEx(CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINT32 colorStyle, UINT8 type,
                                   UINT16 *buttonTokens, UINT16 buttonCount, POPUP_KEY *closingKeys, UINT16 keyCount,
                                   UINT8 *result, POPUP_KEY *keyOut) {
  if (!HasConOut()) return EFI_NOT_READY;
  // The caller's own buttons need at least one button to lay the row out.
  if ((type & kMsgBoxButtonMask) == MSGBOX_TYPE_CUSTOM && (buttonTokens == nullptr || buttonCount == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  if (!EFI_ERROR(LocatePopupProvider())) {
    return gPopupProvider->MessageBoxEx(title, message, legend, colorStyle, type, buttonTokens, buttonCount,
                                        closingKeys, keyCount, result, keyOut);
  }
  return TextMessageBoxEx(title, message, legend, colorStyle, type, buttonTokens, buttonCount, closingKeys, keyCount,
                          result, keyOut);
}

EFI_STATUS EFIAPI ShowProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *legend, UINTN percent,
                                  VOID **handle, POPUP_KEY *keyOut) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (!EFI_ERROR(LocatePopupProvider())) {
    return gPopupProvider->ProgressBox(action, title, message, legend, percent, handle, keyOut);
  }
  return TextProgressBox(action, title, message, legend, percent, handle, keyOut);
}

EFI_STATUS EFIAPI GetPostMessageAttribute(UINT8 *attribute) {
  if (attribute == nullptr) return EFI_INVALID_PARAMETER;
  *attribute = gPostMessageArea.Attribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowFilteredTextEntryBox(EFI_HII_HANDLE handle, UINT16 titleToken, TEXT_INPUT_ITEM *items,
                                           UINT16 count, TEXT_ENTRY_FILTER filter) {
  if (!HasConOut()) return EFI_NOT_READY;
  if (!EFI_ERROR(LocatePopupProvider())) {
    return gPopupProvider->FilteredTextEntry(handle, titleToken, items, count, filter);
  }
  return TextFilteredEntryBox(handle, titleToken, items, count, filter);
}

EFI_STATUS EFIAPI ClearLogoStatus() {
  ClearBootLogoStatus();
  return EFI_SUCCESS;
}

// Runs the key hook at once instead of waiting for the timer, then reports what the globals hold.
// Both outputs are optional. With no setup request and pending flow 6 it returns EFI_SUCCESS and
// *bootFlow = 6; with neither, EFI_NOT_READY.
EFI_STATUS EFIAPI CheckPostHotKeysSlot(BOOLEAN *setupRequested, UINT32 *bootFlow) {
  HookProcessPostKeys(0, 0);
  if (setupRequested != nullptr) *setupRequested = gSetupRequested;
  if (bootFlow != nullptr) *bootFlow = gPendingBootFlow;
  return (!gSetupRequested && gPendingBootFlow == 0) ? EFI_NOT_READY : EFI_SUCCESS;
}

EFI_STATUS EFIAPI CancelPostKeyTimerSlot() {
  if (gPostKeyTimer != nullptr) {
    // The timer is stopped before its event is closed, and the pointer is cleared so that a
    // repeated call skips the closed event and still succeeds.
    gBS->SetTimer(gPostKeyTimer, TimerCancel, 0);
    gBS->CloseEvent(gPostKeyTimer);
    gPostKeyTimer = nullptr;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FreezeDriveSecuritySlot() {
  // The function is declared weak, so its address is NULL when no module defines it. The test must
  // come before the call.
  auto freeze = &FreezeDriveSecurity;
  if (freeze == nullptr) return EFI_UNSUPPORTED;
  return freeze();
}

// Filled by position, so the order of the functions must match the fields of the protocol
// structure.
POST_HOTKEY_PROTOCOL gPostHotKeyProtocol = {CheckPostHotKeysSlot, CancelPostKeyTimerSlot, FreezeDriveSecuritySlot};

}  // namespace

// Callers reach a function by its place in this table. Moving or removing an entry would send
// existing drivers to a different function.
POST_MANAGER_PROTOCOL gPostManagerProtocol = {
    SlotRunPostFlow,         PrintPostMessage,         PrintPostMessageEx, DrawLogoString,
    ShowMessageBox,          LeaveLogoScreen,          SetPostCursor,      GetPostCursor,
    InitProgressBar,         AdvanceProgressBar,       GetPostStatus,      ShowInfoBox,
    SetPostMessageAttribute, ShowOptionsList,          ShowMessageBoxEx,   ShowProgressBox,
    GetPostMessageAttribute, ShowFilteredTextEntryBox,
};

// Rows come before columns here, the reverse of the column, row order of the cursor slots.
SCREEN_INFO_PROTOCOL gScreenInfoProtocol = {ClearLogoStatus, kMaxTextRows, kMaxTextColumns};

// NULL while the protocol is not installed; InstallProtocolInterface creates a new handle when it
// is given NULL.
EFI_HANDLE gPostHotKeyHandle = nullptr;

// Renders one line of text to a bitmap and places it like a logo, so placement takes the same
// values as in DrawImageAt. It works only while the logo screen is up.
EFI_STATUS EFIAPI DrawLogoString(CHAR16 *text, UINTN x, UINTN y, UINTN placement, UINT32 foreground,
                                 UINT32 background) {
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  if (!HasConOut()) return EFI_NOT_READY;
  LocateGraphicsOutput();
  UINT64 width = 0;
  UINT64 height = 0;
  if (EFI_ERROR(LocateHiiProtocols()) || gGraphicsOutput == nullptr ||
      EFI_ERROR(GetScreenResolution(&width, &height)) || !gLogoState.QuietBoot) {
    return EFI_UNSUPPORTED;
  }
  // Tested after the screen checks, so an empty string still gets EFI_UNSUPPORTED when no logo
  // screen is shown.
  if (text[0] == 0) return EFI_SUCCESS;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *bitmap = nullptr;
  UINTN lineWidth = 0;
  UINTN stride = 0;
  UINTN lineHeight = 0;
  EFI_STATUS status = RenderStringImage(text, foreground, background, &lineWidth, &bitmap, &stride, &lineHeight);
  if (EFI_ERROR(status)) return status;
  // Never more rows than the font rendered.
  const UINTN rows = lineHeight < kLogoLineHeight ? lineHeight : kLogoLineHeight;
  // lineWidth is what gets drawn, stride the distance between bitmap rows in pixels. If the two
  // differ, passing lineWidth for both would shear the text.
  DrawImageAt(bitmap, placement, lineWidth, rows, static_cast<INT64>(x), static_cast<INT64>(y), stride);
  FreePoolAndNull(&bitmap);
  return status;
}

// The pointer is looked up once and kept, but the hand-over is repeated on each call, so the
// provider is offered the current state before it is used. An error from here sends the slots to
// their text versions.
EFI_STATUS LocatePopupProvider() {
  if (gPopupProvider == nullptr) {
    const EFI_STATUS status =
        gBS->LocateProtocol(&gPopupProviderProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gPopupProvider));
    if (EFI_ERROR(status)) {
      // Kept NULL after a failed lookup, so the next call searches again and finds a provider that
      // was installed later.
      gPopupProvider = nullptr;
      return status;
    }
  }
  return SendHandOver(gPopupProvider);
}

// Publishes the hot-key protocol and then looks up the boot password policy. The returned status
// is that of the policy lookup.
EFI_STATUS InstallPostHotKeyProtocol() {
  gBS->InstallProtocolInterface(&gPostHotKeyHandle, const_cast<EFI_GUID *>(&gPostHotKeyProtocolGuid),
                                EFI_NATIVE_INTERFACE, &gPostHotKeyProtocol);
  VOID *policy = nullptr;
  const EFI_STATUS status =
      gBS->LocateProtocol(const_cast<EFI_GUID *>(&gBootPasswordPolicyProtocolGuid), nullptr, &policy);
  // NULL stands for no policy; the pointer is never left over from an earlier lookup.
  gBootPasswordPolicy = EFI_ERROR(status) ? nullptr : static_cast<const UINT8 *>(policy);
  return status;
}

void UninstallPostHotKeyProtocol() {
  if (gPostHotKeyHandle == nullptr) return;
  gBS->UninstallProtocolInterface(gPostHotKeyHandle, const_cast<EFI_GUID *>(&gPostHotKeyProtocolGuid),
                                  &gPostHotKeyProtocol);
  // Cleared so that a second call returns early and a later install starts with a new handle.
  gPostHotKeyHandle = nullptr;
}
