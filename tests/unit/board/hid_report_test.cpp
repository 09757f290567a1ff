// Report descriptors and raw reports of the pointing devices the board drives, as tables of bytes.
#include "board/base/pointer/hid_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace board::pointer {
namespace {

using Bytes = std::vector<UINT8>;

// A tablet like the emulated PC's: three buttons, 15-bit absolute X and Y, a relative wheel.
const Bytes kTablet = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,        // desktop, mouse, application, pointer, physical
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01,        // buttons 1-3, 0..1
    0x95, 0x03, 0x75, 0x01, 0x81, 0x02,                                // 3 x 1 bit, data variable absolute
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01,                                // 5 bits padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F,  // X, Y, 0..0x7FFF
    0x75, 0x10, 0x95, 0x02, 0x81, 0x02,                                // 2 x 16 bits, absolute
    0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06,  // wheel, -127..127, relative
    0xC0, 0xC0};

// A relative mouse: the same buttons, then X, Y and the wheel as signed bytes.
const Bytes kMouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
                      0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
                      0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09,
                      0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};

// A composite device: report 1 is a consumer control, report 2 the pointer.
const Bytes kWithReportIds = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x03, 0x19, 0x00, 0x2A, 0xFF,
    0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,  // report 1: one 16-bit consumer usage (an array)
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02, 0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25,
    0x01, 0x95, 0x02, 0x75, 0x01, 0x81, 0x02, 0x95, 0x06, 0x81, 0x01,  // two buttons and padding
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0};

// Absolute X and Y of 0..255 written, as many devices do, with a one-byte maximum that reads -1 when signed.
const Bytes kByteRange = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                          0x00, 0x25, 0xFF, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0};

TEST(HidReportDescriptor, LaysOutTheTabletReport) {
  const std::optional<PointerReportLayout> layout = ParsePointerReportDescriptor(kTablet);
  ASSERT_TRUE(layout);
  EXPECT_FALSE(layout->HasReportId);
  EXPECT_TRUE(layout->Absolute());
  EXPECT_EQ(layout->X.BitOffset, 8u);
  EXPECT_EQ(layout->X.BitSize, 16u);
  EXPECT_EQ(layout->X.LogicalMaximum, 0x7FFF);
  EXPECT_EQ(layout->Y.BitOffset, 24u);
  EXPECT_EQ(layout->Wheel.BitOffset, 40u);
  EXPECT_TRUE(layout->Wheel.Relative);
  for (UINT32 i = 0; i < kPointerButtons; ++i) EXPECT_EQ(layout->Buttons[i].BitOffset, i);
}

TEST(HidReportDescriptor, TakesTheReportThatCarriesXAndY) {
  const std::optional<PointerReportLayout> layout = ParsePointerReportDescriptor(kWithReportIds);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->HasReportId);
  EXPECT_EQ(layout->ReportId, 2);
  EXPECT_EQ(layout->X.BitOffset, 8u);
  EXPECT_FALSE(layout->Buttons[2].Present);
}

TEST(HidReportDescriptor, ReadsAOneByteMaximumOf255AsUnsigned) {
  const std::optional<PointerReportLayout> layout = ParsePointerReportDescriptor(kByteRange);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->X.LogicalMinimum, 0);
  EXPECT_EQ(layout->X.LogicalMaximum, 255);
}

TEST(HidReportDescriptor, RefusesWhatItCannotFullyUnderstand) {
  struct Case {
    const char *Name;
    Bytes Descriptor;
  };
  const Case cases[] = {
      {"item data cut off", {0x05, 0x01, 0x26, 0xFF}},
      {"long item cut off", {0xFE, 0x10, 0x00, 0x01}},
      {"pop without push", {0xB4}},
      {"end without collection", {0xC0}},
      {"report count beyond any pointer", {0x96, 0xFF, 0xFF}},
      {"field wider than 32 bits", {0x75, 0x21}},
      {"report id 0", {0x85, 0x00}},
      {"no X and Y (a keyboard)", {0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02}},
      {"absolute axis without a range",
       {0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x25, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02}},
      {"empty", {}},
  };
  for (const Case &c : cases) EXPECT_FALSE(ParsePointerReportDescriptor(c.Descriptor)) << c.Name;
}

TEST(HidReport, DecodesRawReports) {
  const PointerReportLayout tablet = *ParsePointerReportDescriptor(kTablet);
  const PointerReportLayout mouse = *ParsePointerReportDescriptor(kMouse);
  const PointerReportLayout composite = *ParsePointerReportDescriptor(kWithReportIds);
  const PointerReportLayout boot = BootMouseLayout();
  struct Case {
    const char *Name;
    const PointerReportLayout &Layout;
    Bytes Report;
    INT32 X, Y, Wheel;
    UINT32 Buttons;
  };
  const Case cases[] = {
      {"tablet, left pressed mid-screen", tablet, {0x01, 0xFF, 0x3F, 0x00, 0x40, 0x00}, 0x3FFF, 0x4000, 0, 0x1},
      {"tablet, wheel towards the user", tablet, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, 0, 0, -1, 0},
      {"tablet, padding bits ignored", tablet, {0xF8, 0x10, 0x00, 0x20, 0x00, 0x00}, 0x10, 0x20, 0, 0},
      {"mouse, right and motion", mouse, {0x02, 0x05, 0xFB, 0x01}, 5, -5, 1, 0x2},
      {"mouse, all three buttons", mouse, {0x07, 0x00, 0x00, 0x00}, 0, 0, 0, 0x7},
      {"boot mouse without a wheel byte", boot, {0x04, 0x80, 0x7F}, -128, 127, 0, 0x4},
      {"report of the pointer's id", composite, {0x02, 0x01, 0x0A, 0xF6}, 10, -10, 0, 0x1},
  };
  for (const Case &c : cases) {
    const std::optional<PointerReport> r = DecodePointerReport(c.Layout, c.Report);
    ASSERT_TRUE(r) << c.Name;
    EXPECT_EQ(r->X, c.X) << c.Name;
    EXPECT_EQ(r->Y, c.Y) << c.Name;
    EXPECT_EQ(r->Wheel, c.Wheel) << c.Name;
    EXPECT_EQ(r->Buttons, c.Buttons) << c.Name;
  }
}

TEST(HidReport, RefusesReportsItCannotPlace) {
  const PointerReportLayout tablet = *ParsePointerReportDescriptor(kTablet);
  const PointerReportLayout composite = *ParsePointerReportDescriptor(kWithReportIds);
  EXPECT_FALSE(DecodePointerReport(tablet, Bytes{0x01, 0xFF, 0x3F}));  // cut off inside X and Y
  EXPECT_FALSE(DecodePointerReport(tablet, Bytes{}));
  EXPECT_FALSE(DecodePointerReport(composite, Bytes{0x01, 0xE9, 0x00}));    // the consumer report
  EXPECT_FALSE(DecodePointerReport(BootMouseLayout(), Bytes{0x01, 0x02}));  // no Y
}

TEST(HidReport, ClampsAnAbsolutePositionToItsRange) {
  const PointerReportLayout layout = *ParsePointerReportDescriptor(kTablet);
  const std::optional<PointerReport> r = DecodePointerReport(layout, Bytes{0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->X, 0x7FFF);  // 0xFFFF is outside 0..0x7FFF
}

}  // namespace
}  // namespace board::pointer
