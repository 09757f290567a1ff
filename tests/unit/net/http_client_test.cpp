// The HTTP client over the fake adapter: the connection and the request it sends, a body taken exactly by its
// length however the server cuts it, and every refused or broken response ending in bounded time.
#include <gtest/gtest.h>

#include "data/build_settings.h"
#include "net/http_client.h"
#include "runtime/services.h"
#include "tests/unit/net/net_fixture.h"

namespace {

class HttpClient : public NetTest {
 protected:
  HttpClient() { gResolvedServerAddress = Ip(192, 0, 2, 80); }

  // GET of `path` without unpacking: the body lands in the handle's download buffer.
  EFI_STATUS Fetch(const char *path) {
    return DownloadProtocol.DownloadFile(&DownloadProtocol, "dl.vorn.example", path, FALSE, FALSE, nullptr, nullptr);
  }
  std::string Downloaded(const HTTP_HANDLE *http) const {
    if (http->Download == nullptr) return {};
    return std::string(static_cast<const char *>(http->Download), http->DownloadSize);
  }
};

TEST_F(HttpClient, ConnectsToTheResolvedServerAndSendsTheRequest) {
  ServeHttp([](const std::string &) { return HttpOk("hello"); });
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  EXPECT_TRUE(SameIp(network_.LastConnectAddress(), Ip(192, 0, 2, 80)));
  EXPECT_EQ(network_.LastConnectPort(), 80);
  ASSERT_EQ(Fetch("/pub/fw/a.zip"), EFI_SUCCESS);
  EXPECT_EQ(Downloaded(http), "hello");
  ASSERT_EQ(network_.Connections().size(), 1u);
  EXPECT_EQ(network_.Connections()[0]->Received(),
            "GET /pub/fw/a.zip HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
            "Host: dl.vorn.example\r\nConnection: Keep-Alive\r\n\r\n");
}

TEST_F(HttpClient, TakesExactlyTheAnnouncedBodyFromSmallSegments) {
  const std::string body(10000, 'b');
  ServeHttp([&](const std::string &request) {
    return request.find("/first") != std::string::npos ? HttpOk(body) : HttpOk("second");
  });
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  ASSERT_EQ(network_.Connections().size(), 1u);
  network_.Connections()[0]->SegmentSize = 7;  // the header arrives cut into pieces, the blank line too
  ASSERT_EQ(Fetch("/first"), EFI_SUCCESS);
  EXPECT_EQ(Downloaded(http), body);
  // The next request on the same connection is not taken for the last one's.
  ASSERT_EQ(Fetch("/second"), EFI_SUCCESS);
  EXPECT_EQ(Downloaded(http), "second");
}

TEST_F(HttpClient, BytesPastTheLengthAreNotKept) {
  ServeHttp([](const std::string &) { return HttpOk("12345") + "67890"; });
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  ASSERT_EQ(Fetch("/a"), EFI_SUCCESS);
  EXPECT_EQ(Downloaded(http), "12345");
}

std::vector<std::pair<UINT64, UINT64>> gProgress;
VOID EFIAPI SampleProgress(EFI_EVENT, VOID *) {
  UINT64 expected = 0;
  UINT64 received = 0;
  DownloadProtocol.GetProgress(&DownloadProtocol, &expected, &received);
  gProgress.emplace_back(expected, received);
}

TEST_F(HttpClient, ProgressGrowsAgainstTheExpectedSize) {
  const std::string body(400 * 1024, 'p');
  ServeHttp([&](const std::string &) { return HttpOk(body); });
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  network_.Connections()[0]->SegmentSize = 1024;
  gProgress.clear();
  EFI_EVENT timer = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SampleProgress, nullptr, &timer),
            EFI_SUCCESS);
  gBS->SetTimer(timer, TimerPeriodic, 50 * 10000);
  ASSERT_EQ(Fetch("/big"), EFI_SUCCESS);
  gBS->CloseEvent(timer);
  std::vector<UINT64> during;
  for (const auto &[expected, received] : gProgress) {
    if (expected == 0) continue;
    EXPECT_EQ(expected, body.size());
    during.push_back(received);
  }
  ASSERT_GE(during.size(), 3u);
  EXPECT_TRUE(std::is_sorted(during.begin(), during.end()));
  EXPECT_LT(during.front(), during.back());
  UINT64 expected = 1;
  UINT64 received = 1;
  DownloadProtocol.GetProgress(&DownloadProtocol, &expected, &received);
  EXPECT_EQ(expected, 0u);
  EXPECT_EQ(received, 0u);
}

TEST_F(HttpClient, RefusedResponsesEndAtOnce) {
  const std::string longHeader = "HTTP/1.1 200 OK\r\n" + std::string(9000, 'h') + "\r\nContent-Length: 1\r\n\r\nx";
  const std::string responses[] = {
      "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found",
      "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\nbody without a length",
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nx",
      "<html>no status line</html>\r\n\r\n",
      longHeader,
  };
  for (const std::string &response : responses) {
    ServeHttp([&](const std::string &) { return response; });
    HTTP_HANDLE *http = ConnectHttp();
    ASSERT_NE(http, nullptr);
    const UINT64 start = uefi_.NowMs();
    EXPECT_EQ(Fetch("/a"), kHttpFailure) << response.substr(0, 40);
    EXPECT_LT(uefi_.NowMs() - start, 1000u) << response.substr(0, 40);
    EXPECT_EQ(http->Download, nullptr);
    EXPECT_EQ(http->DownloadSize, 0u);
  }
}

TEST_F(HttpClient, SilentServerFailsAfterTheIdleTimeAndASecondTryWorks) {
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(Fetch("/a"), EFI_TIMEOUT);
  EXPECT_GE(uefi_.NowMs() - start, settings::kHttpIdleTimeoutMs);
  EXPECT_LT(uefi_.NowMs() - start, settings::kHttpIdleTimeoutMs + 100);
  EXPECT_EQ(network_.PendingTokens(), 0u);
  ServeHttp([](const std::string &) { return HttpOk("late"); });
  ASSERT_EQ(Fetch("/a"), EFI_SUCCESS);
  EXPECT_EQ(Downloaded(http), "late");
}

TEST_F(HttpClient, ServerThatClosesBeforeTheLengthFails) {
  network_.OnTcpData([](fake_uefi::TcpPeer &peer) {
    peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
    peer.Close();
  });
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(Fetch("/a"), EFI_CONNECTION_FIN);
  EXPECT_EQ(http->Download, nullptr);
  // Once the server has closed, a new request on the connection fails at once.
  EXPECT_EQ(Fetch("/a"), kHttpFailure);
}

TEST_F(HttpClient, ServerThatClosesInsideTheHeaderEndsTheConnection) {
  network_.OnTcpData([](fake_uefi::TcpPeer &peer) {
    peer.Send("HTTP/1.1 200 OK\r\nContent-Len");
    peer.Close();
  });
  ASSERT_NE(ConnectHttp(), nullptr);
  EXPECT_EQ(Fetch("/a"), EFI_CONNECTION_FIN);
}

TEST_F(HttpClient, RequestsThatWouldChangeTheRequestLineAreNotSent) {
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(Fetch("/a b"), kHttpFailure);
  EXPECT_EQ(Fetch("/a\r\nHost: evil.example"), kHttpFailure);
  EXPECT_EQ(
      DownloadProtocol.DownloadFile(&DownloadProtocol, "dl.vorn.example", nullptr, FALSE, FALSE, nullptr, nullptr),
      EFI_INVALID_PARAMETER);
  EXPECT_TRUE(network_.Connections()[0]->Received().empty());
}

TEST_F(HttpClient, ConnectFailures) {
  HTTP_HANDLE *http = nullptr;
  const EFI_IPv4_ADDRESS station = Ip(10, 0, 2, 15);
  const EFI_IPv4_ADDRESS mask = Ip(255, 255, 255, 0);
  ASSERT_EQ(HttpClientProtocol.HTTPInit(&HttpClientProtocol, &http, &station, &mask), EFI_SUCCESS);
  httpHandles_.push_back(http);
  EXPECT_EQ(HttpClientProtocol.HTTPConnect(&HttpClientProtocol, nullptr, nullptr, http), EFI_INVALID_PARAMETER);
  network_.Connect = fake_uefi::ConnectAnswer::Refuse;
  EXPECT_EQ(HttpClientProtocol.HTTPConnect(&HttpClientProtocol, network_.Controller(), nullptr, http),
            EFI_CONNECTION_REFUSED);
  // A server that never answers the connect: the stack's own connection time-out ends the wait.
  network_.Connect = fake_uefi::ConnectAnswer::Silent;
  const UINT64 start = uefi_.NowMs();
  EXPECT_EQ(HttpClientProtocol.HTTPConnect(&HttpClientProtocol, network_.Controller(), nullptr, http), EFI_TIMEOUT);
  EXPECT_LT(uefi_.NowMs() - start, settings::kHttpIdleTimeoutMs + 100);
  EXPECT_EQ(network_.LiveChildren(), 1u);  // each connect replaced the child of the one before
  EXPECT_EQ(network_.PendingTokens(), 0u);
}

TEST_F(HttpClient, DisconnectClosesAndDestroysTheChild) {
  ServeHttp([](const std::string &) { return HttpOk("x"); });
  HTTP_HANDLE *http = ConnectHttp();
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(HttpClientProtocol.HTTPDisconnect(&HttpClientProtocol, http), EFI_SUCCESS);
  EXPECT_EQ(network_.LiveChildren(), 0u);
  EXPECT_EQ(Fetch("/a"), kHttpFailure);
  EXPECT_EQ(HttpClientProtocol.HTTPDisconnect(&HttpClientProtocol, http), EFI_NOT_STARTED);
}

TEST_F(HttpClient, NewInitDropsTheOldConnection) {
  HTTP_HANDLE *first = ConnectHttp();
  HTTP_HANDLE *second = ConnectHttp();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(network_.LiveChildren(), 1u);
  EXPECT_EQ(HttpClientProtocol.HTTPDisconnect(&HttpClientProtocol, first), EFI_INVALID_PARAMETER);
}

TEST_F(HttpClient, StrToIpv4WritesOnlyValidAddresses) {
  EFI_IPv4_ADDRESS address = Ip(1, 1, 1, 1);
  EXPECT_EQ(HttpClientProtocol.StrToIPv4(&HttpClientProtocol, u" 192.168.0.10\r\n", &address), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(address, Ip(192, 168, 0, 10)));
  EXPECT_EQ(HttpClientProtocol.StrToIPv4(&HttpClientProtocol, u"192.168.0.256", &address), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(address, Ip(192, 168, 0, 10)));
  EXPECT_EQ(HttpClientProtocol.StrToIPv4(&HttpClientProtocol, u"10.0.0.1", nullptr), EFI_SUCCESS);
  // Only the low byte of each character counts.
  EXPECT_EQ(HttpClientProtocol.StrToIPv4(&HttpClientProtocol, u"10.0.0.\u0131", &address), EFI_SUCCESS);
  EXPECT_TRUE(SameIp(address, Ip(10, 0, 0, 1)));
}

}  // namespace
