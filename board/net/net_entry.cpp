// The board's network adapter driver: the image entry. It marks the adapters that take fixed addresses and
// carries IPv4 over the PPPoE session that setup opens.
#include "board/net/adapter_marker.h"
#include "board/net/pppoe_link.h"
#include "uefi/system_table.h"

EFI_STATUS VornImageEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  const EFI_STATUS marker = board::net::StartAdapterMarker();
  const EFI_STATUS link = board::net::StartPppoeLink();
  return EFI_ERROR(marker) ? marker : link;
}
