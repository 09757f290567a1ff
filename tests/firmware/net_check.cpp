// A driver for the system tests of the update clients. When the PC is started with the QEMU configuration file
// "opt/vorn/netcheck" it runs the clients once over the firmware's own network stack, the way the Internet update
// drives them with fixed addresses: resolve the built-in server name, connect, fetch the index, download the newest
// release with unzip and the copy to USB drives, disconnect. Each step's result goes to the debug console as a
// "VornNetCheck:" line. Without that file it does nothing.
//
// The file holds one line: station address, subnet mask, gateway, DNS server, index path, separated by blanks.
#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "net/net_common.h"
#include "protocols/network_clients.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"

namespace {

// QEMU's configuration interface: a selector port and a data port; the directory lists the named files.
constexpr UINT16 kFwCfgSelector = 0x510;
constexpr UINT16 kFwCfgData = 0x511;
constexpr UINT16 kFwCfgSignature = 0x0000;
constexpr UINT16 kFwCfgFileDirectory = 0x0019;
constexpr UINTN kFwCfgNameSize = 56;
constexpr CHAR8 kSettingsFile[] = "opt/vorn/netcheck";
constexpr UINTN kSettingsSize = 256;
constexpr UINTN kDownloadPathSize = 128;

constexpr UINTN kTrace = kNetTraceLevel;

UINT32 ReadBigEndian32() {
  UINT32 value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | hw::IoRead8(kFwCfgData);
  return value;
}
UINT16 ReadBigEndian16() {
  const UINT16 high = hw::IoRead8(kFwCfgData);
  return static_cast<UINT16>((high << 8) | hw::IoRead8(kFwCfgData));
}

// The settings line, or false when QEMU has no such file.
bool ReadSettings(CHAR8 *text, UINTN capacity) {
  hw::IoWrite16(kFwCfgSelector, kFwCfgSignature);
  const CHAR8 signature[4] = {static_cast<CHAR8>(hw::IoRead8(kFwCfgData)), static_cast<CHAR8>(hw::IoRead8(kFwCfgData)),
                              static_cast<CHAR8>(hw::IoRead8(kFwCfgData)), static_cast<CHAR8>(hw::IoRead8(kFwCfgData))};
  if (std::memcmp(signature, "QEMU", 4) != 0) return false;
  hw::IoWrite16(kFwCfgSelector, kFwCfgFileDirectory);
  const UINT32 count = ReadBigEndian32();
  for (UINT32 i = 0; i < count; ++i) {
    const UINT32 size = ReadBigEndian32();
    const UINT16 select = ReadBigEndian16();
    ReadBigEndian16();  // reserved
    CHAR8 name[kFwCfgNameSize];
    for (CHAR8 &c : name) c = static_cast<CHAR8>(hw::IoRead8(kFwCfgData));
    name[kFwCfgNameSize - 1] = 0;
    if (std::strcmp(name, kSettingsFile) != 0) continue;
    hw::IoWrite16(kFwCfgSelector, select);
    const UINTN take = size < capacity - 1 ? size : capacity - 1;
    for (UINTN at = 0; at < take; ++at) text[at] = static_cast<CHAR8>(hw::IoRead8(kFwCfgData));
    text[take] = 0;
    return true;
  }
  return false;
}

struct Settings {
  EFI_IPv4_ADDRESS Station;
  EFI_IPv4_ADDRESS Mask;
  EFI_IPv4_ADDRESS Gateway;
  EFI_IPv4_ADDRESS Dns;
  CHAR8 IndexPath[kSettingsSize];
};

// The next blank-separated word of `text` as a UCS-2 string for StrToIPv4, or false at the end.
bool NextAddress(const CHAR8 **text, EFI_IPv4_ADDRESS *address) {
  CHAR16 word[32] = {};
  const CHAR8 *p = *text;
  while (*p == ' ') ++p;
  UINTN n = 0;
  while (*p != '\0' && *p != ' ' && n + 1 < 32) word[n++] = static_cast<UINT8>(*p++);
  *text = p;
  if (n == 0) return false;
  *address = {};
  HttpClientProtocol.StrToIPv4(&HttpClientProtocol, word, address);
  return true;
}

bool ParseSettings(const CHAR8 *text, Settings *settings) {
  if (!NextAddress(&text, &settings->Station) || !NextAddress(&text, &settings->Mask) ||
      !NextAddress(&text, &settings->Gateway) || !NextAddress(&text, &settings->Dns))
    return false;
  while (*text == ' ') ++text;
  UINTN n = 0;
  while (text[n] != '\0' && text[n] != ' ' && text[n] != '\n' && n + 1 < kSettingsSize) {
    settings->IndexPath[n] = text[n];
    ++n;
  }
  settings->IndexPath[n] = 0;
  return n > 0;
}

void Say(const CHAR8 *step, EFI_STATUS status) {
  DebugPrint(kTrace, "VornNetCheck: %a = %r\n", step, status);
}

// The newest release's path as the page builds it: folder, "/", name, every backslash made a slash.
void DownloadPath(const IDX_DATA &newest, CHAR8 *path) {
  UINTN n = 0;
  for (const CHAR16 *c = newest.ROMPath; *c != 0 && n + 2 < kDownloadPathSize; ++c) path[n++] = static_cast<CHAR8>(*c);
  path[n++] = '/';
  for (const CHAR16 *c = newest.Name; *c != 0 && n + 1 < kDownloadPathSize; ++c) path[n++] = static_cast<CHAR8>(*c);
  path[n] = 0;
  for (UINTN i = 0; i < n; ++i)
    if (path[i] == '\\') path[i] = '/';
}

EFI_STATUS RunCheck(const Settings &settings) {
  EFI_IP4_ROUTE_TABLE route = {{}, {}, settings.Gateway};
  ROUTE_LIST routes = {settings.Station, settings.Mask, 1, &route};
  gDnsStationAddress = settings.Station;
  gDnsServerAddress = settings.Dns;

  UINTN count = 0;
  EFI_HANDLE *devices = nullptr;
  EFI_STATUS status = DnsClientProtocol.DNSDeviceHandle(&DnsClientProtocol, &count, &devices);
  Say("DNSDeviceHandle", status);
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE device = devices[0];
  FreePoolAndNull(&devices);
  DNS_HANDLE *dns = nullptr;
  status = DnsClientProtocol.DNSInit(&DnsClientProtocol, &dns, &settings.Mask);
  if (!EFI_ERROR(status)) status = DnsClientProtocol.DNSConnect(&DnsClientProtocol, device, &routes, dns);
  Say("DNSConnect", status);
  if (EFI_ERROR(status)) return status;
  status = DnsClientProtocol.GetIdxIPbyName(&DnsClientProtocol, dns);
  const UINT8 *ip = gResolvedServerAddress.Addr;
  DebugPrint(kTrace, "VornNetCheck: GetIdxIPbyName = %r, %d.%d.%d.%d\n", status, ip[0], ip[1], ip[2], ip[3]);
  if (status != EFI_SUCCESS) return EFI_NOT_FOUND;

  status = HttpClientProtocol.DeviceHandle(&HttpClientProtocol, &count, &devices);
  if (EFI_ERROR(status)) return status;
  device = devices[0];
  FreePoolAndNull(&devices);
  HTTP_HANDLE *http = nullptr;
  status = HttpClientProtocol.HTTPInit(&HttpClientProtocol, &http, &settings.Station, &settings.Mask);
  if (!EFI_ERROR(status)) status = HttpClientProtocol.HTTPConnect(&HttpClientProtocol, device, &routes, http);
  Say("HTTPConnect", status);
  if (EFI_ERROR(status)) return status;
  HttpClientProtocol.CurrentHttpHandle = http;
  DownloadProtocol.CurrentHttpHandle = http;

  status =
      HttpClientProtocol.GET_Idx(&HttpClientProtocol, http, settings::kUpdateServerBuiltInName, settings.IndexPath);
  Say("GET_Idx", status);
  if (EFI_ERROR(status) || http->RecordCount == 0) return EFI_NOT_FOUND;
  const IDX_DATA &newest = http->IdexDataptr[0];
  DebugPrint(kTrace, "VornNetCheck: newest %ld %s\n", newest.Version, newest.Name);

  CHAR8 path[kDownloadPathSize];
  DownloadPath(newest, path);
  VOID *image = nullptr;
  UINT64 size = 0;
  status = DownloadProtocol.DownloadFile(&DownloadProtocol, settings::kUpdateServerBuiltInName, path, TRUE, TRUE,
                                         &image, &size);
  UINT32 crc = 0;
  if (!EFI_ERROR(status)) gBS->CalculateCrc32(image, size, &crc);
  DebugPrint(kTrace, "VornNetCheck: DownloadFile = %r, %ld bytes, crc %08x, %s\n", status, size, crc,
             http->outFileName);

  const EFI_STATUS closed = HttpClientProtocol.HTTPDisconnect(&HttpClientProtocol, http);
  Say("HTTPDisconnect", closed);
  return status;
}

}  // namespace

EFI_STATUS VornImageEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *) {
  CHAR8 text[kSettingsSize] = {};
  if (!ReadSettings(text, sizeof(text))) return EFI_SUCCESS;
  Settings settings = {};
  if (!ParseSettings(text, &settings)) {
    DebugPrint(kTrace, "VornNetCheck: settings not understood: %a\n", text);
    return EFI_SUCCESS;
  }
  // The data words the Internet update page sets when it installs the interfaces.
  DnsClientProtocol.ImageHandle = imageHandle;
  DnsClientProtocol.NetworkHandle = imageHandle;
  HttpClientProtocol.ImageHandle = imageHandle;
  HttpClientProtocol.NetworkHandle = imageHandle;
  const EFI_STATUS status = RunCheck(settings);
  DebugPrint(kTrace, "VornNetCheck: done = %r\n", status);
  return EFI_SUCCESS;
}
