// The IFR formset parser: one formset (the forms package of one package list) becomes pages,
// controls, variable stores and GUID-info records in the build buffers of the setup data. Controls
// point into the caller's copy of the forms package, which lives as long as the merged data.
#pragma once

#include "engine/forms/ifr/setup_data_builder.h"
#include "setup_data.h"

// One package list that holds forms (plus one for the root formset the merge makes).
struct FORMSET_ITEM {
  UINT8 *Package;  // pool copy of the first forms package (header, IFR, chain terminator); null: none
  EFI_HII_HANDLE HiiHandle;
  UINT16 Class;  // GUID extension code 3; 0 when absent
  UINTN Size;    // the package list's export size when it was read
  UINT8 State;   // kFormSetCovered once taken from the static data or parsed
  UINT16 SubClass;
  VOID *Reserved;
  BOOLEAN Counted;  // counted in "DynamicPageCount"
};
inline constexpr UINT8 kFormSetCovered = 1;

// The package header's 24-bit length, and its type.
UINT32 FormsPackageLength(const UINT8 *package);
UINT8 FormsPackageType(const UINT8 *package);
// A pool copy of a forms package of `length` bytes with the chain terminator behind it.
UINT8 *CopyFormsPackage(const UINT8 *package, UINTN length);

// While a driver's SendForm runs: the package lists it named and the formset it asked for. When
// it names one, the parser writes the index of the first page it brings to the top level for it
// into OpenedPage (while that still holds 0).
struct SEND_FORM_REQUEST {
  BOOLEAN Active;
  EFI_HII_HANDLE *Handles;
  UINTN HandleCount;
  BOOLEAN HasFormSetGuid;
  EFI_GUID FormSetGuid;
  UINT32 *OpenedPage;
};
extern SEND_FORM_REQUEST gSendFormRequest;

// REF entries already on the root page (page 0); the merge shares the count.
extern UINT32 gRootEntryCount;
inline constexpr UINT32 kRootEntriesBeforeGap = 7;  // the eighth entry is preceded by a second blank

// The formset GUIDs of the static pages, which tell covered formsets from new ones.
void SetStaticFormSetGuids(const EFI_GUID *guids, UINTN count);

// Parses one formset into the build buffers and marks the item parsed. EFI_UNSUPPORTED when the
// package is no forms package; EFI_ABORTED when the formset was skipped (its class GUID) or is the
// driver-health formset; EFI_INVALID_PARAMETER for a FORM_MAP too short for its method;
// EFI_OUT_OF_RESOURCES when the pool is exhausted (the item stays unparsed).
EFI_STATUS ParseFormSet(FORMSET_ITEM *item);
