// The board's flash-update driver: checks that a capsule is signed by the board's key and made for this board,
// and writes its volume over ours in the flash chip. One source, two builds: the resident driver of the running
// flash and the one every update image carries (setup starts that one in place of the resident driver).
#pragma once

#include <bearssl.h>

#include "board/flash/capsule_format.h"
#include "board/flash/flash_chip.h"
#include "protocols/flash_update.h"
#include "uefi/base.h"

namespace board::flash {

// The capsule at Capsule, whose header gives its length (the caller holds at least that many bytes): EFI_SUCCESS
// when it is a signed capsule of this board's model whose signature verifies under Key; else why not.
EFI_STATUS VerifySignedCapsule(const UINT8 *capsule, const br_rsa_public_key &key);

// The identity record of our volume (tools/mkcap.py writes it): what the driver reports as the running firmware.
#pragma pack(push, 1)
struct FIRMWARE_IDENTITY {
  UINT32 Magic;  // "VFID"
  CHAR8 Model[32];
  CHAR8 VersionMajor[8];
  CHAR8 VersionMinor[8];
  CHAR8 Date[16];
};
#pragma pack(pop)
static_assert(sizeof(FIRMWARE_IDENTITY) == 68);

// Finds the identity file in the volume at the start of the region behind the bus; false without one.
bool ReadFirmwareIdentity(const FlashBus &bus, UINTN regionSize, FIRMWARE_IDENTITY *identity);

// The driver's record and protocol, over a bus to our volume's region of the chip.
struct FlashDriver {
  FLASH_UPDATE_PROTOCOL Protocol{};
  UINT8 Info[kFlashInfoMinimumSize]{};
  CHAR8 Model[33]{};
  CHAR8 VersionMajor[9]{};
  CHAR8 VersionMinor[9]{};
  CHAR8 Date[17]{};
  CHAR8 ErrorText[64]{};
  UINT32 Options = 0;
  UINT32 WorkCounter = 0;
  FlashBus Bus{};
  br_rsa_public_key Key{};
  FLASH_PROGRESS_CALLBACK Progress = nullptr;
};

// Fills the record with the running firmware's identity and points the protocol at the record. The protocol's
// first word names the build ("resident" or "carried"), so that an observer can tell the two apart.
void InitFlashDriver(FlashDriver *driver, const FlashBus &bus, const br_rsa_public_key &key, const CHAR8 *build);

// The driver whose protocol setup calls (Check and Flash take no This).
void SetActiveFlashDriver(FlashDriver *driver);

EFI_STATUS EFIAPI FlashCheck(VOID *Image, FLASH_PROGRESS_CALLBACK Callback, UINTN Mode);
EFI_STATUS EFIAPI FlashWrite(VOID *Image, FLASH_PROGRESS_CALLBACK Callback, UINTN Mode);

// The driver's entry on the board: the chip behind the real bus, the built-in key, the protocol installed.
EFI_STATUS StartFlashDriver(EFI_HANDLE image, const CHAR8 *build);

}  // namespace board::flash
