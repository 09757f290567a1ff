// Driver health: the line of each driver that publishes the Driver Health protocol, the list of the controllers and
// children a chosen driver reports on, and what selecting one does (repair, open its configuration form, show its
// messages, reconnect or reboot). The front-end's health pages ask for the texts and pass the selections on.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/driver_health.h"

inline constexpr EFI_GUID gDriverHealthCountGuid = EfiGuid("58279C2D-FB19-466E-B42E-CD437016DC25");
inline constexpr UINTN kDriverHealthStatusCount = 6;
inline constexpr UINTN kDriverHealthMessagesShown = 15;
inline constexpr UINT16 kStrDriverHealth = 123;
inline constexpr UINT16 kStrDriverHealthReconnect = 124;
inline constexpr UINT16 kStrDriverHealthReboot = 125;

struct DRIVER_HEALTH_NODE {
  EFI_HANDLE Controller;
  EFI_HANDLE Child;  // NULL for the controller itself
  EFI_DRIVER_HEALTH_STATUS Status;
  DRIVER_HEALTH_NODE *Next;
};

// "Healthy", "Repair Required", ...; NULL for a status outside the six.
const CHAR16 *DriverHealthStatusText(UINT32 Status);

// The line of the n-th driver: its name and overall health, its name alone when the health cannot be read (or
// is not one of the six), or "Driver At Handle %x". NULL without such a driver. The caller frees the text.
CHAR16 *GetDriverHealthItemText(UINT16 DriverIndex);
// Rebuilds the node list for the n-th driver and writes the node count to "DrvHealthCtrlCnt".
EFI_STATUS RefreshDriverHealthList(UINT16 DriverIndex);
// The node's line ("name     status"), or NULL when its health cannot be read.
CHAR16 *GetDriverHealthControllerText(DRIVER_HEALTH_NODE *Node);
// The same for the n-th node, as the setup page's controller rows ask by position; NULL past the list's end.
CHAR16 *GetDriverHealthControllerText(UINT16 NodeIndex);
// The n-th node of the list, NULL past its end.
DRIVER_HEALTH_NODE *GetDriverHealthNode(UINTN Index);
// Acts on the node's health; Control is the page item that was selected (its target page may change). An index
// past the list does nothing.
void ProcessDriverHealthNode(CONTROL_INFO *Control, UINT16 NodeIndex);
void ShowDriverHealthMessages(const EFI_DRIVER_HEALTH_HII_MESSAGE *Messages);

// Frees the list and forgets the chosen driver (tests, driver unload).
void ResetDriverHealth();
