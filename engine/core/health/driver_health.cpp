// Driver health. Statuses and node indexes come from other drivers and from the page, so each is checked before it
// picks a text or a node.
#include "engine/core/health/driver_health.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/options/option_deletion.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/security/forms_access.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/component_name.h"
#include "uefi/device_path.h"
#include "uefi/runtime_services.h"

namespace {

const CHAR16 *const kStatusTexts[kDriverHealthStatusCount] = {
    u"Healthy", u"Repair Required", u"Configuration Required", u"Failed", u"Reconnect Required", u"Reboot Required",
};
constexpr UINTN kLineChars = 256;
constexpr UINTN kMessageChars = 2048;
constexpr EFI_STRING_ID kNoString = 0xFFFF;
constexpr UINT8 kAnswerOk = 0;
const EFI_HII_HANDLE kEnginePackage = reinterpret_cast<EFI_HII_HANDLE>(~static_cast<UINTN>(0));
constexpr UINT32 kPageFlagDriverHealthHidden = 0x1;

DRIVER_HEALTH_NODE *gNodes = nullptr;
EFI_HANDLE gDriverHandle = nullptr;
EFI_DRIVER_HEALTH_PROTOCOL *gDriverHealth = nullptr;
POST_MANAGER_PROTOCOL *gManager = nullptr;

// The n-th handle with the Driver Health protocol and its interface.
bool NthDriver(UINT16 index, EFI_HANDLE *handle, EFI_DRIVER_HEALTH_PROTOCOL **health) {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiDriverHealthProtocolGuid), nullptr,
                                        &count, &handles))) {
    return false;
  }
  bool found = false;
  if (index < count &&
      !EFI_ERROR(gBS->HandleProtocol(handles[index], const_cast<EFI_GUID *>(&gEfiDriverHealthProtocolGuid),
                                     reinterpret_cast<VOID **>(health)))) {
    *handle = handles[index];
    found = true;
  }
  FreePoolAndNull(&handles);
  return found;
}

// The first language of the driver's list, up to its ';'.
void FirstLanguage(const EFI_COMPONENT_NAME2_PROTOCOL *names, CHAR8 *language, UINTN size) {
  std::memset(language, 0, size);
  if (names->SupportedLanguages == nullptr) return;
  for (UINTN i = 0; i + 1 < size && names->SupportedLanguages[i] != 0 && names->SupportedLanguages[i] != ';'; ++i) {
    language[i] = names->SupportedLanguages[i];
  }
}

EFI_COMPONENT_NAME2_PROTOCOL *ComponentName(EFI_HANDLE handle) {
  EFI_COMPONENT_NAME2_PROTOCOL *names = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiComponentName2ProtocolGuid),
                                    reinterpret_cast<VOID **>(&names)))) {
    return nullptr;
  }
  return names;
}

CHAR16 *Line(const CHAR16 *name, const CHAR16 *status) {
  CHAR16 line[kLineChars] = {};
  if (status != nullptr) {
    SPrint(line, kLineChars, u"%s     %s", name, status);
  } else {
    SPrint(line, kLineChars, u"%s", name);
  }
  return StrDuplicate(line);
}

bool Append(DRIVER_HEALTH_NODE **tail, EFI_HANDLE controller, EFI_HANDLE child, EFI_DRIVER_HEALTH_STATUS status,
            UINTN *count) {
  auto *node = static_cast<DRIVER_HEALTH_NODE *>(EfiLibAllocateZeroPool(sizeof(DRIVER_HEALTH_NODE)));
  if (node == nullptr) return false;
  *node = {controller, child, status, nullptr};
  if (*tail == nullptr) {
    gNodes = node;
  } else {
    (*tail)->Next = node;
  }
  *tail = node;
  ++*count;
  return true;
}

void FreeNodes() {
  while (gNodes != nullptr) {
    DRIVER_HEALTH_NODE *next = gNodes->Next;
    FreePoolAndNull(&gNodes);
    gNodes = next;
  }
}

bool Manager() {
  if (gManager != nullptr) return true;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPostManagerProtocolGuid), nullptr, &interface))) {
    return false;
  }
  gManager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  return true;
}

UINT8 Ask(UINT16 textToken, UINT8 type) {
  CHAR16 *title = HiiGetString(kEnginePackage, kStrDriverHealth, nullptr);
  CHAR16 *text = HiiGetString(kEnginePackage, textToken, nullptr);
  UINT8 answer = 0xFF;
  if (title != nullptr && text != nullptr && EFI_ERROR(gManager->ShowMessageBox(title, text, type, &answer))) {
    answer = 0xFF;
  }
  FreePoolAndNull(&title);
  FreePoolAndNull(&text);
  return answer;
}

// Reads the node's health again: its status, its messages (shown) and its form.
bool ReadAgain(DRIVER_HEALTH_NODE *node, EFI_HII_HANDLE *form) {
  EFI_DRIVER_HEALTH_STATUS status = node->Status;
  EFI_DRIVER_HEALTH_HII_MESSAGE *messages = nullptr;
  *form = nullptr;
  if (EFI_ERROR(
          gDriverHealth->GetHealthStatus(gDriverHealth, node->Controller, node->Child, &status, &messages, form))) {
    return false;
  }
  node->Status = status;
  if (messages != nullptr) {
    ShowDriverHealthMessages(messages);
    FreePoolAndNull(&messages);
  }
  return true;
}

// The configuration form: the page of that HII handle opens from the selected item.
void OpenConfigurationPage(CONTROL_INFO *control, EFI_HII_HANDLE form) {
  auto count = &GetPageCount;
  auto info = &GetPageInfo;
  if (count == nullptr || info == nullptr || form == nullptr || control == nullptr) return;
  for (UINT32 i = 0; i < count(); ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(info(i, &page)) || page == nullptr || page->HiiHandle != form) continue;
    control->DestPage = static_cast<UINT16>(i);
    page->Flags &= ~kPageFlagDriverHealthHidden;
    page->ParentPage = control->PageIndex;
    if (auto redraw = &RequestPageRedraw; redraw != nullptr) redraw();
    return;
  }
}

}  // namespace

const CHAR16 *DriverHealthStatusText(UINT32 Status) {
  return Status < kDriverHealthStatusCount ? kStatusTexts[Status] : nullptr;
}

CHAR16 *GetDriverHealthItemText(UINT16 DriverIndex) {
  EFI_HANDLE handle = nullptr;
  EFI_DRIVER_HEALTH_PROTOCOL *health = nullptr;
  if (!NthDriver(DriverIndex, &handle, &health)) return nullptr;
  EFI_DRIVER_HEALTH_STATUS status = EfiDriverHealthStatusHealthy;
  const bool read = !EFI_ERROR(health->GetHealthStatus(health, nullptr, nullptr, &status, nullptr, nullptr));
  const CHAR16 *statusText = read ? DriverHealthStatusText(status) : nullptr;
  CHAR16 *name = nullptr;
  if (EFI_COMPONENT_NAME2_PROTOCOL *names = ComponentName(handle); names != nullptr) {
    CHAR8 language[16];
    FirstLanguage(names, language, sizeof(language));
    CHAR16 *driverName = nullptr;
    if (!EFI_ERROR(names->GetDriverName(names, language, &driverName)) && driverName != nullptr) {
      name = StrDuplicate(driverName);
    }
  }
  if (name == nullptr) {
    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid),
                                       reinterpret_cast<VOID **>(&path)))) {
      name = DevicePathToText(path);
    }
  }
  if (name == nullptr) {
    CHAR16 line[kLineChars] = {};
    SPrint(line, kLineChars, u"Driver At Handle %x", reinterpret_cast<UINTN>(handle));
    return StrDuplicate(line);
  }
  CHAR16 *line = Line(name, statusText);
  FreePoolAndNull(&name);
  return line;
}

EFI_STATUS RefreshDriverHealthList(UINT16 DriverIndex) {
  FreeNodes();
  gDriverHandle = nullptr;
  gDriverHealth = nullptr;
  UINTN count = 0;
  if (NthDriver(DriverIndex, &gDriverHandle, &gDriverHealth)) {
    EFI_HANDLE *handles = nullptr;
    UINTN handleCount = 0;
    if (!EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &handleCount, &handles))) {
      DRIVER_HEALTH_NODE *tail = nullptr;
      for (UINTN c = 0; c < handleCount; ++c) {
        EFI_DRIVER_HEALTH_STATUS status = EfiDriverHealthStatusHealthy;
        if (EFI_ERROR(gDriverHealth->GetHealthStatus(gDriverHealth, handles[c], nullptr, &status, nullptr, nullptr)))
          continue;
        if (!Append(&tail, handles[c], nullptr, status, &count)) break;
        for (UINTN k = 0; k < handleCount; ++k) {
          if (EFI_ERROR(
                  gDriverHealth->GetHealthStatus(gDriverHealth, handles[c], handles[k], &status, nullptr, nullptr))) {
            continue;
          }
          if (!Append(&tail, handles[c], handles[k], status, &count)) break;
        }
      }
      FreePoolAndNull(&handles);
    }
  }
  UINT64 nodes = count;
  const EFI_STATUS status =
      gRT->SetVariable(const_cast<CHAR16 *>(u"DrvHealthCtrlCnt"), const_cast<EFI_GUID *>(&gDriverHealthCountGuid),
                       EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(nodes), &nodes);
  // The page's controller rows are counted from the working cache: it must see the new count before they are built.
  UINT32 index = 0;
  auto refresh = &RefreshCacheEntry;
  if (!EFI_ERROR(status) && refresh != nullptr &&
      FindEngineVariableIndex(gDriverHealthCountGuid, u"DrvHealthCtrlCnt", &index)) {
    refresh(index);
  }
  return status;
}

CHAR16 *GetDriverHealthControllerText(UINT16 NodeIndex) {
  return GetDriverHealthControllerText(GetDriverHealthNode(NodeIndex));
}

DRIVER_HEALTH_NODE *GetDriverHealthNode(UINTN Index) {
  DRIVER_HEALTH_NODE *node = gNodes;
  for (UINTN i = 0; node != nullptr && i < Index; ++i) node = node->Next;
  return node;
}

CHAR16 *GetDriverHealthControllerText(DRIVER_HEALTH_NODE *Node) {
  if (Node == nullptr || gDriverHealth == nullptr) return nullptr;
  EFI_DRIVER_HEALTH_STATUS status = Node->Status;
  if (EFI_ERROR(
          gDriverHealth->GetHealthStatus(gDriverHealth, Node->Controller, Node->Child, &status, nullptr, nullptr))) {
    return nullptr;
  }
  Node->Status = status;
  CHAR16 *name = nullptr;
  if (EFI_COMPONENT_NAME2_PROTOCOL *names = ComponentName(gDriverHandle); names != nullptr) {
    CHAR8 language[16];
    FirstLanguage(names, language, sizeof(language));
    CHAR16 *controllerName = nullptr;
    if (!EFI_ERROR(names->GetControllerName(names, Node->Controller, Node->Child, language, &controllerName)) &&
        controllerName != nullptr) {
      name = StrDuplicate(controllerName);
    }
  }
  if (name == nullptr) {
    CHAR16 fallback[kLineChars] = {};
    SPrint(fallback, kLineChars, u"Controller %x Child %x", reinterpret_cast<UINTN>(Node->Controller),
           reinterpret_cast<UINTN>(Node->Child));
    name = StrDuplicate(fallback);
    if (name == nullptr) return nullptr;
  }
  CHAR16 *line = Line(name, DriverHealthStatusText(status));
  FreePoolAndNull(&name);
  return line;
}

void ShowDriverHealthMessages(const EFI_DRIVER_HEALTH_HII_MESSAGE *Messages) {
  if (Messages == nullptr || !Manager()) return;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kMessageChars * sizeof(CHAR16)));
  if (text == nullptr) return;
  UINTN used = 0;
  for (UINTN i = 0; i < kDriverHealthMessagesShown && Messages[i].HiiHandle != nullptr; ++i) {
    if (Messages[i].StringId == kNoString) continue;
    CHAR16 *message = HiiGetString(Messages[i].HiiHandle, Messages[i].StringId, nullptr);
    if (message == nullptr) continue;
    used += SPrint(text + used, kMessageChars - used, u"%s\n", message);
    FreePoolAndNull(&message);
    if (used + 1 >= kMessageChars) break;
  }
  if (text[0] != 0) {
    CHAR16 *title = HiiGetString(kEnginePackage, kStrDriverHealth, nullptr);
    UINT8 answer = 0;
    if (title != nullptr) gManager->ShowMessageBox(title, text, MSGBOX_TYPE_OK, &answer);
    FreePoolAndNull(&title);
  }
  FreePoolAndNull(&text);
}

void ProcessDriverHealthNode(CONTROL_INFO *Control, UINT16 NodeIndex) {
  if (!Manager() || gDriverHealth == nullptr) return;
  DRIVER_HEALTH_NODE *node = GetDriverHealthNode(NodeIndex);
  if (node == nullptr) return;
  EFI_HII_HANDLE form = nullptr;
  bool readAgain = false;
  switch (node->Status) {
    case EfiDriverHealthStatusHealthy:
    case EfiDriverHealthStatusFailed:
      ReadAgain(node, &form);
      readAgain = true;
      break;
    case EfiDriverHealthStatusRepairRequired:
      if (!EFI_ERROR(gDriverHealth->Repair(gDriverHealth, node->Controller, node->Child, nullptr))) {
        ReadAgain(node, &form);
        readAgain = true;
      }
      break;
    case EfiDriverHealthStatusReconnectRequired:
      if (Ask(kStrDriverHealthReconnect, MSGBOX_TYPE_OK_CANCEL) == kAnswerOk) {
        gBS->DisconnectController(node->Controller, nullptr, nullptr);
        gBS->ConnectController(node->Controller, nullptr, nullptr, TRUE);
      }
      return;
    case EfiDriverHealthStatusRebootRequired:
      if (Ask(kStrDriverHealthReboot, MSGBOX_TYPE_OK_CANCEL) == kAnswerOk) {
        for (DRIVER_HEALTH_NODE *n = gNodes; n != nullptr; n = n->Next) {
          if (n->Status == EfiDriverHealthStatusRepairRequired) {
            gDriverHealth->Repair(gDriverHealth, n->Controller, n->Child, nullptr);
          }
        }
        FreeNodes();
        gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
      }
      return;
    default:
      break;
  }
  // Configuration: asked for now, or named by the status just read.
  if (node->Status == EfiDriverHealthStatusConfigurationRequired) {
    const bool read = readAgain ? form != nullptr : ReadAgain(node, &form);
    if (read && form != nullptr) OpenConfigurationPage(Control, form);
  }
}

void ResetDriverHealth() {
  FreeNodes();
  gDriverHandle = nullptr;
  gDriverHealth = nullptr;
  gManager = nullptr;
}
