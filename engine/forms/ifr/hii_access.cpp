// HII protocol lookups of the forms layer.
#include "engine/forms/ifr/hii_access.h"

#include "uefi/device_path_to_text.h"
#include "runtime/services.h"

namespace {

template <typename T>
T *Locate(const EFI_GUID &guid) {
  VOID *interface = nullptr;
  if (gBS == nullptr || EFI_ERROR(gBS->LocateProtocol(&guid, nullptr, &interface))) return nullptr;
  return static_cast<T *>(interface);
}

}  // namespace

EFI_HII_DATABASE_PROTOCOL *LocateHiiDatabase() {
  return Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
}

EFI_HII_CONFIG_ROUTING_PROTOCOL *LocateHiiConfigRouting() {
  return Locate<EFI_HII_CONFIG_ROUTING_PROTOCOL>(gEfiHiiConfigRoutingProtocolGuid);
}

CHAR16 *PackageListDevicePathText(EFI_HII_HANDLE HiiHandle) {
  EFI_HII_DATABASE_PROTOCOL *database = LocateHiiDatabase();
  auto *toText = Locate<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>(gEfiDevicePathToTextProtocolGuid);
  if (database == nullptr || toText == nullptr || HiiHandle == nullptr) return nullptr;
  EFI_HANDLE driver = nullptr;
  if (EFI_ERROR(database->GetPackageListHandle(database, HiiHandle, &driver)) || driver == nullptr) return nullptr;
  VOID *path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(driver, &gEfiDevicePathProtocolGuid, &path)) || path == nullptr) return nullptr;
  return toText->ConvertDevicePathToText(static_cast<EFI_DEVICE_PATH_PROTOCOL *>(path), FALSE, FALSE);
}
