// "SIBoardItemControl": the board's 29 item-control bytes, each switching a board-specific part of POST or setup
// on or off. The board creates the variable with the defaults below; the setup driver only reads it, and a byte it
// cannot read counts as described at each reader.
#pragma once

#include "uefi/base.h"

inline constexpr CHAR16 kBoardItemControlName[] = u"SIBoardItemControl";
inline constexpr EFI_GUID gBoardItemControlGuid = EfiGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
inline constexpr UINTN kBoardItemControlSize = 29;

// 0: the board covers the POST hint line and blanks the 4K logo itself.
inline constexpr UINTN kItemControlLogoOffset = 7;
// Non-zero: setup's frame and the QV Mode page leave the board's logo out.
inline constexpr UINTN kItemControlHideLogoOffset = 9;
// Non-zero: F8 in setup opens the boot menu (the boot-menu button does regardless).
inline constexpr UINTN kItemControlBootMenuKeyOffset = 17;
// 1: the drive-security page learns whether the master password can be used.
inline constexpr UINTN kItemControlDriveSecurityOffset = 21;
// Non-zero: the update tool offers the Internet method beside storage devices.
inline constexpr UINTN kItemControlInternetUpdateOffset = 24;

struct BOARD_ITEM_CONTROL {
  UINT8 Bytes[kBoardItemControlSize];
};
static_assert(sizeof(BOARD_ITEM_CONTROL) == 29);

// The board's choice: the default hint line stays, the logo shows, F8 and the Internet update are offered, and the
// drive page shows the master password's state.
constexpr BOARD_ITEM_CONTROL BoardItemControlDefaults() {
  BOARD_ITEM_CONTROL control{};
  control.Bytes[kItemControlLogoOffset] = 1;
  control.Bytes[kItemControlHideLogoOffset] = 0;
  control.Bytes[kItemControlBootMenuKeyOffset] = 1;
  control.Bytes[kItemControlDriveSecurityOffset] = 1;
  control.Bytes[kItemControlInternetUpdateOffset] = 1;
  return control;
}
