#include "engine/forms/storage/storage.h"

#include <cstring>

#include "engine/core/base/config_hex.h"
#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/config_strings.h"
#include "engine/forms/storage/variable_record.h"
#include "runtime/services.h"

namespace {

const CHAR16 kGuidKey[] = u"GUID=";
const CHAR16 kNameKey[] = u"&NAME=";
const CHAR16 kPathKey[] = u"&PATH=";
constexpr UINTN kGuidDigits = 2 * sizeof(EFI_GUID);
constexpr UINTN kDigitsPerNameCharacter = 4;
constexpr UINTN kDigitsPerPathByte = 2;

// The request of ExtractVariableConfig: the header, then the name of a name/value store or the offset and width.
CHAR16 *BuildRequest(VARIABLE_INFO *record, UINTN offset, UINTN width) {
  CHAR16 *header = nullptr;
  UINTN length = 0;
  if (EFI_ERROR(GetConfigHeader(record, &header, &length))) return nullptr;
  ConfigText request;
  request.Append(header);
  FreePoolAndNull(&header);
  if (IsNameValueStore(record)) {
    VariableName name(record);
    request.Append(u"&").Append(name.Text());
  } else {
    request.AppendOffsetWidth(offset, width);
  }
  return request.Release();
}

}  // namespace

EFI_STATUS FindConfigAccess(EFI_HII_HANDLE HiiHandle, EFI_HII_CONFIG_ACCESS_PROTOCOL **Access) {
  if (Access == nullptr) return EFI_INVALID_PARAMETER;
  *Access = nullptr;
  const EFI_STATUS located = LocateHiiProtocols();
  if (gHiiDatabase == nullptr) return EFI_ERROR(located) ? located : EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  EFI_STATUS status = gHiiDatabase->GetPackageListHandle(gHiiDatabase, HiiHandle, &driver);
  if (EFI_ERROR(status)) return status;
  status = gBS->HandleProtocol(driver, &gEfiHiiConfigAccessProtocolGuid, reinterpret_cast<VOID **>(Access));
  if (!EFI_ERROR(status) && *Access == nullptr) status = EFI_NOT_FOUND;
  return status;
}

UINT32 FindVariableIndex(const VARIABLE_INFO *record) {
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    if (GetVariableInfo(index) == record) return index;
  }
  return 0;
}

BOOLEAN IsPlainUefiVariable(UINT32 VarIndex, const VARIABLE_INFO *Record) {
  if (Record == nullptr) return FALSE;
  return (RecordFlags(Record) & kVariableFlagEfiStore) != 0 || IsPlainVariableIndex(VarIndex) ? TRUE : FALSE;
}

VOID *GetVariableFromStorage(UINT32 VarIndex, UINTN *Size) {
  if (Size == nullptr) return nullptr;
  *Size = 0;
  VARIABLE_INFO *record = GetVariableInfo(VarIndex);
  if (record == nullptr) return nullptr;

  if ((RecordFlags(record) & kVariableFlagCacheOnly) != 0) {
    const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, VarIndex);
    if (entry == nullptr || entry->Size == 0) return nullptr;
    auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(entry->Size));
    if (copy == nullptr) return nullptr;
    if (entry->Buffer != nullptr) std::memcpy(copy, entry->Buffer, entry->Size);
    *Size = entry->Size;
    return copy;
  }

  if (IsPlainUefiVariable(VarIndex, record)) {
    UINT32 attributes = RecordAttributes(record);
    VariableName name(record);
    const EFI_GUID guid = RecordGuid(record);
    VOID *data = GetVariableAlloc(name.Text(), &guid, &attributes, Size);
    if (data != nullptr) SetRecordAttributes(record, attributes);
    return data;
  }

  const UINT16 size = RecordSize(record);
  if (size == 0) return nullptr;
  VOID *value = nullptr;
  if (EFI_ERROR(ExtractVariableConfig(record, &value, 0, size))) return nullptr;
  *Size = size;
  return value;
}

EFI_STATUS SetVariableToStorage(UINT32 VarIndex, VOID *Buffer, UINTN Size) {
  VARIABLE_INFO *record = GetVariableInfo(VarIndex);
  if (Buffer == nullptr || record == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = EFI_SUCCESS;
  if ((RecordFlags(record) & kVariableFlagNoWriteBack) == 0) {
    if (IsPlainUefiVariable(VarIndex, record)) {
      VariableName name(record);
      EFI_GUID guid = RecordGuid(record);
      status = gRT->SetVariable(name.Text(), &guid, RecordAttributes(record), Size, Buffer);
    } else {
      status = RouteVariableConfig(record, Buffer, Size);
    }
    if (EFI_ERROR(status)) return status;
  }
  RefreshCacheEntry(VarIndex);
  return status;
}

EFI_STATUS BuildConfigHeader(CHAR16 *Buffer, UINTN *BufferSize, const VARIABLE_INFO *Record, const CHAR16 *Name,
                             EFI_HANDLE DriverHandle) {
  if (BufferSize == nullptr || Record == nullptr || Name == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_DEVICE_PATH_PROTOCOL *path = EfiDevicePathFromHandle(DriverHandle);
  const UINTN pathSize = GetDevicePathSize(path);
  const UINTN nameLength = StrLen(Name);
  const UINTN characters = StrLen(kGuidKey) + kGuidDigits + StrLen(kNameKey) + kDigitsPerNameCharacter * nameLength +
                           StrLen(kPathKey) + kDigitsPerPathByte * pathSize;
  const UINTN needed = (characters + 1) * sizeof(CHAR16);
  if (*BufferSize < needed || Buffer == nullptr) {
    *BufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }

  CHAR16 *at = Buffer;
  StrCpy(at, kGuidKey);
  at += StrLen(kGuidKey);
  const EFI_GUID guid = RecordGuid(Record);
  BufInReverseOrderToHexString(at, reinterpret_cast<const UINT8 *>(&guid), sizeof(guid));
  at += kGuidDigits;
  StrCpy(at, kNameKey);
  at += StrLen(kNameKey);
  UINTN nameBytes = (kDigitsPerNameCharacter * nameLength + 1) * sizeof(CHAR16);
  UnicodeToConfigString(at, &nameBytes, Name);
  at += kDigitsPerNameCharacter * nameLength;
  StrCpy(at, kPathKey);
  at += StrLen(kPathKey);
  BufInReverseOrderToHexString(at, reinterpret_cast<const UINT8 *>(path), pathSize);
  return EFI_SUCCESS;
}

EFI_STATUS GetConfigHeader(VARIABLE_INFO *Record, CHAR16 **Header, UINTN *Length) {
  if (Record == nullptr || Header == nullptr || Length == nullptr) return EFI_INVALID_PARAMETER;
  *Header = nullptr;
  *Length = 0;
  EFI_STATUS status = LocateHiiProtocols();
  if (gHiiDatabase == nullptr) return EFI_ERROR(status) ? status : EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  status = gHiiDatabase->GetPackageListHandle(gHiiDatabase, RecordHiiHandle(Record), &driver);
  if (EFI_ERROR(status)) return status;

  VariableName name(Record);
  UINTN size = 0;
  status = BuildConfigHeader(nullptr, &size, Record, name.Text(), driver);
  if (status != EFI_BUFFER_TOO_SMALL) return status;
  auto *header = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(size));
  if (header == nullptr) return EFI_OUT_OF_RESOURCES;
  status = BuildConfigHeader(header, &size, Record, name.Text(), driver);
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&header);
    return status;
  }
  *Header = header;
  *Length = StrLen(header);
  return EFI_SUCCESS;
}

EFI_STATUS ExtractVariableConfig(VARIABLE_INFO *Record, VOID **Value, UINTN Offset, UINTN Width) {
  if (Record == nullptr || Value == nullptr || Width == 0) return EFI_INVALID_PARAMETER;
  *Value = nullptr;
  CHAR16 *request = BuildRequest(Record, Offset, Width);
  if (request == nullptr) return EFI_OUT_OF_RESOURCES;

  const bool nameValue = IsNameValueStore(Record);
  const CHAR16 *progress = nullptr;
  CHAR16 *results = nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  PushCallbackContext(RecordHiiHandle(Record), FindVariableIndex(Record));
  {
    CallbackNestingScope nesting;
    if (nameValue) {
      EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
      status = FindConfigAccess(RecordHiiHandle(Record), &access);
      if (!EFI_ERROR(status)) status = access->ExtractConfig(access, request, &progress, &results);
    } else if (gHiiConfigRouting == nullptr) {
      status = EFI_NOT_READY;
    } else {
      status = gHiiConfigRouting->ExtractConfig(gHiiConfigRouting, request, &progress, &results);
    }
  }
  PopCallbackContext();
  FreePoolAndNull(&request);

  auto *value = EFI_ERROR(status) ? nullptr : static_cast<UINT8 *>(EfiLibAllocateZeroPool(Width));
  if (!EFI_ERROR(status) && value == nullptr) status = EFI_OUT_OF_RESOURCES;
  if (!EFI_ERROR(status)) {
    VariableName name(Record);
    status = DecodeConfigResponse(results, nameValue ? TRUE : FALSE, name.Text(), value, Width);
  }
  FreePoolAndNull(&results);
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&value);
    return status;
  }
  *Value = value;
  return EFI_SUCCESS;
}

EFI_STATUS RouteVariableConfig(VARIABLE_INFO *Record, VOID *Value, UINTN Size) {
  if (Record == nullptr || (Value == nullptr && Size != 0)) return EFI_INVALID_PARAMETER;
  VariableName name(Record);
  const EFI_GUID guid = RecordGuid(Record);
  if (StrCmp(name.Text(), kUndiNvDataName) == 0 && guid == gUndiNvDataGuid) return EFI_SUCCESS;

  CHAR16 *header = nullptr;
  UINTN length = 0;
  EFI_STATUS status = GetConfigHeader(Record, &header, &length);
  if (EFI_ERROR(status)) return status;
  ConfigText configuration;
  configuration.Append(header);
  FreePoolAndNull(&header);
  const auto *bytes = static_cast<const UINT8 *>(Value);
  if (IsNameValueStore(Record)) {
    CHAR16 *digits = nullptr;
    UINTN digitsSize = 0;
    status = ValueToConfigHex(&digits, &digitsSize, bytes, Size);
    if (EFI_ERROR(status)) return status;
    configuration.Append(u"&").Append(name.Text()).Append(u"=").Append(digits).Append(u"&");
    FreePoolAndNull(&digits);
  } else {
    configuration.AppendOffsetWidth(0, Size).Append(u"&VALUE=").AppendValueDigits(bytes, Size);
  }
  if (!configuration.Ok()) return EFI_OUT_OF_RESOURCES;
  if (gHiiConfigRouting == nullptr) return EFI_NOT_READY;

  const CHAR16 *progress = nullptr;
  CallbackNestingScope nesting;
  return gHiiConfigRouting->RouteConfig(gHiiConfigRouting, configuration.Text(), &progress);
}
