// The board menu's driver part: variable seeding, the package list and the configuration access.
#include "board/menu/board_menu.h"

#include <cstring>

#include "board/menu/information_rows.h"
#include "board/menu/profile_serializer.h"
#include "board_menu_ids.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/device_path.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"

namespace board::menu {
namespace {

constexpr UINTN kPackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);

UINT32 PackageLength(const UINT8 *package) {
  return static_cast<UINT32>(package[0]) | static_cast<UINT32>(package[1]) << 8 | static_cast<UINT32>(package[2]) << 16;
}

// Brings one store to its full size; EFI_SUCCESS when it already has it or was longer.
EFI_STATUS SeedStore(const BoardMenuStore &store) {
  PoolBuffer data = PoolBuffer::Allocate(store.Size);
  if (!data) return EFI_OUT_OF_RESOURCES;
  UINTN size = store.Size;
  UINT32 attributes = 0;
  EFI_STATUS status = gRT->GetVariable(store.Name, &store.Guid, &attributes, &size, data.Data());
  if (status == EFI_BUFFER_TOO_SMALL) return EFI_SUCCESS;  // longer than this menu knows: keep it
  if (status == EFI_NOT_FOUND) {
    size = 0;
  } else if (EFI_ERROR(status)) {
    return status;
  }
  if (size == store.Size) return EFI_SUCCESS;
  std::memcpy(data.Data() + size, store.Defaults + size, store.Size - size);
  // An existing variable keeps its attributes: a set with others would be refused.
  const UINT32 writeAttributes = size != 0 ? attributes : store.Attributes;
  return gRT->SetVariable(store.Name, &store.Guid, writeAttributes, store.Size, data.Data());
}

struct MenuDevicePath {
  VENDOR_DEVICE_PATH Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
};
static_assert(sizeof(MenuDevicePath) == 24);

const MenuDevicePath kMenuDevicePath = {
    {{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}}, kMenuDevicePathGuid},
    EndEntireDevicePathNode()};

// Every store of the menu is a plain UEFI variable, which the browser reads and writes itself: no request
// is ours to answer, so every one is reported as not found, with the progress at its start.
EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL * /*This*/, const CHAR16 *Request,
                                const CHAR16 **Progress, EFI_STRING *Results) {
  if (Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = Request;
  *Results = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL * /*This*/, const CHAR16 *Configuration,
                              const CHAR16 **Progress) {
  if (Configuration == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = Configuration;
  return EFI_NOT_FOUND;
}

// The browser undoes an edit unless CHANGING succeeds, and takes a question's own defaults only when the
// driver declines to give one; the other actions need nothing of the board.
// The Exit page's "Start Screens" action leaves the page without saving, which takes the user to the
// Start page.
EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL * /*This*/, EFI_BROWSER_ACTION Action,
                           EFI_QUESTION_ID QuestionId, UINT8 /*Type*/, EFI_IFR_TYPE_VALUE * /*Value*/,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  if (ActionRequest != nullptr) *ActionRequest = EFI_BROWSER_ACTION_REQUEST_NONE;
  if (Action >= EFI_BROWSER_ACTION_DEFAULT_STANDARD) return EFI_UNSUPPORTED;  // every default class
  // The profile item opens the profile page with the board's serializer.
  if (Action == EFI_BROWSER_ACTION_CHANGING && QuestionId == board_menu::kQUserProfile) {
    LaunchUserProfilePage();
    return EFI_SUCCESS;
  }
  if (Action == EFI_BROWSER_ACTION_CHANGING && QuestionId == board_menu::kQStartScreens && ActionRequest != nullptr) {
    *ActionRequest = EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT;
    return EFI_SUCCESS;
  }
  switch (Action) {
    case EFI_BROWSER_ACTION_CHANGING:
    case EFI_BROWSER_ACTION_CHANGED:
    case EFI_BROWSER_ACTION_RETRIEVE:
    case EFI_BROWSER_ACTION_FORM_OPEN:
    case EFI_BROWSER_ACTION_FORM_CLOSE:
    case EFI_BROWSER_ACTION_SUBMITTED:
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {ExtractConfig, RouteConfig, Callback};
EFI_HANDLE gMenuHandle = nullptr;
EFI_HII_HANDLE gMenuHiiHandle = nullptr;

// The bytes of the string packages inside the linked list: behind its header, up to its end package.
EFI_STATUS StringPackages(const UINT8 **first, UINTN *size) {
  const UINT8 *list = kBoardStringPackageList;
  const UINTN listSize = kBoardStringPackageListSize;
  if (listSize < sizeof(EFI_HII_PACKAGE_LIST_HEADER) + kPackageHeaderSize) return EFI_COMPROMISED_DATA;
  UINT32 declared = 0;
  std::memcpy(&declared, list + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), 4);
  if (declared != listSize) return EFI_COMPROMISED_DATA;
  UINTN at = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (at + kPackageHeaderSize <= listSize) {
    const UINT32 length = PackageLength(list + at);
    if (list[at + 3] == EFI_HII_PACKAGE_END) {
      *first = list + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
      *size = at - sizeof(EFI_HII_PACKAGE_LIST_HEADER);
      return EFI_SUCCESS;
    }
    if (length < kPackageHeaderSize || length > listSize - at) return EFI_COMPROMISED_DATA;
    at += length;
  }
  return EFI_COMPROMISED_DATA;  // no end package
}

}  // namespace

EFI_STATUS SeedMenuVariables() {
  EFI_STATUS first = EFI_SUCCESS;
  for (UINTN i = 0; i < kBoardMenuStoreCount; ++i) {
    if (kBoardMenuStores[i].Routed) continue;  // its driver keeps it
    const EFI_STATUS status = SeedStore(kBoardMenuStores[i]);
    if (EFI_ERROR(status) && !EFI_ERROR(first)) first = status;
  }
  return first;
}

EFI_STATUS PublishDefaultImages() {
  constexpr UINT32 kAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  const EFI_STATUS standard =
      gRT->SetVariable(u"StdDefaults", &kDefaultsVariableGuid, kAttributes, kBoardStdDefaultsSize, kBoardStdDefaults);
  const EFI_STATUS manufacturing =
      gRT->SetVariable(u"MfgDefaults", &kDefaultsVariableGuid, kAttributes, kBoardMfgDefaultsSize, kBoardMfgDefaults);
  return EFI_ERROR(standard) ? standard : manufacturing;
}

EFI_STATUS BuildMenuPackageList(EFI_HII_PACKAGE_LIST_HEADER **list) {
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  *list = nullptr;
  const UINT8 *strings = nullptr;
  UINTN stringsSize = 0;
  EFI_STATUS status = StringPackages(&strings, &stringsSize);
  if (EFI_ERROR(status)) return status;
  if (kBoardFormsPackageSize < kPackageHeaderSize || PackageLength(kBoardFormsPackage) != kBoardFormsPackageSize) {
    return EFI_COMPROMISED_DATA;
  }
  const UINTN total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + kBoardFormsPackageSize + stringsSize + kPackageHeaderSize;
  PoolBuffer buffer = PoolBuffer::Allocate(total);
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  auto *header = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(buffer.Data());
  header->PackageListGuid = kMenuPackageListGuid;
  header->PackageLength = static_cast<UINT32>(total);
  UINT8 *at = buffer.Data() + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  std::memcpy(at, kBoardFormsPackage, kBoardFormsPackageSize);
  at += kBoardFormsPackageSize;
  std::memcpy(at, strings, stringsSize);
  at += stringsSize;
  const UINT8 end[kPackageHeaderSize] = {kPackageHeaderSize, 0, 0, EFI_HII_PACKAGE_END};
  std::memcpy(at, end, sizeof(end));
  *list = reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(buffer.Release());
  return EFI_SUCCESS;
}

EFI_HII_CONFIG_ACCESS_PROTOCOL *MenuConfigAccess() {
  return &gConfigAccess;
}

EFI_HII_HANDLE MenuHiiHandle() {
  return gMenuHiiHandle;
}

namespace {

EFI_EVENT gDatabaseArrival = nullptr;
VOID *gDatabaseRegistration = nullptr;
EFI_STATUS gPublishStatus = EFI_NOT_STARTED;

EFI_STATUS Publish(EFI_HII_DATABASE_PROTOCOL *database) {
  // A store that could not be seeded still has its questions; the failure is reported, the menu published.
  EFI_STATUS seeded = SeedMenuVariables();
  const EFI_STATUS defaults = PublishDefaultImages();
  if (!EFI_ERROR(seeded)) seeded = defaults;
  EFI_HII_PACKAGE_LIST_HEADER *list = nullptr;
  EFI_STATUS status = BuildMenuPackageList(&list);
  if (EFI_ERROR(status)) return status;
  PoolBuffer owner = PoolBuffer::Adopt(list, list->PackageLength);
  if (gMenuHandle == nullptr) {
    status = gBS->InstallMultipleProtocolInterfaces(&gMenuHandle, &gEfiDevicePathProtocolGuid,
                                                    const_cast<MenuDevicePath *>(&kMenuDevicePath),
                                                    &gEfiHiiConfigAccessProtocolGuid, &gConfigAccess, nullptr);
    if (EFI_ERROR(status)) return status;
  }
  status = database->NewPackageList(database, list, gMenuHandle, &gMenuHiiHandle);
  if (EFI_ERROR(status)) return status;
  // A row whose value could not be set still reads "Unknown"; the failure is reported after the seeding's.
  const EFI_STATUS filled = FillInformationRows(gMenuHiiHandle);
  return EFI_ERROR(seeded) ? seeded : filled;
}

void EFIAPI OnDatabaseArrival(EFI_EVENT /*event*/, VOID * /*context*/) {
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&database)))) {
    return;  // the first signal of a registration comes without an instance
  }
  gBS->CloseEvent(gDatabaseArrival);
  gDatabaseArrival = nullptr;
  gPublishStatus = Publish(database);
}

}  // namespace

EFI_STATUS StartBoardMenu() {
  if (gMenuHiiHandle != nullptr || gDatabaseArrival != nullptr) return EFI_ALREADY_STARTED;
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&database)))) {
    gPublishStatus = Publish(database);
    return gPublishStatus;
  }
  // The HII database comes later: the menu is seeded and published when it arrives.
  gPublishStatus = EFI_NOT_READY;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnDatabaseArrival, nullptr, &gDatabaseArrival);
  if (EFI_ERROR(status)) return status;
  status = gBS->RegisterProtocolNotify(&gEfiHiiDatabaseProtocolGuid, gDatabaseArrival, &gDatabaseRegistration);
  if (EFI_ERROR(status)) {
    gBS->CloseEvent(gDatabaseArrival);
    gDatabaseArrival = nullptr;
  }
  return status;
}

EFI_STATUS MenuPublishStatus() {
  return gPublishStatus;
}

void StopBoardMenu() {
  CancelInformationRows();
  if (gDatabaseArrival != nullptr) gBS->CloseEvent(gDatabaseArrival);
  gDatabaseArrival = nullptr;
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  if (gMenuHiiHandle != nullptr &&
      !EFI_ERROR(gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&database)))) {
    database->RemovePackageList(database, gMenuHiiHandle);
  }
  gMenuHiiHandle = nullptr;
  if (gMenuHandle != nullptr) {
    gBS->UninstallMultipleProtocolInterfaces(gMenuHandle, &gEfiDevicePathProtocolGuid,
                                             const_cast<MenuDevicePath *>(&kMenuDevicePath),
                                             &gEfiHiiConfigAccessProtocolGuid, &gConfigAccess, nullptr);
  }
  gMenuHandle = nullptr;
  gPublishStatus = EFI_NOT_STARTED;
}

}  // namespace board::menu
