// HID reports of pointing devices: the layout of a mouse's or tablet's input report, read from the device's report
// descriptor (or the fixed boot-protocol layout), and the decoding of one report with that layout. Both work over
// bytes that come from a USB device, so every length and field is checked against what was received.
#pragma once

#include <optional>
#include <span>

#include "uefi/base.h"

namespace board::pointer {

// One value in a report: where it lies, how wide it is and the range the device gives for it.
struct HidField {
  bool Present = false;
  UINT32 BitOffset = 0;  // from the start of the report's data, after a report id
  UINT32 BitSize = 0;    // 1 to 32
  INT32 LogicalMinimum = 0;
  INT32 LogicalMaximum = 0;
  bool Relative = false;
};

inline constexpr UINT32 kPointerButtons = 3;  // left, right, third: what the setup distinguishes

// What a pointer's input report holds, for the one report (by id) that carries X and Y.
struct PointerReportLayout {
  bool HasReportId = false;  // each report then starts with its id byte
  UINT8 ReportId = 0;
  HidField X;
  HidField Y;
  HidField Wheel;
  HidField Buttons[kPointerButtons];
  bool Absolute() const { return !X.Relative; }
};

// The report of a boot-protocol mouse: buttons in the first byte, X, Y and (if sent) the wheel as signed bytes.
PointerReportLayout BootMouseLayout();

// The layout of the first input report that has both X and Y on the generic desktop page; none when the descriptor
// is malformed, exceeds the parser's limits or describes no pointer.
std::optional<PointerReportLayout> ParsePointerReportDescriptor(std::span<const UINT8> descriptor);

// One decoded report. For a relative pointer X and Y are motion in counts; for an absolute one they are the position
// in the layout's logical range, clamped to it.
struct PointerReport {
  INT32 X = 0;
  INT32 Y = 0;
  INT32 Wheel = 0;     // notches, up (away from the user) positive
  UINT32 Buttons = 0;  // bit 0 left, bit 1 right, bit 2 third
};

inline constexpr UINT32 kButtonLeftBit = 1u << 0;
inline constexpr UINT32 kButtonRightBit = 1u << 1;
inline constexpr UINT32 kButtonThirdBit = 1u << 2;

// None when the report is of another id or too short for its buttons, X and Y; a wheel beyond the received bytes
// reads 0 (boot-protocol mice may send three bytes).
std::optional<PointerReport> DecodePointerReport(const PointerReportLayout &layout, std::span<const UINT8> report);

}  // namespace board::pointer
