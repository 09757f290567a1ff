// The flash-update driver's image entry; VORN_FLASH_BUILD names the build ("resident" or "carried").
#include "board/flash/flash_update.h"
#include "uefi/system_table.h"

EFI_STATUS VornImageEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE * /*systemTable*/) {
  return board::flash::StartFlashDriver(imageHandle, VORN_FLASH_BUILD);
}
