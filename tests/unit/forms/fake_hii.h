// A small HII database and configuration routing for forms tests, installed into the fake UEFI:
// package lists with their driver handles, the package notifications a stock database sends (NEW,
// REMOVE, and an update as REMOVE then ADD, each at TPL_NOTIFY), export and list, strings by id,
// and BlockToConfig. Driver handles may carry a device path, which device-path-to-text spells as
// the text the test gave it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "uefi/device_path_to_text.h"
#include "uefi/hii.h"

namespace forms_test {

class FakeHii {
 public:
  FakeHii();
  ~FakeHii();
  FakeHii(const FakeHii &) = delete;
  FakeHii &operator=(const FakeHii &) = delete;

  static FakeHii *Current();

  // Publishes a package list (notifies NEW for its forms package) and returns its handle.
  EFI_HII_HANDLE Add(const std::vector<UINT8> &list, EFI_HANDLE driver = nullptr);
  // Publishes under a handle value of the test's choice (a stock database may reuse one).
  EFI_HII_HANDLE AddAs(EFI_HII_HANDLE handle, const std::vector<UINT8> &list, EFI_HANDLE driver = nullptr);
  void Remove(EFI_HII_HANDLE handle);
  // Replaces the list's packages: REMOVE for the old forms package, then ADD for the new one.
  void Update(EFI_HII_HANDLE handle, const std::vector<UINT8> &list);

  void SetString(EFI_HII_HANDLE handle, UINT16 id, std::u16string text) { strings_[{handle, id}] = std::move(text); }
  const std::u16string *String(EFI_HII_HANDLE handle, UINT16 id) const;
  // A driver handle whose device path reads as `text`.
  EFI_HANDLE DriverWithPath(const std::u16string &text);

  size_t NotifyRegistrations() const { return notifies_.size(); }
  EFI_HII_DATABASE_PROTOCOL *Database() { return &database_; }

 private:
  struct Notify {
    EFI_HII_DATABASE_NOTIFY Function;
    EFI_HII_DATABASE_NOTIFY_TYPE Type;
  };
  struct PackageListRecord {
    std::vector<UINT8> Bytes;
    EFI_HANDLE Driver;
  };
  void Announce(EFI_HII_HANDLE handle, EFI_HII_DATABASE_NOTIFY_TYPE type);

  static EFI_STATUS EFIAPI NewPackageList(const EFI_HII_DATABASE_PROTOCOL *, const EFI_HII_PACKAGE_LIST_HEADER *,
                                          EFI_HANDLE, EFI_HII_HANDLE *);
  static EFI_STATUS EFIAPI RemovePackageList(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE);
  static EFI_STATUS EFIAPI UpdatePackageList(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE,
                                             const EFI_HII_PACKAGE_LIST_HEADER *);
  static EFI_STATUS EFIAPI ListPackageLists(const EFI_HII_DATABASE_PROTOCOL *, UINT8, const EFI_GUID *, UINTN *,
                                            EFI_HII_HANDLE *);
  static EFI_STATUS EFIAPI ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, UINTN *,
                                              EFI_HII_PACKAGE_LIST_HEADER *);
  static EFI_STATUS EFIAPI RegisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, UINT8, const EFI_GUID *,
                                                 EFI_HII_DATABASE_NOTIFY, EFI_HII_DATABASE_NOTIFY_TYPE, EFI_HANDLE *);
  static EFI_STATUS EFIAPI UnregisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, EFI_HANDLE);
  static EFI_STATUS EFIAPI GetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE, EFI_HANDLE *);
  static EFI_STATUS EFIAPI BlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *, const UINT8 *, UINTN,
                                         EFI_STRING *, const CHAR16 **);
  static CHAR16 *EFIAPI PathToText(const EFI_DEVICE_PATH_PROTOCOL *, BOOLEAN, BOOLEAN);

  EFI_HII_DATABASE_PROTOCOL database_{};
  EFI_HII_CONFIG_ROUTING_PROTOCOL routing_{};
  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL toText_{};
  EFI_HANDLE protocolHandle_ = nullptr;
  std::map<EFI_HII_HANDLE, PackageListRecord> lists_;
  std::map<EFI_HANDLE, Notify> notifies_;
  std::map<std::pair<EFI_HII_HANDLE, UINT16>, std::u16string> strings_;
  std::vector<std::vector<UINT8>> paths_;
  std::map<const void *, std::u16string> pathTexts_;
  uintptr_t nextHandle_ = 0x1000;
};

}  // namespace forms_test
