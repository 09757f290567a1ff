// The board's profile serializer: the "Setup" settings behind a header that says for which board, processor
// family and settings layout they are, with a CRC of its own.
#include "board/menu/profile_serializer.h"

#include <cstring>

#include "protocols/setup_bridge.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"

namespace board::menu {
namespace {

constexpr UINT32 kProfileMagic = EfiSignature32("VPRF");
constexpr UINT32 kPlatform = 0x0570;  // the board
constexpr UINT32 kCpuFamily = 0x19;   // the processor family its settings are made for
constexpr UINT16 kSetupSize = 451;    // the layout of "Setup"
constexpr UINT64 kLoad = 0;
constexpr UINT64 kSave = 1;
constexpr EFI_GUID kSetupGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");

// The last profile made; the page writes it and does not free it.
UINT8 gSaved[sizeof(PROFILE_HEADER) + kSetupSize];

SETUP_BRIDGE_PROTOCOL *Bridge() {
  SETUP_BRIDGE_PROTOCOL *bridge = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gSetupBridgeProtocolGuid, nullptr, reinterpret_cast<VOID **>(&bridge)))) {
    return nullptr;
  }
  return bridge;
}

// The working copy of "Setup": what the user sees and what a save stores.
UINT8 *WorkingSetup() {
  SETUP_BRIDGE_PROTOCOL *bridge = Bridge();
  VOID *data = nullptr;
  UINTN size = 0;
  if (bridge == nullptr || EFI_ERROR(bridge->FindVariable(u"Setup", &kSetupGuid, &data, &size)) || data == nullptr ||
      size < kSetupSize) {
    return nullptr;
  }
  return static_cast<UINT8 *>(data);
}

UINT32 Crc(const UINT8 *bytes, UINTN size) {
  UINT32 crc = 0;
  gBS->CalculateCrc32(const_cast<UINT8 *>(bytes), size, &crc);
  return crc;
}

// The file is outside data: every field is checked before a byte of it is applied.
INT64 Load(const UINT8 *bytes, UINT64 size) {
  if (bytes == nullptr || size < sizeof(PROFILE_HEADER)) return -1;
  PROFILE_HEADER header;
  std::memcpy(&header, bytes, sizeof(header));
  if (header.Magic != kProfileMagic || header.PayloadSize != size - sizeof(header) ||
      header.Crc32 != Crc(bytes + sizeof(header), header.PayloadSize)) {
    return -1;
  }
  if (header.Platform != kPlatform) return -2;
  if (header.CpuFamily != kCpuFamily) return -3;
  if (header.ControlVersion != kSetupSize || header.PayloadSize != kSetupSize) return -4;
  UINT8 *setup = WorkingSetup();
  if (setup == nullptr) return 1;
  std::memcpy(setup, bytes + sizeof(header), kSetupSize);
  return 0;
}

INT64 Save(UINT64 *size, VOID **buffer) {
  *size = 0;
  *buffer = nullptr;
  const UINT8 *setup = WorkingSetup();
  if (setup == nullptr) return 1;
  const PROFILE_HEADER header = {kProfileMagic,         kPlatform, kCpuFamily, kSetupSize, 0, kSetupSize,
                                 Crc(setup, kSetupSize)};
  std::memcpy(gSaved, &header, sizeof(header));
  std::memcpy(gSaved + sizeof(header), setup, kSetupSize);
  *size = sizeof(gSaved);
  *buffer = gSaved;
  return 0;
}

}  // namespace

INT64 EFIAPI SerializeProfile(UINT64 mode, UINT64 *size, VOID **buffer) {
  if (size == nullptr || buffer == nullptr) return 1;
  if (mode == kLoad) return Load(static_cast<const UINT8 *>(*buffer), *size);
  if (mode == kSave) return Save(size, buffer);
  return 1;
}

EFI_STATUS LaunchUserProfilePage() {
  SETUP_BRIDGE_PROTOCOL *bridge = Bridge();
  if (bridge == nullptr) return EFI_NOT_READY;
  return bridge->LaunchUserProfile(SerializeProfile);
}

}  // namespace board::menu
