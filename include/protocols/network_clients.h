// The update network clients as the rest of the driver sees them: five interfaces of our own (DNS, HTTP, PPPoE,
// cable link, download) installed together on one handle by the Internet update page, the records that pass
// through them, and the few module variables that the page and the clients share. Each interface is a static
// record: its data words first, then its operations in a fixed order; every operation takes the record itself as
// This. Callers test the high bit of every result.
#pragma once

#include <cstddef>

#include "uefi/base.h"
#include "uefi/network.h"

inline constexpr EFI_GUID gDnsClientProtocolGuid = EfiGuid("523E5D4F-0EEA-44E3-9513-D15B92D20F96");
inline constexpr EFI_GUID gHttpClientProtocolGuid = EfiGuid("91B026B9-6411-4E82-8426-3AB17C27FC56");
inline constexpr EFI_GUID gPppoeClientProtocolGuid = EfiGuid("22F737C9-F55B-4DAF-AC4E-D75EB60FE65A");
inline constexpr EFI_GUID gCableLinkProtocolGuid = EfiGuid("AD5308BB-8507-4A42-A917-45370EDBCFFB");
inline constexpr EFI_GUID gDownloadProtocolGuid = EfiGuid("F43B7AC1-F230-4037-B208-095D64858CB6");
// The published PPPoE session record, read by the board driver that carries IPv4 over the session.
inline constexpr EFI_GUID gVornPppoeDataGuid = EfiGuid("A9ED37BF-4A20-469B-86C2-B90FB6F3F7F4");

// ---------------------------------------------------------------------------------------------
// Addressing handed from the link to DNS and HTTP. The page builds it (or the cable link fills it); every address
// is in network order.
struct ROUTE_LIST {
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT32 RouteCount;
  EFI_IP4_ROUTE_TABLE *Routes;  // RouteCount entries: subnet, mask, gateway
};
static_assert(sizeof(ROUTE_LIST) == 24);
static_assert(offsetof(ROUTE_LIST, RouteCount) == 8 && offsetof(ROUTE_LIST, Routes) == 16);

// ---------------------------------------------------------------------------------------------
// DNS client.
struct UDP4_PACK;  // the UDP context of one handle; the DNS client's own

// One per DNSInit; the caller owns it and the stack never frees it.
struct DNS_HANDLE {
  ROUTE_LIST *RouteList;  // set by DNSConnect, NULL when none was given
  UDP4_PACK *Pack;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE NetworkHandle;
  EFI_UDP4_CONFIG_DATA *Udp4CfgData;
  UINT16 TransactionId;  // of the last query
};
static_assert(sizeof(DNS_HANDLE) == 48 && offsetof(DNS_HANDLE, TransactionId) == 40);

struct DNS_CLIENT_PROTOCOL;

// Every handle with the UDPv4 service binding; the caller frees the array.
typedef EFI_STATUS(EFIAPI *DNS_DEVICE_HANDLE)(DNS_CLIENT_PROTOCOL *This, UINTN *Count, EFI_HANDLE **Handles);
typedef EFI_STATUS(EFIAPI *DNS_INIT)(DNS_CLIENT_PROTOCOL *This, DNS_HANDLE **Handle,
                                     const EFI_IPv4_ADDRESS *SubnetMask);
typedef EFI_STATUS(EFIAPI *DNS_CONNECT)(DNS_CLIENT_PROTOCOL *This, EFI_HANDLE Controller, ROUTE_LIST *RouteList,
                                        DNS_HANDLE *Handle);
// EFI_SUCCESS writes gResolvedServerAddress. A refused answer gives kDnsAnswerRefused, which has no error bit:
// only EFI_SUCCESS means an address was found.
typedef EFI_STATUS(EFIAPI *DNS_GET_IP_BY_NAME)(DNS_CLIENT_PROTOCOL *This, DNS_HANDLE *Handle, const CHAR8 *HostName);
typedef EFI_STATUS(EFIAPI *DNS_GET_IDX_IP_BY_NAME)(DNS_CLIENT_PROTOCOL *This, DNS_HANDLE *Handle);

inline constexpr EFI_STATUS kDnsAnswerRefused = 1;

struct DNS_CLIENT_PROTOCOL {
  EFI_HANDLE ImageHandle;    // agent of every protocol the client opens
  EFI_HANDLE NetworkHandle;  // the handle the five interfaces live on
  DNS_DEVICE_HANDLE DNSDeviceHandle;
  DNS_INIT DNSInit;
  DNS_CONNECT DNSConnect;
  DNS_GET_IP_BY_NAME GetIPbyName;
  DNS_GET_IDX_IP_BY_NAME GetIdxIPbyName;
};
static_assert(sizeof(DNS_CLIENT_PROTOCOL) == 56 && offsetof(DNS_CLIENT_PROTOCOL, DNSDeviceHandle) == 16);

// ---------------------------------------------------------------------------------------------
// Index records and the HTTP client.

// One release of the index. Record 0 of a parsed index is also the answer: the newest release.
struct IDX_DATA {
  CHAR16 *Module_name;  // never filled
  CHAR16 *Name;         // file name: the path after its last separator
  UINT64 Version;
  UINT16 Year;  // year - 2000
  UINT8 Month;
  UINT8 Day;
  CHAR16 *ROMPath;  // the folder: the path before its last separator
};
static_assert(sizeof(IDX_DATA) == 40 && offsetof(IDX_DATA, Year) == 24 && offsetof(IDX_DATA, ROMPath) == 32);

inline constexpr UINTN kIdxRecordCount = 20;
// A release's path (folder, separator, name) has at most this many characters, so that the page's 100-character
// download path holds it; the index offers no longer one.
inline constexpr UINTN kIdxMaxPathLength = 99;
inline constexpr UINTN kOutFileNameLength = 128;  // characters, terminator included

struct TCP4_PACK;  // the TCP context of one handle; the HTTP client's own

// One per HTTPInit; the caller owns it and the stack never frees it (nor the buffers it points to).
struct HTTP_HANDLE {
  ROUTE_LIST *RouteList;  // set by HTTPConnect
  VOID *Image;            // the unzipped image of the last download
  UINT64 ImageSize;
  VOID *Download;  // the last body received (the ZIP file)
  UINT64 DownloadSize;
  CHAR16 outFileName[kOutFileNameLength];  // the unzipped member's name
  TCP4_PACK *Pack;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE NetworkHandle;
  UINT8 RecordCount;      // index records parsed
  IDX_DATA *IdexDataptr;  // kIdxRecordCount records
  EFI_TCP4_CONFIG_DATA *Tcp4CfgData;
};
static_assert(offsetof(HTTP_HANDLE, outFileName) == 40 && offsetof(HTTP_HANDLE, Pack) == 296);
static_assert(offsetof(HTTP_HANDLE, RecordCount) == 320 && offsetof(HTTP_HANDLE, IdexDataptr) == 328);
static_assert(sizeof(HTTP_HANDLE) == 344);

struct HTTP_CLIENT_PROTOCOL;

typedef EFI_STATUS(EFIAPI *HTTP_DEVICE_HANDLE)(HTTP_CLIENT_PROTOCOL *This, UINTN *Count, EFI_HANDLE **Handles);
// Dotted decimal to four bytes; always EFI_SUCCESS, and Address (may be NULL) is written only for valid text.
typedef EFI_STATUS(EFIAPI *HTTP_STR_TO_IPV4)(HTTP_CLIENT_PROTOCOL *This, const CHAR16 *Text, EFI_IPv4_ADDRESS *Address);
typedef EFI_STATUS(EFIAPI *HTTP_INIT)(HTTP_CLIENT_PROTOCOL *This, HTTP_HANDLE **Handle,
                                      const EFI_IPv4_ADDRESS *StationAddress, const EFI_IPv4_ADDRESS *SubnetMask);
// Opens the connection to gResolvedServerAddress, port 80.
typedef EFI_STATUS(EFIAPI *HTTP_CONNECT)(HTTP_CLIENT_PROTOCOL *This, EFI_HANDLE Controller, ROUTE_LIST *RouteList,
                                         HTTP_HANDLE *Handle);
// Fetches and parses the index; the result is in Handle->IdexDataptr and Handle->RecordCount.
typedef EFI_STATUS(EFIAPI *HTTP_GET_IDX)(HTTP_CLIENT_PROTOCOL *This, HTTP_HANDLE *Handle, const CHAR8 *Host,
                                         const CHAR8 *Path);
typedef EFI_STATUS(EFIAPI *HTTP_DISCONNECT)(HTTP_CLIENT_PROTOCOL *This, HTTP_HANDLE *Handle);

struct HTTP_CLIENT_PROTOCOL {
  EFI_HANDLE ImageHandle;
  EFI_HANDLE NetworkHandle;
  HTTP_HANDLE *CurrentHttpHandle;  // written by the page after a successful HTTPConnect
  HTTP_DEVICE_HANDLE DeviceHandle;
  HTTP_STR_TO_IPV4 StrToIPv4;
  HTTP_INIT HTTPInit;
  HTTP_CONNECT HTTPConnect;
  HTTP_GET_IDX GET_Idx;
  VOID *Reserved;  // an empty slot; never called
  HTTP_DISCONNECT HTTPDisconnect;
};
static_assert(sizeof(HTTP_CLIENT_PROTOCOL) == 80 && offsetof(HTTP_CLIENT_PROTOCOL, HTTPDisconnect) == 72);

// ---------------------------------------------------------------------------------------------
// PPPoE client.

inline constexpr UINTN kPppoeLoginFieldSize = 41;  // 40 characters and the terminator

// The bring-up's settings. The page allocates it zero-filled and fills the two login fields; PPPOEInit fills the
// rest and discovery keeps the concentrator's name and cookie here.
struct PPPOE_CONFIG {
  UINT8 *ServiceName;  // "BIOS", no terminator
  UINT32 ServiceNameLength;
  UINT8 *ACName;  // from the first accepted offer
  UINT32 ACNameLength;
  UINT8 *ACCookie;
  UINT32 ACCookieLength;
  UINT32 ResendCount;  // of the current discovery stage
  UINT16 FirstProtocol;
  UINT16 RequestLength;  // of the LCP Configure-Request
  UINT16 MRU;
  UINT8 AccmOption;
  UINT8 MruOption;
  UINT8 LoginNameLength;
  UINT8 PasswordLength;
  CHAR8 Login_Name[kPppoeLoginFieldSize];
  CHAR8 Login_Password[kPppoeLoginFieldSize];  // secret: never traced, wiped when done
  EFI_IPv4_ADDRESS PeerAddress;
  EFI_IPv4_ADDRESS PrimaryDns;
  EFI_IPv4_ADDRESS SecondaryDns;
};
static_assert(offsetof(PPPOE_CONFIG, ResendCount) == 44 && offsetof(PPPOE_CONFIG, LoginNameLength) == 56);
static_assert(offsetof(PPPOE_CONFIG, Login_Name) == 58 && offsetof(PPPOE_CONFIG, Login_Password) == 99);
static_assert(offsetof(PPPOE_CONFIG, PeerAddress) == 140 && sizeof(PPPOE_CONFIG) == 152);

// The two ends of the session.
struct PPPOE_ADDRESS {
  UINT8 ServerMac[6];  // the access concentrator, from the accepted offer
  UINT8 OwnMac[6];
  UINT16 SessionId;  // in network order, as the confirmation carried it
};
static_assert(sizeof(PPPOE_ADDRESS) == 14);

struct PPPOE_RECEIVE_CONTEXT;  // the PPPoE client's own
struct PPP_SERVICE;            // the PPP engine's own
struct PPPOE_SERVICE;
typedef VOID(EFIAPI *PPPOE_TIMER_NOTIFY)(EFI_EVENT Event, VOID *Context);

// Discovery states and failure codes, written by the timer and the frame handlers at TPL_CALLBACK and polled by
// Discovery and Session.
enum PPPOE_STATE : UINT16 {
  PppoeStateIdle = 0,
  PppoeStatePadiSent = 1,
  PppoeStatePadrSent = 2,
  PppoeStateSession = 3,
  PppoeStateEndedByPadt = 4,
};
enum PPPOE_FAILURE : UINT16 {
  PppoeFailureNone = 0,
  PppoeFailureDiscovery = 1,
  PppoeFailureLcp = 2,
  PppoeFailurePap = 3,
  PppoeFailureChap = 4,
  PppoeFailureIpcp = 5,
};

// The state of one PPPoE client; PPPOEInit allocates it and hands it to the caller. The page uses only
// ManagedNetwork (to reset the child after a failed discovery); the rest belongs to the client.
struct PPPOE_SERVICE {
  EFI_SERVICE_BINDING_PROTOCOL *MnpServiceBinding;
  EFI_MANAGED_NETWORK_PROTOCOL *ManagedNetwork;
  EFI_SERVICE_BINDING_PROTOCOL *Ip4ServiceBinding;
  EFI_IP4_PROTOCOL *Ip4;
  EFI_SIMPLE_NETWORK_MODE SnpMode;  // own MAC = CurrentAddress
  EFI_HANDLE Ip4ChildHandle;
  EFI_HANDLE MnpChildHandle;
  EFI_HANDLE AgentHandle;
  EFI_MANAGED_NETWORK_CONFIG_DATA MnpConfig;
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN *LastReceiveToken;
  PPPOE_RECEIVE_CONTEXT *ReceiveContext;
  EFI_EVENT TimerEvent;
  volatile UINT16 State;    // PPPOE_STATE
  volatile UINT16 Failure;  // PPPOE_FAILURE
  UINT32 HostUniq;
  UINT32 SessionFrameCount;
  PPPOE_ADDRESS *Address;
  UINT8 *LastDiscoveryFrame;
  PPP_SERVICE *Ppp;
  PPPOE_CONFIG *Config;
  PPPOE_TIMER_NOTIFY TimerNotify;
};
static_assert(offsetof(PPPOE_SERVICE, ManagedNetwork) == 8 && offsetof(PPPOE_SERVICE, SnpMode) == 32);

struct PPPOE_CLIENT_PROTOCOL;

typedef EFI_STATUS(EFIAPI *PPPOE_DEVICE_HANDLE)(PPPOE_CLIENT_PROTOCOL *This, UINTN *Count, EFI_HANDLE **Handles);
typedef EFI_STATUS(EFIAPI *PPPOE_INIT)(PPPOE_CLIENT_PROTOCOL *This, EFI_HANDLE Controller, PPPOE_SERVICE **Service,
                                       PPPOE_CONFIG *Config);
typedef EFI_STATUS(EFIAPI *PPPOE_DISCOVERY)(PPPOE_CLIENT_PROTOCOL *This, PPPOE_SERVICE *Service);
typedef EFI_STATUS(EFIAPI *PPPOE_SESSION)(PPPOE_CLIENT_PROTOCOL *This, PPPOE_SERVICE *Service,
                                          EFI_IPv4_ADDRESS *OwnAddress, EFI_IPv4_ADDRESS *PrimaryDns);
typedef EFI_STATUS(EFIAPI *PPPOE_STOP)(PPPOE_CLIENT_PROTOCOL *This, PPPOE_SERVICE *Service);

struct PPPOE_CLIENT_PROTOCOL {
  EFI_HANDLE ImageHandle;  // agent of the managed network and IPv4 children
  EFI_HANDLE NetworkHandle;
  PPPOE_DEVICE_HANDLE DeviceHandle;
  PPPOE_INIT PPPOEInit;
  PPPOE_DISCOVERY Discovery;
  PPPOE_SESSION Session;
  PPPOE_STOP Stop;
};
static_assert(sizeof(PPPOE_CLIENT_PROTOCOL) == 56);

// Stops a service (as Stop does) and frees it with its children and records; takes NULL. The page calls it for a
// service it abandons, so that a retry starts from nothing.
void FreePppoeService(PPPOE_SERVICE *Service);
// Uninstalls and frees the published session record, at unload; safe to repeat.
void ReleasePppoeSessionData();

// The interface of gVornPppoeDataGuid: how to wrap IPv4 in frames of the open session. Installed once on the
// driver's image handle and rewritten in place by later sessions.
#pragma pack(push, 1)
struct PPPOE_SESSION_DATA {
  UINT8 Active;  // 1 while a session is up
  UINT8 ClientAddress[6];
  UINT8 ServerAddress[6];
  UINT8 Reserved;
  UINT16 EtherType;  // 0x8864, stored little-endian
  UINT8 VersionType;
  UINT8 Code;
  UINT16 SessionId;    // network order, as received
  UINT16 PppProtocol;  // 0x0021, stored little-endian
};
#pragma pack(pop)
static_assert(sizeof(PPPOE_SESSION_DATA) == 22);
static_assert(offsetof(PPPOE_SESSION_DATA, EtherType) == 14 && offsetof(PPPOE_SESSION_DATA, SessionId) == 18);

// ---------------------------------------------------------------------------------------------
// Cable link (DHCP).
struct CABLE_LINK_PROTOCOL;

typedef EFI_STATUS(EFIAPI *CABLE_DEVICE_HANDLE)(CABLE_LINK_PROTOCOL *This, UINTN *Count, EFI_HANDLE **Handles);
// Fills RouteList (station address, mask and one default route) from a DHCP lease.
typedef EFI_STATUS(EFIAPI *CABLE_START)(CABLE_LINK_PROTOCOL *This, EFI_HANDLE Controller, ROUTE_LIST *RouteList);
typedef EFI_STATUS(EFIAPI *CABLE_STOP)(CABLE_LINK_PROTOCOL *This);

struct CABLE_LINK_PROTOCOL {
  EFI_HANDLE ImageHandle;
  CABLE_DEVICE_HANDLE DeviceHandle;
  CABLE_START Start;
  CABLE_STOP Stop;
};
static_assert(sizeof(CABLE_LINK_PROTOCOL) == 32);

// ---------------------------------------------------------------------------------------------
// Download of a release over the open connection.
struct DOWNLOAD_PROTOCOL;

// GET Path from Host, optionally inflate the ZIP's first member (checked by CRC-32) and copy the result to the USB
// drives. Image and ImageSize are written only when Unzip is set; the image stays owned by the HTTP handle.
typedef EFI_STATUS(EFIAPI *DOWNLOAD_FILE)(DOWNLOAD_PROTOCOL *This, const CHAR8 *Host, const CHAR8 *Path, BOOLEAN Unzip,
                                          BOOLEAN CopyToUsb, VOID **Image, UINT64 *ImageSize);
// The transfer under way (both 0 when none); always EFI_SUCCESS.
typedef EFI_STATUS(EFIAPI *DOWNLOAD_GET_PROGRESS)(DOWNLOAD_PROTOCOL *This, UINT64 *Expected, UINT64 *Received);

struct DOWNLOAD_PROTOCOL {
  HTTP_HANDLE *CurrentHttpHandle;  // NULL when installed; the page writes it after HTTPConnect
  DOWNLOAD_FILE DownloadFile;
  DOWNLOAD_GET_PROGRESS GetProgress;
};
static_assert(sizeof(DOWNLOAD_PROTOCOL) == 24);

// ---------------------------------------------------------------------------------------------
// The five static interface records, each defined by the client that implements it.
extern DNS_CLIENT_PROTOCOL DnsClientProtocol;
extern HTTP_CLIENT_PROTOCOL HttpClientProtocol;
extern PPPOE_CLIENT_PROTOCOL PppoeClientProtocol;
extern CABLE_LINK_PROTOCOL CableLinkProtocol;
extern DOWNLOAD_PROTOCOL DownloadProtocol;

// What the clients leave behind when the page is done with a link: the current UDP and TCP contexts (their children
// are destroyed, a connection still open is aborted), and the handles the page was given with what they own. Each
// is safe to repeat and takes NULL.
void ReleaseDnsClient();
void ReleaseHttpClient();
void FreeDnsHandle(DNS_HANDLE *Handle);
void FreeHttpHandle(HTTP_HANDLE *Handle);  // with its image, download and index

// Shared between the page and the clients; zero at load.
extern EFI_IPv4_ADDRESS gDnsStationAddress;      // written by the page before DNSInit
extern EFI_IPv4_ADDRESS gDnsServerAddress;       // written by the page before DNSInit
extern EFI_IPv4_ADDRESS gResolvedServerAddress;  // written by an accepted DNS answer, read by HTTPConnect
// Written by the HTTP receive loop, read by the page's progress timer (which may interrupt the loop).
extern volatile UINT64 gDownloadExpectedSize;
extern volatile UINT64 gDownloadReceivedSize;

// A 32-bit value from the current time, for DNS transaction ids and LCP magic numbers: the complement of the hour
// in bits 31..24, the day in 23..16, the minute in 15..8 and the second in 7..0, XOR (year << 7), XOR nanoseconds.
UINT32 NetRandomValue();
