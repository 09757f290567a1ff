// A driver that says on the debug console that it was dispatched and whether the loader published the string
// package list it carries as its "HII" resource, so that a run of the flash image shows both. It stands in our
// volume until the setup driver takes its place.
#include "uefi/hii.h"
#include "uefi/system_table.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;

void DebugWrite(const char *text) {
  for (; *text != '\0'; ++text) __asm__ volatile("outb %0, %1" : : "a"(*text), "Nd"(kDebugConsolePort));
}

void DebugDecimal(UINT32 value) {
  char digits[11];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[2] = {};
  while (n > 0) {
    text[0] = digits[--n];
    DebugWrite(text);
  }
}

}  // namespace

extern "C" EFI_STATUS EFIAPI TestDriverEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable) {
  DebugWrite("VornTestDriver: dispatched from our volume\n");
  VOID *packageList = nullptr;
  const EFI_STATUS status =
      systemTable->BootServices->HandleProtocol(imageHandle, &gEfiHiiPackageListProtocolGuid, &packageList);
  if (EFI_ERROR(status)) {
    DebugWrite("VornTestDriver: no HII package list on its image handle\n");
    return EFI_SUCCESS;
  }
  const UINT32 length = static_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(packageList)->PackageLength;
  DebugWrite("VornTestDriver: HII package list published, ");
  DebugDecimal(length);
  DebugWrite(" bytes\n");
  return EFI_SUCCESS;
}
