// HTTP response headers come from the server: the header end, the status and the length are read within the
// bytes received, and a length is never above the limit. The bytes also serve as typed addresses and as a path.
#include <cstdint>
#include <string>
#include <vector>

#include "net/http_message.h"

namespace {
constexpr UINT64 kMaxBody = 64ull << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<UINT8> bytes(data, data + size);
  const UINTN end = FindHttpHeaderEnd(bytes);
  if (end > size) __builtin_trap();
  HttpResponseHead head;
  const std::span<const UINT8> header(bytes.data(), end != 0 ? end : size);
  if (ParseHttpResponseHead(header, kMaxBody, &head) && head.HasLength && head.ContentLength > kMaxBody)
    __builtin_trap();

  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\0'));
  EFI_IPv4_ADDRESS address;
  ParseIpv4Text(text.c_str(), &address);
  char request[kHttpRequestBufferSize];
  const UINTN length = BuildGetRequest("dl.vorn.example", text.c_str(), request);
  // A request that was built has exactly one blank line: its end.
  if (length != 0 && std::string(request, length).find("\r\n\r\n") != length - 4) __builtin_trap();
  return 0;
}
