// The boot modules' test machine.
#include "tests/unit/engine/boot/boot_fixture.h"

#include <cstring>

#include "data/string_data.h"
#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/hii.h"

// The forms layer's cache lookups, answered from CachedVariables().
VOID *GetVariableByIndex(UINT32 varIndex, CHAR16 *, EFI_GUID *, VOID *, UINTN *size) {
  *size = 0;
  const auto found = boot_test::CachedVariables().find(varIndex);
  if (found == boot_test::CachedVariables().end()) return nullptr;
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(found->second.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, found->second.data(), found->second.size());
  *size = found->second.size();
  return copy;
}

namespace boot_test {

std::map<UINT32, std::vector<UINT8>> &CachedVariables() {
  static std::map<UINT32, std::vector<UINT8>> cached;
  return cached;
}

namespace {
TestLegacyBios *gBios = nullptr;

EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL *, UINT16 *hddCount, HDD_INFO **hdd, UINT16 *bbsCount,
                             BBS_TABLE **table) {
  *hddCount = static_cast<UINT16>(gBios->Hdd.size());
  *hdd = gBios->Hdd.empty() ? nullptr : gBios->Hdd.data();
  *bbsCount = static_cast<UINT16>(gBios->Table.size());
  *table = gBios->Table.empty() ? nullptr : gBios->Table.data();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LegacyBoot(EFI_LEGACY_BIOS_PROTOCOL *, BBS_BBS_DEVICE_PATH *, UINT32, VOID *) {
  std::vector<UINT16> priorities;
  for (size_t i = 0; i < gBios->Table.size(); ++i) {
    UINT16 priority = 0;
    std::memcpy(&priority, reinterpret_cast<const UINT8 *>(gBios->Table.data()) + i * sizeof(BBS_TABLE), 2);
    priorities.push_back(priority);
  }
  gBios->PrioritiesAtBoot.push_back(priorities);
  return gBios->BootStatus;
}

EFI_STATUS EFIAPI BlockReset(EFI_BLOCK_IO_PROTOCOL *, BOOLEAN) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI BlockRead(EFI_BLOCK_IO_PROTOCOL *, UINT32, EFI_LBA, UINTN size, VOID *buffer) {
  std::memset(buffer, 0, size);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI BlockWrite(EFI_BLOCK_IO_PROTOCOL *, UINT32, EFI_LBA, UINTN, const VOID *) {
  return EFI_WRITE_PROTECTED;
}
EFI_STATUS EFIAPI BlockFlush(EFI_BLOCK_IO_PROTOCOL *) {
  return EFI_SUCCESS;
}
}  // namespace

std::vector<UINT8> U16s(std::initializer_list<UINT16> values) {
  std::vector<UINT8> bytes;
  for (UINT16 v : values) bytes.insert(bytes.end(), {static_cast<UINT8>(v), static_cast<UINT8>(v >> 8)});
  return bytes;
}

std::vector<UINT8> LoadOption(UINT32 attributes, std::u16string_view description, const std::vector<UINT8> &paths,
                              const std::vector<UINT8> &optional) {
  std::vector<UINT8> bytes(6);
  std::memcpy(bytes.data(), &attributes, 4);
  bytes[4] = static_cast<UINT8>(paths.size());
  bytes[5] = static_cast<UINT8>(paths.size() >> 8);
  for (char16_t c : description) bytes.insert(bytes.end(), {static_cast<UINT8>(c), static_cast<UINT8>(c >> 8)});
  bytes.insert(bytes.end(), {0, 0});
  bytes.insert(bytes.end(), paths.begin(), paths.end());
  bytes.insert(bytes.end(), optional.begin(), optional.end());
  return bytes;
}

std::vector<UINT8> FilePathOn(const std::vector<UINT8> &device, std::u16string_view file) {
  std::vector<UINT8> path(device.begin(), device.end() - 4);
  const std::vector<UINT8> node = fake_uefi::DevicePathBuilder().FilePath(file).Build();
  path.insert(path.end(), node.begin(), node.end());
  return path;
}

std::vector<UINT8> BbsPath(UINT16 deviceType) {
  const UINT8 payload[4] = {static_cast<UINT8>(deviceType), static_cast<UINT8>(deviceType >> 8), 0, 0};
  return fake_uefi::DevicePathBuilder().Node(BBS_DEVICE_PATH, BBS_BBS_DP, payload, sizeof(payload)).Build();
}

std::u16string Text(const CHAR16 *text) {
  return text != nullptr ? std::u16string(text) : std::u16string(u"(null)");
}

NamedEventCounter::NamedEventCounter(const EFI_GUID &guid) {
  gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Count, this, &event_);
  gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&guid), event_, &registration_);
}
NamedEventCounter::~NamedEventCounter() {
  gBS->CloseEvent(event_);
}
void EFIAPI NamedEventCounter::Count(EFI_EVENT, VOID *context) {
  ++static_cast<NamedEventCounter *>(context)->Signals;
}

BootTest::BootTest() {
  ResetEngineGlobals();
  CachedVariables().clear();
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()), nullptr,
                           &gEngineHiiHandle);
  const char lang[] = "en-US";
  uefi_.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                    std::span<const UINT8>(reinterpret_cast<const UINT8 *>(lang), sizeof(lang)));
}

BootTest::~BootTest() {
  FreeBootMenuList();
  FreeBootOptions();
  FreeKeyOptionList();
  ForgetLegacyBios();
  ForgetPlatformLanguage();
  gBios = nullptr;
}

void BootTest::SetOption(UINT16 number, const std::vector<UINT8> &bytes, const char16_t *prefix) {
  char16_t name[16];
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text(prefix);
  for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(number >> shift) & 0xF];
  std::copy(text.begin(), text.end(), name);
  uefi_.SetVariable(text, gEfiGlobalVariableGuid, bytes);
}

void BootTest::SetBootOrder(std::initializer_list<UINT16> order) {
  uefi_.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, U16s(order));
}

std::vector<UINT16> BootTest::Order(std::u16string_view name) {
  const std::vector<UINT8> bytes = Var(name, gEfiGlobalVariableGuid);
  std::vector<UINT16> order;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) order.push_back(static_cast<UINT16>(bytes[i] | (bytes[i + 1] << 8)));
  return order;
}

UINT16 BootTest::U16Variable(std::u16string_view name, const EFI_GUID &guid) {
  const std::vector<UINT8> bytes = Var(name, guid);
  return bytes.size() == 2 ? static_cast<UINT16>(bytes[0] | (bytes[1] << 8)) : 0xDEAD;
}

WholeDisk &BootTest::AddWholeDisk(const std::vector<UINT8> &path, UINT64 megabytes) {
  auto disk = std::make_unique<WholeDisk>();
  disk->Media.MediaPresent = TRUE;
  disk->Media.BlockSize = 512;
  disk->Media.LastBlock = megabytes * 2048 - 1;
  disk->BlockIo = {0x00010000, &disk->Media, BlockReset, BlockRead, BlockWrite, BlockFlush};
  disk->Path = path;
  disk->Handle = uefi_.Install(gEfiBlockIoProtocolGuid, &disk->BlockIo);
  uefi_.Install(gEfiDevicePathProtocolGuid, disk->Path.data(), disk->Handle);
  disks_.push_back(std::move(disk));
  return *disks_.back();
}

EFI_HANDLE BootTest::AddDevice(const std::vector<UINT8> &path) {
  devicePaths_.push_back(path);
  return uefi_.Install(gEfiDevicePathProtocolGuid, devicePaths_.back().data());
}

TestLegacyBios &BootTest::InstallLegacyBios() {
  legacy_ = std::make_unique<TestLegacyBios>();
  gBios = legacy_.get();
  legacy_->Protocol.GetBbsInfo = GetBbsInfo;
  legacy_->Protocol.LegacyBoot = LegacyBoot;
  uefi_.Install(gEfiLegacyBiosProtocolGuid, &legacy_->Protocol);
  return *legacy_;
}

BBS_TABLE &BootTest::AddBbsEntry(UINT16 type, EFI_HANDLE device, UINT16 priority) {
  BBS_TABLE entry = {};
  entry.BootPriority = priority;
  entry.DeviceType = type;
  const auto handle = reinterpret_cast<UINTN>(device);
  entry.IBV1 = static_cast<UINT32>(handle);
  entry.IBV2 = static_cast<UINT32>(handle >> 32);
  legacy_->Table.push_back(entry);
  return legacy_->Table.back();
}

}  // namespace boot_test
