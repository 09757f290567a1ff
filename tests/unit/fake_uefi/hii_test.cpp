// HII as the engine meets it: string lookups and their language errors over real string packages, package
// notifications in firmware's order and priority, configuration routing to a driver and back, and font layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace fake_uefi {
namespace {

// Exercises the HII protocols against package lists built in memory. Lists enter the database
// through Hii().Add or NewPackageList, and the handle returned is then used for string lookups,
// updates, export and removal. Callbacks for notifications and for the sample driver get at test
// state through the globals gRecord and gDriver, which a test sets before anything can call back.
// Routing requests travel from the routing protocol to the driver's callbacks, which call the same
// protocol again to convert between text and bytes. The font test checks layout by cell arithmetic
// and frees what the protocol allocated.
constexpr EFI_GUID kListGuid = EfiGuid("1F3E5D7C-9B2A-4C68-8E0D-2A4C6E8A0B1C");
constexpr EFI_GUID kStoreGuid = EfiGuid("6B8D0F21-4A3C-4E5B-9C7D-8E0F1A2B3C4D");

// Needs a live FakeUefi, since it goes through FakeUefi::Current(). The buffer holds 63 characters
// and a terminator and starts zeroed, so a lookup that writes nothing returns an empty string; the
// status tells that from a string that is really empty.
std::u16string Get(EFI_HII_HANDLE handle, const char *language, EFI_STRING_ID id, EFI_STATUS *status) {
  CHAR16 buffer[64] = {};
  UINTN size = sizeof(buffer);
  EFI_HII_STRING_PROTOCOL *strings = FakeUefi::Current().Hii().Strings();
  *status = strings->GetString(strings, language, handle, id, buffer, &size, nullptr);
  return buffer;
}

TEST(FakeUefiHiiStrings, LookupsAndTheLanguageErrorsCallersFallBackOn) {
  FakeUefi uefi;
  EFI_HII_HANDLE handle = uefi.Hii().Add(
      PackageListBytes(kListGuid, {StringPackageBytes("en-US", {{1, u"English"}, {2, u"Only English"}, {4, u"Four"}}),
                                   StringPackageBytes("fr-FR", {{1, u"Anglais"}})}));
  EFI_STATUS status;
  EXPECT_EQ(Get(handle, "en-US", 1, &status), u"English");
  EXPECT_EQ(Get(handle, "FR-fr", 1, &status), u"Anglais") << "languages compare without case";
  // The two errors differ for a caller: EFI_INVALID_LANGUAGE means a retry in another language can
  // work, EFI_NOT_FOUND means it cannot. Id 2 exists in English, so French gets the first.
  Get(handle, "fr-FR", 2, &status);
  EXPECT_EQ(status, EFI_INVALID_LANGUAGE) << "the string exists in another language";
  Get(handle, "en-US", 3, &status);
  EXPECT_EQ(status, EFI_NOT_FOUND) << "a skipped id";
  // Id 9 exists in no language, and that outweighs the unknown language.
  Get(handle, "de-DE", 9, &status);
  EXPECT_EQ(status, EFI_NOT_FOUND);

  EFI_HII_STRING_PROTOCOL *strings = uefi.Hii().Strings();
  // Four bytes hold two characters, while "Four" with its terminator needs 10. The call writes
  // that need back to size.
  UINTN size = 4;
  CHAR16 small[2];
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, 4, small, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(u"Four"));
  CHAR8 languages[32];
  size = sizeof(languages);
  ASSERT_EQ(strings->GetLanguages(strings, handle, languages, &size), EFI_SUCCESS);
  EXPECT_STREQ(languages, "en-US;fr-FR");

  // A new string takes the next id in every language; a changed one is what the list exports.
  EFI_STRING_ID id = 0;
  ASSERT_EQ(strings->NewString(strings, handle, &id, "fr-FR", nullptr, u"Cinq", nullptr), EFI_SUCCESS);
  // The highest id in the list is 4, in English, so the new one is 5 even though French had just
  // id 1.
  EXPECT_EQ(id, 5);
  EXPECT_EQ(Get(handle, "fr-FR", 5, &status), u"Cinq");
  EXPECT_EQ(Get(handle, "en-US", 5, &status), u"");
  ASSERT_EQ(strings->SetString(strings, handle, 1, "en-US", u"Changed", nullptr), EFI_SUCCESS);
  // SetString changes strings that exist and does not fill the gap at id 3.
  EXPECT_EQ(strings->SetString(strings, handle, 3, "en-US", u"Skipped", nullptr), EFI_NOT_FOUND);

  EFI_HII_DATABASE_PROTOCOL *database = uefi.Hii().Database();
  size = 0;
  ASSERT_EQ(database->ExportPackageLists(database, handle, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  std::vector<UINT8> exported(size);
  ASSERT_EQ(database->ExportPackageLists(database, handle, &size,
                                         reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(exported.data())),
            EFI_SUCCESS);
  int other = 0;
  // The first list is still registered and the export carries the same list GUID, so the copy goes
  // on a driver handle of its own. The installed protocol serves just to create that handle.
  EFI_HII_HANDLE again = uefi.Hii().Add(exported, uefi.Install(kStoreGuid, &other));
  EXPECT_EQ(Get(again, "en-US", 1, &status), u"Changed");
  // Id 4 still being "Four" shows that the export kept the gap at id 3 and did not renumber what
  // follows.
  EXPECT_EQ(Get(again, "en-US", 4, &status), u"Four");
  EXPECT_EQ(Get(again, "fr-FR", 5, &status), u"Cinq");
}

TEST(FakeUefiHiiStrings, StringBlocksAreParsedOrRefused) {
  FakeUefi uefi;
  // Header of a string package for "en-US", then blocks, each case with its own list.
  auto withBlocks = [](std::vector<UINT8> blocks) {
    // With no strings, the package is its header and a single end block. Dropping that last byte
    // lets a case supply its own ending, or none.
    std::vector<UINT8> package = StringPackageBytes("en-US", {});
    package.pop_back();  // the end block
    package.insert(package.end(), blocks.begin(), blocks.end());
    // The package header starts with a 24-bit length, low byte first, followed by the type. The
    // length is taken after the blocks are added, and three bytes are rewritten so that the type
    // in the fourth stays.
    const auto length = static_cast<UINT32>(package.size());
    package[0] = static_cast<UINT8>(length);
    package[1] = static_cast<UINT8>(length >> 8);
    package[2] = static_cast<UINT8>(length >> 16);
    return PackageListBytes(kListGuid, {package});
  };
  EFI_HII_DATABASE_PROTOCOL *database = uefi.Hii().Database();
  struct Case {
    const char *what;
    std::vector<UINT8> blocks;
    EFI_STATUS expected;
  };
  // Ids start at 1 and advance with the blocks. In the first case, skipping 2 makes 'A' id 3, the
  // duplicate of 3 becomes id 4, and skipping 1 more makes 'B' id 6. The compressed case is well
  // formed, hence a different status from the malformed ones.
  const std::vector<Case> cases = {
      {"skip1, string, duplicate, skip2, string",
       {EFI_HII_SIBT_SKIP1, 2, EFI_HII_SIBT_STRING_UCS2, 'A', 0, 0, 0, EFI_HII_SIBT_DUPLICATE, 3, 0, EFI_HII_SIBT_SKIP2,
        1, 0, EFI_HII_SIBT_STRING_UCS2, 'B', 0, 0, 0, EFI_HII_SIBT_END},
       EFI_SUCCESS},
      {"no end block", {EFI_HII_SIBT_STRING_UCS2, 'A', 0, 0, 0}, EFI_INVALID_PARAMETER},
      {"unterminated string", {EFI_HII_SIBT_STRING_UCS2, 'A', 0, 'B'}, EFI_INVALID_PARAMETER},
      {"duplicate of an id not yet defined", {EFI_HII_SIBT_DUPLICATE, 7, 0, EFI_HII_SIBT_END}, EFI_INVALID_PARAMETER},
      {"compressed strings", {EFI_HII_SIBT_STRING_SCSU, 'A', 0, EFI_HII_SIBT_END}, EFI_UNSUPPORTED},
  };
  int driver = 0;
  for (const Case &c : cases) {
    std::vector<UINT8> list = withBlocks(c.blocks);
    EFI_HII_HANDLE handle = nullptr;
    // A driver handle per case, since one driver registers one list of a GUID.
    EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list.data()),
                                       uefi.Install(kStoreGuid, &driver), &handle),
              c.expected)
        << c.what;
    // A refused list has no handle to look strings up with.
    if (c.expected != EFI_SUCCESS) continue;
    EFI_STATUS status;
    EXPECT_EQ(Get(handle, "en-US", 3, &status), u"A");
    EXPECT_EQ(Get(handle, "en-US", 4, &status), u"A") << "the duplicate";
    EXPECT_EQ(Get(handle, "en-US", 6, &status), u"B");
  }
}

struct NotifyRecord {
  std::vector<std::string> calls;
};
// Notification functions receive no context pointer, so the record is reached through this global.
// It must be set before a registered notification can fire.
NotifyRecord *gRecord = nullptr;

// Logs a notification as its kind, package type and task priority, for example "new forms@16", so
// that a test can compare order and priority in one step.
EFI_STATUS EFIAPI RecordPackage(UINT8 type, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *, EFI_HII_HANDLE,
                                EFI_HII_DATABASE_NOTIFY_TYPE notifyType) {
  // Boot services have no call that just reads the current priority. RaiseTPL returns the previous
  // one, and it is restored at once.
  const EFI_TPL tpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(tpl);
  const char *kind = notifyType == EFI_HII_DATABASE_NOTIFY_NEW_PACK      ? "new"
                     : notifyType == EFI_HII_DATABASE_NOTIFY_REMOVE_PACK ? "remove"
                                                                         : "add";
  gRecord->calls.push_back(std::string(kind) + (type == EFI_HII_PACKAGE_FORMS ? " forms@" : " other@") +
                           std::to_string(tpl));
  return EFI_SUCCESS;
}

// Removes the very list being announced, while the database is still in the middle of adding it.
EFI_STATUS EFIAPI RemoveFromInside(UINT8, const EFI_GUID *, const EFI_HII_PACKAGE_HEADER *, EFI_HII_HANDLE handle,
                                   EFI_HII_DATABASE_NOTIFY_TYPE) {
  EFI_HII_DATABASE_PROTOCOL *database = FakeUefi::Current().Hii().Database();
  return database->RemovePackageList(database, handle);
}

TEST(FakeUefiHiiDatabase, AListChangedFromInsideItsNotificationIsAFault) {
  FakeUefi uefi;
  // The exception ends the test with the notification still registered, so the leak check has to
  // be relaxed beforehand.
  uefi.AllowLeaks();
  EFI_HII_DATABASE_PROTOCOL *database = uefi.Hii().Database();
  EFI_HANDLE notify = nullptr;
  ASSERT_EQ(database->RegisterPackageNotify(database, EFI_HII_PACKAGE_FORMS, nullptr, RemoveFromInside,
                                            EFI_HII_DATABASE_NOTIFY_NEW_PACK, &notify),
            EFI_SUCCESS);
  // The Fault is raised inside the callback's RemovePackageList and has to travel out through Add
  // to be seen here.
  EXPECT_THROW(uefi.Hii().Add(PackageListBytes(kListGuid, {FormsPackageBytes({})})), Fault);
}

TEST(FakeUefiHiiDatabase, FormUpdatesReportRemoveThenAddAtNotifyPriority) {
  FakeUefi uefi;
  NotifyRecord record;
  gRecord = &record;
  EFI_HII_DATABASE_PROTOCOL *database = uefi.Hii().Database();
  EFI_HANDLE notify[3] = {};
  // One registration per kind, so a missing or extra kind shows up in the record.
  const EFI_HII_DATABASE_NOTIFY_TYPE types[3] = {EFI_HII_DATABASE_NOTIFY_NEW_PACK, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK,
                                                 EFI_HII_DATABASE_NOTIFY_ADD_PACK};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(
        database->RegisterPackageNotify(database, EFI_HII_PACKAGE_FORMS, nullptr, RecordPackage, types[i], &notify[i]),
        EFI_SUCCESS);
  }
  // The refused call is given the slot of a live registration and must leave it untouched, because
  // the loop at the end unregisters notify[0].
  EXPECT_EQ(database->RegisterPackageNotify(database, EFI_HII_PACKAGE_TYPE_GUID, nullptr, RecordPackage,
                                            EFI_HII_DATABASE_NOTIFY_NEW_PACK, &notify[0]),
            EFI_INVALID_PARAMETER)
      << "a GUID package notification names its GUID";

  EFI_HII_HANDLE handle =
      uefi.Hii().Add(PackageListBytes(kListGuid, {FormsPackageBytes({}), StringPackageBytes("en-US", {})}));
  // The list also holds a string package, but the registrations ask for forms, so one call is
  // recorded. 16 is TPL_NOTIFY.
  EXPECT_EQ(record.calls, std::vector<std::string>{"new forms@16"});
  record.calls.clear();
  std::vector<UINT8> update = PackageListBytes(kListGuid, {FormsPackageBytes({0x0E, 0x02})});
  ASSERT_EQ(
      database->UpdatePackageList(database, handle, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(update.data())),
      EFI_SUCCESS);
  // Replacing a package in an existing list is reported as an add; "new" is for a list that has
  // just been registered.
  EXPECT_EQ(record.calls, (std::vector<std::string>{"remove forms@16", "add forms@16"}));

  UINTN length = 0;
  EXPECT_EQ(database->ListPackageLists(database, EFI_HII_PACKAGE_FORMS, nullptr, &length, nullptr),
            EFI_BUFFER_TOO_SMALL);
  // Room for one handle is needed, since one list contains forms.
  EXPECT_EQ(length, sizeof(EFI_HII_HANDLE));
  // Length now holds the size of a handle, so it is cleared for a fresh query. With no list
  // matching, the answer is EFI_NOT_FOUND and not a size of zero.
  length = 0;
  EXPECT_EQ(database->ListPackageLists(database, EFI_HII_PACKAGE_FONTS, nullptr, &length, nullptr), EFI_NOT_FOUND);

  record.calls.clear();
  ASSERT_EQ(database->RemovePackageList(database, handle), EFI_SUCCESS);
  EXPECT_EQ(record.calls, std::vector<std::string>{"remove forms@16"});
  // The handle is dead after removal, and a second removal reports that through its status.
  EXPECT_EQ(database->RemovePackageList(database, handle), EFI_NOT_FOUND);
  for (EFI_HANDLE registration : notify)
    EXPECT_EQ(database->UnregisterPackageNotify(database, registration), EFI_SUCCESS);
}

// A driver with one buffer store, answering through the routing protocol as drivers do.
struct StoreDriver {
  // The test initializes this structure by position, so the fields have to keep this order.
  EFI_HII_CONFIG_ACCESS_PROTOCOL access;
  // Eight bytes, the same size as the variable store declared in the form package.
  UINT8 store[8];
  std::u16string lastRequest;
};
// The callbacks ignore the protocol pointer they are given and find the driver here, so it is set
// before the protocol is installed.
StoreDriver *gDriver = nullptr;

// Finds the protocol through boot services, as a driver would, rather than through the FakeUefi
// object.
EFI_HII_CONFIG_ROUTING_PROTOCOL *Routing() {
  EFI_HII_CONFIG_ROUTING_PROTOCOL *routing = nullptr;
  gBS->LocateProtocol(&gEfiHiiConfigRoutingProtocolGuid, nullptr, reinterpret_cast<VOID **>(&routing));
  return routing;
}

// Keeps the request for the test to compare, then lets BlockToConfig read the requested offsets
// from the store and write them as text. The result string, the progress pointer and any error go
// back to the caller unchanged.
EFI_STATUS EFIAPI StoreExtract(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *request, const CHAR16 **progress,
                               EFI_STRING *results) {
  gDriver->lastRequest = request;
  return Routing()->BlockToConfig(Routing(), request, gDriver->store, sizeof(gDriver->store), results, progress);
}
// The reverse of StoreExtract: the values in the text are written into the store. Size goes in as
// the store's length, and what comes back in it is not used.
EFI_STATUS EFIAPI StoreRoute(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *configuration,
                             const CHAR16 **progress) {
  UINTN size = sizeof(gDriver->store);
  return Routing()->ConfigToBlock(Routing(), configuration, gDriver->store, &size, progress);
}

TEST(FakeUefiHiiRouting, RequestsReachTheDriverThatDeclaresTheStore) {
  FakeUefi uefi;
  StoreDriver driver{{StoreExtract, StoreRoute, nullptr}, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}, {}};
  gDriver = &driver;
  const std::vector<UINT8> path = DevicePathBuilder().Vendor(HARDWARE_DEVICE_PATH, kStoreGuid).Build();
  EFI_HANDLE handle = nullptr;
  // The path and the access protocol share one handle, which lets routing go from the PATH in a
  // request to the driver's callbacks.
  ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &gEfiDevicePathProtocolGuid, path.data(),
                                                   &gEfiHiiConfigAccessProtocolGuid, &driver.access, nullptr),
            EFI_SUCCESS);
  // The list is attached to the driver's handle. Its variable store declaration supplies the GUID
  // and the name that a request has to match.
  uefi.Hii().Add(PackageListBytes(kListGuid, {FormsPackageBytes(IfrVarStore(kStoreGuid, 1, 8, "Store"))}), handle);

  // The header a browser builds: the GUID's bytes, the name as 4-digit characters, the path's bytes.
  std::u16string header = u"GUID=";
  const auto *guid = reinterpret_cast<const UINT8 *>(&kStoreGuid);
  const char *hex = "0123456789abcdef";
  // Bytes go out in memory order with the high digit first. The GUID's first field, 6B8D0F21, is
  // stored low byte first and so becomes "210f8d6b".
  for (size_t i = 0; i < 16; ++i) header += {char16_t(hex[guid[i] >> 4]), char16_t(hex[guid[i] & 15])};
  header += u"&NAME=00530074006f00720065&PATH=";
  for (UINT8 b : path) header += {char16_t(hex[b >> 4]), char16_t(hex[b & 15])};

  const std::u16string request = header + u"&OFFSET=1&WIDTH=2";
  const CHAR16 *progress = nullptr;
  EFI_STRING results = nullptr;
  ASSERT_EQ(Routing()->ExtractConfig(Routing(), request.c_str(), &progress, &results), EFI_SUCCESS);
  EXPECT_EQ(driver.lastRequest, request);
  // Offsets 1 and 2 hold 0x22 and 0x33; read as one little-endian number they make 0x3322.
  EXPECT_EQ(std::u16string(results), header + u"&OFFSET=1&WIDTH=2&VALUE=3322") << "the last byte comes first";
  // After full success, progress points at the request's terminator.
  EXPECT_EQ(progress, request.c_str() + request.size());
  gBS->FreePool(results);

  const std::u16string change = header + u"&OFFSET=4&WIDTH=2&VALUE=beef";
  ASSERT_EQ(Routing()->RouteConfig(Routing(), change.c_str(), &progress), EFI_SUCCESS);
  // The value 0xbeef is stored low byte first, so EF lands at offset 4 and BE at 5.
  EXPECT_EQ(driver.store[4], 0xEF);
  EXPECT_EQ(driver.store[5], 0xBE);

  // Another store name is nobody's; a field past the buffer is the driver's error.
  std::u16string wrongName = header;
  // The 6 skips "&NAME=" itself; the next four digits are the first character, which turns "Store"
  // into "Atore".
  wrongName.replace(wrongName.find(u"&NAME=") + 6, 4, u"0041");
  const std::u16string twoRequests = request + u"&" + wrongName;
  ASSERT_EQ(Routing()->ExtractConfig(Routing(), twoRequests.c_str(), &progress, &results), EFI_NOT_FOUND);
  // The extra 1 steps over the joining '&', so progress is at the start of the second request.
  EXPECT_EQ(progress, twoRequests.c_str() + request.size() + 1) << "progress stops at the request nobody serves";
  // Two bytes from offset 7 would need index 8, while the store ends at 7.
  const std::u16string tooFar = header + u"&OFFSET=7&WIDTH=2";
  EXPECT_EQ(Routing()->ExtractConfig(Routing(), tooFar.c_str(), &progress, &results), EFI_DEVICE_ERROR);
  // Progress points at the '&' before the field that failed, not at the start of the request.
  EXPECT_EQ(std::u16string(progress), u"&OFFSET=7&WIDTH=2");
}

TEST(FakeUefiHiiRouting, BlockConversionsAndAlternativeConfigurations) {
  FakeUefi uefi;
  EFI_HII_CONFIG_ROUTING_PROTOCOL *routing = uefi.Hii().Routing();
  const std::u16string header = u"GUID=00112233445566778899aabbccddeeff&NAME=0041&PATH=7fff0400";
  UINT8 block[4] = {};
  // The last field covers bytes 2 and 3, so the block must have 4 bytes. Given 2, the call fails
  // and puts 4 in size, which the next call uses as it stands.
  UINTN size = 2;
  const CHAR16 *progress = nullptr;
  const std::u16string response = header + u"&OFFSET=0&WIDTH=1&VALUE=7&OFFSET=2&WIDTH=2&VALUE=1234";
  EXPECT_EQ(routing->ConfigToBlock(routing, response.c_str(), block, &size, &progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(routing->ConfigToBlock(routing, response.c_str(), block, &size, &progress), EFI_SUCCESS);
  EXPECT_EQ(size, 3u) << "the index of the last byte written";
  // A single digit is accepted for a one-byte field and fills its low half.
  EXPECT_EQ(block[0], 0x07);
  EXPECT_EQ(block[2], 0x34);
  EXPECT_EQ(block[3], 0x12);
  // One byte holds two hex digits, so a third makes the value too wide.
  const std::u16string tooLong = header + u"&OFFSET=0&WIDTH=1&VALUE=123";
  // The successful call left an index in size, so it is set back to the block's length.
  size = sizeof(block);
  EXPECT_EQ(routing->ConfigToBlock(routing, tooLong.c_str(), block, &size, &progress), EFI_INVALID_PARAMETER);

  // Three configurations for one store: the current values, then the defaults with ids 0 and 1.
  // Their values 01, 05 and 09 show which one was picked.
  const std::u16string multi = header + u"&OFFSET=0&WIDTH=1&VALUE=01&" + header +
                               u"&ALTCFG=0000&OFFSET=0&WIDTH=1&VALUE=05&" + header +
                               u"&ALTCFG=0001&OFFSET=0&WIDTH=1&VALUE=09";
  const UINT16 manufacturing = 1;
  EFI_STRING result = nullptr;
  // The null GUID and path match anything, while u"A" has to match NAME=0041. The result leaves
  // out the header and the ALTCFG part.
  ASSERT_EQ(routing->GetAltConfig(routing, multi.c_str(), nullptr, u"A", nullptr, &manufacturing, &result),
            EFI_SUCCESS);
  EXPECT_EQ(std::u16string(result), u"OFFSET=0&WIDTH=1&VALUE=09");
  gBS->FreePool(result);
  // Without a default id, the current configuration is returned.
  ASSERT_EQ(routing->GetAltConfig(routing, multi.c_str(), nullptr, nullptr, nullptr, nullptr, &result), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(result), u"OFFSET=0&WIDTH=1&VALUE=01");
  gBS->FreePool(result);
  const UINT16 missing = 2;
  EXPECT_EQ(routing->GetAltConfig(routing, multi.c_str(), nullptr, nullptr, nullptr, &missing, &result), EFI_NOT_FOUND);
}

TEST(FakeUefiHiiFont, LaysStringsOutInFixedCells) {
  FakeUefi uefi;
  EFI_HII_FONT_PROTOCOL *font = uefi.Hii().Font();
  EFI_IMAGE_OUTPUT *image = nullptr;
  EFI_HII_ROW_INFO *rows = nullptr;
  UINTN rowCount = 0;
  UINTN columns[5] = {};
  // A null image asks the protocol to allocate one. Cells are 8 by 19 pixels, so two columns and
  // two rows give 16 by 38.
  ASSERT_EQ(font->StringToImage(font, 0, u"AB\nC", nullptr, &image, 0, 0, &rows, &rowCount, columns), EFI_SUCCESS);
  EXPECT_EQ(image->Width, 16);
  EXPECT_EQ(image->Height, 38);
  ASSERT_EQ(rowCount, 2u);
  // The line break is index 2, so the second row starts with 'C' at index 3.
  EXPECT_EQ(rows[1].StartIndex, 3u);
  EXPECT_EQ(columns[1], 8u);
  EXPECT_EQ(columns[2], ~UINTN(0)) << "the line break takes no cell";
  // Different characters draw differently.
  bool differs = false;
  // Compares the first row's two cells pixel by pixel; the bitmap is 16 pixels wide, and 'B'
  // starts 8 to the right of 'A'.
  for (UINTN y = 0; y < 19; ++y) {
    for (UINTN x = 0; x < 8; ++x) {
      differs |= image->Image.Bitmap[y * 16 + x].Red != image->Image.Bitmap[y * 16 + 8 + x].Red;
    }
  }
  EXPECT_TRUE(differs);
  gBS->FreePool(rows);
  // The bitmap is a separate allocation reached through the image, so it is freed first.
  gBS->FreePool(image->Image.Bitmap);
  gBS->FreePool(image);

  // Wrapping in a caller's image breaks after the last blank that fits.
  EFI_IMAGE_OUTPUT fixed{24, 38, {}};
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(24 * 38);
  fixed.Image.Bitmap = pixels.data();
  EFI_IMAGE_OUTPUT *target = &fixed;
  // Three cells take 'a', 'b' and the blank, so row 0 ends at index 2 and row 1 holds "cd", 2 * 8
  // = 16 pixels wide. The pixels belong to the caller here, which leaves the rows as the one thing
  // to free.
  ASSERT_EQ(
      font->StringToImage(font, EFI_HII_OUT_FLAG_WRAP, u"ab cd", nullptr, &target, 0, 0, &rows, &rowCount, nullptr),
      EFI_SUCCESS);
  ASSERT_EQ(rowCount, 2u);
  EXPECT_EQ(rows[0].EndIndex, 2u);
  EXPECT_EQ(rows[1].StartIndex, 3u);
  EXPECT_EQ(rows[1].LineWidth, 16u);
  gBS->FreePool(rows);

  EFI_IMAGE_OUTPUT *glyph = nullptr;
  UINTN baseline = 0;
  // The status is a warning, not an error: a glyph is still allocated for the unknown character,
  // and the caller frees it.
  EXPECT_EQ(font->GetGlyph(font, 0x0007, nullptr, &glyph, &baseline), EFI_WARN_UNKNOWN_GLYPH);
  gBS->FreePool(glyph->Image.Bitmap);
  gBS->FreePool(glyph);
}

}  // namespace
}  // namespace fake_uefi
