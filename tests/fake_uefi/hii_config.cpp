// Configuration routing of the fake: requests and results pass to the configuration access protocol of the driver
// whose package list declares the store (GUID and NAME) and whose device path is the request's PATH; BlockToConfig,
// ConfigToBlock and GetAltConfig convert between configuration strings and buffers.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/events.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"
#include "tests/fake_uefi/protocol_db.h"
#include "uefi/ifr.h"

namespace fake_uefi {

namespace {

constexpr std::u16string_view kGuidTag = u"GUID=";
constexpr std::u16string_view kNextRequest = u"&GUID=";
constexpr std::u16string_view kNameTag = u"&NAME=";
constexpr std::u16string_view kPathTag = u"&PATH=";
constexpr std::u16string_view kOffsetTag = u"&OFFSET=";
constexpr std::u16string_view kWidthTag = u"&WIDTH=";
constexpr std::u16string_view kValueTag = u"&VALUE=";
constexpr std::u16string_view kAltTag = u"&ALTCFG=";
constexpr size_t kGuidDigits = 32;
constexpr size_t kAltIdDigits = 4;
// Offsets and widths are 16-bit in every store this routing serves; more digits are malformed.
constexpr size_t kMaxNumberDigits = 8;

template <typename P>
FakeHii &Owner(const P *self) {
  return *reinterpret_cast<const FakeHii::Instance<P> *>(self)->Owner;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

char16_t HexDigit(unsigned value) {
  return static_cast<char16_t>(value < 10 ? u'0' + value : u'a' + value - 10);
}

size_t HexRun(std::u16string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && HexValue(text[end]) >= 0) ++end;
  return end - at;
}

std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t &c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

struct Header {
  EFI_GUID Guid{};
  std::u16string Name;
  std::vector<UINT8> Path;
};

// Reads GUID=..&NAME=..&PATH=.. from `at`; returns the position after it, or npos when it is malformed.
size_t ParseHeader(std::u16string_view text, size_t at, Header *header) {
  if (text.substr(at, kGuidTag.size()) != kGuidTag) return std::u16string_view::npos;
  at += kGuidTag.size();
  if (HexRun(text, at) < kGuidDigits) return std::u16string_view::npos;
  auto *guid = reinterpret_cast<UINT8 *>(&header->Guid);
  // The GUID's bytes in memory order, two digits each.
  for (size_t i = 0; i < sizeof(EFI_GUID); ++i) {
    guid[i] = static_cast<UINT8>(HexValue(text[at + 2 * i]) * 16 + HexValue(text[at + 2 * i + 1]));
  }
  at += kGuidDigits;
  if (text.substr(at, kNameTag.size()) != kNameTag) return std::u16string_view::npos;
  at += kNameTag.size();
  const size_t nameDigits = HexRun(text, at);
  if (nameDigits % 4 != 0) return std::u16string_view::npos;
  header->Name.clear();
  for (size_t i = 0; i < nameDigits; i += 4) {
    unsigned value = 0;
    for (size_t j = 0; j < 4; ++j) value = value * 16 + static_cast<unsigned>(HexValue(text[at + i + j]));
    header->Name.push_back(static_cast<char16_t>(value));
  }
  at += nameDigits;
  if (text.substr(at, kPathTag.size()) != kPathTag) return std::u16string_view::npos;
  at += kPathTag.size();
  const size_t pathDigits = HexRun(text, at);
  if (pathDigits % 2 != 0) return std::u16string_view::npos;
  header->Path.clear();
  for (size_t i = 0; i < pathDigits; i += 2) {
    header->Path.push_back(static_cast<UINT8>(HexValue(text[at + i]) * 16 + HexValue(text[at + i + 1])));
  }
  return at + pathDigits;
}

// How one request of a routed string fares: EFI_INVALID_PARAMETER for a header that does not parse,
// EFI_NOT_FOUND when no driver owns the store it names.
EFI_STATUS RoutedStatus(const std::u16string &request, const EFI_HII_CONFIG_ACCESS_PROTOCOL *access) {
  Header header;
  if (ParseHeader(request, 0, &header) == std::u16string_view::npos) return EFI_INVALID_PARAMETER;
  return access != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}

std::u16string HeaderText(const EFI_GUID &guid, std::u16string_view name, const std::vector<UINT8> &path) {
  std::u16string text(kGuidTag);
  const auto *bytes = reinterpret_cast<const UINT8 *>(&guid);
  for (size_t i = 0; i < sizeof(guid); ++i) {
    text += HexDigit(bytes[i] >> 4);
    text += HexDigit(bytes[i] & 0xF);
  }
  text += kNameTag;
  for (char16_t c : name) {
    for (int shift = 12; shift >= 0; shift -= 4) text += HexDigit((c >> shift) & 0xF);
  }
  text += kPathTag;
  for (UINT8 b : path) {
    text += HexDigit(b >> 4);
    text += HexDigit(b & 0xF);
  }
  return text;
}

// Where each request of a multi-request string starts: at the beginning and after every "&GUID=".
std::vector<std::pair<size_t, size_t>> SplitRequests(std::u16string_view text) {
  std::vector<std::pair<size_t, size_t>> parts;
  size_t start = 0;
  for (;;) {
    const size_t next = text.find(kNextRequest, start);
    if (next == std::u16string_view::npos) {
      parts.emplace_back(start, text.size());
      return parts;
    }
    parts.emplace_back(start, next);
    start = next + 1;
  }
}

// A hexadecimal number of at most kMaxNumberDigits digits at `at`; false when there is none.
bool ReadNumber(std::u16string_view text, size_t *at, UINTN *value, std::u16string *digits) {
  const size_t run = HexRun(text, *at);
  if (run == 0 || run > kMaxNumberDigits) return false;
  *value = 0;
  for (size_t i = 0; i < run; ++i) *value = *value * 16 + static_cast<UINTN>(HexValue(text[*at + i]));
  if (digits != nullptr) *digits = std::u16string(text.substr(*at, run));
  *at += run;
  return true;
}

EFI_STATUS EFIAPI RouteExtract(const EFI_HII_CONFIG_ROUTING_PROTOCOL *self, const CHAR16 *request,
                               const CHAR16 **progress, EFI_STRING *results) {
  return Owner(self).ExtractConfig(request, progress, results);
}
EFI_STATUS EFIAPI RouteExport(const EFI_HII_CONFIG_ROUTING_PROTOCOL *self, EFI_STRING *results) {
  return Owner(self).ExportConfig(results);
}
EFI_STATUS EFIAPI RouteRoute(const EFI_HII_CONFIG_ROUTING_PROTOCOL *self, const CHAR16 *configuration,
                             const CHAR16 **progress) {
  return Owner(self).RouteConfig(configuration, progress);
}
EFI_STATUS EFIAPI RouteBlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *self, const CHAR16 *request,
                                     const UINT8 *block, UINTN size, EFI_STRING *config, const CHAR16 **progress) {
  return Owner(self).BlockToConfig(request, block, size, config, progress);
}
EFI_STATUS EFIAPI RouteConfigToBlock(const EFI_HII_CONFIG_ROUTING_PROTOCOL *self, const CHAR16 *response, UINT8 *block,
                                     UINTN *size, const CHAR16 **progress) {
  return Owner(self).ConfigToBlock(response, block, size, progress);
}
EFI_STATUS EFIAPI RouteGetAltConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *self, const CHAR16 *response,
                                    const EFI_GUID *guid, const CHAR16 *name, const EFI_DEVICE_PATH_PROTOCOL *path,
                                    const UINT16 *altId, EFI_STRING *result) {
  return Owner(self).GetAltConfig(response, guid, name, path, altId, result);
}

}  // namespace

void FillRoutingProtocol(FakeHii::Instance<EFI_HII_CONFIG_ROUTING_PROTOCOL> &instance) {
  instance.Protocol = {RouteExtract,       RouteExport,        RouteRoute,
                       RouteBlockToConfig, RouteConfigToBlock, RouteGetAltConfig};
}

std::vector<FakeHii::VarStore> FakeHii::VarStores(PackageList &list) {
  std::vector<VarStore> stores;
  for (const Package &package : list.Packages) {
    if (package.Type != EFI_HII_PACKAGE_FORMS) continue;
    const std::vector<UINT8> &bytes = package.Bytes;
    size_t at = sizeof(EFI_HII_PACKAGE_HEADER);
    while (bytes.size() - at >= sizeof(EFI_IFR_OP_HEADER)) {
      const UINT8 opcode = bytes[at];
      const size_t length = bytes[at + 1] & 0x7F;
      if (length < sizeof(EFI_IFR_OP_HEADER) || length > bytes.size() - at) break;  // the engine reports it
      size_t nameAt = 0;
      EFI_GUID guid{};
      if (opcode == EFI_IFR_VARSTORE_OP && length >= sizeof(EFI_IFR_VARSTORE)) {
        std::memcpy(&guid, &bytes[at + offsetof(EFI_IFR_VARSTORE, Guid)], sizeof(guid));
        nameAt = at + sizeof(EFI_IFR_VARSTORE);
      } else if (opcode == EFI_IFR_VARSTORE_EFI_OP && length >= sizeof(EFI_IFR_VARSTORE_EFI)) {
        std::memcpy(&guid, &bytes[at + offsetof(EFI_IFR_VARSTORE_EFI, Guid)], sizeof(guid));
        nameAt = at + sizeof(EFI_IFR_VARSTORE_EFI);
      }
      if (nameAt != 0) {
        std::u16string name;
        for (size_t i = nameAt; i < at + length && bytes[i] != 0; ++i) name.push_back(bytes[i]);
        stores.push_back(VarStore{guid, std::move(name)});
      }
      at += length;
    }
  }
  return stores;
}

EFI_HII_CONFIG_ACCESS_PROTOCOL *FakeHii::RouteFor(const std::u16string &headerText) {
  Header header;
  if (ParseHeader(headerText, 0, &header) == std::u16string_view::npos) return nullptr;
  for (const auto &list : lists_) {
    if (list->Driver == nullptr) continue;
    auto *access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
        uefi_.Protocols().Interface(list->Driver, gEfiHiiConfigAccessProtocolGuid));
    if (access == nullptr || DevicePathOf(list->Driver) != header.Path) continue;
    for (const VarStore &store : VarStores(*list)) {
      if (store.Guid == header.Guid && store.Name == header.Name) return access;
    }
  }
  return nullptr;
}

EFI_STATUS FakeHii::PoolString(const std::u16string &text, EFI_STRING *out) {
  VOID *memory = nullptr;
  const UINTN size = (text.size() + 1) * sizeof(CHAR16);
  if (EFI_ERROR(uefi_.Memory().AllocatePool(EfiBootServicesData, size, &memory))) return EFI_OUT_OF_RESOURCES;
  std::memcpy(memory, text.c_str(), size);
  *out = static_cast<EFI_STRING>(memory);
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::ExtractConfig(const CHAR16 *request, const CHAR16 **progress, EFI_STRING *results) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ExtractConfig");
  if (progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *progress = request;
  *results = nullptr;
  if (request == nullptr) return EFI_INVALID_PARAMETER;
  const std::u16string_view text(request);
  std::u16string combined;
  for (const auto &[start, end] : SplitRequests(text)) {
    const std::u16string part(text.substr(start, end - start));
    EFI_HII_CONFIG_ACCESS_PROTOCOL *access = RouteFor(part);
    const EFI_STATUS routed = RoutedStatus(part, access);
    if (EFI_ERROR(routed)) {
      *progress = request + start;
      return routed;
    }
    const CHAR16 *driverProgress = nullptr;
    EFI_STRING driverResults = nullptr;
    const EFI_STATUS status = access->ExtractConfig(access, part.c_str(), &driverProgress, &driverResults);
    if (EFI_ERROR(status)) {
      const bool inside = driverProgress >= part.c_str() && driverProgress <= part.c_str() + part.size();
      *progress = request + start + (inside ? driverProgress - part.c_str() : 0);
      if (driverResults != nullptr) uefi_.Memory().FreePool(driverResults);
      return status;
    }
    if (driverResults != nullptr) {
      if (!combined.empty()) combined += u'&';
      combined += driverResults;
      uefi_.Memory().FreePool(driverResults);
    }
  }
  const EFI_STATUS status = PoolString(combined, results);
  if (EFI_ERROR(status)) return status;
  *progress = request + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::ExportConfig(EFI_STRING *results) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ExportConfig");
  if (results == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string combined;
  for (const auto &list : lists_) {
    if (list->Driver == nullptr) continue;
    auto *access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
        uefi_.Protocols().Interface(list->Driver, gEfiHiiConfigAccessProtocolGuid));
    if (access == nullptr) continue;
    const std::vector<UINT8> path = DevicePathOf(list->Driver);
    for (const VarStore &store : VarStores(*list)) {
      // Every store is asked for all of its settings; one that cannot answer is left out.
      const std::u16string request = HeaderText(store.Guid, store.Name, path);
      const CHAR16 *progress = nullptr;
      EFI_STRING answer = nullptr;
      if (EFI_ERROR(access->ExtractConfig(access, request.c_str(), &progress, &answer)) || answer == nullptr) continue;
      if (!combined.empty()) combined += u'&';
      combined += answer;
      uefi_.Memory().FreePool(answer);
    }
  }
  return PoolString(combined, results);
}

EFI_STATUS FakeHii::RouteConfig(const CHAR16 *configuration, const CHAR16 **progress) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "RouteConfig");
  if (progress == nullptr) return EFI_INVALID_PARAMETER;
  *progress = configuration;
  if (configuration == nullptr) return EFI_INVALID_PARAMETER;
  const std::u16string_view text(configuration);
  for (const auto &[start, end] : SplitRequests(text)) {
    const std::u16string part(text.substr(start, end - start));
    EFI_HII_CONFIG_ACCESS_PROTOCOL *access = RouteFor(part);
    const EFI_STATUS routed = RoutedStatus(part, access);
    if (EFI_ERROR(routed)) {
      *progress = configuration + start;
      return routed;
    }
    const CHAR16 *driverProgress = nullptr;
    const EFI_STATUS status = access->RouteConfig(access, part.c_str(), &driverProgress);
    if (EFI_ERROR(status)) {
      const bool inside = driverProgress >= part.c_str() && driverProgress <= part.c_str() + part.size();
      *progress = configuration + start + (inside ? driverProgress - part.c_str() : 0);
      return status;
    }
  }
  *progress = configuration + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::BlockToConfig(const CHAR16 *request, const UINT8 *block, UINTN blockSize, EFI_STRING *config,
                                  const CHAR16 **progress) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "BlockToConfig");
  if (progress == nullptr || config == nullptr || request == nullptr) return EFI_INVALID_PARAMETER;
  *progress = request;
  *config = nullptr;
  if (block == nullptr) return EFI_INVALID_PARAMETER;
  const std::u16string_view text(request);
  Header header;
  size_t at = ParseHeader(text, 0, &header);
  if (at == std::u16string_view::npos) return EFI_INVALID_PARAMETER;
  std::u16string out(text.substr(0, at));
  while (at < text.size()) {
    const size_t element = at;
    UINTN offset = 0, width = 0;
    std::u16string offsetDigits, widthDigits;
    if (text.substr(at, kOffsetTag.size()) != kOffsetTag) {
      *progress = request + element;
      return EFI_INVALID_PARAMETER;
    }
    at += kOffsetTag.size();
    const bool offsetOk = ReadNumber(text, &at, &offset, &offsetDigits);
    const bool widthTag = offsetOk && text.substr(at, kWidthTag.size()) == kWidthTag;
    if (widthTag) at += kWidthTag.size();
    if (!offsetOk || !widthTag || !ReadNumber(text, &at, &width, &widthDigits) || width == 0) {
      *progress = request + element;
      return EFI_INVALID_PARAMETER;
    }
    // A field past the end of the buffer is a request the buffer cannot answer.
    if (offset > blockSize || width > blockSize - offset) {
      *progress = request + element;
      return EFI_DEVICE_ERROR;
    }
    out += kOffsetTag;
    out += Lower(offsetDigits);
    out += kWidthTag;
    out += Lower(widthDigits);
    out += kValueTag;
    // The value is the field read as a little-endian number: its last byte comes first.
    for (UINTN i = width; i-- > 0;) {
      out += HexDigit(block[offset + i] >> 4);
      out += HexDigit(block[offset + i] & 0xF);
    }
  }
  const EFI_STATUS status = PoolString(out, config);
  if (EFI_ERROR(status)) return status;
  *progress = request + text.size();
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::ConfigToBlock(const CHAR16 *response, UINT8 *block, UINTN *blockSize, const CHAR16 **progress) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "ConfigToBlock");
  if (progress == nullptr || response == nullptr || blockSize == nullptr) return EFI_INVALID_PARAMETER;
  *progress = response;
  const std::u16string_view text(response);
  Header header;
  size_t at = ParseHeader(text, 0, &header);
  if (at == std::u16string_view::npos) return EFI_INVALID_PARAMETER;
  UINTN needed = 0;
  // The response ends at the next request or at its alternative configurations.
  while (at < text.size() && text.substr(at, kNextRequest.size()) != kNextRequest &&
         text.substr(at, kAltTag.size()) != kAltTag) {
    const size_t element = at;
    UINTN offset = 0, width = 0;
    bool ok = text.substr(at, kOffsetTag.size()) == kOffsetTag;
    if (ok) at += kOffsetTag.size();
    ok = ok && ReadNumber(text, &at, &offset, nullptr) && text.substr(at, kWidthTag.size()) == kWidthTag;
    if (ok) at += kWidthTag.size();
    ok = ok && ReadNumber(text, &at, &width, nullptr) && width != 0 && text.substr(at, kValueTag.size()) == kValueTag;
    if (ok) at += kValueTag.size();
    const size_t digits = ok ? HexRun(text, at) : 0;
    // A value with more digits than its width holds would not fit the field.
    if (!ok || digits == 0 || digits > width * 2) {
      *progress = response + element;
      return EFI_INVALID_PARAMETER;
    }
    needed = std::max(needed, offset + width);
    if (block != nullptr && offset + width <= *blockSize) {
      // Digits are the number big-endian; the buffer holds it little-endian, zero-extended to the width.
      std::memset(block + offset, 0, width);
      for (size_t i = 0; i < digits; ++i) {
        const size_t fromRight = digits - 1 - i;
        const auto nibble = static_cast<UINT8>(HexValue(text[at + i]));
        block[offset + fromRight / 2] |= static_cast<UINT8>(fromRight % 2 == 0 ? nibble : nibble << 4);
      }
    }
    at += digits;
  }
  if (block == nullptr || needed > *blockSize) {
    *blockSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // On success the size becomes the index of the last byte written.
  *blockSize = needed == 0 ? 0 : needed - 1;
  *progress = response + at;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHii::GetAltConfig(const CHAR16 *response, const EFI_GUID *guid, const CHAR16 *name,
                                 const EFI_DEVICE_PATH_PROTOCOL *path, const UINT16 *altId, EFI_STRING *result) {
  uefi_.Events().RequireTplAtMost(TPL_NOTIFY, "GetAltConfig");
  if (response == nullptr || result == nullptr) return EFI_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<UINT8> wantedPath;
  if (path != nullptr) {
    const auto *bytes = reinterpret_cast<const UINT8 *>(path);
    wantedPath.assign(bytes, bytes + DevicePathSize(path));
  }
  const std::u16string_view text(response);
  for (const auto &[start, end] : SplitRequests(text)) {
    const std::u16string_view part = text.substr(start, end - start);
    Header header;
    size_t at = ParseHeader(part, 0, &header);
    if (at == std::u16string_view::npos) return EFI_INVALID_PARAMETER;
    if ((guid != nullptr && header.Guid != *guid) || (name != nullptr && header.Name != name) ||
        (path != nullptr && header.Path != wantedPath)) {
      continue;
    }
    const bool isAlternative = part.substr(at, kAltTag.size()) == kAltTag;
    if (isAlternative) {
      at += kAltTag.size();
      if (HexRun(part, at) != kAltIdDigits) return EFI_INVALID_PARAMETER;
      unsigned id = 0;
      for (size_t i = 0; i < kAltIdDigits; ++i) id = id * 16 + static_cast<unsigned>(HexValue(part[at + i]));
      at += kAltIdDigits;
      if (altId == nullptr || id != *altId) continue;
    } else if (altId != nullptr) {
      continue;
    }
    // The body without its leading '&', up to the next request.
    if (at < part.size() && part[at] == u'&') ++at;
    return PoolString(std::u16string(part.substr(at)), result);
  }
  return EFI_NOT_FOUND;
}

}  // namespace fake_uefi
