// The HTTP client: one TCPv4 connection to port 80 of the resolved server, GET requests on it, and the receipt
// of each response body. Every wait on the connection ends on its token, or fails after the idle time-out of the
// build settings with the token withdrawn. Only one TCP context exists at a time; a new HTTPInit retires the
// previous one with its connection.
#include "net/http_client.h"

#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "net/http_message.h"
#include "net/net_common.h"
#include "runtime/services.h"

namespace {
constexpr UINTN kReceiveBufferSize = 4096;
}  // namespace

struct TCP4_PACK {
  EFI_EVENT_NOTIFY ConnectNotify;
  EFI_EVENT_NOTIFY TransmitNotify;
  EFI_EVENT_NOTIFY ReceiveNotify;
  EFI_EVENT_NOTIFY CloseNotify;
  EFI_TCP4_PROTOCOL *Tcp4;
  EFI_HANDLE ChildHandle;
  EFI_SERVICE_BINDING_PROTOCOL *ServiceBinding;
  EFI_TCP4_CONNECTION_TOKEN ConnectToken;
  EFI_TCP4_IO_TOKEN TransmitToken;
  EFI_TCP4_IO_TOKEN ReceiveToken;
  EFI_TCP4_TRANSMIT_DATA TxData;
  EFI_TCP4_RECEIVE_DATA RxData;
  EFI_TCP4_CLOSE_TOKEN CloseToken;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  volatile UINT8 ConnectFlag;
  volatile UINT8 TxFlag;
  volatile UINT8 RxFlag;
  volatile UINT8 CloseFlag;
  UINT16 RemotePort;
  UINT8 *RxBuffer;  // kReceiveBufferSize bytes and a terminating zero
  EFI_HANDLE Agent;
  EFI_TCP4_OPTION Options;  // the configuration's control options point here
};

namespace {

constexpr UINT8 kTimeToLive = 128;
constexpr UINT32 kTcpBufferSize = 65535;
constexpr UINT32 kMaxSynBackLog = 5;
constexpr UINT32 kConnectionTimeoutSeconds = 15;
constexpr UINT32 kDataRetries = 12;
constexpr UINT32 kFinTimeoutSeconds = 2;
constexpr UINT32 kTimeWaitTimeoutSeconds = 1;
constexpr UINT32 kKeepAliveProbes = 6;
constexpr UINT32 kKeepAliveTimeSeconds = 7200;
constexpr UINT32 kKeepAliveIntervalSeconds = 30;
constexpr UINTN kTildeLine = 55;

TCP4_PACK *gTcp4Pack = nullptr;
// The request text stays here until the connection has sent it.
CHAR8 gRequestBuffer[kHttpRequestBufferSize];
volatile UINT8 gHttpIdleFlag = 0;

VOID EFIAPI TcpConnectNotify(EFI_EVENT, VOID *context) {
  static_cast<TCP4_PACK *>(context)->ConnectFlag = 1;
}
VOID EFIAPI TcpTransmitNotify(EFI_EVENT, VOID *context) {
  static_cast<TCP4_PACK *>(context)->TxFlag = 1;
}
VOID EFIAPI TcpReceiveNotify(EFI_EVENT, VOID *context) {
  static_cast<TCP4_PACK *>(context)->RxFlag = 1;
}
VOID EFIAPI TcpCloseNotify(EFI_EVENT, VOID *context) {
  static_cast<TCP4_PACK *>(context)->CloseFlag = 1;
}

EFI_STATUS TokenStatus(const EFI_TCP4_COMPLETION_TOKEN &token) {
  return *static_cast<const volatile EFI_STATUS *>(&token.Status);
}

EFI_EVENT *TokenEvents(TCP4_PACK *pack, UINTN index) {
  EFI_EVENT *events[] = {&pack->ConnectToken.CompletionToken.Event, &pack->TransmitToken.CompletionToken.Event,
                         &pack->ReceiveToken.CompletionToken.Event, &pack->CloseToken.CompletionToken.Event};
  return events[index];
}
constexpr UINTN kTokenCount = 4;

void CloseTokenEvents(TCP4_PACK *pack) {
  for (UINTN i = 0; i < kTokenCount; ++i) {
    EFI_EVENT *event = TokenEvents(pack, i);
    if (*event != nullptr) gBS->CloseEvent(*event);
    *event = nullptr;
  }
}

void DestroyTcpChild(TCP4_PACK *pack) {
  if (pack->ChildHandle == nullptr) return;
  if (pack->Tcp4 != nullptr) {
    DebugPrint(kNetTraceLevel, "Debug: Close TCP4 Protocol\n");
    const EFI_STATUS status =
        gBS->CloseProtocol(pack->ChildHandle, &gEfiTcp4ProtocolGuid, pack->Agent, pack->ChildHandle);
    if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "gBS->CloseProtocol(Tcp4) = %r\n", status);
  }
  DebugPrint(kNetTraceLevel, "Debug: Destroy child\n");
  const EFI_STATUS status = pack->ServiceBinding->DestroyChild(pack->ServiceBinding, pack->ChildHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "TcpSb->DestroyChild() = %r\n", status);
  } else {
    DebugPrint(kNetTraceLevel, "Debug: Destroy child success\n");
  }
  pack->Tcp4 = nullptr;
  pack->ChildHandle = nullptr;
}

// Drops the connection, whatever state it is in, with everything pending on it. Safe to repeat.
void RetireTcpChild(TCP4_PACK *pack) {
  if (pack->Tcp4 != nullptr) pack->Tcp4->Configure(pack->Tcp4, nullptr);
  CloseTokenEvents(pack);
  DestroyTcpChild(pack);
  FreePoolAndNull(&pack->RxBuffer);
  pack->ConnectFlag = 0;
  pack->TxFlag = 0;
  pack->RxFlag = 0;
  pack->CloseFlag = 0;
}

void FreeTcpPack(TCP4_PACK *pack) {
  if (pack == nullptr) return;
  RetireTcpChild(pack);
  FreePoolAndNull(&pack);
}

HTTP_HANDLE *CheckedHandle(HTTP_HANDLE *handle) {
  if (handle == nullptr || handle->Pack == nullptr || handle->Pack != gTcp4Pack) return nullptr;
  return handle;
}

// Polls until `flag` is raised. When `idle` runs out first the token is withdrawn and the wait gives EFI_TIMEOUT; a
// connection that cannot take the token back is dropped, so nothing completes into it later.
EFI_STATUS WaitForToken(TCP4_PACK *pack, volatile UINT8 *flag, EFI_TCP4_COMPLETION_TOKEN *token) {
  while (*flag == 0) {
    if (gHttpIdleFlag != 0) {
      DebugPrint(kNetTraceLevel, "HTTP wait timed out\n");
      if (EFI_ERROR(pack->Tcp4->Cancel(pack->Tcp4, token))) pack->Tcp4->Configure(pack->Tcp4, nullptr);
      *flag = 0;
      return EFI_TIMEOUT;
    }
    pack->Tcp4->Poll(pack->Tcp4);
  }
  return EFI_SUCCESS;
}

// The same with an idle time-out of its own, for the single waits of connect and close.
EFI_STATUS WaitOnce(TCP4_PACK *pack, volatile UINT8 *flag, EFI_TCP4_COMPLETION_TOKEN *token) {
  NetDeadline idle;
  const EFI_STATUS status = idle.Start(&gHttpIdleFlag, settings::kHttpIdleTimeoutMs);
  if (EFI_ERROR(status)) return status;
  return WaitForToken(pack, flag, token);
}

EFI_STATUS OpenTcpChild(TCP4_PACK *pack, EFI_HANDLE controller) {
  DebugPrint(kNetTraceLevel, "Locate Tcp4 Binding Protocol\n");
  EFI_STATUS status = gBS->HandleProtocol(controller, &gEfiTcp4ServiceBindingProtocolGuid,
                                          reinterpret_cast<VOID **>(&pack->ServiceBinding));
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Locate Tcp4 Binding Protocol Fail\n");
    return status;
  }
  DebugPrint(kNetTraceLevel, "Create Tcp Instance\n");
  status = pack->ServiceBinding->CreateChild(pack->ServiceBinding, &pack->ChildHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Create Tcp Instance Fail\n");
    pack->ChildHandle = nullptr;
    return status;
  }
  DebugPrint(kNetTraceLevel, "Open Tcp Protocol\n");
  status = gBS->OpenProtocol(pack->ChildHandle, &gEfiTcp4ProtocolGuid, reinterpret_cast<VOID **>(&pack->Tcp4),
                             pack->Agent, pack->ChildHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Open Tcp Protocol Fail\n");
    pack->Tcp4 = nullptr;
    DestroyTcpChild(pack);
  }
  return status;
}

EFI_STATUS InitializeTcpInstanceData(TCP4_PACK *pack) {
  DebugPrint(kNetTraceLevel, "Initialize Instance Data\n");
  const EFI_EVENT_NOTIFY notifies[kTokenCount] = {pack->ConnectNotify, pack->TransmitNotify, pack->ReceiveNotify,
                                                  pack->CloseNotify};
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; i < kTokenCount && !EFI_ERROR(status); ++i) {
    status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, notifies[i], pack, TokenEvents(pack, i));
    if (EFI_ERROR(status)) *TokenEvents(pack, i) = nullptr;
  }
  if (!EFI_ERROR(status)) {
    pack->RxBuffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(kReceiveBufferSize + 1));
    if (pack->RxBuffer == nullptr) status = EFI_OUT_OF_RESOURCES;
  }
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "InitializeInstanceData() error, close events\n");
    CloseTokenEvents(pack);
    DebugPrint(kNetTraceLevel, "Initialize Instance Data Fail\n");
    DestroyTcpChild(pack);
    return status;
  }
  pack->ReceiveToken.CompletionToken.Status = EFI_NOT_READY;
  pack->CloseToken.AbortOnClose = FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS ConfigureTcpInstance(HTTP_HANDLE *handle, TCP4_PACK *pack) {
  DebugPrint(kNetTraceLevel, "Configure Instance\n");
  FreePoolAndNull(&handle->Tcp4CfgData);
  handle->Tcp4CfgData = static_cast<EFI_TCP4_CONFIG_DATA *>(EfiLibAllocateZeroPool(sizeof(EFI_TCP4_CONFIG_DATA)));
  if (handle->Tcp4CfgData == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_TCP4_CONFIG_DATA &config = *handle->Tcp4CfgData;
  config.TypeOfService = 0;
  config.TimeToLive = kTimeToLive;
  config.AccessPoint.UseDefaultAddress = FALSE;
  config.AccessPoint.StationAddress = pack->StationAddress;
  config.AccessPoint.SubnetMask = pack->SubnetMask;
  config.AccessPoint.StationPort = 0;
  config.AccessPoint.RemoteAddress = gResolvedServerAddress;
  config.AccessPoint.RemotePort = pack->RemotePort;
  config.AccessPoint.ActiveFlag = TRUE;
  pack->Options = {};
  pack->Options.ReceiveBufferSize = kTcpBufferSize;
  pack->Options.SendBufferSize = kTcpBufferSize;
  pack->Options.MaxSynBackLog = kMaxSynBackLog;
  pack->Options.ConnectionTimeout = kConnectionTimeoutSeconds;
  pack->Options.DataRetries = kDataRetries;
  pack->Options.FinTimeout = kFinTimeoutSeconds;
  pack->Options.TimeWaitTimeout = kTimeWaitTimeoutSeconds;
  pack->Options.KeepAliveProbes = kKeepAliveProbes;
  pack->Options.KeepAliveTime = kKeepAliveTimeSeconds;
  pack->Options.KeepAliveInterval = kKeepAliveIntervalSeconds;
  pack->Options.EnableNagle = TRUE;
  config.ControlOption = &pack->Options;
  const UINT8 *remote = config.AccessPoint.RemoteAddress.Addr;
  DebugPrint(kNetTraceLevel, "RemoteAddr = %d.%d.%d.%d \n", remote[0], remote[1], remote[2], remote[3]);
  DebugPrint(kNetTraceLevel, "RemotePort = %d\n", config.AccessPoint.RemotePort);
  const EFI_STATUS status = pack->Tcp4->Configure(pack->Tcp4, &config);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "TCP Configure Fail\n");
    DebugPrint(kNetTraceLevel, "Configure Instance Fail\n");
  }
  return status;
}

EFI_STATUS AddTcpRoutes(TCP4_PACK *pack, const ROUTE_LIST *routes) {
  DebugPrint(kNetTraceLevel, "HTTP Route\n");
  DebugPrint(kNetTraceLevel, "RouteTableSize=%x\n", routes->RouteCount);
  for (UINT32 i = 0; i < routes->RouteCount && routes->Routes != nullptr; ++i) {
    EFI_IP4_ROUTE_TABLE route = routes->Routes[i];
    if (AddressWord(route.GatewayAddress) == 0) continue;
    const EFI_STATUS status =
        pack->Tcp4->Routes(pack->Tcp4, FALSE, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress);
    DebugPrint(kNetTraceLevel, "SubnetAddress[%x]=%x\n", i, AddressWord(route.SubnetAddress));
    DebugPrint(kNetTraceLevel, "SubnetMask[%x]=%x\n", i, AddressWord(route.SubnetMask));
    DebugPrint(kNetTraceLevel, "GatewayAddress[%x]=%x\n", i, AddressWord(route.GatewayAddress));
    if (EFI_ERROR(status)) {
      DebugPrint(kNetTraceLevel, "TCP Add Route Fail, Status = %r\n", status);
      DebugPrint(kNetTraceLevel, "HTTP add route table fail\n");
      return status;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS OpenConnection(TCP4_PACK *pack) {
  DebugPrint(kNetTraceLevel, "TCP Connect\n");
  pack->ConnectFlag = 0;
  pack->ConnectToken.CompletionToken.Status = EFI_NOT_READY;
  EFI_STATUS status = pack->Tcp4->Connect(pack->Tcp4, &pack->ConnectToken);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Connect to Server Fail\n");
    return status;
  }
  DebugPrint(kNetTraceLevel, "Tcp4->Connect success\n");
  status = WaitOnce(pack, &pack->ConnectFlag, &pack->ConnectToken.CompletionToken);
  if (!EFI_ERROR(status)) status = TokenStatus(pack->ConnectToken.CompletionToken);
  pack->ConnectFlag = 0;
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Connect to Flag Fail=%r\n", status);
    return status;
  }
  DebugPrint(kNetTraceLevel, "HTTP Start\n");
  return EFI_SUCCESS;
}

EFI_STATUS ArmReceive(TCP4_PACK *pack) {
  pack->RxData.UrgentFlag = FALSE;
  pack->RxData.DataLength = kReceiveBufferSize;
  pack->RxData.FragmentCount = 1;
  pack->RxData.FragmentTable[0].FragmentLength = kReceiveBufferSize;
  pack->RxData.FragmentTable[0].FragmentBuffer = pack->RxBuffer;
  pack->ReceiveToken.Packet.RxData = &pack->RxData;
  pack->ReceiveToken.CompletionToken.Status = EFI_NOT_READY;
  pack->RxFlag = 0;
  return pack->Tcp4->Receive(pack->Tcp4, &pack->ReceiveToken);
}

// Waits for the armed receive, `idle` running. EFI_SUCCESS with the segment in RxBuffer and its length in *length
// (the idle time restarts); the token's failure (EFI_CONNECTION_FIN when the server closed); EFI_TIMEOUT.
EFI_STATUS AwaitSegment(TCP4_PACK *pack, NetDeadline &idle, UINTN *length) {
  *length = 0;
  EFI_STATUS status = WaitForToken(pack, &pack->RxFlag, &pack->ReceiveToken.CompletionToken);
  if (EFI_ERROR(status)) return status;
  pack->RxFlag = 0;
  status = TokenStatus(pack->ReceiveToken.CompletionToken);
  if (EFI_ERROR(status)) return status;
  // The stack lowers the offered length to what arrived; never believe more than the buffer.
  const UINT32 received = pack->RxData.DataLength;
  *length = received < kReceiveBufferSize ? received : kReceiveBufferSize;
  pack->RxBuffer[*length] = 0;
  idle.Restart(settings::kHttpIdleTimeoutMs);
  return EFI_SUCCESS;
}

// The header gathers here with the segment that completes it: kHttpMaxHeaderSize of header at most, and the rest
// of the last segment.
constexpr UINTN kHeaderRoom = kHttpMaxHeaderSize + kReceiveBufferSize;

// Segments until the blank line that ends the header; the header and what followed it stay in `header`.
EFI_STATUS GatherHeader(TCP4_PACK *pack, NetDeadline &idle, UINT8 *header, UINTN *gathered, UINTN *headerEnd) {
  *gathered = 0;
  *headerEnd = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      const EFI_STATUS armed = ArmReceive(pack);
      if (EFI_ERROR(armed)) {
        DebugPrint(kNetTraceLevel, "Fail1\n");
        return armed == EFI_CONNECTION_FIN ? armed : kHttpFailure;
      }
    }
    UINTN length = 0;
    const EFI_STATUS status = AwaitSegment(pack, idle, &length);
    if (status == EFI_CONNECTION_FIN || status == EFI_TIMEOUT) return status;
    if (EFI_ERROR(status)) {
      DebugPrint(kNetTraceLevel, "Fail6\n");
      return kHttpFailure;
    }
    std::memcpy(header + *gathered, pack->RxBuffer, length);
    // A blank line split between two segments is found from just before the new bytes.
    const UINTN from = *gathered >= 3 ? *gathered - 3 : 0;
    *gathered += length;
    const UINTN end = FindHttpHeaderEnd(std::span<const UINT8>(header + from, *gathered - from));
    if (end != 0 && from + end <= kHttpMaxHeaderSize) {
      *headerEnd = from + end;
      return EFI_SUCCESS;
    }
    if (*gathered >= kHttpMaxHeaderSize) {
      DebugPrint(kNetTraceLevel, "HTTP header too long\n");
      return kHttpFailure;
    }
  }
}

void TraceHeader(const UINT8 *header, UINTN headerEnd) {
  CHAR8 tildes[kTildeLine + 1];
  std::memset(tildes, '~', kTildeLine);
  tildes[kTildeLine] = 0;
  DebugPrint(kNetTraceLevel, "%a\n", tildes);
  // The header is text; at most the debug buffer of it is shown.
  UINT8 *text = static_cast<UINT8 *>(EfiLibAllocateZeroPool(headerEnd + 1));
  if (text != nullptr) {
    std::memcpy(text, header, headerEnd);
    DebugPrint(kNetTraceLevel, "%a\n", reinterpret_cast<CHAR8 *>(text));
    FreePoolAndNull(&text);
  }
  DebugPrint(kNetTraceLevel, "%a\n", tildes);
}

EFI_STATUS ReadResponseHead(const UINT8 *header, UINTN headerEnd, UINT64 *expected) {
  HttpResponseHead head;
  if (!ParseHttpResponseHead(std::span<const UINT8>(header, headerEnd), settings::kHttpMaxBodySize, &head)) {
    DebugPrint(kNetTraceLevel, "HTTP response without a status line\n");
    return kHttpFailure;
  }
  DebugPrint(kNetTraceLevel, "GetResponseCode 2 code = %d\n", head.StatusCode);
  if (head.StatusCode != kHttpStatusOk) return kHttpFailure;
  DebugPrint(kNetTraceLevel, "MediaDataSize = %d\n", head.HasLength ? head.ContentLength : 0);
  // A body without a usable length could only end when the server closes, or never on a kept-alive connection.
  if (!head.HasLength || head.ContentLength == 0) {
    DebugPrint(kNetTraceLevel, "HTTP response without a usable Content-Length\n");
    return kHttpFailure;
  }
  *expected = head.ContentLength;
  return EFI_SUCCESS;
}

void NoteProgress(UINT64 expected, UINT64 received) {
  gDownloadExpectedSize = expected;
  gDownloadReceivedSize = received;
}

EFI_STATUS ReceiveInto(TCP4_PACK *pack, UINT8 **bodyOut, UINT64 *sizeOut) {
  UINT8 *header = static_cast<UINT8 *>(EfiLibAllocateZeroPool(kHeaderRoom));
  NetDeadline idle;
  EFI_STATUS status =
      header == nullptr ? EFI_OUT_OF_RESOURCES : idle.Start(&gHttpIdleFlag, settings::kHttpIdleTimeoutMs);
  if (EFI_ERROR(status)) {
    // Nothing will wait for the receive armed by the caller: take it back.
    if (EFI_ERROR(pack->Tcp4->Cancel(pack->Tcp4, &pack->ReceiveToken.CompletionToken)))
      pack->Tcp4->Configure(pack->Tcp4, nullptr);
    pack->RxFlag = 0;
    FreePoolAndNull(&header);
    return status;
  }
  UINTN gathered = 0;
  UINTN headerEnd = 0;
  status = GatherHeader(pack, idle, header, &gathered, &headerEnd);
  UINT64 expected = 0;
  if (!EFI_ERROR(status)) {
    TraceHeader(header, headerEnd);
    status = ReadResponseHead(header, headerEnd, &expected);
  }
  UINT8 *body = nullptr;
  if (!EFI_ERROR(status)) {
    body = static_cast<UINT8 *>(EfiLibAllocatePool(expected));
    if (body == nullptr) status = EFI_OUT_OF_RESOURCES;
  }
  UINT64 size = 0;
  if (!EFI_ERROR(status)) {
    const UINT64 early = gathered - headerEnd;
    size = early < expected ? early : expected;
    std::memcpy(body, header + headerEnd, size);
    if (size >= 4) DebugPrint(kNetTraceLevel, "%x %x %x %x\n", body[0], body[1], body[2], body[3]);
    NoteProgress(expected, size);
  }
  FreePoolAndNull(&header);

  while (!EFI_ERROR(status) && size < expected) {
    status = ArmReceive(pack);
    if (EFI_ERROR(status)) {
      DebugPrint(kNetTraceLevel, "Fail1\n");
      status = status == EFI_CONNECTION_FIN ? status : kHttpFailure;
      break;
    }
    UINTN length = 0;
    status = AwaitSegment(pack, idle, &length);
    if (EFI_ERROR(status)) {
      if (status != EFI_CONNECTION_FIN && status != EFI_TIMEOUT) {
        DebugPrint(kNetTraceLevel, "Fail6\n");
        status = kHttpFailure;
      }
      break;
    }
    // Bytes past the announced length are not part of this body.
    const UINT64 take = length < expected - size ? length : expected - size;
    std::memcpy(body + size, pack->RxBuffer, take);
    size += take;
    NoteProgress(expected, size);
  }
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&body);
    size = 0;
  }
  *bodyOut = body;
  *sizeOut = size;
  return status;
}

// --- Operations ------------------------------------------------------------------------------------------------

EFI_STATUS EFIAPI HttpDeviceHandle(HTTP_CLIENT_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  const EFI_STATUS status = NetLocateHandles(gEfiTcp4ServiceBindingProtocolGuid, count, handles);
  if (EFI_ERROR(status)) DebugPrint(kNetTraceLevel, "Locate Handle Buffer = %r\n", status);
  return status;
}

EFI_STATUS EFIAPI HttpStrToIpv4(HTTP_CLIENT_PROTOCOL *, const CHAR16 *text, EFI_IPv4_ADDRESS *address) {
  if (text == nullptr) return EFI_SUCCESS;
  // The low byte of each character; an address is at most a few dozen of them, so a longer text is invalid.
  constexpr UINTN kMaxText = 64;
  CHAR8 ascii[kMaxText + 1] = {};
  UINTN length = 0;
  while (text[length] != 0 && length < kMaxText) {
    ascii[length] = static_cast<CHAR8>(text[length] & 0xFF);
    ++length;
  }
  if (text[length] != 0) return EFI_SUCCESS;
  EFI_IPv4_ADDRESS parsed = {};
  if (ParseIpv4Text(ascii, &parsed) && address != nullptr) *address = parsed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HttpInit(HTTP_CLIENT_PROTOCOL *This, HTTP_HANDLE **handleOut, const EFI_IPv4_ADDRESS *station,
                           const EFI_IPv4_ADDRESS *mask) {
  DebugPrint(kNetTraceLevel, "HTTP Init Start\n");
  if (This == nullptr || handleOut == nullptr || station == nullptr || mask == nullptr) return EFI_INVALID_PARAMETER;
  auto *handle = static_cast<HTTP_HANDLE *>(EfiLibAllocateZeroPool(sizeof(HTTP_HANDLE)));
  if (handle == nullptr) {
    DebugPrint(kNetTraceLevel, "Allocate memory fail\n");
    return EFI_OUT_OF_RESOURCES;
  }
  auto *pack = static_cast<TCP4_PACK *>(EfiLibAllocateZeroPool(sizeof(TCP4_PACK)));
  if (pack == nullptr) {
    FreePoolAndNull(&handle);
    return EFI_OUT_OF_RESOURCES;
  }
  // One connection at a time: the one this replaces is dropped with its child.
  FreeTcpPack(gTcp4Pack);
  gTcp4Pack = pack;

  pack->ConnectNotify = TcpConnectNotify;
  pack->TransmitNotify = TcpTransmitNotify;
  pack->ReceiveNotify = TcpReceiveNotify;
  pack->CloseNotify = TcpCloseNotify;
  pack->RemotePort = kHttpServerPort;
  pack->StationAddress = *station;
  pack->SubnetMask = *mask;
  pack->Agent = This->ImageHandle;
  handle->Pack = pack;
  handle->ImageHandle = This->ImageHandle;
  handle->NetworkHandle = This->NetworkHandle;
  *handleOut = handle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HttpConnect(HTTP_CLIENT_PROTOCOL *, EFI_HANDLE controller, ROUTE_LIST *routes, HTTP_HANDLE *handle) {
  if (controller == nullptr) return EFI_INVALID_PARAMETER;
  if (CheckedHandle(handle) == nullptr) return EFI_INVALID_PARAMETER;
  TCP4_PACK *pack = handle->Pack;
  DebugPrint(kNetTraceLevel, "HTTP Connect\n");
  handle->RouteList = routes;
  DebugPrint(kNetTraceLevel, "Open Protocol\n");
  gNetDeviceHandle = controller;
  DebugPrint(kNetTraceLevel, "DeviceHandle=%x\n", controller);

  // A second connect on the same handle drops the connection of the first.
  RetireTcpChild(pack);
  EFI_STATUS status = OpenTcpChild(pack, gNetDeviceHandle);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "Open Tcp4 Protocol Fail\n");
    return status;
  }
  status = InitializeTcpInstanceData(pack);
  if (EFI_ERROR(status)) return status;
  status = ConfigureTcpInstance(handle, pack);
  if (EFI_ERROR(status)) return status;
  if (routes != nullptr) {
    status = AddTcpRoutes(pack, routes);
    if (EFI_ERROR(status)) return status;
  }
  return OpenConnection(pack);
}

EFI_STATUS EFIAPI HttpDisconnect(HTTP_CLIENT_PROTOCOL *, HTTP_HANDLE *handle) {
  if (CheckedHandle(handle) == nullptr) return EFI_INVALID_PARAMETER;
  TCP4_PACK *pack = handle->Pack;
  if (pack->Tcp4 == nullptr) return EFI_NOT_STARTED;
  pack->CloseToken.AbortOnClose = FALSE;
  pack->CloseToken.CompletionToken.Status = EFI_NOT_READY;
  pack->CloseFlag = 0;
  EFI_STATUS status = pack->Tcp4->Close(pack->Tcp4, &pack->CloseToken);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "HTTP Close Fail = %r\n", status);
    return status;
  }
  status = WaitOnce(pack, &pack->CloseFlag, &pack->CloseToken.CompletionToken);
  if (!EFI_ERROR(status)) status = TokenStatus(pack->CloseToken.CompletionToken);
  pack->CloseFlag = 0;
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "HTTP Close Status = %r\n", status);
    return status;
  }
  RetireTcpChild(pack);
  return EFI_SUCCESS;
}

}  // namespace

// --- Steps of the download client --------------------------------------------------------------------------------

TCP4_PACK *HttpConnectedPack(HTTP_HANDLE *handle) {
  if (CheckedHandle(handle) == nullptr || handle->Pack->Tcp4 == nullptr || handle->Pack->RxBuffer == nullptr)
    return nullptr;
  return handle->Pack;
}

EFI_STATUS HttpSendRequest(HTTP_HANDLE *handle, const CHAR8 *host, const CHAR8 *path) {
  TCP4_PACK *pack = HttpConnectedPack(handle);
  EFI_STATUS status = EFI_NOT_STARTED;
  if (pack != nullptr) {
    status = EFI_SUCCESS;
    // The transmit token and the request buffer are reused: an earlier request must have left.
    if (pack->TxFlag == 0 && TokenStatus(pack->TransmitToken.CompletionToken) == EFI_NOT_READY) {
      pack->Tcp4->Poll(pack->Tcp4);
      if (pack->TxFlag == 0) status = EFI_NOT_READY;
    }
  }
  UINTN length = 0;
  if (!EFI_ERROR(status)) {
    length = BuildGetRequest(host, path, std::span<CHAR8>(gRequestBuffer, sizeof(gRequestBuffer)));
    if (length == 0) {
      DebugPrint(kNetTraceLevel, "HTTP request does not fit or holds a blank or control character\n");
      status = EFI_INVALID_PARAMETER;
    }
  }
  if (!EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "TransferData = %a\n", gRequestBuffer);
    pack->TxData.Push = TRUE;
    pack->TxData.Urgent = FALSE;
    pack->TxData.DataLength = static_cast<UINT32>(length);
    DebugPrint(kNetTraceLevel, "Tcp4pack->TxData.DataLength = %d\n", pack->TxData.DataLength);
    pack->TxData.FragmentCount = 1;
    pack->TxData.FragmentTable[0].FragmentLength = static_cast<UINT32>(length);
    pack->TxData.FragmentTable[0].FragmentBuffer = gRequestBuffer;
    pack->TransmitToken.Packet.TxData = &pack->TxData;
    pack->TransmitToken.CompletionToken.Status = EFI_NOT_READY;
    // A flag left by the previous request would otherwise report its token as this one's.
    pack->TxFlag = 0;
    status = pack->Tcp4->Transmit(pack->Tcp4, &pack->TransmitToken);
    DebugPrint(kNetTraceLevel, "HttpTransmit Status = %r\n", status);
    if (!EFI_ERROR(status) && pack->TxFlag != 0) {
      DebugPrint(kNetTraceLevel, "Tcp4pack->TxFlag set\n");
      pack->TxFlag = 0;
      status = TokenStatus(pack->TransmitToken.CompletionToken);
      DebugPrint(kNetTraceLevel, "Tcp4pack->TransmitToken.CompletionToken.Status = %X\n", status);
    }
  }
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "GET Fail\n");
    return kHttpFailure;
  }
  return EFI_SUCCESS;
}

EFI_STATUS HttpReceiveBody(HTTP_HANDLE *handle, TCP4_PACK *pack, UINT8 **body, UINT64 *size) {
  *body = nullptr;
  *size = 0;
  if (pack == nullptr || pack != HttpConnectedPack(handle)) return kHttpFailure;
  DebugPrint(kNetTraceLevel, "HTTP ReceiveFile1\n");
  EFI_STATUS status = ArmReceive(pack);
  if (EFI_ERROR(status)) {
    DebugPrint(kNetTraceLevel, "HTTP Receive Fail: %r\n", status);
    return kHttpFailure;
  }
  status = ReceiveInto(pack, body, size);
  DebugPrint(kNetTraceLevel, "ReceiveFile fin, Status = %r\n", status);
  NoteProgress(0, 0);
  return status;
}

HTTP_CLIENT_PROTOCOL HttpClientProtocol = {
    nullptr,  nullptr,     nullptr,    HttpDeviceHandle, HttpStrToIpv4,
    HttpInit, HttpConnect, HttpGetIdx, nullptr,          HttpDisconnect,
};

void ReleaseHttpClient() {
  FreeTcpPack(gTcp4Pack);
  gTcp4Pack = nullptr;
}
