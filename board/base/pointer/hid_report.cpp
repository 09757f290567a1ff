// The report descriptor is a stream of short items (a prefix byte with size, type and tag, then 0, 1, 2 or 4 data
// bytes) and long items that no pointer needs. Only the state that places X, Y, the wheel and three buttons is kept.
#include "board/base/pointer/hid_report.h"

namespace board::pointer {
namespace {

constexpr UINT8 kLongItemPrefix = 0xFE;

enum ItemType : UINT8 { kMain = 0, kGlobal = 1, kLocal = 2 };

constexpr UINT8 kMainInput = 0x8;
constexpr UINT8 kMainCollection = 0xA;
constexpr UINT8 kMainEndCollection = 0xC;
constexpr UINT8 kGlobalUsagePage = 0x0;
constexpr UINT8 kGlobalLogicalMinimum = 0x1;
constexpr UINT8 kGlobalLogicalMaximum = 0x2;
constexpr UINT8 kGlobalReportSize = 0x7;
constexpr UINT8 kGlobalReportId = 0x8;
constexpr UINT8 kGlobalReportCount = 0x9;
constexpr UINT8 kGlobalPush = 0xA;
constexpr UINT8 kGlobalPop = 0xB;
constexpr UINT8 kLocalUsage = 0x0;
constexpr UINT8 kLocalUsageMinimum = 0x1;
constexpr UINT8 kLocalUsageMaximum = 0x2;

// Input item flags.
constexpr UINT32 kInputConstant = 1u << 0;
constexpr UINT32 kInputVariable = 1u << 1;
constexpr UINT32 kInputRelative = 1u << 2;

constexpr UINT16 kPageGenericDesktop = 0x01;
constexpr UINT16 kPageButton = 0x09;
constexpr UINT16 kUsageX = 0x30;
constexpr UINT16 kUsageY = 0x31;
constexpr UINT16 kUsageWheel = 0x38;

// Limits well above any real pointer; a descriptor beyond them is refused rather than half understood.
constexpr UINT32 kMaxFieldBits = 32;
constexpr UINT32 kMaxReportBits = 512 * 8;
constexpr UINT32 kMaxReportCount = 512;
constexpr size_t kMaxUsages = 16;
constexpr size_t kMaxGlobalDepth = 4;
constexpr size_t kMaxCollectionDepth = 16;
constexpr size_t kMaxReports = 16;

struct GlobalState {
  UINT16 UsagePage = 0;
  INT32 LogicalMinimum = 0;
  INT32 LogicalMaximum = 0;
  UINT32 LogicalMinimumSize = 0;  // data bytes of the item, to undo a sign extension the device did not mean
  UINT32 LogicalMaximumSize = 0;
  UINT32 ReportSize = 0;
  UINT32 ReportCount = 0;
  UINT8 ReportId = 0;
};

// A usage as written: with a 4-byte item the page is in the high half; otherwise the page in force at the main item
// applies.
struct Usage {
  UINT32 Value;
  bool HasPage;
};

struct LocalState {
  Usage Usages[kMaxUsages];
  size_t UsageCount = 0;
  Usage Minimum{0, false};
  Usage Maximum{0, false};
  bool HasMinimum = false;
  bool HasMaximum = false;
};

struct ReportInProgress {
  UINT8 Id = 0;
  UINT32 Bits = 0;  // of input data placed so far
  PointerReportLayout Layout;
};

UINT32 UnsignedData(std::span<const UINT8> data) {
  UINT32 value = 0;
  for (size_t i = 0; i < data.size(); ++i) value |= UINT32{data[i]} << (8 * i);
  return value;
}

INT32 SignedData(std::span<const UINT8> data) {
  const UINT32 value = UnsignedData(data);
  if (data.empty() || data.size() >= 4) return static_cast<INT32>(value);
  const UINT32 signBit = 1u << (8 * data.size() - 1);
  return static_cast<INT32>((value ^ signBit) - signBit);
}

UINT32 FullUsage(const Usage &usage, UINT16 page) {
  return usage.HasPage ? usage.Value : (UINT32{page} << 16) | (usage.Value & 0xFFFF);
}

class DescriptorParser {
 public:
  bool Parse(std::span<const UINT8> descriptor) {
    size_t at = 0;
    while (at < descriptor.size()) {
      const UINT8 prefix = descriptor[at++];
      if (prefix == kLongItemPrefix) {
        // Long items: a size byte and a tag byte, then the data. Nothing of a pointer lives in them.
        if (at + 2 > descriptor.size()) return false;
        const size_t size = descriptor[at];
        at += 2;
        if (size > descriptor.size() - at) return false;
        at += size;
        continue;
      }
      static constexpr size_t kDataSizes[4] = {0, 1, 2, 4};
      const size_t size = kDataSizes[prefix & 0x3];
      if (size > descriptor.size() - at) return false;
      const std::span<const UINT8> data = descriptor.subspan(at, size);
      at += size;
      const UINT8 type = (prefix >> 2) & 0x3;
      const UINT8 tag = prefix >> 4;
      const bool ok = type == kMain     ? MainItem(tag, data)
                      : type == kGlobal ? GlobalItem(tag, data)
                      : type == kLocal  ? LocalItem(tag, data)
                                        : true;
      if (!ok) return false;
    }
    return true;
  }

  std::optional<PointerReportLayout> Result() const {
    for (size_t i = 0; i < reportCount_; ++i) {
      const PointerReportLayout &layout = reports_[i].Layout;
      if (!layout.X.Present || !layout.Y.Present) continue;
      // An absolute axis without a range cannot be scaled to the screen.
      if (!layout.X.Relative && layout.X.LogicalMaximum <= layout.X.LogicalMinimum) continue;
      if (!layout.Y.Relative && layout.Y.LogicalMaximum <= layout.Y.LogicalMinimum) continue;
      return layout;
    }
    return std::nullopt;
  }

 private:
  bool MainItem(UINT8 tag, std::span<const UINT8> data) {
    bool ok = true;
    if (tag == kMainInput) {
      ok = InputItem(UnsignedData(data));
    } else if (tag == kMainCollection) {
      ok = ++collectionDepth_ <= kMaxCollectionDepth;
    } else if (tag == kMainEndCollection) {
      ok = collectionDepth_ > 0;
      if (ok) --collectionDepth_;
    }
    local_ = LocalState{};  // local items apply to one main item only
    return ok;
  }

  bool GlobalItem(UINT8 tag, std::span<const UINT8> data) {
    switch (tag) {
      case kGlobalUsagePage:
        global_.UsagePage = static_cast<UINT16>(UnsignedData(data));
        return true;
      case kGlobalLogicalMinimum:
        global_.LogicalMinimum = SignedData(data);
        global_.LogicalMinimumSize = static_cast<UINT32>(data.size());
        return true;
      case kGlobalLogicalMaximum:
        global_.LogicalMaximum = SignedData(data);
        global_.LogicalMaximumSize = static_cast<UINT32>(data.size());
        return true;
      case kGlobalReportSize:
        global_.ReportSize = UnsignedData(data);
        return global_.ReportSize <= kMaxFieldBits;
      case kGlobalReportCount:
        global_.ReportCount = UnsignedData(data);
        return global_.ReportCount <= kMaxReportCount;
      case kGlobalReportId:
        global_.ReportId = static_cast<UINT8>(UnsignedData(data));
        hasReportIds_ = true;
        return data.size() == 1 && global_.ReportId != 0;  // id 0 is reserved
      case kGlobalPush:
        if (stackDepth_ == kMaxGlobalDepth) return false;
        stack_[stackDepth_++] = global_;
        return true;
      case kGlobalPop:
        if (stackDepth_ == 0) return false;
        global_ = stack_[--stackDepth_];
        return true;
      default:
        return true;
    }
  }

  bool LocalItem(UINT8 tag, std::span<const UINT8> data) {
    const Usage usage{UnsignedData(data), data.size() == 4};
    if (tag == kLocalUsage) {
      if (local_.UsageCount < kMaxUsages) local_.Usages[local_.UsageCount++] = usage;
    } else if (tag == kLocalUsageMinimum) {
      local_.Minimum = usage;
      local_.HasMinimum = true;
    } else if (tag == kLocalUsageMaximum) {
      local_.Maximum = usage;
      local_.HasMaximum = true;
    }
    return true;
  }

  ReportInProgress *Report(UINT8 id) {
    for (size_t i = 0; i < reportCount_; ++i) {
      if (reports_[i].Id == id) return &reports_[i];
    }
    if (reportCount_ == kMaxReports) return nullptr;
    ReportInProgress &report = reports_[reportCount_++];
    report.Id = id;
    return &report;
  }

  // The usage of the index-th value of the current main item, or 0 when it has none.
  UINT32 UsageOf(UINT32 index) const {
    if (local_.UsageCount > 0) {
      const size_t i = index < local_.UsageCount ? index : local_.UsageCount - 1;  // the last one repeats
      return FullUsage(local_.Usages[i], global_.UsagePage);
    }
    if (local_.HasMinimum && local_.HasMaximum) {
      const UINT32 minimum = FullUsage(local_.Minimum, global_.UsagePage);
      const UINT32 maximum = FullUsage(local_.Maximum, global_.UsagePage);
      if (maximum >= minimum && index <= maximum - minimum) return minimum + index;
    }
    return 0;
  }

  HidField Field(UINT32 bitOffset, UINT32 flags) const {
    HidField field;
    field.Present = true;
    field.BitOffset = bitOffset;
    field.BitSize = global_.ReportSize;
    field.LogicalMinimum = global_.LogicalMinimum;
    field.LogicalMaximum = global_.LogicalMaximum;
    // "0 to 255" written in one byte reads as 0 to -1 when taken as signed, as many devices write it.
    if (field.LogicalMaximum < field.LogicalMinimum && global_.LogicalMaximumSize > 0 &&
        global_.LogicalMaximumSize < 4) {
      field.LogicalMaximum = static_cast<INT32>(static_cast<UINT32>(field.LogicalMaximum) &
                                                ((1u << (8 * global_.LogicalMaximumSize)) - 1));
    }
    field.Relative = (flags & kInputRelative) != 0;
    return field;
  }

  void Place(PointerReportLayout &layout, UINT32 usage, const HidField &field) {
    const UINT16 page = static_cast<UINT16>(usage >> 16);
    const UINT16 id = static_cast<UINT16>(usage);
    HidField *slot = nullptr;
    if (page == kPageGenericDesktop && id == kUsageX) slot = &layout.X;
    if (page == kPageGenericDesktop && id == kUsageY) slot = &layout.Y;
    if (page == kPageGenericDesktop && id == kUsageWheel) slot = &layout.Wheel;
    if (page == kPageButton && id >= 1 && id <= kPointerButtons) slot = &layout.Buttons[id - 1];
    if (slot != nullptr && !slot->Present && field.BitSize > 0) *slot = field;
  }

  bool InputItem(UINT32 flags) {
    ReportInProgress *report = Report(global_.ReportId);
    if (report == nullptr) return false;
    const UINT32 bits = global_.ReportSize * global_.ReportCount;
    if (bits > kMaxReportBits - report->Bits) return false;
    // Constants are padding; arrays list pressed usages by index, which no pointer axis or button here uses.
    if ((flags & kInputConstant) == 0 && (flags & kInputVariable) != 0) {
      for (UINT32 i = 0; i < global_.ReportCount; ++i) {
        Place(report->Layout, UsageOf(i), Field(report->Bits + i * global_.ReportSize, flags));
      }
    }
    report->Layout.HasReportId = hasReportIds_;
    report->Layout.ReportId = report->Id;
    report->Bits += bits;
    return true;
  }

  GlobalState global_;
  GlobalState stack_[kMaxGlobalDepth];
  size_t stackDepth_ = 0;
  LocalState local_;
  size_t collectionDepth_ = 0;
  bool hasReportIds_ = false;
  ReportInProgress reports_[kMaxReports];
  size_t reportCount_ = 0;
};

// The bits of one field, little-endian across bytes; false when the report ends inside it.
bool ExtractBits(std::span<const UINT8> data, const HidField &field, UINT32 *out) {
  if (field.BitSize == 0 || field.BitSize > kMaxFieldBits) return false;
  const UINT64 end = UINT64{field.BitOffset} + field.BitSize;
  if (end > UINT64{data.size()} * 8) return false;
  UINT64 value = 0;
  for (UINT32 bit = 0; bit < field.BitSize; ++bit) {
    const UINT32 at = field.BitOffset + bit;
    value |= UINT64{(data[at / 8] >> (at % 8)) & 1u} << bit;
  }
  *out = static_cast<UINT32>(value);
  return true;
}

INT32 FieldValue(const HidField &field, UINT32 raw) {
  if (field.LogicalMinimum >= 0 || field.BitSize >= 32) return static_cast<INT32>(raw);
  const UINT32 signBit = 1u << (field.BitSize - 1);
  return static_cast<INT32>((raw ^ signBit) - signBit);
}

INT32 Clamp(INT32 value, INT32 low, INT32 high) {
  return value < low ? low : value > high ? high : value;
}

bool ReadAxis(std::span<const UINT8> data, const HidField &field, INT32 *out) {
  UINT32 raw = 0;
  if (!ExtractBits(data, field, &raw)) return false;
  const INT32 value = FieldValue(field, raw);
  *out = field.Relative ? value : Clamp(value, field.LogicalMinimum, field.LogicalMaximum);
  return true;
}

}  // namespace

PointerReportLayout BootMouseLayout() {
  PointerReportLayout layout;
  for (UINT32 i = 0; i < kPointerButtons; ++i) layout.Buttons[i] = HidField{true, i, 1, 0, 1, false};
  layout.X = HidField{true, 8, 8, -127, 127, true};
  layout.Y = HidField{true, 16, 8, -127, 127, true};
  layout.Wheel = HidField{true, 24, 8, -127, 127, true};
  return layout;
}

std::optional<PointerReportLayout> ParsePointerReportDescriptor(std::span<const UINT8> descriptor) {
  DescriptorParser parser;
  if (!parser.Parse(descriptor)) return std::nullopt;
  return parser.Result();
}

std::optional<PointerReport> DecodePointerReport(const PointerReportLayout &layout, std::span<const UINT8> report) {
  std::span<const UINT8> data = report;
  if (layout.HasReportId) {
    if (data.empty() || data[0] != layout.ReportId) return std::nullopt;
    data = data.subspan(1);
  }
  PointerReport decoded;
  if (!ReadAxis(data, layout.X, &decoded.X) || !ReadAxis(data, layout.Y, &decoded.Y)) return std::nullopt;
  for (UINT32 i = 0; i < kPointerButtons; ++i) {
    if (!layout.Buttons[i].Present) continue;
    UINT32 pressed = 0;
    if (!ExtractBits(data, layout.Buttons[i], &pressed)) return std::nullopt;
    if (pressed != 0) decoded.Buttons |= 1u << i;
  }
  // Only a relative wheel counts notches; a wheel the report leaves out did not turn.
  if (layout.Wheel.Present && layout.Wheel.Relative) {
    INT32 wheel = 0;
    if (ReadAxis(data, layout.Wheel, &wheel)) decoded.Wheel = wheel;
  }
  return decoded;
}

}  // namespace board::pointer
