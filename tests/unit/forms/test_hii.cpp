// Package lists of the forms tests in the fake UEFI's HII database.
#include "tests/unit/forms/test_hii.h"

#include <gtest/gtest.h>

#include "engine/core/base/pool.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path_to_text.h"

namespace forms_test {

namespace {
constexpr EFI_GUID kListGuid = EfiGuid("6D2C1F7A-3B8E-4C15-A9D0-5E7F2B4C8A16");
}

// The counter is static, so it runs on across fixtures in the same process, and a list built for
// an update gets a fresh GUID as well.
std::vector<UINT8> TestHii::List(const std::vector<UINT8> &formsPackage, const StringList &strings) {
  // A database holds one list per list GUID: each list gets a GUID of its own.
  static UINT32 lists = 0;
  EFI_GUID guid = kListGuid;
  guid.Data1 += ++lists;
  std::vector<std::vector<UINT8>> packages = {formsPackage};
  if (!strings.empty()) packages.push_back(fake_uefi::StringPackageBytes("en-US", strings));
  return fake_uefi::PackageListBytes(guid, packages);
}

EFI_HII_HANDLE TestHii::Add(const std::vector<UINT8> &list, EFI_HANDLE driver) {
  return uefi_.Hii().Add(list, driver);
}

void TestHii::Remove(EFI_HII_HANDLE handle) {
  // A failure here marks the test as failed but lets it run on.
  EXPECT_EQ(Database()->RemovePackageList(Database(), handle), EFI_SUCCESS);
}

void TestHii::Update(EFI_HII_HANDLE handle, const std::vector<UINT8> &list) {
  EXPECT_EQ(Database()->UpdatePackageList(Database(), handle,
                                          reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data())),
            EFI_SUCCESS);
}

EFI_HII_DATABASE_PROTOCOL *TestHii::Database() {
  return uefi_.Hii().Database();
}

EFI_HANDLE TestHii::DriverWithPath(std::u16string *text) {
  // The path count supplies the first Pci argument, 1 for the first driver and 2 for the second,
  // so each handle's path differs.
  paths_.push_back(fake_uefi::DevicePathBuilder().PciRoot(0).Pci(static_cast<UINT8>(paths_.size() + 1), 0).Build());
  // The installed protocol points into paths_, so this object must outlive the use of the handle.
  // Later push_backs move the inner vectors without moving their bytes.
  auto *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(paths_.back().data());
  auto *toText = uefi_.Locate<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>(gEfiDevicePathToTextProtocolGuid);
  CHAR16 *spelled = toText->ConvertDevicePathToText(path, FALSE, FALSE);
  *text = spelled;
  // The protocol returns the text in pool memory that the caller frees, so this comes after the
  // copy into *text.
  FreePoolAndNull(&spelled);
  return uefi_.Install(gEfiDevicePathProtocolGuid, path);
}

}  // namespace forms_test
