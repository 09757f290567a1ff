// The link of the Internet update: the five clients on their handle, the bring-up over DHCP, PPPoE or fixed
// addresses up to an open HTTP connection, and the stop that undoes all of it.
#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "gui/frontend/internet/internet_update.h"
#include "runtime/services.h"

namespace {

constexpr UINTN kTraceLevel = ~static_cast<UINTN>(0);
constexpr UINTN kDnsAttempts = 3;
constexpr UINTN kDualAdapterCount = 2;
constexpr UINTN kAddressChars = 16;
constexpr EFI_IPv4_ADDRESS kHostMask = {{255, 255, 255, 255}};

struct ClientSlot {
  const EFI_GUID *Guid;
  VOID *Interface;
};

// In the order of the one install call: DNS, HTTP, PPPoE, cable link, download.
ClientSlot *ClientSlots() {
  static ClientSlot slots[] = {
      {&gDnsClientProtocolGuid, &DnsClientProtocol},     {&gHttpClientProtocolGuid, &HttpClientProtocol},
      {&gPppoeClientProtocolGuid, &PppoeClientProtocol}, {&gCableLinkProtocolGuid, &CableLinkProtocol},
      {&gDownloadProtocolGuid, &DownloadProtocol},
  };
  return slots;
}
constexpr UINTN kClientCount = 5;

template <typename T>
void OpenClient(EFI_HANDLE handle, const EFI_GUID &guid, T **out) {
  *out = nullptr;
  gBS->OpenProtocol(handle, &guid, reinterpret_cast<VOID **>(out), gImageHandle, handle, EFI_OPEN_PROTOCOL_BY_DRIVER);
}

// The handle of an earlier attempt goes, so that attempts do not pile up handles.
void UninstallNetworkProtocols() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  if (state.NetworkHandle == nullptr) return;
  ClientSlot *slots = ClientSlots();
  for (UINTN i = 0; i < kClientCount; ++i) {
    gBS->CloseProtocol(state.NetworkHandle, slots[i].Guid, gImageHandle, state.NetworkHandle);
  }
  gBS->UninstallMultipleProtocolInterfaces(state.NetworkHandle, slots[0].Guid, slots[0].Interface, slots[1].Guid,
                                           slots[1].Interface, slots[2].Guid, slots[2].Interface, slots[3].Guid,
                                           slots[3].Interface, slots[4].Guid, slots[4].Interface, nullptr);
  state.NetworkHandle = nullptr;
  state.Dns = nullptr;
  state.Http = nullptr;
  state.Pppoe = nullptr;
  state.Cable = nullptr;
  state.Download = nullptr;
}

void FreeHandleList(EFI_HANDLE **list, UINTN *count) {
  FreePoolAndNull(list);
  *count = 0;
}

void FreeRoutes() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  // The fixed route is ours; any other list came from the cable link's pool.
  if (state.Routes.Routes != nullptr && state.Routes.Routes != &state.FixedRoute) FreePoolAndNull(&state.Routes.Routes);
  state.Routes = {};
}

// The PPPoE service and its record, wiped: the record holds the password.
void ReleasePppoe() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  if (state.PppoeService != nullptr) {
    FreePppoeService(state.PppoeService);
    state.PppoeService = nullptr;
  }
  if (state.PppoeConfig != nullptr) {
    std::memset(state.PppoeConfig->Login_Password, 0, sizeof(state.PppoeConfig->Login_Password));
    FreePoolAndNull(&state.PppoeConfig);
  }
}

EFI_HANDLE AdapterOf(EFI_HANDLE *handles, UINTN count) {
  const UINTN index = gInternetUpdate.AdapterIndex;
  return handles != nullptr && index < count ? handles[index] : nullptr;
}

// The service handle for DNS or HTTP: the link's own controller when the list has it (the lists of different
// service bindings need not be in one order), else the list's entry of the adapter index.
EFI_HANDLE DeviceOf(EFI_HANDLE *handles, UINTN count) {
  const INTERNET_UPDATE_STATE &state = gInternetUpdate;
  EFI_HANDLE link = state.ConnectionType == kConnectionFixedIp ? AdapterOf(state.ConfigHandles, state.ConfigHandleCount)
                                                               : AdapterOf(state.LinkHandles, state.LinkHandleCount);
  for (UINTN i = 0; link != nullptr && handles != nullptr && i < count; ++i) {
    if (handles[i] == link) return link;
  }
  return AdapterOf(handles, count);
}

BOOLEAN MayRetryOnSecond(UINTN count) {
  return count == kDualAdapterCount && gInternetUpdate.AdapterIndex == 0;
}

// Reports a failure of the bring-up: fixed addresses are reported by their caller after its retry.
EFI_STATUS Fail(EFI_STATUS status, UINT8 kind) {
  if (gInternetUpdate.ConnectionType != kConnectionFixedIp) ShowConnectionResult(kind);
  return status;
}

// Low byte of each character, cut to the field, always terminated.
void Narrow(const CHAR16 *text, CHAR8 *field, UINT8 *length) {
  UINTN n = 0;
  for (; text != nullptr && text[n] != 0 && n + 1 < kPppoeLoginFieldSize; ++n) {
    field[n] = static_cast<CHAR8>(text[n] & 0xFF);
  }
  field[n] = 0;
  *length = static_cast<UINT8>(n);
}

EFI_STATUS DhcpLink() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  CABLE_LINK_PROTOCOL *cable = state.Cable;
  if (cable == nullptr) return Fail(EFI_NOT_READY, kResultNoLink);
  EFI_STATUS status = cable->DeviceHandle(cable, &state.LinkHandleCount, &state.LinkHandles);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vorncable->DeviceHandle = %r\n", status);
    return Fail(status, kResultNoLink);
  }
  FreeRoutes();
  status = cable->Start(cable, AdapterOf(state.LinkHandles, state.LinkHandleCount), &state.Routes);
  if (EFI_ERROR(status) && MayRetryOnSecond(state.LinkHandleCount)) {
    state.AdapterIndex = 1;
    FreeRoutes();
    status = cable->Start(cable, AdapterOf(state.LinkHandles, state.LinkHandleCount), &state.Routes);
  }
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vorncable->Start = %r\n", status);
    return Fail(status, kResultNoLink);
  }
  state.StationAddress = state.Routes.StationAddress;
  state.SubnetMask = state.Routes.SubnetMask;
  std::memcpy(gDnsServerAddress.Addr, settings::kPublicResolverAddress, 4);
  gDnsStationAddress = state.Routes.StationAddress;
  return EFI_SUCCESS;
}

// One PPPoE attempt on the current adapter: a new record, init, discovery and the session up to the given
// stage. A failed stage leaves the service for the caller to judge.
enum PppoeStage { kStageInit, kStageDiscovery, kStageSession };

EFI_STATUS PppoeAttempt(PppoeStage *failedAt, EFI_IPv4_ADDRESS *own, EFI_IPv4_ADDRESS *dns) {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  PPPOE_CLIENT_PROTOCOL *pppoe = state.Pppoe;
  ReleasePppoe();
  state.PppoeConfig = static_cast<PPPOE_CONFIG *>(EfiLibAllocateZeroPool(sizeof(PPPOE_CONFIG)));
  if (state.PppoeConfig == nullptr) {
    *failedAt = kStageInit;
    return EFI_OUT_OF_RESOURCES;
  }
  Narrow(state.Account, state.PppoeConfig->Login_Name, &state.PppoeConfig->LoginNameLength);
  Narrow(state.Password, state.PppoeConfig->Login_Password, &state.PppoeConfig->PasswordLength);
  EFI_HANDLE adapter = AdapterOf(state.LinkHandles, state.LinkHandleCount);
  EFI_STATUS status = pppoe->PPPOEInit(pppoe, adapter, &state.PppoeService, state.PppoeConfig);
  if (EFI_ERROR(status)) {
    *failedAt = kStageInit;
    return status;
  }
  status = pppoe->Discovery(pppoe, state.PppoeService);
  if (EFI_ERROR(status)) {
    *failedAt = kStageDiscovery;
    return status;
  }
  status = pppoe->Session(pppoe, state.PppoeService, own, dns);
  if (EFI_ERROR(status)) *failedAt = kStageSession;
  return status;
}

EFI_STATUS PppoeLink() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  PPPOE_CLIENT_PROTOCOL *pppoe = state.Pppoe;
  if (pppoe == nullptr) return Fail(EFI_NOT_READY, kResultNoLink);
  EFI_STATUS status = pppoe->DeviceHandle(pppoe, &state.LinkHandleCount, &state.LinkHandles);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vornpppoe->DeviceHandle = %r\n", status);
    return Fail(status, kResultNoLink);
  }
  EFI_IPv4_ADDRESS own = {};
  EFI_IPv4_ADDRESS dns = {};
  PppoeStage failedAt = kStageInit;
  status = PppoeAttempt(&failedAt, &own, &dns);
  if (EFI_ERROR(status) && MayRetryOnSecond(state.LinkHandleCount)) {
    // The first adapter's service is stopped and freed before the second starts, so that its timer and
    // receive do not run on beside the retry.
    ReleasePppoe();
    state.AdapterIndex = 1;
    status = PppoeAttempt(&failedAt, &own, &dns);
  }
  if (!EFI_ERROR(status)) {
    std::memset(state.PppoeConfig->Login_Password, 0, sizeof(state.PppoeConfig->Login_Password));
    state.StationAddress = own;
    state.SubnetMask = kHostMask;
    gDnsServerAddress = dns;
    gDnsStationAddress = own;
    return EFI_SUCCESS;
  }
  switch (failedAt) {
    case kStageInit:
      DebugPrint(kTraceLevel, "vornpppoe->PPPOEInit = %r\n", status);
      ReleasePppoe();
      return Fail(status, kResultNoLink);
    case kStageDiscovery:
      // The managed network child goes back to unconfigured before the service is stopped.
      if (state.PppoeService != nullptr && state.PppoeService->ManagedNetwork != nullptr) {
        state.PppoeService->ManagedNetwork->Configure(state.PppoeService->ManagedNetwork, nullptr);
      }
      DebugPrint(kTraceLevel, "vornpppoe->Discovery = %r\n", status);
      return Fail(status, kResultLinkFailed);
    default:
      DebugPrint(kTraceLevel, "vornpppoe->Session = %r\n", status);
      return Fail(status, kResultLinkFailed);
  }
}

// The four entered addresses, through the HTTP client's text conversion as the user typed them.
EFI_STATUS FixedAddresses() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  EFI_IPv4_ADDRESS *targets[] = {&state.StationAddress, &state.SubnetMask, &state.Gateway, &state.DnsServer};
  for (UINTN i = 0; i < 4; ++i) {
    CHAR16 text[kAddressChars];
    FormatAddress(&gNetworkAddressOctets[i * 4], text, kAddressChars);
    *targets[i] = {};
    state.Http->StrToIPv4(state.Http, text, targets[i]);
  }
  FreeRoutes();
  state.FixedRoute = {};
  state.FixedRoute.GatewayAddress = state.Gateway;
  state.Routes.StationAddress = state.StationAddress;
  state.Routes.SubnetMask = state.SubnetMask;
  state.Routes.RouteCount = 1;
  state.Routes.Routes = &state.FixedRoute;
  gDnsServerAddress = state.DnsServer;
  gDnsStationAddress = state.StationAddress;
  return EFI_SUCCESS;
}

ROUTE_LIST *RoutesForClients() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  return state.ConnectionType == kConnectionPppoe ? nullptr : &state.Routes;
}

EFI_STATUS ResolveServer() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  DNS_CLIENT_PROTOCOL *dns = state.Dns;
  EFI_STATUS status = dns->DNSDeviceHandle(dns, &state.DnsHandleCount, &state.DnsHandles);
  if (EFI_ERROR(status)) {
    gBS->CloseProtocol(state.NetworkHandle, &gDnsClientProtocolGuid, gImageHandle, state.NetworkHandle);
    DebugPrint(kTraceLevel, "vorndns->DNSDeviceHandle = %r\n", status);
    return Fail(status, kResultLinkFailed);
  }
  EFI_HANDLE device = DeviceOf(state.DnsHandles, state.DnsHandleCount);
  const EFI_IPv4_ADDRESS mask = state.SubnetMask;
  for (UINTN timeouts = 0;; ++timeouts) {
    FreeDnsHandle(state.DnsHandle);
    state.DnsHandle = nullptr;
    status = dns->DNSInit(dns, &state.DnsHandle, &mask);
    if (EFI_ERROR(status)) {
      DebugPrint(kTraceLevel, "vorndns->DNSInit = %r\n", status);
      return Fail(status, kResultLinkFailed);
    }
    status = dns->DNSConnect(dns, device, RoutesForClients(), state.DnsHandle);
    if (EFI_ERROR(status)) {
      DebugPrint(kTraceLevel, "vorndns->DNSConnect = %r\n", status);
      return Fail(status, kResultLinkFailed);
    }
    status = dns->GetIPbyName(dns, state.DnsHandle, state.ServerHost);
    if (status == EFI_SUCCESS) return EFI_SUCCESS;
    if (status == EFI_TIMEOUT && timeouts + 1 < kDnsAttempts) {
      std::memcpy(gDnsServerAddress.Addr, settings::kPublicResolverAddress, 4);
      continue;
    }
    // A refused answer has no error bit, yet no address was found.
    if (!EFI_ERROR(status)) status = EFI_NOT_FOUND;
    DebugPrint(kTraceLevel, "vorndns->GetIPbyName = %r\n", status);
    return Fail(status, kResultLinkFailed);
  }
}

EFI_STATUS ConnectHttp() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  HTTP_CLIENT_PROTOCOL *http = state.Http;
  EFI_STATUS status = http->DeviceHandle(http, &state.HttpHandleCount, &state.HttpHandles);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vornhttp->DeviceHandle = %r\n", status);
    return Fail(status, kResultLinkFailed);
  }
  EFI_HANDLE device = DeviceOf(state.HttpHandles, state.HttpHandleCount);
  if (state.ConnectionType == kConnectionPppoe) {
    http->StrToIPv4(http, u"255.255.255.255", &state.SubnetMask);
  }
  if (state.HttpHandle != nullptr) {
    if (state.Http->HTTPDisconnect != nullptr) state.Http->HTTPDisconnect(state.Http, state.HttpHandle);
    FreeHttpHandle(state.HttpHandle);
    state.HttpHandle = nullptr;
  }
  status = http->HTTPInit(http, &state.HttpHandle, &state.StationAddress, &state.SubnetMask);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vornhttp->HTTPInit = %r\n", status);
    return Fail(status, kResultLinkFailed);
  }
  status = http->HTTPConnect(http, device, RoutesForClients(), state.HttpHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vornhttp->HTTPConnect = %r\n", status);
    return Fail(status, kResultLinkFailed);
  }
  http->CurrentHttpHandle = state.HttpHandle;
  if (state.Download != nullptr) state.Download->CurrentHttpHandle = state.HttpHandle;
  return EFI_SUCCESS;
}

void StopLinkOnly();

}  // namespace

void InstallNetworkProtocols() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  UninstallNetworkProtocols();
  ClientSlot *slots = ClientSlots();
  EFI_HANDLE handle = nullptr;
  EFI_STATUS status = gBS->InstallMultipleProtocolInterfaces(
      &handle, slots[0].Guid, slots[0].Interface, slots[1].Guid, slots[1].Interface, slots[2].Guid, slots[2].Interface,
      slots[3].Guid, slots[3].Interface, slots[4].Guid, slots[4].Interface, nullptr);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "Install network protocols = %r\n", status);
    return;
  }
  state.NetworkHandle = handle;
  DnsClientProtocol.ImageHandle = gImageHandle;
  HttpClientProtocol.ImageHandle = gImageHandle;
  PppoeClientProtocol.ImageHandle = gImageHandle;
  CableLinkProtocol.ImageHandle = gImageHandle;
  DnsClientProtocol.NetworkHandle = handle;
  HttpClientProtocol.NetworkHandle = handle;
  PppoeClientProtocol.NetworkHandle = handle;
  OpenClient(handle, gCableLinkProtocolGuid, &state.Cable);
  OpenClient(handle, gPppoeClientProtocolGuid, &state.Pppoe);
  OpenClient(handle, gDnsClientProtocolGuid, &state.Dns);
  OpenClient(handle, gHttpClientProtocolGuid, &state.Http);
  OpenClient(handle, gDownloadProtocolGuid, &state.Download);
}

EFI_STATUS BringUpConnection() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  // Every bring-up starts from nothing of an earlier one, and DHCP and PPPoE on the first adapter (the caller
  // chooses the adapter of fixed addresses).
  StopLinkOnly();
  if (state.ConnectionType != kConnectionFixedIp) state.AdapterIndex = 0;
  if (state.Dns == nullptr || state.Http == nullptr) return Fail(EFI_NOT_READY, kResultNoLink);
  EFI_STATUS status = EFI_UNSUPPORTED;
  switch (state.ConnectionType) {
    case kConnectionDhcp:
      status = DhcpLink();
      break;
    case kConnectionPppoe:
      status = PppoeLink();
      break;
    case kConnectionFixedIp:
      status = FixedAddresses();
      break;
    default:
      break;
  }
  if (EFI_ERROR(status)) return status;
  status = ResolveServer();
  if (EFI_ERROR(status)) return status;
  status = ConnectHttp();
  if (status == EFI_SUCCESS) {
    state.Connected = TRUE;
    state.ConnectedType = state.ConnectionType;
    DebugPrint(kTraceLevel, "internet: link up, type %d, adapter %d\n", state.ConnectionType, state.AdapterIndex);
  }
  return status;
}

namespace {

void StopLinkOnly() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  // The connection closes with the link: nothing else would close it.
  if (state.HttpHandle != nullptr) {
    if (state.Http != nullptr && state.Http->HTTPDisconnect != nullptr)
      state.Http->HTTPDisconnect(state.Http, state.HttpHandle);
    if (state.Http != nullptr) state.Http->CurrentHttpHandle = nullptr;
    if (state.Download != nullptr) state.Download->CurrentHttpHandle = nullptr;
    ReleaseHttpClient();
    FreeHttpHandle(state.HttpHandle);
    state.HttpHandle = nullptr;
  }
  if (state.DnsHandle != nullptr) {
    ReleaseDnsClient();
    FreeDnsHandle(state.DnsHandle);
    state.DnsHandle = nullptr;
  }
  // The link is stopped only when one was made: a lease taken, or a PPPoE service started.
  const UINT8 type = state.Connected ? state.ConnectedType : state.ConnectionType;
  const BOOLEAN leased = state.Routes.Routes != nullptr && state.Routes.Routes != &state.FixedRoute;
  if (type == kConnectionDhcp && leased && state.Cable != nullptr) state.Cable->Stop(state.Cable);
  if (state.PppoeService != nullptr && state.Pppoe != nullptr) state.Pppoe->Stop(state.Pppoe, state.PppoeService);
  ReleasePppoe();
  FreeRoutes();
  FreeHandleList(&state.LinkHandles, &state.LinkHandleCount);
  FreeHandleList(&state.DnsHandles, &state.DnsHandleCount);
  FreeHandleList(&state.HttpHandles, &state.HttpHandleCount);
  state.Connected = FALSE;
}

}  // namespace

void StopInternetLink() {
  StopLinkOnly();
  FreeHandleList(&gInternetUpdate.ConfigHandles, &gInternetUpdate.ConfigHandleCount);
}
