// The variable caches: the language seen as a position, the cached forms of the orders and their edits, the
// default caches by priority, and caches that know their own size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/start/engine_start.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/unit/engine/nvar/nvar_image.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace values_test {
namespace {

constexpr UINT16 kMarker = 0xFFF0;
constexpr EFI_GUID kLegacyOrderGuid = EfiGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");

std::vector<UINT8> Words(std::initializer_list<UINT16> words) {
  std::vector<UINT8> bytes;
  for (UINT16 word : words) {
    bytes.push_back(static_cast<UINT8>(word));
    bytes.push_back(static_cast<UINT8>(word >> 8));
  }
  return bytes;
}

class CacheTest : public ValuesTest {
 protected:
  // A formset with a one-byte question at `offset` of "Setup" whose standard default is `standard`.
  void PublishDefaultedQuestion(UINT16 offset, UINT8 standard) {
    Publish(FormSet([&](IfrBuilder &ifr) {
      ifr.Numeric(SetupQuestion(1, offset), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1)
          .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_8, standard)
          .End();
    }));
  }
  void SetWorking(UINT32 index, const std::vector<UINT8> &bytes) {
    ASSERT_EQ(CopyCacheBytes(kCacheWrite, gVariableCache, index, 0, bytes.size(), const_cast<UINT8 *>(bytes.data())),
              EFI_SUCCESS);
  }
  void Write(UINT32 index, UINT32 offset, UINT16 value) {
    EXPECT_EQ(SetCachedValue(index, offset, sizeof(value), &value), EFI_SUCCESS);
  }
};

TEST_F(CacheTest, TheLanguageIsAPositionInTheLanguageList) {
  uefi_.SetVariable(u"PlatformLang", kGlobalGuid, {'f', 'r', '-', 'F', 'R', 0});
  OpenSetup();
  UINT16 position = 0xAAAA;
  EXPECT_EQ(GetCachedValue(kVarLanguage, 0, sizeof(position), &position), EFI_SUCCESS);
  EXPECT_EQ(position, 1);

  // Choosing English caches its code with the terminator and stores it at once.
  Write(kVarLanguage, 0, 0);
  EXPECT_EQ(Cached(kVarLanguage), (std::vector<UINT8>{'e', 'n', '-', 'U', 'S', 0}));
  EXPECT_EQ(Stored(u"PlatformLang", kGlobalGuid), (std::vector<UINT8>{'e', 'n', '-', 'U', 'S', 0}));
  // A position past the list is no language: its two bytes go to the cache (and storage) as they are.
  Write(kVarLanguage, 0, 2);
  EXPECT_EQ(Cached(kVarLanguage), (std::vector<UINT8>{2, 0}));
}

// Read from the defaults while the working cache holds no language, the first language is the one shown.
TEST_F(CacheTest, WithoutAWorkingLanguageTheFirstOneIsShown) {
  OpenSetup();
  UINT8 french[] = {'f', 'r', '-', 'F', 'R', 0};
  ASSERT_EQ(CopyCacheBytes(kCacheWrite, gStdDefaultsCache, kVarLanguage, 0, sizeof(french), french), EFI_SUCCESS);
  UINT16 position = 0xAAAA;
  EXPECT_EQ(GetCachedValue(kVarLanguage, 0, sizeof(position), &position, TRUE), EFI_SUCCESS);
  EXPECT_EQ(position, 0);
}

TEST_F(CacheTest, BootOrderEditsKeepEveryOptionOnce) {
  gBootDisabledMarker = kMarker;
  gNeighbours.BootOptions = {Option(1, kLoadOptionActive), Option(2, kLoadOptionActive), Option(3, kLoadOptionActive),
                             Option(9, kLoadOptionActive | kLoadOptionHidden)};
  PublishOptions();
  OpenSetup();
  SetWorking(kVarBootOrder, Words({1, 2, 3, 9}));

  Write(kVarBootOrder, 0, kMarker);  // disable position 0: the hidden option keeps its place at the end
  EXPECT_EQ(Cached(kVarBootOrder), Words({2, 3, kMarker, 9}));
  Write(kVarBootOrder, 4, 1);  // enable the disabled position with option 1
  EXPECT_EQ(Cached(kVarBootOrder), Words({2, 3, 1, 9}));
  Write(kVarBootOrder, 0, 3);  // the two positions swap
  EXPECT_EQ(Cached(kVarBootOrder), Words({3, 2, 1, 9}));

  SetWorking(kVarBootOrder, Words({1, 2, kMarker, kMarker}));
  Write(kVarBootOrder, 4, 1);  // a listed value joins the end of the enabled run
  EXPECT_EQ(Cached(kVarBootOrder), Words({2, 1, kMarker, kMarker}));
}

TEST_F(CacheTest, TheCachedOrdersMarkDisabledEntries) {
  gBootDisabledMarker = kMarker;
  gNeighbours.BootOptions = {Option(1, kLoadOptionActive), Option(2, 0)};
  PublishOptions();
  uefi_.SetVariable(u"BootOrder", kGlobalGuid, Words({1, 2, 7}));
  // One group of two devices, the second disabled; then a group whose length runs past the variable.
  std::vector<UINT8> legacy = {2, 0, 0, 0, 6, 0, 3, 0, 5, 0xFF, 2, 0, 0, 0, 0x40, 0, 0x07, 0xFF};
  uefi_.SetVariable(u"LegacyDevOrder", kLegacyOrderGuid, legacy);
  OpenSetup();
  EXPECT_EQ(Cached(kVarBootOrder), Words({1, kMarker, 7}));  // 7 names no option and stays
  std::vector<UINT8> expected = legacy;
  expected[8] = static_cast<UINT8>(kMarker);
  expected[9] = static_cast<UINT8>(kMarker >> 8);
  EXPECT_EQ(Cached(kVarLegacyDevOrder), expected);  // the broken second group is left as stored
}

TEST_F(CacheTest, DefaultsComeFromTheImageThenTheControlThenStorage) {
  std::vector<UINT8> setup(kSetupSize, 0);
  setup[2] = 1;
  setup[3] = 7;
  uefi_.SetVariable(u"Setup", kSetupGuid, setup);
  PublishDefaultedQuestion(2, 2);
  OpenSetup();
  ASSERT_EQ(VariableCacheEntry(gStdDefaultsCache, kSetupIndex)->Size, kSetupSize);
  EXPECT_EQ(gStdDefaultsCache[kSetupIndex].Buffer[2], 2);  // the control's default over the stored 1
  EXPECT_EQ(gStdDefaultsCache[kSetupIndex].Buffer[3], 7);  // no default: the stored value
  EXPECT_EQ(Cached(kSetupIndex)[2], 1);

  std::vector<UINT8> image = setup;
  image[2] = 3;
  nvar_test::ImageBuilder builder;
  builder.Add({u"Setup", kSetupGuid, image});
  uefi_.SetVariable(kStdDefaultsName, gDefaultsImageGuid, builder.Build());
  ASSERT_EQ(LoadDefaultCaches(), EFI_SUCCESS);
  EXPECT_EQ(gStdDefaultsCache[kSetupIndex].Buffer[2], 3);
}

TEST_F(CacheTest, DefaultsNeverCarryPasswords) {
  std::vector<UINT8> stored(kPasswordVariableSize, 0);
  stored[0] = 'U';
  stored[40] = 'A';
  uefi_.SetVariable(u"ZYMQRXSetup", kPasswordGuid, stored);
  std::vector<UINT8> image(kPasswordVariableSize, 0x5A);
  nvar_test::ImageBuilder builder;
  builder.Add({u"ZYMQRXSetup", kPasswordGuid, image});
  uefi_.SetVariable(kStdDefaultsName, gDefaultsImageGuid, builder.Build());
  OpenSetup();
  const VARIABLE_CACHE_ENTRY &defaults = gStdDefaultsCache[kVarPasswords];
  ASSERT_EQ(defaults.Size, kPasswordVariableSize);
  EXPECT_EQ(std::vector<UINT8>(defaults.Buffer, defaults.Buffer + kPasswordRecordsSize),
            std::vector<UINT8>(stored.begin(), stored.begin() + kPasswordRecordsSize));
  EXPECT_EQ(defaults.Buffer[80], 0x5A);  // the byte behind the records is an ordinary default

  // Without a stored password variable the image's records are not taken for passwords either.
  uefi_.DeleteVariable(u"ZYMQRXSetup", kPasswordGuid);
  ASSERT_EQ(LoadDefaultCaches(), EFI_SUCCESS);
  const VARIABLE_CACHE_ENTRY &bare = gStdDefaultsCache[kVarPasswords];
  EXPECT_EQ(std::vector<UINT8>(bare.Buffer, bare.Buffer + kPasswordRecordsSize),
            std::vector<UINT8>(kPasswordRecordsSize, 0));
}

TEST_F(CacheTest, AMissingVariableTakesTheFallbackOnlyWhenGiven) {
  PublishDefaultedQuestion(0, 4);
  OpenSetup();  // "Setup" is not stored: the working cache takes the standard default
  EXPECT_EQ(Cached(kSetupIndex).at(0), 4);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Cached(kSetupIndex).empty());
}

TEST_F(CacheTest, ByteAccessStaysInsideTheEntryAndTheCache) {
  OpenSetup();
  SetWorking(kVarTimeout, {1, 2, 3, 4, 5, 6, 7, 8});
  UINT8 read[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(CopyCacheBytes(kCacheRead, gVariableCache, kVarTimeout, 6, 4, read), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(read, read + 4), (std::vector<UINT8>{7, 8, 0, 0}));

  // A cache made for fewer variables than the list holds (the copy taken when setup started, before a formset
  // came) reads the missing ones as empty.
  VARIABLE_CACHE_ENTRY *small = AllocateVariableCache(4);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(CopyCacheBytes(kCacheRead, small, kVarTimeout, 0, 4, read), EFI_INVALID_PARAMETER);
  EXPECT_EQ(std::vector<UINT8>(read, read + 4), (std::vector<UINT8>{0, 0, 0, 0}));
  EXPECT_EQ(CopyCacheBytes(kCacheWrite, small, kRoutedIndex, 0, 4, read), EFI_INVALID_PARAMETER);
  FreeVariableCache(&small);
}

TEST_F(CacheTest, BookkeepingWritesAreNoSetupChange) {
  OpenSetup();
  const UINT16 value = 1;
  for (UINT32 index : {4u, 15u, 18u}) {
    gSetupModified = FALSE;
    SetCachedValue(index, 0, sizeof(value), const_cast<UINT16 *>(&value));
    EXPECT_FALSE(gSetupModified) << index;
  }
  SetCachedValue(kRoutedIndex, 0, sizeof(value), const_cast<UINT16 *>(&value));
  EXPECT_TRUE(gSetupModified);
}

// A question without storage keeps its value with its driver: a write there must not grow its variable to 64 KiB,
// which storage refuses at every later save.
TEST_F(CacheTest, AWriteWithoutStorageLeavesTheVariableAsItWas) {
  OpenSetup();
  SetWorking(kSetupIndex, {1, 2, 3, 4});
  gSetupModified = FALSE;
  for (UINTN width : {1u, 8u}) {
    UINT64 value = 0x55;
    EXPECT_EQ(SetCachedValue(kSetupIndex, kNoStorageOffset, width, &value), EFI_UNSUPPORTED) << width;
    EXPECT_EQ(SetCachedValueQuiet(kSetupIndex, kNoStorageOffset, width, &value), EFI_UNSUPPORTED) << width;
  }
  EXPECT_EQ(Cached(kSetupIndex), (std::vector<UINT8>{1, 2, 3, 4}));
  EXPECT_FALSE(gSetupModified);
}

TEST_F(CacheTest, AShortPasswordVariableIsWidenedWhenSetupOpens) {
  uefi_.SetVariable(u"ZYMQRXSetup", kPasswordGuid, {'P', 0});
  OpenSetup();
  std::vector<UINT8> widened(kPasswordVariableSize, 0);
  widened[0] = 'P';
  EXPECT_EQ(Stored(u"ZYMQRXSetup", kPasswordGuid), widened);
  EXPECT_EQ(gStdDefaultsCache[kVarPasswords].Size, kPasswordVariableSize);
}

TEST_F(CacheTest, AFormsetArrivingInSetupGetsItsDefaultsForItsOwnVariablesOnly) {
  std::vector<UINT8> setup(kSetupSize, 0);
  setup[0] = 1;
  uefi_.SetVariable(u"Setup", kSetupGuid, setup);
  PublishDefaultedQuestion(0, 6);
  OpenSetup();
  const UINT32 before = GetVariableCount();

  // A second driver's formset with a store of its own, and a question on the old "Setup" too.
  IfrBuilder late;
  late.FormSet(EfiGuid("1D5E8C2A-7B3F-4A61-9E04-C2B7F5A8D913"), 1, 1)
      .VarStoreEfi(EfiGuid("6B1D3F70-2E8A-4C59-8D16-4A9E2C7B5F03"), 5, kDefaultVariableAttributes, 2, "Late")
      .VarStoreEfi(kSetupGuid, kSetupStore, kDefaultVariableAttributes, kSetupSize, "Setup")
      .Form(1, 1);
  forms_test::Question own;
  own.QuestionId = 40;
  own.VarStoreId = 5;
  late.Numeric(own, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_8, 8).End();
  late.Numeric(SetupQuestion(41, 0), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_8, 9).End();
  late.End().End();
  Publish(late, {}, nullptr, EfiGuid("4E2A9C61-0D7B-4F38-A5E1-96C3B8D2F07A"));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);

  ASSERT_GT(GetVariableCount(), before);
  const CONTROL_INFO *own40 = ControlOf(40);
  ASSERT_NE(own40, nullptr);
  ASSERT_GE(own40->VarIndex, before);
  EXPECT_EQ(Cached(own40->VarIndex).at(0), 8);  // the new variable takes its standard default
  EXPECT_EQ(Cached(kSetupIndex)[0], 1);         // the old one keeps its value
  EXPECT_EQ(VariableCacheCount(gStdDefaultsCache), GetVariableCount());
}

// A formset that goes while setup runs leaves its pages withdrawn in the front-end's trees, whose
// controls still point at its opcodes: the package copy lives until the run's setup data goes.
TEST_F(CacheTest, AFormsetThatGoesKeepsItsOpcodesUntilTheRunEnds) {
  PublishDefaultedQuestion(0, 6);
  OpenSetup();
  IfrBuilder late;
  late.FormSet(EfiGuid("1D5E8C2A-7B3F-4A61-9E04-C2B7F5A8D913"), 1, 1)
      .VarStoreEfi(EfiGuid("6B1D3F70-2E8A-4C59-8D16-4A9E2C7B5F03"), 5, kDefaultVariableAttributes, 2, "Late")
      .Form(1, 1);
  forms_test::Question own;
  own.QuestionId = 40;
  own.VarStoreId = 5;
  late.Numeric(own, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).End();
  late.End().End();
  EFI_HII_HANDLE handle = Publish(late, {}, nullptr, EfiGuid("4E2A9C61-0D7B-4F38-A5E1-96C3B8D2F07A"));
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  const CONTROL_INFO *control = ControlOf(40);
  ASSERT_NE(control, nullptr);
  const UINT8 *opcode = control->QuestionOpcode;
  ASSERT_NE(opcode, nullptr);

  auto *database = uefi_.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->RemovePackageList(database, handle), EFI_SUCCESS);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(opcode[0], EFI_IFR_NUMERIC_OP);
}

// The engine's teardown at the end of a setup run frees the working cache as the forms layer made
// it, header and all: freeing the entries' address alone hands the pool a pointer it never gave out.
TEST_F(CacheTest, TheEnginesTeardownFreesTheWorkingCacheWhole) {
  PublishDefaultedQuestion(0, 6);
  OpenSetup();
  ASSERT_NE(gVariableCache, nullptr);
  EXPECT_EQ(ReleaseEngineResources(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(gVariableCache, nullptr);
}

}  // namespace
}  // namespace values_test
