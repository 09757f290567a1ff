// The form browser check: a program that the firmware boots like an OS loader and that shows a formset of
// its own twice through the form browser 2 protocol, as a configuration tool would: when a call recommends a
// reset (a save inside setup), it resets the PC itself once its calls are done. It is never part of
// the flash image; the system test puts it on a disk as the removable-media boot file. Its lines on the
// debug console begin "VornSendForm: ".
#include <string_view>

#include "board/base/debug_console.h"
#include "board/testforms/test_formsets.h"
#include "engine/core/base/print.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/device_path.h"
#include "uefi/form_browser.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"
#include "uefi/system_table.h"

namespace {

constexpr UINTN kSendFormCalls = 2;

struct CheckDevicePath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
static_assert(sizeof(CheckDevicePath) == 24);

constexpr CheckDevicePath kCheckDevicePath = {{{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
                                               EfiGuid("7A3C91E4-0B5D-4F68-92A7-C4E1D83B6F05")},
                                              EndEntireDevicePathNode()};

void Say(std::string_view what, std::string_view detail = {}) {
  char line[96];
  UINTN length = 0;
  for (std::string_view part : {std::string_view("VornSendForm: "), what, detail}) {
    for (char c : part) {
      if (length < sizeof(line)) line[length++] = c;
    }
  }
  board::DebugConsoleLine(std::string_view(line, length));
}

void SayStatus(std::string_view what, EFI_STATUS status) {
  const CHAR8 *name = StatusName(status);
  Say(what, name != nullptr ? name : "an unnamed status");
}

EFI_STATUS ShowTwice(EFI_HII_DATABASE_PROTOCOL *database, EFI_FORM_BROWSER2_PROTOCOL *browser, bool *resetAsked) {
  PoolBuffer list;
  EFI_STATUS status = board::testforms::BuildPackageList(board::testforms::SecondFormSet(), &list);
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE handle = nullptr;
  status = gBS->InstallMultipleProtocolInterfaces(&handle, &gEfiDevicePathProtocolGuid,
                                                  const_cast<CheckDevicePath *>(&kCheckDevicePath), nullptr);
  if (EFI_ERROR(status)) return status;
  EFI_HII_HANDLE hii = nullptr;
  status =
      database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list.Data()), handle, &hii);
  SayStatus("published: ", status);
  EFI_STATUS first = status;
  for (UINTN call = 1; call <= kSendFormCalls && !EFI_ERROR(status); ++call) {
    char started[] = "call N";
    char returned[] = "call N returned: ";
    char request[] = "call N request: ";
    started[5] = returned[5] = request[5] = static_cast<char>('0' + call);
    Say(started);
    EFI_BROWSER_ACTION_REQUEST action = EFI_BROWSER_ACTION_REQUEST_NONE;
    status = browser->SendForm(browser, &hii, 1, nullptr, 0, nullptr, &action);
    SayStatus(returned, status);
    Say(request, action == EFI_BROWSER_ACTION_REQUEST_RESET  ? "reset"
                 : action == EFI_BROWSER_ACTION_REQUEST_NONE ? "none"
                                                             : "other");
    if (action == EFI_BROWSER_ACTION_REQUEST_RESET) *resetAsked = true;
    if (EFI_ERROR(status) && !EFI_ERROR(first)) first = status;
  }
  if (hii != nullptr) database->RemovePackageList(database, hii);
  gBS->UninstallMultipleProtocolInterfaces(handle, &gEfiDevicePathProtocolGuid,
                                           const_cast<CheckDevicePath *>(&kCheckDevicePath), nullptr);
  return first;
}

}  // namespace

EFI_STATUS VornImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  EFI_FORM_BROWSER2_PROTOCOL *browser = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&database));
  if (!EFI_ERROR(status)) {
    status = gBS->LocateProtocol(&gEfiFormBrowser2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&browser));
  }
  bool resetAsked = false;
  if (!EFI_ERROR(status)) status = ShowTwice(database, browser, &resetAsked);
  SayStatus("done: ", status);
  if (resetAsked) {
    Say("resetting, as the browser asked");
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  }
  return status;
}
