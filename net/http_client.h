// The HTTP client's steps that the download client builds on: one GET request on the open connection and the
// receipt of its response body.
#pragma once

#include "protocols/network_clients.h"

// What the request and body steps give for any failure they do not name: all ones.
inline constexpr EFI_STATUS kHttpFailure = ~EFI_STATUS{0};

// The connection of a handle, or NULL when the handle is not the current one or is not connected.
TCP4_PACK *HttpConnectedPack(HTTP_HANDLE *handle);

// Sends "GET path" to host: EFI_SUCCESS, or kHttpFailure when the request cannot be built or sent.
EFI_STATUS HttpSendRequest(HTTP_HANDLE *handle, const CHAR8 *host, const CHAR8 *path);

// Receives one response: EFI_SUCCESS with exactly Content-Length bytes in a new pool buffer (the caller frees
// it), or a failure with *body NULL: kHttpFailure for a refused response, EFI_CONNECTION_FIN when the server
// closed early, EFI_TIMEOUT after the idle time-out, EFI_OUT_OF_RESOURCES.
EFI_STATUS HttpReceiveBody(HTTP_HANDLE *handle, TCP4_PACK *pack, UINT8 **body, UINT64 *size);

// GET_Idx of HttpClientProtocol, which the download client implements.
EFI_STATUS EFIAPI HttpGetIdx(HTTP_CLIENT_PROTOCOL *This, HTTP_HANDLE *Handle, const CHAR8 *Host, const CHAR8 *Path);
