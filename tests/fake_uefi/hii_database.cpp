// The HII database and string protocols of the fake.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"
#include "tests/fake_uefi/protocol_db.h"
#include "uefi/ifr.h"

namespace fake_uefi {

namespace {

// Both the builders and the parsers take these sizes as offsets: a package list is one list header
// followed by packages, and every package starts with a package header.
constexpr size_t kListHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
constexpr size_t kPackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);
// This is also the offset of the language tag in a string package, because the tag follows the
// fixed part directly.
constexpr size_t kStringHeaderFixedSize = sizeof(EFI_HII_STRING_PACKAGE_HDR);
constexpr UINTN kMaxStringId = 0xFFFF;

// The protocol functions receive only the protocol pointer. The cast recovers the Instance around
// it, so it depends on Protocol being the first member of Instance and on self pointing at a
// protocol embedded in one, not at a copy of the function table.
template <typename P>
FakeHii &Owner(const P *self) {
  return *reinterpret_cast<const FakeHii::Instance<P> *>(self)->Owner;
}

// Writes the header over bytes the caller has already reserved at `at`. The length runs from `at`
// to the end of the vector, so call this last, once the whole body is appended. The length field
// has 24 bits: a 300-byte package gets 2C 01 00, then the type.
void PutPackageHeader(std::vector<UINT8> &bytes, size_t at, UINT8 type) {
  const auto length = static_cast<UINT32>(bytes.size() - at);
  bytes[at] = static_cast<UINT8>(length);
  bytes[at + 1] = static_cast<UINT8>(length >> 8);
  bytes[at + 2] = static_cast<UINT8>(length >> 16);
  bytes[at + 3] = type;
}

// Appends the low byte first, the order in which ReadUcs2 and the skip and duplicate blocks are
// read back.
void Put16(std::vector<UINT8> &bytes, UINT16 value) {
  bytes.push_back(static_cast<UINT8>(value));
  bytes.push_back(static_cast<UINT8>(value >> 8));
}

// Assembles the 24-bit length byte by byte, so the header may sit at any alignment. The bytes 2C
// 01 00 give 0x2C + 0x100 = 300. The length counts the header itself.
UINT32 PackageLength(const UINT8 *header) {
  return header[0] | (header[1] << 8) | (UINT32{header[2]} << 16);
}

// The primary language of a ';'-separated list.
std::string_view Primary(std::string_view languages) {
  // Without a ';' find returns npos, and substr then yields the whole text, so a single tag is its
  // own primary language.
  return languages.substr(0, languages.find(';'));
}

// Language tags match without regard to case, so "en-us" finds "en-US". The size test must come
// first, since std::equal reads b for the full length of a. The casts to unsigned char keep
// tolower defined for negative char values.
bool SameLanguage(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads an unaligned NUL-terminated UCS-2 string; false when it runs past `end`.
bool ReadUcs2(const UINT8 *&at, const UINT8 *end, std::u16string *text) {
  // `at` is moved past every character read and ends just behind the terminator, where the next
  // block starts. The test for two remaining bytes also rejects a lone odd byte at the end. On
  // false, `text` and `at` are left partway, so the caller has to give up on the package.
  text->clear();
  for (;;) {
    if (end - at < 2) return false;
    const char16_t c = static_cast<char16_t>(at[0] | (at[1] << 8));
    at += 2;
    if (c == 0) return true;
    text->push_back(c);
  }
}

// Copies a string result out with the size rules of the string protocol.
EFI_STATUS CopyOut(const std::string &text, CHAR8 *out, UINTN *size) {
  // The size counts the terminating zero, so an empty result still needs one byte.
  const UINTN needed = text.size() + 1;
  // A null buffer is answered with the needed size, which lets a caller ask with size 0 first and
  // allocate afterwards. Nothing is copied in that case.
  if (*size < needed || out == nullptr) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, text.c_str(), needed);
  *size = needed;
  return EFI_SUCCESS;
}

// The functions from here on are the entries of the protocol tables. A table holds plain function
// pointers, so each entry that needs state finds its FakeHii through Owner(self) and passes the
// arguments on; the checks are made in the member functions.
EFI_STATUS EFIAPI DbNew(const EFI_HII_DATABASE_PROTOCOL *self, const EFI_HII_PACKAGE_LIST_HEADER *list,
                        EFI_HANDLE driver, EFI_HII_HANDLE *handle) {
  return Owner(self).NewPackageList(list, driver, handle);
}
EFI_STATUS EFIAPI DbRemove(const EFI_HII_DATABASE_PROTOCOL *self, EFI_HII_HANDLE handle) {
  return Owner(self).RemovePackageList(handle);
}
EFI_STATUS EFIAPI DbUpdate(const EFI_HII_DATABASE_PROTOCOL *self, EFI_HII_HANDLE handle,
                           const EFI_HII_PACKAGE_LIST_HEADER *list) {
  return Owner(self).UpdatePackageList(handle, list);
}
EFI_STATUS EFIAPI DbList(const EFI_HII_DATABASE_PROTOCOL *self, UINT8 type, const EFI_GUID *guid, UINTN *length,
                         EFI_HII_HANDLE *handles) {
  return Owner(self).ListPackageLists(type, guid, length, handles);
}
EFI_STATUS EFIAPI DbExport(const EFI_HII_DATABASE_PROTOCOL *self, EFI_HII_HANDLE handle, UINTN *size,
                           EFI_HII_PACKAGE_LIST_HEADER *buffer) {
  return Owner(self).ExportPackageLists(handle, size, buffer);
}
EFI_STATUS EFIAPI DbRegister(const EFI_HII_DATABASE_PROTOCOL *self, UINT8 type, const EFI_GUID *guid,
                             EFI_HII_DATABASE_NOTIFY function, EFI_HII_DATABASE_NOTIFY_TYPE notifyType,
                             EFI_HANDLE *handle) {
  return Owner(self).RegisterPackageNotify(type, guid, function, notifyType, handle);
}
EFI_STATUS EFIAPI DbUnregister(const EFI_HII_DATABASE_PROTOCOL *self, EFI_HANDLE handle) {
  return Owner(self).UnregisterPackageNotify(handle);
}
// The fake has no keyboard layouts.
EFI_STATUS EFIAPI DbFindLayouts(const EFI_HII_DATABASE_PROTOCOL *, UINT16 *length, EFI_GUID *) {
  // The layout functions need no state, so they ignore self. Only the pointer argument tested here
  // separates a bad call from a layout that is not found.
  return length == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DbGetLayout(const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *, UINT16 *length,
                              EFI_HII_KEYBOARD_LAYOUT *) {
  return length == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DbSetLayout(const EFI_HII_DATABASE_PROTOCOL *, const EFI_GUID *guid) {
  return guid == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI DbGetHandle(const EFI_HII_DATABASE_PROTOCOL *self, EFI_HII_HANDLE handle, EFI_HANDLE *driver) {
  return Owner(self).GetPackageListHandle(handle, driver);
}

EFI_STATUS EFIAPI StrNew(const EFI_HII_STRING_PROTOCOL *self, EFI_HII_HANDLE list, EFI_STRING_ID *id,
                         const CHAR8 *language, const CHAR16 *languageName, const CHAR16 *text,
                         const EFI_FONT_INFO *font) {
  return Owner(self).NewString(list, id, language, languageName, text, font);
}
EFI_STATUS EFIAPI StrGet(const EFI_HII_STRING_PROTOCOL *self, const CHAR8 *language, EFI_HII_HANDLE list,
                         EFI_STRING_ID id, EFI_STRING text, UINTN *size, EFI_FONT_INFO **font) {
  return Owner(self).GetString(language, list, id, text, size, font);
}
EFI_STATUS EFIAPI StrSet(const EFI_HII_STRING_PROTOCOL *self, EFI_HII_HANDLE list, EFI_STRING_ID id,
                         const CHAR8 *language, const CHAR16 *text, const EFI_FONT_INFO *font) {
  return Owner(self).SetString(list, id, language, text, font);
}
EFI_STATUS EFIAPI StrLanguages(const EFI_HII_STRING_PROTOCOL *self, EFI_HII_HANDLE list, CHAR8 *languages,
                               UINTN *size) {
  return Owner(self).GetLanguages(list, languages, size);
}
EFI_STATUS EFIAPI StrSecondary(const EFI_HII_STRING_PROTOCOL *self, EFI_HII_HANDLE list, const CHAR8 *primary,
                               CHAR8 *languages, UINTN *size) {
  return Owner(self).GetSecondaryLanguages(list, primary, languages, size);
}

// Declared in the other HII files.
}  // namespace
// These two stand outside the unnamed namespace because they are defined in other source files and
// need external linkage.
void FillFontProtocol(FakeHii::Instance<EFI_HII_FONT_PROTOCOL> &instance);
void FillRoutingProtocol(FakeHii::Instance<EFI_HII_CONFIG_ROUTING_PROTOCOL> &instance);

// ---- Builders ----------------------------------------------------------------------------------
std::vector<UINT8> StringPackageBytes(std::string_view language,
                                      const std::vector<std::pair<EFI_STRING_ID, std::u16string>> &strings,
                                      EFI_STRING_ID languageName) {
  // The zero-filled fixed part leaves the language window and other untouched fields at zero. The
  // header, language tag and terminator come first, because their total size is what the two
  // fields below record.
  std::vector<UINT8> bytes(kStringHeaderFixedSize, 0);
  bytes.insert(bytes.end(), language.begin(), language.end());
  bytes.push_back(0);
  const auto headerSize = static_cast<UINT32>(bytes.size());
  // Offset 4 holds the header size and offset 8 the offset of the string blocks. Both get the same
  // value because the blocks follow the header at once.
  std::memcpy(&bytes[4], &headerSize, sizeof(headerSize));
  std::memcpy(&bytes[8], &headerSize, sizeof(headerSize));
  std::memcpy(&bytes[44], &languageName, sizeof(languageName));
  std::vector<std::pair<EFI_STRING_ID, std::u16string>> sorted = strings;
  // String blocks carry no id; a string's id follows from its position. The strings therefore have
  // to be written in ascending id order, and the caller's ids must be distinct and start at 1 or
  // above. The sort works on a copy because the argument is const.
  std::sort(sorted.begin(), sorted.end());
  EFI_STRING_ID next = 1;
  for (const auto &[id, text] : sorted) {
    // `next` is the id the next block would get. For ids 1 and 5, the first string leaves next at
    // 2, and a skip of 5 - 2 = 3 makes the second string land on 5.
    if (id > next) {
      bytes.push_back(EFI_HII_SIBT_SKIP2);
      Put16(bytes, static_cast<UINT16>(id - next));
    }
    bytes.push_back(EFI_HII_SIBT_STRING_UCS2);
    for (char16_t c : text) Put16(bytes, c);
    Put16(bytes, 0);
    // After id 0xFFFF this wraps to 0, which has no effect because no higher id can follow.
    next = static_cast<EFI_STRING_ID>(id + 1);
  }
  bytes.push_back(EFI_HII_SIBT_END);
  // The header goes in last, since its length covers all the blocks up to the end block.
  PutPackageHeader(bytes, 0, EFI_HII_PACKAGE_STRINGS);
  return bytes;
}

std::vector<UINT8> FormsPackageBytes(const std::vector<UINT8> &opcodes) {
  std::vector<UINT8> bytes(kPackageHeaderSize, 0);
  bytes.insert(bytes.end(), opcodes.begin(), opcodes.end());
  PutPackageHeader(bytes, 0, EFI_HII_PACKAGE_FORMS);
  return bytes;
}

// The GUID follows the package header directly, which is where Announce and ListPackageLists look
// for it. With empty data the package is just the header and the GUID, 4 + 16 = 20 bytes.
std::vector<UINT8> GuidPackageBytes(const EFI_GUID &guid, const std::vector<UINT8> &data) {
  std::vector<UINT8> bytes(kPackageHeaderSize, 0);
  const auto *raw = reinterpret_cast<const UINT8 *>(&guid);
  bytes.insert(bytes.end(), raw, raw + sizeof(guid));
  bytes.insert(bytes.end(), data.begin(), data.end());
  PutPackageHeader(bytes, 0, EFI_HII_PACKAGE_TYPE_GUID);
  return bytes;
}

// Joins finished packages behind a list header and adds the end package itself, so callers must
// not pass one. With no packages the result is 20 + 4 = 24 bytes, the shortest list that ParseList
// accepts.
std::vector<UINT8> PackageListBytes(const EFI_GUID &guid, const std::vector<std::vector<UINT8>> &packages) {
  std::vector<UINT8> bytes(kListHeaderSize, 0);
  std::memcpy(bytes.data(), &guid, sizeof(guid));
  for (const auto &package : packages) bytes.insert(bytes.end(), package.begin(), package.end());
  const size_t end = bytes.size();
  bytes.resize(end + kPackageHeaderSize);
  PutPackageHeader(bytes, end, EFI_HII_PACKAGE_END);
  // The list length sits right behind the GUID and counts the list header and the end package, so
  // it can be written only when everything is in place.
  const auto length = static_cast<UINT32>(bytes.size());
  std::memcpy(&bytes[sizeof(EFI_GUID)], &length, sizeof(length));
  return bytes;
}

// Builds one variable store opcode: two header bytes, the GUID, the id, the size and the
// zero-terminated name. The name "Setup" gives 2 + 16 + 2 + 2 + 5 + 1 = 28 bytes. The length has
// only seven bits beside the scope bit, so the whole opcode must stay within 127 bytes, which
// leaves 104 characters for the name.
std::vector<UINT8> IfrVarStore(const EFI_GUID &guid, EFI_VARSTORE_ID id, UINT16 size, std::string_view name) {
  std::vector<UINT8> bytes = {EFI_IFR_VARSTORE_OP, 0};
  const auto *raw = reinterpret_cast<const UINT8 *>(&guid);
  bytes.insert(bytes.end(), raw, raw + sizeof(guid));
  Put16(bytes, id);
  Put16(bytes, size);
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  bytes[1] = static_cast<UINT8>(bytes.size());  // the length, scope bit clear
  return bytes;
}

// ---- Database ----------------------------------------------------------------------------------
FakeHii::FakeHii(FakeUefi &uefi) : uefi_(uefi) {
  // The initializer is positional, so the functions must stand in the order of the members of the
  // protocol structure.
  database_.Protocol = {DbNew,        DbRemove,      DbUpdate,    DbList,      DbExport,   DbRegister,
                        DbUnregister, DbFindLayouts, DbGetLayout, DbSetLayout, DbGetHandle};
  // Owner leads the protocol functions back to this object. The address is stored, so the object
  // has to stay where it was constructed for as long as the protocols are in use.
  database_.Owner = this;
  strings_.Protocol = {StrNew, StrGet, StrSet, StrLanguages, StrSecondary};
  strings_.Owner = this;
  FillFontProtocol(font_);
  font_.Owner = this;
  FillRoutingProtocol(routing_);
  routing_.Owner = this;
}

FakeHii::~FakeHii() = default;

// Compares addresses and never dereferences the handle, so a stale or foreign value simply gives
// nullptr. The record is held by unique_ptr, so the returned pointer stays valid while other lists
// come and go, until this list is removed.
FakeHii::PackageList *FakeHii::Find(EFI_HII_HANDLE handle) {
  for (const auto &list : lists_) {
    if (list->Handle == handle && handle != nullptr) return list.get();
  }
  return nullptr;
}

const FakeHii::PackageList *FakeHii::Find(EFI_HII_HANDLE handle) const {
  return const_cast<FakeHii *>(this)->Find(handle);
}

// A handle is the address of a small heap object that stays in handleTokens_, so a new handle
// cannot equal an earlier one and a removed handle stays unknown. With reuseHandles_ set, the
// handle freed last is given out first, and an old handle may then name a new list.
EFI_HII_HANDLE FakeHii::NewHandle() {
  if (reuseHandles_ && !freeHandles_.empty()) {
    EFI_HII_HANDLE handle = freeHandles_.back();
    freeHandles_.pop_back();
    return handle;
  }
  handleTokens_.push_back(std::make_unique<int>(0));
  return handleTokens_.back().get();
}

EFI_STATUS FakeHii::ParseStringPackage(const UINT8 *package, UINT32 length, StringTable *table) {
  // The package must have room for the fixed header and at least one byte of language text before
  // any field is read.
  if (length < kStringHeaderFixedSize + 1) return EFI_INVALID_PARAMETER;
  UINT32 headerSize = 0;
  std::memcpy(&headerSize, package + 4, sizeof(headerSize));
  // The header size comes from the input and decides where the blocks start, so it must cover the
  // fixed part and may not reach past the package.
  if (headerSize < kStringHeaderFixedSize + 1 || headerSize > length) return EFI_INVALID_PARAMETER;
  // The language tag must end inside the header.
  const auto *language = reinterpret_cast<const char *>(package + kStringHeaderFixedSize);
  const size_t languageRoom = headerSize - kStringHeaderFixedSize;
  // strnlen stops at the end of the header. A result equal to the room means that no terminator
  // was found there; zero means an empty tag, which is refused because tables are looked up by
  // language.
  const size_t languageLength = strnlen(language, languageRoom);
  if (languageLength == languageRoom || languageLength == 0) return EFI_INVALID_PARAMETER;
  table->Language.assign(language, languageLength);
  std::memcpy(table->LanguageWindow, package + 12, sizeof(table->LanguageWindow));
  std::memcpy(&table->LanguageName, package + 44, sizeof(table->LanguageName));

  const UINT8 *at = package + headerSize;
  const UINT8 *end = package + length;
  // Ids start at 1. The counter is wider than EFI_STRING_ID so that running past 0xFFFF can be
  // detected below instead of wrapping. Example: a string, a skip of 3 and a string move id from 1
  // to 2, 5 and 6, so the strings are 1 and 5.
  UINTN id = 1;
  for (;;) {
    if (at >= end) return EFI_INVALID_PARAMETER;  // no end block
    const UINT8 type = *at++;
    std::u16string text;
    switch (type) {
      case EFI_HII_SIBT_END:
        // LastId includes skipped ids at the end: one string followed by a skip of 4 gives id 6
        // and LastId 5, although only id 1 has a string.
        table->LastId = static_cast<EFI_STRING_ID>(id - 1);
        return EFI_SUCCESS;
      case EFI_HII_SIBT_STRING_UCS2:
        if (!ReadUcs2(at, end, &text)) return EFI_INVALID_PARAMETER;
        table->Strings[static_cast<EFI_STRING_ID>(id++)] = std::move(text);
        break;
      case EFI_HII_SIBT_SKIP1:
        if (end - at < 1) return EFI_INVALID_PARAMETER;
        // Skipped ids get no entry in Strings. Lookups can thus tell an undefined id from an empty
        // string.
        id += *at++;
        break;
      case EFI_HII_SIBT_SKIP2:
        if (end - at < 2) return EFI_INVALID_PARAMETER;
        id += at[0] | (at[1] << 8);
        at += 2;
        break;
      case EFI_HII_SIBT_DUPLICATE: {
        if (end - at < 2) return EFI_INVALID_PARAMETER;
        const auto original = static_cast<EFI_STRING_ID>(at[0] | (at[1] << 8));
        at += 2;
        auto found = table->Strings.find(original);
        // A duplicate refers back to a string already defined.
        if (found == table->Strings.end() || original >= id) return EFI_INVALID_PARAMETER;
        // The text is copied, so a later change to the original leaves this id alone. When the
        // package is built again, the duplicate is written as an ordinary string.
        table->Strings[static_cast<EFI_STRING_ID>(id++)] = found->second;
        break;
      }
      default:
        std::fprintf(stderr, "fake UEFI: string block type 0x%02X is not supported by the fake HII database\n", type);
        // An unknown block has an unknown length, so parsing cannot step over it. The message
        // tells a test author why the list was refused.
        return EFI_UNSUPPORTED;
    }
    // id is the next free id, so 0x10000 is still allowed: it means that 0xFFFF was the last one
    // used, and the end block may follow.
    if (id > kMaxStringId + 1) return EFI_INVALID_PARAMETER;
  }
}

// The inverse of ParseStringPackage: parsing the result gives the same language, window, ids and
// LastId. The blocks may differ from those first registered, because skips are chosen anew and
// duplicates are written out.
std::vector<UINT8> FakeHii::BuildStringPackage(const StringTable &table) {
  // The header, then the language and its terminating zero.
  std::vector<UINT8> bytes(kStringHeaderFixedSize + table.Language.size() + 1, 0);
  std::memcpy(&bytes[kStringHeaderFixedSize], table.Language.data(), table.Language.size());
  const auto headerSize = static_cast<UINT32>(bytes.size());
  std::memcpy(&bytes[4], &headerSize, sizeof(headerSize));
  std::memcpy(&bytes[8], &headerSize, sizeof(headerSize));
  std::memcpy(&bytes[12], table.LanguageWindow, sizeof(table.LanguageWindow));
  std::memcpy(&bytes[44], &table.LanguageName, sizeof(table.LanguageName));
  UINTN next = 1;
  // Picks the short form for runs up to 0xFF and the two-byte form above that: 300 becomes SKIP2
  // with 2C 01. A count of 0 writes nothing, so adjacent ids need no test at the call.
  auto skip = [&](UINTN count) {
    while (count > 0) {
      const UINTN run = std::min<UINTN>(count, 0xFFFF);
      if (run <= 0xFF) {
        bytes.push_back(EFI_HII_SIBT_SKIP1);
        bytes.push_back(static_cast<UINT8>(run));
      } else {
        bytes.push_back(EFI_HII_SIBT_SKIP2);
        Put16(bytes, static_cast<UINT16>(run));
      }
      count -= run;
    }
  };
  for (const auto &[id, text] : table.Strings) {
    // The difference is unsigned, so Strings has to be walked in ascending id order and must not
    // contain id 0.
    skip(id - next);
    bytes.push_back(EFI_HII_SIBT_STRING_UCS2);
    for (char16_t c : text) Put16(bytes, c);
    Put16(bytes, 0);
    next = static_cast<UINTN>(id) + 1;
  }
  // Keeps the undefined ids at the end. With the last string at 5 and LastId 9, next is 6 and the
  // skip is 9 - 6 + 1 = 4, so a parser arrives at LastId 9 again. Without it NewString could hand
  // out an id the list already counts as used.
  if (table.LastId >= next) skip(table.LastId - next + 1);
  bytes.push_back(EFI_HII_SIBT_END);
  PutPackageHeader(bytes, 0, EFI_HII_PACKAGE_STRINGS);
  return bytes;
}

// Splits a list into packages and gives each string package a table, linked by its index in
// `tables`. On an error both vectors may hold part of the list; callers parse into local vectors
// and drop them, so the database changes only after a full success.
EFI_STATUS FakeHii::ParseList(const EFI_HII_PACKAGE_LIST_HEADER *list, std::vector<Package> *packages,
                              std::vector<StringTable> *tables) const {
  UINT32 listLength = 0;
  std::memcpy(&listLength, &list->PackageLength, sizeof(listLength));
  if (listLength < kListHeaderSize + kPackageHeaderSize) return EFI_INVALID_PARAMETER;
  const auto *bytes = reinterpret_cast<const UINT8 *>(list);
  size_t offset = kListHeaderSize;
  for (;;) {
    // offset never exceeds listLength, because each package was checked against the remaining room
    // before offset moved. The unsigned subtraction therefore cannot wrap.
    if (listLength - offset < kPackageHeaderSize) return EFI_INVALID_PARAMETER;  // no end package
    const UINT8 *header = bytes + offset;
    const UINT32 length = PackageLength(header);
    const UINT8 type = header[3];
    // A length below the header size would also let the loop stand still: with length 0 the same
    // header would be read forever.
    if (length < kPackageHeaderSize || length > listLength - offset) return EFI_INVALID_PARAMETER;
    // Parsing stops at the end package, which is not stored; PackageListBytes writes a new one on
    // export. Bytes between it and the stated list length are ignored.
    if (type == EFI_HII_PACKAGE_END) return EFI_SUCCESS;
    Package package{type, std::vector<UINT8>(header, header + length), -1};
    // Later code reads the GUID straight out of the package bytes without a length test, so short
    // GUID packages are turned away here.
    if (type == EFI_HII_PACKAGE_TYPE_GUID && length < sizeof(EFI_HII_GUID_PACKAGE_HDR)) return EFI_INVALID_PARAMETER;
    if (type == EFI_HII_PACKAGE_STRINGS) {
      StringTable table;
      const EFI_STATUS status = ParseStringPackage(header, length, &table);
      if (EFI_ERROR(status)) return status;
      package.Table = static_cast<int>(tables->size());
      tables->push_back(std::move(table));
    }
    packages->push_back(std::move(package));
    offset += length;
  }
}

// For string packages the table is the truth and Bytes is only a rendering, rebuilt on each call;
// that is why NewString and SetString never touch Bytes. Table is -1 for other types, whose bytes
// stay as stored. The reference points into the package and is good only until the package is
// changed, moved or erased.
const std::vector<UINT8> &FakeHii::PackageBytes(PackageList &list, Package &package) {
  if (package.Table >= 0) package.Bytes = BuildStringPackage(list.Tables[static_cast<size_t>(package.Table)]);
  return package.Bytes;
}

// Calls every notify function registered for this event, package type and, for GUID packages, the
// package's GUID. The package must still be in the list, so removals announce before they erase
// and additions announce after they insert.
void FakeHii::Announce(PackageList &list, Package &package, EFI_HII_DATABASE_NOTIFY_TYPE type) {
  const std::vector<UINT8> &bytes = PackageBytes(list, package);
  const auto *header = reinterpret_cast<const EFI_HII_PACKAGE_HEADER *>(bytes.data());
  const EFI_GUID *guid = nullptr;
  EFI_GUID packageGuid{};
  if (package.Type == EFI_HII_PACKAGE_TYPE_GUID) {
    // Copied out because package bytes have no alignment guarantee. For all other types the
    // functions receive a null GUID.
    std::memcpy(&packageGuid, bytes.data() + kPackageHeaderSize, sizeof(packageGuid));
    guid = &packageGuid;
  }
  std::vector<EFI_HII_DATABASE_NOTIFY> functions;
  for (const auto &notify : notifies_) {
    if (notify->NotifyType != type || notify->Type != package.Type) continue;
    if (guid != nullptr && notify->Guid != *guid) continue;
    functions.push_back(notify->Function);
  }
  // A count rather than a flag, because ExportPackageLists may run inside a notify function and
  // lead back here.
  ++notifying_;
  for (EFI_HII_DATABASE_NOTIFY function : functions) function(package.Type, guid, header, list.Handle, type);
  --notifying_;
}

void FakeHii::RequireNotNotifying(const char *service) const {
  // Firmware holds the database lock while it calls the notify functions; a change from inside one would take
  // that lock again.
  if (notifying_ > 0) throw Fault(std::string(service) + " called from inside an HII package notification");
}

// Appends parsed packages to a list and announces each one as it goes in. A notify function called
// for the first package therefore does not see the later ones in the list yet.
void FakeHii::AddPackages(PackageList &list, std::vector<Package> packages, std::vector<StringTable> tables,
                          EFI_HII_DATABASE_NOTIFY_TYPE type) {
  const int firstTable = static_cast<int>(list.Tables.size());
  // All tables move over before the first announcement, because announcing a string package
  // renders it from its table.
  for (StringTable &table : tables) list.Tables.push_back(std::move(table));
  for (Package &package : packages) {
    // The parser numbers tables from 0 for each parse. If the list already has 2 tables, a new
    // package with Table 0 must point at 2.
    if (package.Table >= 0) package.Table += firstTable;
    list.Packages.push_back(std::move(package));
    Announce(list, list.Packages.back(), type);
  }
}

void FakeHii::RemovePackagesOfType(PackageList &list, UINT8 type) {
  // The index stays put after an erase, since the next package has moved into that position.
  for (size_t i = 0; i < list.Packages.size();) {
    if (list.Packages[i].Type != type) {
      ++i;
      continue;
    }
    Announce(list, list.Packages[i], EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
    list.Packages.erase(list.Packages.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (type != EFI_HII_PACKAGE_STRINGS) return;
  // The tables go with their packages; nothing else refers to them.
  list.Tables.clear();
}

// Returns a copy of the whole path, or an empty vector when the driver handle carries no device
// path protocol.
std::vector<UINT8> FakeHii::DevicePathOf(EFI_HANDLE driver) const {
  const auto *path =
      static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(uefi_.Protocols().Interface(driver, gEfiDevicePathProtocolGuid));
  if (path == nullptr) return {};
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  return std::vector<UINT8>(bytes, bytes + DevicePathSize(path));
}

EFI_STATUS FakeHii::NewPackageList(const EFI_HII_PACKAGE_LIST_HEADER *list, EFI_HANDLE driver, EFI_HII_HANDLE *handle) {
  // The level is raised to TPL_NOTIFY further down, and UEFI allows raising only from the same or
  // a lower level. Every early return comes before that raise, so none of them has a level to
  // restore.
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "NewPackageList");
  RequireNotNotifying("NewPackageList");
  if (list == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  EFI_GUID guid{};
  // Header fields are read with memcpy because the caller's buffer may be unaligned, as with a
  // byte vector passed through Add.
  std::memcpy(&guid, &list->PackageListGuid, sizeof(guid));
  for (const auto &existing : lists_) {
    // One driver registers one list of a GUID.
    if (existing->Guid == guid && existing->Driver == driver) return EFI_INVALID_PARAMETER;
  }
  std::vector<Package> packages;
  std::vector<StringTable> tables;
  const EFI_STATUS status = ParseList(list, &packages, &tables);
  if (EFI_ERROR(status)) return status;
  // The driver's device path travels with its list, so routing can find the driver.
  const bool hasPath = std::any_of(packages.begin(), packages.end(),
                                   [](const Package &p) { return p.Type == EFI_HII_PACKAGE_DEVICE_PATH; });
  const std::vector<UINT8> path = DevicePathOf(driver);
  // A device path package already in the list takes precedence. Otherwise one is made from the
  // driver's path: a 20-byte path gives a package of 24 bytes.
  if (!hasPath && !path.empty()) {
    Package package{EFI_HII_PACKAGE_DEVICE_PATH, std::vector<UINT8>(kPackageHeaderSize, 0), -1};
    package.Bytes.insert(package.Bytes.end(), path.begin(), path.end());
    PutPackageHeader(package.Bytes, 0, EFI_HII_PACKAGE_DEVICE_PATH);
    packages.push_back(std::move(package));
  }
  auto record = std::make_unique<PackageList>();
  record->Handle = NewHandle();
  record->Guid = guid;
  record->Driver = driver;
  // The reference survives the move below, because only the owning pointer moves and the record
  // stays at its address.
  PackageList &added = *record;
  // The record enters lists_ before its packages are announced, so a notify function can already
  // look the handle up.
  lists_.push_back(std::move(record));
  // The database works under its lock at TPL_NOTIFY, and calls the notify functions there.
  const EFI_TPL old = uefi_.Events().RaiseTpl(TPL_NOTIFY);
  AddPackages(added, std::move(packages), std::move(tables), EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  uefi_.Events().RestoreTpl(old);
  *handle = added.Handle;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::RemovePackageList(EFI_HII_HANDLE handle) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "RemovePackageList");
  RequireNotNotifying("RemovePackageList");
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  const EFI_TPL old = uefi_.Events().RaiseTpl(TPL_NOTIFY);
  // Announced while the list is still registered, so notify functions can use the handle for the
  // last time.
  for (Package &package : list->Packages) Announce(*list, package, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  lists_.erase(std::find_if(lists_.begin(), lists_.end(), [list](const auto &l) { return l.get() == list; }));
  // The handle becomes available again only after its list is gone; NewHandle takes it from here
  // if reuse is switched on.
  freeHandles_.push_back(handle);
  uefi_.Events().RestoreTpl(old);
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::UpdatePackageList(EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER *update) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "UpdatePackageList");
  RequireNotNotifying("UpdatePackageList");
  if (update == nullptr) return EFI_INVALID_PARAMETER;
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  std::vector<Package> packages;
  std::vector<StringTable> tables;
  // The update is parsed in full first, so a malformed one leaves the existing list as it was.
  const EFI_STATUS status = ParseList(update, &packages, &tables);
  if (EFI_ERROR(status)) return status;
  const EFI_TPL old = uefi_.Events().RaiseTpl(TPL_NOTIFY);
  // Every type the update brings replaces the packages of that type: all removals first, then the additions.
  std::vector<UINT8> types;
  // Collects each type once, in order of first appearance. Types the update does not bring keep
  // their packages, so an update with only forms leaves strings and the device path alone. The
  // GUID type counts as one type, whatever GUIDs its packages have.
  for (const Package &package : packages) {
    if (std::find(types.begin(), types.end(), package.Type) == types.end()) types.push_back(package.Type);
  }
  for (UINT8 type : types) RemovePackagesOfType(*list, type);
  AddPackages(*list, std::move(packages), std::move(tables), EFI_HII_DATABASE_NOTIFY_ADD_PACK);
  uefi_.Events().RestoreTpl(old);
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::ListPackageLists(UINT8 type, const EFI_GUID *guid, UINTN *length, EFI_HII_HANDLE *handles) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ListPackageLists");
  // The length is in bytes, not handles. A null buffer is accepted only with length 0, the call
  // that asks for the size.
  if (length == nullptr || (*length > 0 && handles == nullptr)) return EFI_INVALID_PARAMETER;
  // A GUID must be given exactly when the type is the GUID type; either one without the other is
  // refused.
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HII_HANDLE> found;
  for (const auto &list : lists_) {
    // The type for all packages matches any list, even one with no packages. For GUID packages the
    // bytes behind the package header are compared.
    const bool match =
        type == EFI_HII_PACKAGE_TYPE_ALL ||
        std::any_of(list->Packages.begin(), list->Packages.end(), [&](const Package &package) {
          if (package.Type != type) return false;
          return guid == nullptr || std::memcmp(package.Bytes.data() + kPackageHeaderSize, guid, sizeof(*guid)) == 0;
        });
    if (match) found.push_back(list->Handle);
  }
  if (found.empty()) return EFI_NOT_FOUND;
  // Three matching lists need 24 bytes with 8-byte handles. A caller offering 16 gets no handles
  // and finds 24 in *length.
  const UINTN needed = found.size() * sizeof(EFI_HII_HANDLE);
  if (*length < needed) {
    *length = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::copy(found.begin(), found.end(), handles);
  *length = needed;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::ExportPackageLists(EFI_HII_HANDLE handle, UINTN *size, EFI_HII_PACKAGE_LIST_HEADER *buffer) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ExportPackageLists");
  if (size == nullptr || (*size > 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  std::vector<PackageList *> chosen;
  if (handle != nullptr) {
    PackageList *list = Find(handle);
    if (list == nullptr) return EFI_NOT_FOUND;
    chosen.push_back(list);
  } else {
    // A null handle stands for the whole database: the lists are written one behind the other,
    // each with its own header and end package.
    for (const auto &list : lists_) chosen.push_back(list.get());
  }
  std::vector<UINT8> bytes;
  for (PackageList *list : chosen) {
    std::vector<std::vector<UINT8>> packages;
    // PackageBytes renders string packages from their tables, so the export contains strings added
    // or changed since registration.
    for (Package &package : list->Packages) packages.push_back(PackageBytes(*list, package));
    const std::vector<UINT8> one = PackageListBytes(list->Guid, packages);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  // This test comes before the announcements, so a call that only asks for the size triggers no
  // export notification.
  if (*size < bytes.size()) {
    *size = bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  const EFI_TPL old = uefi_.Events().RaiseTpl(TPL_NOTIFY);
  for (PackageList *list : chosen) {
    for (Package &package : list->Packages) Announce(*list, package, EFI_HII_DATABASE_NOTIFY_EXPORT_PACK);
  }
  uefi_.Events().RestoreTpl(old);
  // The caller receives the bytes gathered before the notify functions ran.
  std::memcpy(buffer, bytes.data(), bytes.size());
  *size = bytes.size();
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::RegisterPackageNotify(UINT8 type, const EFI_GUID *guid, EFI_HII_DATABASE_NOTIFY function,
                                          EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HANDLE *handle) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "RegisterPackageNotify");
  RequireNotNotifying("RegisterPackageNotify");
  if (function == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if ((type == EFI_HII_PACKAGE_TYPE_GUID) != (guid != nullptr)) return EFI_INVALID_PARAMETER;
  // The value is compared with the four single events, so a combination of them is refused; one
  // function wanting two events registers twice.
  if (notifyType != EFI_HII_DATABASE_NOTIFY_NEW_PACK && notifyType != EFI_HII_DATABASE_NOTIFY_REMOVE_PACK &&
      notifyType != EFI_HII_DATABASE_NOTIFY_EXPORT_PACK && notifyType != EFI_HII_DATABASE_NOTIFY_ADD_PACK) {
    return EFI_INVALID_PARAMETER;
  }
  // The record's address serves as the notify handle. Each record is allocated on its own, so the
  // address stays the same while the vector grows. For types without a GUID the stored one is all
  // zero and is not compared.
  notifies_.push_back(
      std::make_unique<Notify>(Notify{type, guid != nullptr ? *guid : EFI_GUID{}, function, notifyType}));
  *handle = notifies_.back().get();
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::UnregisterPackageNotify(EFI_HANDLE handle) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "UnregisterPackageNotify");
  RequireNotNotifying("UnregisterPackageNotify");
  // The handle is only compared by address, so an unknown or null one ends as not found.
  auto it = std::find_if(notifies_.begin(), notifies_.end(), [handle](const auto &n) { return n.get() == handle; });
  if (it == notifies_.end()) return EFI_NOT_FOUND;
  notifies_.erase(it);
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::GetPackageListHandle(EFI_HII_HANDLE handle, EFI_HANDLE *driver) {
  if (driver == nullptr) return EFI_INVALID_PARAMETER;
  const PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  *driver = list->Driver;
  return EFI_SUCCESS;
}

// A shortcut for test setup: the list goes through the same checks and notifications as a protocol
// call, but a failure throws, so a broken fixture stops the test at once.
EFI_HII_HANDLE FakeHii::Add(const std::vector<UINT8> &packageList, EFI_HANDLE driver) {
  EFI_HII_HANDLE handle = nullptr;
  const EFI_STATUS status =
      NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(packageList.data()), driver, &handle);
  if (EFI_ERROR(status)) throw Fault("FakeHii::Add: NewPackageList failed with status " + std::to_string(status));
  return handle;
}

// ---- Strings -----------------------------------------------------------------------------------
FakeHii::StringTable *FakeHii::FindTable(PackageList &list, std::string_view language) {
  for (StringTable &table : list.Tables) {
    if (SameLanguage(Primary(table.Language), language)) return &table;
  }
  return nullptr;
}

// Gives tests a copy of a string without the size protocol or the level check of GetString. An
// unknown handle, language or id all give nullopt, while a string that exists but is empty gives
// an empty value. The casts only reuse the non-const lookups; nothing is changed.
std::optional<std::u16string> FakeHii::String(EFI_HII_HANDLE handle, std::string_view language,
                                              EFI_STRING_ID id) const {
  PackageList *list = const_cast<FakeHii *>(this)->Find(handle);
  if (list == nullptr) return std::nullopt;
  StringTable *table = const_cast<FakeHii *>(this)->FindTable(*list, language);
  if (table == nullptr) return std::nullopt;
  auto found = table->Strings.find(id);
  if (found == table->Strings.end()) return std::nullopt;
  return found->second;
}

EFI_STATUS FakeHii::NewString(EFI_HII_HANDLE handle, EFI_STRING_ID *id, const CHAR8 *language,
                              const CHAR16 *languageName, const CHAR16 *text, const EFI_FONT_INFO *font) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "NewString");
  RequireNotNotifying("NewString");
  if (id == nullptr || language == nullptr || text == nullptr) return EFI_INVALID_PARAMETER;
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  if (font != nullptr) return EFI_UNSUPPORTED;  // the fake keeps no per-string fonts
  (void)languageName;
  EFI_STRING_ID last = 0;
  // The new id must be free in every language, so it follows the highest LastId of all tables.
  // With tables ending at 4 and 7 the new id is 8.
  for (const StringTable &table : list->Tables) last = std::max(last, table.LastId);
  // Refused before anything changes, since adding 1 to 0xFFFF would wrap to the invalid id 0.
  if (last == kMaxStringId) return EFI_OUT_OF_RESOURCES;
  const auto newId = static_cast<EFI_STRING_ID>(last + 1);
  const EFI_TPL old = uefi_.Events().RaiseTpl(TPL_NOTIFY);
  StringTable *target = FindTable(*list, language);
  if (target == nullptr) {
    // A language the list does not have yet gets a string package of its own.
    StringTable table;
    table.Language = language;
    std::vector<StringTable> tables;
    tables.push_back(std::move(table));
    std::vector<Package> packages;
    // Table 0 refers to the one entry in the local `tables`; AddPackages shifts it to its place in
    // the list. Bytes can stay empty because the package is rendered from its table when needed.
    packages.push_back(Package{EFI_HII_PACKAGE_STRINGS, {}, 0});
    AddPackages(*list, std::move(packages), std::move(tables), EFI_HII_DATABASE_NOTIFY_NEW_PACK);
    // Taken only now, because adding a table may move the others in memory. The new table was
    // appended last.
    target = &list->Tables.back();
  }
  // The id is the list's: every other language gets an empty string under it.
  for (StringTable &table : list->Tables) {
    // Afterwards all tables share the same LastId. A table that ended at 4 gets id 8 while 5 to 7
    // stay undefined, and BuildStringPackage writes them as a skip of 3.
    table.Strings[newId] = &table == target ? std::u16string(text) : std::u16string();
    table.LastId = newId;
  }
  uefi_.Events().RestoreTpl(old);
  *id = newId;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::GetString(const CHAR8 *language, EFI_HII_HANDLE handle, EFI_STRING_ID id, EFI_STRING text,
                              UINTN *size, EFI_FONT_INFO **font) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetString");
  if (language == nullptr || size == nullptr || id == 0 || (text == nullptr && *size > 0)) {
    return EFI_INVALID_PARAMETER;
  }
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  // No per-string fonts are kept, so a caller that asks for font information always gets null for
  // a known list.
  if (font != nullptr) *font = nullptr;
  if (StringTable *table = FindTable(*list, language)) {
    auto found = table->Strings.find(id);
    if (found != table->Strings.end()) {
      // The size is in bytes and includes the terminator: "OK" needs (2 + 1) * 2 = 6. An empty
      // string is still a result and needs 2.
      const UINTN needed = (found->second.size() + 1) * sizeof(CHAR16);
      if (*size < needed || text == nullptr) {
        *size = needed;
        return EFI_BUFFER_TOO_SMALL;
      }
      std::memcpy(text, found->second.c_str(), needed);
      *size = needed;
      return EFI_SUCCESS;
    }
  }
  // The string exists, only not in that language: the caller can fall back to another.
  for (const StringTable &table : list->Tables) {
    if (table.Strings.count(id) != 0) return EFI_INVALID_LANGUAGE;
  }
  // Reached for ids that no table defines, including ids that were only skipped.
  return EFI_NOT_FOUND;
}

EFI_STATUS FakeHii::SetString(EFI_HII_HANDLE handle, EFI_STRING_ID id, const CHAR8 *language, const CHAR16 *text,
                              const EFI_FONT_INFO *font) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "SetString");
  if (language == nullptr || text == nullptr || id == 0) return EFI_INVALID_PARAMETER;
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  if (font != nullptr) return EFI_UNSUPPORTED;
  StringTable *table = FindTable(*list, language);
  if (table == nullptr) return EFI_NOT_FOUND;
  // Only an id the language defines can change; skipped ids have no block to hold a string.
  auto found = table->Strings.find(id);
  if (found == table->Strings.end()) return EFI_NOT_FOUND;
  // An empty text is stored as an empty string and does not remove the id. No bytes need
  // rebuilding here, since PackageBytes renders the table on its next use.
  found->second = text;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::GetLanguages(EFI_HII_HANDLE handle, CHAR8 *languages, UINTN *size) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetLanguages");
  if (size == nullptr || (languages == nullptr && *size > 0)) return EFI_INVALID_PARAMETER;
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  std::string all;
  // Walks the packages, so the languages come in package order. Each table adds its full language
  // text, secondary tags included. Two packages, "en-US" and "fr-FR", give "en-US;fr-FR", 12 bytes
  // with the terminator; a list without string packages gives an empty string.
  for (const Package &package : list->Packages) {
    if (package.Table < 0) continue;
    if (!all.empty()) all += ';';
    all += list->Tables[static_cast<size_t>(package.Table)].Language;
  }
  return CopyOut(all, languages, size);
}

EFI_STATUS FakeHii::GetSecondaryLanguages(EFI_HII_HANDLE handle, const CHAR8 *primary, CHAR8 *languages, UINTN *size) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetSecondaryLanguages");
  if (primary == nullptr || size == nullptr || (languages == nullptr && *size > 0)) return EFI_INVALID_PARAMETER;
  PackageList *list = Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  // An unknown primary language is reported differently from an unknown handle, so the caller can
  // tell which argument was at fault.
  StringTable *table = FindTable(*list, primary);
  if (table == nullptr) return EFI_INVALID_LANGUAGE;
  const size_t separator = table->Language.find(';');
  // Everything behind the first ';' is returned: "en-US;es-MX;fr-CA" gives "es-MX;fr-CA". A table
  // with no secondary languages succeeds with an empty string and size 1.
  return CopyOut(separator == std::string::npos ? std::string() : table->Language.substr(separator + 1), languages,
                 size);
}

}  // namespace fake_uefi
