// The forms tests' HII database, configuration routing and device-path text.
#include "tests/unit/forms/fake_hii.h"

#include <cstring>

#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace forms_test {

namespace {

FakeHii *gCurrent;

FakeHii &Self() {
  return *gCurrent;
}

UINT32 PackageLength(const UINT8 *package) {
  return package[0] | (package[1] << 8) | (package[2] << 16);
}

CHAR16 *PoolString(const std::u16string &text) {
  VOID *memory = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, (text.size() + 1) * sizeof(CHAR16), &memory))) return nullptr;
  std::memcpy(memory, text.c_str(), (text.size() + 1) * sizeof(CHAR16));
  return static_cast<CHAR16 *>(memory);
}

std::u16string Hex(const UINT8 *bytes, size_t count) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  for (size_t i = count; i > 0; --i) {
    text += kDigits[bytes[i - 1] >> 4];
    text += kDigits[bytes[i - 1] & 0xF];
  }
  return text;
}

// A hex number from the text behind `key` up to the next '&'.
bool HexAfter(const std::u16string &text, size_t from, const std::u16string &key, size_t *value, size_t *end) {
  const size_t at = text.find(key, from);
  if (at == std::u16string::npos) return false;
  size_t position = at + key.size();
  *value = 0;
  while (position < text.size() && text[position] != u'&') {
    const char16_t c = text[position++];
    const int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c - u'A' + 10;
    *value = *value * 16 + static_cast<size_t>(digit);
  }
  *end = position;
  return true;
}

}  // namespace

FakeHii::FakeHii() {
  gCurrent = this;
  database_.NewPackageList = NewPackageList;
  database_.RemovePackageList = RemovePackageList;
  database_.UpdatePackageList = UpdatePackageList;
  database_.ListPackageLists = ListPackageLists;
  database_.ExportPackageLists = ExportPackageLists;
  database_.RegisterPackageNotify = RegisterPackageNotify;
  database_.UnregisterPackageNotify = UnregisterPackageNotify;
  database_.GetPackageListHandle = GetPackageListHandle;
  routing_.BlockToConfig = BlockToConfig;
  toText_.ConvertDevicePathToText = PathToText;
  auto &uefi = fake_uefi::FakeUefi::Current();
  // The fake spells device paths its own way; these tests name paths by the texts they give them.
  for (EFI_HANDLE handle : uefi.HandlesWith(gEfiDevicePathToTextProtocolGuid)) {
    uefi.Uninstall(handle, gEfiDevicePathToTextProtocolGuid,
                   uefi.InterfaceOn(handle, gEfiDevicePathToTextProtocolGuid));
  }
  protocolHandle_ = uefi.Install(gEfiHiiDatabaseProtocolGuid, &database_);
  uefi.Install(gEfiHiiConfigRoutingProtocolGuid, &routing_, protocolHandle_);
  uefi.Install(gEfiDevicePathToTextProtocolGuid, &toText_, protocolHandle_);
}

FakeHii::~FakeHii() {
  gCurrent = nullptr;
}

FakeHii *FakeHii::Current() {
  return gCurrent;
}

EFI_HII_HANDLE FakeHii::Add(const std::vector<UINT8> &list, EFI_HANDLE driver) {
  return AddAs(reinterpret_cast<EFI_HII_HANDLE>(nextHandle_ += 0x10), list, driver);
}

EFI_HII_HANDLE FakeHii::AddAs(EFI_HII_HANDLE handle, const std::vector<UINT8> &list, EFI_HANDLE driver) {
  lists_[handle] = {list, driver};
  Announce(handle, EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  return handle;
}

void FakeHii::Remove(EFI_HII_HANDLE handle) {
  Announce(handle, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  lists_.erase(handle);
}

void FakeHii::Update(EFI_HII_HANDLE handle, const std::vector<UINT8> &list) {
  Announce(handle, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  lists_[handle].Bytes = list;
  Announce(handle, EFI_HII_DATABASE_NOTIFY_ADD_PACK);
}

const std::u16string *FakeHii::String(EFI_HII_HANDLE handle, UINT16 id) const {
  auto found = strings_.find({handle, id});
  return found != strings_.end() ? &found->second : nullptr;
}

EFI_HANDLE FakeHii::DriverWithPath(const std::u16string &text) {
  // A vendor node (type 1, subtype 4) with a GUID, then the end node.
  std::vector<UINT8> path = {0x01, 0x04, 20, 0};
  path.resize(20, static_cast<UINT8>(paths_.size() + 1));
  path.insert(path.end(), {0x7F, 0xFF, 4, 0});
  paths_.push_back(path);
  pathTexts_[paths_.back().data()] = text;
  return fake_uefi::FakeUefi::Current().Install(gEfiDevicePathProtocolGuid, paths_.back().data());
}

void FakeHii::Announce(EFI_HII_HANDLE handle, EFI_HII_DATABASE_NOTIFY_TYPE type) {
  auto found = lists_.find(handle);
  if (found == lists_.end()) return;
  const std::vector<UINT8> &bytes = found->second.Bytes;
  for (size_t at = sizeof(EFI_HII_PACKAGE_LIST_HEADER); at + 4 <= bytes.size();) {
    const UINT32 length = PackageLength(&bytes[at]);
    if (length < 4) break;
    if (bytes[at + 3] == EFI_HII_PACKAGE_FORMS) {
      // A copy of the registrations: a notify may register or unregister.
      const auto notifies = notifies_;
      for (const auto &[key, notify] : notifies) {
        if (notify.Type != type) continue;
        const EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
        notify.Function(EFI_HII_PACKAGE_FORMS, nullptr, reinterpret_cast<const EFI_HII_PACKAGE_HEADER *>(&bytes[at]),
                        handle, type);
        gBS->RestoreTPL(old);
      }
      return;
    }
    at += length;
  }
}

EFI_STATUS EFIAPI FakeHii::NewPackageList(const EFI_HII_DATABASE_PROTOCOL *, const EFI_HII_PACKAGE_LIST_HEADER *list,
                                          EFI_HANDLE driver, EFI_HII_HANDLE *handle) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(list);
  *handle = Self().Add(std::vector<UINT8>(bytes, bytes + list->PackageLength), driver);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHii::RemovePackageList(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE handle) {
  if (Self().lists_.count(handle) == 0) return EFI_NOT_FOUND;
  Self().Remove(handle);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHii::UpdatePackageList(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE handle,
                                             const EFI_HII_PACKAGE_LIST_HEADER *list) {
  if (Self().lists_.count(handle) == 0) return EFI_NOT_FOUND;
  const auto *bytes = reinterpret_cast<const UINT8 *>(list);
  Self().Update(handle, std::vector<UINT8>(bytes, bytes + list->PackageLength));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHii::ListPackageLists(const EFI_HII_DATABASE_PROTOCOL *, UINT8, const EFI_GUID *, UINTN *length,
                                            EFI_HII_HANDLE *handles) {
  const UINTN needed = Self().lists_.size() * sizeof(EFI_HII_HANDLE);
  if (needed == 0) return EFI_NOT_FOUND;
  if (*length < needed) {
    *length = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *length = needed;
  for (const auto &[handle, record] : Self().lists_) *handles++ = handle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHii::ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE handle, UINTN *size,
                                              EFI_HII_PACKAGE_LIST_HEADER *buffer) {
  auto found = Self().lists_.find(handle);
  if (found == Self().lists_.end()) return EFI_NOT_FOUND;
  const std::vector<UINT8> &bytes = found->second.Bytes;
  if (*size < bytes.size()) {
    *size = bytes.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = bytes.size();
  std::memcpy(buffer, bytes.data(), bytes.size());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHii::RegisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, UINT8 type, const EFI_GUID *,
                                                 EFI_HII_DATABASE_NOTIFY function,
                                                 EFI_HII_DATABASE_NOTIFY_TYPE notifyType, EFI_HANDLE *handle) {
  if (type != EFI_HII_PACKAGE_FORMS || function == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  *handle = reinterpret_cast<EFI_HANDLE>(Self().nextHandle_ += 0x10);
  Self().notifies_[*handle] = {function, notifyType};
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeHii::UnregisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL *, EFI_HANDLE handle) {
  return Self().notifies_.erase(handle) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FakeHii::GetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL *, EFI_HII_HANDLE list,
                                                EFI_HANDLE *driver) {
  auto found = Self().lists_.find(list);
  if (found == Self().lists_.end()) return EFI_INVALID_PARAMETER;
  if (found->second.Driver == nullptr) return EFI_NOT_FOUND;
  *driver = found->second.Driver;
  return EFI_SUCCESS;
}

// The request's header, then OFFSET, WIDTH and the VALUE of each block it asks for.
EFI_STATUS EFIAPI FakeHii::BlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL *, const CHAR16 *request,
                                         const UINT8 *block, UINTN blockSize, EFI_STRING *config,
                                         const CHAR16 **progress) {
  const std::u16string text(request);
  *progress = request;
  const size_t first = text.find(u"&OFFSET=");
  if (first == std::u16string::npos) return EFI_INVALID_PARAMETER;
  std::u16string result = text.substr(0, first);
  for (size_t at = first; at < text.size();) {
    size_t offset = 0;
    size_t width = 0;
    size_t end = 0;
    if (!HexAfter(text, at, u"&OFFSET=", &offset, &end) || !HexAfter(text, end, u"&WIDTH=", &width, &end)) break;
    if (offset + width > blockSize) return EFI_DEVICE_ERROR;
    result += text.substr(at, end - at) + u"&VALUE=" + Hex(block + offset, width);
    at = end;
  }
  *config = PoolString(result);
  return *config != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

CHAR16 *EFIAPI FakeHii::PathToText(const EFI_DEVICE_PATH_PROTOCOL *path, BOOLEAN, BOOLEAN) {
  auto found = Self().pathTexts_.find(path);
  return found != Self().pathTexts_.end() ? PoolString(found->second) : nullptr;
}

}  // namespace forms_test
