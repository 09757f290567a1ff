// The board's hooks over the fake UEFI: signature databases and the secure-boot status, the CSM choice at save,
// the TPM defaults, the save counter, the board services, the CMOS bit, the pending reset and the board id. The
// forms layer is played by a small variable list with a working cache (below).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/build_settings.h"
#include "engine/core/base/named_event.h"
#include "engine/core/board_hooks/board_hooks.h"
#include "engine/core/board_hooks/item_control.h"
#include "engine/core/security/signature_lists.h"
#include "protocols/board_services.h"
#include "protocols/post_manager.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/file_system.h"
#include "uefi/global_variable.h"
#include "uefi/image_authentication.h"
#include "board/base/board_services.h"
#include "board/base/drive_security.h"
#include "board/base/driver_health.h"
#include "engine/core/health/driver_health.h"
#include "engine/core/security/drive_security.h"
#include "uefi/block_io.h"
#include "uefi/pci_io.h"
#include "uefi/system_table.h"
#include "uefi/legacy_bios.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/base/pool.h"
#include "board/base/hwsim/pci_window.h"
#include "board/base/hwsim/registers.h"

// --- The forms layer's part: engine variables 0 "Setup", 1 "SecureBootSetup", 2 "SecureVarPresent" ------------
namespace {
struct FormsWorld {
  std::vector<VARIABLE_INFO> Variables;
  std::vector<std::vector<UINT8>> Buffers;
  std::vector<VARIABLE_CACHE_ENTRY> Cache;
  std::map<UINT32, UINT8> SetupWrites;  // SetCachedValue on engine variable 0, by offset
  void Add(const CHAR16 *name, const EFI_GUID &guid, std::vector<UINT8> bytes) {
    VARIABLE_INFO info = {};
    info.VendorGuid = guid;
    for (UINTN i = 0; name[i] != 0; ++i) info.Name[i] = name[i];
    Variables.push_back(info);
    Buffers.push_back(std::move(bytes));
    Cache.clear();
    for (auto &buffer : Buffers) Cache.push_back({buffer.empty() ? nullptr : buffer.data(), buffer.size()});
  }
};
FormsWorld *gForms = nullptr;
}  // namespace

VARIABLE_CACHE_ENTRY *gVariableCache = nullptr;
UINT32 GetVariableCount() {
  return gForms != nullptr ? static_cast<UINT32>(gForms->Variables.size()) : 0;
}
VARIABLE_INFO *GetVariableInfo(UINT32 index) {
  return gForms != nullptr && index < gForms->Variables.size() ? &gForms->Variables[index] : nullptr;
}
VARIABLE_CACHE_ENTRY *VariableCacheEntry(VARIABLE_CACHE_ENTRY *, UINT32 index) {
  return gForms != nullptr && index < gForms->Cache.size() ? &gForms->Cache[index] : nullptr;
}
EFI_STATUS SetCachedValue(UINT32 varIndex, UINT32 offset, UINTN width, VOID *buffer) {
  if (gForms == nullptr || varIndex >= gForms->Buffers.size()) return EFI_NOT_FOUND;
  auto &bytes = gForms->Buffers[varIndex];
  if (offset + width > bytes.size()) return EFI_INVALID_PARAMETER;
  std::memcpy(bytes.data() + offset, buffer, width);
  if (varIndex == 0 && width == 1) gForms->SetupWrites[offset] = *static_cast<UINT8 *>(buffer);
  return EFI_SUCCESS;
}

namespace {

std::vector<UINT8> Guid(const EFI_GUID &guid) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(&guid);
  return {bytes, bytes + sizeof(guid)};
}

// One signature list of `count` signatures of `dataSize` bytes each, filled with `fill`.
std::vector<UINT8> List(const EFI_GUID &type, UINT32 dataSize, UINT32 count, UINT8 fill) {
  const UINT32 signatureSize = 16 + dataSize;
  std::vector<UINT8> bytes = Guid(type);
  const UINT32 header[3] = {28 + signatureSize * count, 0, signatureSize};
  bytes.insert(bytes.end(), reinterpret_cast<const UINT8 *>(header), reinterpret_cast<const UINT8 *>(header) + 12);
  for (UINT32 i = 0; i < count; ++i) {
    const auto owner = Guid(EfiGuid("77FA9ABD-0359-4D32-BD60-28F4E78F784B"));
    bytes.insert(bytes.end(), owner.begin(), owner.end());
    bytes.insert(bytes.end(), dataSize, fill);
  }
  return bytes;
}

std::vector<UINT8> Join(std::initializer_list<std::vector<UINT8>> parts) {
  std::vector<UINT8> joined;
  for (const auto &part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

void SetUint32(std::vector<UINT8> &bytes, UINTN offset, UINT32 value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

TEST(SignatureLists, ValidationRefusesEveryMalformedChain) {
  const auto sha = List(gEfiCertSha256Guid, 32, 2, 0x11);
  const auto x509 = List(gEfiCertX509Guid, 64, 1, 0x22);
  auto zeroSize = sha;
  SetUint32(zeroSize, 24, 0);
  auto tooSmall = sha;
  SetUint32(tooSmall, 24, 15);
  auto beyondList = sha;
  SetUint32(beyondList, 24, 200);
  auto withHeader = sha;
  SetUint32(withHeader, 20, 4);
  auto listTooLong = sha;
  SetUint32(listTooLong, 16, static_cast<UINT32>(sha.size() + 1));
  auto listTooShort = sha;
  SetUint32(listTooShort, 16, 44);
  auto unknownType = sha;
  unknownType[0] ^= 1;
  struct Case {
    const char *Name;
    std::vector<UINT8> Bytes;
    EFI_STATUS Status;
    UINTN Count;
  };
  const Case cases[] = {
      {"two lists", Join({sha, x509}), EFI_SUCCESS, 3},
      {"a header cut short", Join({sha, std::vector<UINT8>(x509.begin(), x509.begin() + 20)}), EFI_SECURITY_VIOLATION,
       0},
      {"signature size 0", zeroSize, EFI_SECURITY_VIOLATION, 0},
      {"signature size below the owner", tooSmall, EFI_SECURITY_VIOLATION, 0},
      {"signature size beyond its list", beyondList, EFI_SECURITY_VIOLATION, 0},
      {"a signature header", withHeader, EFI_SECURITY_VIOLATION, 0},
      {"list beyond the data", listTooLong, EFI_SECURITY_VIOLATION, 0},
      {"list below 45 bytes", listTooShort, EFI_SECURITY_VIOLATION, 0},
      {"unknown type", unknownType, EFI_SECURITY_VIOLATION, 0},
      {"too large", std::vector<UINT8>(kSignatureDatabaseMaxSize + 1, 0), EFI_SECURITY_VIOLATION, 0},
  };
  for (const Case &c : cases) {
    UINTN count = 99;
    EXPECT_EQ(ValidateSignatureDatabase(c.Bytes.data(), c.Bytes.size(), &count), c.Status) << c.Name;
    EXPECT_EQ(count, c.Count) << c.Name;
  }
  EXPECT_EQ(ValidateSignatureDatabase(nullptr, 10, nullptr), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(ValidateSignatureDatabase(sha.data(), 0, nullptr), EFI_SECURITY_VIOLATION);
}

TEST(SignatureLists, DefaultCountsOnlyWhereItFitsWhole) {
  const auto a = List(gEfiCertSha256Guid, 32, 1, 0x11);
  const auto b = List(gEfiCertX509Guid, 64, 1, 0x22);
  EXPECT_EQ(CompareWithDefault(a, a), kSecureVarDefault);
  EXPECT_EQ(CompareWithDefault(Join({a, b}), a), kSecureVarDefaultPlus);
  EXPECT_EQ(CompareWithDefault(Join({b, a}), a), kSecureVarDefaultPlus);
  EXPECT_EQ(CompareWithDefault(b, a), kSecureVarPresent);
  // The default's first bytes at the last list, with the rest of it past the end: no match and no read beyond.
  const auto tail = Join({b, std::vector<UINT8>(a.begin(), a.begin() + 40)});
  EXPECT_EQ(CompareWithDefault(tail, Join({std::vector<UINT8>(a.begin(), a.begin() + 40), b})), kSecureVarPresent);
  EXPECT_EQ(CompareWithDefault(a, {}), kSecureVarPresent);
}

// --- The hooks on the fake machine ---------------------------------------------------------------------------------

// Hashes nothing: gives the first built-in digest for messages of one fill byte, zeros for everything else.
constexpr UINT8 kVendorFill = 0x5A;
EFI_STATUS EFIAPI FakeHash(const BOARD_HASH_PROTOCOL *, const EFI_GUID *algorithm, BOOLEAN, const UINT8 *message,
                           UINT64 size, UINT8 *digest) {
  if (!(*algorithm == gBoardHashSha256Guid)) return EFI_UNSUPPORTED;
  bool vendor = size > 0;
  for (UINT64 i = 0; i < size; ++i) vendor = vendor && message[i] == kVendorFill;
  if (vendor) {
    std::memcpy(digest, settings::kVendorCertificateDigests[0], 32);
  } else {
    std::memset(digest, 0, 32);
  }
  return EFI_SUCCESS;
}

class BoardHooks : public testing::Test {
 protected:
  BoardHooks() {
    gForms = &forms_;
    EXPECT_EQ(board::hwsim::StartHardwareSimulation(), EFI_SUCCESS);
    ResetBoardHookState();
  }
  ~BoardHooks() override {
    ResetBoardHookState();
    gForms = nullptr;
    gVariableCache = nullptr;
  }
  void UseForms() {
    std::vector<UINT8> setup(kBoardSetupSize, 0);
    forms_.Add(u"Setup", gBoardSetupGuid, setup);
    forms_.Add(u"SecureBootSetup", gSecureBootSetupGuid, {1});
    gVariableCache = forms_.Cache.data();
  }
  std::vector<UINT8> &SetupBytes() { return forms_.Buffers[0]; }
  std::vector<UINT8> Stored(const CHAR16 *name, const EFI_GUID &guid) {
    return uefi_.Variable(name, guid).value_or(std::vector<UINT8>{});
  }

  fake_uefi::FakeUefi uefi_;
  FormsWorld forms_;
  BOARD_HASH_PROTOCOL hash_ = {nullptr, nullptr, FakeHash};
};

TEST_F(BoardHooks, SecureBootStatusFollowsDatabasesDefaultsAndVendorKeys) {
  uefi_.Install(gBoardHashProtocolGuid, &hash_);
  const auto dbDefault = List(gEfiCertX509Guid, 64, 1, 0x22);
  const auto kek = List(gEfiCertRsa2048Guid, 256, 1, 0x33);
  uefi_.SetVariable(u"db", gEfiImageSecurityDatabaseGuid, Join({dbDefault, List(gEfiCertSha256Guid, 32, 1, 1)}), 7);
  uefi_.SetVariable(u"dbDefault", gEfiGlobalVariableGuid, dbDefault, 7);
  uefi_.SetVariable(u"KEK", gEfiGlobalVariableGuid, kek, 7);
  uefi_.SetVariable(u"KEKDefault", gEfiGlobalVariableGuid, kek, 7);
  uefi_.SetVariable(u"PK", gEfiGlobalVariableGuid, List(gEfiCertX509Guid, 64, 1, 0x44), 7);
  UpdateSecureBootStatus();
  EXPECT_EQ(Stored(u"SecureVarPresent", gSecureVarPresentGuid), (std::vector<UINT8>{0, 0, 0, 3, 2, 1}));
  EXPECT_EQ(uefi_.VariableAttributes(u"SecureVarPresent", gSecureVarPresentGuid), EFI_VARIABLE_BOOTSERVICE_ACCESS);

  // A vendor certificate wins over the default relation.
  uefi_.SetVariable(u"KEK", gEfiGlobalVariableGuid, List(gEfiCertX509Guid, 64, 1, kVendorFill), 7);
  UpdateSecureBootStatus();
  EXPECT_EQ(Stored(u"SecureVarPresent", gSecureVarPresentGuid), (std::vector<UINT8>{0, 0, 0, 3, 4, 1}));

  // A damaged database leaves the status as it was.
  auto broken = List(gEfiCertSha256Guid, 32, 1, 1);
  SetUint32(broken, 24, 0);
  uefi_.SetVariable(u"dbx", gEfiImageSecurityDatabaseGuid, broken, 7);
  uefi_.DeleteVariable(u"KEK", gEfiGlobalVariableGuid);
  UpdateSecureBootStatus();
  EXPECT_EQ(Stored(u"SecureVarPresent", gSecureVarPresentGuid), (std::vector<UINT8>{0, 0, 0, 3, 4, 1}));
}

TEST_F(BoardHooks, SecureBootStatusReachesTheOpenForms) {
  UseForms();
  forms_.Add(u"SecureVarPresent", gSecureVarPresentGuid, std::vector<UINT8>(6, 0xEE));
  forms_.Add(u"SecureBoot", gEfiGlobalVariableGuid, {0xEE});
  gVariableCache = forms_.Cache.data();
  uefi_.SetVariable(u"PK", gEfiGlobalVariableGuid, List(gEfiCertX509Guid, 64, 1, 0x44), 7);
  uefi_.SetVariable(u"SecureBoot", gEfiGlobalVariableGuid, {1}, 6);
  UpdateSecureBootStatus();
  EXPECT_EQ(forms_.Buffers[2], (std::vector<UINT8>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(forms_.Buffers[3], std::vector<UINT8>{1});
}

TEST(BoardCsm, ChoiceAtTheFirstSaveOfASetupEntry) {
  struct Case {
    const char *Name;
    UINT8 Choice;
    bool Forced;
    UINT8 State;
    bool PolicyWritten;
  };
  const Case cases[] = {
      {"automatic with secure boot", 0, false, 2, true},
      {"automatic, forced", 0, true, 1, true},
      {"chosen off", 1, false, 1, false},
  };
  for (const Case &c : cases) {
    fake_uefi::FakeUefi uefi;
    FormsWorld forms;
    gForms = &forms;
    std::vector<UINT8> setup(kBoardSetupSize, 0);
    setup[kSetupCsmChoiceOffset] = c.Choice;
    setup[kSetupCsmStateOffset] = 2;  // stored: on
    uefi.SetVariable(u"Setup", gBoardSetupGuid, setup, 7);
    uefi.SetVariable(u"VgaNotFoundFlag", gBoardSetupGuid, {1}, 7);
    uefi.SetVariable(u"DefaultBootOrder", EfiGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53"), {1, 0}, 7);
    if (c.Forced) uefi.SetVariable(u"ForceCsmEnable", gBoardSetupGuid, {1}, 7);
    forms.Add(u"Setup", gBoardSetupGuid, setup);
    forms.Add(u"SecureBootSetup", gSecureBootSetupGuid, {1});
    gVariableCache = forms.Cache.data();
    CsmSetupStartHook();
    EXPECT_FALSE(uefi.Variable(u"VgaNotFoundFlag", gBoardSetupGuid).has_value()) << c.Name;
    EfiNamedEventSignal(&gSaveSettingsSignalGuid);
    const auto &cached = forms.Buffers[0];
    EXPECT_EQ(cached[kSetupCsmStateOffset], c.State) << c.Name;
    const std::vector<UINT8> policy(cached.begin() + kSetupCsmPolicyOffset, cached.begin() + kSetupCsmPolicyOffset + 5);
    EXPECT_EQ(policy, c.PolicyWritten ? (std::vector<UINT8>{0, 5, 5, 2, 5}) : std::vector<UINT8>(5, 0)) << c.Name;
    // From on to off the default boot orders go.
    EXPECT_EQ(uefi.Variable(u"DefaultBootOrder", EfiGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53")).has_value(),
              c.State != 1)
        << c.Name;
    // A second save of the same entry changes nothing more.
    forms.Buffers[0][kSetupCsmStateOffset] = 9;
    EfiNamedEventSignal(&gSaveSettingsSignalGuid);
    EXPECT_EQ(forms.Buffers[0][kSetupCsmStateOffset], 9) << c.Name;
    ResetBoardHookState();
    gVariableCache = nullptr;
    gForms = nullptr;
  }
}

TEST_F(BoardHooks, CsmChoiceLeavesAShortOrMissingSetupAlone) {
  std::vector<UINT8> shortSetup(kSetupCsmPolicyOffset + 4, 0);
  EXPECT_FALSE(ApplyCsmChoice(shortSetup.data(), shortSetup.size(), nullptr, 0, 2, FALSE));
  EXPECT_EQ(shortSetup, std::vector<UINT8>(kSetupCsmPolicyOffset + 4, 0));
  EXPECT_FALSE(ApplyCsmChoice(nullptr, 0, nullptr, 0, 2, FALSE));
  // Without "SecureBootSetup" automatic CSM is off.
  std::vector<UINT8> setup(kBoardSetupSize, 0);
  EXPECT_TRUE(ApplyCsmChoice(setup.data(), setup.size(), nullptr, 0, 2, FALSE));
  EXPECT_EQ(setup[kSetupCsmStateOffset], 1);
}

TEST_F(BoardHooks, TpmDefaultsComeFromTheTpmInformation) {
  UseForms();
  UINT8 info[32] = {};
  for (UINTN i = 0; i < sizeof(info); ++i) info[i] = static_cast<UINT8>(0x40 + i);
  info[24] = 0x1F;
  uefi_.Install(gTpmInformationProtocolGuid, info);
  uefi_.SetVariable(u"PCRBitmap", gPcrBitmapGuid, {0x1E, 0, 0}, 7);
  SetupBytes()[kSetupTpmPresenceOffset] = 1;
  LoadTpmDefaults();
  const auto &w = forms_.SetupWrites;
  EXPECT_EQ(w.at(20), info[19]);
  EXPECT_EQ(w.at(17), info[3]);
  EXPECT_EQ(w.at(9), info[4]);
  EXPECT_EQ(w.at(15), info[13]);
  EXPECT_EQ(w.at(25), info[23]);
  // PCR bank bits stay masked; bank bits of R[24] likewise, bit 4 as 0 or 1.
  EXPECT_EQ(w.at(28), 0);
  EXPECT_EQ(w.at(29), 2);
  EXPECT_EQ(w.at(32), 0x10);
  EXPECT_EQ(w.at(33), 1);
  EXPECT_EQ(w.at(36), 8);
  EXPECT_EQ(w.at(37), 1);
  EXPECT_EQ(w.count(18), 1u);
}

TEST_F(BoardHooks, TpmDefaultsNeedSetupAndTheProtocol) {
  UINT8 info[32] = {};
  uefi_.Install(gTpmInformationProtocolGuid, info);
  LoadTpmDefaults();  // no "Setup" in the working cache
  EXPECT_TRUE(forms_.SetupWrites.empty());
}

TEST_F(BoardHooks, SaveCounterStartsAtOne) {
  CountSettingsUpdate();
  EXPECT_EQ(Stored(u"SetUpdateCountVar", gSetUpdateCountGuid), (std::vector<UINT8>{1, 0, 0, 0}));
  CountSettingsUpdate();
  EXPECT_EQ(Stored(u"SetUpdateCountVar", gSetUpdateCountGuid), (std::vector<UINT8>{2, 0, 0, 0}));
  EXPECT_EQ(uefi_.VariableAttributes(u"SetUpdateCountVar", gSetUpdateCountGuid), 7u);
}

int gServiceCalls[2] = {};
EFI_STATUS EFIAPI BeforeBoot() {
  ++gServiceCalls[0];
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI AfterBoot() {
  ++gServiceCalls[1];
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI ReadBoardRegister(BOARD_REGISTER_PROTOCOL *, UINT16 reg, UINT8 *value) {
  *value = reg == kBoardIdRegister ? 0x92 : 0;
  return EFI_SUCCESS;
}

TEST_F(BoardHooks, BoardServicesAreCalledWhenPresent) {
  BoardBeforeBootService();  // absent: nothing
  BOARD_HOOK_SERVICE_PROTOCOL service = {BeforeBoot, AfterBoot};
  uefi_.Install(gBoardHookServiceProtocolGuid, &service);
  BoardBeforeBootService();
  BoardAfterBootService();
  EXPECT_EQ(gServiceCalls[0], 1);
  EXPECT_EQ(gServiceCalls[1], 1);

  UINT8 id = 0;
  UINT8 flag = 0;
  EXPECT_EQ(GetPlatformId(&id, &flag), EFI_NOT_FOUND);
  BOARD_REGISTER_PROTOCOL registers = {nullptr, ReadBoardRegister};
  uefi_.Install(gBoardRegisterProtocolGuid, &registers);
  EXPECT_EQ(GetPlatformId(&id, &flag), EFI_SUCCESS);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(GetPlatformId(nullptr, nullptr), EFI_SUCCESS);
}

TEST_F(BoardHooks, PendingResetUsesTheRequestedType) {
  ServicePendingReset();  // absent: nothing
  for (UINT8 type : {UINT8{0}, UINT8{1}}) {
    PENDING_RESET_PROTOCOL pending = {1, type};
    EFI_HANDLE handle = nullptr;
    gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gPendingResetProtocolGuid), EFI_NATIVE_INTERFACE,
                                  &pending);
    const auto reset = uefi_.RunUntilReset([] { ServicePendingReset(); });
    ASSERT_TRUE(reset.has_value());
    EXPECT_EQ(reset->Type, type == 0 ? EfiResetCold : EfiResetWarm);
    EXPECT_EQ(pending.Requested, 0);
    gBS->UninstallProtocolInterface(handle, const_cast<EFI_GUID *>(&gPendingResetProtocolGuid), &pending);
  }
}

TEST_F(BoardHooks, CmosBitOneIsClearedAndTheRestKept) {
  hw::IoWrite8(0x72, 0x84);
  hw::IoWrite8(0x73, 0xFF);
  ClearBoardCmosBit();
  hw::IoWrite8(0x72, 0x84);
  EXPECT_EQ(hw::IoRead8(0x73), 0xFD);
}

TEST_F(BoardHooks, TheBoardsServicesAnswerTheHooks) {
  ASSERT_EQ(board::StartBoardServices(), EFI_SUCCESS);
  UINT8 id = 0;
  UINT8 flag = 9;
  EXPECT_EQ(GetPlatformId(&id, &flag), EFI_SUCCESS);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(flag, 0);
  auto *hash = uefi_.Locate<BOARD_HASH_PROTOCOL>(gBoardHashProtocolGuid);
  ASSERT_NE(hash, nullptr);
  UINT8 digest[32] = {};
  const UINT8 abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(hash->Hash(hash, &gBoardHashSha256Guid, TRUE, abc, sizeof(abc), digest), EFI_SUCCESS);
  EXPECT_EQ(digest[0], 0xBA);
  EXPECT_EQ(digest[31], 0xAD);
  EXPECT_EQ(BoardPostKeyHook(0, 0), EFI_SUCCESS);
  EXPECT_EQ(board::BoardPostKeyPolls(), 1u);
  // "SecureVarPresent" exists before setup first computes it; the hint line is not blanked.
  EXPECT_EQ(Stored(u"SecureVarPresent", gSecureVarPresentGuid), std::vector<UINT8>(6, 0));
  EXPECT_EQ(Stored(u"SIBoardItemControl", gBoardItemControlGuid).at(kItemControlLogoOffset), 1);
  ServicePendingReset();  // no request: no reset
  EXPECT_TRUE(uefi_.Resets().empty());
}

// The board makes the item-control bytes once with its defaults and keeps an edited copy; readers take a byte only
// from a variable of the board's size.
TEST_F(BoardHooks, ItemControlBytesAreSeededOnceAndReadOnlyAtTheirSize) {
  UINT8 value = 0xEE;
  EXPECT_FALSE(ReadBoardItemControlByte(kItemControlLogoOffset, &value));
  EXPECT_EQ(BoardItemControlByteOr(kItemControlBootMenuKeyOffset, 7), 7);
  ASSERT_EQ(board::StartBoardServices(), EFI_SUCCESS);
  const std::vector<UINT8> seeded = Stored(kBoardItemControlName, gBoardItemControlGuid);
  ASSERT_EQ(seeded.size(), kBoardItemControlSize);
  for (UINTN i = 0; i < kBoardItemControlSize; ++i) {
    const bool on = i == kItemControlLogoOffset || i == kItemControlBootMenuKeyOffset ||
                    i == kItemControlDriveSecurityOffset || i == kItemControlInternetUpdateOffset;
    EXPECT_EQ(seeded[i], on ? 1 : 0) << "byte " << i;
  }
  EXPECT_TRUE(ReadBoardItemControlByte(kItemControlBootMenuKeyOffset, &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(ReadBoardItemControlByte(kBoardItemControlSize, &value));

  std::vector<UINT8> edited(kBoardItemControlSize, 0);
  edited[kItemControlHideLogoOffset] = 1;
  uefi_.SetVariable(kBoardItemControlName, gBoardItemControlGuid, edited, kEfiVariableNvBsRt);
  ASSERT_EQ(board::StartBoardServices(), EFI_SUCCESS);
  EXPECT_EQ(Stored(kBoardItemControlName, gBoardItemControlGuid), edited);
  EXPECT_EQ(BoardItemControlByteOr(kItemControlHideLogoOffset, 0), 1);

  // A shorter variable keeps its bytes and gets the defaults behind them; a longer one is left as it is.
  const std::vector<UINT8> shorter(kItemControlBootMenuKeyOffset, 0);
  uefi_.SetVariable(kBoardItemControlName, gBoardItemControlGuid, shorter, kEfiVariableNvBsRt);
  EXPECT_FALSE(ReadBoardItemControlByte(kItemControlLogoOffset, &value));
  ASSERT_EQ(board::StartBoardServices(), EFI_SUCCESS);
  std::vector<UINT8> extended = shorter;
  extended.insert(extended.end(), seeded.begin() + kItemControlBootMenuKeyOffset, seeded.end());
  EXPECT_EQ(Stored(kBoardItemControlName, gBoardItemControlGuid), extended);
  EXPECT_EQ(BoardItemControlByteOr(kItemControlLogoOffset, 9), 0);

  const std::vector<UINT8> longer(kBoardItemControlSize + 1, 5);
  uefi_.SetVariable(kBoardItemControlName, gBoardItemControlGuid, longer, kEfiVariableNvBsRt);
  EXPECT_FALSE(ReadBoardItemControlByte(kItemControlLogoOffset, &value));
  ASSERT_EQ(board::StartBoardServices(), EFI_SUCCESS);
  EXPECT_EQ(Stored(kBoardItemControlName, gBoardItemControlGuid), longer);
}

TEST_F(BoardHooks, TheBoardsDriveKeepsDigestsAndAnswersTheEngine) {
  // A fixed whole disk behind PCI device 0x1F function 2.
  EFI_BLOCK_IO_MEDIA media = {};
  media.MediaPresent = TRUE;
  EFI_BLOCK_IO_PROTOCOL blockIo = {};
  blockIo.Media = &media;
  std::vector<UINT8> path = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 1, 1, 6, 0, 2, 0x1F, 0x7F, 0xFF, 4, 0};
  EFI_HANDLE disk = uefi_.Install(gEfiDevicePathProtocolGuid, path.data());
  ASSERT_EQ(board::StartDriveSecurity(), EFI_SUCCESS);
  uefi_.Install(gEfiBlockIoProtocolGuid, &blockIo, disk);  // the disk arrives after the driver started
  ResetDriveSecurity();
  ASSERT_EQ(EnumerateSecurityDevices(), 1);
  DRIVE_SECURITY_RECORD *record = GetSecurityDevice(0);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->Locked);

  CHAR16 secret[] = u"Secret7";
  EXPECT_TRUE(SetDrivePassword(0, secret, TRUE));
  const auto stored = uefi_.Variable(u"BoardDrivePasswords", EfiGuid("5B0E7C64-3A91-4F2D-8C17-6E4A9D0B3F25"));
  ASSERT_TRUE(stored.has_value());
  const std::string bytes(stored->begin(), stored->end());
  EXPECT_EQ(bytes.find("SECRET7"), std::string::npos);  // a digest, never the password
  EXPECT_EQ(uefi_.VariableAttributes(u"BoardDrivePasswords", EfiGuid("5B0E7C64-3A91-4F2D-8C17-6E4A9D0B3F25")), 3u);

  UINT16 status = 0;
  CHAR16 wrong[] = u"nope";
  EXPECT_EQ(UnlockDrive(wrong, record, TRUE), EFI_ACCESS_DENIED);
  CHAR16 right[] = u"secret7";
  EXPECT_EQ(UnlockDrive(right, record, TRUE), EFI_SUCCESS);
  // Clearing sends the password the drive holds.
  CHAR16 empty[] = u"";
  EXPECT_TRUE(SetDrivePassword(0, empty, TRUE));
  ASSERT_EQ(record->Security->GetStatus(record->Security, &status), EFI_SUCCESS);
  EXPECT_EQ(status & kDriveSecurityEnabled, 0);

  // Five wrong attempts: the drive refuses until it is powered off.
  CHAR16 again[] = u"again";
  EXPECT_TRUE(SetDrivePassword(0, again, TRUE));
  for (int i = 0; i < 5; ++i) {
    CHAR16 bad[] = u"bad";
    EXPECT_EQ(UnlockDrive(bad, record, TRUE), EFI_ACCESS_DENIED);
  }
  ASSERT_EQ(record->Security->GetStatus(record->Security, &status), EFI_SUCCESS);
  EXPECT_NE(status & kDriveSecurityCountExpired, 0);
  CHAR16 good[] = u"again";
  EXPECT_EQ(UnlockDrive(good, record, TRUE), EFI_ACCESS_DENIED);
  ResetDriveSecurity();
}

TEST_F(BoardHooks, TheBoardsHealthDriverNeedsOneRepair) {
  ASSERT_EQ(board::StartDriverHealth(), EFI_SUCCESS);
  CHAR16 *line = GetDriverHealthItemText(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::u16string(line), u"Vorn Demo Storage     Repair Required");
  gBS->FreePool(line);
  ASSERT_EQ(RefreshDriverHealthList(0), EFI_SUCCESS);
  EXPECT_EQ(Stored(u"DrvHealthCtrlCnt", gDriverHealthCountGuid), (std::vector<UINT8>{7, 0, 0, 0, 0, 0, 0, 0}));
  std::vector<std::u16string> lines;
  for (UINTN i = 0; i < 7; ++i) {
    CHAR16 *text = GetDriverHealthControllerText(GetDriverHealthNode(i));
    ASSERT_NE(text, nullptr);
    lines.emplace_back(text);
    gBS->FreePool(text);
  }
  EXPECT_EQ(lines[0], u"Demo Storage Controller     Repair Required");
  EXPECT_EQ(lines[4], u"Demo Disk (failed)     Failed");
  POST_MANAGER_PROTOCOL manager = {};  // a repair shows no box
  uefi_.Install(gPostManagerProtocolGuid, &manager);
  ProcessDriverHealthNode(nullptr, 0);
  line = GetDriverHealthControllerText(GetDriverHealthNode(0));
  EXPECT_EQ(std::u16string(line), u"Demo Storage Controller     Healthy");
  gBS->FreePool(line);
  ResetDriverHealth();
}

// A SATA controller of the platform's AHCI driver with three devices, laid out as the clean-up reads them.
struct SataDevice {
  UINT8 Bytes[0x3A8] = {};
};
std::vector<std::vector<UINT8>> gSentBlocks;
EFI_STATUS EFIAPI SendCommand(VOID *, UINT8 *block) {
  gSentBlocks.emplace_back(block, block + kAtaCommandBlockSize);
  return EFI_SUCCESS;
}

TEST_F(BoardHooks, SataPreservationIsTurnedOffOnlyWhereItIsOn) {
  std::vector<UINT8> controller(0xB8, 0);
  SataDevice devices[3];
  auto *head = reinterpret_cast<SATA_LIST_ENTRY *>(controller.data() + kSataDeviceListHeadOffset);
  auto link = [](SataDevice &d) { return reinterpret_cast<SATA_LIST_ENTRY *>(d.Bytes + kSataDeviceLinkOffset); };
  head->Forward = link(devices[0]);
  link(devices[0])->Forward = link(devices[1]);
  link(devices[1])->Forward = link(devices[2]);
  link(devices[2])->Forward = head;
  auto set16 = [](SataDevice &d, UINTN offset, UINT16 value) { std::memcpy(d.Bytes + offset, &value, 2); };
  // Device 0: supported and off already; device 1: supported, on and valid; device 2: no device.
  for (SataDevice &d : devices) d.Bytes[kSataDeviceFlagsOffset] = 0x40;
  set16(devices[0], kSataDeviceFeaturesOffset, 0x06);
  set16(devices[1], kSataDeviceFeaturesOffset, 0x02);
  set16(devices[2], kSataDevicePresenceOffset, kSataNoDevice);
  set16(devices[2], kSataDeviceFeaturesOffset, 0x02);
  SATA_SEND_COMMAND send = SendCommand;
  std::memcpy(controller.data() + kSataSendCommandOffset, &send, sizeof(send));
  uefi_.Install(gSataControllerProtocolGuid, controller.data());
  gSentBlocks.clear();
  DisableSataSoftwareSettingsPreservation();
  ASSERT_EQ(gSentBlocks.size(), 1u);
  std::vector<UINT8> expected(kAtaCommandBlockSize, 0);
  expected[12] = 0x90;
  expected[14] = 6;
  expected[23] = 0xEF;
  EXPECT_EQ(gSentBlocks[0], expected);
}

UINTN gPciDevice = 0;
UINTN gPciFunction = 0;
EFI_STATUS EFIAPI GetLocation(EFI_PCI_IO_PROTOCOL *, UINTN *segment, UINTN *bus, UINTN *device, UINTN *function) {
  *segment = 0;
  *bus = 0;
  *device = gPciDevice;
  *function = gPciFunction;
  return EFI_SUCCESS;
}

TEST_F(BoardHooks, AddInStorageIsAnAhciOrNvmeControllerOutsideTheChipset) {
  EFI_PCI_IO_PROTOCOL pciIo = {};
  pciIo.GetLocation = GetLocation;
  std::vector<UINT8> path = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 1, 1, 6, 0, 1, 0, 0x7F, 0xFF, 4, 0};
  EFI_HANDLE handle = uefi_.Install(gEfiDevicePathProtocolGuid, path.data());
  uefi_.Install(gEfiPciIoProtocolGuid, &pciIo, handle);
  struct Case {
    const char *Name;
    UINT8 Device, Function;
    UINT32 Ids;
    UINT16 Class;
    BOOLEAN AddIn;
  };
  const Case cases[] = {
      {"chipset SATA", 0, 1, 0x43B51022, 0x0106, FALSE},   {"chipset SATA, other id", 0, 1, 0x43BD1022, 0x0106, FALSE},
      {"AHCI card", 0, 1, 0x12345678, 0x0106, TRUE},       {"NVMe in a slot", 3, 0, 0xA8081C5C, 0x0108, TRUE},
      {"a network card", 3, 0, 0x15338086, 0x0200, FALSE},
  };
  for (const Case &c : cases) {
    gPciDevice = c.Device;
    gPciFunction = c.Function;
    board::hwsim::SetPciConfig(0, c.Device, c.Function, 0, VornHwWidth32, c.Ids);
    board::hwsim::SetPciConfig(0, c.Device, c.Function, 10, VornHwWidth16, c.Class);
    EXPECT_EQ(IsAddInStorageController(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.data())), c.AddIn) << c.Name;
  }
}

int gLegacyBoots = 0;
EFI_STATUS EFIAPI LegacyBoot(EFI_LEGACY_BIOS_PROTOCOL *, BBS_BBS_DEVICE_PATH *, UINT32, VOID *) {
  ++gLegacyBoots;
  return EFI_NOT_FOUND;  // each device fails, so the retries go on
}
EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL *, UINT16 *hddCount, HDD_INFO **hdd, UINT16 *bbsCount,
                             BBS_TABLE **table) {
  *hddCount = 0;
  *hdd = nullptr;
  *bbsCount = 0;
  *table = nullptr;
  return EFI_SUCCESS;
}

TEST_F(BoardHooks, ALegacyGroupTriesItsFurtherDevices) {
  EFI_LEGACY_BIOS_PROTOCOL legacy = {};
  legacy.LegacyBoot = LegacyBoot;
  legacy.GetBbsInfo = GetBbsInfo;
  uefi_.Install(gEfiLegacyBiosProtocolGuid, &legacy);
  const std::vector<UINT8> bbs = {5, 1, 12, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  gBootOptions = static_cast<BOOT_OPTION_INFO *>(EfiLibAllocateZeroPool(sizeof(BOOT_OPTION_INFO)));
  gBootOptionCount = 1;
  gBootOptions[0].OptionNumber = 4;
  gBootOptions[0].FilePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(EfiLibAllocateZeroPool(bbs.size()));
  std::memcpy(gBootOptions[0].FilePath, bbs.data(), bbs.size());
  gBootOptions[0].FilePathSize = bbs.size();
  gBootOptions[0].LegacyDeviceCount = 3;
  gLegacyBoots = 0;
  RetryLegacyGroup();  // no "BootCurrent": nothing is retried
  EXPECT_EQ(gLegacyBoots, 0);
  uefi_.SetVariable(u"BootCurrent", gEfiGlobalVariableGuid, {4, 0}, 6);
  RetryLegacyGroup();
  EXPECT_EQ(gLegacyBoots, 2);
  FreeBootOptions();
}

struct DigestCall {
  UINTN Length;
  bool WantsRegion;
};
std::vector<DigestCall> gDigestCalls;
UINT8 gLegacyRegion[32];
EFI_STATUS EFIAPI RecordTable(const VOID *, UINTN, UINTN length, TABLE_DIGEST_REGION *region) {
  gDigestCalls.push_back({length, region != nullptr});
  if (region != nullptr) *region = {reinterpret_cast<UINT64>(gLegacyRegion), sizeof(gLegacyRegion)};
  return EFI_SUCCESS;
}

TEST_F(BoardHooks, TablesAreDigestedBeforeABootAndTheLegacyRegionIsClearedWithCsmOff) {
  TABLE_DIGEST_PROTOCOL digest = {nullptr, RecordTable};
  uefi_.Install(gTableDigestProtocolGuid, &digest);
  static UINT8 rsdp[36] = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '};
  static UINT8 smbios[31] = {'_', 'S', 'M', '_'};
  gBS->InstallConfigurationTable(const_cast<EFI_GUID *>(&gEfiAcpi20TableGuid), rsdp);
  gBS->InstallConfigurationTable(const_cast<EFI_GUID *>(&gEfiSmbiosTableGuid), smbios);
  gDigestCalls.clear();
  BeforeEfiBootTables();
  ASSERT_EQ(gDigestCalls.size(), 3u);
  EXPECT_EQ(gDigestCalls[0].Length, 36u);
  EXPECT_TRUE(gDigestCalls[0].WantsRegion);
  EXPECT_EQ(gDigestCalls[1].Length, 5u);
  EXPECT_EQ(gDigestCalls[2].Length, 31u);

  // CSM off: the region is cleared with the fixed MTRRs opened to DRAM for the write and restored after.
  std::memset(gLegacyRegion, 0x5A, sizeof(gLegacyRegion));
  board::hwsim::SetMsr(0x26E, 0x0505050505050505ull);
  std::vector<UINT8> setup(kBoardSetupSize, 0);
  setup[kSetupCsmStateOffset] = 2;
  uefi_.SetVariable(u"Setup", gBoardSetupGuid, setup, 7);
  ClearLegacyCopyRegion();  // CSM on: the region stays
  EXPECT_EQ(gLegacyRegion[0], 0x5A);
  setup[kSetupCsmStateOffset] = 1;
  uefi_.SetVariable(u"Setup", gBoardSetupGuid, setup, 7);
  const UINT64 sysCfg = hw::ReadMsr(0xC0010010);
  ClearLegacyCopyRegion();
  EXPECT_EQ(std::vector<UINT8>(gLegacyRegion, gLegacyRegion + sizeof(gLegacyRegion)),
            std::vector<UINT8>(sizeof(gLegacyRegion), 0));
  EXPECT_EQ(hw::ReadMsr(0x26E), 0x0505050505050505ull);
  EXPECT_EQ(hw::ReadMsr(0xC0010010), sysCfg);

  // With "Exitflag" nothing is digested.
  uefi_.SetVariable(u"Exitflag", gTableDigestProtocolGuid, {1}, 7);
  gDigestCalls.clear();
  BeforeEfiBootTables();
  EXPECT_TRUE(gDigestCalls.empty());
  gBS->InstallConfigurationTable(const_cast<EFI_GUID *>(&gEfiAcpi20TableGuid), nullptr);
  gBS->InstallConfigurationTable(const_cast<EFI_GUID *>(&gEfiSmbiosTableGuid), nullptr);
}

std::u16string gFolderName;
UINT8 gFolderState = 0;
EFI_STATUS EFIAPI FolderEntered() {
  return EFI_SUCCESS;
}
BOOLEAN EFIAPI FolderReady() {
  return TRUE;
}
EFI_STATUS EFIAPI FolderRecord(OS_LOADER_FOLDER_RECORD *record) {
  *record = {};
  record->State = gFolderState;
  for (UINTN i = 0; i < gFolderName.size() && i < kOsLoaderFolderNameChars; ++i) record->Folder[i] = gFolderName[i];
  return EFI_SUCCESS;
}

TEST_F(BoardHooks, TheFoldersLoaderStartsFromFixedDisksOnly) {
  OS_LOADER_FOLDER_PROTOCOL folder = {nullptr, FolderEntered, FolderReady, FolderRecord};
  uefi_.Install(gOsLoaderFolderProtocolGuid, &folder);
  const auto loader = uefi_.RegisterImage("folder loader", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; });
  fake_uefi::VolumeOptions fixed;
  fixed.Removable = false;
  fixed.Label = u"FIXED";
  uefi_.AddVolume(fixed).WriteFile(u"\\EFI\\Vorn\\Boot\\bootmgfw.efi", loader);
  uefi_.AddVolume().WriteFile(u"\\EFI\\Vorn\\Boot\\bootmgfw.efi", loader);  // removable: passed over
  struct Case {
    const char *Name;
    UINT8 State;
    std::u16string Folder;
    UINTN Started;
  };
  const Case cases[] = {
      {"inactive", 0, u"Vorn", 0},
      {"active", 1, u"Vorn", 1},
      {"a folder the path cannot hold", 1, std::u16string(95, u'a'), 0},
      {"no such folder", 1, u"Other", 0},
  };
  for (const Case &c : cases) {
    gFolderState = c.State;
    gFolderName = c.Folder;
    const UINTN before = uefi_.StartedImages().size();
    LaunchOsLoaderFromFolder();
    EXPECT_EQ(uefi_.StartedImages().size() - before, c.Started) << c.Name;
  }
}

int gConsoleReadySignals = 0;
void EFIAPI CountConsoleReady(EFI_EVENT, VOID *) {
  ++gConsoleReadySignals;
}

TEST_F(BoardHooks, ConsoleInputReadyIsSignalledWhenThereIsConsoleInput) {
  EFI_EVENT member = nullptr;
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountConsoleReady, nullptr, &gConsoleInReadyGroupGuid,
                               &member),
            EFI_SUCCESS);
  gConsoleReadySignals = 0;
  SignalConsoleInReady();
  EXPECT_EQ(gConsoleReadySignals, 1);
  gBS->CloseEvent(member);
}

}  // namespace
