// Candidate firmware images come from USB drives, downloads and capsules the OS left in memory: the search for
// the flash driver must take any buffer without a crash, a hang or a read outside it, through every volume,
// file, compressed and encapsulated section.
#include <cstdint>
#include <vector>

#include "gui/frontend/update/firmware_image.h"
#include "runtime/services.h"
#include "tests/fuzz/fuzz_services.h"
#include "uefi/boot_services.h"
#include "uefi/decompress.h"
#include "uefi/firmware_volume.h"

namespace {

// The platform's standard decompression refuses everything; LZMA is decoded by the search itself.
EFI_STATUS EFIAPI RefuseGetInfo(EFI_DECOMPRESS_PROTOCOL *, VOID *, UINT32, UINT32 *, UINT32 *) {
  return EFI_INVALID_PARAMETER;
}
EFI_STATUS EFIAPI RefuseDecompress(EFI_DECOMPRESS_PROTOCOL *, VOID *, UINT32, VOID *, UINT32, VOID *, UINT32) {
  return EFI_INVALID_PARAMETER;
}
EFI_DECOMPRESS_PROTOCOL gDecompress = {RefuseGetInfo, RefuseDecompress};

EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID *protocol, VOID *, VOID **interface) {
  if (*protocol != gEfiDecompressProtocolGuid) return EFI_NOT_FOUND;
  *interface = &gDecompress;
  return EFI_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  UseFuzzServices();
  const_cast<EFI_BOOT_SERVICES *>(gBS)->LocateProtocol = LocateProtocol;
  // A copy of exactly the input, so that ASan sees every byte read past it.
  std::vector<UINT8> image(data, data + size);
  UINTN offset = 0;
  if (EFI_ERROR(LocateFirmwareImage(image.data(), image.size(), &offset))) return 0;
  IMAGE_PART part;
  if (!EFI_ERROR(FindSectionInImage(image.data() + offset, image.size() - offset, &gFlashDriverFileGuid,
                                    EFI_SECTION_PE32, &part))) {
    volatile UINT8 sink = 0;
    for (UINT8 byte : part.Data()) sink = sink ^ byte;
  }
  ImageHasFirmwareVolume(image.data(), image.size());
  return 0;
}
