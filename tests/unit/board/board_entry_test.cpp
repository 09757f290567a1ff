// The board driver's start on a machine like the emulated PC: every stand-in comes up.
#include "board/base/board_entry.h"

#include <gtest/gtest.h>

#include "board/base/debug_console.h"
#include "board/menu/board_menu.h"
#include "protocols/hw_sim.h"
#include "protocols/keycode_input.h"
#include "protocols/pointer_input.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/console_control.h"
#include "uefi/driver_binding.h"

namespace board {
namespace {

TEST(BoardEntry, StartsEveryStandIn) {
  fake_uefi::FakeUefi uefi;
  DebugConsoleCapture().clear();
  ASSERT_EQ(StartBoard(), EFI_SUCCESS);
  EXPECT_NE(uefi.LocateRaw(gVornHwSimProtocolGuid), nullptr);
  EXPECT_NE(uefi.LocateRaw(gEfiConsoleControlProtocolGuid), nullptr);
  EXPECT_NE(uefi.InterfaceOn(uefi.ConsoleOutHandle(), gKeycodeInputProtocolGuid), nullptr);
  EXPECT_NE(uefi.LocateRaw(gPointerInputProtocolGuid), nullptr);
  EXPECT_NE(uefi.InterfaceOn(uefi.ImageHandle(), gEfiDriverBindingProtocolGuid), nullptr);
  EXPECT_EQ(DebugConsoleCapture().find("did not start"), std::string::npos) << DebugConsoleCapture();
  EXPECT_NE(DebugConsoleCapture().find("VornBoard: board started\n"), std::string::npos);
  EXPECT_NE(menu::MenuHiiHandle(), nullptr);
  menu::StopBoardMenu();
}

}  // namespace
}  // namespace board
