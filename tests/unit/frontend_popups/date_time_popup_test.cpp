// The Date and time pop-up: following the clock, and what Save and Cancel do to it.
#include <gtest/gtest.h>

#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_date_time.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

namespace popups_test {
namespace {

constexpr UINT32 kSaveKey = 41012;
constexpr UINT32 kCancelKey = 41013;
constexpr UINT32 kSecondKey = 41010;

class DateTimePopupTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    uefi_.SetTime(EFI_TIME{2024, 1, 31, 10, 20, 30, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0});
    OpenDateTimePopup(nullptr, nullptr);
    ASSERT_EQ(gActiveItemTree, gDateTimePopupRoot);
    ASSERT_NE(gDateTimePopupTime, nullptr);
  }
  static void Tick() { DateTimePopupTick(NodeDescriptor(gDateTimePopupRoot), nullptr); }
  // What the item event handler does with a typed field value: it goes into the pop-up's time, then
  // the field's handler runs without a value.
  static void Typed(UINT16 EFI_TIME::*field, UINT16 value) {
    gDateTimePopupTime->*field = value;
    DateTimeFieldHandler(nullptr, nullptr);
  }
  static void Typed(UINT8 EFI_TIME::*field, UINT8 value) {
    gDateTimePopupTime->*field = value;
    DateTimeFieldHandler(nullptr, nullptr);
  }
  static void StartEditing() {
    UINT32 started = 1;
    DateTimeFieldHandler(NodeDescriptor(FindNodeByKey(gDateTimePopupRoot, kSecondKey)), &started);
  }
};

TEST_F(DateTimePopupTest, FieldsFollowTheClockUntilEditingStarts) {
  EXPECT_EQ(gDateTimePopupTime->Second, 30);
  uefi_.AdvanceTime(1000);
  Tick();
  EXPECT_EQ(gDateTimePopupTime->Second, 31);
  StartEditing();
  EXPECT_FALSE(DateTimePopupFollowsClock());
  uefi_.AdvanceTime(1000);
  Tick();
  EXPECT_EQ(gDateTimePopupTime->Second, 31);
}

TEST_F(DateTimePopupTest, SaveSetsTheClockAndCloses) {
  StartEditing();
  Typed(&EFI_TIME::Month, 2);
  Typed(&EFI_TIME::Day, 28);
  Typed(&EFI_TIME::Year, 2023);
  Activate(gDateTimePopupRoot, kSaveKey);
  const EFI_TIME now = uefi_.Time();
  EXPECT_EQ(now.Year, 2023);
  EXPECT_EQ(now.Month, 2);
  EXPECT_EQ(now.Day, 28);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
}

// 29 February of a common year never reaches the clock as such: the day is the month's last.
TEST_F(DateTimePopupTest, DayBeyondTheMonthIsItsLastDay) {
  StartEditing();
  Typed(&EFI_TIME::Month, 2);
  Typed(&EFI_TIME::Day, 29);
  Typed(&EFI_TIME::Year, 2023);
  Activate(gDateTimePopupRoot, kSaveKey);
  EXPECT_EQ(uefi_.Time().Day, 28);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
}

TEST_F(DateTimePopupTest, RefusedTimeKeepsThePopupOpen) {
  StartEditing();
  Typed(&EFI_TIME::Hour, 24);
  Activate(gDateTimePopupRoot, kSaveKey);
  EXPECT_EQ(gActiveItemTree, gDateTimePopupRoot);
  EXPECT_EQ(uefi_.Time().Hour, 10);
}

TEST_F(DateTimePopupTest, CancelLeavesTheClockAlone) {
  StartEditing();
  Typed(&EFI_TIME::Year, 2030);
  Activate(gDateTimePopupRoot, kCancelKey);
  EXPECT_EQ(uefi_.Time().Year, 2024);
  EXPECT_EQ(gActiveItemTree, gPageRootNode);
}

}  // namespace
}  // namespace popups_test
