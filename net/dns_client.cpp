// The DNS client: one UDPv4 child per connect, one A query per resolve, and 10-second waits that cancel what they
// gave up on. Only one UDP context exists at a time; a new DNSInit retires the previous one with its child.
#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "net/dns_message.h"
#include "net/net_common.h"
#include "runtime/services.h"

struct UDP4_PACK {
  EFI_EVENT_NOTIFY TransmitNotify;
  EFI_EVENT_NOTIFY ReceiveNotify;
  EFI_UDP4_PROTOCOL *Udp4;
  EFI_HANDLE ChildHandle;
  EFI_SERVICE_BINDING_PROTOCOL *ServiceBinding;
  EFI_UDP4_COMPLETION_TOKEN TransmitToken;
  EFI_UDP4_COMPLETION_TOKEN ReceiveToken;
  EFI_UDP4_SESSION_DATA *SessionData;
  EFI_UDP4_TRANSMIT_DATA TxData;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS RemoteAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  volatile UINT8 TxFlag;
  volatile UINT8 RxFlag;
  UINT16 RemotePort;
  EFI_HANDLE Agent;  // the image handle the child's protocol was opened for
};

namespace {

// Both UDP waits give up after this long.
constexpr UINT64 kUdpWaitMs = 10000;
// "%x " per byte of the largest datagram, in one trace line.
constexpr UINTN kHexTraceSize = kDnsMaxAnswerSize * 3 + 1;

UDP4_PACK *gUdp4Pack = nullptr;

VOID EFIAPI UdpTransmitNotify(EFI_EVENT, VOID *context) {
  static_cast<UDP4_PACK *>(context)->TxFlag = 1;
}
VOID EFIAPI UdpReceiveNotify(EFI_EVENT, VOID *context) {
  static_cast<UDP4_PACK *>(context)->RxFlag = 1;
}

// Token status, as the UDP driver writes it behind our back.
EFI_STATUS TokenStatus(const EFI_UDP4_COMPLETION_TOKEN &token) {
  return *static_cast<const volatile EFI_STATUS *>(&token.Status);
}

void TraceBytes(const CHAR8 *title, const UINT8 *bytes, UINTN size) {
  CHAR8 *text = static_cast<CHAR8 *>(EfiLibAllocateZeroPool(kHexTraceSize));
  if (text == nullptr) return;
  static constexpr CHAR8 kDigits[] = "0123456789abcdef";
  UINTN at = 0;
  for (UINTN i = 0; i < size && at + 4 <= kHexTraceSize; ++i) {
    if (bytes[i] >= 0x10) text[at++] = kDigits[bytes[i] >> 4];
    text[at++] = kDigits[bytes[i] & 0xF];
    text[at++] = ' ';
  }
  DebugPrint(kNetTraceLevel, "%a%a\n", title, text);
  FreePoolAndNull(&text);
}

void CloseTokenEvents(UDP4_PACK *pack) {
  if (pack->TransmitToken.Event != nullptr) gBS->CloseEvent(pack->TransmitToken.Event);
  if (pack->ReceiveToken.Event != nullptr) gBS->CloseEvent(pack->ReceiveToken.Event);
  pack->TransmitToken.Event = nullptr;
  pack->ReceiveToken.Event = nullptr;
}

void DestroyUdpChild(UDP4_PACK *pack) {
  if (pack->ChildHandle == nullptr) return;
  if (pack->Udp4 != nullptr) {
    DebugPrint(kNetTraceLevel, "Debug: Close UDP4 Protocol\n");
    const EFI_STATUS status =
        gBS->CloseProtocol(pack->ChildHandle, &gEfiUdp4ProtocolGuid, pack->Agent, pack->ChildHandle);
    if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "gBS->CloseProtocol(Udp4) = %r\n", status);
  }
  DebugPrint(kNetTraceLevel, "Debug: Destroy child\n");
  const EFI_STATUS status = pack->ServiceBinding->DestroyChild(pack->ServiceBinding, pack->ChildHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "UdpSb->DestroyChild() = %r\n", status);
  } else {
    DebugPrint(kNetTraceLevel, "Debug: Destroy child success\n");
  }
  pack->Udp4 = nullptr;
  pack->ChildHandle = nullptr;
}

// Ends whatever the pack's child still has pending, then the child itself. Safe to repeat.
void RetireUdpChild(UDP4_PACK *pack) {
  if (pack->Udp4 != nullptr) pack->Udp4->Configure(pack->Udp4, nullptr);
  CloseTokenEvents(pack);
  DestroyUdpChild(pack);
  pack->TxFlag = 0;
  pack->RxFlag = 0;
}

void FreeUdpPack(UDP4_PACK *pack) {
  if (pack == nullptr) return;
  RetireUdpChild(pack);
  FreePoolAndNull(&pack->SessionData);
  FreePoolAndNull(&pack);
}

DNS_HANDLE *CheckedHandle(DNS_HANDLE *handle) {
  if (handle == nullptr || handle->Pack == nullptr || handle->Pack != gUdp4Pack) return nullptr;
  return handle;
}

EFI_STATUS OpenUdpChild(UDP4_PACK *pack, EFI_HANDLE controller) {
  DebugPrint(kNetTraceLevel, "Locate Udp4 Binding Protocol\n");
  EFI_STATUS status = gBS->HandleProtocol(controller, &gEfiUdp4ServiceBindingProtocolGuid,
                                          reinterpret_cast<VOID **>(&pack->ServiceBinding));
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Locate Udp4 Binding Protocol Fail\n");
    return status;
  }
  DebugPrint(kNetTraceLevel, "Create Udp Instance\n");
  status = pack->ServiceBinding->CreateChild(pack->ServiceBinding, &pack->ChildHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Create Udp Instance Fail\n");
    pack->ChildHandle = nullptr;
    return status;
  }
  DebugPrint(kNetTraceLevel, "Udp4pack->UdpInstanceHandle=%x\n", pack->ChildHandle);
  DebugPrint(kNetTraceLevel, "Open Udp Protocol\n");
  status = gBS->OpenProtocol(pack->ChildHandle, &gEfiUdp4ProtocolGuid, reinterpret_cast<VOID **>(&pack->Udp4),
                             pack->Agent, pack->ChildHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Open Udp Protocol Fail Status = %r\n", status);
    pack->Udp4 = nullptr;
    DestroyUdpChild(pack);
  }
  return status;
}

EFI_STATUS InitializeUdpInstanceData(UDP4_PACK *pack) {
  DebugPrint(kNetTraceLevel, "Initialize UDP4 Instance Data\n");
  EFI_STATUS status =
      gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, pack->TransmitNotify, pack, &pack->TransmitToken.Event);
  if (EFI_ERROR(status)) {
    pack->TransmitToken.Event = nullptr;
    DebugPrint(kNetTraceLevel, "CreateEvent TransmitCallback error, Status = %r\n", status);
  } else {
    status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, pack->ReceiveNotify, pack, &pack->ReceiveToken.Event);
    if (EFI_ERROR(status)) {
      pack->ReceiveToken.Event = nullptr;
      DebugPrint(kNetTraceLevel, "CreateEvent ReceiveCallback error, Status = %r\n", status);
    }
  }
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "InitializeInstanceData() error, close events\n");
    CloseTokenEvents(pack);
    DebugPrint(kNetTraceLevel, "Initialize UDP4 Instance Data Fail\n");
    DestroyUdpChild(pack);
    return status;
  }
  pack->ReceiveToken.Status = EFI_NOT_READY;
  return EFI_SUCCESS;
}

EFI_STATUS ConfigureUdpInstance(DNS_HANDLE *handle, UDP4_PACK *pack) {
  DebugPrint(kNetTraceLevel, "Configure UDP4 Instance\n");
  FreePoolAndNull(&handle->Udp4CfgData);
  handle->Udp4CfgData = static_cast<EFI_UDP4_CONFIG_DATA *>(EfiLibAllocateZeroPool(sizeof(EFI_UDP4_CONFIG_DATA)));
  if (handle->Udp4CfgData == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_UDP4_CONFIG_DATA &config = *handle->Udp4CfgData;
  config.AcceptBroadcast = TRUE;
  config.AllowDuplicatePort = TRUE;
  config.TimeToLive = 64;
  config.StationAddress = pack->StationAddress;
  config.SubnetMask = pack->SubnetMask;
  config.RemoteAddress = pack->RemoteAddress;
  config.RemotePort = pack->RemotePort;
  const UINT8 *mask = pack->SubnetMask.Addr;
  DebugPrint(kNetTraceLevel, "SubnetMask = %d.%d.%d.%d \n", mask[0], mask[1], mask[2], mask[3]);
  if (pack->SessionData == nullptr) {
    DebugPrint(kNetTraceLevel, "VORN NetHTTPFun warning:Udp4SessionData=NULL!!\n");
  } else {
    pack->SessionData->SourceAddress = pack->StationAddress;
    pack->SessionData->DestinationAddress = pack->RemoteAddress;
    pack->SessionData->DestinationPort = pack->RemotePort;
  }
  const EFI_STATUS status = pack->Udp4->Configure(pack->Udp4, &config);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "UDP Configure Fail\n");
    DebugPrint(kNetTraceLevel, "Configure UDP4 Instance Fail\n");
  }
  return status;
}

EFI_STATUS AddUdpRoutes(UDP4_PACK *pack, const ROUTE_LIST *routes) {
  DebugPrint(kNetTraceLevel, "DNS Route\n");
  DebugPrint(kNetTraceLevel, "RouteTableSize=%x\n", routes->RouteCount);
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 i = 0; i < routes->RouteCount && routes->Routes != nullptr; ++i) {
    EFI_IP4_ROUTE_TABLE route = routes->Routes[i];
    const UINT8 *gw = route.GatewayAddress.Addr;
    if (gw[0] == 0 && gw[1] == 0 && gw[2] == 0 && gw[3] == 0) continue;
    status = pack->Udp4->Routes(pack->Udp4, FALSE, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress);
    DebugPrint(kNetTraceLevel, "SubnetAddress[%x]=%x\n", i, AddressWord(route.SubnetAddress));
    DebugPrint(kNetTraceLevel, "SubnetMask[%x]=%x\n", i, AddressWord(route.SubnetMask));
    DebugPrint(kNetTraceLevel, "GatewayAddress[%x]=%x\n", i, AddressWord(route.GatewayAddress));
    if (EFI_ERROR(status)) {
      DebugPrint(kNetTraceLevel, "Udp Add Route Fail, Status = %r\n", status);
      DebugPrint(kNetTraceLevel, "DNS add route table fail\n");
      return status;
    }
  }
  return status;
}

EFI_STATUS UdpTransmit(UDP4_PACK *pack, const DnsQuery &query) {
  TraceBytes("DNS TransferData = ", query.Bytes, query.Length);
  pack->TxData.UdpSessionData = pack->SessionData;
  pack->TxData.GatewayAddress = nullptr;
  pack->TxData.DataLength = static_cast<UINT32>(query.Length);
  pack->TxData.FragmentCount = 1;
  pack->TxData.FragmentTable[0].FragmentLength = static_cast<UINT32>(query.Length);
  pack->TxData.FragmentTable[0].FragmentBuffer = const_cast<UINT8 *>(query.Bytes);
  pack->TransmitToken.Packet.TxData = &pack->TxData;
  pack->TransmitToken.Status = EFI_NOT_READY;
  pack->TxFlag = 0;
  DebugPrint(kNetTraceLevel, "Udp4Pack->TxData.DataLength = %d\n", pack->TxData.DataLength);
  EFI_STATUS status = pack->Udp4->Transmit(pack->Udp4, &pack->TransmitToken);
  if (EFI_ERROR(status)) return status;

  NetDeadline deadline;
  status = deadline.Start(&gNetTimeoutFlag, kUdpWaitMs, true);
  if (EFI_ERROR(status)) {
    // Without the timer nothing would end the wait: take the datagram back and give up.
    DebugPrint(kNetTraceLevel, "Create Time Event fail = %r\n", status);
    pack->Udp4->Cancel(pack->Udp4, &pack->TransmitToken);
    pack->TxFlag = 0;
    return status;
  }
  EFI_STATUS result = EFI_SUCCESS;
  while (TokenStatus(pack->TransmitToken) == EFI_NOT_READY) {
    if (gNetTimeoutFlag != 0) {
      gNetTimeoutFlag = 0;
      result = EFI_TIMEOUT;
      break;
    }
    pack->Udp4->Poll(pack->Udp4);
  }
  deadline.Stop();
  if (result == EFI_TIMEOUT) {
    // The datagram never left; take the token back before its buffer goes away.
    pack->Udp4->Cancel(pack->Udp4, &pack->TransmitToken);
    pack->TxFlag = 0;
    return result;
  }
  if (pack->TxFlag != 0) DebugPrint(kNetTraceLevel, "Udp4Pack->TxFlag set\n");
  // The token's status says how the datagram went, whether or not its event has been seen yet.
  result = TokenStatus(pack->TransmitToken);
  pack->TxFlag = 0;
  DebugPrint(kNetTraceLevel, "Udp4Pack->TransmitToken.Status = %r\n", TokenStatus(pack->TransmitToken));
  return result;
}

EFI_STATUS UdpReceive(UDP4_PACK *pack) {
  DebugPrint(kNetTraceLevel, "UDPReceive()\n");
  pack->ReceiveToken.Status = EFI_NOT_READY;
  pack->ReceiveToken.Packet.RxData = nullptr;
  pack->RxFlag = 0;
  EFI_STATUS status = pack->Udp4->Receive(pack->Udp4, &pack->ReceiveToken);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "DNSReceive failed: %r\n", status);
    return status;
  }
  NetDeadline deadline;
  status = deadline.Start(&gNetTimeoutFlag, kUdpWaitMs, true);
  if (EFI_ERROR(status)) {
    // A silent server would hold a wait without its timer for ever: withdraw the receive instead.
    DebugPrint(kNetTraceLevel, "Create Time Event fail = %r\n", status);
    pack->Udp4->Cancel(pack->Udp4, &pack->ReceiveToken);
    pack->RxFlag = 0;
    return status;
  }
  EFI_STATUS result = EFI_SUCCESS;
  while (pack->RxFlag == 0 && TokenStatus(pack->ReceiveToken) == EFI_NOT_READY) {
    if (gNetTimeoutFlag != 0) {
      gNetTimeoutFlag = 0;
      result = EFI_TIMEOUT;
      break;
    }
    pack->Udp4->Poll(pack->Udp4);
  }
  deadline.Stop();
  DebugPrint(kNetTraceLevel, "Udp4pack->ReceiveToken.Status = %r\n", TokenStatus(pack->ReceiveToken));
  if (result == EFI_TIMEOUT) {
    // Nothing came: withdraw the receive, so a late answer cannot complete a token nobody waits for.
    pack->Udp4->Cancel(pack->Udp4, &pack->ReceiveToken);
    pack->RxFlag = 0;
  }
  return result;
}

// Copies the received datagram out of the driver's buffers and hands those back.
UINTN TakeAnswer(UDP4_PACK *pack, UINT8 *answer) {
  EFI_UDP4_RECEIVE_DATA *rx = pack->ReceiveToken.Packet.RxData;
  if (rx == nullptr) return 0;
  UINTN size = 0;
  UINTN left = rx->DataLength < kDnsMaxAnswerSize ? rx->DataLength : kDnsMaxAnswerSize;
  for (UINT32 i = 0; i < rx->FragmentCount && left > 0; ++i) {
    const EFI_UDP4_FRAGMENT_DATA &fragment = rx->FragmentTable[i];
    const UINTN take = fragment.FragmentLength < left ? fragment.FragmentLength : left;
    if (fragment.FragmentBuffer == nullptr) break;
    if (answer != nullptr) std::memcpy(answer + size, fragment.FragmentBuffer, take);
    size += take;
    left -= take;
  }
  if (rx->RecycleSignal != nullptr) gBS->SignalEvent(rx->RecycleSignal);
  pack->ReceiveToken.Packet.RxData = nullptr;
  return size;
}

EFI_STATUS Resolve(DNS_HANDLE *handle, const CHAR8 *name, const CHAR8 *startTrace) {
  if (CheckedHandle(handle) == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  UDP4_PACK *pack = handle->Pack;
  if (pack->Udp4 == nullptr) return EFI_NOT_STARTED;

  handle->TransactionId = static_cast<UINT16>(NetRandomValue());
  DebugPrint(kNetTraceLevel, startTrace, handle->TransactionId);
  DnsQuery query;
  if (!BuildDnsQuery(name, handle->TransactionId, &query)) {
    DebugPrint(kNetTraceLevel, "DNS host name does not fit a query\n");
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS status = UdpTransmit(pack, query);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "DNSTransmit Fail\n");
    return status;
  }
  DebugPrint(kNetTraceLevel, "DNS Receive\n");
  status = UdpReceive(pack);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "DNS Receive Fail: %r\n", status);
    return status;
  }
  // The wait ended on the flag or on the token's status; either way the status says what arrived.
  if (pack->RxFlag != 0) DebugPrint(kNetTraceLevel, "UDP DEBUG: Rx Flag is set\n");
  status = TokenStatus(pack->ReceiveToken);
  pack->RxFlag = 0;
  if (EFI_ERROR(status) || pack->ReceiveToken.Packet.RxData == nullptr) {
    if (!EFI_ERROR(status)) status = EFI_NO_RESPONSE;
    DebugPrint(kNetTraceLevel, "Fail x\n");
    return status;
  }

  UINT8 *answer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(kDnsMaxAnswerSize));
  if (answer == nullptr) {
    TakeAnswer(pack, nullptr);
    return EFI_OUT_OF_RESOURCES;
  }
  const UINTN size = TakeAnswer(pack, answer);
  DebugPrint(kNetTraceLevel, "RxData size = %d\n", size);
  TraceBytes("RxData = ", answer, size);
  EFI_IPv4_ADDRESS address = {};
  const bool accepted = CheckDnsAnswer(query, std::span<const UINT8>(answer, size), &address);
  FreePoolAndNull(&answer);
  if (!accepted) return kDnsAnswerRefused;
  gResolvedServerAddress = address;
  return EFI_SUCCESS;
}

// --- Operations ------------------------------------------------------------------------------------------------

EFI_STATUS EFIAPI DnsDeviceHandle(DNS_CLIENT_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  const EFI_STATUS status = NetLocateHandles(gEfiUdp4ServiceBindingProtocolGuid, count, handles);
  if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "DNS : Locate Handle Buffer = %r\n", status);
  return status;
}

EFI_STATUS EFIAPI DnsInit(DNS_CLIENT_PROTOCOL *This, DNS_HANDLE **handleOut, const EFI_IPv4_ADDRESS *mask) {
  DebugPrint(kNetTraceLevel, "DNS Init Start\n");
  if (This == nullptr || handleOut == nullptr || mask == nullptr) return EFI_INVALID_PARAMETER;
  auto *handle = static_cast<DNS_HANDLE *>(EfiLibAllocateZeroPool(sizeof(DNS_HANDLE)));
  if (handle == nullptr) {
    DebugPrint(kNetTraceLevel, "Allocate memory fail\n");
    return EFI_OUT_OF_RESOURCES;
  }
  auto *pack = static_cast<UDP4_PACK *>(EfiLibAllocateZeroPool(sizeof(UDP4_PACK)));
  auto *session = static_cast<EFI_UDP4_SESSION_DATA *>(EfiLibAllocateZeroPool(sizeof(EFI_UDP4_SESSION_DATA)));
  if (pack == nullptr || session == nullptr) {
    FreePoolAndNull(&session);
    FreePoolAndNull(&pack);
    FreePoolAndNull(&handle);
    return EFI_OUT_OF_RESOURCES;
  }
  // One UDP context at a time: the one this replaces takes its child with it.
  FreeUdpPack(gUdp4Pack);
  gUdp4Pack = pack;

  pack->TransmitNotify = UdpTransmitNotify;
  pack->ReceiveNotify = UdpReceiveNotify;
  pack->SessionData = session;
  pack->RemotePort = kDnsServerPort;
  pack->StationAddress = gDnsStationAddress;
  pack->SubnetMask = *mask;
  pack->RemoteAddress = gDnsServerAddress;
  pack->Agent = This->ImageHandle;
  handle->Pack = pack;
  handle->ImageHandle = This->ImageHandle;
  handle->NetworkHandle = This->NetworkHandle;
  *handleOut = handle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DnsConnect(DNS_CLIENT_PROTOCOL *, EFI_HANDLE controller, ROUTE_LIST *routes, DNS_HANDLE *handle) {
  if (controller == nullptr) return EFI_INVALID_PARAMETER;
  if (CheckedHandle(handle) == nullptr) return EFI_INVALID_PARAMETER;
  UDP4_PACK *pack = handle->Pack;
  DebugPrint(kNetTraceLevel, "DNS Connect start\n");
  handle->RouteList = routes;
  DebugPrint(kNetTraceLevel, "Open UDP4 Protocol\n");
  gNetDeviceHandle = controller;
  DebugPrint(kNetTraceLevel, "DeviceHandle=%x\n", controller);

  // A second connect on the same handle replaces the child of the first.
  RetireUdpChild(pack);
  EFI_STATUS status = OpenUdpChild(pack, gNetDeviceHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Open Udp4 Protocol Fail\n");
    return status;
  }
  status = InitializeUdpInstanceData(pack);
  if (EFI_ERROR(status)) return status;
  status = ConfigureUdpInstance(handle, pack);
  if (EFI_ERROR(status)) return status;
  if (routes != nullptr) {
    status = AddUdpRoutes(pack, routes);
    if (EFI_ERROR(status)) return status;
  }
  const EFI_STATUS modeStatus = pack->Udp4->GetModeData(pack->Udp4, handle->Udp4CfgData, nullptr, nullptr, nullptr);
  if (!EFI_ERROR(modeStatus) && pack->SessionData != nullptr)
    pack->SessionData->SourcePort = handle->Udp4CfgData->StationPort;
  DebugPrint(kNetTraceLevel, "DNSptr->Udp4CfgData->StationPort=%d\n", handle->Udp4CfgData->StationPort);
  return status;
}

EFI_STATUS EFIAPI DnsGetIpByName(DNS_CLIENT_PROTOCOL *, DNS_HANDLE *handle, const CHAR8 *name) {
  return Resolve(handle, name, "DNS_GetIPbyName TransactionID = %X\n");
}

EFI_STATUS EFIAPI DnsGetIdxIpByName(DNS_CLIENT_PROTOCOL *, DNS_HANDLE *handle) {
  return Resolve(handle, settings::kUpdateServerBuiltInName, "DNS_GetIdxIPbyName TransactionID = %X\n");
}

}  // namespace

DNS_CLIENT_PROTOCOL DnsClientProtocol = {
    nullptr, nullptr, DnsDeviceHandle, DnsInit, DnsConnect, DnsGetIpByName, DnsGetIdxIpByName,
};

void ReleaseDnsClient() {
  FreeUdpPack(gUdp4Pack);
  gUdp4Pack = nullptr;
}

void FreeDnsHandle(DNS_HANDLE *handle) {
  if (handle == nullptr) return;
  FreePoolAndNull(&handle->Udp4CfgData);
  FreePoolAndNull(&handle);
}
