// The board's network adapter driver: the image entry.
#include "board/net/adapter_marker.h"
#include "uefi/system_table.h"

EFI_STATUS VornImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return board::net::StartAdapterMarker();
}
