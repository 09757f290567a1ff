// The dialog check: a program that the firmware boots like an OS loader and that opens, one after the other,
// every dialog the post manager offers another driver: message boxes of each kind, a timed info box, the
// option list, the extended message box with the caller's buttons, the progress box and the filtered text
// entry. Before each dialog it says "VornDialogs: ready <name>" and waits for a key, so that a test can look
// at the screen first; what each dialog answered (status and out-values) follows as
// "VornDialogs: <status> <name> <detail>". Then it shows a formset of its own through SendForm, whose rows open
// the message box, the option list and the progress box from the program's callback while the graphical setup
// runs ("gui ..." lines). It is never part of the flash image: the system test puts it on a disk as the
// removable-media boot file.
#include <string_view>

#include "board/base/debug_console.h"
#include "board/testforms/test_formsets.h"
#include "engine/core/base/print.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/console.h"
#include "uefi/device_path.h"
#include "uefi/form_browser.h"
#include "uefi/hii.h"
#include "uefi/ifr.h"
#include "uefi/system_table.h"

namespace {

constexpr UINTN kLineLength = 120;
constexpr UINTN kInfoBoxSeconds = 2;
constexpr UINTN kDigitsMax = 4;
constexpr UINTN kSecretMax = 8;
// Engine strings that every caller may rely on: the button texts.
constexpr UINT16 kStrYes = 58;
constexpr UINT16 kStrNo = 59;
constexpr UINT16 kStrCancel = 57;
constexpr UINT16 kNoLegend = 0xFFFF;

struct CheckDevicePath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
static_assert(sizeof(CheckDevicePath) == 24);

constexpr CheckDevicePath kCheckDevicePath = {{{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
                                               EfiGuid("3E6C0A95-71B2-4D8F-A4E3-92C5D70B1F68")},
                                              EndEntireDevicePathNode()};

// A decimal number for a debug-console line.
struct Number {
  UINT64 Value;
};

// One debug-console line, cut to kLineLength; it goes out when the line object ends.
class Line {
 public:
  Line() { *this << "VornDialogs: "; }
  Line(const Line &) = delete;
  Line &operator=(const Line &) = delete;
  ~Line() { board::DebugConsoleLine(std::string_view(text_, length_)); }

  Line &operator<<(std::string_view text) {
    for (char c : text) Put(c);
    return *this;
  }
  Line &operator<<(Number number) {
    char digits[20];
    UINTN count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number.Value % 10);
      number.Value /= 10;
    } while (number.Value != 0 && count < sizeof(digits));
    while (count > 0) Put(digits[--count]);
    return *this;
  }
  Line &operator<<(const CHAR16 *text) {
    for (; text != nullptr && *text != 0; ++text) Put(*text < 0x80 ? static_cast<char>(*text) : '?');
    return *this;
  }
  Line &Status(EFI_STATUS status) {
    const CHAR8 *name = StatusName(status);
    return *this << std::string_view(name != nullptr ? name : "an unnamed status");
  }

 private:
  void Put(char c) {
    if (length_ < kLineLength) text_[length_++] = c;
  }
  char text_[kLineLength];
  UINTN length_ = 0;
};

void WaitForKeyPress() {
  UINTN index = 0;
  gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index);
}

// The test's go-ahead: one key, taken from the queue so that the dialog never sees it.
void WaitForGo(std::string_view name) {
  Line() << "ready " << name;
  EFI_INPUT_KEY key = {};
  for (;;) {
    WaitForKeyPress();
    if (!EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) return;
  }
}

bool SameText(const CHAR16 *a, const CHAR16 *b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The strings that the list and the entry box take from the caller's own package.
struct CallerStrings {
  EFI_STRING_ID ListTitle = 0;
  EFI_STRING_ID Items[4] = {};
  EFI_STRING_ID EntryTitle = 0;
  EFI_STRING_ID DigitsPrompt = 0;
  EFI_STRING_ID SecretPrompt = 0;
};

EFI_STATUS AddCallerStrings(EFI_HII_STRING_PROTOCOL *strings, EFI_HII_HANDLE hii, CallerStrings *ids) {
  const struct {
    const CHAR16 *Text;
    EFI_STRING_ID *Id;
  } wanted[] = {
      {u"Choose a Boot Image", &ids->ListTitle}, {u"Hidden Image", &ids->Items[0]},
      {u"Recovery Image", &ids->Items[1]},       {u"Locked Image", &ids->Items[2]},
      {u"Factory Image", &ids->Items[3]},        {u"Enter the Service Code", &ids->EntryTitle},
      {u"Service number", &ids->DigitsPrompt},   {u"Service password", &ids->SecretPrompt},
  };
  for (const auto &string : wanted) {
    const EFI_STATUS status = strings->NewString(strings, hii, string.Id, "en-US", nullptr, string.Text, nullptr);
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

CHAR16 *Text(const CHAR16 *text) {
  return const_cast<CHAR16 *>(text);
}

void MessageBoxes(POST_MANAGER_PROTOCOL *post) {
  const struct {
    std::string_view Name;
    UINT8 Type;
    const CHAR16 *Message;
  } boxes[] = {
      {"message box ok", MSGBOX_TYPE_OK, u"The update image was checked."},
      {"message box ok cancel", MSGBOX_TYPE_OK_CANCEL, u"Write the update image now?"},
      {"message box yes no", MSGBOX_TYPE_YES_NO, u"Keep the current settings?"},
      {"message box plain", MSGBOX_TYPE_NONE, u"Only Esc closes this box."},
      {"message box custom without buttons", MSGBOX_TYPE_CUSTOM, u"No buttons were given for this box."},
  };
  for (const auto &box : boxes) {
    WaitForGo(box.Name);
    UINT8 result = kMsgBoxResultNone;
    const EFI_STATUS status = post->ShowMessageBox(Text(u"Dialog Check"), Text(box.Message), box.Type, &result);
    Line().Status(status) << " " << box.Name << " result " << Number{result};
  }
}

// The box stays while the program goes on; its timer takes it away.
void InfoBox(POST_MANAGER_PROTOCOL *post) {
  WaitForGo("info box");
  EFI_EVENT timer = nullptr;
  const EFI_STATUS status =
      post->ShowInfoBox(Text(u"Dialog Check"), Text(u"Preparing the update..."), kInfoBoxSeconds, &timer);
  Line().Status(status) << " info box timer " << (timer != nullptr ? "set" : "none");
}

// A hidden entry, two that can be chosen around one that cannot: the list starts on the second.
void OptionsList(POST_MANAGER_PROTOCOL *post, EFI_HII_HANDLE hii, const CallerStrings &ids) {
  WaitForGo("options list");
  POPUP_MENU_ITEM items[4] = {};
  const UINT8 attributes[4] = {POPUP_ITEM_HIDDEN, POPUP_ITEM_NORMAL, POPUP_ITEM_NOT_SELECTABLE, POPUP_ITEM_NORMAL};
  for (UINTN i = 0; i < 4; ++i) {
    items[i].ItemToken = ids.Items[i];
    items[i].Attribute = attributes[i];
  }
  UINT16 selection = 0;
  const EFI_STATUS status = post->ShowOptionsList(hii, ids.ListTitle, kNoLegend, items, 4, &selection);
  Line().Status(status) << " options list selection " << Number{selection};
}

void ExtendedMessageBox(POST_MANAGER_PROTOCOL *post) {
  WaitForGo("extended message box");
  UINT16 buttons[] = {kStrYes, kStrNo, kStrCancel};
  POPUP_KEY closing[] = {{SCAN_F1 + 8, 0, 0}};  // F9
  UINT8 result = kMsgBoxResultNone;
  POPUP_KEY key = {};
  EFI_STATUS status = post->ShowMessageBoxEx(Text(u"Dialog Check"), Text(u"Apply the new fan table?"), nullptr, 0,
                                             MSGBOX_TYPE_CUSTOM, buttons, 3, nullptr, 0, &result, &key);
  Line().Status(status) << " extended message box result " << Number{result};
  WaitForGo("closing key box");
  result = kMsgBoxResultNone;
  status = post->ShowMessageBoxEx(Text(u"Dialog Check"), Text(u"Press F9 to go on."), Text(u"F9: Continue"), 0,
                                  MSGBOX_TYPE_NONE, nullptr, 0, closing, 1, &result, &key);
  Line().Status(status) << " closing key box scan " << Number{key.ScanCode} << " result " << Number{result};
}

// The program's work goes on between the updates; a key typed meanwhile comes back from the next update.
void ProgressBox(POST_MANAGER_PROTOCOL *post) {
  WaitForGo("progress box");
  VOID *handle = nullptr;
  POPUP_KEY key = {};
  CHAR16 *title = Text(u"Dialog Check");
  EFI_STATUS status =
      post->ShowProgressBox(PROGRESS_BOX_OPEN, title, Text(u"Writing the update image"), nullptr, 0, &handle, &key);
  if (!EFI_ERROR(status))
    status = post->ShowProgressBox(PROGRESS_BOX_UPDATE, title, nullptr, nullptr, 33, &handle, &key);
  Line().Status(status) << " progress box at 33";
  WaitForKeyPress();  // the test types a key, which the next update reads
  EFI_STATUS update = post->ShowProgressBox(PROGRESS_BOX_UPDATE, title, Text(u"Checking the written image"), nullptr,
                                            100, &handle, &key);
  Line().Status(update) << " progress box at 100 key " << Number{key.ScanCode};
  WaitForGo("progress box close");
  status = post->ShowProgressBox(PROGRESS_BOX_CLOSE, nullptr, nullptr, nullptr, 0, &handle, &key);
  Line().Status(status) << " progress box closed " << (handle == nullptr ? "handle cleared" : "handle kept");
}

void TextEntry(POST_MANAGER_PROTOCOL *post, EFI_HII_HANDLE hii, const CallerStrings &ids) {
  WaitForGo("text entry");
  CHAR16 digits[kDigitsMax + 1] = {};
  CHAR16 secret[kSecretMax + 1] = {};
  TEXT_INPUT_ITEM fields[2] = {{ids.DigitsPrompt, kDigitsMax, TEXT_FILTER_DIGITS, 0, digits},
                               {ids.SecretPrompt, kSecretMax, 0, 1, secret}};
  const EFI_STATUS status = post->ShowFilteredTextEntryBox(hii, ids.EntryTitle, fields, 2, nullptr);
  // The hidden field's text is not written out, only whether it is what the test typed.
  Line().Status(status) << " text entry digits " << digits << " secret "
                        << (SameText(secret, u"pw") ? "as typed" : "other");
  for (CHAR16 &c : secret) c = 0;
}

EFI_STATUS OpenEveryDialog(POST_MANAGER_PROTOCOL *post, EFI_HII_HANDLE hii, const CallerStrings &ids) {
  MessageBoxes(post);
  InfoBox(post);
  OptionsList(post, hii, ids);
  ExtendedMessageBox(post);
  ProgressBox(post);
  TextEntry(post, hii, ids);
  return EFI_SUCCESS;
}

// --- Under the graphical setup: the formset's rows call back into the program --------------------------

struct GuiRoad {
  POST_MANAGER_PROTOCOL *Post = nullptr;
  EFI_HII_HANDLE Hii = nullptr;
  CallerStrings Ids;
};
GuiRoad gGui;

void GuiMessageBox() {
  UINT8 result = kMsgBoxResultNone;
  const EFI_STATUS status = gGui.Post->ShowMessageBox(Text(u"Dialog Check"), Text(u"Keep the current settings?"),
                                                      MSGBOX_TYPE_YES_NO, &result);
  Line().Status(status) << " gui message box result " << Number{result};
}

void GuiOptionsList() {
  POPUP_MENU_ITEM items[4] = {};
  const UINT8 attributes[4] = {POPUP_ITEM_HIDDEN, POPUP_ITEM_NORMAL, POPUP_ITEM_NORMAL, POPUP_ITEM_NORMAL};
  for (UINTN i = 0; i < 4; ++i) {
    items[i].ItemToken = gGui.Ids.Items[i];
    items[i].Attribute = attributes[i];
  }
  UINT16 selection = 0;
  const EFI_STATUS status = gGui.Post->ShowOptionsList(gGui.Hii, gGui.Ids.ListTitle, kNoLegend, items, 4, &selection);
  Line().Status(status) << " gui options list selection " << Number{selection};
}

// Each update runs one pass of the setup's loop; the test looks at the box at 33 percent and lets it go on.
void GuiProgressBox() {
  VOID *handle = nullptr;
  POPUP_KEY key = {};
  CHAR16 *title = Text(u"Dialog Check");
  EFI_STATUS status = gGui.Post->ShowProgressBox(PROGRESS_BOX_OPEN, title, Text(u"Writing the update image"), nullptr,
                                                 0, &handle, &key);
  if (!EFI_ERROR(status)) {
    status = gGui.Post->ShowProgressBox(PROGRESS_BOX_UPDATE, title, Text(u"Writing the update image"), nullptr, 33,
                                        &handle, &key);
  }
  WaitForGo("gui progress box at 33");
  if (!EFI_ERROR(status)) {
    status = gGui.Post->ShowProgressBox(PROGRESS_BOX_UPDATE, title, Text(u"Checking the written image"), nullptr, 100,
                                        &handle, &key);
  }
  const EFI_STATUS closed = gGui.Post->ShowProgressBox(PROGRESS_BOX_CLOSE, title, nullptr, nullptr, 0, &handle, &key);
  Line().Status(status) << " gui progress box closed " << (EFI_ERROR(closed) ? "with an error" : "cleanly");
}

EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, EFI_BROWSER_ACTION Action,
                           EFI_QUESTION_ID QuestionId, UINT8, EFI_IFR_TYPE_VALUE *,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (ActionRequest != nullptr) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
  if (Action != EFI_BROWSER_ACTION_CHANGED)
    return Action >= EFI_BROWSER_ACTION_DEFAULT_STANDARD ? EFI_UNSUPPORTED : EFI_SUCCESS;
  switch (QuestionId) {
    case board::testforms::kDialogMessageBoxQuestion:
      GuiMessageBox();
      break;
    case board::testforms::kDialogOptionsListQuestion:
      GuiOptionsList();
      break;
    case board::testforms::kDialogProgressBoxQuestion:
      GuiProgressBox();
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}

// The formset keeps no settings.
EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {board::testforms::ExtractNoSettings, board::testforms::RouteNoSettings,
                                                Callback};

EFI_STATUS ShowUnderSetup(POST_MANAGER_PROTOCOL *post, EFI_HII_HANDLE hii, const CallerStrings &ids) {
  EFI_FORM_BROWSER2_PROTOCOL *browser = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&gEfiFormBrowser2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(&browser));
  if (EFI_ERROR(status)) return status;
  gGui = {post, hii, ids};
  WaitForGo("setup");
  status = browser->SendForm(browser, &hii, 1, nullptr, 0, nullptr, nullptr);
  Line().Status(status) << " setup returned";
  return status;
}

EFI_STATUS Run() {
  POST_MANAGER_PROTOCOL *post = nullptr;
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  EFI_HII_STRING_PROTOCOL *strings = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&post));
  if (!EFI_ERROR(status)) {
    status = gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&database));
  }
  if (!EFI_ERROR(status)) {
    status = gBS->LocateProtocol(&gEfiHiiStringProtocolGuid, nullptr, reinterpret_cast<VOID **>(&strings));
  }
  if (EFI_ERROR(status)) return status;

  PoolBuffer list;
  status = board::testforms::BuildPackageList(board::testforms::DialogFormSet(), &list);
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE handle = nullptr;
  status = gBS->InstallMultipleProtocolInterfaces(&handle, &gEfiDevicePathProtocolGuid,
                                                  const_cast<CheckDevicePath *>(&kCheckDevicePath),
                                                  &gEfiHiiConfigAccessProtocolGuid, &gConfigAccess, nullptr);
  if (EFI_ERROR(status)) return status;
  EFI_HII_HANDLE hii = nullptr;
  status =
      database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list.Data()), handle, &hii);
  CallerStrings ids;
  if (!EFI_ERROR(status)) status = AddCallerStrings(strings, hii, &ids);
  Line().Status(status) << " strings published";
  if (!EFI_ERROR(status)) status = OpenEveryDialog(post, hii, ids);
  if (!EFI_ERROR(status)) status = ShowUnderSetup(post, hii, ids);
  if (hii != nullptr) database->RemovePackageList(database, hii);
  gBS->UninstallMultipleProtocolInterfaces(handle, &gEfiDevicePathProtocolGuid,
                                           const_cast<CheckDevicePath *>(&kCheckDevicePath),
                                           &gEfiHiiConfigAccessProtocolGuid, &gConfigAccess, nullptr);
  return status;
}

}  // namespace

EFI_STATUS VornImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  const EFI_STATUS status = Run();
  Line().Status(status) << " done";
  return status;
}
