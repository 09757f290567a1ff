#include "engine/core/base/system_table.h"

#include "runtime/services.h"
#include "uefi/system_table.h"
#include "uefi/hob.h"

namespace {

const EFI_HOB_GENERIC_HEADER *NextHob(const EFI_HOB_GENERIC_HEADER *hob) {
  return reinterpret_cast<const EFI_HOB_GENERIC_HEADER *>(reinterpret_cast<const UINT8 *>(hob) + hob->HobLength);
}

}  // namespace

VOID *EfiLibGetSystemConfigurationTable(const EFI_GUID *Guid) {
  if (Guid == nullptr || gST == nullptr || gST->ConfigurationTable == nullptr) return nullptr;
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    const EFI_CONFIGURATION_TABLE &entry = gST->ConfigurationTable[i];
    if (entry.VendorGuid == *Guid) return entry.VendorTable;
  }
  return nullptr;
}

// A HOB shorter than its own header would have the walk stand still (length 0) or read inside that header, so the
// list is taken to end there.
EFI_STATUS GetNextCapsuleHob(VOID *, VOID **Hob) {
  if (Hob == nullptr || *Hob == nullptr) return EFI_INVALID_PARAMETER;
  const auto *hob = static_cast<const EFI_HOB_GENERIC_HEADER *>(*Hob);
  while (hob->HobType != EFI_HOB_TYPE_END_OF_HOB_LIST && hob->HobLength >= sizeof(EFI_HOB_GENERIC_HEADER)) {
    hob = NextHob(hob);
    if (hob->HobType == EFI_HOB_TYPE_UEFI_CAPSULE) {
      *Hob = const_cast<EFI_HOB_GENERIC_HEADER *>(hob);
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

VOID *GetHobList() {
  return EfiLibGetSystemConfigurationTable(&gEfiHobListGuid);
}
