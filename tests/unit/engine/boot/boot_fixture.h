// The boot modules' test machine: the fake UEFI with the engine's strings, load options built from
// parts, whole disks, events counted by name, and a Legacy BIOS whose BBS table the test writes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/block_io.h"
#include "uefi/legacy_bios.h"

namespace boot_test {

std::vector<UINT8> U16s(std::initializer_list<UINT16> values);
// An EFI_LOAD_OPTION: attributes, FilePathListLength, description with NUL, paths, optional data.
std::vector<UINT8> LoadOption(UINT32 attributes, std::u16string_view description, const std::vector<UINT8> &paths,
                              const std::vector<UINT8> &optional = {});
std::vector<UINT8> FilePathOn(const std::vector<UINT8> &device, std::u16string_view file);
// A BBS node of the device type and an end node.
std::vector<UINT8> BbsPath(UINT16 deviceType);
std::u16string Text(const CHAR16 *text);

// Counts the signals of a named event (an interface installed under its GUID).
class NamedEventCounter {
 public:
  explicit NamedEventCounter(const EFI_GUID &guid);
  ~NamedEventCounter();
  int Signals = 0;

 private:
  static void EFIAPI Count(EFI_EVENT, VOID *context);
  EFI_EVENT event_ = nullptr;
  VOID *registration_ = nullptr;
};

// A disk handle with Block I/O (not a partition) at a device path.
struct WholeDisk {
  EFI_BLOCK_IO_MEDIA Media = {};
  EFI_BLOCK_IO_PROTOCOL BlockIo = {};
  std::vector<UINT8> Path;
  EFI_HANDLE Handle = nullptr;
};

// A Legacy BIOS whose BBS table and HDD table the test fills; LegacyBoot records the priorities.
struct TestLegacyBios {
  EFI_LEGACY_BIOS_PROTOCOL Protocol = {};
  std::vector<BBS_TABLE> Table;
  std::vector<HDD_INFO> Hdd;
  std::vector<std::vector<UINT16>> PrioritiesAtBoot;
  EFI_STATUS BootStatus = EFI_DEVICE_ERROR;
};

// The working cache as the forms layer would answer for it: engine variable index -> bytes. Empty
// means the variable is not cached.
std::map<UINT32, std::vector<UINT8>> &CachedVariables();

class BootTest : public ::testing::Test {
 protected:
  BootTest();
  ~BootTest() override;

  void SetOption(UINT16 number, const std::vector<UINT8> &bytes, const char16_t *prefix = u"Boot");
  void SetBootOrder(std::initializer_list<UINT16> order);
  // The variable's bytes; empty when it does not exist.
  std::vector<UINT8> Var(std::u16string_view name, const EFI_GUID &guid) const {
    return uefi_.Variable(name, guid).value_or(std::vector<UINT8>{});
  }
  std::vector<UINT16> Order(std::u16string_view name = u"BootOrder");
  UINT16 U16Variable(std::u16string_view name, const EFI_GUID &guid);
  WholeDisk &AddWholeDisk(const std::vector<UINT8> &path, UINT64 megabytes);
  // A handle with only a device path (a BBS entry's device).
  EFI_HANDLE AddDevice(const std::vector<UINT8> &path);
  TestLegacyBios &InstallLegacyBios();
  BBS_TABLE &AddBbsEntry(UINT16 type, EFI_HANDLE device, UINT16 priority = BBS_UNPRIORITIZED_ENTRY);

  fake_uefi::FakeUefi uefi_;
  std::vector<std::unique_ptr<WholeDisk>> disks_;
  std::vector<std::vector<UINT8>> devicePaths_;
  std::unique_ptr<TestLegacyBios> legacy_;
};

}  // namespace boot_test
