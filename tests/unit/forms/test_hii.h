// The forms tests' side of the fake UEFI's HII database: publishing, updating and removing package
// lists the way drivers do (through the database protocol, so every notification comes as
// firmware sends it), package lists with forms and an "en-US" string package, and driver handles
// with a device path.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "uefi/hii.h"

namespace fake_uefi {
class FakeUefi;
}

namespace forms_test {

using StringList = std::vector<std::pair<EFI_STRING_ID, std::u16string>>;

class TestHii {
 public:
  explicit TestHii(fake_uefi::FakeUefi &uefi) : uefi_(uefi) {}

  // A package list (of a GUID not used before) of the forms package and, when strings are given, an
  // "en-US" string package.
  static std::vector<UINT8> List(const std::vector<UINT8> &formsPackage, const StringList &strings = {});

  EFI_HII_HANDLE Add(const std::vector<UINT8> &list, EFI_HANDLE driver = nullptr);
  void Remove(EFI_HII_HANDLE handle);
  // A stock database reports this as REMOVE then ADD.
  void Update(EFI_HII_HANDLE handle, const std::vector<UINT8> &list);
  EFI_HII_DATABASE_PROTOCOL *Database();

  // A new driver handle with a PCI device path; *text receives the path as device-path-to-text
  // spells it.
  EFI_HANDLE DriverWithPath(std::u16string *text);

 private:
  fake_uefi::FakeUefi &uefi_;
  std::vector<std::vector<UINT8>> paths_;
};

}  // namespace forms_test
