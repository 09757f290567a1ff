// The Internet update's flow with the five clients replaced by scripts: what the page asks of them, in which
// order and on which adapter, and what a failure leaves behind.
#include "gui/frontend/internet/internet_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "gui/frontend/internet/connection_page.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

constexpr EFI_GUID kEnterQvUpdateGuid = EfiGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
constexpr UINT32 kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

EFI_HANDLE Adapter(UINTN n) {
  return reinterpret_cast<EFI_HANDLE>(0x1000 + n);
}

// What the scripted clients saw and will answer.
struct Script {
  UINTN adapters = 1;
  std::vector<EFI_STATUS> startResults;  // per Start call; success past the end
  std::vector<EFI_STATUS> dnsResults;    // per GetIPbyName call; success past the end
  EFI_STATUS pppoeDiscovery = EFI_SUCCESS;
  EFI_STATUS getIdx = EFI_SUCCESS;
  UINT64 newestVersion = 4301;
  std::vector<std::string> calls;
  std::vector<EFI_HANDLE> startAdapters, dnsDevices, httpDevices, pppoeAdapters;
  std::vector<std::vector<UINT8>> dnsServers;  // gDnsServerAddress at each DNSInit
  UINTN cableStops = 0, pppoeStops = 0, disconnects = 0;
  std::string pppoeLogin, pppoePassword;
};
Script *gScript = nullptr;

EFI_STATUS Next(std::vector<EFI_STATUS> &results) {
  if (results.empty()) return EFI_SUCCESS;
  const EFI_STATUS status = results.front();
  results.erase(results.begin());
  return status;
}

EFI_STATUS Handles(UINTN *count, EFI_HANDLE **handles) {
  *count = gScript->adapters;
  *handles = static_cast<EFI_HANDLE *>(EfiLibAllocateZeroPool(gScript->adapters * sizeof(EFI_HANDLE)));
  for (UINTN i = 0; i < gScript->adapters; ++i) (*handles)[i] = Adapter(i);
  return EFI_SUCCESS;
}

// The DNS and HTTP lists come in the other order: the page must keep to the link's adapter.
EFI_STATUS ReversedHandles(UINTN *count, EFI_HANDLE **handles) {
  const EFI_STATUS status = Handles(count, handles);
  for (UINTN i = 0; i < *count / 2; ++i) std::swap((*handles)[i], (*handles)[*count - 1 - i]);
  return status;
}

EFI_STATUS EFIAPI CableDevices(CABLE_LINK_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  return Handles(count, handles);
}
EFI_STATUS EFIAPI CableStart(CABLE_LINK_PROTOCOL *, EFI_HANDLE adapter, ROUTE_LIST *routes) {
  gScript->calls.push_back("Start");
  gScript->startAdapters.push_back(adapter);
  const EFI_STATUS status = Next(gScript->startResults);
  if (EFI_ERROR(status)) return status;
  routes->StationAddress = {{10, 55, 0, 100}};
  routes->SubnetMask = {{255, 255, 255, 0}};
  routes->RouteCount = 1;
  routes->Routes = static_cast<EFI_IP4_ROUTE_TABLE *>(EfiLibAllocateZeroPool(sizeof(EFI_IP4_ROUTE_TABLE)));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI CableStop(CABLE_LINK_PROTOCOL *) {
  ++gScript->cableStops;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PppoeDevices(PPPOE_CLIENT_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  return Handles(count, handles);
}
EFI_STATUS EFIAPI PppoeInit(PPPOE_CLIENT_PROTOCOL *, EFI_HANDLE adapter, PPPOE_SERVICE **service,
                            PPPOE_CONFIG *config) {
  gScript->calls.push_back("PPPOEInit");
  gScript->pppoeAdapters.push_back(adapter);
  gScript->pppoeLogin = config->Login_Name;
  gScript->pppoePassword = config->Login_Password;
  *service = static_cast<PPPOE_SERVICE *>(EfiLibAllocateZeroPool(sizeof(PPPOE_SERVICE)));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PppoeDiscovery(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *) {
  gScript->calls.push_back("Discovery");
  return gScript->pppoeDiscovery;
}
EFI_STATUS EFIAPI PppoeSession(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *, EFI_IPv4_ADDRESS *own, EFI_IPv4_ADDRESS *dns) {
  gScript->calls.push_back("Session");
  *own = {{100, 64, 0, 2}};
  *dns = {{100, 64, 0, 1}};
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PppoeStop(PPPOE_CLIENT_PROTOCOL *, PPPOE_SERVICE *) {
  ++gScript->pppoeStops;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI DnsDevices(DNS_CLIENT_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  return ReversedHandles(count, handles);
}
EFI_STATUS EFIAPI DnsInit(DNS_CLIENT_PROTOCOL *, DNS_HANDLE **handle, const EFI_IPv4_ADDRESS *) {
  gScript->calls.push_back("DNSInit");
  gScript->dnsServers.emplace_back(gDnsServerAddress.Addr, gDnsServerAddress.Addr + 4);
  *handle = static_cast<DNS_HANDLE *>(EfiLibAllocateZeroPool(sizeof(DNS_HANDLE)));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DnsConnect(DNS_CLIENT_PROTOCOL *, EFI_HANDLE device, ROUTE_LIST *, DNS_HANDLE *) {
  gScript->dnsDevices.push_back(device);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DnsGetIp(DNS_CLIENT_PROTOCOL *, DNS_HANDLE *, const CHAR8 *) {
  gScript->calls.push_back("GetIPbyName");
  return Next(gScript->dnsResults);
}

EFI_STATUS EFIAPI HttpDevices(HTTP_CLIENT_PROTOCOL *, UINTN *count, EFI_HANDLE **handles) {
  return ReversedHandles(count, handles);
}
EFI_STATUS EFIAPI HttpInit(HTTP_CLIENT_PROTOCOL *, HTTP_HANDLE **handle, const EFI_IPv4_ADDRESS *,
                           const EFI_IPv4_ADDRESS *) {
  gScript->calls.push_back("HTTPInit");
  *handle = static_cast<HTTP_HANDLE *>(EfiLibAllocateZeroPool(sizeof(HTTP_HANDLE)));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI HttpConnect(HTTP_CLIENT_PROTOCOL *, EFI_HANDLE device, ROUTE_LIST *, HTTP_HANDLE *) {
  gScript->calls.push_back("HTTPConnect");
  gScript->httpDevices.push_back(device);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI HttpDisconnect(HTTP_CLIENT_PROTOCOL *, HTTP_HANDLE *) {
  ++gScript->disconnects;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI HttpGetIdx(HTTP_CLIENT_PROTOCOL *, HTTP_HANDLE *handle, const CHAR8 *, const CHAR8 *path) {
  gScript->calls.push_back(std::string("GET ") + path);
  if (EFI_ERROR(gScript->getIdx)) return gScript->getIdx;
  handle->RecordCount = 1;
  if (handle->IdexDataptr != nullptr) {
    handle->IdexDataptr[0].Version = gScript->newestVersion;
    return EFI_SUCCESS;
  }
  handle->IdexDataptr = static_cast<IDX_DATA *>(EfiLibAllocateZeroPool(kIdxRecordCount * sizeof(IDX_DATA)));
  IDX_DATA &record = handle->IdexDataptr[0];
  record.Version = gScript->newestVersion;
  static const char16_t kName[] = u"X570-VORN-4301.zip";
  static const char16_t kFolder[] = u"/pub/VORN/mb/fw";
  record.Name = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(sizeof(kName)));
  std::memcpy(record.Name, kName, sizeof(kName));
  record.ROMPath = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(sizeof(kFolder)));
  std::memcpy(record.ROMPath, kFolder, sizeof(kFolder));
  handle->RecordCount = 1;
  return EFI_SUCCESS;
}

BOOLEAN gAnswer = FALSE;
UINTN gQuestions = 0;
BOOLEAN Answer(UINT16, UINT16, const CHAR16 *, UINT8) {
  ++gQuestions;
  return gAnswer;
}

class InternetUpdateTest : public testing::Test {
 protected:
  InternetUpdateTest() {
    gScript = &script_;
    saved_[0] = DnsClientProtocol;
    savedHttp_ = HttpClientProtocol;
    savedPppoe_ = PppoeClientProtocol;
    savedCable_ = CableLinkProtocol;
    DnsClientProtocol.DNSDeviceHandle = DnsDevices;
    DnsClientProtocol.DNSInit = DnsInit;
    DnsClientProtocol.DNSConnect = DnsConnect;
    DnsClientProtocol.GetIPbyName = DnsGetIp;
    HttpClientProtocol.DeviceHandle = HttpDevices;
    HttpClientProtocol.HTTPInit = HttpInit;
    HttpClientProtocol.HTTPConnect = HttpConnect;
    HttpClientProtocol.HTTPDisconnect = HttpDisconnect;
    HttpClientProtocol.GET_Idx = HttpGetIdx;
    PppoeClientProtocol.DeviceHandle = PppoeDevices;
    PppoeClientProtocol.PPPOEInit = PppoeInit;
    PppoeClientProtocol.Discovery = PppoeDiscovery;
    PppoeClientProtocol.Session = PppoeSession;
    PppoeClientProtocol.Stop = PppoeStop;
    CableLinkProtocol.DeviceHandle = CableDevices;
    CableLinkProtocol.Start = CableStart;
    CableLinkProtocol.Stop = CableStop;
    gInternetQuestion = Answer;
    gAnswer = FALSE;
    gQuestions = 0;
    gInternetUpdate.ServerHost = "www.vorn.example";
    gInternetUpdate.Account = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kAccountChars + 1) * sizeof(CHAR16)));
    gInternetUpdate.Password = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kAccountChars + 1) * sizeof(CHAR16)));
  }
  ~InternetUpdateTest() override {
    ResetInternetUpdate();
    DnsClientProtocol = saved_[0];
    HttpClientProtocol = savedHttp_;
    PppoeClientProtocol = savedPppoe_;
    CableLinkProtocol = savedCable_;
    gDnsServerAddress = {};
    gDnsStationAddress = {};
    gScript = nullptr;
  }

  EFI_STATUS BringUp(UINT8 type) {
    gInternetUpdate.ConnectionType = type;
    InstallNetworkProtocols();
    return BringUpConnection();
  }

  static void SetText(CHAR16 *buffer, const char16_t *text) {
    std::memcpy(buffer, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(CHAR16));
  }

  fake_uefi::FakeUefi uefi_;
  Script script_;
  DNS_CLIENT_PROTOCOL saved_[1];
  HTTP_CLIENT_PROTOCOL savedHttp_;
  PPPOE_CLIENT_PROTOCOL savedPppoe_;
  CABLE_LINK_PROTOCOL savedCable_;
};

// --- The network stack switch ----------------------------------------------------------------

std::vector<UINT8> SetupBytes(UINT8 stackOff, UINT8 boot) {
  std::vector<UINT8> setup(451);
  for (UINTN i = 0; i < setup.size(); ++i) setup[i] = static_cast<UINT8>(i * 7);
  setup[kSetupNetworkStackOffset] = stackOff;
  setup[kSetupNetworkBootOffset] = boot;
  return setup;
}

TEST_F(InternetUpdateTest, StackAlreadyOnGoesOnWithoutAsking) {
  struct Case {
    UINT8 stack, stackOff, boot;
    bool on;
  } cases[] = {{1, 1, 6, true}, {1, 0, 0, true}, {1, 1, 0, false}, {0, 0, 6, false}};
  for (const Case &c : cases) {
    uefi_.SetVariable(u"NetworkStackVar", gNetworkStackVariableGuid, {c.stack, 0, 0, 0, 0, 0, 0, 0}, kNvBs);
    uefi_.SetVariable(u"Setup", gSetupVariableGuid, SetupBytes(c.stackOff, c.boot), kNvBs);
    gQuestions = 0;
    EXPECT_EQ(EnsureNetworkStackEnabled(), c.on ? TRUE : FALSE);
    EXPECT_EQ(gQuestions, c.on ? 0u : 1u);
  }
}

TEST_F(InternetUpdateTest, YesTurnsTheStackOnAndResets) {
  const std::vector<UINT8> setup = SetupBytes(1, 0);
  uefi_.SetVariable(u"NetworkStackVar", gNetworkStackVariableGuid, {0, 1, 0, 0, 0, 0, 0, 0}, kNvBs);
  uefi_.SetVariable(u"Setup", gSetupVariableGuid, setup, kNvBs);
  gAnswer = TRUE;
  const auto reset = uefi_.RunUntilReset([] { EnsureNetworkStackEnabled(); });
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(reset->Type, EfiResetCold);
  EXPECT_EQ(uefi_.Variable(u"NetworkStackVar", gNetworkStackVariableGuid),
            (std::vector<UINT8>{1, 1, 0, 0, 0, 0, 0, 0}));
  std::vector<UINT8> expected = setup;
  expected[kSetupNetworkBootOffset] = kSetupNetworkBootForUpdate;
  EXPECT_EQ(uefi_.Variable(u"Setup", gSetupVariableGuid), expected);
  EXPECT_EQ(uefi_.Variable(u"EnterQvUpdate", kEnterQvUpdateGuid), (std::vector<UINT8>{1}));
}

TEST_F(InternetUpdateTest, NoOrAFailedReadOrWriteChangesNothingAndDoesNotReset) {
  const std::vector<UINT8> setup = SetupBytes(1, 0);
  const std::vector<UINT8> stack = {0, 0, 0, 0, 0, 0, 0, 0};
  auto prepare = [&] {
    uefi_.SetVariable(u"NetworkStackVar", gNetworkStackVariableGuid, stack, kNvBs);
    uefi_.SetVariable(u"Setup", gSetupVariableGuid, setup, kNvBs);
  };
  prepare();
  gAnswer = FALSE;
  EXPECT_FALSE(EnsureNetworkStackEnabled());

  gAnswer = TRUE;
  uefi_.DeleteVariable(u"Setup", gSetupVariableGuid);
  gQuestions = 0;
  EXPECT_FALSE(EnsureNetworkStackEnabled());
  EXPECT_EQ(gQuestions, 0u);
  EXPECT_FALSE(uefi_.Variable(u"Setup", gSetupVariableGuid).has_value());

  prepare();
  uefi_.FailVariableWrite(2, EFI_WRITE_PROTECTED);  // the write of "Setup"
  EXPECT_FALSE(EnsureNetworkStackEnabled());
  EXPECT_EQ(uefi_.Variable(u"NetworkStackVar", gNetworkStackVariableGuid), stack);
  EXPECT_EQ(uefi_.Variable(u"Setup", gSetupVariableGuid), setup);
  EXPECT_FALSE(uefi_.Variable(u"EnterQvUpdate", kEnterQvUpdateGuid).has_value());
  EXPECT_TRUE(uefi_.Resets().empty());
}

// --- Bring-up ---------------------------------------------------------------------------------

TEST_F(InternetUpdateTest, DhcpRetriesOnTheSecondAdapterAndKeepsToItThroughout) {
  script_.adapters = 2;
  script_.startResults = {EFI_TIMEOUT};
  ASSERT_EQ(BringUp(kConnectionDhcp), EFI_SUCCESS);
  EXPECT_EQ(script_.startAdapters, (std::vector<EFI_HANDLE>{Adapter(0), Adapter(1)}));
  // The DNS and HTTP lists are in the other order; both use the link's adapter.
  EXPECT_EQ(script_.dnsDevices, (std::vector<EFI_HANDLE>{Adapter(1)}));
  EXPECT_EQ(script_.httpDevices, (std::vector<EFI_HANDLE>{Adapter(1)}));
  EXPECT_TRUE(gInternetUpdate.Connected);
  EXPECT_EQ(HttpClientProtocol.CurrentHttpHandle, gInternetUpdate.HttpHandle);
  EXPECT_EQ(DownloadProtocol.CurrentHttpHandle, gInternetUpdate.HttpHandle);
  // DHCP asks the build's resolver, not the lease's.
  EXPECT_EQ(script_.dnsServers[0], (std::vector<UINT8>{10, 55, 0, 1}));

  // The next bring-up starts on the first adapter again.
  script_.startAdapters.clear();
  ASSERT_EQ(BringUp(kConnectionDhcp), EFI_SUCCESS);
  EXPECT_EQ(script_.startAdapters, (std::vector<EFI_HANDLE>{Adapter(0)}));
  EXPECT_EQ(script_.disconnects, 1u);  // the first connection was closed
}

TEST_F(InternetUpdateTest, SilentDnsServerFallsBackTwiceThenFails) {
  struct Case {
    std::vector<EFI_STATUS> answers;
    EFI_STATUS result;
    UINTN queries;
  } cases[] = {
      {{EFI_TIMEOUT, EFI_TIMEOUT}, EFI_SUCCESS, 3},
      {{EFI_TIMEOUT, EFI_TIMEOUT, EFI_TIMEOUT}, EFI_TIMEOUT, 3},
      {{kDnsAnswerRefused}, EFI_NOT_FOUND, 1},  // a refused answer is no address
      {{EFI_DEVICE_ERROR}, EFI_DEVICE_ERROR, 1},
  };
  for (const Case &c : cases) {
    script_ = {};
    script_.dnsResults = c.answers;
    for (UINTN i = 0; i < 16; ++i) gNetworkAddressOctets[i] = 0;
    const UINT8 octets[16] = {10, 55, 0, 50, 255, 255, 255, 0, 10, 55, 0, 1, 10, 55, 0, 9};
    std::memcpy(gNetworkAddressOctets, octets, sizeof(octets));
    EXPECT_EQ(BringUp(kConnectionFixedIp), c.result);
    ASSERT_EQ(script_.dnsServers.size(), c.queries);
    EXPECT_EQ(script_.dnsServers[0], (std::vector<UINT8>{10, 55, 0, 9}));  // the entered server first
    for (UINTN i = 1; i < c.queries; ++i) EXPECT_EQ(script_.dnsServers[i], (std::vector<UINT8>{10, 55, 0, 1}));
    EXPECT_EQ(gInternetUpdate.Connected, c.result == EFI_SUCCESS ? TRUE : FALSE);
  }
}

TEST_F(InternetUpdateTest, PppoeLoginIsNarrowedCutAndTheFailedServiceStopped) {
  script_.adapters = 2;
  script_.pppoeDiscovery = EFI_UNSUPPORTED;
  SetText(gInternetUpdate.Account, u"user@isp.example");
  SetText(gInternetUpdate.Password, u"0123456789012345678901234567890123456789TOO-LONG");
  EXPECT_EQ(BringUp(kConnectionPppoe), EFI_UNSUPPORTED);
  EXPECT_EQ(script_.calls, (std::vector<std::string>{"PPPOEInit", "Discovery", "PPPOEInit", "Discovery"}));
  EXPECT_EQ(script_.pppoeAdapters, (std::vector<EFI_HANDLE>{Adapter(0), Adapter(1)}));
  EXPECT_EQ(script_.pppoeLogin, "user@isp.example");
  EXPECT_EQ(script_.pppoePassword, "0123456789012345678901234567890123456789");  // cut to the 40-character field
  // The abandoned first service is freed with its children (the fake reports it if not), the final one is
  // stopped through the interface: the link is reported as stopped.
  EXPECT_EQ(script_.pppoeStops, 1u);
  EXPECT_EQ(gInternetUpdate.PppoeService, nullptr);
  EXPECT_EQ(gInternetUpdate.PppoeConfig, nullptr);
  StopInternetLink();  // safe to repeat
  EXPECT_EQ(script_.pppoeStops, 1u);
}

TEST_F(InternetUpdateTest, PppoeSessionGivesTheAddressesForDnsAndHttp) {
  SetText(gInternetUpdate.Account, u"user");
  SetText(gInternetUpdate.Password, u"secret");
  ASSERT_EQ(BringUp(kConnectionPppoe), EFI_SUCCESS);
  EXPECT_EQ(script_.dnsServers[0], (std::vector<UINT8>{100, 64, 0, 1}));
  EXPECT_EQ(std::vector<UINT8>(gInternetUpdate.SubnetMask.Addr, gInternetUpdate.SubnetMask.Addr + 4),
            (std::vector<UINT8>{255, 255, 255, 255}));
  // The password copy is wiped once the session is up.
  EXPECT_EQ(gInternetUpdate.PppoeConfig->Login_Password[0], 0);
}

// --- The index -------------------------------------------------------------------------------

TEST_F(InternetUpdateTest, IndexPathFollowsTheFactoryFlag) {
  CHAR8 path[kIndexPathChars];
  BuildIndexPath(TRUE, path, sizeof(path));
  EXPECT_STREQ(path, "/pub/VORN/mb/idx/AM4/private/X570-VORN.idx");
  BuildIndexPath(FALSE, path, sizeof(path));
  EXPECT_STREQ(path, "/pub/VORN/mb/idx/Z2/X570-VORN.idx");
  CHAR8 small[12];
  BuildIndexPath(FALSE, small, sizeof(small));
  EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
}

TEST_F(InternetUpdateTest, IndexDecidesBetweenNoteUpToDateAndFailure) {
  EXPECT_EQ(RunningFirmwareVersion(), 4204u);
  uefi_.SetVariable(u"FTMActiveFlag", gFtmActiveFlagGuid, {0}, kNvBs);
  ASSERT_EQ(BringUp(kConnectionDhcp), EFI_SUCCESS);
  FetchFirmwareIndex();
  EXPECT_EQ(script_.calls.back(), "GET /pub/VORN/mb/idx/Z2/X570-VORN.idx");
  EXPECT_EQ(std::u16string(gInternetUpdate.DownloadPath), u"/pub/VORN/mb/fw/X570-VORN-4301.zip");
  EXPECT_TRUE(gInternetUpdate.Connected);

  script_.newestVersion = 4204;  // up to date: the link stays
  FetchFirmwareIndex();
  EXPECT_TRUE(gInternetUpdate.Connected);
  EXPECT_EQ(script_.cableStops, 0u);

  script_.getIdx = EFI_NOT_FOUND;  // 404: the link is stopped
  FetchFirmwareIndex();
  EXPECT_FALSE(gInternetUpdate.Connected);
  EXPECT_EQ(script_.cableStops, 1u);
  EXPECT_EQ(gInternetUpdate.HttpHandle, nullptr);
}

}  // namespace

namespace {

// --- The progress box --------------------------------------------------------------------------

UINT64 gExpected = 0;
UINT64 gReceived = 0;
EFI_STATUS EFIAPI Progress(DOWNLOAD_PROTOCOL *, UINT64 *expected, UINT64 *received) {
  *expected = gExpected;
  *received = gReceived;
  return EFI_SUCCESS;
}

TEST_F(InternetUpdateTest, ProgressKeepsItsPercentWhileTheSizeIsUnknownAndOpensOnce) {
  const DOWNLOAD_PROTOCOL saved = DownloadProtocol;
  DownloadProtocol.GetProgress = Progress;
  InstallNetworkProtocols();
  EXPECT_EQ(DownloadProgressBox(FALSE), EFI_INVALID_PARAMETER);  // not open
  ASSERT_EQ(DownloadProgressBox(TRUE), EFI_SUCCESS);
  EXPECT_EQ(DownloadProgressBox(TRUE), EFI_INVALID_PARAMETER);
  struct Tick {
    UINT64 expected, received;
    UINTN percent;
  } ticks[] = {{0, 0, 0}, {4000, 1000, 25}, {0, 0, 25}, {4000, 3999, 99}, {4000, 9000, 100}};
  for (const Tick &tick : ticks) {
    gExpected = tick.expected;
    gReceived = tick.received;
    uefi_.AdvanceTime(100);  // the box's timer
    EXPECT_EQ(gInternetUpdate.ProgressPercent, tick.percent) << tick.received << " of " << tick.expected;
  }
  EXPECT_EQ(DownloadProgressBox(FALSE), EFI_SUCCESS);
  EXPECT_EQ(gInternetUpdate.ProgressTimer, nullptr);
  DownloadProtocol = saved;
}

}  // namespace

namespace {

// --- The page's tree ------------------------------------------------------------------------------

// The edit boxes have no handler, yet their values reach the buffers only when they report events.
TEST_F(InternetUpdateTest, EditBoxesOfThePageReportTheirValues) {
  ITEM_NODE *root = BuildNetworkConnectionPage();
  ASSERT_NE(root, nullptr);
  struct Case {
    UINT32 key;
    UINT32 kind;
  } cases[] = {{kItemAccount, ITEM_KIND_EDIT_TEXT_2},
               {kItemPassword, ITEM_KIND_EDIT_TEXT_3},
               {kItemFirstOctet, ITEM_KIND_ADDRESS_OCTET},
               {kItemFirstOctet + 15, ITEM_KIND_ADDRESS_OCTET_LAST}};
  for (const Case &c : cases) {
    ITEM_NODE *node = FindNodeByRowId(root, c.key);
    ASSERT_NE(node, nullptr) << c.key;
    EXPECT_EQ(node->Interactive, 1) << c.key;
    ASSERT_NE(NodeDescriptor(node), nullptr);
    EXPECT_EQ(NodeDescriptor(node)->Kind, c.kind) << c.key;
  }
  // The typed login lands in the page's buffers.
  EXPECT_EQ(ItemTextBuffer(ITEM_KIND_EDIT_TEXT_2).Text, gInternetUpdate.Account);
  EXPECT_EQ(ItemTextBuffer(ITEM_KIND_EDIT_TEXT_3).Text, gInternetUpdate.Password);
  ReleaseNetworkConnectionPage();
  EXPECT_EQ(gNetworkConnectionPageRoot, nullptr);
  EXPECT_EQ(ItemTextBuffer(ITEM_KIND_EDIT_TEXT_2).Text, nullptr);
}

}  // namespace
