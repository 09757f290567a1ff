// Order-list editing over a working cache of the test's own: the legacy group writes, the step to
// a neighbouring device, which boot menu items count as disabled, and the language list.
#include "engine/core/boot/order_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "data/string_data.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/storage/question.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/hii.h"
#include "uefi/global_variable.h"

namespace {

constexpr UINT16 M = 0xFFFF;  // the disabled marker
constexpr UINT32 kVariables = 24;

class OrderLists : public testing::Test {
 protected:
  void SetUp() override {
    // A variable list of empty records: plain buffer stores at offset 0 of their question.
    const UINTN records = sizeof(UINT32) * (1 + kVariables);
    list_.assign((records + sizeof(VARIABLE_INFO) * kVariables) / sizeof(UINT64) + 1, 0);
    auto *list = reinterpret_cast<OFFSET_LIST *>(list_.data());
    list->Count = kVariables;
    for (UINT32 i = 0; i < kVariables; ++i) list->Offset[i] = static_cast<UINT32>(records + sizeof(VARIABLE_INFO) * i);
    gSetupLists.Variables = list;
    gVariableCache = AllocateVariableCache(kVariables);
    gBootDisabledMarker = M;
  }
  void TearDown() override {
    FreeVariableCache(&gVariableCache);
    gSetupLists.Variables = nullptr;
    gCurrentLegacyOption = nullptr;
    gBootOptions = nullptr;
    gBootOptionCount = 0;
    FreeOrderLists();
  }

  void Cache(UINT32 index, const std::vector<UINT8> &bytes) {
    FreePoolAndNull(&gVariableCache[index].Buffer);
    gVariableCache[index].Buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(bytes.size()));
    std::memcpy(gVariableCache[index].Buffer, bytes.data(), bytes.size());
    gVariableCache[index].Size = bytes.size();
  }
  // A legacy order of one group of the given entries, behind a first group of two entries.
  void LegacyOrder(const std::vector<UINT16> &entries) {
    std::vector<UINT8> order = {1, 0, 0, 0, 6, 0, 0x20, 0, 0x21, 0};
    const UINT16 length = static_cast<UINT16>(2 + 2 * entries.size());
    const std::vector<UINT8> header = {2, 0, 0, 0, static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)};
    order.insert(order.end(), header.begin(), header.end());
    for (UINT16 entry : entries) order.insert(order.end(), {static_cast<UINT8>(entry), static_cast<UINT8>(entry >> 8)});
    Cache(kVarLegacyDevOrder, order);
    option_.LegacyGroupOffset = 10;
    gCurrentLegacyOption = &option_;
  }
  UINT32 EntryOffset(UINTN position) const { return static_cast<UINT32>(10 + 6 + 2 * position); }
  std::vector<UINT16> Group() const {
    std::vector<UINT16> entries;
    const UINT8 *order = gVariableCache[kVarLegacyDevOrder].Buffer;
    const UINT16 length = static_cast<UINT16>(order[14] | order[15] << 8);
    for (UINTN i = 0; i < length / 2u - 1; ++i)
      entries.push_back(static_cast<UINT16>(order[16 + 2 * i] | order[17 + 2 * i] << 8));
    return entries;
  }
  // Writes `value` at `position` the way the cache's conversion does: the whole new copy goes in.
  void Write(UINTN position, UINT16 value) {
    UINT32 offset = EntryOffset(position);
    UINTN size = 0;
    VOID *buffer = nullptr;
    ASSERT_EQ(UpdateLegacyGroupOrder(value, &offset, &size, &buffer), EFI_SUCCESS);
    EXPECT_EQ(offset, 0u);
    FreePoolAndNull(&gVariableCache[kVarLegacyDevOrder].Buffer);
    gVariableCache[kVarLegacyDevOrder].Buffer = static_cast<UINT8 *>(buffer);
    gVariableCache[kVarLegacyDevOrder].Size = size;
  }

  // The driver's strings as a package list of its own: the engine's package, or (under another list GUID) a
  // formset's.
  EFI_HII_HANDLE PublishStrings(UINT8 listMark = 0) {
    const std::span<const uint8_t> strings = DriverStringPackageList();
    std::vector<UINT8> list(strings.begin(), strings.end());
    list[0] ^= listMark;
    auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    EFI_HII_HANDLE handle = nullptr;
    EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()),
                                       nullptr, &handle),
              EFI_SUCCESS);
    return handle;
  }
  // A ONE_OF over a 16-bit value at `offset` (help token 0x22), its template option and the END of its scope.
  static std::vector<UINT8> OneOf(UINT16 offset = 0) {
    std::vector<UINT8> opcodes = {0x05, 0x80 | 20, 0x21, 0, 0x22, 0,    1, 0, 1, 0, 0, 0, 0, 0x01, 0,
                                  0,    0xFF,      0xFF, 1, 0,    0x09, 8, 0, 0, 0, 1, 1, 0, 0x29, 2};
    std::memcpy(opcodes.data() + 10, &offset, sizeof(offset));
    return opcodes;
  }
  struct Listed {
    std::u16string Name;
    UINT8 Flags;
    UINT16 Value;
    bool operator==(const Listed &) const = default;
    friend void PrintTo(const Listed &option, std::ostream *out) {
      *out << "{" << testing::PrintToString(option.Name) << ", flags " << int{option.Flags} << ", value "
           << option.Value << "}";
    }
  };
  // The options written behind the control's question, named in `strings`; they end with an END.
  static std::vector<Listed> Options(const CONTROL_INFO &control, EFI_HII_HANDLE strings) {
    std::vector<Listed> listed;
    const UINT8 *at = control.QuestionOpcode + (control.QuestionOpcode[1] & 0x7F);
    for (; at[0] == 0x09; at += at[1]) {
      const UINT16 token = static_cast<UINT16>(at[2] | at[3] << 8);
      CHAR16 *name = HiiGetString(strings, token, nullptr);
      listed.push_back({name != nullptr ? name : u"?", at[4], static_cast<UINT16>(at[6] | at[7] << 8)});
      FreePoolAndNull(&name);
    }
    EXPECT_EQ(at[0], 0x29);
    return listed;
  }

  fake_uefi::FakeUefi uefi_;
  std::vector<UINT64> list_;
  BOOT_OPTION_INFO option_ = {};
};

TEST_F(OrderLists, LegacyGroupWritesKeepEveryDeviceOnce) {
  LegacyOrder({5, 7, 9});
  Write(0, M);
  EXPECT_EQ(Group(), (std::vector<UINT16>{7, 9, M}));
  Write(2, 5);
  EXPECT_EQ(Group(), (std::vector<UINT16>{7, 9, 5}));
  Write(0, 9);
  EXPECT_EQ(Group(), (std::vector<UINT16>{9, 7, 5}));
  Write(1, 7);  // the same value: nothing moves
  EXPECT_EQ(Group(), (std::vector<UINT16>{9, 7, 5}));

  LegacyOrder({5, 7, M, M});
  Write(2, 5);
  EXPECT_EQ(Group(), (std::vector<UINT16>{7, 5, M, M}));
  // The first group is not touched by any of it.
  EXPECT_EQ(gVariableCache[kVarLegacyDevOrder].Buffer[6], 0x20);
}

TEST_F(OrderLists, LegacyWritesOutsideTheCurrentGroupAreRefused) {
  UINT32 offset = EntryOffset(0);
  UINTN size = 0;
  VOID *buffer = nullptr;
  EXPECT_EQ(UpdateLegacyGroupOrder(5, &offset, &size, &buffer), EFI_NOT_FOUND);  // no current option
  LegacyOrder({5, 7});
  offset = EntryOffset(2);
  EXPECT_EQ(UpdateLegacyGroupOrder(5, &offset, &size, &buffer), EFI_NOT_FOUND);
  offset = 7;  // inside the first group
  EXPECT_EQ(UpdateLegacyGroupOrder(5, &offset, &size, &buffer), EFI_NOT_FOUND);
  EXPECT_EQ(buffer, nullptr);
  // A group whose length runs past the variable.
  Cache(kVarLegacyDevOrder, {1, 0, 0, 0, 6, 0, 0x20, 0, 0x21, 0, 2, 0, 0, 0, 0x40, 0, 5, 0});
  offset = EntryOffset(0);
  EXPECT_EQ(UpdateLegacyGroupOrder(7, &offset, &size, &buffer), EFI_NOT_FOUND);
}

TEST_F(OrderLists, AdjacentLegacyValues) {
  LegacyOrder({5, 7, M});
  // A ONE_OF whose storage offset is the entry's; only the question header is read.
  auto adjacent = [this](UINTN position, BOOLEAN up) {
    UINT8 oneOf[16] = {0x05, 16};
    const UINT16 offset = static_cast<UINT16>(EntryOffset(position));
    std::memcpy(oneOf + 10, &offset, 2);
    CONTROL_INFO control = {};
    control.QuestionOpcode = oneOf;
    UINT16 value = 0x1234;
    GetAdjacentLegacyOrderValue(&control, up, &value);
    return value;
  };
  EXPECT_EQ(adjacent(0, TRUE), 5);  // the top stays itself
  EXPECT_EQ(adjacent(1, TRUE), 5);
  EXPECT_EQ(adjacent(0, FALSE), 7);
  EXPECT_EQ(adjacent(1, FALSE), 7);  // followed by the marker
  EXPECT_EQ(adjacent(2, TRUE), M);   // a disabled position gives the marker
}

TEST_F(OrderLists, DisabledBootMenuItems) {
  BOOT_OPTION_INFO options[3] = {};
  options[0] = {1, kLoadOptionActive};
  options[1] = {2, 0};
  options[2] = {3, kLoadOptionActive};
  gBootOptions = options;
  gBootOptionCount = 3;
  EXPECT_FALSE(IsBootMenuItemDisabled(0, 0, FALSE, FALSE));
  EXPECT_TRUE(IsBootMenuItemDisabled(1, 0, FALSE, FALSE));   // not active
  EXPECT_FALSE(IsBootMenuItemDisabled(3, 0, FALSE, FALSE));  // past the last item
  // Over the cached order: without one every item counts as disabled.
  EXPECT_TRUE(IsBootMenuItemDisabled(0, 0, TRUE, TRUE));
  Cache(kVarBootOrder, {3, 0, 1, 0, 0xFF, 0xFF});
  EXPECT_FALSE(IsBootMenuItemDisabled(0, 0, TRUE, TRUE));  // option 3 leads the order
  EXPECT_TRUE(IsBootMenuItemDisabled(2, 0, TRUE, TRUE));   // option 2 stands behind the marker
}

// Three boot options with the second hidden; the question of position 2 lists the first and the
// third (its own, the default) and "Disabled", each a copy of the template option.
TEST_F(OrderLists, BootPriorityOptionsSkipHiddenOptions) {
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid, {'e', 'n', '-', 'U', 'S', 0});
  BuildLanguageList();
  CHAR16 names[3][8] = {u"Disk", u"Hidden", u"Net"};
  BOOT_OPTION_INFO options[3] = {};
  for (UINT16 i = 0; i < 3; ++i) {
    options[i].OptionNumber = static_cast<UINT16>(i + 1);
    options[i].Attributes = kLoadOptionActive | (i == 1 ? kLoadOptionHidden : 0);
    options[i].Description = names[i];
  }
  gBootOptions = options;
  gBootOptionCount = 3;
  // A ONE_OF over a 16-bit value (help token 0x22), its template option and the END of its scope.
  UINT8 opcodes[40] = {0x05, 0x80 | 20, 0x21, 0, 0x22, 0,    1, 0, 1, 0, 0, 0, 0, 0x01, 0,
                       0,    0xFF,      0xFF, 1, 0,    0x09, 8, 0, 0, 0, 1, 1, 0, 0x29, 2};
  CONTROL_INFO control = {};
  control.HiiHandle = gEngineHiiHandle;
  control.QuestionOpcode = opcodes;
  BuildBootOrderOptions(&control, 2);
  ASSERT_NE(control.QuestionOpcode, opcodes);
  EXPECT_EQ(control.HelpToken, 0x22);
  struct Option {
    std::u16string Name;
    UINT8 Flags;
    UINT16 Value;
  };
  std::vector<Option> listed;
  const UINT8 *at = control.QuestionOpcode + 20;
  for (; at[0] == 0x09; at += at[1]) {
    const UINT16 token = static_cast<UINT16>(at[2] | at[3] << 8);
    CHAR16 *name = HiiGetString(gEngineHiiHandle, token, nullptr);
    listed.push_back({name != nullptr ? name : u"?", at[4], static_cast<UINT16>(at[6] | at[7] << 8)});
    FreePoolAndNull(&name);
  }
  EXPECT_EQ(at[0], 0x29);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].Name, u"Disk");
  EXPECT_EQ(listed[0].Flags, kOrderOptionFlags);
  EXPECT_EQ(listed[1].Name, u"Net");
  EXPECT_EQ(listed[1].Flags, kOrderOptionOwnPosition);
  EXPECT_EQ(listed[1].Value, 3);
  EXPECT_EQ(listed[2].Name, u"Disabled");
  EXPECT_EQ(listed[2].Value, M);
  FreePoolAndNull(&control.QuestionOpcode);
  gEngineHiiHandle = nullptr;
}

// The delete-option one-of: its own template option first (entry 0 deletes nothing), then every option that
// can go, hidden ones too, by option number; a legacy group is not listed.
TEST_F(OrderLists, DeletionListsNoneThenEveryOptionButLegacyGroups) {
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid, {'e', 'n', '-', 'U', 'S', 0});
  BuildLanguageList();
  CHAR16 names[3][8] = {u"Disk", u"Hidden", u"Floppy"};
  UINT8 bbsPath[] = {5, 1, 8, 0, 1, 0, 0, 0, 0x7F, 0xFF, 4, 0};  // a BBS node of a floppy drive
  BOOT_OPTION_INFO options[3] = {};
  for (UINT16 i = 0; i < 3; ++i) {
    options[i].OptionNumber = static_cast<UINT16>(i + 7);
    options[i].Attributes = kLoadOptionActive | (i == 1 ? kLoadOptionHidden : 0);
    options[i].Description = names[i];
  }
  options[2].FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(bbsPath);
  options[2].FilePathSize = sizeof(bbsPath);
  gBootOptions = options;
  gBootOptionCount = 3;
  // A ONE_OF over a 16-bit value, its template option (token 1, value 0) and the END of its scope.
  UINT8 opcodes[40] = {0x05, 0x80 | 20, 0x21, 0, 0x22, 0,    1, 0, 1, 0, 0, 0, 0, 0x01, 0,
                       0,    0xFF,      0xFF, 1, 0,    0x09, 8, 1, 0, 0, 1, 0, 0, 0x29, 2};
  CONTROL_INFO control = {};
  control.HiiHandle = gEngineHiiHandle;
  control.QuestionOpcode = opcodes;
  BuildDeleteBootOptionList(&control);
  ASSERT_NE(control.QuestionOpcode, opcodes);
  std::vector<std::pair<UINT16, UINT16>> listed;  // token, value
  const UINT8 *at = control.QuestionOpcode + 20;
  for (; at[0] == 0x09; at += at[1]) listed.emplace_back(at[2] | at[3] << 8, at[6] | at[7] << 8);
  EXPECT_EQ(at[0], 0x29);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], std::make_pair(UINT16{1}, UINT16{0}));
  EXPECT_EQ(listed[1].second, 7);
  EXPECT_EQ(listed[2].second, 8);
  CHAR16 *name = HiiGetString(gEngineHiiHandle, listed[2].first, nullptr);
  EXPECT_EQ(std::u16string(name != nullptr ? name : u"?"), u"Hidden");
  FreePoolAndNull(&name);
  FreePoolAndNull(&control.QuestionOpcode);
  gEngineHiiHandle = nullptr;
}

TEST_F(OrderLists, LanguageListTakesOnlyNonEmptyCodes) {
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid,
                    {'e', 'n', '-', 'U', 'S', ';', ';', 'f', 'r', '-', 'F', 'R', 0});
  BuildLanguageList();
  ASSERT_EQ(GetLanguageCount(), 2u);
  EXPECT_STREQ(GetLanguageCode(0), "en-US");
  EXPECT_STREQ(GetLanguageCode(1), "fr-FR");
  EXPECT_EQ(GetLanguageCode(2), nullptr);
  UINTN count = 0;
  const LANGUAGE_INFO *list = EngineLanguages(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(list[1].UnicodeCode), u"fr-FR");

  uefi_.DeleteVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid);
  BuildLanguageList();
  ASSERT_EQ(GetLanguageCount(), 1u);
  EXPECT_STREQ(GetLanguageCode(0), "en-US");
}

// POST builds the list at the POST screen and again before booting: a build adds no string (the names get their
// tokens when a reader asks for them), and the names already added to the engine package are taken again, not
// added a second time.
TEST_F(OrderLists, RebuiltLanguageListKeepsItsNameTokens) {
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid,
                    {'e', 'n', '-', 'U', 'S', ';', 'f', 'r', '-', 'F', 'R', 0});
  BuildLanguageList();
  UINTN count = 0;
  const LANGUAGE_INFO *first = EngineLanguages(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(first[0].NameToken, 0xFFFF);
  EXPECT_EQ(first[1].NameToken, 0xFFFF);
  EnsureLanguageNameTokens();
  const UINT16 tokens[2] = {first[0].NameToken, first[1].NameToken};
  EXPECT_NE(tokens[0], 0xFFFF);
  EXPECT_NE(tokens[0], tokens[1]);
  BuildLanguageList();
  const LANGUAGE_INFO *again = EngineLanguages(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(again[0].NameToken, tokens[0]);
  EXPECT_EQ(again[1].NameToken, tokens[1]);
  CHAR16 *name = HiiGetString(gEngineHiiHandle, again[1].NameToken, u"fr-FR");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), std::u16string(again[1].Name));
  FreePoolAndNull(&name);

  // A code that was not in the list before gets a token of its own.
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid,
                    {'f', 'r', '-', 'F', 'R', ';', 'd', 'e', '-', 'D', 'E', 0});
  BuildLanguageList();
  EnsureLanguageNameTokens();
  const LANGUAGE_INFO *changed = EngineLanguages(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(changed[0].NameToken, tokens[1]);
  EXPECT_NE(changed[1].NameToken, tokens[0]);
  EXPECT_NE(changed[1].NameToken, tokens[1]);
  EXPECT_NE(changed[1].NameToken, 0xFFFF);
  gEngineHiiHandle = nullptr;
}

// The devices of the current legacy group, by BBS index, then "Disabled"; the question's storage moves into the
// group. A boot-override page may have selected no group: then the question keeps its opcodes and no list.
TEST_F(OrderLists, LegacyPriorityListsTheCurrentGroupsDevices) {
  gEngineHiiHandle = PublishStrings();
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid, {'e', 'n', '-', 'U', 'S', 0});
  BuildLanguageList();
  std::vector<UINT8> opcodes = OneOf(2);  // position 1 of the group
  CONTROL_INFO control = {};
  control.HiiHandle = gEngineHiiHandle;
  control.QuestionOpcode = opcodes.data();
  BuildLegacyDevOrderOptions(&control, 1);
  EXPECT_EQ(control.QuestionOpcode, opcodes.data()) << "no current legacy option, no list";

  LEGACY_DEVICE_ENTRY devices[2] = {{5, u"SATA 1 HDD"}, {9, u"USB Stick"}};
  LegacyOrder({5, 9});
  option_.LegacyDevices = devices;
  option_.LegacyDeviceCount = 2;
  BuildLegacyDevOrderOptions(&control, 1);
  ASSERT_NE(control.QuestionOpcode, opcodes.data());
  EXPECT_EQ(Options(control, gEngineHiiHandle), (std::vector<Listed>{{u"SATA 1 HDD", kOrderOptionFlags, 5},
                                                                     {u"USB Stick", kOrderOptionOwnPosition, 9},
                                                                     {u"Disabled", kOrderOptionFlags, M}}));
  EXPECT_EQ(GetIfrStorageOffset(control.QuestionOpcode, &control), EntryOffset(1));
  EXPECT_EQ(control.HelpToken, 0x22);
  FreePoolAndNull(&control.QuestionOpcode);
  gEngineHiiHandle = nullptr;
}

// The names a list caches are tokens of the package it was built for. A list built for another package adds its
// own names there, and overwrites none of that package's strings.
TEST_F(OrderLists, OptionNamesAreCachedPerPackage) {
  gEngineHiiHandle = PublishStrings();
  const EFI_HII_HANDLE formset = PublishStrings(0x5A);
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid, {'e', 'n', '-', 'U', 'S', 0});
  BuildLanguageList();
  const UINT16 kept = AddStringAllLanguages(formset, u"A formset's own text");
  ASSERT_NE(kept, 0xFFFF);
  CHAR16 names[2][8] = {u"Disk", u"Net"};
  BOOT_OPTION_INFO options[2] = {};
  for (UINT16 i = 0; i < 2; ++i) {
    options[i].OptionNumber = static_cast<UINT16>(i + 1);
    options[i].Attributes = kLoadOptionActive;
    options[i].Description = names[i];
  }
  gBootOptions = options;
  gBootOptionCount = 2;
  const std::vector<Listed> expected = {
      {u"Disk", kOrderOptionOwnPosition, 1}, {u"Net", kOrderOptionFlags, 2}, {u"Disabled", kOrderOptionFlags, M}};
  std::vector<UINT16> tokens;
  for (EFI_HII_HANDLE handle : {gEngineHiiHandle, formset, formset}) {
    std::vector<UINT8> opcodes = OneOf();
    CONTROL_INFO control = {};
    control.HiiHandle = handle;
    control.QuestionOpcode = opcodes.data();
    BuildBootOrderOptions(&control, 0);
    ASSERT_NE(control.QuestionOpcode, opcodes.data());
    EXPECT_EQ(Options(control, handle), expected);
    const UINT8 *first = control.QuestionOpcode + 20;
    tokens.push_back(static_cast<UINT16>(first[2] | first[3] << 8));
    FreePoolAndNull(&control.QuestionOpcode);
  }
  EXPECT_EQ(tokens[1], tokens[2]) << "a second build for the same package takes the cached name";
  CHAR16 *text = HiiGetString(formset, kept, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"A formset's own text");
  FreePoolAndNull(&text);
  gEngineHiiHandle = nullptr;
}

// The language question of a formset: one option per platform language, named in its own language and valued by
// its place in the list; prompt, help and options then live in the engine's package.
TEST_F(OrderLists, LanguageOptionsNameEachLanguageInItself) {
  gEngineHiiHandle = PublishStrings();
  const EFI_HII_HANDLE formset = PublishStrings(0x5A);
  uefi_.SetVariable(u"PlatformLangCodes", gEfiGlobalVariableGuid,
                    {'e', 'n', '-', 'U', 'S', ';', 'f', 'r', '-', 'F', 'R', 0});
  BuildLanguageList();
  std::vector<UINT8> opcodes = OneOf();
  constexpr UINT16 kPrompt = 6, kHelp = 56;  // "Disabled", "Ok" in the formset's copy of the strings
  opcodes[2] = kPrompt;
  CONTROL_INFO control = {};
  control.HiiHandle = formset;
  control.HelpToken = kHelp;
  control.QuestionOpcode = opcodes.data();
  BuildLanguageOptions(&control);
  ASSERT_NE(control.QuestionOpcode, opcodes.data());
  EXPECT_EQ(control.HiiHandle, kEngineHiiHandleValue);
  auto text = [](UINT16 token, const CHAR16 *language) {
    CHAR16 *found = HiiGetString(kEngineHiiHandleValue, token, language);
    std::u16string copy = found != nullptr ? found : u"?";
    FreePoolAndNull(&found);
    return copy;
  };
  const std::u16string french = text(1, u"fr-FR");
  ASSERT_NE(french, text(1, u"en-US"));
  const std::vector<Listed> options = Options(control, kEngineHiiHandleValue);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0], (Listed{text(1, u"en-US"), kOrderOptionFlags, 0}));
  EXPECT_EQ(options[1].Value, 1);
  EXPECT_EQ(options[1].Flags, kOrderOptionFlags);
  const UINT8 *second = control.QuestionOpcode + 20 + 8;
  EXPECT_EQ(text(static_cast<UINT16>(second[2] | second[3] << 8), u"en-US"), french)
      << "the name is the same in every language";
  EXPECT_EQ(text(static_cast<UINT16>(control.QuestionOpcode[2] | control.QuestionOpcode[3] << 8), nullptr),
            text(kPrompt, nullptr));
  EXPECT_EQ(text(control.HelpToken, nullptr), text(kHelp, nullptr));
  FreePoolAndNull(&control.QuestionOpcode);
  gEngineHiiHandle = nullptr;
}

// Without any boot option every index is past the last item; over the cached order only a missing order counts
// every item as disabled.
TEST_F(OrderLists, WithoutBootOptionsNoItemIsDisabledUnlessTheOrderIsMissing) {
  EXPECT_FALSE(IsBootMenuItemDisabled(0, 0, FALSE, FALSE));
  EXPECT_TRUE(IsBootMenuItemDisabled(0, 0, TRUE, TRUE));
  Cache(kVarBootOrder, {0xFF, 0xFF});
  EXPECT_FALSE(IsBootMenuItemDisabled(0, 0, TRUE, TRUE));
  EXPECT_FALSE(IsBootMenuItemDisabled(0, 0, TRUE, FALSE));
}

}  // namespace
