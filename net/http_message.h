// HTTP/1.1 as the client speaks it: dotted-decimal addresses typed by the user, the GET request with its fixed
// headers, and the response header. The response is outside input: the header is read only within its own bytes
// and a length that is missing, zero or larger than the client accepts is no length.
#pragma once

#include <span>

#include "uefi/base.h"

inline constexpr UINT16 kHttpServerPort = 80;
inline constexpr UINTN kHttpRequestBufferSize = 1024;
// A path the client sends has at most this many characters (the 128-byte copy with its terminator).
inline constexpr UINTN kHttpMaxPathLength = 127;
// Room for a response header; a server that sends more before the blank line is refused.
inline constexpr UINTN kHttpMaxHeaderSize = 8192;
inline constexpr UINT16 kHttpStatusOk = 200;

// Dotted decimal, four parts of 0-255, after optional blanks (space, tab, CR, LF) and before the end or a blank.
bool ParseIpv4Text(const CHAR8 *text, EFI_IPv4_ADDRESS *address);

// The GET request for `path` on `host` into `buffer`; its length, or 0 when the host or the path is empty, holds a
// blank or a control character (which would change the request), the path is longer than kHttpMaxPathLength or
// the request does not fit `buffer`.
UINTN BuildGetRequest(const CHAR8 *host, const CHAR8 *path, std::span<CHAR8> buffer);

// Where the body starts: just past the first blank line of `bytes`, or 0 when no blank line is in them yet.
UINTN FindHttpHeaderEnd(std::span<const UINT8> bytes);

struct HttpResponseHead {
  UINT16 StatusCode;
  bool HasLength;  // a single well-formed Content-Length within `maxBody`
  UINT64 ContentLength;
};

// Reads the status line and Content-Length of a whole header (up to and including its blank line). False when the
// status line is not "HTTP/x.y nnn".
bool ParseHttpResponseHead(std::span<const UINT8> header, UINT64 maxBody, HttpResponseHead *head);
