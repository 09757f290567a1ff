// The on-screen input panel of the board's pointer driver, as edit widgets ask for it. The overlay
// that shows it belongs to the front-end and may be absent from a build (weak, null address): the
// edit then simply goes on without a panel.
#pragma once

#include "uefi/base.h"

// Input panel modes an edit asks for.
inline constexpr UINT8 kInputPanelNone = 0;
inline constexpr UINT8 kInputPanelDecimal = 1;
inline constexpr UINT8 kInputPanelHex = 2;
inline constexpr UINT8 kInputPanelText = 3;

void ShowInputPanel(UINT8 mode) __attribute__((weak));
void HideInputPanel() __attribute__((weak));
// True while the user is pressing the overlay's box: a release outside the edit then belongs to it.
BOOLEAN InputPanelHoldsPointer() __attribute__((weak));

// Calls that do nothing when the build has no overlay.
inline void RequestInputPanel(UINT8 mode) {
  if (&ShowInputPanel != nullptr) ShowInputPanel(mode);
}
inline void ReleaseInputPanel() {
  if (&HideInputPanel != nullptr) HideInputPanel();
}
inline bool InputPanelKeepsPointer() {
  return &InputPanelHoldsPointer != nullptr && InputPanelHoldsPointer();
}
