/*
 * Emulates a banked fan controller and a small board register file, and offers each as a protocol
 * on a handle of its own. Register writes land in one shared global and are also recorded in a
 * ring. A write that completes a curve, or sets a start duty of 0xFF, makes the connected fans
 * settle: the curve registers and the present temperature give a duty, which becomes an rpm in the
 * monitor's values. The direct setters further down change the same state without tracing or
 * settling. The two start functions fill the state before they install anything.
 */
#include "board/base/fans/fan_controller.h"

#include "board/base/sensors/board_monitor.h"
#include "protocols/fan_control.h"
#include "runtime/services.h"

// The monitor driver is a separate stand-in; without it the fans have nowhere to show their speed.
namespace board::sensors {
MonitorValues &Values() __attribute__((weak));
}

namespace board::fans {
namespace {

constexpr UINT32 kBanks = 3;
constexpr UINT8 kRegLatch = 0x0A;
constexpr UINT8 kLatchBit = 0x80;
// Each header's block is 8 registers long, so header 1 has its control at 0x60, header 2 at 0x68
// and header 4 at 0x78.
constexpr UINT8 kRegControl = 0x60;  // + 8k, bank 0
constexpr UINT8 kRegStartTemperature = 0x61;
constexpr UINT8 kRegFullTemperature = 0x62;
constexpr UINT8 kRegStartDuty = 0x63;
constexpr UINT8 kRegSlope = 0x64;
constexpr UINT8 kRegSegment2Temperature = 0x10;  // + 16k, bank 2
constexpr UINT8 kRegSegment2Delta = 0x11;
constexpr UINT8 kAutomatic = 0x80;
constexpr UINT8 kSegmentEnabled = 0x80;
constexpr UINT8 kSevenBits = 0x7F;
constexpr INT32 kFullDuty = 255;
constexpr INT32 kEighths = 8;
// Full-speed rpm of the board's fans (CPU FAN, CHA1 FAN; CHA2 and CHA3 are empty).
constexpr INT32 kDefaultFullSpeed[kFanHeaders] = {2200, 1650, 0, 0};

struct Controller {
  UINT8 Registers[kBanks][256];
  RegisterWrite Trace[kWriteTraceLength];
  size_t TraceCount;  // total writes; the trace keeps the last kWriteTraceLength
  INT32 FullSpeed[kFanHeaders];
};
Controller gController;

// The board register file.
constexpr size_t kBoardRegisterCount = 2;
struct BoardRegister {
  UINT32 Register;
  UINT8 Value;
};
BoardRegister gBoardRegisters[kBoardRegisterCount];
constexpr UINT8 kCpuFanOffset = 0;
constexpr UINT8 kPlatformType = 1;  // the data-fabric DRAM readouts

// Reads the low seven bits as two's complement and ignores bit 7, which the second segment uses as
// its enable flag. 0x08 gives 8, and 0x7C gives 124 - 128 = -4.
INT32 SignedSevenBits(UINT8 value) {
  const INT32 v = value & kSevenBits;
  return v >= 0x40 ? v - 0x80 : v;
}

INT32 ClampDuty(INT32 duty) {
  return duty < 0 ? 0 : (duty > kFullDuty ? kFullDuty : duty);
}

// Each connected fan takes the speed its curve gives at the temperature its header follows.
void SettleFans() {
  // The weak declaration leaves this address null when no monitor is linked in, so the test must
  // come before the call.
  if (&sensors::Values == nullptr) return;
  sensors::MonitorValues &values = sensors::Values();
  for (UINT32 header = 1; header <= kFanHeaders; ++header) {
    const INT32 full = gController.FullSpeed[header - 1];
    // A header without a fan is skipped, so its reading stays whatever the monitor holds.
    if (full == 0) continue;
    const INT32 tenths = header == 1 ? values.CpuTemperatureTenths : values.BoardTemperatureTenths;
    // The product comes before the division, since duty / 255 alone would be 0 for every duty
    // below full. A 2200 rpm fan at duty 128 shows 2200 * 128 / 255 = 1104 rpm.
    values.FanRpm[header - 1] = full * static_cast<INT32>(HeaderDuty(header, tenths / 10)) / kFullDuty;
  }
}

EFI_STATUS EFIAPI ReadRegister(UINT8 bank, UINT8 reg, UINT8 *value) {
  if (bank >= kBanks || value == nullptr) return EFI_INVALID_PARAMETER;
  *value = gController.Registers[bank][reg];
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI WriteRegister(UINT8 bank, UINT8 reg, UINT8 value) {
  if (bank >= kBanks) return EFI_INVALID_PARAMETER;
  // The old value has to be read before the store, because the latch test below looks for a change
  // from 1 to 0. The store in turn comes before settling, so the fans see the new value.
  const UINT8 old = gController.Registers[bank][reg];
  gController.Registers[bank][reg] = value;
  gController.Trace[gController.TraceCount++ % kWriteTraceLength] = RegisterWrite{bank, reg, value};
  // The curve takes effect when the latch bit falls; a full-speed header needs no latch.
  const bool latched = bank == 0 && reg == kRegLatch && (old & kLatchBit) != 0 && (value & kLatchBit) == 0;
  // Matches the start-duty register of each header: 0x63, 0x6B, 0x73 and 0x7B.
  const bool fullSpeed = bank == 0 && reg >= kRegStartDuty && reg < kRegStartDuty + 8 * kFanHeaders &&
                         (reg - kRegStartDuty) % 8 == 0 && value == 0xFF;
  if (latched || fullSpeed) SettleFans();
  return EFI_SUCCESS;
}

// Fills the four leading slots of the protocol, so that a caller gets an error status instead of
// jumping through a null pointer.
EFI_STATUS EFIAPI NotOffered() {
  return EFI_UNSUPPORTED;
}

FAN_CONTROL_PROTOCOL gFanControl = {{NotOffered, NotOffered, NotOffered, NotOffered}, ReadRegister, WriteRegister};

BoardRegister *FindBoardRegister(UINT32 reg) {
  for (BoardRegister &r : gBoardRegisters) {
    if (r.Register == reg) return &r;
  }
  return nullptr;
}

EFI_STATUS EFIAPI BoardWrite(BOARD_REGISTER_PROTOCOL *, UINT32 reg, UINT8 value) {
  BoardRegister *r = FindBoardRegister(reg);
  if (r == nullptr) return EFI_NOT_FOUND;
  r->Value = value;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI BoardRead(BOARD_REGISTER_PROTOCOL *, UINT32 reg, UINT8 *value) {
  const BoardRegister *r = FindBoardRegister(reg);
  // A null result pointer gives the same status as an unknown register.
  if (r == nullptr || value == nullptr) return EFI_NOT_FOUND;
  *value = r->Value;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI BoardOther(BOARD_REGISTER_PROTOCOL *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI BoardOpen(BOARD_REGISTER_PROTOCOL *, BOARD_REGISTER_ACCESS *access) {
  if (access == nullptr) return EFI_INVALID_PARAMETER;
  access->RegisterCount = kBoardRegisterCount;
  return EFI_SUCCESS;
}
BOARD_REGISTER_PROTOCOL gBoardRegisterProtocol = {BoardWrite, BoardRead, {BoardOther, BoardOther}, BoardOpen};

// The null handle asks the firmware to create a new one. The firmware keeps the interface pointer,
// so the interface must outlive the call; both callers pass globals.
EFI_STATUS InstallOnNewHandle(const EFI_GUID &guid, VOID *interface) {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&guid), EFI_NATIVE_INTERFACE, interface);
}

}  // namespace

UINT8 ControllerRegister(UINT8 bank, UINT8 reg) {
  return bank < kBanks ? gController.Registers[bank][reg] : 0;
}

// Stores the byte without a trace entry and without settling the fans, unlike WriteRegister. Fan
// readings follow at the next settling write.
void SetControllerRegister(UINT8 bank, UINT8 reg, UINT8 value) {
  if (bank < kBanks) gController.Registers[bank][reg] = value;
}

size_t WriteTrace(RegisterWrite *out, size_t capacity) {
  const size_t kept = gController.TraceCount < kWriteTraceLength ? gController.TraceCount : kWriteTraceLength;
  // Number of the oldest write still kept. After 70 writes, 64 are kept and first is 6, so the
  // copy starts at slot 6 and wraps round to slot 5. A capacity below the kept count yields the
  // oldest writes, not the newest.
  const size_t first = gController.TraceCount - kept;
  size_t n = 0;
  for (; n < kept && n < capacity; ++n) out[n] = gController.Trace[(first + n) % kWriteTraceLength];
  return n;
}

void ClearWriteTrace() {
  // The old entries stay in the array, but a count of 0 makes them unreachable.
  gController.TraceCount = 0;
}

// Works out the duty from the registers as they stand, latched or not. The checks run in order:
// full-speed override, stop temperature, flat part below the start, full duty from the upper
// temperature on, then the sloped part between them. A header outside 1..4 gives 0.
UINT32 HeaderDuty(UINT32 header, INT32 temperature) {
  if (header < 1 || header > kFanHeaders) return 0;
  const UINT8 *bank0 = gController.Registers[0];
  const UINT8 *bank2 = gController.Registers[2];
  const UINT32 k = header - 1;
  const UINT8 control = bank0[kRegControl + 8 * k];
  const INT32 start = bank0[kRegStartTemperature + 8 * k];
  const INT32 full = bank0[kRegFullTemperature + 8 * k];
  const INT32 startDuty = bank0[kRegStartDuty + 8 * k];
  if (startDuty == kFullDuty) return kFullDuty;
  // In manual mode with the fan off, the control register holds the temperature below which it stops.
  if (control != kAutomatic && temperature < control) return 0;
  if (temperature < start) return static_cast<UINT32>(startDuty);
  if (temperature >= full) return kFullDuty;
  // The slope is in eighths of a duty step per degree, and the division truncates. With start duty
  // 100 at 40 degrees and slope 16, 50 degrees gives 100 + 16 * 10 / 8 = 120.
  INT32 duty = startDuty + (bank0[kRegSlope + 8 * k] & kSevenBits) * (temperature - start) / kEighths;
  const UINT8 delta = bank2[kRegSegment2Delta + 16 * k];
  const INT32 bend = bank2[kRegSegment2Temperature + 16 * k];
  // Past the bend the signed delta is added to the first slope rather than replacing it.
  // Continuing the example, a bend at 45 and a delta byte of 0x88 add 8 * 5 / 8 = 5, for a duty of
  // 125.
  if ((delta & kSegmentEnabled) != 0 && temperature > bend) {
    duty += SignedSevenBits(delta) * (temperature - bend) / kEighths;
  }
  // A steep slope can pass 255 and a negative delta can go below 0, which the unsigned result
  // would turn into a huge duty.
  return static_cast<UINT32>(ClampDuty(duty));
}

void SetFanFullSpeed(UINT32 header, INT32 rpm) {
  if (header >= 1 && header <= kFanHeaders) gController.FullSpeed[header - 1] = rpm;
}

void SetBoardRegister(UINT32 reg, UINT8 value) {
  if (BoardRegister *r = FindBoardRegister(reg)) r->Value = value;
}

EFI_STATUS StartFanController() {
  // This clears the full speeds too, so the defaults are loaded after it. Both must precede the
  // install, which can trigger code that uses the controller at once.
  gController = Controller{};
  for (UINT32 header = 0; header < kFanHeaders; ++header) gController.FullSpeed[header] = kDefaultFullSpeed[header];
  return InstallOnNewHandle(gFanControlProtocolGuid, &gFanControl);
}

EFI_STATUS StartBoardRegisters() {
  gBoardRegisters[0] = BoardRegister{kBoardRegisterCpuFanOffset, kCpuFanOffset};
  gBoardRegisters[1] = BoardRegister{kBoardRegisterPlatformType, kPlatformType};
  return InstallOnNewHandle(gBoardRegisterProtocolGuid, &gBoardRegisterProtocol);
}

}  // namespace board::fans
