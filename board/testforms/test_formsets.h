// The run-time test driver's formsets and how they are published: each is a forms package and its string
// package list, compiled from a menu description; a package list joins the two for the HII database.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "uefi/hii.h"

namespace board::testforms {

// One formset as the build compiled it.
struct TestFormSet {
  const char *Name;      // for the debug console
  const uint8_t *Forms;  // the forms package: its 4-byte header, then the IFR
  uintptr_t FormsSize;
  const uint8_t *StringList;  // a package list of string packages, one per language
  uintptr_t StringListSize;
};

// "Run-time Test Forms" as first published, and after its update (a second form, a new revision text).
const TestFormSet &FirstFormSet();
const TestFormSet &UpdatedFormSet();
// "Second Test Forms", with a clock row.
const TestFormSet &SecondFormSet();
// "Dialog Check": rows whose callback opens the post manager's dialogs (the dialog check's own).
const TestFormSet &DialogFormSet();
inline constexpr UINT16 kDialogMessageBoxQuestion = 0x2001;
inline constexpr UINT16 kDialogOptionsListQuestion = 0x2002;
inline constexpr UINT16 kDialogProgressBoxQuestion = 0x2003;

// The variable the first formset stores its setting in.
inline constexpr EFI_GUID kTestFormsVariableGuid = EfiGuid("4C7B2E19-8D36-4A5F-B1E0-7F29C6D8A354");
inline constexpr const char16_t *kTestFormsVariableName = u"VornTestForms";
inline constexpr UINTN kTestFormsVariableSize = 4;

// A package list of the formset's forms package and its string packages, under the string list's GUID.
// EFI_COMPROMISED_DATA when the compiled data does not hold together.
EFI_STATUS BuildPackageList(const TestFormSet &formSet, PoolBuffer *list);

// The configuration slots of a formset whose driver keeps no settings of its own (a plain UEFI
// variable, which the browser reads and writes itself, or none): no request is the driver's to answer.
EFI_STATUS EFIAPI ExtractNoSettings(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *Request,
                                    const CHAR16 **Progress, EFI_STRING *Results);
EFI_STATUS EFIAPI RouteNoSettings(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *Configuration,
                                  const CHAR16 **Progress);

}  // namespace board::testforms
