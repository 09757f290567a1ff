// The boot and driver order edits of SetCachedValue: a question of a priority list writes a new value at its
// position, and the cached order (one entry per option, disabled positions holding the marker) is rearranged so
// that every option still appears once.
#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"

namespace {

struct OrderKind {
  UINT32 VarIndex;
  UINTN Count;
  UINT16 Marker;
  BOOT_OPTION_INFO *(*Find)(UINT16);
};

bool NamesHiddenOption(const OrderKind &kind, UINT16 number) {
  const BOOT_OPTION_INFO *option = kind.Find(number);
  return option != nullptr && (option->Attributes & kLoadOptionHidden) != 0;
}

// Disabling: the entries behind the position move up, hidden options (which stand at the end) keep their places,
// and the marker goes behind the last visible option.
void Disable(UINT16 *order, UINTN n, UINTN p, const OrderKind &kind) {
  UINTN hidden = 0;
  for (UINTN q = p; q + 1 < n; ++q) {
    if (NamesHiddenOption(kind, order[q + 1])) {
      ++hidden;
      continue;
    }
    order[q] = order[q + 1];
  }
  order[n - 1 - hidden] = kind.Marker;
}

// Enabling a disabled position: a value already in the order leaves its place and joins the end of the enabled
// run (just before the first marker behind it); a new value takes the first marker.
void Enable(UINT16 *order, UINTN n, UINT16 value, const OrderKind &kind) {
  UINTN k = 0;
  while (k < n && order[k] != value) ++k;
  if (k == n) {
    for (UINTN q = 0; q < n; ++q) {
      if (order[q] == kind.Marker) {
        order[q] = value;
        return;
      }
    }
    return;
  }
  UINTN q = k;
  while (q + 1 < n && order[q + 1] != kind.Marker) {
    order[q] = order[q + 1];
    ++q;
  }
  order[q] = value;
}

void Swap(UINT16 *order, UINTN n, UINTN p, UINT16 value) {
  const UINT16 old = order[p];
  order[p] = value;
  for (UINTN q = 0; q < n; ++q) {
    if (q != p && order[q] == value) {
      order[q] = old;
      return;
    }
  }
}

EFI_STATUS ApplyOrderEdit(const OrderKind &kind, const UINT16 *newValue, UINT32 *offset, UINTN *size, VOID **result) {
  if (newValue == nullptr || offset == nullptr || size == nullptr || result == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN n = kind.Count;
  const UINTN p = *offset / sizeof(UINT16);
  if (n == 0 || p >= n) return EFI_INVALID_PARAMETER;
  // A cached order shorter than one entry per option reads as zeros behind its end; nothing past it is read.
  auto *order = static_cast<UINT16 *>(EfiLibAllocateZeroPool(n * sizeof(UINT16)));
  if (order == nullptr) return EFI_OUT_OF_RESOURCES;
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kind.VarIndex);
  if (entry != nullptr && entry->Buffer != nullptr) {
    std::memcpy(order, entry->Buffer, entry->Size < n * sizeof(UINT16) ? entry->Size : n * sizeof(UINT16));
  }

  const UINT16 value = *newValue;
  const UINT16 old = order[p];
  if (value == old) {
    // unchanged
  } else if (value == kind.Marker) {
    Disable(order, n, p, kind);
  } else if (old == kind.Marker) {
    Enable(order, n, value, kind);
  } else {
    Swap(order, n, p, value);
  }
  *offset = 0;
  *size = n * sizeof(UINT16);
  *result = order;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ApplyBootOrderEdit(UINT16 *NewValue, UINT32 *Offset, UINTN *Size, VOID **Result) {
  return ApplyOrderEdit({kVarBootOrder, gBootOptionCount, gBootDisabledMarker, FindBootOption}, NewValue, Offset, Size,
                        Result);
}

EFI_STATUS ApplyDriverOrderEdit(UINT16 *NewValue, UINT32 *Offset, UINTN *Size, VOID **Result) {
  return ApplyOrderEdit({kVarDriverOrder, gDriverOptionCount, gDriverDisabledMarker, FindDriverOption}, NewValue,
                        Offset, Size, Result);
}

bool DevicePathHasUsbNode(const EFI_DEVICE_PATH_PROTOCOL *path) {
  if (!IsDevicePathValid(path)) return false;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !IsDevicePathEnd(*node);
       node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(node) +
                                                                 DevicePathNodeLength(*node))) {
    if ((node->Type & 0x7F) != MESSAGING_DEVICE_PATH) continue;
    if (node->SubType == MSG_USB_DP || node->SubType == MSG_USB_CLASS_DP || node->SubType == MSG_USB_WWID_DP)
      return true;
  }
  return false;
}
