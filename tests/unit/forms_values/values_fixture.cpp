// The forms-values fixture: blob, test driver, publishing and teardown.
#include "tests/unit/forms_values/values_fixture.h"

#include <cstring>

#include "engine/forms/browser/form_browser.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/expression/expression.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/pool.h"
#include "runtime/services.h"

namespace values_test {

namespace {

// Builds the setup-data blob that the engine attaches to, and plays the driver behind the routed
// store. SetUp attaches a fresh blob, Publish adds a formset under the driver's handle, and
// OpenSetup lets the engine prepare its variables. The engine then calls the driver through its
// protocol, where the Driver functions find their TestDriver from the protocol pointer, log the
// call and read or replace its Stores. The engine works on raw pointers into blob_, so that buffer
// may only be replaced while detached.
constexpr EFI_GUID kDriverPathGuid = EfiGuid("9D3E7A15-2B6C-4F08-A1D4-6E5B8C2F7A93");
constexpr EFI_GUID kFillerGuid = EfiGuid("2F8A6D14-5C3B-4E97-B0A2-1D7E9F4C6B58");

// Copies the record's memory as it stands, padding included, so T has to be a plain record without
// owned memory.
template <typename T>
std::vector<UINT8> Bytes(const T &record) {
  const auto *raw = reinterpret_cast<const UINT8 *>(&record);
  return std::vector<UINT8>(raw, raw + sizeof(T));
}

// Takes a position and not a pointer, because the blob may move whenever it grows. The four bytes
// must already exist.
void Put32(std::vector<UINT8> *blob, size_t at, UINT32 value) {
  std::memcpy(blob->data() + at, &value, sizeof(value));
}

void Align(std::vector<UINT8> *blob, size_t alignment) {
  while (blob->size() % alignment != 0) blob->push_back(0);
}

// A list: Count, offsets from the list start (or from the blob start), the records back to back.
size_t AppendList(std::vector<UINT8> *blob, const std::vector<std::vector<UINT8>> &records, bool fromBlob = false) {
  Align(blob, 4);
  const size_t start = blob->size();
  const size_t table = 4 + 4 * records.size();
  blob->resize(start + table, 0);
  Put32(blob, start, static_cast<UINT32>(records.size()));
  // The first record follows the count and the offset table. Two records of 10 bytes give a table
  // of 12 bytes and the offsets 12 and 22; with fromBlob and a list starting at 100 they are 112
  // and 122.
  size_t offset = table;
  for (size_t i = 0; i < records.size(); ++i) {
    Put32(blob, start + 4 + 4 * i, static_cast<UINT32>(offset + (fromBlob ? start : 0)));
    blob->insert(blob->end(), records[i].begin(), records[i].end());
    offset += records[i].size();
  }
  return start;
}

// With lastFirst the bytes {1, 2} become "0201", the way a number is written; without it, "0102".
std::u16string Hex(const std::vector<UINT8> &bytes, bool lastFirst) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const UINT8 byte = bytes[lastFirst ? bytes.size() - 1 - i : i];
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

// Reads hex digits from `at` up to the first other character and reports that position in `end`.
// Without a digit the result is 0 and `end` equals `at`, which lets callers tell a missing number
// from a zero.
size_t HexValue(const std::u16string &text, size_t at, size_t *end) {
  size_t value = 0;
  while (at < text.size() && std::isxdigit(static_cast<int>(text[at]))) {
    const char16_t c = text[at++];
    // Setting bit 0x20 turns a capital into its small letter, so 'B' and 'b' both give 11.
    value = value * 16 + static_cast<size_t>(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
  }
  if (end != nullptr) *end = at;
  return value;
}

std::u16string NameOf(const std::u16string &configuration) {
  const size_t at = configuration.find(u"&NAME=");
  std::u16string name;
  // The name starts after the six characters of "&NAME=" and is read in groups of four digits. In
  // "&NAME=004400720076&PATH=" the groups give D, r, v.
  for (size_t i = at + 6; at != std::u16string::npos && i + 4 <= configuration.size(); i += 4) {
    size_t end = 0;
    const std::u16string group = configuration.substr(i, 4);
    const size_t value = HexValue(group, 0, &end);
    // A group with fewer than four hex digits, such as "&PAT", marks the end of the name.
    if (end != 4) break;
    name.push_back(static_cast<char16_t>(value));
  }
  return name;
}

// The number is read as hex, so "&WIDTH=10" means 16. A missing key gives 0, just like a written
// zero.
size_t Field(const std::u16string &text, const std::u16string &key) {
  const size_t at = text.find(key);
  return at == std::u16string::npos ? 0 : HexValue(text, at + key.size(), nullptr);
}

// The answer handed out by ExtractConfig is freed by its caller, so it must come from the
// boot-services pool. The extra character holds the terminator.
CHAR16 *PoolString(const std::u16string &text) {
  VOID *memory = nullptr;
  gBS->AllocatePool(EfiBootServicesData, (text.size() + 1) * sizeof(CHAR16), &memory);
  std::memcpy(memory, text.c_str(), (text.size() + 1) * sizeof(CHAR16));
  return static_cast<CHAR16 *>(memory);
}

// The cast works because Protocol is the first member of Instance and so shares its address.
// Moving it would break every driver entry point.
TestDriver *OwnerOf(const EFI_HII_CONFIG_ACCESS_PROTOCOL *self) {
  return reinterpret_cast<const TestDriver::Instance *>(self)->Owner;
}

// Answers by echoing the request and appending the value, so the answer keeps the WIDTH asked for
// even when ShortAnswerBy cuts the bytes. Only the first OFFSET and WIDTH are looked at. Progress
// stays at the start of the request on failure and moves to its end on success.
EFI_STATUS EFIAPI DriverExtract(const EFI_HII_CONFIG_ACCESS_PROTOCOL *self, const CHAR16 *request,
                                const CHAR16 **progress, EFI_STRING *results) {
  TestDriver &driver = *OwnerOf(self);
  const std::u16string text(request);
  driver.Requests.push_back(text);
  *progress = request;
  auto store = driver.Stores.find(NameOf(text));
  if (store == driver.Stores.end()) return EFI_NOT_FOUND;
  const size_t offset = Field(text, u"&OFFSET=");
  size_t width = Field(text, u"&WIDTH=");
  // With a width of 4, ShortAnswerBy 2 leaves 2 bytes. A cut as large as the width leaves none,
  // and the comparison keeps the unsigned subtraction from wrapping.
  width = width > driver.ShortAnswerBy ? width - driver.ShortAnswerBy : 0;
  std::vector<UINT8> bytes(width, 0);
  // Bytes asked for beyond the end of the store stay zero.
  for (size_t i = 0; i < width && offset + i < store->second.size(); ++i) bytes[i] = store->second[offset + i];
  *results = PoolString(text + u"&VALUE=" + Hex(bytes, true));
  *progress = request + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DriverRoute(const EFI_HII_CONFIG_ACCESS_PROTOCOL *self, const CHAR16 *configuration,
                              const CHAR16 **progress) {
  TestDriver &driver = *OwnerOf(self);
  const std::u16string text(configuration);
  driver.Configurations.push_back(text);
  *progress = configuration;
  // The configuration is logged before this return, so a test can inspect a route that was made to
  // fail.
  if (EFI_ERROR(driver.RouteStatus)) return driver.RouteStatus;
  const size_t at = text.find(u"&VALUE=");
  if (at == std::u16string::npos) return EFI_INVALID_PARAMETER;
  size_t end = 0;
  const std::u16string digits = text.substr(at + 7);
  // Only the count of digits matters here; the value itself may overflow and is dropped.
  HexValue(digits, 0, &end);
  std::vector<UINT8> bytes(end / 2, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    size_t unused = 0;
    // The text has the highest byte first, so it is stored from the back: of "04030201" the pair
    // "04" goes to bytes[3] and "01" to bytes[0].
    bytes[bytes.size() - 1 - i] = static_cast<UINT8>(HexValue(digits.substr(2 * i, 2), 0, &unused));
  }
  // The whole store is replaced and takes the length of the value. OFFSET and WIDTH are not read,
  // so a configuration has to carry all bytes of the store.
  driver.Stores[NameOf(text)] = bytes;
  *progress = configuration + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DriverCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *self, EFI_BROWSER_ACTION action,
                                 EFI_QUESTION_ID questionId, UINT8 type, EFI_IFR_TYPE_VALUE *value,
                                 EFI_BROWSER_ACTION_REQUEST *request) {
  TestDriver &driver = *OwnerOf(self);
  // The value is copied before OnCallback runs, so Calls keeps what the engine passed in even if
  // the handler changes it. A null value is logged as a zeroed one.
  driver.Calls.push_back({action, questionId, type, value != nullptr ? *value : EFI_IFR_TYPE_VALUE{}});
  if (!driver.OnCallback) return EFI_SUCCESS;
  return driver.OnCallback(action, questionId, type, value, request);
}

}  // namespace

VARIABLE_INFO Variable(const std::u16string &name, const EFI_GUID &guid, UINT16 size, UINT32 flags, UINT32 attributes,
                       UINT32 varStoreId) {
  VARIABLE_INFO record{};
  record.VendorGuid = guid;
  // A name too long for the field is cut to leave one character, which is still zero from the
  // initialisation and ends the string.
  std::memcpy(record.Name, name.c_str(), std::min(name.size(), kVariableNameChars - 1) * sizeof(CHAR16));
  record.Size = size;
  record.Flags = flags;
  record.Attributes = attributes;
  record.VarStoreId = varStoreId;
  return record;
}

std::vector<VARIABLE_INFO> StaticVariables() {
  std::vector<VARIABLE_INFO> list;
  for (UINT32 index = 0; index < kStaticVariables; ++index) {
    // The 26 entries get the names "FillerA" to "FillerZ", so no two fillers share a name and
    // GUID.
    const std::u16string filler = u"Filler" + std::u16string(1, static_cast<char16_t>(u'A' + index));
    list.push_back(Variable(filler, kFillerGuid, 0, kVariableFlagNoWriteBack | kVariableFlagCacheOnly));
  }
  // The named entries replace fillers in place. The engine finds these variables by position, so
  // each must stay at its index, and each index must lie below kStaticVariables.
  list[kSetupIndex] = Variable(u"Setup", kSetupGuid, kSetupSize, kVariableFlagEfiStore);
  list[kVarLanguage] = Variable(u"PlatformLang", kGlobalGuid, 0, 0);
  list[kVarTimeout] = Variable(u"Timeout", kEngineGuid, 2, 0);
  list[kVarUserDefaults] = Variable(u"UserDefaults", kEngineGuid, 0, 0);
  list[kVarPasswords] = Variable(u"ZYMQRXSetup", kPasswordGuid, 81, 0);
  list[kVarBootOrder] = Variable(u"BootOrder", kGlobalGuid, 0, 0);
  list[kVarLegacyDevOrder] = Variable(u"LegacyDevOrder", EfiGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652"), 0, 0);
  // Without the EFI-store flag the index decides how this entry is stored, and index 16 makes it a
  // routed store.
  list[kRoutedIndex] = Variable(u"Drv", kDriverStoreGuid, kRoutedSize, 0);
  list[kChangeFlagIndex] = Variable(u"SetupChanged", kEngineGuid, 2, kVariableFlagEfiStore, 0, kChangeFlagVarStoreId);
  list[kVarDriverOrder] = Variable(u"DriverOrder", kGlobalGuid, 0, 0);
  list[kVarDynamicPageCount] = Variable(kDynamicPageCountName, gDynamicPageCountGuid, sizeof(UINT64), 0);
  return list;
}

// Lays the parts out one after another and notes each offset in a separate header. The lists hold
// offsets in place of pointers, so the result can be copied freely until it is attached.
std::vector<UINT8> ValuesBlob(const std::vector<VARIABLE_INFO> &variables,
                              const std::vector<SPECIAL_CONTROL_INFO> &specials) {
  std::vector<UINT8> blob(sizeof(SETUP_DATA) + sizeof(SCREEN_STRING_INFO), 0);
  SETUP_DATA header{};
  header.RootFormSetGuid = EfiGuid("C2A6E5B1-7D38-4E0F-9B64-1A53D8F27C90");
  header.ScreenStringOffset = sizeof(SETUP_DATA);
  // This list alone counts its offsets from the start of the blob; the others count from their own
  // start. Its one zeroed record is page 0, which ControlOf passes over.
  header.PageListOffset = static_cast<UINT32>(AppendList(&blob, {std::vector<UINT8>(40, 0)}, true));
  // CONTROL_INFO holds pointers, so its place is aligned to 8 and not just to 4.
  Align(&blob, 8);
  header.ControlDataOffset = static_cast<UINT32>(blob.size());
  blob.resize(blob.size() + sizeof(CONTROL_INFO), 0);
  std::vector<std::vector<UINT8>> records;
  for (const VARIABLE_INFO &variable : variables) records.push_back(Bytes(variable));
  header.VariableListOffset = static_cast<UINT32>(AppendList(&blob, records));
  Align(&blob, 4);
  header.FormSetLengthTableOffset = static_cast<UINT32>(blob.size());
  std::vector<std::vector<UINT8>> specialRecords;
  for (const SPECIAL_CONTROL_INFO &special : specials) specialRecords.push_back(Bytes(special));
  header.SpecialControlListOffset = static_cast<UINT32>(AppendList(&blob, specialRecords));
  const GUID_INFO root = {header.RootFormSetGuid, 0, 0};
  header.GuidInfoListOffset = static_cast<UINT32>(AppendList(&blob, {Bytes(root)}));
  // The header goes in last, over the space reserved at the front, once all offsets are known.
  std::memcpy(blob.data(), &header, sizeof(header));
  return blob;
}

// The first Install creates the handle and the second adds to it, so the device path and the
// configuration access sit on the same handle. Both interfaces point into this object, which
// therefore must not be copied or moved.
TestDriver::TestDriver(fake_uefi::FakeUefi &uefi) : uefi_(uefi) {
  access_.Protocol = {DriverExtract, DriverRoute, DriverCallback};
  access_.Owner = this;
  path_ = fake_uefi::DevicePathBuilder().Vendor(HARDWARE_DEVICE_PATH, kDriverPathGuid).Build();
  handle_ = uefi_.Install(gEfiDevicePathProtocolGuid, path_.data());
  uefi_.Install(gEfiHiiConfigAccessProtocolGuid, &access_.Protocol, handle_);
}

// Runs while the fake still exists, because ValuesTest declares uefi_ before driver_ and members
// are destroyed in reverse order.
TestDriver::~TestDriver() {
  uefi_.Uninstall(handle_, gEfiHiiConfigAccessProtocolGuid, &access_.Protocol);
  uefi_.Uninstall(handle_, gEfiDevicePathProtocolGuid, path_.data());
}

void ValuesTest::SetUp() {
  ResetNeighbours();
  ResetEngineGlobals();
  Attach();
}

// GoogleTest calls this before the fixture's members are destroyed, so the fake, the driver and
// blob_ are all still there while the engine lets go of its state.
void ValuesTest::TearDown() {
  ReleaseVariableCaches();
  ReleaseSaveState();
  ReleaseCallbackState();
  ReleaseRefreshEvents();
  ReleaseExpressionStacks();
  FreeDynamicSetupData();
  ClearVisitedPages();
  DetachSetupData();
  ResetNeighbours();
  // The engine keeps the HII protocols it located once; each test's fake has its own.
  gHiiDatabase = nullptr;
  gHiiString = nullptr;
  gHiiFont = nullptr;
  gHiiConfigRouting = nullptr;
}

void ValuesTest::Attach(std::vector<VARIABLE_INFO> variables, const std::vector<SPECIAL_CONTROL_INFO> &specials) {
  // The engine has to let go of the old blob first, since the assignment to blob_ frees or
  // overwrites the bytes it points to.
  DetachSetupData();
  blob_ = ValuesBlob(variables, specials);
  AttachSetupData(reinterpret_cast<SETUP_DATA *>(blob_.data()));
}

EFI_HII_HANDLE ValuesTest::Publish(const IfrBuilder &ifr,
                                   const std::vector<std::pair<EFI_STRING_ID, std::u16string>> &strings,
                                   EFI_HANDLE driver, const EFI_GUID &listGuid) {
  // String 1 is supplied for every formset because those built by FormSet refer to it. Callers add
  // their own strings under other ids.
  std::vector<std::pair<EFI_STRING_ID, std::u16string>> all = {{1, u"Formset"}};
  all.insert(all.end(), strings.begin(), strings.end());
  const std::vector<UINT8> list =
      IfrBuilder::PackageList(listGuid, {ifr.Package(), fake_uefi::StringPackageBytes("en-US", all)});
  return uefi_.Hii().Add(list, driver != nullptr ? driver : driver_.Handle());
}

IfrBuilder ValuesTest::FormSet(const std::function<void(IfrBuilder &)> &body) {
  IfrBuilder ifr;
  ifr.FormSet(kFormSetGuid, 1, 1)
      .VarStoreEfi(kSetupGuid, kSetupStore, kDefaultVariableAttributes, kSetupSize, "Setup")
      .VarStore(kDriverStoreGuid, kRoutedStore, kRoutedSize, "Drv")
      .Form(1, 1);
  // The body must close each scope it opens, as the storage tests do with End() after their
  // checkbox. Otherwise the two Ends below would close the wrong scopes and leave the formset
  // open.
  body(ifr);
  ifr.End().End();
  return ifr;
}

void ValuesTest::OpenSetup() {
  // A failed ASSERT returns from this helper only; the calling test goes on unless it checks for
  // the failure itself.
  ASSERT_EQ(PrepareSetupVariables(), EFI_SUCCESS);
}

// Searches the pages from 1 up and skips those whose count cannot be read. The result points into
// the engine's own data and must not be freed or kept past a new Attach.
CONTROL_INFO *ValuesTest::ControlOf(UINT16 questionId) {
  for (UINT32 page = 1; page < GetPageCount(); ++page) {
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(page, &count))) continue;
    for (UINT32 i = 0; i < count; ++i) {
      CONTROL_INFO *control = nullptr;
      // The order of the tests matters: control is set only on success, and a control without a
      // question opcode is passed over before its id is compared.
      if (!EFI_ERROR(GetPageControl(page, i, &control)) && control->QuestionOpcode != nullptr &&
          control->QuestionId == questionId) {
        return control;
      }
    }
  }
  return nullptr;
}

// Returns a copy, so a test can compare the bytes before and after a change. A missing entry and
// one without a buffer both give an empty vector.
std::vector<UINT8> ValuesTest::Cached(UINT32 index) {
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
  if (entry == nullptr || entry->Buffer == nullptr) return {};
  return std::vector<UINT8>(entry->Buffer, entry->Buffer + entry->Size);
}

// Reads the fake's variable store and not the engine's cache, so a change shows here only once it
// has been written. A missing variable looks the same as an empty one.
std::vector<UINT8> ValuesTest::Stored(const std::u16string &name, const EFI_GUID &guid) {
  return uefi_.Variable(name, guid).value_or(std::vector<UINT8>{});
}

// Binds the question to the store that FormSet declares as "Setup". The offset plus the question's
// width should stay within its kSetupSize of 16 bytes.
Question SetupQuestion(UINT16 questionId, UINT16 offset, UINT8 flags, UINT16 prompt) {
  Question q;
  q.Prompt = prompt;
  q.QuestionId = questionId;
  q.VarStoreId = kSetupStore;
  q.VarOffset = offset;
  q.Flags = flags;
  return q;
}

}  // namespace values_test
