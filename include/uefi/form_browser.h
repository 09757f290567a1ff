// The form browser 2 protocol: show formsets to the user (SendForm) and let a driver's callback
// read or change the browser's uncommitted values (BrowserCallback).
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

inline constexpr EFI_GUID gEfiFormBrowser2ProtocolGuid = EfiGuid("B9D4C360-BCFB-4F9B-9298-53C136982258");

// The part of the screen the browser may use.
struct EFI_SCREEN_DESCRIPTOR {
  UINTN LeftColumn;
  UINTN RightColumn;
  UINTN TopRow;
  UINTN BottomRow;
};
static_assert(sizeof(EFI_SCREEN_DESCRIPTOR) == 32);

struct EFI_FORM_BROWSER2_PROTOCOL;

// FormSetGuid NULL shows the first formset of the first handle; FormId 0 its first form.
typedef EFI_STATUS(EFIAPI *EFI_SEND_FORM2)(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handle,
                                           UINTN HandleCount, EFI_GUID *FormSetGuid, EFI_FORM_ID FormId,
                                           const EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                                           EFI_BROWSER_ACTION_REQUEST *ActionRequest);
// ResultsDataSize is in bytes; with RetrieveData the browser writes its current values for the
// named store into ResultsData (a configuration string), else it takes them from there.
typedef EFI_STATUS(EFIAPI *EFI_BROWSER_CALLBACK2)(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                                  EFI_STRING ResultsData, BOOLEAN RetrieveData,
                                                  const EFI_GUID *VariableGuid, const CHAR16 *VariableName);

struct EFI_FORM_BROWSER2_PROTOCOL {
  EFI_SEND_FORM2 SendForm;
  EFI_BROWSER_CALLBACK2 BrowserCallback;
};
static_assert(sizeof(EFI_FORM_BROWSER2_PROTOCOL) == 16);
