// The drive table, the POST unlock prompt and the drive-security page's operations. Passwords leave this module
// only towards the drive; every buffer that held one is zeroed before it is freed, on every way out.
#include "engine/core/security/drive_security.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/device_path.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/board_hooks/item_control.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/password/password.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/security/forms_access.h"
#include "hooks.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/disk_info.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"
#include "uefi/status_code.h"

// The text-mode message box (absent: the message is not shown; the answer stays the same).
__attribute__((weak)) EFI_STATUS TextMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);

namespace {

constexpr UINTN kUserTries = 3;
constexpr UINTN kAllTries = 5;
constexpr UINTN kFieldChars = 32;
constexpr UINTN kTypedBytes = 66;  // 32 characters, the terminator and room to spare
constexpr UINTN kNameChars = 60;
constexpr UINT8 kClosingAttribute = 0x0F;
const EFI_HII_HANDLE kEnginePackage = reinterpret_cast<EFI_HII_HANDLE>(~static_cast<UINTN>(0));

DRIVE_SECURITY_RECORD *gRecords = nullptr;
UINT16 gRecordCount = 0;
EFI_HANDLE *gKeptHandles = nullptr;
UINTN gKeptHandleCount = 0;
UINT32 gCurrentDevice = 0;
BOOLEAN gFrozen = FALSE;
BOOLEAN gFirstNotify = FALSE;
EFI_EVENT gReadyEvent = nullptr;
VOID *gReadyRegistration = nullptr;
CHAR8 *gPackageLanguages = nullptr;

void FreeTable(DRIVE_SECURITY_RECORD **table, UINTN count) {
  if (*table == nullptr) return;
  WipeSecret(*table, count * sizeof(DRIVE_SECURITY_RECORD));
  FreePoolAndNull(table);
}

UINTN StringTokenCells(UINT16 token) {
  CHAR16 *text = HiiGetString(kEnginePackage, token, nullptr);
  const UINTN cells = text != nullptr ? StringCells(text) : 0;
  FreePoolAndNull(&text);
  return cells;
}

void ReportCode(UINT32 type, UINT32 value) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiStatusCodeRuntimeProtocolGuid), nullptr, &interface))) {
    return;
  }
  static_cast<EFI_STATUS_CODE_PROTOCOL *>(interface)->ReportStatusCode(type, value, 0, nullptr, nullptr);
}

bool ReadStatus(const DRIVE_SECURITY_RECORD *record, UINT16 *status) {
  *status = 0;
  return record->Security != nullptr && !EFI_ERROR(record->Security->GetStatus(record->Security, status));
}

bool ReadFlags(const DRIVE_SECURITY_RECORD *record, UINT32 *flags) {
  *flags = 0;
  return record->Security != nullptr && record->Security->GetPasswordFlags != nullptr &&
         !EFI_ERROR(record->Security->GetPasswordFlags(record->Security, flags));
}

void UpcaseAsciiLetters(CHAR16 *text) {
  for (; text != nullptr && *text != 0; ++text) {
    if (*text >= u'a' && *text <= u'z') *text = static_cast<CHAR16>(*text - u'a' + u'A');
  }
}

// The drive's form: the low byte of each character up to and including the terminator, at most 33 bytes.
void ToDrivePassword(const CHAR16 *text, UINT8 out[kDrivePasswordBytes]) {
  std::memset(out, 0, kDrivePasswordBytes);
  for (UINTN i = 0; i < kDrivePasswordBytes; ++i) {
    out[i] = static_cast<UINT8>(text[i] & 0xFF);
    if (text[i] == 0) break;
  }
}

void WriteIdeSecDevCountOnly() {
  UINT8 record[kIdeSecDevSize] = {};
  std::memcpy(record + kIdeSecDevCount, &gRecordCount, sizeof(gRecordCount));
  gRT->SetVariable(const_cast<CHAR16 *>(u"IDESecDev"), const_cast<EFI_GUID *>(&gIdeSecDevGuid),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(record), record);
}

bool HasPciNode(const EFI_DEVICE_PATH_PROTOCOL *path) {
  for (const auto *node = reinterpret_cast<const UINT8 *>(path);;) {
    const UINT16 length = static_cast<UINT16>(node[2] | (node[3] << 8));
    if ((node[0] & 0x7F) == 0x7F && node[1] == 0xFF) return false;
    if (node[0] == 1 && node[1] == 1) return true;
    if (length < 4) return false;
    node += length;
  }
}

// The model string without its trailing blanks, as a new pool string; NULL when it is empty.
CHAR16 *ModelName(const DRIVE_SECURITY_PROTOCOL *security) {
  UINTN length = kDriveModelChars;
  while (length > 0 && (security->Model[length - 1] == ' ' || security->Model[length - 1] == 0)) --length;
  if (length == 0) return nullptr;
  auto *name = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + 1) * sizeof(CHAR16)));
  if (name == nullptr) return nullptr;
  for (UINTN i = 0; i < length; ++i) name[i] = static_cast<UINT8>(security->Model[i]);
  return name;
}

// Fills a record for a handle new to the table; the record stays zero when a protocol or the status is missing.
void MakeRecord(EFI_HANDLE handle, UINTN *running, DRIVE_SECURITY_RECORD *record) {
  DRIVE_SECURITY_PROTOCOL *security = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(handle, const_cast<EFI_GUID *>(&gDriveSecurityProtocolGuid),
                                  reinterpret_cast<VOID **>(&security), gImageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return;
  }
  EFI_DISK_INFO_PROTOCOL *sata = nullptr;
  if (security->BusType == kDriveBusSata &&
      EFI_ERROR(gBS->OpenProtocol(handle, const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid),
                                  reinterpret_cast<VOID **>(&sata), gImageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return;
  }
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(handle, const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid),
                                  reinterpret_cast<VOID **>(&path), gImageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL)) ||
      !IsDevicePathValid(path) || !HasPciNode(path)) {
    return;
  }
  UINT32 port = 0;
  UINT32 device = 0;
  if (sata != nullptr && EFI_ERROR(sata->WhichIde(sata, &port, &device))) return;
  UINT16 status = 0;
  if (EFI_ERROR(security->GetStatus(security, &status))) return;
  security->EngineDeviceCount = &gRecordCount;
  security->EngineDeviceTable = reinterpret_cast<VOID **>(&gRecords);
  record->Security = security;
  record->HiiHandle = gEngineHiiHandle;
  record->DeviceHandle = handle;
  record->Locked = (status & kDriveSecurityLocked) != 0 ? 1 : 0;
  record->Prompted = 0;
  CHAR16 *model = ModelName(security);
  if (model == nullptr) return;
  record->ModelToken = AddEngineString(kEnginePackage, model);
  CHAR16 name[kNameChars + 1] = {};
  if (security->BusType == kDriveBusNamedByModel) {
    SPrint(name, kNameChars + 1, u"%s", model);
  } else if (sata != nullptr) {
    SPrint(name, kNameChars + 1, u"%s%d:%s", u"P", static_cast<UINTN>(port), model);
  } else {
    CHAR16 *hdd = HiiGetString(kEnginePackage, kStrHdd, nullptr);
    SPrint(name, kNameChars + 1, u"%s%d:%s", hdd != nullptr ? hdd : u"HDD", (*running)++, model);
    FreePoolAndNull(&hdd);
  }
  record->NameToken = AddEngineString(kEnginePackage, name);
  FreePoolAndNull(&model);
}

bool KeptHandle(EFI_HANDLE handle, UINTN *index) {
  for (UINTN i = 0; i < gKeptHandleCount; ++i) {
    if (gKeptHandles[i] != nullptr && gKeptHandles[i] == handle) {
      *index = i;
      return true;
    }
  }
  return false;
}

void AnnounceDriveState() {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gDrivePasswordStateProtocolGuid), nullptr,
                                        &count, &handles)) ||
      count == 0) {
    FreePoolAndNull(&handles);
    EFI_HANDLE handle = nullptr;
    gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gDrivePasswordStateProtocolGuid),
                                  EFI_NATIVE_INTERFACE, nullptr);
    return;
  }
  gBS->ReinstallProtocolInterface(handles[0], const_cast<EFI_GUID *>(&gDrivePasswordStateProtocolGuid), nullptr,
                                  nullptr);
  FreePoolAndNull(&handles);
}

// Shows a message under the field and, when asked, waits for Enter.
void Message(UINTN width, UINT16 token, UINTN column, UINTN row, bool wait) {
  ShowPasswordMessage(width, token, column, row, wait ? TRUE : FALSE);
}

enum class TryResult { Unlocked, Wrong, Escaped, Expired };

// The line above the field: the user line is at least the field's width, so it covers the field's row above; the
// master line is its text's own width.
UINTN AboveLineWidth(UINT16 above, bool user) {
  const UINTN cells = StringTokenCells(above);
  return user && cells < kFieldChars ? kFieldChars : cells;
}

// One try: the expired check, the field, the unlock.
TryResult OneTry(DRIVE_SECURITY_RECORD *record, CHAR16 *typed, UINT16 above, UINTN column, UINTN row, bool user) {
  UINT16 status = 0;
  if (ReadStatus(record, &status) && (status & kDriveSecurityCountExpired) != 0) return TryResult::Expired;
  Message(AboveLineWidth(above, user), above, column, row > 0 ? row - 1 : 0, false);
  if (user) Message(StringTokenCells(kStrHddEscForMaster), kStrHddEscForMaster, column, row + 1, false);
  const EFI_STATUS read = ReadPasswordField(typed, kFieldChars, column, row);
  if (read == EFI_ABORTED) return TryResult::Escaped;
  const EFI_STATUS unlocked = UnlockDrive(typed, record, user ? TRUE : FALSE);
  WipeSecret(typed, kTypedBytes);
  return EFI_ERROR(unlocked) ? TryResult::Wrong : TryResult::Unlocked;
}

// The drive's box again, wide enough for the power-cycle line; the drive is named in its title as before.
void ShowExpired(UINT16 nameToken, UINTN *column, UINTN *row) {
  DrawPasswordBox(nameToken, StringTokenCells(kStrHddPowerCycle), column, row);
  Message(StringTokenCells(kStrHddPowerCycle), kStrHddPowerCycle, *column, *row, true);
}

}  // namespace

// --- The table ----------------------------------------------------------------------------------------------

UINT16 AddEngineString(EFI_HII_HANDLE Package, const CHAR16 *Text) {
  if (Text == nullptr) return 0;
  const EFI_HII_HANDLE package = Package == kEnginePackage ? gEngineHiiHandle : Package;
  EFI_STRING_ID id = 0;
  if (!EFI_ERROR(LocateHiiProtocols()) && gHiiString != nullptr) {
    if (gPackageLanguages == nullptr) {
      UINTN size = 0;
      if (gHiiString->GetLanguages(gHiiString, package, nullptr, &size) == EFI_BUFFER_TOO_SMALL) {
        gPackageLanguages = static_cast<CHAR8 *>(EfiLibAllocateZeroPool(size + 1));
        if (gPackageLanguages != nullptr &&
            EFI_ERROR(gHiiString->GetLanguages(gHiiString, package, gPackageLanguages, &size))) {
          FreePoolAndNull(&gPackageLanguages);
        }
      }
    }
    for (CHAR8 *language = gPackageLanguages; language != nullptr && *language != 0;) {
      CHAR8 *end = language;
      while (*end != 0 && *end != ';') ++end;
      const CHAR8 saved = *end;
      *end = 0;
      if (id == 0) {
        if (EFI_ERROR(gHiiString->NewString(gHiiString, package, &id, language, nullptr, Text, nullptr))) id = 0;
      } else {
        gHiiString->SetString(gHiiString, package, id, language, Text, nullptr);
      }
      *end = saved;
      language = saved == ';' ? end + 1 : end;
    }
  }
  if (id != 0) return id;
  const UINT16 added = AddStringAllLanguages(package, Text);
  return added == 0xFFFF ? 0 : added;
}

UINT16 EnumerateSecurityDevices() {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gDriveSecurityProtocolGuid), nullptr,
                                        &count, &handles))) {
    count = 0;
    handles = nullptr;
  }
  bool dropped = false;
  if (gRecords != nullptr && gRecordCount != 0) {
    for (UINTN i = 0; i < gKeptHandleCount; ++i) {
      bool present = false;
      for (UINTN j = 0; j < count && !present; ++j) present = handles[j] == gKeptHandles[i];
      if (!present && gKeptHandles[i] != nullptr) {
        gKeptHandles[i] = nullptr;
        dropped = true;
      }
    }
    if (count == gKeptHandleCount && !dropped) {
      FreePoolAndNull(&handles);
      return gRecordCount;
    }
  }
  DRIVE_SECURITY_RECORD *table = nullptr;
  if (count != 0) {
    table = static_cast<DRIVE_SECURITY_RECORD *>(EfiLibAllocateZeroPool(count * sizeof(DRIVE_SECURITY_RECORD)));
    if (table == nullptr) {
      FreePoolAndNull(&handles);
      return gRecordCount;  // the old table stands
    }
  }
  UINTN running = 0;
  UINTN filled = 0;
  for (UINTN i = 0; i < count; ++i) {
    UINTN old = 0;
    if (gRecords != nullptr && KeptHandle(handles[i], &old) && old < gRecordCount) {
      table[i] = gRecords[old];
    } else {
      MakeRecord(handles[i], &running, &table[i]);
    }
    if (table[i].Security != nullptr) filled = i + 1;
  }
  // The old table held passwords: it is wiped before it goes.
  FreeTable(&gRecords, gRecordCount);
  FreePoolAndNull(&gKeptHandles);
  gKeptHandles = handles;
  gKeptHandleCount = count;
  gRecords = table;
  gRecordCount = static_cast<UINT16>(filled);
  if (gRecordCount == 0) FreeTable(&gRecords, count);
  return gRecordCount;
}

DRIVE_SECURITY_RECORD *GetSecurityDevice(UINTN Index) {
  if (gRecordCount == 0 || gRecords == nullptr) EnumerateSecurityDevices();
  if (gRecords == nullptr || Index >= gRecordCount) return nullptr;
  DRIVE_SECURITY_RECORD *record = &gRecords[Index];
  return record->Security != nullptr ? record : nullptr;
}

// --- Passwords ---------------------------------------------------------------------------------------------

EFI_STATUS UnlockDrive(CHAR16 *Password, DRIVE_SECURITY_RECORD *Record, BOOLEAN User) {
  if (Password == nullptr || Record == nullptr || Record->Security == nullptr) return EFI_ACCESS_DENIED;
  UpcaseAsciiLetters(Password);
  UINT8 bytes[kDrivePasswordBytes];
  ToDrivePassword(Password, bytes);
  const EFI_STATUS status =
      Record->Security->Unlock(Record->Security, User ? kDrivePasswordUser : kDrivePasswordMaster, bytes);
  if (!EFI_ERROR(status)) {
    std::memcpy(Record->UnlockPassword, bytes, sizeof(bytes));
    Record->Locked = 0;
    if (!User) Record->UnlockedWithMaster = 1;
  }
  WipeSecret(bytes, sizeof(bytes));
  return EFI_ERROR(status) ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}

BOOLEAN SetDrivePassword(UINT32 DeviceIndex, CHAR16 *Password, BOOLEAN User) {
  if (Password == nullptr) return FALSE;
  UpcaseAsciiLetters(Password);
  DRIVE_SECURITY_RECORD *record = GetSecurityDevice(DeviceIndex);
  if (record == nullptr) {
    UINT8 answer = 0;
    CHAR16 *text = HiiGetString(kEnginePackage, kStrHddPasswordUnsupported, nullptr);
    CHAR16 title[] = u"";
    if (auto box = &TextMessageBox; box != nullptr && text != nullptr) box(title, text, MSGBOX_TYPE_OK, &answer);
    FreePoolAndNull(&text);
    return FALSE;
  }
  UINT16 status = 0;
  ReadStatus(record, &status);
  if (!ReadStatus(record, &status) || (status & kDriveSecurityLocked) != 0) return FALSE;
  const UINT16 control = User ? kDrivePasswordUser : kDrivePasswordMaster;
  EFI_STATUS result;
  if (Password[0] != 0) {
    UINT8 bytes[kDrivePasswordBytes];
    ToDrivePassword(Password, bytes);
    result = record->Security->SetPassword(record->Security, control, bytes, 0);
    // A later clear must send the password now set, not the one that unlocked the drive at POST.
    if (!EFI_ERROR(result) && User) std::memcpy(record->UnlockPassword, bytes, sizeof(bytes));
    WipeSecret(bytes, sizeof(bytes));
  } else {
    result = record->Security->DisablePassword(record->Security, control, record->UnlockPassword);
    if (!EFI_ERROR(result) && User) WipeSecret(record->UnlockPassword, sizeof(record->UnlockPassword));
  }
  return EFI_ERROR(result) ? FALSE : TRUE;
}

// --- POST ---------------------------------------------------------------------------------------------------

void UnlockDrivePrompt(UINT16 NameToken, DRIVE_SECURITY_RECORD *Record) {
  if (Record == nullptr) return;
  HookProcessPostKeys(0, 0);
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, FALSE);
  DebugPrint(0, "Drive unlock: asking\n");
  EfiNamedEventSignal(&gDriveUnlockStartEvent);
  UINTN column = 0;
  UINTN row = 0;
  DrawPasswordBox(NameToken, StringTokenCells(kStrHddEscForMaster), &column, &row);
  auto *typed = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kTypedBytes));
  bool unlocked = false;
  bool expired = false;
  bool escaped = false;
  UINTN used = 0;
  while (typed != nullptr && used < kUserTries) {
    const TryResult result = OneTry(Record, typed, kStrHddEnterUser, column, row, true);
    if (result == TryResult::Expired) {
      expired = true;
      break;
    }
    if (result == TryResult::Escaped) {
      escaped = true;
      break;
    }
    ++used;
    if (result == TryResult::Unlocked) {
      unlocked = true;
      break;
    }
    if (used < kUserTries) Message(kFieldChars, kStrInvalidPassword, column, row, true);
  }
  if (typed != nullptr && !unlocked && !expired && !escaped) {
    Message(kFieldChars, kStrInvalidPassword, column, row, true);
  }

  UINT32 flags = 0;
  const bool flagsRead = ReadFlags(Record, &flags);
  bool masterRan = false;
  if (typed != nullptr && !unlocked && !expired && flagsRead && (flags & kDriveMasterPasswordUsable) != 0 &&
      used < kAllTries) {
    masterRan = true;
    ClearScreen();
    UINTN width = StringTokenCells(kStrHddEnterMaster);
    if (width < kFieldChars) width = kFieldChars;
    DrawPasswordBox(NameToken, width, &column, &row);
    while (used < kAllTries) {
      const TryResult result = OneTry(Record, typed, kStrHddEnterMaster, column, row, false);
      if (result == TryResult::Expired) {
        expired = true;
        break;
      }
      if (result == TryResult::Escaped) break;
      ++used;
      if (result == TryResult::Unlocked) {
        unlocked = true;
        break;
      }
      if (used < kAllTries) Message(kFieldChars, kStrInvalidPassword, column, row, true);
    }
  }
  if (typed != nullptr) WipeSecret(typed, kTypedBytes);
  FreePoolAndNull(&typed);

  if (expired) {
    ShowExpired(NameToken, &column, &row);
  } else if (!unlocked && (masterRan || !flagsRead || used >= kAllTries)) {
    Message(kFieldChars, kStrHddLocked, column, row, true);
    ReportCode(kErrorCodeMajor, kDriveLockedErrorCode);
  }
  DebugPrint(0, unlocked ? "Drive unlock: unlocked\n" : "Drive unlock: still locked\n");
  EfiNamedEventSignal(&gDriveUnlockEndEvent);
  if (gST->ConOut != nullptr) {
    gST->ConOut->EnableCursor(gST->ConOut, FALSE);
    gST->ConOut->SetAttribute(gST->ConOut, kClosingAttribute);
    gST->ConOut->ClearScreen(gST->ConOut);
  }
}

void PromptLockedDrives() {
  UINT64 width = 0;
  UINT64 height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *screen = SaveGraphicsScreen(&width, &height);
  EnumerateSecurityDevices();
  if (!gFrozen) {
    for (UINTN i = 0; i < gRecordCount && gRecords != nullptr; ++i) {
      DRIVE_SECURITY_RECORD *record = &gRecords[i];
      if (record->Security == nullptr || !record->Locked || record->Prompted) continue;
      record->Prompted = 1;
      UnlockDrivePrompt(record->NameToken, record);
    }
    WriteIdeSecDevCountOnly();
  }
  if (screen != nullptr) RestoreGraphicsScreen(screen, width, height);
}

void EFIAPI DriveSecurityNotify(EFI_EVENT, VOID *Context) {
  if (Context == nullptr) return;
  UINT8 ideSecDev[kIdeSecDevSize] = {};
  UINTN size = sizeof(ideSecDev);
  const EFI_STATUS read = gRT->GetVariable(const_cast<CHAR16 *>(u"IDESecDev"), const_cast<EFI_GUID *>(&gIdeSecDevGuid),
                                           nullptr, &size, ideSecDev);
  if (read == EFI_NOT_FOUND) {
    std::memset(ideSecDev, 0, sizeof(ideSecDev));
    gRT->SetVariable(const_cast<CHAR16 *>(u"IDESecDev"), const_cast<EFI_GUID *>(&gIdeSecDevGuid),
                     EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(ideSecDev), ideSecDev);
  }
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  EFI_STATUS located;
  if (gFirstNotify) {
    gFirstNotify = FALSE;
    located = gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gDriveSecurityReadyProtocolGuid), nullptr,
                                      &count, &handles);
  } else {
    located = gBS->LocateHandleBuffer(ByRegisterNotify, nullptr, *static_cast<VOID **>(Context), &count, &handles);
  }
  if (EFI_ERROR(located)) return;
  EnumerateSecurityDevices();
  bool toPrompt = false;
  for (UINTN i = 0; i < gRecordCount && gRecords != nullptr; ++i) {
    toPrompt = toPrompt || (gRecords[i].Security != nullptr && gRecords[i].Locked && !gRecords[i].Prompted);
  }
  if (toPrompt && !gFrozen) {
    PromptLockedDrives();
  } else {
    WriteIdeSecDevCountOnly();
  }
  for (UINTN i = 0; i < gRecordCount && gRecords != nullptr; ++i) {
    if (gRecords[i].DeviceHandle != nullptr) gBS->ConnectController(gRecords[i].DeviceHandle, nullptr, nullptr, TRUE);
  }
  for (UINTN i = 0; i < count; ++i) {
    EFI_HANDLE handle = handles[i];
    gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gDriveSecurityProcessedProtocolGuid),
                                  EFI_NATIVE_INTERFACE, nullptr);
  }
  FreePoolAndNull(&handles);
  AnnounceDriveState();
}

BOOLEAN StartDriveSecurityWatch() {
  if (gReadyEvent == nullptr) {
    if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, DriveSecurityNotify, &gReadyRegistration,
                                   &gReadyEvent))) {
      return FALSE;
    }
    if (EFI_ERROR(gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&gDriveSecurityReadyProtocolGuid), gReadyEvent,
                                              &gReadyRegistration))) {
      gBS->CloseEvent(gReadyEvent);
      gReadyEvent = nullptr;
      return FALSE;
    }
  }
  gFirstNotify = TRUE;
  gBS->SignalEvent(gReadyEvent);
  return FALSE;
}

EFI_STATUS FreezeDriveSecurity() {
  if (gFrozen) return EFI_SUCCESS;
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  const EFI_STATUS located = gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gDriveSecurityProtocolGuid),
                                                     nullptr, &count, &handles);
  if (EFI_ERROR(located)) return located;
  for (UINTN i = 0; i < count; ++i) {
    DRIVE_SECURITY_PROTOCOL *security = nullptr;
    if (EFI_ERROR(gBS->OpenProtocol(handles[i], const_cast<EFI_GUID *>(&gDriveSecurityProtocolGuid),
                                    reinterpret_cast<VOID **>(&security), gImageHandle, nullptr,
                                    EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
      continue;
    }
    if (!EFI_ERROR(security->Freeze(security))) gFrozen = TRUE;
  }
  FreePoolAndNull(&handles);
  return gFrozen ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

// --- The setup page ----------------------------------------------------------------------------------------

void RefreshHddSecurityRecord(UINT8 *Record, UINT32 DeviceIndex) {
  gCurrentDevice = DeviceIndex;
  DRIVE_SECURITY_RECORD *record = GetSecurityDevice(DeviceIndex);
  if (Record == nullptr || record == nullptr) return;
  auto put = [Record](UINTN offset, UINT16 value) { std::memcpy(Record + offset, &value, sizeof(value)); };
  auto bit = [record](UINT16 mask) -> UINT16 {
    UINT16 status = 0;
    return ReadStatus(record, &status) && (status & mask) != 0 ? 1 : 0;
  };
  put(kIdeSecDevSupported, bit(kDriveSecuritySupported));
  put(kIdeSecDevEnabled, bit(kDriveSecurityEnabled));
  put(kIdeSecDevLocked, bit(kDriveSecurityLocked));
  put(kIdeSecDevFrozen, bit(kDriveSecurityFrozen));
  UINT32 flags = 0;
  if (!ReadFlags(record, &flags)) return;
  const UINT16 master = (flags & kDriveMasterPasswordUsable) != 0 ? 1 : 0;
  const UINT16 userSet = (flags & kDriveUserPasswordSet) != 0 ? 1 : 0;
  put(kIdeSecDevShowUser, 0);
  put(kIdeSecDevMasterUsable, master);
  put(kIdeSecDevUserSet, userSet);
  UINT16 locked = 0;
  std::memcpy(&locked, Record + kIdeSecDevLocked, sizeof(locked));
  put(kIdeSecDevShowUser, locked != 0 || record->UnlockedWithMaster || userSet == 0 ? 1 : 0);
  UINT8 showMaster = 0;
  if (ReadBoardItemControlByte(kItemControlDriveSecurityOffset, &showMaster) && showMaster == 1) {
    put(kIdeSecDevBoardMaster, master);
  }
}

UINT16 UpdateIdeSecDevVariable(UINT32 DeviceIndex) {
  UINT8 record[kIdeSecDevSize] = {};
  UINTN size = sizeof(record);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"IDESecDev"), const_cast<EFI_GUID *>(&gIdeSecDevGuid),
                                 &attributes, &size, record))) {
    return 0;
  }
  // The record's fields must all be there before they are refreshed.
  if (size >= kIdeSecDevFieldsEnd) {
    RefreshHddSecurityRecord(record, DeviceIndex);
    gRT->SetVariable(const_cast<CHAR16 *>(u"IDESecDev"), const_cast<EFI_GUID *>(&gIdeSecDevGuid),
                     EFI_VARIABLE_BOOTSERVICE_ACCESS, size, record);
  }
  const DRIVE_SECURITY_RECORD *drive = GetSecurityDevice(DeviceIndex);
  return drive != nullptr ? drive->NameToken : 0;
}

EFI_STATUS CheckHddPassword(UINT8 *QuestionOpcode, CHAR16 *Password, BOOLEAN Commit) {
  auto count = &GetVariableCount;
  auto copy = &CopyCachedVariable;
  if (count == nullptr || copy == nullptr || count() <= kVarDriveSecurity) return EFI_NOT_FOUND;
  UINTN size = 0;
  auto *record = static_cast<UINT8 *>(copy(kVarDriveSecurity, &size));
  if (record == nullptr) return EFI_NOT_FOUND;
  UINT16 enabled = 0;
  UINT16 master = 0;
  if (size >= kIdeSecDevFieldsEnd) {
    std::memcpy(&enabled, record + kIdeSecDevEnabled, sizeof(enabled));
    std::memcpy(&master, record + kIdeSecDevMasterUsable, sizeof(master));
  }
  FreePoolAndNull(&record);
  if (enabled == 0) return EFI_UNSUPPORTED;
  UINT16 offset = 0;
  if (QuestionOpcode != nullptr) {
    auto storage = &GetIfrStorageOffset;
    EFI_IFR_QUESTION_HEADER question;
    std::memcpy(&question, QuestionOpcode + sizeof(EFI_IFR_OP_HEADER), sizeof(question));
    offset = storage != nullptr ? storage(QuestionOpcode, nullptr) : question.VarStoreInfo.VarOffset;
  }
  const bool user = offset == kIdeSecDevUserQuestion;
  if (!user && master != 1) return EFI_UNSUPPORTED;
  if (!Commit) return EFI_SUCCESS;
  return EFI_ERROR(UnlockDrive(Password, GetSecurityDevice(gCurrentDevice), user ? TRUE : FALSE)) ? EFI_UNSUPPORTED
                                                                                                  : EFI_SUCCESS;
}

EFI_STATUS SetHddPassword(CONTROL_INFO *Control, CHAR16 *Password) {
  if (Control == nullptr || Control->VarIndex != kVarDriveSecurity) return EFI_UNSUPPORTED;
  UINT16 offset = 0;
  if (Control->QuestionOpcode != nullptr) {
    auto storage = &GetIfrStorageOffset;
    EFI_IFR_QUESTION_HEADER question;
    std::memcpy(&question, Control->QuestionOpcode + sizeof(EFI_IFR_OP_HEADER), sizeof(question));
    offset = storage != nullptr ? storage(Control->QuestionOpcode, Control) : question.VarStoreInfo.VarOffset;
  }
  // The drive's answer is the result: a refusal is never shown as a changed password.
  return SetDrivePassword(gCurrentDevice, Password, offset == kIdeSecDevUserQuestion ? TRUE : FALSE) ? EFI_SUCCESS
                                                                                                     : EFI_DEVICE_ERROR;
}

void RefreshHddSecurityVariable() {
  auto count = &GetVariableCount;
  auto copy = &CopyCachedVariable;
  auto write = &SetCachedValue;
  if (count == nullptr || copy == nullptr || write == nullptr || count() <= kVarDriveSecurity) return;
  UINTN size = 0;
  auto *record = static_cast<UINT8 *>(copy(kVarDriveSecurity, &size));
  if (record == nullptr) return;
  if (size >= kIdeSecDevFieldsEnd) {
    RefreshHddSecurityRecord(record, gCurrentDevice);
    write(kVarDriveSecurity, 0, size, record);
  }
  FreePoolAndNull(&record);
  if (auto redraw = &RequestPageRedraw; redraw != nullptr) redraw();
}

void ResetDriveSecurity() {
  FreeTable(&gRecords, gRecordCount);
  gRecordCount = 0;
  FreePoolAndNull(&gKeptHandles);
  gKeptHandleCount = 0;
  gCurrentDevice = 0;
  gFrozen = FALSE;
  gFirstNotify = FALSE;
  if (gReadyEvent != nullptr) gBS->CloseEvent(gReadyEvent);
  gReadyEvent = nullptr;
  gReadyRegistration = nullptr;
  FreePoolAndNull(&gPackageLanguages);
}
