// The pointer input protocol as the graphical setup calls it, moved by the platform's own pointer protocols.
#include "board/base/pointer/pointer_input.h"

#include <gtest/gtest.h>

#include "tests/fake_uefi/fake_uefi.h"

namespace board::pointer {
namespace {

class PointerInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartPointerInput(), EFI_SUCCESS);
    p_ = uefi_.Locate<POINTER_INPUT_PROTOCOL>(gPointerInputProtocolGuid);
    ASSERT_EQ(p_, PointerInputProtocol());
    ASSERT_EQ(p_->SetArea(0, 0, 1024, 768), EFI_SUCCESS);
  }

  // One pass of the setup's pointer source: refresh, position, button.
  struct Poll {
    EFI_STATUS Refreshed;
    UINT32 X, Y, Button;
  };
  Poll PollOnce() {
    Poll poll{};
    poll.Refreshed = p_->Refresh();
    INT32 z = 0;
    EXPECT_EQ(p_->GetPosition(&poll.X, &poll.Y, &z), EFI_SUCCESS);
    EXPECT_EQ(p_->GetButtonState(&poll.Button), EFI_SUCCESS);
    return poll;
  }

  fake_uefi::FakeUefi uefi_;
  POINTER_INPUT_PROTOCOL *p_ = nullptr;
};

TEST_F(PointerInput, StartsInTheMiddleOfItsArea) {
  const Poll poll = PollOnce();
  EXPECT_EQ(poll.Refreshed, EFI_NOT_READY);
  EXPECT_EQ(poll.X, 512u);
  EXPECT_EQ(poll.Y, 384u);
  EXPECT_EQ(poll.Button, kPointerButtonNone);
  UINT32 count = 0;
  ASSERT_EQ(p_->GetDeviceCount(&count), EFI_SUCCESS);
  EXPECT_EQ(count, 2u);  // the machine's mouse and tablet
}

TEST_F(PointerInput, ATabletTouchIsAPressThenARelease) {
  uefi_.Touch().Touch(0, 0x7FFF);
  Poll poll = PollOnce();
  EXPECT_EQ(poll.Refreshed, EFI_SUCCESS);
  EXPECT_EQ(poll.X, 0u);
  EXPECT_EQ(poll.Y, 767u);
  EXPECT_EQ(poll.Button, kPointerButtonLeft);
  EXPECT_TRUE(p_->IsBusy(nullptr));
  uefi_.Touch().Release();
  poll = PollOnce();
  EXPECT_EQ(poll.Button, kPointerButtonNone);
  EXPECT_EQ(poll.X, 0u);
  EXPECT_FALSE(p_->IsBusy(nullptr));
}

TEST_F(PointerInput, AMouseMovesAndItsWheelTurnsIntoNotches) {
  uefi_.Pointer().Move(10, -4, false, true);
  Poll poll = PollOnce();
  EXPECT_EQ(poll.X, 522u);
  EXPECT_EQ(poll.Y, 380u);
  EXPECT_EQ(poll.Button, kPointerButtonRight);
  uefi_.Pointer().Move(0, 0, false, false, -1);  // away from the user: wheel up
  std::vector<UINT32> buttons;
  for (int i = 0; i < 3; ++i) buttons.push_back(PollOnce().Button);
  EXPECT_EQ(buttons, (std::vector<UINT32>{kPointerButtonNone, kPointerWheelUp, kPointerButtonNone}));
}

TEST_F(PointerInput, AStoppedPointerReplaysNothingWhenItIsShownAgain) {
  ASSERT_EQ(p_->HideCursor(), EFI_SUCCESS);
  ASSERT_EQ(p_->Stop(), EFI_SUCCESS);
  uefi_.Touch().Touch(100, 100);  // in the booted program
  EXPECT_EQ(PollOnce().Refreshed, EFI_NOT_READY);
  uefi_.Touch().Release();
  ASSERT_EQ(p_->ShowCursor(), EFI_SUCCESS);
  BOOLEAN visible = FALSE;
  ASSERT_EQ(p_->GetCursorVisible(&visible), EFI_SUCCESS);
  EXPECT_TRUE(visible);
  uefi_.Touch().Touch(0x7FFF, 0x7FFF, 0);
  const Poll poll = PollOnce();
  EXPECT_EQ(poll.X, 1023u);
  EXPECT_EQ(poll.Button, kPointerButtonNone);
}

TEST_F(PointerInput, KeepsTheCursorSettingsItIsGiven) {
  ASSERT_EQ(p_->SetCursorShape(3), EFI_SUCCESS);
  ASSERT_EQ(p_->SetCursorState(kPointerCursorHidden), EFI_SUCCESS);
  UINT32 shape = 0, state = 0;
  ASSERT_EQ(p_->GetCursorShape(&shape), EFI_SUCCESS);
  ASSERT_EQ(p_->GetCursorState(&state), EFI_SUCCESS);
  EXPECT_EQ(shape, 3u);
  EXPECT_EQ(state, kPointerCursorHidden);
  EXPECT_EQ(p_->Reserved17(), EFI_UNSUPPORTED);
  EXPECT_EQ(p_->SetArea(0, 0, 0, 768), EFI_INVALID_PARAMETER);
  EXPECT_EQ(p_->GetPosition(nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
  p_->Pump(nullptr);
}

TEST_F(PointerInput, APointerThatGoesAwayIsForgottenWithItsButtons) {
  uefi_.Touch().Touch(0x4000, 0x4000);
  EXPECT_EQ(PollOnce().Button, kPointerButtonLeft);
  uefi_.DisconnectPointers();
  const Poll poll = PollOnce();
  EXPECT_EQ(poll.Refreshed, EFI_SUCCESS);
  EXPECT_EQ(poll.Button, kPointerButtonNone);
  UINT32 count = 9;
  ASSERT_EQ(p_->GetDeviceCount(&count), EFI_SUCCESS);
  EXPECT_EQ(count, 0u);
  uefi_.ConnectPointers();  // and one that comes back is followed again
  ASSERT_EQ(p_->GetDeviceCount(&count), EFI_SUCCESS);
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace board::pointer
