// The item-control bytes are read afresh at each use: setup may change them, and they are few.
#include "engine/core/board_hooks/item_control.h"

#include "runtime/services.h"
#include "uefi/runtime_services.h"

BOOLEAN ReadBoardItemControlByte(UINTN Offset, UINT8 *Value) {
  if (Value == nullptr || Offset >= kBoardItemControlSize) return FALSE;
  BOARD_ITEM_CONTROL control{};
  UINTN size = sizeof(control);
  // A larger variable does not fit and a shorter one is not the board's layout: neither is read.
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kBoardItemControlName),
                                 const_cast<EFI_GUID *>(&gBoardItemControlGuid), nullptr, &size, &control)) ||
      size != sizeof(control)) {
    return FALSE;
  }
  *Value = control.Bytes[Offset];
  return TRUE;
}

UINT8 BoardItemControlByteOr(UINTN Offset, UINT8 Fallback) {
  UINT8 value = Fallback;
  return ReadBoardItemControlByte(Offset, &value) ? value : Fallback;
}
