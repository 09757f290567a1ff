/*
 * Turns hardware readings and setup variables into short display texts, and keeps the tuning
 * profile in step with two overclocking bytes. Pages come in through the function record; a text
 * request passes the variable checks, gets a fresh zeroed buffer, reads its sensor and is
 * formatted with a warning colour where a limit is crossed. Settings are read and written in place
 * in the setup bridge's working cache. The bridge pointer, the memory-information pointer and the
 * two remembered bytes are the state kept here, so initialisation comes first and the forget call
 * drops them all. The last function searches the boot hand-off list for a signed firmware capsule.
 */
#include "gui/frontend/board_info.h"

#include "gui/frontend/fans/dram_readouts.h"
#include "gui/frontend/fans/fan_settings.h"
#include "gui/frontend/fans/storage_ports.h"

#include <cstdarg>
#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/system_table.h"
#include "engine/core/engine_globals.h"
#include "gui/frontend/update/firmware_image.h"
#include "protocols/setup_bridge.h"
#include "setup_data.h"
#include "protocols/board_sensors.h"
#include "runtime/services.h"
#include "uefi/capsule.h"
#include "uefi/hob.h"
#include "uefi/system_table.h"

namespace {

// --- Variables the readouts read, all reached through the bridge in the working cache ----------
constexpr const CHAR16 kSetupName[] = u"Setup";
constexpr const CHAR16 kDFanName[] = u"DFan";
constexpr const CHAR16 kOcmrName[] = u"VARSTORE_OCMR_SETTINGS_NAME";
constexpr EFI_GUID gOcmrVariableGuid = EfiGuid("C05FBA7D-7A92-49E0-BCEE-233B14DCA803");

constexpr UINTN kSetupTuningProfileOffset = 448;
constexpr UINTN kSetupPageAnimationOffset = 449;
// Byte 13 is the higher of the two offsets, so a size check for it also covers byte 8.
constexpr UINTN kOcmrProfileByteA = 13;
constexpr UINTN kOcmrProfileByteB = 8;
constexpr UINT8 kTuningProfileCount = 4;
constexpr UINT8 kTuningProfileByHand = 3;
// Marks "no value yet"; it differs from the 0 and 1 that the profiles write into the bytes.
constexpr UINT8 kNotRemembered = 0xFF;

// "DFan": one 18-byte block per fan; byte 4 of a block is the low-speed warning step.
constexpr UINTN kDFanLowLimitOffset = 4;
// The limit is (step + 1) times this, so step 5 warns at 600 rpm and below.
constexpr UINT64 kFanLimitStepRpm = 100;

// --- Warning limits ---------------------------------------------------------------------------
constexpr UINT64 kCoreVoltageWarnMv = 1631;
// Voltages warn at the limit itself, so 2000 mV is the last normal value; the temperature limits
// below warn only above their number.
constexpr UINT64 kMemoryVoltageWarnMv = 2001;
constexpr UINT64 kCpuTempWarnAbove = 84;
constexpr UINT64 kBoardTempWarnAbove = 59;
// Both ends still count as good: a rail warns only below LowMv or above HighMv.
struct Rail {
  UINT64 LowMv, HighMv;
};
// Each rail allows ten percent either way, here 3300 mV less or plus 330 mV.
constexpr Rail k3V3Rail = {2970, 3630};
constexpr Rail k5VRail = {4500, 5500};
constexpr Rail k12VRail = {10800, 13200};

// A CPU name longer than this is broken at its last blank within one character more.
constexpr UINTN kCpuNameLineChars = 37;
// Bounds both the name table and the slot numbers that GetDimmText accepts, so the two must grow
// together.
constexpr UINTN kMemorySlots = 4;
constexpr const CHAR16 *kSlotNames[kMemorySlots] = {u"DIMM_A1", u"DIMM_A2", u"DIMM_B1", u"DIMM_B2"};

// The signed firmware capsule, and the capsule that wraps it unless "FwUpdCapGuid" names another.
constexpr EFI_GUID gSignedFirmwareCapsuleGuid = EfiGuid("4A3CA68B-7723-48FB-803D-578CC1FEC44D");
constexpr EFI_GUID gDefaultUpdateCapsuleGuid = EfiGuid("8489C5E5-CE4B-52C2-8E0B-E65563A2EC23");
constexpr EFI_GUID gFwUpdCapGuidVariableGuid = EfiGuid("8E99C26B-2C18-44CE-9F89-1D934857CEA2");
constexpr const CHAR16 kFwUpdCapGuidName[] = u"FwUpdCapGuid";

// --- Module state -------------------------------------------------------------------------------
SETUP_BRIDGE_PROTOCOL *gBridge = nullptr;
VOID *gMemoryInfo = nullptr;
// OCMR bytes 13 and 8 as the last profile left them.
UINT8 gRememberedA = kNotRemembered;
UINT8 gRememberedB = kNotRemembered;

// Looks the bridge up on first use and keeps it. A failed lookup is not remembered, so a later
// call tries again.
SETUP_BRIDGE_PROTOCOL *Bridge() {
  if (gBridge == nullptr) {
    VOID *interface = nullptr;
    if (!EFI_ERROR(gBS->LocateProtocol(&gSetupBridgeProtocolGuid, nullptr, &interface))) {
      gBridge = static_cast<SETUP_BRIDGE_PROTOCOL *>(interface);
    }
  }
  return gBridge;
}

// The working-cache bytes of an engine variable. A variable too short for the bytes a caller
// reads counts as missing, so no fixed offset reads past the cache entry.
UINT8 *FindCachedVariable(const CHAR16 *name, const EFI_GUID &guid, UINTN minimumSize) {
  SETUP_BRIDGE_PROTOCOL *bridge = Bridge();
  if (bridge == nullptr || bridge->FindVariable == nullptr) return nullptr;
  VOID *data = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(bridge->FindVariable(name, &guid, &data, &size))) return nullptr;
  if (data == nullptr || size < minimumSize) return nullptr;
  // This points into the cache itself: SetTuningProfile, SyncOcProfile and CheckOcProfile change
  // settings by writing through it. Callers must not free it.
  return static_cast<UINT8 *>(data);
}

// Asks the firmware anew on each call and gives NULL when the protocol is not installed, so each
// caller has to test the result.
template <typename T>
T *Locate(const EFI_GUID &guid) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&guid, nullptr, &interface))) return nullptr;
  return static_cast<T *>(interface);
}

// The readings are unsigned quantities: a reading below zero shows as 0.
UINT64 NonNegative(INT32 reading) {
  // The test comes before the cast, because a negative number cast to UINT64 would become a huge
  // reading.
  return reading < 0 ? 0 : static_cast<UINT64>(reading);
}

// The status can be dropped because ReadSensor reports a missing source as the value 0, not as an
// error.
UINT64 ReadSensorValue(UINT32 sensor) {
  UINT64 value = 0;
  ReadSensor(sensor, &value);
  return value;
}

// `text` must have room for kReadoutTextChars characters; the limit passed on is that constant,
// not the real size of the buffer.
UINTN Format(CHAR16 *text, const CHAR16 *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const UINTN written = VSPrint(text, kReadoutTextChars, format, arguments);
  va_end(arguments);
  return written;
}

// Appends formatted text behind what `text` already holds, cut at the readout size.
void Append(CHAR16 *text, const CHAR16 *format, ...) {
  // The search stops at index 80 at the latest, so the size passed below is at least 1 and leaves
  // room for the terminator.
  UINTN used = 0;
  while (used < kReadoutTextChars - 1 && text[used] != 0) ++used;
  va_list arguments;
  va_start(arguments, format);
  VSPrint(text + used, kReadoutTextChars - used, format, arguments);
  va_end(arguments);
}

// The three-digit remainder keeps its zeros: 1050 mV gives "1.050 V". The caller decides on the
// warning, since rails and single limits are judged differently.
void FormatVolts(CHAR16 *text, UINT64 millivolts, bool warn) {
  Format(text, u"%s%ld.%03ld V", warn ? kColourWarning : u"", millivolts / 1000, millivolts % 1000);
}

// 36250 gives "36.25x": the thousandths with their leading zeros, trailing zeros dropped.
void FormatRatio(CHAR16 *text, UINT64 milli) {
  const UINT64 whole = milli / 1000;
  UINT64 fraction = milli % 1000;
  if (fraction == 0) {
    Format(text, u"%ldx", whole);
    return;
  }
  // `digits` counts the decimals left and picks the format that pads to that width. For 36050 the
  // fraction 50 becomes 5 with two digits, giving "36.05x"; without the padding it would read
  // 36.5.
  UINTN digits = 3;
  while (digits > 1 && fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  static constexpr const CHAR16 *kFormats[] = {u"%ld.%01ldx", u"%ld.%02ldx", u"%ld.%03ldx"};
  Format(text, kFormats[digits - 1], whole, fraction);
}

// The CPU name from the board record; a copy, broken once at a blank when it is long.
void FormatCpuName(CHAR16 *text) {
  BOARD_INFO_PROTOCOL *board = Locate<BOARD_INFO_PROTOCOL>(gBoardInfoProtocolGuid);
  BOARD_INFO_RECORD *record = nullptr;
  if (board == nullptr || board->GetRecord == nullptr || EFI_ERROR(board->GetRecord(board, 0, &record)) ||
      record == nullptr || record->CpuName == nullptr) {
    Format(text, u" ");
    return;
  }
  UINTN length = 0;
  while (length < kReadoutTextChars - 1 && record->CpuName[length] != 0) {
    // The cast through UINT8 keeps a character above 0x7F from being sign-extended into a
    // different 16-bit one.
    text[length] = static_cast<UINT8>(record->CpuName[length]);
    ++length;
  }
  text[length] = 0;
  if (length <= kCpuNameLineChars) return;
  // The body sees i from 37 down to 0. A blank at index 37 therefore still leaves a full first
  // line of 37 characters, and a name without a blank there stays on one line.
  for (UINTN i = kCpuNameLineChars + 1; i-- > 0;) {
    if (text[i] != u' ') continue;
    text[i] = u'\n';
    return;
  }
}

// The warning needs a value above the limit: with 84, a CPU at 84 degrees is normal and one at 85
// is coloured.
void FormatTemperature(CHAR16 *text, UINT64 degrees, UINT64 warnAbove) {
  Format(text, u"%s%ld\u00B0C", degrees > warnAbove ? kColourWarning : u"", degrees);
}

// A source that is missing reads as 0, which lies below LowMv and so appears in the warning
// colour.
void FormatRail(CHAR16 *text, UINT64 millivolts, const Rail &rail) {
  FormatVolts(text, millivolts, millivolts < rail.LowMv || millivolts > rail.HighMv);
}

// A speed of 0 is a fan that is not there; a limit of 0 never warns.
void FormatFan(CHAR16 *text, UINT64 rpm, UINT64 lowLimit) {
  if (rpm == 0) {
    Format(text, u"%sN/A", kColourNormal);
    return;
  }
  // A speed equal to the limit already warns. The limit is tested for 0 first, so that 0 keeps its
  // meaning of "no limit".
  Format(text, u"%s%ld RPM", lowLimit != 0 && rpm <= lowLimit ? kColourWarning : u"", rpm);
}

// The "DFan" block whose warning step an item uses.
constexpr UINTN kNoFanBlock = ~static_cast<UINTN>(0);
// Item 18 gives block 2, for example. kReadoutNoFan shares block 0 with the first fan, and items
// such as the pump have no block and so need no size check.
UINTN FanBlockOf(UINT32 item) {
  if (item >= kReadoutCpuFan && item < kReadoutCpuFan + 4) return item - kReadoutCpuFan;
  if (item == kReadoutNoFan) return 0;
  return kNoFanBlock;
}

// The warning limit of fan block k (GetReadoutText has checked that the block is there); 0 (none)
// when its step byte is 0.
UINT64 FanLowLimit(const UINT8 *dfan, UINTN dfanSize, UINTN block) {
  const UINTN at = block * kDFanBlockSize + kDFanLowLimitOffset;
  if (at >= dfanSize) return 0;
  const UINT8 step = dfan[at];
  return step == 0 ? 0 : (static_cast<UINT64>(step) + 1) * kFanLimitStepRpm;
}

// NULL and an empty string both fall back. The board line asks for model, major and minor
// separately, so each part is chosen by itself.
const CHAR8 *RunningOr(const CHAR8 *running, const CHAR8 *built) {
  return running != nullptr && running[0] != 0 ? running : built;
}

// Fills `text` for an item; false for items without a text.
bool FormatReadout(UINT32 item, CHAR16 *text, UINT64 *raw, const UINT8 *dfan, UINTN dfanSize) {
  // A case added here also needs an entry in FanBlockOf if it reads a "DFan" block, as
  // GetReadoutText checks the size from there.
  switch (item) {
    case kReadoutBoardLine:
      // The version of the firmware that runs, as its flash driver reads it from the chip; this build's own
      // only without a flash driver.
      Format(text, u"%a    BIOS Ver. %a%a", RunningOr(RunningFirmwareModel(), settings::kFirmwareModel),
             RunningOr(RunningFirmwareVersionMajor(), settings::kFirmwareVersionMajor),
             RunningOr(RunningFirmwareVersionMinor(), settings::kFirmwareVersionMinor));
      return true;
    case kReadoutCpuName:
      FormatCpuName(text);
      return true;
    case kReadoutCpuClock:
      Format(text, u"%ld MHz", ReadSensorValue(kBoardSensorCpuClock));
      return true;
    case kReadoutApuClock: {
      // The sensor counts tenths of a MHz, so 4667 prints as "466.7 MHz".
      const UINT64 tenths = ReadSensorValue(kBoardSensorApuClock);
      Format(text, u"%ld.%ld MHz", tenths / 10, tenths % 10);
      return true;
    }
    case kReadoutCpuRatio:
      FormatRatio(text, ReadSensorValue(kBoardSensorCpuRatio));
      return true;
    case kReadoutCoreVoltage: {
      const UINT64 mv = ReadSensorValue(kBoardSensorCoreVoltageMv);
      FormatVolts(text, mv, mv >= kCoreVoltageWarnMv);
      return true;
    }
    case kReadoutCpuTemp:
      FormatTemperature(text, ReadSensorValue(kBoardSensorCpuTemp), kCpuTempWarnAbove);
      return true;
    case kReadoutBoardTemp:
      FormatTemperature(text, ReadSensorValue(kBoardSensorBoardTemp), kBoardTempWarnAbove);
      return true;
    case kReadoutMemorySummary:
      Format(text, u"%ld MB (DDR4 %ldMHz)", ReadSensorValue(kBoardSensorMemorySize),
             ReadSensorValue(kBoardSensorMemoryClock));
      return true;
    case kReadoutMemoryClock:
      Format(text, u"%ld MHz", ReadSensorValue(kBoardSensorMemoryClock));
      return true;
    case kReadoutMemoryVoltage: {
      const UINT64 mv = ReadSensorValue(kBoardSensorMemoryVoltageMv);
      FormatVolts(text, mv, mv >= kMemoryVoltageWarnMv);
      return true;
    }
    // Reads no sensor: the text is a fixed "0.000 V" without a warning.
    case kReadoutZeroVoltage:
      FormatVolts(text, 0, false);
      return true;
    case kReadoutMemorySize:
      Format(text, u"%ld MB", ReadSensorValue(kBoardSensorMemorySize));
      return true;
    case kReadout3V3:
      FormatRail(text, ReadSensorValue(kBoardSensor3V3Mv), k3V3Rail);
      return true;
    case kReadout5V:
      FormatRail(text, ReadSensorValue(kBoardSensor5VMv), k5VRail);
      return true;
    case kReadout12V:
      FormatRail(text, ReadSensorValue(kBoardSensor12VMv), k12VRail);
      return true;
    case kReadoutCpuFan:
    case kReadoutCpuFan + 1:
    case kReadoutCpuFan + 2:
    case kReadoutCpuFan + 3: {
      // One index serves both sides: the sensor numbers from kBoardSensorCpuFanRpm and the "DFan"
      // blocks must run in the same order as the items.
      const UINTN fan = item - kReadoutCpuFan;
      const UINT64 rpm = ReadSensorValue(kBoardSensorCpuFanRpm + fan);
      if (raw != nullptr) *raw = rpm;
      FormatFan(text, rpm, FanLowLimit(dfan, dfanSize, fan));
      return true;
    }
    case kReadoutNoFan: {
      const UINT64 rpm = ReadSensorValue(kBoardSensorNoFan2);
      if (raw != nullptr) *raw = rpm;
      FormatFan(text, rpm, FanLowLimit(dfan, dfanSize, 0));
      return true;
    }
    case kReadoutPump: {
      const UINT64 rpm = ReadSensorValue(kBoardSensorPumpRpm);
      if (raw != nullptr) *raw = rpm;
      // A limit of 0 means the pump is shown without any low-speed warning.
      FormatFan(text, rpm, 0);
      return true;
    }
    default:
      return false;
  }
}

// Profiles 0-2 each set the two OCMR bytes; others leave them.
void SyncOcProfile(UINT8 profile) {
  static constexpr UINT8 kProfileBytes[][2] = {{1, 0}, {0, 0}, {0, 1}};  // byte 13, byte 8
  // Profile 3, set by hand, ends here, so the bytes behind it stay as they were.
  if (profile >= sizeof(kProfileBytes) / sizeof(kProfileBytes[0])) return;
  UINT8 *ocmr = FindCachedVariable(kOcmrName, gOcmrVariableGuid, kOcmrProfileByteA + 1);
  if (ocmr == nullptr) return;
  ocmr[kOcmrProfileByteA] = kProfileBytes[profile][0];
  ocmr[kOcmrProfileByteB] = kProfileBytes[profile][1];
  // Remembering what was just written keeps the next CheckOcProfile from taking this change for
  // one made by hand.
  gRememberedA = ocmr[kOcmrProfileByteA];
  gRememberedB = ocmr[kOcmrProfileByteB];
}

// Takes an untyped pointer and compares bytes, so the GUID in a capsule need not be aligned.
bool GuidEquals(const void *a, const EFI_GUID &b) {
  return std::memcmp(a, &b, sizeof(EFI_GUID)) == 0;
}

// The capsule image inside one capsule HOB's memory, or NULL.
const UINT8 *SignedImageIn(const UINT8 *data, UINT64 length, const EFI_GUID &wrapper, UINT64 *imageSize) {
  if (data == nullptr) return nullptr;
  // A wrapping capsule's header is skipped only when it is whole and its HeaderSize fits.
  if (length >= sizeof(EFI_CAPSULE_HEADER) && GuidEquals(data, wrapper)) {
    EFI_CAPSULE_HEADER header;
    std::memcpy(&header, data, sizeof(header));
    // A HeaderSize equal to the length passes and leaves 0 bytes, which the size test below then
    // rejects. A larger one would make the subtraction wrap around.
    if (header.HeaderSize > length) return nullptr;
    data += header.HeaderSize;
    length -= header.HeaderSize;
  }
  if (length < sizeof(EFI_CAPSULE_HEADER)) return nullptr;
  EFI_CAPSULE_HEADER inner;
  // The header is copied out before its fields are read, since the capsule may start at any
  // address.
  std::memcpy(&inner, data, sizeof(inner));
  // The signed capsule must name its own GUID and fit into what is left. The size handed out is
  // all the remaining bytes, which can be more than CapsuleImageSize.
  if (!GuidEquals(&inner.CapsuleGuid, gSignedFirmwareCapsuleGuid) || inner.CapsuleImageSize > length) return nullptr;
  *imageSize = length;
  return data;
}

}  // namespace

// Not const, because loading the fan settings writes FanCount. The memory-profile functions are
// NULL here, so callers must test them before a call.
BOARD_INFO_PROVIDER gBoardInfoProvider = {
    /*CpuRows=*/5,
    /*MemoryRows=*/3,
    /*VoltageRows=*/3,
    ReadSensor,
    /*FanCount=*/4,
    /*DimmSlotCount=*/kMemorySlots,
    GetDimmText,
    GetReadoutText,
    /*QvFanRows=*/5,
    GetTuningProfile,
    SetTuningProfile,
    /*StoragePortCount=*/8,
    /*GetStoragePortText=*/GetStoragePortText,
    /*MemoryProfilePresent=*/0,
    /*GetMemoryProfile=*/nullptr,
    /*SetMemoryProfile=*/nullptr,
    /*IsDramReadoutItem=*/IsDramReadoutItem,
    /*GetDramReadoutText=*/GetDramReadoutText,
};

// Picks one of three sources by sensor number: fields of the monitor protocol, a call for the
// memory voltage, or the sensor protocol for the rest. The value is cleared first, so each early
// return leaves 0.
EFI_STATUS ReadSensor(UINT32 Sensor, UINT64 *Value) {
  if (Value == nullptr) return EFI_SUCCESS;
  *Value = 0;
  if (Sensor == kBoardSensorCpuClock || Sensor == kBoardSensorApuClock || Sensor == kBoardSensorCpuRatio ||
      Sensor == kBoardSensorMemoryClock || Sensor == kBoardSensorMemorySize) {
    const HW_MONITOR_PROTOCOL *monitor = Locate<HW_MONITOR_PROTOCOL>(gHwMonitorProtocolGuid);
    if (monitor == nullptr) return EFI_SUCCESS;
    switch (Sensor) {
      case kBoardSensorCpuClock:
        *Value = monitor->CpuClockMhz;
        break;
      case kBoardSensorApuClock:
        *Value = monitor->ApuClockTenthMhz;
        break;
      case kBoardSensorCpuRatio:
        *Value = monitor->CpuRatioMilli;
        break;
      case kBoardSensorMemoryClock:
        *Value = monitor->MemoryClockMhz;
        break;
      default:
        *Value = monitor->MemorySizeMb;
        break;
    }
    return EFI_SUCCESS;
  }
  if (Sensor == kBoardSensorMemoryVoltageMv) {
    HW_MONITOR_EXTRA_PROTOCOL *extra = Locate<HW_MONITOR_EXTRA_PROTOCOL>(gHwMonitorExtraProtocolGuid);
    // Read into a local, so that a call that fails cannot leave a partial value in the caller's
    // variable.
    UINT64 millivolts = 0;
    if (extra != nullptr && extra->GetMemoryVoltage != nullptr && !EFI_ERROR(extra->GetMemoryVoltage(&millivolts))) {
      *Value = millivolts;
    }
    return EFI_SUCCESS;
  }
  const SENSOR_VALUE_PROTOCOL *sensors = Locate<SENSOR_VALUE_PROTOCOL>(gSensorValueProtocolGuid);
  if (sensors == nullptr) return EFI_SUCCESS;
  // Indexed by sensor number minus kBoardSensorCpuFanRpm: 14 is the CPU fan and 20, at index 6,
  // the pump. The two kSensorNone entries keep the places of 18 and 19.
  static constexpr UINT16 kFanIds[] = {kSensorCpuFan, kSensorCha1Fan, kSensorCha2Fan, kSensorCha3Fan,
                                       kSensorNone,   kSensorNone,    kSensorPump};
  switch (Sensor) {
    case kBoardSensorCoreVoltageMv:
      *Value = NonNegative(sensors->GetVoltage(kSensorCoreVoltage));
      break;
    // The protocol reports tenths of a degree and the rest is cut off: 849 gives 84, which does
    // not warn yet, and 850 gives 85, which does.
    case kBoardSensorCpuTemp:
      *Value = NonNegative(sensors->GetTemperature(kSensorCpuTemperature)) / 10;
      break;
    case kBoardSensorBoardTemp:
      *Value = NonNegative(sensors->GetTemperature(kSensorBoardTemperature)) / 10;
      break;
    case kBoardSensor12VMv:
      *Value = NonNegative(sensors->GetVoltage(kSensor12V));
      break;
    case kBoardSensor5VMv:
      *Value = NonNegative(sensors->GetVoltage(kSensor5V));
      break;
    case kBoardSensor3V3Mv:
      *Value = NonNegative(sensors->GetVoltage(kSensor3V3));
      break;
    // Fans and pump are handled by range; any other number, such as the unused 6 and 9, keeps the
    // value 0.
    default:
      if (Sensor >= kBoardSensorCpuFanRpm && Sensor <= kBoardSensorPumpRpm) {
        *Value = NonNegative(sensors->GetFanSpeed(kFanIds[Sensor - kBoardSensorCpuFanRpm]));
      }
      break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS GetReadoutText(UINT32 Item, CHAR16 **Text, UINT64 *Raw) {
  if (Text == nullptr) return EFI_INVALID_PARAMETER;
  // A size of 1 only asks that "Setup" is there. Success also proves that the bridge and its
  // FindVariable exist, which the direct call below relies on.
  if (FindCachedVariable(kSetupName, gSetupVariableGuid, 1) == nullptr) return EFI_SUCCESS;
  SETUP_BRIDGE_PROTOCOL *bridge = Bridge();
  VOID *dfanData = nullptr;
  UINTN dfanSize = 0;
  if (EFI_ERROR(bridge->FindVariable(kDFanName, &gSetupVariableGuid, &dfanData, &dfanSize)) || dfanData == nullptr) {
    return EFI_SUCCESS;
  }
  // A fan's warning step lies in its block: a variable too short for it counts as missing.
  if (const UINTN block = FanBlockOf(Item);
      block != kNoFanBlock && dfanSize <= block * kDFanBlockSize + kDFanLowLimitOffset) {
    return EFI_SUCCESS;
  }
  // The old text is freed only after the variable checks, so a missing variable leaves it on
  // display. From here on, a failed allocation leaves the caller without a text.
  FreePoolAndNull(Text);
  CHAR16 *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kReadoutTextChars * sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  // `Raw` is written for fan and pump items only, and it may be NULL.
  if (!FormatReadout(Item, text, Raw, static_cast<const UINT8 *>(dfanData), dfanSize)) {
    FreePoolAndNull(&text);
    return EFI_SUCCESS;
  }
  *Text = text;
  return EFI_SUCCESS;
}

VOID GetDimmText(UINT8 Slot, CHAR16 **Text) {
  // *Text must be NULL or a text already made; an uninitialised pointer would be taken for a
  // finished line.
  if (Text == nullptr || *Text != nullptr || Slot >= kMemorySlots) return;
  CHAR16 *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kReadoutTextChars * sizeof(CHAR16)));
  if (text == nullptr) return;
  Format(text, u"%s%s: %s", kColourNormal, kSlotNames[Slot], kColourValue);
  DIMM_INFO_PROTOCOL *dimms = Locate<DIMM_INFO_PROTOCOL>(gDimmInfoProtocolGuid);
  if (dimms != nullptr && dimms->GetDimm != nullptr) {
    DIMM_INFO_RECORD record = {};
    // An error for the slot shows as "N/A". Without the protocol the line ends after the slot
    // name, and it is kept like any other.
    if (EFI_ERROR(dimms->GetDimm(Slot, &record))) {
      Append(text, u"N/A");
    } else {
      // The description need not be terminated: at most its field is read.
      CHAR16 description[kDimmDescriptionChars + 1] = {};
      for (UINTN i = 0; i < kDimmDescriptionChars && record.Description[i] != 0; ++i) {
        description[i] = record.Description[i];
      }
      Append(text, u"%s %ldMB %ldMHz", description, record.SizeMb, record.SpeedMhz);
    }
  }
  *Text = text;
}

VOID GetTuningProfile(UINT8 *Current, UINT8 *Count) {
  // The profile lies at offset 448, so "Setup" must have at least 449 bytes.
  const UINT8 *setup = FindCachedVariable(kSetupName, gSetupVariableGuid, kSetupTuningProfileOffset + 1);
  if (setup == nullptr) return;
  // The byte is handed out as stored, without a check against the count.
  if (Current != nullptr) *Current = setup[kSetupTuningProfileOffset];
  if (Count != nullptr) *Count = kTuningProfileCount;
}

VOID SetTuningProfile(UINT8 Profile) {
  UINT8 *setup = FindCachedVariable(kSetupName, gSetupVariableGuid, kSetupTuningProfileOffset + 1);
  // Choosing the current profile again changes nothing and asks for no reset.
  if (setup == nullptr || setup[kSetupTuningProfileOffset] == Profile) return;
  setup[kSetupTuningProfileOffset] = Profile;
  SyncOcProfile(Profile);
  // The new value is only in the working cache at this point; the flag tells the rest of the
  // program that a restart is needed.
  gResetRequired = TRUE;
}

// Detects a change of the overclocking bytes made outside SetTuningProfile. After profile 0 they
// are 1 and 0; if byte 13 then becomes 0, they differ from the remembered pair and the profile
// turns to 3.
VOID CheckOcProfile() {
  const UINT8 *ocmr = FindCachedVariable(kOcmrName, gOcmrVariableGuid, kOcmrProfileByteA + 1);
  if (ocmr == nullptr) return;
  // On the first check the current bytes become the reference, so that check finds no difference.
  if (gRememberedA == kNotRemembered || gRememberedB == kNotRemembered) RememberOcProfile();
  if (ocmr[kOcmrProfileByteA] == gRememberedA && ocmr[kOcmrProfileByteB] == gRememberedB) return;
  UINT8 *setup = FindCachedVariable(kSetupName, gSetupVariableGuid, kSetupTuningProfileOffset + 1);
  // The remembered pair is left alone, so later checks keep setting 3 until the bytes match again
  // or a profile is chosen.
  if (setup != nullptr) setup[kSetupTuningProfileOffset] = kTuningProfileByHand;
}

// Takes the current bytes as the new reference without touching the stored profile; without the
// variable the old reference stays.
VOID RememberOcProfile() {
  const UINT8 *ocmr = FindCachedVariable(kOcmrName, gOcmrVariableGuid, kOcmrProfileByteA + 1);
  if (ocmr == nullptr) return;
  gRememberedA = ocmr[kOcmrProfileByteA];
  gRememberedB = ocmr[kOcmrProfileByteB];
}

// Without the bridge nothing else is loaded, neither fan settings nor storage ports.
VOID InitBoardInformation() {
  if (Bridge() == nullptr) return;
  gMemoryInfo = Locate<VOID>(gMemoryInfoProtocolGuid);
  // The first readings wake the monitor driver's clock sampling.
  ReadSensorValue(kBoardSensorApuClock);
  ReadSensorValue(kBoardSensorCpuRatio);
  // Fan records and storage ports are read once per run; without their variables or drives they stay empty.
  LoadFanSettings();
  ScanStoragePorts();
}

// Clearing the bridge makes the next Bridge() call look it up again; the memory-information
// pointer returns only with InitBoardInformation.
VOID ForgetBoardInformation() {
  gBridge = nullptr;
  gMemoryInfo = nullptr;
  gRememberedA = kNotRemembered;
  gRememberedB = kNotRemembered;
}

BOOLEAN IsPageAnimationEnabled() {
  const UINT8 *setup = FindCachedVariable(kSetupName, gSetupVariableGuid, kSetupPageAnimationOffset + 1);
  // The stored byte works the other way round: 0 switches the animation on, any other value off.
  return setup != nullptr && setup[kSetupPageAnimationOffset] == 0;
}

VOID *GetMemoryInfoProtocol() {
  return gMemoryInfo;
}

VOID FindUpdateCapsule(VOID **Image, UINT64 *Size) {
  if (Image == nullptr || Size == nullptr) return;
  EFI_GUID wrapper = gDefaultUpdateCapsuleGuid;
  EFI_GUID named;
  UINTN namedSize = sizeof(named);
  // A shorter variable can be read without an error but fills only part of `named`, hence the test
  // for the exact size. Otherwise the default wrapper GUID stays.
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kFwUpdCapGuidName),
                                  const_cast<EFI_GUID *>(&gFwUpdCapGuidVariableGuid), nullptr, &namedSize, &named)) &&
      namedSize == sizeof(named)) {
    wrapper = named;
  }
  VOID *hob = EfiLibGetSystemConfigurationTable(&gEfiHobListGuid);
  if (hob == nullptr) return;
  // The loop depends on each call moving `hob` to a further capsule entry. Entries without a
  // signed image are passed over, and the first match ends the search.
  while (!EFI_ERROR(GetNextCapsuleHob(nullptr, &hob))) {
    const auto *capsule = static_cast<const EFI_HOB_UEFI_CAPSULE *>(hob);
    UINT64 imageSize = 0;
    const UINT8 *image = SignedImageIn(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(capsule->BaseAddress)),
                                       capsule->Length, wrapper, &imageSize);
    if (image == nullptr) continue;
    *Image = const_cast<UINT8 *>(image);
    *Size = imageSize;
    return;
  }
}
