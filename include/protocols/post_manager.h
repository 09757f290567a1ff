// The post manager protocol that the engine installs: its GUID and the slot layout, with the
// dialog slots the forms layer calls typed. The other slots are spelled out by their owner.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gPostManagerProtocolGuid = EfiGuid("8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF");

// Message-box types.
inline constexpr UINT8 kMessageBoxNoButtons = 0;
inline constexpr UINT8 kMessageBoxOk = 1;
inline constexpr UINT8 kMessageBoxOkCancel = 2;
inline constexpr UINT8 kMessageBoxYesNo = 3;

typedef EFI_STATUS(EFIAPI *POST_MANAGER_SHOW_MESSAGE_BOX)(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
typedef EFI_STATUS(EFIAPI *POST_MANAGER_SHOW_INFO_BOX)(CHAR16 *Title, CHAR16 *Message, UINTN Timeout, VOID **Result);

struct POST_MANAGER_PROTOCOL {
  VOID *Slots0To3[4];
  POST_MANAGER_SHOW_MESSAGE_BOX ShowMessageBox;  // slot 4
  VOID *Slots5To10[6];
  POST_MANAGER_SHOW_INFO_BOX ShowInfoBox;  // slot 11
  VOID *Slots12To17[6];
};
static_assert(sizeof(POST_MANAGER_PROTOCOL) == 18 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, ShowMessageBox) == 4 * 8);
static_assert(offsetof(POST_MANAGER_PROTOCOL, ShowInfoBox) == 11 * 8);
