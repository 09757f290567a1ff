// Firmware update over the Internet: the network stack switch (with its reboot), the link bring-up over DHCP,
// PPPoE or fixed addresses, the fetch of the board's index, and the download, check and flash of the newest
// release. The five network clients are installed on one handle and reached only through their interfaces; the
// connection page (connection_page.h) shows the choices and the results.
#pragma once

#include "protocols/network_clients.h"
#include "uefi/base.h"

// How the link is made.
enum CONNECTION_TYPE : UINT8 {
  kConnectionNone = 0,
  kConnectionDhcp = 1,
  kConnectionPppoe = 2,
  kConnectionFixedIp = 3,
};

// What ShowConnectionResult reports.
enum CONNECTION_RESULT : UINT8 {
  kResultNoLink = 0,          // the link never came up: texts only
  kResultLinkFailed = 1,      // the link is stopped
  kResultIndexFailed = 2,     // "File not found!", the link is stopped
  kResultDownloadFailed = 3,  // as the index
  kResultUpToDate = 4,        // ":)", the link stays up
};

// "NetworkStackVar": byte 0 is 1 while the firmware's network stack is on.
inline constexpr EFI_GUID gNetworkStackVariableGuid = EfiGuid("D1405D16-7AFC-4695-BB12-41459D3695A2");
inline constexpr UINTN kNetworkStackVariableSize = 8;
// "Setup" bytes that decide whether the stack is loaded.
inline constexpr UINTN kSetupNetworkStackOffset = 434;  // 1: the stack is off
inline constexpr UINTN kSetupNetworkBootOffset = 440;   // 6: the stack is forced on for the update
inline constexpr UINT8 kSetupNetworkBootForUpdate = 6;
inline constexpr UINT8 kSetupNetworkStackOff = 1;
// "FTMActiveFlag": which update server and index folder serve this board.
inline constexpr EFI_GUID gFtmActiveFlagGuid = EfiGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");

inline constexpr UINTN kAccountChars = 256;       // each login buffer: 512 bytes
inline constexpr UINTN kDownloadPathChars = 100;  // folder, separator and file name, terminator included
inline constexpr UINTN kIndexPathChars = 128;
inline constexpr UINTN kAddressOctets = 16;  // IP address, subnet mask, gateway, DNS server

// The entry from the update utility page: asks to switch the stack on when it is off, then shows the
// connection page, or fetches the index at once when a link is up already.
void StartInternetUpdate();
// TRUE when the network stack is on. Otherwise asks, and on Yes turns it on, asks the next start to open the
// update utility and resets; FALSE when the user declined or a variable could not be read or written.
BOOLEAN EnsureNetworkStackEnabled();
// The five clients on one new handle, opened by the driver; a handle of an earlier attempt goes first.
void InstallNetworkProtocols();
// The link of the current type, then DNS and the HTTP connection; failures are reported to the user (fixed
// addresses excepted: their caller reports after the retry on a second adapter).
EFI_STATUS BringUpConnection();
// The board's index over the open connection; a newer release shows the note panel.
void FetchFirmwareIndex();
void ShowConnectionResult(UINT8 kind);
// The note panel's OK: download, unzip, check and flash.
void DownloadAndFlash();
// TRUE opens the progress box and its timer, FALSE closes them; EFI_INVALID_PARAMETER when it is already in
// that state.
EFI_STATUS DownloadProgressBox(BOOLEAN open);
VOID EFIAPI OnDownloadProgressTimer(EFI_EVENT event, VOID *context);

// The index path for the board: "/pub/VORN/mb/idx", the folder by "FTMActiveFlag", the model, ".idx".
void BuildIndexPath(BOOLEAN privateIndex, CHAR8 *path, UINTN capacity);
// The running firmware's version, its two version parts joined as one decimal number ("42", "04": 4204).
UINT64 RunningFirmwareVersion();
// "%d.%d.%d.%d" of four octets.
void FormatAddress(const UINT8 *octets, CHAR16 *text, UINTN capacity);

// The state of the Internet update; one instance, reset by ResetInternetUpdate.
struct INTERNET_UPDATE_STATE {
  UINT8 ConnectionType;  // CONNECTION_TYPE
  UINT8 PendingChoice;   // the connection-type button pressed once, 0 none
  UINT8 AdapterIndex;    // 0, or 1 on the retries over a second adapter
  BOOLEAN Connected;
  UINT8 ConnectedType;
  const CHAR8 *ServerHost;
  CHAR16 *Account;   // kAccountChars + 1 characters
  CHAR16 *Password;  // secret: wiped when released
  CHAR16 DownloadPath[kDownloadPathChars];
  ROUTE_LIST Routes;               // Routes.Routes is ours (the cable link allocates it, or FixedRoute)
  EFI_IP4_ROUTE_TABLE FixedRoute;  // the one route of fixed addresses
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS DnsServer;
  EFI_IPv4_ADDRESS Gateway;
  // The clients' interfaces on the network handle.
  EFI_HANDLE NetworkHandle;
  DNS_CLIENT_PROTOCOL *Dns;
  HTTP_CLIENT_PROTOCOL *Http;
  PPPOE_CLIENT_PROTOCOL *Pppoe;
  CABLE_LINK_PROTOCOL *Cable;
  DOWNLOAD_PROTOCOL *Download;
  // The four handle lists: the link's, the adapters' with an IPv4 configuration, DNS's and HTTP's.
  EFI_HANDLE *LinkHandles;
  UINTN LinkHandleCount;
  EFI_HANDLE *ConfigHandles;
  UINTN ConfigHandleCount;
  EFI_HANDLE *DnsHandles;
  UINTN DnsHandleCount;
  EFI_HANDLE *HttpHandles;
  UINTN HttpHandleCount;
  PPPOE_SERVICE *PppoeService;
  PPPOE_CONFIG *PppoeConfig;
  DNS_HANDLE *DnsHandle;
  HTTP_HANDLE *HttpHandle;
  // The progress box.
  BOOLEAN ProgressOpen;
  EFI_EVENT ProgressTimer;
  UINTN ProgressPercent;
};
extern INTERNET_UPDATE_STATE gInternetUpdate;
// The fixed addresses as typed: IP address, subnet mask, gateway, DNS server, four octets each.
extern UINT8 gNetworkAddressOctets[kAddressOctets];

// Stops the link of the connected type (else the current one), closes the HTTP connection and frees the handle
// lists and what the clients gave the page; safe to repeat.
void StopInternetLink();
// Everything of the Internet update at the end of a setup run (and in tests): the link, the page, the buffers.
void ResetInternetUpdate();

// The Yes/No and Ok questions of the Internet update; tests replace it. Returns TRUE for Yes (or Ok).
using INTERNET_QUESTION = BOOLEAN (*)(UINT16 titleToken, UINT16 messageToken, const CHAR16 *messageText, UINT8 type);
extern INTERNET_QUESTION gInternetQuestion;
