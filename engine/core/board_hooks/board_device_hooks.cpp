// The board overrides for devices and the logo: the SATA and CMOS clean-up before setup resets, the retry of a
// legacy group's further devices, the logo hint line and the black 4K logo, a pending reset of another driver, the
// processor-family hooks, and the add-in storage test.
#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/board_hooks/board_hooks.h"
#include "engine/core/board_hooks/item_control.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/security/forms_access.h"
#include "protocols/board_services.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "uefi/firmware_volume.h"
#include "uefi/global_variable.h"
#include "uefi/legacy_bios.h"
#include "uefi/pci_io.h"
#include "uefi/runtime_services.h"

namespace {

constexpr EFI_GUID kBlackLogoFileGuid = EfiGuid("88EAB212-C64F-4DE0-B83C-0DBE614EEACC");

constexpr UINT16 kCmosUpperIndexPort = 0x72;
constexpr UINT16 kCmosUpperDataPort = 0x73;
constexpr UINT8 kBoardCmosRegister = 0x84;
constexpr UINT8 kBoardCmosBit = 0x02;

constexpr UINTN kAtaFeaturesOffset = 12;
constexpr UINTN kAtaSectorCountOffset = 14;
constexpr UINTN kAtaCommandOffset = 23;
constexpr UINT8 kAtaSetFeatures = 0xEF;
constexpr UINT8 kDisableSataFeature = 0x90;
constexpr UINT16 kSoftwareSettingsPreservation = 6;
constexpr UINT8 kIdentifyValidBit = 0x40;
constexpr UINT16 kPreservationSupported = 0x02;
constexpr UINT16 kPreservationEnabled = 0x04;

constexpr UINT64 k4kWidth = 3840;
constexpr UINT64 k4kHeight = 2160;
constexpr UINTN kHintY = 60;
constexpr UINT32 kHintForeground = 0x00989898;
constexpr UINT32 kHintBackground = 0x00000000;
constexpr UINTN kHintBlanks = 50;
constexpr UINTN kBmpHeaderSize = 54;

constexpr UINT32 kCpuIdExtendedFeatures = 0x80000001;
constexpr UINT32 kFamilyModelMask = 0xFF0FF0;
constexpr UINT32 kFamily17Model8 = 0x800F80;
constexpr UINT32 kFamily17 = 0x17;

constexpr UINT64 kPciExpressBase = 0xF8000000;
constexpr UINT16 kClassSataAhci = 0x0106;
constexpr UINT16 kClassNvme = 0x0108;
constexpr UINT32 kChipsetSataIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022, 0x43BD1022};

UINT8 *gFamily17Settings[2] = {};
UINTN gFamily17SettingsSize[2] = {};
BOOLEAN gFamily17Seen[2] = {};

UINT16 ReadUnaligned16(const UINT8 *p) {
  UINT16 value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

// Byte 7 of "SIBoardItemControl" is 0: the board draws the logo extras itself. FALSE when it cannot be read.
bool BoardHandlesLogo() {
  UINT8 value = 0;
  return ReadBoardItemControlByte(kItemControlLogoOffset, &value) && value == 0;
}

bool Is4kScreen() {
  UINT64 width = 0;
  UINT64 height = 0;
  if (EFI_ERROR(GetScreenResolution(&width, &height))) return false;
  return width >= k4kWidth || height >= k4kHeight;
}

void SendPreservationOff(UINT8 *controller) {
  auto send = *reinterpret_cast<SATA_SEND_COMMAND *>(controller + kSataSendCommandOffset);
  auto *head = reinterpret_cast<SATA_LIST_ENTRY *>(controller + kSataDeviceListHeadOffset);
  if (send == nullptr) return;
  for (SATA_LIST_ENTRY *link = head->Forward; link != nullptr && link != head; link = link->Forward) {
    UINT8 *device = reinterpret_cast<UINT8 *>(link) - kSataDeviceLinkOffset;
    if (ReadUnaligned16(device + kSataDevicePresenceOffset) == kSataNoDevice) continue;
    if ((device[kSataDeviceFlagsOffset] & kIdentifyValidBit) == 0) continue;
    const UINT16 features = ReadUnaligned16(device + kSataDeviceFeaturesOffset);
    if ((features & kPreservationSupported) == 0 || (features & kPreservationEnabled) != 0) continue;
    UINT8 block[kAtaCommandBlockSize] = {};
    block[kAtaFeaturesOffset] = kDisableSataFeature;
    std::memcpy(block + kAtaSectorCountOffset, &kSoftwareSettingsPreservation, sizeof(UINT16));
    block[kAtaCommandOffset] = kAtaSetFeatures;
    send(device, block);
  }
}

// A copy of the engine variable of the processor-family settings, kept for the family's own code.
void KeepFamily17Settings(UINTN model) {
  const auto regs = hw::CpuId(kCpuIdExtendedFeatures);
  const UINT32 family = ((regs.Eax >> 8) & 0xF) + ((regs.Eax >> 20) & 0xFF);
  const UINT32 extendedModel = (regs.Eax >> 16) & 0xF;
  const UINT32 packageType = (regs.Ebx >> 28) & 0xF;
  if (family != kFamily17 || packageType != 2 || extendedModel != model) return;
  constexpr EFI_GUID kFamilySettingsGuid = EfiGuid("3A997502-647A-4C82-998E-52EF9486A247");
  auto count = &GetVariableCount;
  auto info = &GetVariableInfo;
  auto copy = &CopyCachedVariable;
  if (count == nullptr || info == nullptr || copy == nullptr) return;
  for (UINT32 i = 0; i < count(); ++i) {
    const VARIABLE_INFO *record = info(i);
    if (record == nullptr || !(record->VendorGuid == kFamilySettingsGuid)) continue;
    FreePoolAndNull(&gFamily17Settings[model]);
    UINTN size = 0;
    gFamily17Settings[model] = static_cast<UINT8 *>(copy(i, &size));
    gFamily17SettingsSize[model] = size;
    gFamily17Seen[model] = TRUE;
    return;
  }
}

}  // namespace

void ClearBoardCmosBit() {
  hw::IoWrite8(kCmosUpperIndexPort, kBoardCmosRegister);
  const UINT8 value = hw::IoRead8(kCmosUpperDataPort);
  hw::IoWrite8(kCmosUpperIndexPort, kBoardCmosRegister);
  hw::IoWrite8(kCmosUpperDataPort, static_cast<UINT8>(value & ~kBoardCmosBit));
}

void DisableSataSoftwareSettingsPreservation() {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gSataControllerProtocolGuid), nullptr,
                                        &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    VOID *controller = nullptr;
    if (!EFI_ERROR(
            gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gSataControllerProtocolGuid), &controller)) &&
        controller != nullptr) {
      SendPreservationOff(static_cast<UINT8 *>(controller));
    }
  }
  FreePoolAndNull(&handles);
}

void RetryLegacyGroup() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiLegacyBiosProtocolGuid), nullptr, &interface))) {
    return;
  }
  auto *legacy = static_cast<EFI_LEGACY_BIOS_PROTOCOL *>(interface);
  UINT16 hddCount = 0;
  HDD_INFO *hddInfo = nullptr;
  UINT16 bbsCount = 0;
  BBS_TABLE *bbsTable = nullptr;
  if (EFI_ERROR(legacy->GetBbsInfo(legacy, &hddCount, &hddInfo, &bbsCount, &bbsTable))) return;
  UINT16 current = 0;
  UINTN size = sizeof(current);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootCurrent"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                                 nullptr, &size, &current)) ||
      size != sizeof(current)) {
    return;
  }
  auto find = &FindBootOption;
  BOOT_OPTION_INFO *option = find != nullptr ? find(current) : nullptr;
  if (option == nullptr || !IsBbsBootOption(option) || option->LegacyDeviceCount <= 1) return;
  for (UINT16 i = 1; i < option->LegacyDeviceCount; ++i) {
    legacy->LegacyBoot(legacy, reinterpret_cast<BBS_BBS_DEVICE_PATH *>(option->FilePath), 0, nullptr);
  }
}

void BlankLogoHintLine() {
  if (!BoardHandlesLogo()) return;
  UINT64 width = 0;
  UINT64 height = 0;
  if (EFI_ERROR(GetScreenResolution(&width, &height)) || width >= k4kWidth || height >= k4kHeight) return;
  CHAR16 blanks[kHintBlanks + 1];
  for (UINTN i = 0; i < kHintBlanks; ++i) blanks[i] = u' ';
  blanks[kHintBlanks] = 0;
  DrawLogoString(blanks, 0, kHintY, kPlaceBottomCentre, kHintForeground, kHintBackground);
}

void DrawBlack4kLogo() {
  if (!Is4kScreen() || !BoardHandlesLogo()) return;
  VOID *image = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(ReadRawFileFromVolumes(&kBlackLogoFileGuid, &image, &size)) || image == nullptr) {
    return;
  }
  // Only a file longer than its header has pixels to blacken.
  if (size > kBmpHeaderSize) std::memset(static_cast<UINT8 *>(image) + kBmpHeaderSize, 0, size - kBmpHeaderSize);
  DrawBottomLogo(&image, size);
}

void ServicePendingReset() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPendingResetProtocolGuid), nullptr, &interface))) return;
  auto *pending = static_cast<PENDING_RESET_PROTOCOL *>(interface);
  if (pending->Requested == 0) return;
  pending->Requested = 0;
  const auto type = pending->ResetType == 0 ? EfiResetCold : static_cast<EFI_RESET_TYPE>(pending->ResetType);
  gRT->ResetSystem(type, EFI_SUCCESS, 0, nullptr);
}

void KeepFamily17Model0Settings() {
  KeepFamily17Settings(0);
}

void KeepFamily17Model1Settings() {
  KeepFamily17Settings(1);
}

BOOLEAN IsCpuFamily17Model8() {
  return (hw::CpuId(kCpuIdExtendedFeatures).Eax & kFamilyModelMask) == kFamily17Model8 ? TRUE : FALSE;
}

BOOLEAN IsAddInStorageController(const EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  if (DevicePath == nullptr) return FALSE;
  // LocateDevicePath only moves the pointer along the path; the path itself is not written.
  auto *remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(DevicePath);
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiPciIoProtocolGuid), &remaining, &handle))) {
    return FALSE;
  }
  EFI_PCI_IO_PROTOCOL *pciIo = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiPciIoProtocolGuid),
                                    reinterpret_cast<VOID **>(&pciIo)))) {
    return FALSE;
  }
  UINTN segment = 0, bus = 0, device = 0, function = 0;
  if (EFI_ERROR(pciIo->GetLocation(pciIo, &segment, &bus, &device, &function))) return FALSE;
  const UINT64 config = kPciExpressBase + (static_cast<UINT64>(bus) << 20) + (static_cast<UINT64>(device) << 15) +
                        (static_cast<UINT64>(function) << 12);
  const UINT32 ids = hw::MmioRead32(config);
  const UINT16 classCode = hw::MmioRead16(config + 10);
  if (classCode != kClassSataAhci && classCode != kClassNvme) return FALSE;
  if (device == 0 && function == 1) {
    for (UINT32 chipset : kChipsetSataIds) {
      if (ids == chipset) return FALSE;
    }
  }
  return TRUE;
}
