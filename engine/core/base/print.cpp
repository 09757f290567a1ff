#include "engine/core/base/print.h"

#include <span>

#include "engine/core/base/format.h"

namespace {

// Status values are a class in the top three bits and a code below them.
constexpr EFI_STATUS kClassMask = 0xE000000000000000ull;
constexpr EFI_STATUS kCodeMask = ~kClassMask;
constexpr EFI_STATUS kWarningClass = 0x0000000000000000ull;
constexpr EFI_STATUS kErrorClass = 0x8000000000000000ull;
constexpr EFI_STATUS kInterruptClass = 0xA000000000000000ull;
constexpr EFI_STATUS kDatabaseClass = 0xC000000000000000ull;

// Indexed by code. Code 0 of the warning class is EFI_SUCCESS; the plain error code 0 has no name.
constexpr const CHAR8 *kWarningNames[] = {
    "EFI_SUCCESS",
    "EFI_WARN_UNKNOWN_GLYPH",
    "EFI_WARN_DELETE_FAILURE",
    "EFI_WARN_WRITE_FAILURE",
    "EFI_WARN_BUFFER_TOO_SMALL",
};

constexpr const CHAR8 *kErrorNames[] = {
    nullptr,
    "EFI_LOAD_ERROR",
    "EFI_INVALID_PARAMETER",
    "EFI_UNSUPPORTED",
    "EFI_BAD_BUFFER_SIZE",
    "EFI_BUFFER_TOO_SMALL",
    "EFI_NOT_READY",
    "EFI_DEVICE_ERROR",
    "EFI_WRITE_PROTECTED",
    "EFI_OUT_OF_RESOURCES",
    "EFI_VOLUME_CORRUPTED",
    "EFI_VOLUME_FULL",
    "EFI_NO_MEDIA",
    "EFI_MEDIA_CHANGED",
    "EFI_NOT_FOUND",
    "EFI_ACCESS_DENIED",
    "EFI_NO_RESPONSE",
    "EFI_NO_MAPPING",
    "EFI_TIMEOUT",
    "EFI_NOT_STARTED",
    "EFI_ALREADY_STARTED",
    "EFI_ABORTED",
    "EFI_ICMP_ERROR",
    "EFI_TFTP_ERROR",
    "EFI_PROTOCOL_ERROR",
    "EFI_INCOMPATIBLE_VERSION",
    "EFI_SECURITY_VIOLATION",
    "EFI_CRC_ERROR",
    "EFI_END_OF_MEDIA",
    "EFI_UNDEFINED_29",
    "EFI_UNDEFINED_30",
};

constexpr const CHAR8 *kInterruptNames[] = {
    "EFI_INTERRUPT_PENDING",
    "EFI_REQUEST_UNLOAD_IMAGE",
    "EFI_NOT_AVAILABLE_YET",
};

// Code 0 of this class has a name, and the name is empty.
constexpr const CHAR8 *kDatabaseNames[] = {
    "",
    "EFI_DBE_EOF",
    "EFI_DBE_BOF",
};

const CHAR8 *NameAt(std::span<const CHAR8 *const> names, EFI_STATUS code) {
  return code < names.size() ? names[code] : nullptr;
}

}  // namespace

const CHAR8 *StatusName(EFI_STATUS Status) {
  const EFI_STATUS code = Status & kCodeMask;
  switch (Status & kClassMask) {
    case kWarningClass:
      return NameAt(kWarningNames, code);
    case kErrorClass:
      return NameAt(kErrorNames, code);
    case kInterruptClass:
      return NameAt(kInterruptNames, code);
    case kDatabaseClass:
      return NameAt(kDatabaseNames, code);
    default:
      return nullptr;
  }
}

UINTN VSPrint(CHAR16 *Buffer, UINTN BufferSize, const CHAR16 *Format, va_list ArgumentList) {
  if (Buffer == nullptr || Format == nullptr) return kPrintFailed;
  return base::FormatText(Buffer, BufferSize, Format, ArgumentList).Written;
}

UINTN SPrint(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...) {
  va_list arguments;
  va_start(arguments, Format);
  const UINTN written = VSPrint(Buffer, Size, Format, arguments);
  va_end(arguments);
  return written;
}

UINTN SPrintUnbounded(CHAR16 *Buffer, const CHAR16 *Format, ...) {
  va_list arguments;
  va_start(arguments, Format);
  const UINTN written = VSPrint(Buffer, 0, Format, arguments);
  va_end(arguments);
  return written;
}
