// The HII services of the fake: the database with package notifications, strings over real string packages, a
// font with one fixed 8 x 19 cell, and configuration routing to the drivers' configuration access protocols.
// Package lists are kept as packages; string packages are parsed into tables and built again on export, so strings
// changed at run time travel with the list.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/hii.h"

namespace fake_uefi {

class FakeUefi;

// Byte builders for tests: packages and package lists as a build would emit them.
std::vector<UINT8> StringPackageBytes(std::string_view language,
                                      const std::vector<std::pair<EFI_STRING_ID, std::u16string>> &strings,
                                      EFI_STRING_ID languageName = 0);
std::vector<UINT8> FormsPackageBytes(const std::vector<UINT8> &opcodes);
std::vector<UINT8> GuidPackageBytes(const EFI_GUID &guid, const std::vector<UINT8> &data);
// The list header, the packages and the end package.
std::vector<UINT8> PackageListBytes(const EFI_GUID &guid, const std::vector<std::vector<UINT8>> &packages);
// An IFR buffer variable store opcode, for forms packages that configuration routing can match.
std::vector<UINT8> IfrVarStore(const EFI_GUID &guid, EFI_VARSTORE_ID id, UINT16 size, std::string_view name);

class FakeHii {
 public:
  explicit FakeHii(FakeUefi &uefi);
  ~FakeHii();
  FakeHii(const FakeHii &) = delete;
  FakeHii &operator=(const FakeHii &) = delete;

  EFI_HII_DATABASE_PROTOCOL *Database() { return &database_.Protocol; }
  EFI_HII_STRING_PROTOCOL *Strings() { return &strings_.Protocol; }
  EFI_HII_FONT_PROTOCOL *Font() { return &font_.Protocol; }
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing() { return &routing_.Protocol; }

  // Test side.
  EFI_HII_HANDLE Add(const std::vector<UINT8> &packageList, EFI_HANDLE driver = nullptr);
  std::optional<std::u16string> String(EFI_HII_HANDLE handle, std::string_view language, EFI_STRING_ID id) const;
  size_t ListCount() const { return lists_.size(); }
  // Firmware frees a removed list's handle and may give the same value to the next list; tests of code that keeps
  // stale handles turn this on.
  void ReuseHandles(bool reuse) { reuseHandles_ = reuse; }

  // Database protocol bodies.
  EFI_STATUS NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *list, EFI_HANDLE driver, EFI_HII_HANDLE *handle);
  EFI_STATUS RemovePackageList(EFI_HII_HANDLE handle);
  EFI_STATUS UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER *list);
  EFI_STATUS ListPackageLists(UINT8 type, const EFI_GUID *guid, UINTN *length, EFI_HII_HANDLE *handles);
  EFI_STATUS ExportPackageLists(EFI_HII_HANDLE handle, UINTN *size, EFI_HII_PACKAGE_LIST_HEADER *buffer);
  EFI_STATUS RegisterPackageNotify(UINT8 type, const EFI_GUID *guid, EFI_HII_DATABASE_NOTIFY function,
                                   EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HANDLE *handle);
  EFI_STATUS UnregisterPackageNotify(EFI_HANDLE handle);
  EFI_STATUS GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE *driver);

  // String protocol bodies.
  EFI_STATUS NewString(EFI_HII_HANDLE list, EFI_STRING_ID *id, const CHAR8 *language, const CHAR16 *languageName,
                       const CHAR16 *text, const EFI_FONT_INFO *font);
  EFI_STATUS GetString(const CHAR8 *language, EFI_HII_HANDLE list, EFI_STRING_ID id, EFI_STRING text, UINTN *size,
                       EFI_FONT_INFO **font);
  EFI_STATUS SetString(EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language, const CHAR16 *text,
                       const EFI_FONT_INFO *font);
  EFI_STATUS GetLanguages(EFI_HII_HANDLE list, CHAR8 *languages, UINTN *size);
  EFI_STATUS GetSecondaryLanguages(EFI_HII_HANDLE list, const CHAR8 *primary, CHAR8 *languages, UINTN *size);

  // Font protocol bodies.
  EFI_STATUS StringToImage(EFI_HII_OUT_FLAGS flags, const CHAR16 *text, const EFI_FONT_DISPLAY_INFO *info,
                           EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y, EFI_HII_ROW_INFO **rows, UINTN *rowCount,
                           UINTN *columns);
  EFI_STATUS StringIdToImage(EFI_HII_OUT_FLAGS flags, EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language,
                             const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN x, UINTN y,
                             EFI_HII_ROW_INFO **rows, UINTN *rowCount, UINTN *columns);
  EFI_STATUS GetGlyph(CHAR16 c, const EFI_FONT_DISPLAY_INFO *info, EFI_IMAGE_OUTPUT **blt, UINTN *baseline);
  EFI_STATUS GetFontInfo(EFI_FONT_HANDLE *font, const EFI_FONT_DISPLAY_INFO *in, EFI_FONT_DISPLAY_INFO **out,
                         const CHAR16 *text);

  // Configuration routing bodies.
  EFI_STATUS ExtractConfig(const CHAR16 *request, const CHAR16 **progress, EFI_STRING *results);
  EFI_STATUS ExportConfig(EFI_STRING *results);
  EFI_STATUS RouteConfig(const CHAR16 *configuration, const CHAR16 **progress);
  EFI_STATUS BlockToConfig(const CHAR16 *request, const UINT8 *block, UINTN blockSize, EFI_STRING *config,
                           const CHAR16 **progress);
  EFI_STATUS ConfigToBlock(const CHAR16 *response, UINT8 *block, UINTN *blockSize, const CHAR16 **progress);
  EFI_STATUS GetAltConfig(const CHAR16 *response, const EFI_GUID *guid, const CHAR16 *name,
                          const EFI_DEVICE_PATH_PROTOCOL *path, const UINT16 *altId, EFI_STRING *result);

  template <typename P>
  struct Instance {
    P Protocol;
    FakeHii *Owner;
  };

 private:
  struct StringTable {
    std::string Language;  // the primary language, then ';'-separated secondary ones
    EFI_STRING_ID LanguageName = 0;
    CHAR16 LanguageWindow[16] = {};
    std::map<EFI_STRING_ID, std::u16string> Strings;
    EFI_STRING_ID LastId = 0;  // the highest id the table covers, skipped ones included
  };
  struct Package {
    UINT8 Type;
    std::vector<UINT8> Bytes;  // whole package; for strings rebuilt from the table on demand
    int Table = -1;            // index into the list's string tables for a string package
  };
  struct VarStore {
    EFI_GUID Guid;
    std::u16string Name;
  };
  struct PackageList {
    EFI_HII_HANDLE Handle;
    EFI_GUID Guid;
    EFI_HANDLE Driver;
    std::vector<Package> Packages;
    std::vector<StringTable> Tables;
  };
  struct Notify {
    UINT8 Type;
    EFI_GUID Guid;
    EFI_HII_DATABASE_NOTIFY Function;
    EFI_HII_DATABASE_NOTIFY_TYPE NotifyType;
  };

  PackageList *Find(EFI_HII_HANDLE handle);
  const PackageList *Find(EFI_HII_HANDLE handle) const;
  EFI_HII_HANDLE NewHandle();
  // Splits a list into packages, parsing string packages; a status when the bytes are not a valid list.
  EFI_STATUS ParseList(const EFI_HII_PACKAGE_LIST_HEADER *list, std::vector<Package> *packages,
                       std::vector<StringTable> *tables) const;
  static EFI_STATUS ParseStringPackage(const UINT8 *package, UINT32 length, StringTable *table);
  static std::vector<UINT8> BuildStringPackage(const StringTable &table);
  const std::vector<UINT8> &PackageBytes(PackageList &list, Package &package);
  void Announce(PackageList &list, Package &package, EFI_HII_DATABASE_NOTIFY_TYPE type);
  void AddPackages(PackageList &list, std::vector<Package> packages, std::vector<StringTable> tables,
                   EFI_HII_DATABASE_NOTIFY_TYPE type);
  void RemovePackagesOfType(PackageList &list, UINT8 type);
  StringTable *FindTable(PackageList &list, std::string_view language);
  std::vector<VarStore> VarStores(PackageList &list);
  std::vector<UINT8> DevicePathOf(EFI_HANDLE driver) const;
  // The driver that owns the store a configuration header names, or null.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *RouteFor(const std::u16string &header);
  EFI_STATUS PoolString(const std::u16string &text, EFI_STRING *out);
  void RequireNotNotifying(const char *service) const;

  FakeUefi &uefi_;
  Instance<EFI_HII_DATABASE_PROTOCOL> database_{};
  Instance<EFI_HII_STRING_PROTOCOL> strings_{};
  Instance<EFI_HII_FONT_PROTOCOL> font_{};
  Instance<EFI_HII_CONFIG_ROUTING_PROTOCOL> routing_{};
  std::vector<std::unique_ptr<PackageList>> lists_;
  std::vector<std::unique_ptr<int>> handleTokens_;
  std::vector<EFI_HII_HANDLE> freeHandles_;
  bool reuseHandles_ = false;
  std::vector<std::unique_ptr<Notify>> notifies_;
  int fontToken_ = 0;
  int notifying_ = 0;
};

}  // namespace fake_uefi
