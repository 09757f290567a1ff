// A row matches when scan code and character are the row's and the shift state satisfies the row's
// (MatchKeyShiftState ignores the valid bit; a wanted state of 0 matches only no shift key held).
#include "gui/frontend/hot_keys.h"

#include <cstring>

#include "engine/core/post/post_flow.h"
#include "frontend.h"
#include "gui/frontend/frontend_calls.h"
#include "uefi/console.h"

namespace {

// The engine calls a row as Handler(application, hot-key object, NULL); the front-end's handlers
// take nothing. A handler whose module this build lacks is reported as not handling the key.
template <void (*Handler)()>
EFI_STATUS RowHandler(VOID *, VOID *, VOID *) {
  auto handler = Handler;  // a copy, so that the test of a weak symbol is not folded away
  if (handler == nullptr) return EFI_UNSUPPORTED;
  handler();
  return EFI_SUCCESS;
}

// The rows whose keys the engine's text frame also shows with their help flag.
constexpr UINT64 kHelpKeyFlag = 1;

}  // namespace

void NoOpSlot() {}

HOT_KEY_ENTRY gHotKeyTable[kHotKeyTableRows] = {
    {SCAN_F3, 0, 0, RowHandler<ShowMyFavoritePage>, 0},
    {SCAN_F4, 0, 0, RowHandler<LedHotKey>, 0},
    {SCAN_F7, 0, 0, RowHandler<ToggleQvMode>, 0},
    {SCAN_F8, 0, 0, RowHandler<OnF8BootMenu>, 0},
    {SCAN_F9, 0, 0, RowHandler<OpenSearchPopup>, 0},
    {SCAN_F12, 0, 0, RowHandler<TakeScreenshot>, 0},
    {SCAN_F6, 0, 0, RowHandler<DFanHotKey>, 0},
    {SCAN_F10, 0, 0, RowHandler<SaveHotKey>, 0},
    {SCAN_F2, 0, 0, RowHandler<PreviousValuesHotKey>, kHelpKeyFlag},
    {SCAN_F5, 0, 0, RowHandler<OptimizedDefaultsHotKey>, kHelpKeyFlag},
    {SCAN_F1, 0, 0, RowHandler<GeneralHelpHotKey>, kHelpKeyFlag},
    {SCAN_ESC, 0, 0, RowHandler<ConfirmExitOnEsc>, 0},
    {SCAN_F11, 0, 0, RowHandler<NoOpSlot>, 0},
};

BOOLEAN DispatchHotKey(const KEY_RECORD *keyRecord) {
  if (keyRecord == nullptr) return FALSE;
  for (const HOT_KEY_ENTRY &row : gHotKeyTable) {
    if (keyRecord->ScanCode != row.ScanCode || keyRecord->UnicodeChar != row.UnicodeChar) continue;
    if (!MatchKeyShiftState(keyRecord->KeyShiftState, row.ShiftState)) continue;
    if (row.Handler != nullptr) row.Handler(nullptr, nullptr, nullptr);
  }
  return FALSE;
}
