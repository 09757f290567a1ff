// The cable link: one DHCPv4 exchange through a child of the firmware's DHCPv4 driver, waited for at most about
// eleven seconds, and the lease turned into a route list (station address, mask, one default route).
#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "net/net_common.h"
#include "runtime/services.h"

namespace {

constexpr UINT8 kParameterRequestList = 55;
constexpr UINT8 kRequestedOptions[] = {1, 3, 6};  // subnet mask, router, domain name server
constexpr UINT32 kSecondChangesAllowed = 10;
constexpr UINTN kPollStallUs = 500000;

volatile UINT8 gDhcpDone = 0;

EFI_STATUS EFIAPI CableDeviceHandle(CABLE_LINK_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  const EFI_STATUS status = NetLocateHandles(gEfiDhcp4ServiceBindingProtocolGuid, count, handles);
  if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Locate Handle Buffer support Ip4 Config2 = %r\n", status);
  return status;
}

void TraceAddress(const EFI_IPv4_ADDRESS &address) {
  const UINT8 *a = address.Addr;
  DebugPrint(kNetTraceLevel, "    %d.%d.%d.%d\n", a[0], a[1], a[2], a[3]);
}

// Waits for the done flag; EFI_TIMEOUT after more than ten changes of the clock's second.
EFI_STATUS WaitForLease() {
  EFI_TIME now = {};
  gRT->GetTime(&now, nullptr);
  UINT8 second = now.Second;
  UINT32 changes = 0;
  while (gDhcpDone == 0) {
    gRT->GetTime(&now, nullptr);
    if (now.Second != second) {
      second = now.Second;
      ++changes;
    }
    if (changes > kSecondChangesAllowed) {
      DebugPrint(kNetTraceLevel, "Cable_Init timeout fail -%r!\n", EFI_TIMEOUT);
      return EFI_TIMEOUT;
    }
    gBS->Stall(kPollStallUs);
  }
  return EFI_SUCCESS;
}

// Fills the caller's list from a bound lease; an exchange that ended unbound is an error, not an empty success.
EFI_STATUS TakeLease(EFI_DHCP4_PROTOCOL *dhcp, ROUTE_LIST *routeList) {
  EFI_DHCP4_MODE_DATA mode = {};
  EFI_STATUS status = dhcp->GetModeData(dhcp, &mode);
  if (EFI_ERROR(status)) return status;
  if (mode.State != Dhcp4Bound) {
    DebugPrint(kNetTraceLevel, "Cable_Init DHCP not bound, state %d!\n", mode.State);
    return EFI_NO_MAPPING;
  }
  auto *route = static_cast<EFI_IP4_ROUTE_TABLE *>(EfiLibAllocateZeroPool(sizeof(EFI_IP4_ROUTE_TABLE)));
  if (route == nullptr) return EFI_OUT_OF_RESOURCES;
  route->GatewayAddress = mode.RouterAddress;
  routeList->StationAddress = mode.ClientAddress;
  routeList->SubnetMask = mode.SubnetMask;
  routeList->RouteCount = 1;
  routeList->Routes = route;
  DebugPrint(kNetTraceLevel, "Cable_Init start success:\n");
  TraceAddress(mode.ClientAddress);
  TraceAddress(mode.SubnetMask);
  TraceAddress(mode.RouterAddress);
  return EFI_SUCCESS;
}

EFI_STATUS RunExchange(EFI_DHCP4_PROTOCOL *dhcp, EFI_EVENT *doneEvent) {
  EFI_DHCP4_MODE_DATA mode = {};
  if (!EFI_ERROR(dhcp->GetModeData(dhcp, &mode)) && mode.State == Dhcp4Bound) {
    DebugPrint(kNetTraceLevel, "Cable_Init DHCP already complete!\n");
    return EFI_SUCCESS;
  }
  UINT8 optionBytes[2 + sizeof(kRequestedOptions)] = {kParameterRequestList, sizeof(kRequestedOptions)};
  std::memcpy(optionBytes + 2, kRequestedOptions, sizeof(kRequestedOptions));
  EFI_DHCP4_PACKET_OPTION *options[] = {reinterpret_cast<EFI_DHCP4_PACKET_OPTION *>(optionBytes)};
  EFI_DHCP4_CONFIG_DATA config = {};
  config.OptionCount = 1;
  config.OptionList = options;
  EFI_STATUS status = dhcp->Configure(dhcp, &config);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Cable_Init DHCP configurature fail -%r!\n", status);
    return status;
  }
  status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NetSetFlag, const_cast<UINT8 *>(&gDhcpDone), doneEvent);
  if (EFI_ERROR(status)) {
    *doneEvent = nullptr;
    DebugPrint(kNetTraceLevel, "Cable_Init create event fail -%r!\n", status);
    return status;
  }
  gDhcpDone = 0;
  status = dhcp->Start(dhcp, *doneEvent);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Cable_Init start fail -%r!\n", status);
    return status;
  }
  status = WaitForLease();
  // The firmware's driver refuses a new Configure while an exchange runs: end the one we gave up on.
  if (EFI_ERROR(status)) dhcp->Stop(dhcp);
  return status;
}

EFI_STATUS Cable_Init(CABLE_LINK_PROTOCOL *This, EFI_HANDLE controller, ROUTE_LIST *routeList) {
  if (This == nullptr || controller == nullptr || routeList == nullptr) {
    DebugPrint(kNetTraceLevel, "Cable_Init invalid parameters!\n");
    return EFI_INVALID_PARAMETER;
  }
  EFI_HANDLE agent = This->ImageHandle;
  EFI_SERVICE_BINDING_PROTOCOL *binding = nullptr;
  EFI_HANDLE child = nullptr;
  EFI_STATUS status =
      gBS->OpenProtocol(controller, &gEfiDhcp4ServiceBindingProtocolGuid, reinterpret_cast<VOID **>(&binding), agent,
                        controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (!EFI_ERROR(status)) status = binding->CreateChild(binding, &child);
  if (!EFI_ERROR(status) && child == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Cable_Init create service child fail -%r!\n", status);
    return status;
  }
  EFI_DHCP4_PROTOCOL *dhcp = nullptr;
  status = gBS->OpenProtocol(child, &gEfiDhcp4ProtocolGuid, reinterpret_cast<VOID **>(&dhcp), agent, child,
                             EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (!EFI_ERROR(status) && dhcp == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Cable_Init open protocol fail -%r!\n", status);
    // The child is of no use without its protocol.
    binding->DestroyChild(binding, child);
    return status;
  }
  EFI_EVENT doneEvent = nullptr;
  status = RunExchange(dhcp, &doneEvent);
  if (!EFI_ERROR(status)) status = TakeLease(dhcp, routeList);
  if (doneEvent != nullptr) gBS->CloseEvent(doneEvent);
  gBS->CloseProtocol(child, &gEfiDhcp4ProtocolGuid, agent, child);
  if (!EFI_ERROR(gBS->OpenProtocol(controller, &gEfiDhcp4ServiceBindingProtocolGuid,
                                   reinterpret_cast<VOID **>(&binding), agent, controller,
                                   EFI_OPEN_PROTOCOL_GET_PROTOCOL)))
    binding->DestroyChild(binding, child);
  return status;
}

EFI_STATUS EFIAPI CableStart(CABLE_LINK_PROTOCOL *This, EFI_HANDLE controller, ROUTE_LIST *routeList) {
  return Cable_Init(This, controller, routeList);
}

EFI_STATUS EFIAPI CableStop(CABLE_LINK_PROTOCOL *) {
  return EFI_SUCCESS;
}

}  // namespace

CABLE_LINK_PROTOCOL CableLinkProtocol = {nullptr, CableDeviceHandle, CableStart, CableStop};
