// What the screen layer's tests put in place of the engine's string services and shared globals, which live in
// modules these tests do not link: a glyph-width rule like the driver's font (8 pixels, 16 for East Asian
// characters, none for control characters), a string table per language, and the engine globals.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "uefi/base.h"

namespace screen_test {

// The string table behind HiiGetString and HiiSetStringForLanguage: (language, token) -> text.
struct StringTable {
  std::map<std::pair<std::u16string, UINT16>, std::u16string> Texts;
  std::map<std::u16string, UINT16> NextToken;   // per language; starts at 100
  std::vector<std::u16string> RefuseLanguages;  // languages whose SetString fails
  std::vector<std::u16string> RefuseNewIn;      // languages whose NewString fails too
};
StringTable &Strings();

// The engine's language list, in order; empty by default.
void SetLanguages(const std::vector<std::u16string> &codes);

// The hooks fired since the last reset, in order, and what a fired hook runs.
std::vector<UINT64> &FiredHooks();
void OnHook(UINT64 hookId, void (*action)());
// What the POST password hook reports: TRUE when a prompt covered the screen.
void SetPasswordPromptShown(bool shown);
// Calls of the Key#### list builder and of the progress-bar advance.
UINT64 KeyListBuilds();
UINT64 ProgressAdvances();

// Calls of the display-width function since the last reset, for the glyph-cache-free counting tests.
UINT64 DisplayWidthCalls();

// Puts the globals and the tables back to their load-time state.
void ResetNeighbours();

}  // namespace screen_test
