// Drive security over the fake UEFI: drives played by a small scripted drive (below) with the drive-security
// protocol, a device path with a PCI node and, for SATA drives, disk information with the port. The POST unlock
// prompt runs on a 100 x 31 console with scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/password/password.h"
#include "engine/core/security/drive_security.h"
#include "protocols/keycode_input.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/keycode_console.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/engine/screen/screen_test_support.h"
#include "uefi/disk_info.h"
#include "uefi/ifr.h"
#include "uefi/status_code.h"

namespace {

// One drive. The first member is the protocol, so the protocol's This finds the drive.
struct FakeDrive {
  DRIVE_SECURITY_PROTOCOL Protocol = {};
  EFI_DISK_INFO_PROTOCOL DiskInfo = {};
  std::string User;    // set user password ("" none), upper case
  std::string Master;  // master password
  bool Locked = false;
  bool RefuseSet = false;
  bool Expired = false;  // refuses further attempts until a power cycle
  UINT32 Flags = 0;
  UINT32 Port = 0;
  struct Call {
    char Slot;  // 'U' unlock, 'S' set, 'D' disable
    UINT16 Control;
    std::vector<UINT8> Password;
  };
  std::vector<Call> Calls;
  EFI_HANDLE Handle = nullptr;

  static FakeDrive *Of(DRIVE_SECURITY_PROTOCOL *p) { return reinterpret_cast<FakeDrive *>(p); }
  static std::string Text(const UINT8 *password) { return std::string(reinterpret_cast<const char *>(password)); }
  static EFI_STATUS EFIAPI Status(DRIVE_SECURITY_PROTOCOL *p, UINT16 *status) {
    const FakeDrive *d = Of(p);
    *status = kDriveSecuritySupported | (d->User.empty() ? 0 : kDriveSecurityEnabled) |
              (d->Locked ? kDriveSecurityLocked : 0) | (d->Expired ? kDriveSecurityCountExpired : 0);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Unlock(DRIVE_SECURITY_PROTOCOL *p, UINT16 control, UINT8 *password) {
    FakeDrive *d = Of(p);
    d->Calls.push_back({'U', control, {password, password + kDrivePasswordBytes}});
    // A drive checks the password when it is unlocked already too.
    const std::string &want = control == kDrivePasswordUser ? d->User : d->Master;
    if (want.empty() || Text(password) != want) return EFI_ACCESS_DENIED;
    d->Locked = false;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Set(DRIVE_SECURITY_PROTOCOL *p, UINT16 control, UINT8 *password, UINT32) {
    FakeDrive *d = Of(p);
    d->Calls.push_back({'S', control, {password, password + kDrivePasswordBytes}});
    if (d->RefuseSet) return EFI_DEVICE_ERROR;
    (control == kDrivePasswordUser ? d->User : d->Master) = Text(password);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Disable(DRIVE_SECURITY_PROTOCOL *p, UINT16 control, UINT8 *password) {
    FakeDrive *d = Of(p);
    d->Calls.push_back({'D', control, {password, password + kDrivePasswordBytes}});
    if (Text(password) != d->User) return EFI_ACCESS_DENIED;
    d->User.clear();
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Freeze(DRIVE_SECURITY_PROTOCOL *) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI GetFlags(DRIVE_SECURITY_PROTOCOL *p, UINT32 *flags) {
    *flags = Of(p)->Flags;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL *info, UINT32 *channel, UINT32 *device) {
    const auto *d =
        reinterpret_cast<const FakeDrive *>(reinterpret_cast<const UINT8 *>(info) - offsetof(FakeDrive, DiskInfo));
    *channel = d->Port;
    *device = 0;
    return EFI_SUCCESS;
  }
};
static_assert(offsetof(FakeDrive, Protocol) == 0);

// ACPI root, PCI device 0x11 function 0, end.
const std::vector<UINT8> kPciPath = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0,    0, 0,
                                     0, 1, 1,  6, 0,    0,    0x11, 0x7F, 0xFF, 4, 0};
const std::vector<UINT8> kNoPciPath = {2, 1, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 0x7F, 0xFF, 4, 0};

struct Key {
  UINT16 Scan;
  CHAR16 Char;
};
constexpr Key kEnter{0, u'\r'};
constexpr Key kEsc{0x17, 0};

struct StatusCodes {
  EFI_STATUS_CODE_PROTOCOL Protocol = {Report};
  static inline std::vector<UINT32> Values;
  static EFI_STATUS EFIAPI Report(EFI_STATUS_CODE_TYPE, EFI_STATUS_CODE_VALUE value, UINT32, const EFI_GUID *,
                                  const EFI_STATUS_CODE_DATA *) {
    Values.push_back(value);
    return EFI_SUCCESS;
  }
};

class DriveSecurity : public screen_test::ScreenFixture {
 protected:
  DriveSecurity() {
    const std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings = {
        {kStrInvalidPassword, u"Invalid Password"},
        {kStrHddPasswordUnsupported, u"Setting password is not supported for this drive"},
        {kStrHddLocked, u"Invalid Password. HDD is Locked"},
        {kStrHdd, u"HDD"},
        {kStrHddEnterUser, u"Enter User password:"},
        {kStrHddEnterMaster, u"Enter Master password:"},
        {kStrHddPowerCycle, u"Power-off the system and then power it on to unlock the drive"},
        {kStrHddEscForMaster, u"Press ESC To Enter Master Password"},
    };
    gEngineHiiHandle = uefi_.Hii().Add(fake_uefi::PackageListBytes(EfiGuid("9B3E41C6-0A52-4F7D-8E21-6D4C3B5A7F19"),
                                                                   {fake_uefi::StringPackageBytes("en-US", strings)}));
    screen_test::SetLanguages({u"en-US"});
    keys_.Install(uefi_);
    StatusCodes::Values.clear();
    EFI_HANDLE handle = nullptr;
    gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gEfiStatusCodeRuntimeProtocolGuid),
                                  EFI_NATIVE_INTERFACE, &codes_.Protocol);
    ResetDriveSecurity();
  }
  ~DriveSecurity() override {
    ResetDriveSecurity();
    keys_.Uninstall(uefi_);
  }

  FakeDrive &AddDrive(UINT32 busType, const char *model, UINT32 port = 0, const std::vector<UINT8> &path = kPciPath) {
    drives_.push_back(std::make_unique<FakeDrive>());
    FakeDrive &d = *drives_.back();
    d.Protocol = {FakeDrive::Status, FakeDrive::Set, FakeDrive::Unlock,  FakeDrive::Disable,
                  FakeDrive::Freeze, nullptr,        FakeDrive::GetFlags};
    d.Protocol.BusType = busType;
    std::memset(d.Protocol.Model, ' ', sizeof(d.Protocol.Model));
    std::memcpy(d.Protocol.Model, model, std::strlen(model));
    d.Port = port;
    d.DiskInfo.WhichIde = FakeDrive::WhichIde;
    paths_.push_back(path);
    d.Handle = uefi_.Install(gEfiDevicePathProtocolGuid, paths_.back().data());
    uefi_.Install(gDriveSecurityProtocolGuid, &d.Protocol, d.Handle);
    if (busType == kDriveBusSata) uefi_.Install(gEfiDiskInfoProtocolGuid, &d.DiskInfo, d.Handle);
    return d;
  }
  void MakeReady(FakeDrive &d) { uefi_.Install(gDriveSecurityReadyProtocolGuid, nullptr, d.Handle); }
  void Script(const std::vector<Key> &keys) {
    UINT64 at = 100;
    for (const Key &key : keys) {
      uefi_.After(at, [this, key] { uefi_.PressKey(key.Scan, key.Char); });
      at += 100;
    }
  }
  static std::vector<Key> Typed(std::u16string_view text) {
    std::vector<Key> keys;
    for (CHAR16 c : text) keys.push_back({0, c});
    keys.push_back(kEnter);
    return keys;
  }
  static std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> keys;
    for (const auto &part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
  }
  std::u16string Name(UINTN index) {
    const DRIVE_SECURITY_RECORD *record = GetSecurityDevice(index);
    if (record == nullptr) return u"(none)";
    return uefi_.Hii().String(gEngineHiiHandle, "en-US", record->NameToken).value_or(u"(no string)");
  }
  // Every message shown in the box: the screen's text is checked after each key.
  void WatchScreen() {
    for (UINT64 at = 50; at < 5000; at += 50) {
      uefi_.After(at, [this] { seen_ += Text(); });
    }
  }
  bool Seen(const std::string &text) const { return seen_.find(text) != std::string::npos; }
  bool Reported(UINT32 value) const {
    return std::find(StatusCodes::Values.begin(), StatusCodes::Values.end(), value) != StatusCodes::Values.end();
  }

  std::vector<std::unique_ptr<FakeDrive>> drives_;
  std::vector<std::vector<UINT8>> paths_;
  std::string seen_;

 private:
  fake_uefi::KeycodeConsole keys_;
  StatusCodes codes_;
};

TEST_F(DriveSecurity, DrivesAreNamedByBusPortOrRunningNumber) {
  AddDrive(kDriveBusSata, "Fast Disk", 2);
  AddDrive(0, "Plain Disk");
  AddDrive(kDriveBusNamedByModel, "Model Only   ");
  AddDrive(0, "Second Plain");
  EXPECT_EQ(EnumerateSecurityDevices(), 4);
  EXPECT_EQ(Name(0), u"P2:Fast Disk");
  EXPECT_EQ(Name(1), u"HDD0:Plain Disk");
  EXPECT_EQ(Name(2), u"Model Only");
  EXPECT_EQ(Name(3), u"HDD1:Second Plain");
  EXPECT_EQ(GetSecurityDevice(4), nullptr);
}

TEST_F(DriveSecurity, ADriveThatCannotBeReadIsNoDrive) {
  AddDrive(0, "No Pci", 0, kNoPciPath);
  AddDrive(0, "Good");
  EXPECT_EQ(EnumerateSecurityDevices(), 2);  // the empty record before a filled one counts
  EXPECT_EQ(GetSecurityDevice(0), nullptr);
  ASSERT_NE(GetSecurityDevice(1), nullptr);
  EXPECT_EQ(Name(1), u"HDD0:Good");
}

TEST_F(DriveSecurity, ThreeWrongUserTriesThenTheMasterUnlocks) {
  FakeDrive &d = AddDrive(kDriveBusSata, "Locked Disk", 2);
  d.User = "USER";
  d.Master = "MAST";
  d.Locked = true;
  d.Flags = kDriveMasterPasswordUsable;
  MakeReady(d);
  WatchScreen();
  Script(Join({Typed(u"a"), {kEnter}, Typed(u"b"), {kEnter}, Typed(u"c"), {kEnter}, Typed(u"mast")}));
  StartDriveSecurityWatch();
  ASSERT_EQ(d.Calls.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.Calls[i].Control, kDrivePasswordUser);
  EXPECT_EQ(d.Calls[3].Control, kDrivePasswordMaster);
  std::vector<UINT8> mast(kDrivePasswordBytes, 0);
  std::memcpy(mast.data(), "MAST", 4);
  EXPECT_EQ(d.Calls[3].Password, mast);
  EXPECT_FALSE(d.Locked);
  EXPECT_TRUE(Seen("P2:Locked Disk"));
  EXPECT_FALSE(Seen("HDD is Locked"));
  EXPECT_FALSE(Reported(kDriveLockedErrorCode));
  std::vector<UINT8> ideSecDev(kIdeSecDevSize, 0);
  ideSecDev[0] = 1;
  EXPECT_EQ(uefi_.Variable(u"IDESecDev", gIdeSecDevGuid), ideSecDev);
  EXPECT_EQ(uefi_.HandlesWith(gDriveSecurityProcessedProtocolGuid).size(), 1u);
  EXPECT_EQ(uefi_.HandlesWith(gDrivePasswordStateProtocolGuid).size(), 1u);
  ASSERT_NE(GetSecurityDevice(0), nullptr);
  EXPECT_EQ(GetSecurityDevice(0)->UnlockedWithMaster, 1);
}

TEST_F(DriveSecurity, FiveWrongTriesLeaveTheDriveLockedAndSaySo) {
  FakeDrive &d = AddDrive(0, "Locked Disk");
  d.User = "USER";
  d.Master = "MAST";
  d.Locked = true;
  d.Flags = kDriveMasterPasswordUsable;
  MakeReady(d);
  WatchScreen();
  Script(Join({Typed(u"a"),
               {kEnter},
               Typed(u"b"),
               {kEnter},
               Typed(u"c"),
               {kEnter},
               Typed(u"d"),
               {kEnter},
               Typed(u"e"),
               {kEnter}}));
  StartDriveSecurityWatch();
  EXPECT_EQ(d.Calls.size(), 5u);
  EXPECT_TRUE(d.Locked);
  EXPECT_TRUE(Seen("Invalid Password. HDD is Locked"));
  EXPECT_TRUE(Reported(kDriveLockedErrorCode));
}

TEST_F(DriveSecurity, SecondUserTryUnlocksAndEscWithoutMasterEndsSilently) {
  FakeDrive &d = AddDrive(0, "Disk");
  d.User = "ABC";
  d.Locked = true;
  MakeReady(d);
  WatchScreen();
  Script(Join({Typed(u"x"), {kEnter}, Typed(u"abc")}));
  StartDriveSecurityWatch();
  EXPECT_FALSE(d.Locked);
  EXPECT_EQ(d.Calls.size(), 2u);
  EXPECT_FALSE(Seen("HDD is Locked"));

  // A second drive, locked, without a usable master password: ESC ends the prompt, nothing more is asked.
  FakeDrive &e = AddDrive(0, "Other");
  e.User = "ABC";
  e.Locked = true;
  seen_.clear();
  Script({kEsc});
  MakeReady(e);
  EXPECT_TRUE(e.Locked);
  EXPECT_TRUE(e.Calls.empty());
  EXPECT_FALSE(Seen("HDD is Locked"));
}

TEST_F(DriveSecurity, NoTypedPasswordIsLeftInFreedPool) {
  FakeDrive &d = AddDrive(0, "Disk");
  d.User = "SECRET";
  d.Locked = true;
  MakeReady(d);
  auto ucs2 = [](std::u16string_view text) {
    const auto *bytes = reinterpret_cast<const UINT8 *>(text.data());
    return std::vector<UINT8>(bytes, bytes + text.size() * 2);
  };
  uefi_.Memory().WatchFreedFor({ucs2(u"SEC"), ucs2(u"sec"), {'S', 'E', 'C', 'R'}, ucs2(u"WRO"), ucs2(u"wro")});
  Script(Join({Typed(u"wrong"), {kEnter}, Typed(u"secret")}));
  StartDriveSecurityWatch();
  EXPECT_FALSE(d.Locked);
  ResetDriveSecurity();  // the table, with the unlock password, is wiped before it goes
  EXPECT_EQ(uefi_.Memory().FreedMatches(), 0u);
}

TEST_F(DriveSecurity, SetAndClearFromSetupReportTheDrivesAnswer) {
  FakeDrive &d = AddDrive(0, "Disk");
  d.User = "OLD";
  d.Locked = true;
  ASSERT_EQ(EnumerateSecurityDevices(), 1);
  CHAR16 old[] = u"old";
  ASSERT_EQ(UnlockDrive(old, GetSecurityDevice(0), TRUE), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(old), u"OLD");  // upper-cased in place

  UINT8 opcode[sizeof(EFI_IFR_PASSWORD)] = {};
  EFI_IFR_PASSWORD password = {};
  password.Question.VarStoreInfo.VarOffset = kIdeSecDevUserQuestion;
  std::memcpy(opcode, &password, sizeof(password));
  CONTROL_INFO control = {};
  control.VarIndex = kVarDriveSecurity;
  control.QuestionOpcode = opcode;

  CHAR16 fresh[] = u"new1";
  EXPECT_EQ(SetHddPassword(&control, fresh), EFI_SUCCESS);
  EXPECT_EQ(d.User, "NEW1");
  // Clearing sends the password just set, not the one that unlocked the drive.
  CHAR16 empty[] = u"";
  EXPECT_EQ(SetHddPassword(&control, empty), EFI_SUCCESS);
  ASSERT_FALSE(d.Calls.empty());
  EXPECT_EQ(d.Calls.back().Slot, 'D');
  EXPECT_EQ(FakeDrive::Text(d.Calls.back().Password.data()), "NEW1");
  EXPECT_TRUE(d.User.empty());

  d.RefuseSet = true;
  CHAR16 refused[] = u"nope";
  EXPECT_EQ(SetHddPassword(&control, refused), EFI_DEVICE_ERROR);
  control.VarIndex = kVarDriveSecurity + 1;
  EXPECT_EQ(SetHddPassword(&control, refused), EFI_UNSUPPORTED);
}

TEST_F(DriveSecurity, PageRecordFollowsTheCurrentDrive) {
  FakeDrive &d = AddDrive(0, "Disk");
  d.User = "ABC";
  d.Flags = kDriveMasterPasswordUsable | kDriveUserPasswordSet;
  std::vector<UINT8> record(kIdeSecDevSize, 0xEE);
  uefi_.SetVariable(u"IDESecDev", gIdeSecDevGuid, record, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_NE(UpdateIdeSecDevVariable(0), 0);
  const auto stored = uefi_.Variable(u"IDESecDev", gIdeSecDevGuid).value();
  auto word = [&](UINTN offset) { return static_cast<UINT16>(stored[offset] | (stored[offset + 1] << 8)); };
  EXPECT_EQ(word(kIdeSecDevSupported), 1);
  EXPECT_EQ(word(kIdeSecDevEnabled), 1);
  EXPECT_EQ(word(kIdeSecDevLocked), 0);
  EXPECT_EQ(word(kIdeSecDevUserSet), 1);
  EXPECT_EQ(word(kIdeSecDevMasterUsable), 1);
  EXPECT_EQ(word(kIdeSecDevShowUser), 0);
  EXPECT_EQ(word(kIdeSecDevBoardMaster), 0xEEEE);   // no board item control: left as it was
  EXPECT_EQ(stored[kIdeSecDevUserQuestion], 0xEE);  // the questions' storage is never written
  EXPECT_EQ(UpdateIdeSecDevVariable(3), 0);
}

TEST_F(DriveSecurity, FreezeStopsFurtherPrompts) {
  FakeDrive &d = AddDrive(0, "Disk");
  d.User = "ABC";
  d.Locked = true;
  EXPECT_EQ(FreezeDriveSecurity(), EFI_SUCCESS);
  MakeReady(d);
  StartDriveSecurityWatch();  // no keys scripted: a prompt would wait for ever
  EXPECT_TRUE(d.Locked);
  EXPECT_TRUE(d.Calls.empty());
}

TEST_F(DriveSecurity, ADriveThatRefusesFurtherAttemptsSaysToPowerCycle) {
  FakeDrive &d = AddDrive(0, "Disk");
  d.User = "ABC";
  d.Master = "MAST";
  d.Flags = kDriveMasterPasswordUsable;
  d.Locked = true;
  d.Expired = true;
  MakeReady(d);
  WatchScreen();
  std::string powerBox;
  for (UINT64 at = 50; at < 100; at += 10) {
    uefi_.After(at, [&] {
      if (std::string now = Text(); now.find("Power-off") != std::string::npos) powerBox = now;
    });
  }
  Script({kEnter});  // the message waits for Enter
  StartDriveSecurityWatch();
  EXPECT_TRUE(d.Calls.empty());
  EXPECT_TRUE(Seen("Power-off the system and then power it on to unlock the drive"));
  EXPECT_NE(powerBox.find("HDD0:Disk"), std::string::npos) << "the power-cycle box names its drive:\n" << powerBox;
  EXPECT_FALSE(Seen("HDD is Locked"));
  EXPECT_TRUE(d.Locked);
}

}  // namespace
