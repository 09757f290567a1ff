// The board readouts over the fake UEFI: the monitor protocols and the bridge's working-cache
// variables are the test's own, so every figure is set exactly.
#include "gui/frontend/board_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "protocols/setup_bridge.h"
#include "protocols/board_sensors.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/capsule.h"
#include "uefi/hob.h"
#include "uefi/system_table.h"

namespace {

constexpr EFI_GUID kOcmrGuid = EfiGuid("C05FBA7D-7A92-49E0-BCEE-233B14DCA803");

// The working cache the bridge hands out pointers into.
struct CachedVariable {
  std::u16string Name;
  EFI_GUID Guid;
  std::vector<UINT8> Bytes;
};
// The bridge hands out pointers into these vectors, so whatever the code under test writes lands
// here and a test can read it back.
std::vector<CachedVariable> gCache;

// A hit needs both the name and the GUID to match, and the first one wins. On a miss the caller's
// pointer and size stay untouched.
EFI_STATUS EFIAPI FakeFindVariable(const CHAR16 *name, const EFI_GUID *guid, VOID **data, UINTN *size) {
  for (auto &variable : gCache) {
    if (variable.Name != name || std::memcmp(&variable.Guid, guid, sizeof(EFI_GUID)) != 0) continue;
    *data = variable.Bytes.data();
    *size = variable.Bytes.size();
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

// Only the lookup slot is filled, so the code under test may call nothing else on this bridge.
SETUP_BRIDGE_PROTOCOL gBridge = {nullptr, nullptr, nullptr, nullptr, FakeFindVariable,
                                 nullptr, nullptr, nullptr, nullptr, nullptr};

// Readings by sensor id.
INT32 gTemperature[0x1000];
INT32 gVoltage[0x1000];
INT32 gFan[0x1000];
// The id is the index itself, so the sensor ids a test reaches must lie below 0x1000. The same
// holds for the two readers below.
INT32 EFIAPI Temperature(UINT16 id) {
  return gTemperature[id];
}
INT32 EFIAPI Voltage(UINT16 id) {
  return gVoltage[id];
}
INT32 EFIAPI Fan(UINT16 id) {
  return gFan[id];
}
SENSOR_VALUE_PROTOCOL gSensors = {Temperature, Voltage, Fan};

HW_MONITOR_PROTOCOL gMonitor = {};
UINT64 gMemoryMv = 0;
EFI_STATUS EFIAPI MemoryVoltage(UINT64 *mv) {
  *mv = gMemoryMv;
  return EFI_SUCCESS;
}
HW_MONITOR_EXTRA_PROTOCOL gExtra = {MemoryVoltage};

std::string gCpuName;
BOARD_INFO_RECORD gBoardRecord = {};
// The name pointer is taken afresh on each call, because assigning a longer string to gCpuName can
// move its characters.
EFI_STATUS EFIAPI GetBoardRecord(BOARD_INFO_PROTOCOL *, UINTN, BOARD_INFO_RECORD **record) {
  gBoardRecord.CpuName = gCpuName.c_str();
  *record = &gBoardRecord;
  return EFI_SUCCESS;
}
BOARD_INFO_PROTOCOL gBoard = {GetBoardRecord};

// Slot 1 plays an empty socket. Other slots report a description with no terminator, so a reader
// has to stop at kDimmDescriptionChars by itself.
EFI_STATUS EFIAPI GetDimm(UINT8 slot, DIMM_INFO_RECORD *record) {
  if (slot == 1) return EFI_NOT_FOUND;
  // A description that fills its field, unterminated.
  for (UINTN i = 0; i < kDimmDescriptionChars; ++i) record->Description[i] = static_cast<CHAR16>(u'A' + i % 26);
  record->SizeMb = 8192;
  record->SpeedMhz = 3200;
  return EFI_SUCCESS;
}
DIMM_INFO_PROTOCOL gDimms = {GetDimm};

// A null pointer becomes a text of its own, which lets a test tell "no text made" from an empty
// string.
std::u16string Text(const CHAR16 *text) {
  return text == nullptr ? u"(null)" : std::u16string(text);
}
std::u16string Warning(const std::u16string &text) {
  return std::u16string(kColourWarning) + text;
}

class BoardInfo : public testing::Test {
 protected:
  void SetUp() override {
    // The sizes matter: 451 bytes take in the profile byte at 448, 90 bytes make five fan blocks
    // of 18, and 14 bytes end just after OCMR byte 13. The order matters too, as one test erases
    // "DFan" by position.
    gCache = {{u"Setup", gSetupVariableGuid, std::vector<UINT8>(451)},
              {u"DFan", gSetupVariableGuid, std::vector<UINT8>(90)},
              {u"VARSTORE_OCMR_SETTINGS_NAME", kOcmrGuid, std::vector<UINT8>(14)}};
    std::memset(gTemperature, 0, sizeof(gTemperature));
    std::memset(gVoltage, 0, sizeof(gVoltage));
    std::memset(gFan, 0, sizeof(gFan));
    gMonitor = {};
    gMemoryMv = 0;
    gResetRequired = FALSE;
    uefi_.Install(gSetupBridgeProtocolGuid, &gBridge);
    ForgetBoardInformation();
  }
  void TearDown() override { ForgetBoardInformation(); }

  // Kept out of SetUp so that a test can also run with no monitor protocols installed.
  void InstallMonitor() {
    uefi_.Install(gSensorValueProtocolGuid, &gSensors);
    uefi_.Install(gHwMonitorProtocolGuid, &gMonitor);
    uefi_.Install(gHwMonitorExtraProtocolGuid, &gExtra);
  }
  // Starts from a null pointer, so an item that produces no text comes back as "(null)". The text
  // is copied before its pool memory is freed.
  std::u16string Readout(UINT32 item, UINT64 *raw = nullptr) {
    CHAR16 *text = nullptr;
    GetReadoutText(item, &text, raw);
    std::u16string result = Text(text);
    FreePoolAndNull(&text);
    return result;
  }
  // Returns the live bytes, not a copy, so edits are what the next lookup sees. The reference
  // holds only until gCache gains or loses an entry.
  std::vector<UINT8> &Variable(const std::u16string &name) {
    for (auto &variable : gCache) {
      if (variable.Name == name) return variable.Bytes;
    }
    throw std::runtime_error("no such variable");
  }

  fake_uefi::FakeUefi uefi_;
};

TEST_F(BoardInfo, MonitorFiguresReadAsThePanelShowsThem) {
  InstallMonitor();
  // The units differ by field: 1000 is in tenths of a MHz and shows as 100.0 MHz, while 36250 is
  // in thousandths and shows as 36.25x.
  gMonitor = {3600, 1000, 36250, 2400, 16384};
  gVoltage[kSensorCoreVoltage] = 1631;
  gVoltage[kSensor12V] = 12096;
  // Tenths of a degree, cut rather than rounded: 455 shows as 45.
  gTemperature[kSensorCpuTemperature] = 455;
  gMemoryMv = 1200;
  EXPECT_EQ(Readout(kReadoutCpuClock), u"3600 MHz");
  EXPECT_EQ(Readout(kReadoutApuClock), u"100.0 MHz");
  EXPECT_EQ(Readout(kReadoutCpuRatio), u"36.25x");
  EXPECT_EQ(Readout(kReadout12V), u"12.096 V");
  EXPECT_EQ(Readout(kReadoutCoreVoltage), Warning(u"1.631 V"));
  EXPECT_EQ(Readout(kReadoutCpuTemp), u"45\u00B0C");
  EXPECT_EQ(Readout(kReadoutMemoryVoltage), u"1.200 V");
  EXPECT_EQ(Readout(kReadoutMemorySummary), u"16384 MB (DDR4 2400MHz)");
  EXPECT_EQ(Readout(kReadoutZeroVoltage), u"0.000 V");
  // Items 20 and 23 yield no text, so the pointer stays null.
  EXPECT_EQ(Readout(20), u"(null)");
  EXPECT_EQ(Readout(23), u"(null)");
}

// The fraction is three digits with trailing zeros dropped but leading ones kept: 3025 leaves 25,
// which must read as 025, and 3050 leaves 050, which shortens to 05. A whole ratio loses the point
// as well.
TEST_F(BoardInfo, RatioKeepsTheLeadingZerosOfItsFraction) {
  InstallMonitor();
  const struct {
    UINT32 Milli;
    const char16_t *Text;
  } cases[] = {{36000, u"36x"},  {3500, u"3.5x"},   {3250, u"3.25x"}, {3125, u"3.125x"},
               {3050, u"3.05x"}, {3025, u"3.025x"}, {3005, u"3.005x"}};
  for (const auto &c : cases) {
    gMonitor.CpuRatioMilli = c.Milli;
    EXPECT_EQ(Readout(kReadoutCpuRatio), c.Text) << c.Milli;
  }
}

// The rows sit on either side of each limit, and the limit itself does not warn. Core voltage has
// only an upper limit here, 1630 mV. The rails allow ten percent each way, so 3.3 V is plain from
// 2970 to 3630 mV.
TEST_F(BoardInfo, WarningLimits) {
  InstallMonitor();
  const struct {
    UINT32 Item;
    UINT16 Sensor;
    INT32 Millivolts;
    bool Warns;
  } cases[] = {
      {kReadoutCoreVoltage, kSensorCoreVoltage, 1630, false},
      {kReadoutCoreVoltage, kSensorCoreVoltage, 1631, true},
      {kReadout3V3, kSensor3V3, 2969, true},
      {kReadout3V3, kSensor3V3, 2970, false},
      {kReadout3V3, kSensor3V3, 3630, false},
      {kReadout3V3, kSensor3V3, 3631, true},
      {kReadout5V, kSensor5V, 4499, true},
      {kReadout5V, kSensor5V, 5500, false},
      {kReadout12V, kSensor12V, 13201, true},
      {kReadout12V, kSensor12V, 10800, false},
  };
  for (const auto &c : cases) {
    gVoltage[c.Sensor] = c.Millivolts;
    const std::u16string text = Readout(c.Item);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the warning colour.
    EXPECT_EQ(text.rfind(kColourWarning, 0) == 0, c.Warns) << c.Item << " at " << c.Millivolts;
  }
}

TEST_F(BoardInfo, FanWarningsFollowTheDFanLowLimit) {
  InstallMonitor();
  std::vector<UINT8> &dfan = Variable(u"DFan");
  // Each fan has a block of 18 bytes with its low-limit step at byte 4, so fan 1 is read from byte
  // 22.
  dfan[18 * 1 + 4] = 2;  // CHA1 FAN warns at 300 rpm and below
  gFan[kSensorCpuFan] = 100;
  gFan[kSensorCha1Fan] = 300;
  UINT64 raw = 0;
  EXPECT_EQ(Readout(kReadoutCpuFan, &raw), u"100 RPM");  // a step of 0 never warns
  EXPECT_EQ(raw, 100u);
  EXPECT_EQ(Readout(kReadoutCpuFan + 1), Warning(u"300 RPM"));
  // One rpm above the limit clears the warning, so the limit itself still counts as low.
  gFan[kSensorCha1Fan] = 301;
  EXPECT_EQ(Readout(kReadoutCpuFan + 1), u"301 RPM");
  // This fan's reading is still 0, which shows as N/A in the normal colour and not as a low-speed
  // warning.
  EXPECT_EQ(Readout(kReadoutCpuFan + 2), std::u16string(kColourNormal) + u"N/A");
  gFan[kSensorPump] = 50;
  EXPECT_EQ(Readout(kReadoutPump), u"50 RPM");
}

TEST_F(BoardInfo, MissingVariablesLeaveTheTextAsItWas) {
  InstallMonitor();
  // Pool memory, since the readout call may replace the text and the test frees it at the end.
  // Zeroed, so the single letter is already terminated.
  CHAR16 *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(8));
  text[0] = u'N';
  gCache.erase(gCache.begin() + 1);  // no "DFan"
  // The clock needs nothing from "DFan", yet without that variable no readout is written.
  GetReadoutText(kReadoutCpuClock, &text, nullptr);
  EXPECT_EQ(Text(text), u"N");
  // A "DFan" too short for a fan's block counts as missing for that fan.
  gCache.push_back({u"DFan", gSetupVariableGuid, std::vector<UINT8>(20)});
  // Twenty bytes hold all of block 0 but only two bytes of block 1, so fan 1 has no limit byte to
  // read. The clock readout below works again because the variable itself is found.
  GetReadoutText(kReadoutCpuFan + 1, &text, nullptr);
  EXPECT_EQ(Text(text), u"N");
  GetReadoutText(kReadoutCpuClock, &text, nullptr);
  EXPECT_EQ(Text(text), u"0 MHz");
  FreePoolAndNull(&text);
}

TEST_F(BoardInfo, WithoutProtocolsValuesAreZeroAndTheCpuNameABlank) {
  // Starts at 7 so that the zero checked below must have been written by the call, which reports
  // success even with no monitor.
  UINT64 value = 7;
  EXPECT_EQ(ReadSensor(kBoardSensorCpuClock, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(Readout(kReadoutCpuName), u" ");
  CHAR16 *dimm = nullptr;
  GetDimmText(0, &dimm);
  EXPECT_EQ(Text(dimm), std::u16string(kColourNormal) + u"DIMM_A1: " + kColourValue);
  FreePoolAndNull(&dimm);
}

TEST_F(BoardInfo, CpuNameBreaksOnlyAtABlankAndOnlyInACopy) {
  uefi_.Install(gBoardInfoProtocolGuid, &gBoard);
  gCpuName = std::string(37, 'x');
  EXPECT_EQ(Readout(kReadoutCpuName), std::u16string(37, u'x'));
  gCpuName = "Vorn Ryx 7 3700X 8-Core Processor with Graphics";
  // The blank at index 33 becomes the line break. Breaking at the next one, index 38, would leave
  // a longer first line than the 37 characters that passed unbroken above.
  const std::u16string broken = Readout(kReadoutCpuName);
  EXPECT_EQ(broken, u"Vorn Ryx 7 3700X 8-Core Processor\nwith Graphics");
  // The record points straight at this string, so a break written in place would show up here.
  EXPECT_EQ(gCpuName, "Vorn Ryx 7 3700X 8-Core Processor with Graphics");
  gCpuName = std::string(120, 'y');  // no blank: no break, cut to the text size
  EXPECT_EQ(Readout(kReadoutCpuName), std::u16string(kReadoutTextChars - 1, u'y'));
}

TEST_F(BoardInfo, DimmLinesAreCutToFitAndKeptOnceMade) {
  uefi_.Install(gDimmInfoProtocolGuid, &gDimms);
  CHAR16 *full = nullptr;
  GetDimmText(0, &full);
  const std::u16string line = Text(full);
  EXPECT_EQ(line.size(), kReadoutTextChars - 1);
  EXPECT_EQ(line.rfind(std::u16string(kColourNormal) + u"DIMM_A1: " + kColourValue + u"ABCDEFG", 0), 0u);
  CHAR16 *kept = full;
  // A second call with a pointer already set must hand back the same buffer, not build the line
  // again.
  GetDimmText(0, &full);
  EXPECT_EQ(full, kept);
  CHAR16 *empty = nullptr;
  GetDimmText(1, &empty);
  EXPECT_EQ(Text(empty), std::u16string(kColourNormal) + u"DIMM_A2: " + kColourValue + u"N/A");
  FreePoolAndNull(&full);
  FreePoolAndNull(&empty);
}

TEST_F(BoardInfo, TuningProfileSetsOcmrBytesAndMarksChanges) {
  std::vector<UINT8> &setup = Variable(u"Setup");
  std::vector<UINT8> &ocmr = Variable(u"VARSTORE_OCMR_SETTINGS_NAME");
  UINT8 current = 9, count = 0;
  // The 9 put in beforehand shows that the profile was really written, and it serves again below
  // to show that it was not.
  GetTuningProfile(&current, &count);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(count, 4);
  // Profile 2 is stored in "Setup" byte 448 and also sets OCMR bytes 8 and 13, which the later
  // check compares against.
  SetTuningProfile(2);
  EXPECT_EQ(setup[448], 2);
  EXPECT_EQ(ocmr[13], 0);
  EXPECT_EQ(ocmr[8], 1);
  EXPECT_TRUE(gResetRequired);
  // Unchanged OCMR bytes keep the profile; bytes changed by hand make it profile 3.
  CheckOcProfile();
  EXPECT_EQ(setup[448], 2);
  // Byte 8 no longer matches what profile 2 set, so the check moves the stored profile to 3.
  ocmr[8] = 0;
  CheckOcProfile();
  EXPECT_EQ(setup[448], 3);
  // Too short to hold the profile byte: as if missing.
  setup.resize(448);
  current = 9;
  GetTuningProfile(&current, &count);
  EXPECT_EQ(current, 9);
  EXPECT_FALSE(IsPageAnimationEnabled());
}

TEST_F(BoardInfo, UpdateCapsuleNeedsWholeHeaders) {
  // Three capsule HOBs: a header cut short, a wrapper whose HeaderSize runs past its data, and a
  // wrapped signed image.
  constexpr EFI_GUID kWrapper = EfiGuid("8489C5E5-CE4B-52C2-8E0B-E65563A2EC23");
  constexpr EFI_GUID kSigned = EfiGuid("4A3CA68B-7723-48FB-803D-578CC1FEC44D");
  // Builds just the 28 header bytes: a 16-byte GUID and three 32-bit fields.
  auto header = [](const EFI_GUID &guid, UINT32 headerSize, UINT32 imageSize) {
    std::vector<UINT8> bytes(sizeof(EFI_CAPSULE_HEADER));
    EFI_CAPSULE_HEADER h = {guid, headerSize, 0, imageSize};
    std::memcpy(bytes.data(), &h, sizeof(h));
    return bytes;
  };
  std::vector<UINT8> shortOne = header(kSigned, 28, 28);
  // Twenty bytes still hold the complete GUID, so a search that looked at the GUID alone would
  // accept this one.
  shortOne.resize(20);
  std::vector<UINT8> runsPast = header(kWrapper, 4096, 4096);
  std::vector<UINT8> good = header(kWrapper, 28, 28 + 64);
  std::vector<UINT8> inner = header(kSigned, 28, 64);
  // Pads after the header, giving 28 + 36 = 64 bytes. With the wrapper's own 28 that makes 92, the
  // wrapper's ImageSize.
  inner.resize(64, 0x5A);
  good.insert(good.end(), inner.begin(), inner.end());

  // Built from 64-bit words to keep every HOB aligned to 8 bytes, so each size passed to add must
  // be a multiple of 8.
  std::vector<UINT64> hobs;
  auto add = [&hobs](const void *hob, size_t size) {
    const size_t at = hobs.size();
    hobs.resize(at + size / 8);
    std::memcpy(hobs.data() + at, hob, size);
  };
  EFI_HOB_HANDOFF_INFO_TABLE handoff = {{EFI_HOB_TYPE_HANDOFF, sizeof(handoff), 0}};
  add(&handoff, sizeof(handoff));
  // The unusable capsules come first, so the search has to step over them to reach the good one.
  // Each HOB stores the address of its vector's bytes, so the vectors must not change after this.
  for (const auto *data : {&shortOne, &runsPast, &good}) {
    EFI_HOB_UEFI_CAPSULE capsule = {
        {EFI_HOB_TYPE_UEFI_CAPSULE, sizeof(capsule), 0}, reinterpret_cast<UINTN>(data->data()), data->size()};
    add(&capsule, sizeof(capsule));
  }
  EFI_HOB_GENERIC_HEADER end = {EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(end), 0};
  add(&end, sizeof(end));
  // The list is published only once complete, because growing hobs can move it.
  ASSERT_EQ(gBS->InstallConfigurationTable(const_cast<EFI_GUID *>(&gEfiHobListGuid), hobs.data()), EFI_SUCCESS);

  VOID *image = nullptr;
  UINT64 size = 0;
  FindUpdateCapsule(&image, &size);
  // The result is the signed image inside the wrapper, header included, hence an offset of 28 and
  // a size of 64.
  EXPECT_EQ(image, good.data() + 28);
  EXPECT_EQ(size, 64u);
  // Takes the table out again before the local hobs it points to is destroyed.
  ASSERT_EQ(gBS->InstallConfigurationTable(const_cast<EFI_GUID *>(&gEfiHobListGuid), nullptr), EFI_SUCCESS);
}

}  // namespace
