// The engine's short device-path notation: one text per node, joined without separators. The nodes come from
// other drivers, so every field is read only when the node is long enough to hold it, and the text stops at the
// work buffer's end.
#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/options/option_deletion.h"
#include "engine/core/screen/text_utils.h"

namespace {

constexpr UINTN kWorkChars = 512;
constexpr UINT8 kHardwareType = 1, kAcpiType = 2, kMessagingType = 3, kMediaType = 4;
constexpr UINT8 kEndType = 0x7F, kEndEntireSubType = 0xFF, kEndInstanceType = 0xFF;
constexpr UINT8 kSignatureMbr = 1, kSignatureGuid = 2;

class Work {
 public:
  Work() { std::memset(text_, 0, sizeof(text_)); }
  template <typename... Args>
  void Append(const CHAR16 *format, Args... args) {
    const UINTN used = StrLenOf(text_);
    if (used + 1 >= kWorkChars) return;
    SPrint(text_ + used, kWorkChars - used, format, args...);
  }
  const CHAR16 *Text() const { return text_; }

 private:
  static UINTN StrLenOf(const CHAR16 *s) {
    UINTN n = 0;
    while (n < kWorkChars && s[n] != 0) ++n;
    return n;
  }
  CHAR16 text_[kWorkChars];
};

template <typename T>
T Field(const UINT8 *node, UINTN offset) {
  T value;
  std::memcpy(&value, node + offset, sizeof(value));
  return value;
}

void Unknown(Work &work, UINT8 type, UINT8 subType) {
  work.Append(u"DevicePath(Type %x, SubType %x)", static_cast<UINTN>(type), static_cast<UINTN>(subType));
}

// Each node's text; fields beyond the node's length make it unknown.
void NodeText(Work &work, const UINT8 *node, UINT16 length) {
  const UINT8 type = node[0] & 0x7F;
  const UINT8 subType = node[1];
  auto has = [length](UINTN bytes) { return length >= bytes; };
  switch (type) {
    case kHardwareType:
      if (subType == 1 && has(6)) return work.Append(u"PCI(%X|%X)\\", UINTN{node[5]}, UINTN{node[4]});
      if (subType == 2 && has(5)) return work.Append(u"Pccard(Socket %x)\\", UINTN{node[4]});
      if (subType == 4 && has(20)) {
        EFI_GUID guid = Field<EFI_GUID>(node, 4);
        return work.Append(u"VenHw(%g)\\", &guid);
      }
      return Unknown(work, 1, subType);
    case kAcpiType:
      return;
    case kMessagingType:
      if (subType == 1 && has(6)) {
        return work.Append(u"ATA(%s,%s)\\", node[4] != 0 ? u"Sec" : u"Pri", node[5] != 0 ? u"Sl" : u"Ma");
      }
      if (subType == 2 && has(8)) {
        return work.Append(u"SCSI(%x,%x)\\", UINTN{Field<UINT16>(node, 4)}, UINTN{Field<UINT16>(node, 6)});
      }
      if (subType == 5 && has(6)) return work.Append(u"USB(%x,%x)\\", UINTN{node[4]}, UINTN{node[5]});
      if (subType == 10 && has(20)) {
        EFI_GUID guid = Field<EFI_GUID>(node, 4);
        return work.Append(u"VenMsg(%g)\\", &guid);
      }
      return Unknown(work, 3, subType);
    case kMediaType:
      if (subType == 1 && has(42)) {
        const UINTN partition = Field<UINT32>(node, 4);
        const UINT8 signatureType = node[41];
        if (signatureType == kSignatureMbr) {
          return work.Append(u"HD(Part%d,Sig%08X)", partition, UINTN{Field<UINT32>(node, 24)});
        }
        if (signatureType == kSignatureGuid) {
          EFI_GUID guid = Field<EFI_GUID>(node, 24);
          return work.Append(u"HD(Part%d,Sig%g)", partition, &guid);
        }
        return work.Append(u"HD(Part%d,MBRType=%02x,SigType=%02x)", partition, UINTN{node[40]}, UINTN{signatureType});
      }
      if (subType == 2 && has(8)) return work.Append(u"CDROM(Entry%x)\\", UINTN{Field<UINT32>(node, 4)});
      if (subType == 3 && has(20)) {
        EFI_GUID guid = Field<EFI_GUID>(node, 4);
        return work.Append(u"VenMedia(%g)\\", &guid);
      }
      if (subType == 4) {
        // The path text is the node's own characters, up to its end or its terminator.
        CHAR16 path[kWorkChars] = {};
        const UINTN chars = (length - 4) / sizeof(CHAR16);
        for (UINTN i = 0; i < chars && i + 1 < kWorkChars; ++i) {
          path[i] = Field<CHAR16>(node, 4 + i * sizeof(CHAR16));
          if (path[i] == 0) break;
        }
        return work.Append(u"%s\\", path);
      }
      return Unknown(work, 4, subType);
    case kEndType:
      return;
    default:
      if (node[0] == kEndInstanceType) return work.Append(u"|");
      return Unknown(work, node[0], subType);
  }
}

}  // namespace

CHAR16 *DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (Path == nullptr || !IsDevicePathValid(Path)) return nullptr;
  Work work;
  for (const auto *node = reinterpret_cast<const UINT8 *>(Path);;) {
    const UINT16 length = Field<UINT16>(node, 2);
    if ((node[0] & 0x7F) == kEndType && node[1] == kEndEntireSubType) break;
    if (node[0] == kEndInstanceType) {
      work.Append(u"|");
    } else {
      NodeText(work, node, length);
    }
    node += length;
  }
  return StrDuplicate(work.Text());
}
