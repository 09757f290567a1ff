// The stored password records, their scramble, the password state and the login level.
#include "engine/core/password/password.h"

#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/pool.h"
#include "engine/core/controls/control.h"
#include "engine/core/engine_globals.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/security/forms_access.h"
#include "hooks.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"

namespace {

constexpr UINT32 kSystemAccessAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT8 kSystemAccessUser = 1;
constexpr UINT8 kSystemAccessAdministrator = 0;

CHAR16 UpperCase(CHAR16 c) {
  return (c >= u'a' && c <= u'z') ? static_cast<CHAR16>(c - u'a' + u'A') : c;
}

bool IsAllZero(const UINT8 *bytes, UINTN size) {
  for (UINTN i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The working cache's copy when the setup data lists the variable and the copy is whole; storage otherwise; and a
// plain read of the variable when the forms layer is not in this build.
UINT8 *ReadPasswordsFromCacheOrStorage(UINTN *size) {
  *size = 0;
  auto count = &GetVariableCount;
  auto copyCached = &CopyCachedVariable;
  if (count != nullptr && copyCached != nullptr && count() > kVarPasswords) {
    UINTN cachedSize = 0;
    auto *cached = static_cast<UINT8 *>(copyCached(kVarPasswords, &cachedSize));
    if (cached != nullptr && cachedSize == kEnginePasswordVariableBytes) {
      *size = cachedSize;
      return cached;
    }
    if (cached != nullptr) WipeSecret(cached, cachedSize);
    FreePoolAndNull(&cached);
  }
  if (auto fromStorage = &GetVariableFromStorage; fromStorage != nullptr && count != nullptr) {
    return static_cast<UINT8 *>(fromStorage(kVarPasswords, size));
  }
  UINTN stored = 0;
  if (gRT->GetVariable(const_cast<CHAR16 *>(kEnginePasswordVariableName),
                       const_cast<EFI_GUID *>(&gEnginePasswordVariableGuid), nullptr, &stored,
                       nullptr) != EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  auto *buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(stored));
  if (buffer == nullptr) return nullptr;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kEnginePasswordVariableName),
                                 const_cast<EFI_GUID *>(&gEnginePasswordVariableGuid), nullptr, &stored, buffer))) {
    FreePoolAndNull(&buffer);
    return nullptr;
  }
  *size = stored;
  return buffer;
}

}  // namespace

void WipeSecret(VOID *Buffer, UINTN Size) {
  if (Buffer == nullptr) return;
  volatile UINT8 *bytes = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN i = 0; i < Size; ++i) bytes[i] = 0;
}

EFI_STATUS EncodePasswordDefault(CHAR16 *Password, UINTN Size) {
  if (Password == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN chars = Size / sizeof(CHAR16);
  for (UINTN i = 0; i < chars; ++i) Password[i] = UpperCase(Password[i]);
  for (UINTN j = 1; j <= chars; ++j) {
    const auto key = static_cast<UINT16>(j * settings::kPasswordScrambleMultiplier);
    Password[j - 1] = static_cast<CHAR16>(Password[j - 1] ^ key);
  }
  return EFI_SUCCESS;
}

CHAR16 *EncodePassword(CHAR16 *Password, UINTN Size) {
  if (Password == nullptr || Password[0] == 0) return Password;
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(Size));
  if (copy == nullptr) return nullptr;
  // The typed text may be shorter than the record: only it is read, and the record's rest stays zero.
  const UINTN chars = Size / sizeof(CHAR16);
  for (UINTN i = 0; i < chars && Password[i] != 0; ++i) copy[i] = Password[i];
  HookEncodePassword(reinterpret_cast<UINTN>(copy), Size);
  return copy;
}

UINT8 *ReadEnginePasswordVariable() {
  UINTN size = 0;
  UINT8 *bytes = ReadPasswordsFromCacheOrStorage(&size);
  if (bytes != nullptr && size != kEnginePasswordVariableBytes) {
    WipeSecret(bytes, size);
    FreePoolAndNull(&bytes);
  }
  return bytes;
}

UINT8 GetPasswordState() {
  UINT8 *variable = ReadEnginePasswordVariable();
  if (variable == nullptr) return 0;
  UINT8 state = 0;
  if (!IsAllZero(variable + kUserRecordOffset, kPasswordRecordBytes)) state |= kPasswordStateUser;
  if (!IsAllZero(variable + kAdministratorRecordOffset, kPasswordRecordBytes)) state |= kPasswordStateAdministrator;
  WipeSecret(variable, kEnginePasswordVariableBytes);
  FreePoolAndNull(&variable);
  return state;
}

EFI_STATUS SetLoginLevel(UINT32 Level) {
  gLoginLevel = static_cast<UINT8>(Level);
  if (Level == kLoginNone) return EFI_SUCCESS;
  UINT8 access = Level == kLoginUser ? kSystemAccessUser : kSystemAccessAdministrator;
  return gRT->SetVariable(const_cast<CHAR16 *>(u"SystemAccess"), const_cast<EFI_GUID *>(&gSystemAccessGuid),
                          kSystemAccessAttributes, sizeof(access), &access);
}

BOOLEAN IsPasswordSet(CONTROL_OBJECT *Control) {
  if (Control == nullptr || Control->ControlInfo.QuestionOpcode == nullptr) return FALSE;
  const UINT8 *opcode = Control->ControlInfo.QuestionOpcode;
  EFI_IFR_PASSWORD password;
  std::memcpy(&password, opcode, sizeof(password));
  const UINTN bytes = static_cast<UINTN>(password.MaxSize) * sizeof(CHAR16);
  auto storageOffset = &GetIfrStorageOffset;
  const UINT16 offset = storageOffset != nullptr ? storageOffset(opcode, &Control->ControlInfo)
                                                 : password.Question.VarStoreInfo.VarOffset;
  auto read = &GetCachedValue;
  if (read == nullptr) return FALSE;
  auto *buffer = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(bytes + sizeof(CHAR16)));
  if (buffer == nullptr) return FALSE;
  const bool set = !EFI_ERROR(read(Control->ControlInfo.VarIndex, offset, bytes, buffer, FALSE)) && buffer[0] != 0;
  WipeSecret(buffer, bytes + sizeof(CHAR16));
  FreePoolAndNull(&buffer);
  return set ? TRUE : FALSE;
}

UINT8 MatchTypedPassword(CHAR16 *Typed, const UINT8 *Variable) {
  if (Typed == nullptr || Variable == nullptr) return 0;
  for (UINTN i = 0; i < kPasswordChars; ++i) Typed[i] = UpperCase(Typed[i]);
  // The scramble runs on its own copy, zero past the text, so a short entry is encoded as the stored record was.
  CHAR16 encoded[kPasswordChars + 1] = {};
  std::memcpy(encoded, Typed, kPasswordRecordBytes);
  HookEncodePassword(reinterpret_cast<UINTN>(encoded), kPasswordRecordBytes);
  auto matches = [&](UINTN offset) {
    const UINT8 *record = Variable + offset;
    return std::memcmp(record, Typed, kPasswordRecordBytes) == 0 ||
           std::memcmp(record, encoded, kPasswordRecordBytes) == 0;
  };
  UINT8 result = 0;
  if (matches(kAdministratorRecordOffset)) {
    result = kPasswordStateAdministrator;
  } else if (matches(kUserRecordOffset)) {
    result = kPasswordStateUser;
  }
  WipeSecret(encoded, sizeof(encoded));
  return result;
}
