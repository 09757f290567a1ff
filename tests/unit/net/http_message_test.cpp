// Addresses typed by the user, the GET request and the response header, as text.
#include <gtest/gtest.h>

#include <string>

#include "net/http_message.h"

namespace {

TEST(Ipv4Text, ParsesDottedDecimalAndRefusesTheRest) {
  struct Case {
    const char *Text;
    bool Valid;
    UINT8 Last;
  } cases[] = {{"1.2.3.4", true, 4},
               {"  \t1.2.3.4\r\n", true, 4},
               {"010.0.0.001", true, 1},
               {"255.255.255.255", true, 255},
               {"1.2.3.256", false, 0},
               {"1.2.3", false, 0},
               {"1.2.3.4.5", false, 0},
               {"1..2.3", false, 0},
               {"1.2.3.4x", false, 0},
               {".1.2.3", false, 0},
               {"", false, 0},
               {"   ", false, 0},
               {"99999999999.1.1.1", false, 0}};
  for (const Case &c : cases) {
    EFI_IPv4_ADDRESS address = {{7, 7, 7, 7}};
    EXPECT_EQ(ParseIpv4Text(c.Text, &address), c.Valid) << c.Text;
    EXPECT_EQ(address.Addr[3], c.Valid ? c.Last : 7) << c.Text;
  }
}

TEST(GetRequest, HasTheFixedHeadersInOrder) {
  char buffer[kHttpRequestBufferSize];
  const UINTN length = BuildGetRequest("dl.vorn.example", "/pub/VORN/mb/idx/Z2/X570.idx", buffer);
  EXPECT_EQ(std::string(buffer, length),
            "GET /pub/VORN/mb/idx/Z2/X570.idx HTTP/1.1\r\n"
            "Accept: */*\r\n"
            "Accept-Encoding: gzip, deflate\r\n"
            "Host: dl.vorn.example\r\n"
            "Connection: Keep-Alive\r\n"
            "\r\n");
}

TEST(GetRequest, RefusesWhatWouldChangeTheRequestOrNotFit) {
  char buffer[kHttpRequestBufferSize];
  const std::string longest = "/" + std::string(kHttpMaxPathLength - 1, 'a');
  EXPECT_NE(BuildGetRequest("h", longest.c_str(), buffer), 0u);
  const std::string tooLong = longest + "a";
  const char *refused[][2] = {{"h", tooLong.c_str()},   {"h", "/a b"}, {"h", "/a\r\nX-Evil: 1"},
                              {"h\r\nX-Evil: 1", "/a"}, {"h", ""},     {"", "/a"},
                              {"h", "/a\x7f"},          {"h", "/a\tb"}};
  for (const auto &[host, path] : refused) EXPECT_EQ(BuildGetRequest(host, path, buffer), 0u) << path;
  char small[32];
  EXPECT_EQ(BuildGetRequest("h", "/a", small), 0u);
}

TEST(ResponseHeader, FindsTheBlankLine) {
  const std::string text = "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody";
  EXPECT_EQ(FindHttpHeaderEnd({reinterpret_cast<const UINT8 *>(text.data()), text.size()}), text.size() - 4);
  const std::string partial = "HTTP/1.1 200 OK\r\nA: b\r\n\r";
  EXPECT_EQ(FindHttpHeaderEnd({reinterpret_cast<const UINT8 *>(partial.data()), partial.size()}), 0u);
}

TEST(ResponseHeader, ReadsStatusAndLength) {
  constexpr UINT64 kMax = 1000;
  struct Case {
    const char *Header;
    bool Parsed;
    UINT16 Status;
    bool HasLength;
    UINT64 Length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", true, 200, true, 12},
      {"HTTP/1.1 200 OK\r\ncontent-length:12 \r\n\r\n", true, 200, true, 12},
      {"HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\n", true, 404, true, 3},
      {"HTTP/1.1 200 OK\r\nX-Content-Length: 12\r\n\r\n", true, 200, false, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 13\r\n\r\n", true, 200, false, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 12\r\n\r\n", true, 200, true, 12},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", true, 200, false, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", true, 200, false, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", true, 200, false, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", true, 200, false, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, 200, true, 0},
      {"HTTP/1.1 2x0 OK\r\n\r\n", false, 0, false, 0},
      {"SMTP/1.1 200 OK\r\n\r\n", false, 0, false, 0},
      {"HTTP/1.1", false, 0, false, 0},
  };
  for (const Case &c : cases) {
    const std::string text = c.Header;
    HttpResponseHead head;
    EXPECT_EQ(ParseHttpResponseHead({reinterpret_cast<const UINT8 *>(text.data()), text.size()}, kMax, &head), c.Parsed)
        << text;
    if (!c.Parsed) continue;
    EXPECT_EQ(head.StatusCode, c.Status) << text;
    EXPECT_EQ(head.HasLength, c.HasLength) << text;
    EXPECT_EQ(head.ContentLength, c.Length) << text;
  }
}

}  // namespace
