// The legacy BIOS stand-in: a BBS table over the whole disks, and a legacy boot that walks it.
#include "board/legacy_bios.h"

#include <cstring>
#include <string_view>

#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/device_path.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

constexpr UINTN kMaxEntries = 16;
constexpr UINT16 kFirstDiskEntry = 1;  // entry 0 stands for the floppy controller, never a boot device
constexpr UINT16 kIdentifySataWord = 76;
constexpr UINT16 kIdentifySata = 0x0006;
constexpr UINT16 kLegacyOptionNumber = 0x0080;
constexpr UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | kEfiVariableBsRt;
constexpr char kHardDiskText[] = "Hard Drive";
// Descriptions are real-mode strings: they must lie below 1 MiB.
constexpr EFI_PHYSICAL_ADDRESS kRealModeLimit = 0xFFFFF;
constexpr UINTN kDescriptionBytes = 32;

EFI_LEGACY_BIOS_PROTOCOL gProtocol = {};
EFI_HANDLE gHandle = nullptr;
BBS_TABLE gTable[kMaxEntries] = {};
UINT16 gEntries = 0;
HDD_INFO gHdd[kMaxEntries / 2] = {};
std::vector<UINT16> gAttempts;
EFI_PHYSICAL_ADDRESS gDescriptionPage = 0;

UINT16 Priority(UINT16 index) {
  UINT16 value = 0;
  std::memcpy(&value, &gTable[index].BootPriority, sizeof(value));
  return value;
}

EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL *, UINT16 *hddCount, HDD_INFO **hddInfo, UINT16 *bbsCount,
                             BBS_TABLE **bbsTable) {
  if (hddCount == nullptr || hddInfo == nullptr || bbsCount == nullptr || bbsTable == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *hddCount = static_cast<UINT16>((gEntries + 1) / 2);
  *hddInfo = gHdd;
  *bbsCount = gEntries;
  *bbsTable = gTable;
  return EFI_SUCCESS;
}

// Tries the prioritised device with the lowest priority not tried yet since the priorities were
// last set; no disk here holds a real-mode loader, so the try fails and the next call moves on.
EFI_STATUS EFIAPI LegacyBoot(EFI_LEGACY_BIOS_PROTOCOL *, BBS_BBS_DEVICE_PATH *bootOption, UINT32, VOID *) {
  if (bootOption == nullptr) return EFI_INVALID_PARAMETER;
  UINT16 best = gEntries;
  for (UINT16 i = 0; i < gEntries; ++i) {
    const UINT16 priority = Priority(i);
    if (priority >= BBS_DO_NOT_BOOT_FROM) continue;
    bool tried = false;
    for (UINT16 done : gAttempts) tried = tried || done == i;
    if (!tried && (best == gEntries || priority < Priority(best))) best = i;
  }
  if (best == gEntries) {
    gAttempts.clear();
    return EFI_NOT_FOUND;
  }
  gAttempts.push_back(best);
  return EFI_DEVICE_ERROR;
}

bool SettingOn() {
  UINT8 value = 0;
  UINTN size = sizeof(value);
  return !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kLegacyBiosSetting),
                                     const_cast<EFI_GUID *>(&gBoardSettingsGuid), nullptr, &size, &value)) &&
         value != 0;
}

CHAR8 *RealModeDescription() {
  EFI_PHYSICAL_ADDRESS address = kRealModeLimit;
  if (EFI_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiBootServicesData, 1, &address))) return nullptr;
  // A page the allocator could not place below 1 MiB (or at 0, which reads as "no string") cannot be
  // named by a segment and offset: the entries then carry no description.
  if (address == 0 || address > kRealModeLimit) {
    gBS->FreePages(address, 1);
    return nullptr;
  }
  gDescriptionPage = address;
  auto *text = reinterpret_cast<CHAR8 *>(static_cast<UINTN>(address));
  std::memset(text, 0, kDescriptionBytes);
  std::memcpy(text, kHardDiskText, sizeof(kHardDiskText));
  return text;
}

void AddDisk(EFI_HANDLE handle, const CHAR8 *description) {
  BBS_TABLE &entry = gTable[gEntries];
  entry = {};
  entry.BootPriority = BBS_UNPRIORITIZED_ENTRY;
  entry.DeviceType = BBS_TYPE_HARDDRIVE;
  entry.Bus = 0;
  entry.Device = gEntries;
  const auto value = reinterpret_cast<UINTN>(handle);
  entry.IBV1 = static_cast<UINT32>(value);
  entry.IBV2 = static_cast<UINT32>(value >> 32);
  if (description != nullptr) {
    const auto address = reinterpret_cast<UINTN>(description);
    entry.DescStringSegment = static_cast<UINT16>(address >> 4);
    entry.DescStringOffset = static_cast<UINT16>(address & 0xF);
  }
  // Every drive answers as a SATA drive.
  gHdd[(gEntries - 1) / 2].IdentifyDrive[(gEntries & 1) ? 0 : 1].Raw[kIdentifySataWord] = kIdentifySata;
  ++gEntries;
}

void BuildTable() {
  gEntries = 0;
  BBS_TABLE &floppy = gTable[gEntries++];
  floppy = {};
  floppy.BootPriority = BBS_IGNORE_ENTRY;
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid), nullptr, &count,
                                        &handles))) {
    return;
  }
  CHAR8 *description = RealModeDescription();
  for (UINTN i = 0; i < count && gEntries < kMaxEntries; ++i) {
    EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid),
                                      reinterpret_cast<VOID **>(&blockIo))) ||
        blockIo == nullptr || blockIo->Media == nullptr || blockIo->Media->LogicalPartition) {
      continue;
    }
    AddDisk(handles[i], description);
  }
  gBS->FreePool(handles);
}

void SetVariable(const CHAR16 *name, const EFI_GUID &guid, const std::vector<UINT8> &bytes) {
  gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), kOrderAttributes, bytes.size(),
                   const_cast<UINT8 *>(bytes.data()));
}

void Append16(std::vector<UINT8> *bytes, UINT16 value) {
  bytes->push_back(static_cast<UINT8>(value));
  bytes->push_back(static_cast<UINT8>(value >> 8));
}

// The hard-disk option, its group and the default orders, as a CSM's boot manager writes them.
void WriteLegacyVariables() {
  if (gEntries <= kFirstDiskEntry) return;
  std::vector<UINT8> option(6);
  const UINT32 active = 1;
  std::memcpy(option.data(), &active, sizeof(active));
  for (char c : std::string_view(kHardDiskText)) Append16(&option, static_cast<UINT8>(c));
  Append16(&option, 0);
  const UINT16 nodeLength = static_cast<UINT16>(sizeof(BBS_BBS_DEVICE_PATH) + sizeof(kHardDiskText));
  const UINT16 pathLength = static_cast<UINT16>(nodeLength + 4);
  std::memcpy(option.data() + 4, &pathLength, sizeof(pathLength));
  option.insert(option.end(), {BBS_DEVICE_PATH, BBS_BBS_DP, static_cast<UINT8>(nodeLength), 0});
  Append16(&option, BBS_TYPE_HARDDRIVE);
  Append16(&option, 0);
  option.insert(option.end(), kHardDiskText, kHardDiskText + sizeof(kHardDiskText));
  option.insert(option.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  CHAR16 name[9] = u"Boot0080";
  SetVariable(name, gEfiGlobalVariableGuid, option);

  std::vector<UINT8> group;
  const UINT32 type = BBS_TYPE_HARDDRIVE;
  group.insert(group.end(), reinterpret_cast<const UINT8 *>(&type), reinterpret_cast<const UINT8 *>(&type) + 4);
  Append16(&group, static_cast<UINT16>(2 + 2 * (gEntries - kFirstDiskEntry)));
  for (UINT16 i = kFirstDiskEntry; i < gEntries; ++i) Append16(&group, i);
  UINTN size = 0;
  if (gRT->GetVariable(const_cast<CHAR16 *>(u"LegacyDevOrder"), const_cast<EFI_GUID *>(&gLegacyDevOrderGuid), nullptr,
                       &size, nullptr) == EFI_NOT_FOUND) {
    SetVariable(u"LegacyDevOrder", gLegacyDevOrderGuid, group);
  }
  SetVariable(u"DefaultLegacyDevOrder", gDefaultLegacyDevOrderGuid, group);

  // The option joins "BootOrder" once, at its end.
  std::vector<UINT8> order(256);
  size = order.size();
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootOrder"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                                 nullptr, &size, order.data()))) {
    size = 0;
  }
  order.resize(size & ~static_cast<UINTN>(1));
  bool listed = false;
  for (size_t i = 0; i + 1 < order.size(); i += 2)
    listed = listed || (order[i] | (order[i + 1] << 8)) == kLegacyOptionNumber;
  if (!listed) Append16(&order, kLegacyOptionNumber);
  SetVariable(u"BootOrder", gEfiGlobalVariableGuid, order);
  SetVariable(u"DefaultBootOrder", gDefaultBootOrderGuid, order);
}

}  // namespace

EFI_STATUS StartLegacyBios() {
  if (!SettingOn()) return EFI_SUCCESS;  // off: nothing to start, nothing failed
  BuildTable();
  gAttempts.clear();
  gProtocol.GetBbsInfo = GetBbsInfo;
  gProtocol.LegacyBoot = LegacyBoot;
  const EFI_STATUS status = gBS->InstallProtocolInterface(&gHandle, const_cast<EFI_GUID *>(&gEfiLegacyBiosProtocolGuid),
                                                          EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) return status;
  WriteLegacyVariables();
  return EFI_SUCCESS;
}

const std::vector<UINT16> &LegacyBootAttempts() {
  return gAttempts;
}

void StopLegacyBios() {
  if (gHandle != nullptr) {
    gBS->UninstallProtocolInterface(gHandle, const_cast<EFI_GUID *>(&gEfiLegacyBiosProtocolGuid), &gProtocol);
  }
  gHandle = nullptr;
  if (gDescriptionPage != 0) gBS->FreePages(gDescriptionPage, 1);
  gDescriptionPage = 0;
  gEntries = 0;
  gAttempts.clear();
}

}  // namespace board
