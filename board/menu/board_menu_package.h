// The board's compiled menu as linked data: the forms package tools/menuc.py made from the menu description,
// its variable stores with their standard defaults, and the menu's string package list.
#pragma once

#include <cstdint>

#include "uefi/base.h"

// The forms package: its 4-byte package header, then the IFR of the board's one formset.
extern const uint8_t kBoardFormsPackage[];
extern const uintptr_t kBoardFormsPackageSize;

// The menu's string package list (list header, one string package per language, end package).
extern const uint8_t kBoardStringPackageList[];
extern const uintptr_t kBoardStringPackageListSize;

// The default-store images (NVAR records and their GUID table) of the standard and manufacturing defaults.
extern const uint8_t kBoardStdDefaults[];
extern const uintptr_t kBoardStdDefaultsSize;
extern const uint8_t kBoardMfgDefaults[];
extern const uintptr_t kBoardMfgDefaultsSize;

// One variable store of the formset, in declaration order.
struct BoardMenuStore {
  const char16_t *Name;
  EFI_GUID Guid;
  uint16_t VarStoreId;
  uint32_t Attributes;
  uint16_t Size;
  bool Routed;              // a buffer store reached through configuration routing, not a plain variable
  const uint8_t *Defaults;  // Size bytes: every question's standard default, zero elsewhere
};
extern const BoardMenuStore kBoardMenuStores[];
extern const uintptr_t kBoardMenuStoreCount;
