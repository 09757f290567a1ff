/*
 * Turns a question id from the DRAM pages into cell text, read live from the memory controllers or
 * from the voltage rail protocols. IsDramReadoutItem recognises the id, tells the caller which
 * kind of cell it gets, and records in gChannelA and gChannelB which channels hold memory.
 * GetDramReadoutText relies on those flags, so without an earlier IsDramReadoutItem call the
 * timing cells stay empty. The platform type picks the route: type 1 selects a controller and
 * reads the fabric function 2 registers, types 2 and 3 go through the system-management index/data
 * pair.
 */
#include "gui/frontend/fans/dram_readouts.h"

#include <cstdarg>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "protocols/board_readouts.h"
#include "protocols/board_sensors.h"
#include "protocols/fan_control.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"

namespace {

// The PCI configuration window: bus 0, device 0x18 (the data fabric) functions 1 and 2, and the
// system-management index/data pair of 00:00.0.
constexpr UINT64 kFabricFunction1 = 0xF80C1000;
constexpr UINT64 kFabricFunction2 = 0xF80C2000;
constexpr UINT64 kSmnIndex = 0xF80000B8;
constexpr UINT64 kSmnData = 0xF80000BC;

constexpr UINT32 kRegControllerSelect = 0x10C;  // function 1
constexpr UINT32 kControllerSelectMask = 0x7;
constexpr UINT32 kRegChipSelectA = 0x40;  // function 2: non-zero when the controller has memory
constexpr UINT32 kRegChipSelectB = 0x48;
constexpr UINT32 kRegIndirectIndex = 0x98;  // function 2
constexpr UINT32 kRegIndirectData = 0x9C;
constexpr UINT32 kIndirectDone = 1u << 31;
// The controller answers an indirect read within microseconds; a stuck one leaves the cell empty.
constexpr UINT32 kIndirectPolls = 1000;

constexpr UINT32 kPlatform2ChannelA = 0x150000;
constexpr UINT32 kPlatform3ChannelA = 0x50000;
constexpr UINT32 kPresenceOffset = 0x200;
constexpr UINT32 kPresenceMask = 0x7F;

constexpr UINT8 kPlatformIdMask = 0x0F;

// These ids need more than a plain shift and mask. The first is a single bit shown as 1 or 2; the
// two split fields keep both channels' values in one register.
constexpr UINT16 kPromptBitPlusOne = 2049;
constexpr UINT16 kPromptSplitField11 = 2015;  // channel B in the upper half
constexpr UINT16 kPromptSplitField8 = 2173;   // channel B one byte up
// A marker, not a shift count. Platform1Text has to test for it before shifting, since shifting a
// 32-bit value by 255 is undefined.
constexpr UINT32 kSpecialShift = 0xFF;

// One readout: the value shown is (register >> Shift) & Mask, so Mask is written for the field
// after it has been moved down to bit 0. In the indirect table Register holds the index to send
// out, not an offset.
struct DramField {
  UINT16 Prompt;
  UINT32 Register;
  UINT32 Mask;
  UINT32 Shift;
};

constexpr DramField kPlatform1Direct[] = {
    {2003, 0x200, 0x1F, 0},
    {2005, 0x200, 0x1F, 8},
    {2007, 0x200, 0x1F, 16},
    {2009, 0x200, 0x3F, 24},
    {kPromptBitPlusOne, 0x94, 0x1, 20},
    {2011, 0x204, 0x7F, 0},
    {2088, 0x204, 0xF, 24},
    {2090, 0x204, 0xF, 8},
    {2096, 0x204, 0xF, 12},
    {2013, 0x20C, 0xF, 8},
    {2098, 0x20C, 0xF, 12},
    {2086, 0x20C, 0x1F, 0},
    {2092, 0x22C, 0x1F, 0},
    {2094, 0x204, 0x3F, 16},
    {kPromptSplitField11, 0x2A0, 0x7FF, kSpecialShift},
    {2108, 0x218, 0x3, 30},
    {2110, 0x218, 0xF, 24},
    {2112, 0x218, 0xF, 16},
    {2114, 0x218, 0xF, 8},
    {2116, 0x218, 0xF, 0},
    {2118, 0x21C, 0xF, 28},
    {2120, 0x21C, 0xF, 24},
    {2122, 0x21C, 0x1F, 16},
    {2124, 0x21C, 0x1F, 8},
    {2151, 0x214, 0xF, 16},
    {2153, 0x214, 0xF, 8},
    {2155, 0x214, 0xF, 0},
    {2157, 0x20C, 0x7FF, 20},
    {2149, 0x94, 0x1, 15},
    {2159, 0x208, 0x3FF, 20},
    {2161, 0x208, 0xFFFF, 0},
    {2163, 0x220, 0x3F, 8},
    {2165, 0x220, 0xF, 0},
    {2167, 0x224, 0xFF, 24},
    {2169, 0x224, 0xF, 8},
    {2171, 0x224, 0x1F, 0},
    {kPromptSplitField8, 0x228, 0xFF, kSpecialShift},
    {2177, 0x22C, 0xFF, 24},
};
static_assert(sizeof(kPlatform1Direct) / sizeof(kPlatform1Direct[0]) == 38);

constexpr DramField kPlatform1Indirect[] = {
    {2051, 0x3041, 0x3F, 0},  {2052, 0x209041, 0x3F, 0}, {2053, 0x4041, 0x3F, 0}, {2054, 0x102041, 0x3F, 0},
    {2055, 0x10041, 0x7F, 0}, {2056, 0x18041, 0x7F, 0},  {2057, 0x1B04D, 0xF, 0},
};

constexpr DramField kPlatform23[] = {
    {2003, 0x204, 0x3F, 0},  {2007, 0x208, 0x3F, 16}, {2009, 0x204, 0x7F, 8},   {2126, 0x204, 0x3F, 16},
    {2128, 0x204, 0x3F, 24}, {2096, 0x20C, 0x1F, 8},  {2090, 0x20C, 0x1F, 0},   {2179, 0x208, 0xFF, 0},
    {2181, 0x20C, 0x1F, 0},  {2183, 0x20C, 0x1F, 8},  {2185, 0x210, 0x7F, 0},   {2187, 0x214, 0x1F, 8},
    {2189, 0x214, 0x7F, 16}, {2191, 0x218, 0x7F, 0},  {2193, 0x21C, 0xFFF, 20}, {2195, 0x220, 0xF, 24},
    {2197, 0x224, 0xF, 24},  {2199, 0x260, 0x7FF, 0}, {2201, 0x260, 0x7FF, 11}, {2203, 0x260, 0x3FF, 22},
    {2205, 0x214, 0x3F, 0},  {2207, 0x20C, 0x1F, 24}, {2209, 0x228, 0x1F, 8},   {2211, 0x228, 0xF, 0},
    {2213, 0x224, 0xF, 16},  {2215, 0x224, 0xF, 8},   {2217, 0x224, 0xF, 0},    {2219, 0x220, 0xF, 16},
    {2221, 0x220, 0xF, 8},   {2223, 0x220, 0xF, 0},   {2225, 0x254, 0x1F, 24},
};
static_assert(sizeof(kPlatform23) / sizeof(kPlatform23[0]) == 31);

// A rail of the DRAM pages and the protocol whose first operation reads it.
struct VoltageRail {
  UINT64 Present;
  UINT64 Reserved;
  UINT16 Tag;
  UINT16 Prompt;
  EFI_GUID Protocol;
  UINT32 End;
};
static_assert(sizeof(VoltageRail) == 40 && offsetof(VoltageRail, Protocol) == 20 && offsetof(VoltageRail, End) == 36);

// FindRail walks this table until Present is 0, so the empty last row must stay last.
constexpr VoltageRail kVoltageRails[] = {
    {1, 0, 0, 1835, gRailVddioMemGuid, 0},
    {1, 0, 1, 1861, gRailVttMemGuid, 0},
    {1, 0, 2, 1934, gHwMonitorExtraProtocolGuid, 0},
    {1, 0, 3, 1937, gRailVppMemGuid, 0},
    {1, 0, 4, 1940, gRailSocGuid, 0},
    {1, 0, 5, 1943, gRailChipsetGuid, 0},
    {1, 0, 6, 1943, gRailChipsetGuid, 0},
    {1, 0, 7, 1947, gRail1V8Guid, 0},
    {1, 0, 8, 1955, gRail2V5Guid, 0},
    {1, 0, 9, 1957, gRailStandbyGuid, 0},
    {},
};

// Termination and drive-strength texts of the indirect table.
struct ValueText {
  UINT32 Value;
  const CHAR16 *Text;
};
constexpr ValueText kTermination[] = {{0, u"    0"},  {1, u"  120"},  {3, u"   60"}, {7, u"   40"},
                                      {15, u"   30"}, {31, u"   24"}, {63, u"   20"}};
constexpr ValueText kDriveStrength[] = {
    {0, u"    0"},   {1, u"  480"},   {4, u"  240"},   {5, u"  160"},   {12, u"  120"},
    {13, u"   96"},  {15, u"   80"},  {21, u"   68"},  {48, u"   60"},  {49, u" 53.3"},
    {52, u"   48"},  {53, u" 43.6"},  {112, u"   40"}, {113, u" 36.9"}, {116, u" 34.3"},
    {117, u"   32"}, {124, u"   30"}, {125, u" 28.2"}, {127, u" 26.7"},
};
// Ids in these two ranges show a text looked up from the raw code instead of a number. Together
// they cover every row of kPlatform1Indirect; a row added outside them would show the "xxxxx"
// placeholder.
constexpr UINT16 kTerminationFirst = 2051, kTerminationLast = 2054;
constexpr UINT16 kDriveStrengthFirst = 2055, kDriveStrengthLast = 2057;

// Set by IsDramReadoutItem and read when a timing cell is made. Both start false, which leaves
// timing cells empty.
bool gChannelA = false;
bool gChannelB = false;

template <size_t N>
const DramField *FindField(const DramField (&table)[N], UINT16 prompt) {
  for (const DramField &field : table) {
    if (field.Prompt == prompt) return &field;
  }
  return nullptr;
}

// The first match wins. Id 1943 stands in two rows, but both name the same protocol, so the text
// is the same either way.
const VoltageRail *FindRail(UINT16 prompt) {
  for (const VoltageRail *rail = kVoltageRails; rail->Present != 0; ++rail) {
    if (rail->Prompt == prompt) return rail;
  }
  return nullptr;
}

// The board's platform type (1, 2 or 3 pick the timing tables); 0 when the board does not say.
UINT8 PlatformId() {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gBoardRegisterProtocolGuid, nullptr, &interface))) return 0;
  auto *registers = static_cast<BOARD_REGISTER_PROTOCOL *>(interface);
  UINT8 value = 0;
  if (registers->ReadRegister == nullptr ||
      EFI_ERROR(registers->ReadRegister(registers, kBoardRegisterPlatformType, &value))) {
    return 0;
  }
  // Only the low four bits carry the type: a register value of 0x31 gives platform 1.
  return value & kPlatformIdMask;
}

// Points the function 2 registers at one controller and leaves the other bits of the register as
// they were. The number is OR-ed in unmasked, so it must fit in three bits. The selection
// persists, so code that reads function 2 has to select first.
void SelectController(UINT32 controller) {
  UINT32 select = hw::MmioRead32(kFabricFunction1 + kRegControllerSelect) & ~kControllerSelectMask;
  select |= controller;
  hw::MmioWrite32(kFabricFunction1 + kRegControllerSelect, select);
}

bool ControllerHasMemory(UINT32 controller) {
  SelectController(controller);
  return hw::MmioRead32(kFabricFunction2 + kRegChipSelectA) != 0 ||
         hw::MmioRead32(kFabricFunction2 + kRegChipSelectB) != 0;
}

// The address must be written before the data register is read, and nothing else may use the pair
// in between, or the value belongs to another address.
UINT32 ReadSmn(UINT32 address) {
  hw::MmioWrite32(kSmnIndex, address);
  return hw::MmioRead32(kSmnData);
}

// The two platforms use the same pair of blocks in opposite order: channel A is at 0x150000 on
// platform 2 and at 0x50000 on platform 3. A cell other than channel A is taken as channel B.
UINT32 ChannelBlock(UINT8 platform, UINT8 cell) {
  const UINT32 a = platform == 2 ? kPlatform2ChannelA : kPlatform3ChannelA;
  const UINT32 b = platform == 2 ? kPlatform3ChannelA : kPlatform2ChannelA;
  return cell == kDramCellChannelA ? a : b;
}

template <size_t N>
const CHAR16 *MappedText(const ValueText (&table)[N], UINT32 value) {
  for (const ValueText &entry : table) {
    if (entry.Value == value) return entry.Text;
  }
  // A code the table does not list shows the first entry's text, so termination code 2 reads as "
  // 0".
  return table[0].Text;
}

void Format(CHAR16 *text, const CHAR16 *format, ...) {
  va_list args;
  va_start(args, format);
  VSPrint(text, kDramTextChars, format, args);
  va_end(args);
}

// The indirect read: the index goes out, the controller sets bit 31 when the data is ready.
bool ReadIndirect(UINT32 index, UINT32 *value) {
  hw::MmioWrite32(kFabricFunction2 + kRegIndirectIndex, index);
  for (UINT32 poll = 0; poll < kIndirectPolls; ++poll) {
    if ((hw::MmioRead32(kFabricFunction2 + kRegIndirectIndex) & kIndirectDone) != 0) {
      *value = hw::MmioRead32(kFabricFunction2 + kRegIndirectData);
      return true;
    }
    // One microsecond between polls bounds the whole wait at about a millisecond for a controller
    // that does not answer.
    if (gBS != nullptr) gBS->Stall(1);
  }
  return false;
}

// Tries the direct table first and the indirect one second. Each early return leaves the text as
// the empty string the caller allocated.
void Platform1Text(UINT16 prompt, UINT8 cell, CHAR16 *text) {
  const bool present = cell == kDramCellChannelA ? gChannelA : gChannelB;
  if (!present) return;
  // Cell numbers 0 and 1 double as controller numbers. The select is needed on each call because
  // the presence check leaves controller 1 selected.
  SelectController(cell);
  if (const DramField *field = FindField(kPlatform1Direct, prompt)) {
    const UINT32 reg = hw::MmioRead32(kFabricFunction2 + field->Register);
    UINT32 value;
    if (field->Shift == kSpecialShift) {
      // Channel A sits in the low bits and channel B 16 or 8 bits higher. A register value of
      // 0x00500030 for the 11-bit field gives 48 for channel A and 80 for channel B.
      const UINT32 shift = cell == kDramCellChannelA ? 0 : (prompt == kPromptSplitField11 ? 16 : 8);
      value = (reg >> shift) & field->Mask;
    } else {
      value = (reg >> field->Shift) & field->Mask;
    }
    if (prompt == kPromptBitPlusOne) value += 1;
    Format(text, u"%5d", value);
    return;
  }
  const DramField *field = FindField(kPlatform1Indirect, prompt);
  if (field == nullptr) return;
  UINT32 value = 0;
  if (!ReadIndirect(field->Register, &value)) return;
  value &= field->Mask;
  const CHAR16 *mapped = u"xxxxx";
  if (prompt >= kTerminationFirst && prompt <= kTerminationLast) mapped = MappedText(kTermination, value);
  if (prompt >= kDriveStrengthFirst && prompt <= kDriveStrengthLast) mapped = MappedText(kDriveStrength, value);
  Format(text, u"%s", mapped);
}

// There is no controller to select here: the channel is part of the address, as block base plus
// field offset. The platform must be 2 or 3.
void Platform23Text(UINT8 platform, UINT16 prompt, UINT8 cell, CHAR16 *text) {
  const bool present = cell == kDramCellChannelA ? gChannelA : gChannelB;
  const DramField *field = FindField(kPlatform23, prompt);
  if (!present || field == nullptr) return;
  const UINT32 value = (ReadSmn(ChannelBlock(platform, cell) + field->Register) >> field->Shift) & field->Mask;
  Format(text, u"%5d", value);
}

// A missing protocol, a missing read function, a failed read and a true zero all end as 0 and show
// "0.000V".
void RailText(UINT16 prompt, CHAR16 *text) {
  UINT64 millivolts = 0;
  VOID *interface = nullptr;
  const VoltageRail *rail = FindRail(prompt);
  if (rail != nullptr &&
      !EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&rail->Protocol), nullptr, &interface))) {
    auto *reader = static_cast<VOLTAGE_RAIL_PROTOCOL *>(interface);
    if (reader->Read == nullptr || EFI_ERROR(reader->Read(&millivolts))) millivolts = 0;
  }
  if (millivolts == 0) {
    Format(text, u"0.000V");
    return;
  }
  const UINT32 volts = static_cast<UINT32>(millivolts / 1000);
  const UINT32 fraction = static_cast<UINT32>(millivolts % 1000);
  // The fraction needs leading zeros, which plain %d does not give, so they are written into the
  // format by size: 1005 mV becomes "1.005V", 1050 mV "1.050V" and 1205 mV "1.205V".
  if (fraction < 10) {
    Format(text, u"%d.00%1dV", volts, fraction);
  } else if (fraction < 100) {
    Format(text, u"%d.0%2dV", volts, fraction);
  } else {
    Format(text, u"%d.%3dV", volts, fraction);
  }
}

}  // namespace

// Probes the channels on each call, before it knows whether the id is a timing item, so the flags
// are refreshed even for a rail or a foreign id. Timing fields are tried before rails. The count
// is optional and is left untouched when the result is FALSE.
BOOLEAN IsDramReadoutItem(UINT16 promptId, UINT8 *count) {
  const UINT8 platform = PlatformId();
  bool timing = false;
  if (platform == 1) {
    gChannelA = ControllerHasMemory(0);
    gChannelB = ControllerHasMemory(1);
    timing = FindField(kPlatform1Direct, promptId) != nullptr || FindField(kPlatform1Indirect, promptId) != nullptr;
  } else if (platform == 2 || platform == 3) {
    gChannelA = (ReadSmn(ChannelBlock(platform, kDramCellChannelA) + kPresenceOffset) & kPresenceMask) != 0;
    gChannelB = (ReadSmn(ChannelBlock(platform, kDramCellChannelB) + kPresenceOffset) & kPresenceMask) != 0;
    timing = FindField(kPlatform23, promptId) != nullptr;
  }
  if (timing) {
    if (count != nullptr) *count = kDramTimingCellCount;
    return TRUE;
  }
  if (FindRail(promptId) != nullptr) {
    if (count != nullptr) *count = kDramCellRail;
    return TRUE;
  }
  return FALSE;
}

// The caller's pointer must be null or point to a pool block, since it is freed first. If the
// allocation fails it is left null. Because the new buffer is zeroed, an unknown cell, an absent
// channel or an id without a field yields an empty string and still returns success.
EFI_STATUS GetDramReadoutText(UINT16 promptId, UINT8 cell, CHAR16 **text) {
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  FreePoolAndNull(text);
  *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kDramTextChars * sizeof(CHAR16)));
  if (*text == nullptr) return EFI_OUT_OF_RESOURCES;
  if (cell == kDramCellChannelA || cell == kDramCellChannelB) {
    const UINT8 platform = PlatformId();
    if (platform == 1) Platform1Text(promptId, cell, *text);
    if (platform == 2 || platform == 3) Platform23Text(platform, promptId, cell, *text);
  } else if (cell == kDramCellZero) {
    Format(*text, u"%3d", 0);
  } else if (cell == kDramCellRail) {
    RailText(promptId, *text);
  }
  return EFI_SUCCESS;
}

// After this the timing cells are empty again until IsDramReadoutItem has probed the channels.
VOID ResetDramReadouts() {
  gChannelA = false;
  gChannelB = false;
}
