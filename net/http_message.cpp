#include "net/http_message.h"

#include <cstring>

namespace {

constexpr CHAR8 kStatusLinePrefix[] = "HTTP/";
// "HTTP/1.1 200": the code's three digits start 9 characters after the line.
constexpr UINTN kStatusCodeOffset = 9;
constexpr UINTN kStatusCodeDigits = 3;
constexpr CHAR8 kContentLength[] = "Content-Length";
constexpr UINT8 kMaxOctet = 255;
constexpr UINTN kAddressParts = 4;

bool IsBlank(CHAR8 c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(CHAR8 c) {
  return c >= '0' && c <= '9';
}
// What may stand in a request line or header value: visible ASCII and bytes above it, never a blank or control.
bool IsSafeRequestText(const CHAR8 *text) {
  if (text == nullptr || text[0] == '\0') return false;
  for (const CHAR8 *p = text; *p != '\0'; ++p) {
    const UINT8 c = static_cast<UINT8>(*p);
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}
CHAR8 Lower(CHAR8 c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<CHAR8>(c - 'A' + 'a') : c;
}

class Appender {
 public:
  explicit Appender(std::span<CHAR8> buffer) : buffer_(buffer) {}
  void Add(const CHAR8 *text) {
    const UINTN length = std::strlen(text);
    if (!ok_ || length >= buffer_.size() - at_) {
      ok_ = false;
      return;
    }
    std::memcpy(buffer_.data() + at_, text, length);
    at_ += length;
    buffer_[at_] = '\0';
  }
  UINTN Length() const { return ok_ ? at_ : 0; }

 private:
  std::span<CHAR8> buffer_;
  UINTN at_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ParseIpv4Text(const CHAR8 *text, EFI_IPv4_ADDRESS *address) {
  if (text == nullptr) return false;
  const CHAR8 *p = text;
  while (IsBlank(*p)) ++p;
  UINT8 parts[kAddressParts] = {};
  for (UINTN part = 0; part < kAddressParts; ++part) {
    if (!IsDigit(*p)) return false;
    UINT32 value = 0;
    while (IsDigit(*p)) {
      value = value * 10 + static_cast<UINT32>(*p - '0');
      if (value > kMaxOctet) return false;
      ++p;
    }
    parts[part] = static_cast<UINT8>(value);
    if (part + 1 < kAddressParts) {
      if (*p != '.' || !IsDigit(p[1])) return false;
      ++p;
    }
  }
  if (*p != '\0' && !IsBlank(*p)) return false;
  std::memcpy(address->Addr, parts, kAddressParts);
  return true;
}

UINTN BuildGetRequest(const CHAR8 *host, const CHAR8 *path, std::span<CHAR8> buffer) {
  if (!IsSafeRequestText(host) || !IsSafeRequestText(path) || std::strlen(path) > kHttpMaxPathLength) return 0;
  if (buffer.empty()) return 0;
  Appender request(buffer);
  request.Add("GET ");
  request.Add(path);
  request.Add(" HTTP/1.1\r\n");
  request.Add("Accept: */*\r\n");
  request.Add("Accept-Encoding: gzip, deflate\r\n");
  request.Add("Host: ");
  request.Add(host);
  request.Add("\r\n");
  request.Add("Connection: Keep-Alive\r\n");
  request.Add("\r\n");
  return request.Length();
}

UINTN FindHttpHeaderEnd(std::span<const UINT8> bytes) {
  for (UINTN i = 0; i + 4 <= bytes.size(); ++i) {
    if (bytes[i] == '\r' && bytes[i + 1] == '\n' && bytes[i + 2] == '\r' && bytes[i + 3] == '\n') return i + 4;
  }
  return 0;
}

bool ParseHttpResponseHead(std::span<const UINT8> header, UINT64 maxBody, HttpResponseHead *head) {
  *head = {};
  const auto *text = reinterpret_cast<const CHAR8 *>(header.data());
  const UINTN size = header.size();
  const UINTN prefix = sizeof(kStatusLinePrefix) - 1;
  if (size < kStatusCodeOffset + kStatusCodeDigits || std::memcmp(text, kStatusLinePrefix, prefix) != 0) return false;
  if (text[kStatusCodeOffset - 1] != ' ') return false;
  UINT16 code = 0;
  for (UINTN i = 0; i < kStatusCodeDigits; ++i) {
    const CHAR8 c = text[kStatusCodeOffset + i];
    if (!IsDigit(c)) return false;
    code = static_cast<UINT16>(code * 10 + (c - '0'));
  }
  head->StatusCode = code;

  // Header lines after the status line; each ends with CR LF.
  const UINTN nameLength = sizeof(kContentLength) - 1;
  bool seen = false;
  bool valid = true;
  UINT64 length = 0;
  UINTN line = 0;
  while (line < size && text[line] != '\n') ++line;
  ++line;
  while (line < size) {
    UINTN end = line;
    while (end < size && text[end] != '\n') ++end;
    UINTN stop = end;
    if (stop > line && text[stop - 1] == '\r') --stop;
    if (stop - line > nameLength && text[line + nameLength] == ':') {
      bool match = true;
      for (UINTN i = 0; i < nameLength && match; ++i) match = Lower(text[line + i]) == Lower(kContentLength[i]);
      if (match) {
        UINTN at = line + nameLength + 1;
        while (at < stop && (text[at] == ' ' || text[at] == '\t')) ++at;
        UINT64 value = 0;
        bool digits = false;
        bool fits = true;
        while (at < stop && IsDigit(text[at])) {
          const UINT64 digit = static_cast<UINT64>(text[at] - '0');
          if (digit > maxBody || value > (maxBody - digit) / 10) fits = false;
          if (fits) value = value * 10 + digit;
          digits = true;
          ++at;
        }
        while (at < stop && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (!digits || !fits || at != stop || (seen && value != length)) valid = false;
        seen = true;
        length = value;
      }
    }
    line = end + 1;
  }
  head->HasLength = seen && valid;
  head->ContentLength = head->HasLength ? length : 0;
  return true;
}
