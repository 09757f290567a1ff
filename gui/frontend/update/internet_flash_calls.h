// What the Internet update borrows from the update utility page: the image's information on the page, and the
// write of a checked image with its progress and the reset that follows. Declared weak until the utility page
// is linked; the Internet update says so when they are missing.
#pragma once

#include "uefi/base.h"

#define VORN_QV_FLASH_CALL __attribute__((weak))

// Fills the utility page's lines of the image's model, version and date from the checked image's driver.
VORN_QV_FLASH_CALL void ShowImageFirmwareInfo();
// Writes a checked image through the flash protocol; errorText takes kInternetFlashErrorChars characters.
VORN_QV_FLASH_CALL EFI_STATUS FlashFirmwareImage(VOID *image, CHAR16 *errorText);
inline constexpr UINTN kInternetFlashErrorChars = 256;
