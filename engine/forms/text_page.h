// The text-mode setup application as the value code meets it: the page it shows, and the redraw and editing state
// that a change or a reload of values resets. Without that application (a build that leaves it out, or a
// graphical setup) there is no text page, and these do nothing.
#pragma once

#include "engine/core/pages/application_calls.h"
#include "uefi/base.h"

// The page the text-mode application shows; FALSE when no text page runs.
inline bool TextPageShown(UINT32 *page) {
  auto current = &GetCurrentTextPage;
  return current != nullptr && current(page) != FALSE;
}

// Asks the text page, when one is shown, to rebuild its screen.
inline void RedrawTextPage() {
  UINT32 page = 0;
  auto redraw = &RequestPageRedraw;
  if (redraw != nullptr && TextPageShown(&page)) redraw();
}

// A reload of values: the text page is rebuilt and its focused control leaves editing mode.
inline void ResetTextPageAfterReload() {
  UINT32 page = 0;
  if (!TextPageShown(&page)) return;
  RedrawTextPage();
  auto endEditing = &EndPageEditing;
  if (endEditing != nullptr) endEditing();
}
