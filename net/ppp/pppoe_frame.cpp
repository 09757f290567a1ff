#include "net/ppp/pppoe_frame.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "net/net_common.h"

EFI_STATUS AppendTag(UINT8 *frame, UINT16 type, const UINT8 *value, UINT16 length) {
  const UINTN current = PppoeLength(frame);
  if (UINTN{length} + current + 4 > kPppoeMaxTagBytes) return EFI_ABORTED;
  UINT8 *at = frame + kPppoeHeaderSize + current;
  PutBe16(at, type);
  PutBe16(at + 2, length);
  if (length != 0) std::memcpy(at + 4, value, length);
  PutBe16(frame + kPppoeLengthAt, static_cast<UINT16>(current + length + 4));
  return EFI_SUCCESS;
}

namespace {
// The tag at `offset`, when its header and value lie inside the payload and its type is not End-Of-List.
EFI_STATUS TagAt(const UINT8 *frame, UINTN offset, PPPOE_TAG *tag) {
  const UINTN end = kPppoeHeaderSize + PppoeLength(frame);
  if (offset + 4 > end) return EFI_ABORTED;
  const UINT16 type = GetBe16(frame + offset);
  const UINT16 length = GetBe16(frame + offset + 2);
  if (type == PppoeTagEndOfList || offset + 4 + length > end) return EFI_ABORTED;
  *tag = {type, length, frame + offset + 4, offset};
  return EFI_SUCCESS;
}
}  // namespace

EFI_STATUS FirstTag(const UINT8 *frame, PPPOE_TAG *tag) {
  if (PppoeLength(frame) == 0) return EFI_ABORTED;
  return TagAt(frame, kPppoeHeaderSize, tag);
}

EFI_STATUS NextTag(const UINT8 *frame, PPPOE_TAG *tag) {
  return TagAt(frame, tag->Offset + 4 + tag->Length, tag);
}

EFI_STATUS CheckPppoeHeader(const UINT8 *frame, UINTN frameLength) {
  if (frameLength < kPppoeHeaderSize) return EFI_ABORTED;
  if (frame[kPppoeVerTypeAt] != kPppoeVersionType) {
    DebugPrint(kNetTraceLevel, "Wrong Type: 0x%x\n", frame[kPppoeVerTypeAt]);
    return EFI_ABORTED;
  }
  if (frameLength < UINTN{PppoeLength(frame)} + kPppoeHeaderSize) {
    DebugPrint(kNetTraceLevel, "Wrong Length: %d\n", PppoeLength(frame));
    return EFI_ABORTED;
  }
  return EFI_SUCCESS;
}

bool CheckDiscoveryTags(const UINT8 *frame) {
  const UINTN end = kPppoeHeaderSize + PppoeLength(frame);
  UINTN at = kPppoeHeaderSize;
  while (at < end) {
    // Every tag needs its 4-byte header and its value inside the payload.
    if (at + 4 > end) return false;
    const UINT16 type = GetBe16(frame + at);
    const UINT16 length = GetBe16(frame + at + 2);
    if (at + 4 + length > end) return false;
    if (type == PppoeTagEndOfList) return length == 0;
    at += 4 + length;
  }
  return true;
}

void ParseDiscoveryTags(const UINT8 *frame, const UINT8 *configuredName, UINT32 configuredLength,
                        PPPOE_DISCOVERY_TAGS *tags) {
  *tags = {};
  PPPOE_TAG tag;
  for (EFI_STATUS status = FirstTag(frame, &tag); !EFI_ERROR(status); status = NextTag(frame, &tag)) {
    tags->AnyTag = true;
    switch (tag.Type) {
      case PppoeTagServiceName:
        if (tag.Length == configuredLength &&
            (tag.Length == 0 || std::memcmp(tag.Value, configuredName, tag.Length) == 0))
          tags->ServiceNameMatched = true;
        ++tags->ServiceNameCount;
        tags->ServiceName = tag.Value;
        tags->ServiceNameLength = tag.Length;
        break;
      case PppoeTagAcName:
        tags->HaveAcName = true;
        tags->AcName = tag.Value;
        tags->AcNameLength = tag.Length;
        break;
      case PppoeTagAcCookie:
        tags->HaveAcCookie = true;
        tags->AcCookie = tag.Value;
        tags->AcCookieLength = tag.Length;
        break;
      case PppoeTagHostUniq:
        // Ours is always 4 bytes; another length is not an echo of it.
        if (tag.Length != 4) {
          tags->HostUniqWrongLength = true;
          tags->HostUniqLength = tag.Length;
          return;
        }
        tags->HaveHostUniq = true;
        tags->HostUniq = tag.Value[0];
        break;
      case PppoeTagServiceNameError:
      case PppoeTagAcSystemError:
      case PppoeTagGenericError:
        tags->ErrorTag = tag.Type;
        break;
      default:
        break;
    }
  }
}

const CHAR8 *DiscoveryErrorName(UINT16 tagType) {
  switch (tagType) {
    case PppoeTagServiceNameError:
      return "Service-Name-Error";
    case PppoeTagAcSystemError:
      return "AC-System-Error";
    case PppoeTagGenericError:
      return "Generic-Error";
    default:
      return "";
  }
}
