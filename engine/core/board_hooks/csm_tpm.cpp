// The CSM choice made when setup saves, and the TPM defaults taken from the TPM information driver when defaults
// are loaded. Both work on the working cache: what they change is stored by the save that follows.
#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/board_hooks/board_hooks.h"
#include "engine/core/security/forms_access.h"
#include "protocols/board_services.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT8 kCsmOff = 1;
constexpr UINT8 kCsmOn = 2;
constexpr UINT8 kCsmAutomatic = 0;
constexpr UINT8 kAutomaticPolicy[] = {0, 5, 5, 2, 5};  // bytes 0x1B7 to 0x1BB
constexpr UINT64 kTpmRegisterBase = 0xFED40000;
constexpr UINT8 kTpmAbsentByte = 0xFF;
constexpr EFI_GUID kDefaultBootOrderGuid = EfiGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53");
constexpr EFI_GUID kDefaultLegacyDevOrderGuid = EfiGuid("3C4EAD08-45AE-4315-8D15-A60EAA8CAF69");

UINT8 gStoredCsmState = kCsmOff;
BOOLEAN gForceCsm = FALSE;
EFI_EVENT gSaveWatch = nullptr;
VOID *gSaveRegistration = nullptr;

void DeleteVariable(const CHAR16 *name, const EFI_GUID &guid) {
  gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), 0, 0, nullptr);
}

void EFIAPI CsmOnSave(EFI_EVENT event, VOID *) {
  gBS->CloseEvent(event);
  gSaveWatch = nullptr;
  UINT8 *setup = nullptr;
  UINTN setupSize = 0;
  UINT8 *secureBoot = nullptr;
  UINTN secureBootSize = 0;
  if (!FindWorkingVariable(u"Setup", gBoardSetupGuid, &setup, &setupSize)) return;
  FindWorkingVariable(u"SecureBootSetup", gSecureBootSetupGuid, &secureBoot, &secureBootSize);
  if (ApplyCsmChoice(setup, setupSize, secureBoot, secureBootSize, gStoredCsmState, gForceCsm)) {
    DeleteVariable(u"DefaultBootOrder", kDefaultBootOrderGuid);
    DeleteVariable(u"DefaultLegacyDevOrder", kDefaultLegacyDevOrderGuid);
  }
}

}  // namespace

BOOLEAN ApplyCsmChoice(UINT8 *Setup, UINTN SetupSize, const UINT8 *SecureBootSetup, UINTN SecureBootSize, UINT8 Stored,
                       BOOLEAN Forced) {
  if (Setup == nullptr || SetupSize < kSetupCsmPolicyOffset + sizeof(kAutomaticPolicy)) return FALSE;
  const UINT8 secureBoot = SecureBootSetup != nullptr && SecureBootSize > 0 ? SecureBootSetup[0] : 0;
  if (Setup[kSetupCsmChoiceOffset] == kCsmAutomatic) {
    Setup[kSetupCsmStateOffset] = secureBoot == 1 ? kCsmOn : kCsmOff;
    std::memcpy(Setup + kSetupCsmPolicyOffset, kAutomaticPolicy, sizeof(kAutomaticPolicy));
    if (Forced) Setup[kSetupCsmStateOffset] = kCsmOff;
  } else {
    Setup[kSetupCsmStateOffset] = Setup[kSetupCsmChoiceOffset];
  }
  return Stored == kCsmOn && Setup[kSetupCsmStateOffset] == kCsmOff ? TRUE : FALSE;
}

void CsmSetupStartHook() {
  DeleteVariable(u"VgaNotFoundFlag", gBoardSetupGuid);
  UINT8 setup[kBoardSetupSize] = {};
  UINTN size = sizeof(setup);
  gStoredCsmState = kCsmOff;
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"Setup"), const_cast<EFI_GUID *>(&gBoardSetupGuid), nullptr,
                                  &size, setup)) &&
      size > kSetupCsmStateOffset) {
    gStoredCsmState = setup[kSetupCsmStateOffset];
  }
  UINT8 force = 0;
  size = sizeof(force);
  gForceCsm = EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"ForceCsmEnable"),
                                         const_cast<EFI_GUID *>(&gBoardSetupGuid), nullptr, &size, &force))
                  ? FALSE
                  : TRUE;
  // One watch per setup entry: an earlier entry that never saved leaves its own behind.
  if (gSaveWatch != nullptr) gBS->CloseEvent(gSaveWatch);
  gSaveWatch = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CsmOnSave, nullptr, &gSaveWatch))) return;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&gSaveSettingsSignalGuid), gSaveWatch,
                                            &gSaveRegistration))) {
    gBS->CloseEvent(gSaveWatch);
    gSaveWatch = nullptr;
  }
}

void LoadTpmDefaults() {
  UINT8 *setup = nullptr;
  UINTN setupSize = 0;
  if (!FindWorkingVariable(u"Setup", gBoardSetupGuid, &setup, &setupSize) || setupSize <= kSetupTpmPresenceOffset) {
    return;
  }
  const bool tpmAbsent = setup[kSetupTpmPresenceOffset] != 0 && hw::MmioRead8(kTpmRegisterBase) == kTpmAbsentByte;
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gTpmInformationProtocolGuid), nullptr, &interface))) {
    return;
  }
  const auto *r = static_cast<const UINT8 *>(interface);
  UINT8 pcr = 0;
  UINT8 pcrBitmap[20] = {};
  UINTN pcrSize = sizeof(pcrBitmap);
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"PCRBitmap"), const_cast<EFI_GUID *>(&gPcrBitmapGuid), nullptr,
                                  &pcrSize, pcrBitmap)) &&
      pcrSize > 0) {
    pcr = pcrBitmap[0];
  }
  struct Write {
    UINT32 Offset;
    UINT8 Value;
  };
  // The PCR bank bits are stored masked (2, 4, 8, 0x10), as the settings file keeps them.
  const Write writes[] = {
      {20, r[19]},
      {17, r[3]},
      {9, r[4]},
      {16, r[8]},
      {10, r[9]},
      {11, r[10]},
      {12, r[11]},
      {14, r[12]},
      {15, r[13]},
      {19, r[14]},
      {18, tpmAbsent ? UINT8{1} : UINT8{0}},
      {28, UINT8(pcr & 1)},
      {29, UINT8(pcr & 2)},
      {30, UINT8(pcr & 4)},
      {31, UINT8(pcr & 8)},
      {32, UINT8(pcr & 0x10)},
      {25, r[23]},
      {33, UINT8(r[24] & 1)},
      {34, UINT8(r[24] & 2)},
      {35, UINT8(r[24] & 4)},
      {36, UINT8(r[24] & 8)},
      {37, UINT8((r[24] >> 4) & 1)},
  };
  auto write = &SetCachedValue;
  if (write == nullptr) return;
  for (const Write &w : writes) {
    UINT8 value = w.Value;
    write(kVarSetup, w.Offset, sizeof(value), &value);
  }
}

void ResetCsmState() {
  gStoredCsmState = kCsmOff;
  gForceCsm = FALSE;
  if (gSaveWatch != nullptr) gBS->CloseEvent(gSaveWatch);
  gSaveWatch = nullptr;
  gSaveRegistration = nullptr;
}
