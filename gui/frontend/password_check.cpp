// The Password pop-up's checks and store.
#include "gui/frontend/password_check.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/password/drive_security_calls.h"
#include "engine/core/password/password_encoding.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/storage/question.h"

namespace {

// Wipes through a volatile pointer, so the stores survive the free that follows.
void Wipe(void *memory, UINTN bytes) {
  volatile UINT8 *at = static_cast<volatile UINT8 *>(memory);
  for (UINTN i = 0; i < bytes; ++i) at[i] = 0;
}

// A zeroed pool buffer owned for one scope, wiped on release: the stored, typed or encoded value.
class SecretBuffer {
 public:
  explicit SecretBuffer(UINTN bytes) : bytes_(bytes) {
    // A size of 0 still gets room for one character, so Text() can be read as a terminated string;
    // Size() keeps reporting 0.
    data_ = static_cast<UINT8 *>(EfiLibAllocateZeroPool(bytes == 0 ? sizeof(CHAR16) : bytes));
  }
  ~SecretBuffer() { Release(); }
  // A copy would hold the same pointer, and both destructors would wipe and free one block.
  SecretBuffer(const SecretBuffer &) = delete;
  SecretBuffer &operator=(const SecretBuffer &) = delete;

  // Allocation can fail, so this is tested before Bytes() or Text() is used.
  bool Ok() const { return data_ != nullptr; }
  UINT8 *Bytes() { return data_; }
  CHAR16 *Text() { return reinterpret_cast<CHAR16 *>(data_); }
  UINTN Size() const { return bytes_; }
  void Release() {
    if (data_ == nullptr) return;
    // The length has to follow the constructor's rule for 0 bytes, or the one-character block
    // would be freed without being wiped.
    Wipe(data_, bytes_ == 0 ? sizeof(CHAR16) : bytes_);
    FreePoolAndNull(&data_);
  }

 private:
  UINT8 *data_ = nullptr;
  UINTN bytes_ = 0;
};

// Questions on this variable are checked and set through the drive's own calls; the others go
// through the variable cache.
bool IsDriveSecurityQuestion(const CONTROL_INFO *question) {
  return question->VarIndex == kVarDriveSecurity;
}

// The engine's own password records are stored upper-cased; other formsets' as typed.
bool StoresUpperCase(const CONTROL_INFO *question) {
  // Only CheckPasswordTexts acts on this. StorePassword does not change case, so a direct caller
  // passes the text in its final form.
  return question->VarIndex == kVarPasswords || question->VarIndex == kVarDriveSecurity;
}

// Works in place and leaves characters outside a to z alone. Text is null for a field that never
// received a key.
void UpcaseAscii(CHAR16 *text, UINTN count) {
  for (UINTN i = 0; text != nullptr && i < count; ++i) {
    if (text[i] >= u'a' && text[i] <= u'z') text[i] = static_cast<CHAR16>(text[i] - u'a' + u'A');
  }
}

// A field has no buffer until its first key, while StrLen, StrCmp and memcpy need a real pointer.
const CHAR16 *TextOf(const PASSWORD_TEXT &field) {
  return field.Text != nullptr ? field.Text : u"";
}

// The value as the question stores it: the text in a zeroed buffer of the storage width, encoded by
// the engine's encoding when that applies. Empty passwords stay all zero ("not set").
bool StoredForm(CONTROL_INFO *question, const CHAR16 *text, SecretBuffer *out) {
  if (!out->Ok()) return false;
  const UINTN chars = StrLen(text);
  const UINTN room = out->Size() / sizeof(CHAR16);
  // Longer text is cut to the storage width: 40 bytes give room for 20 characters. Text that fills
  // the buffer leaves no terminator in it, so the size travels with it to the encoder.
  std::memcpy(out->Bytes(), text, (chars < room ? chars : room) * sizeof(CHAR16));
  if (chars == 0 || !IsEnginePasswordControl(question)) return true;
  CHAR16 *encoded = EncodePassword(out->Text(), out->Size());
  if (encoded == nullptr) return false;
  // The encoder may hand back the buffer it was given or a new one. Only a new one is copied back,
  // wiped and freed here; the other still belongs to out.
  if (encoded != out->Text()) {
    std::memcpy(out->Bytes(), encoded, out->Size());
    Wipe(encoded, out->Size());
    FreePoolAndNull(&encoded);
  }
  return true;
}

// The stored value is never decoded: the typed text is brought into stored form and the full width
// is compared. Both buffers start zeroed, so the unused tail of a short password takes part in the
// comparison as zeros. A failed allocation or read counts as no match.
bool MatchesStoredPassword(CONTROL_INFO *question, const CHAR16 *typed) {
  const UINT16 width = GetControlStorageWidth(question);
  SecretBuffer stored(width);
  SecretBuffer candidate(width);
  if (!stored.Ok() || !candidate.Ok()) return false;
  if (EFI_ERROR(GetCachedValue(question->VarIndex, GetControlStorageOffset(question), width, stored.Bytes()))) {
    return false;
  }
  return StoredForm(question, typed, &candidate) && std::memcmp(stored.Bytes(), candidate.Bytes(), width) == 0;
}

bool VerifyCurrentPassword(CONTROL_INFO *question, const PASSWORD_TEXT &current) {
  if (IsDriveSecurityQuestion(question)) {
    if (CheckHddPassword == nullptr) return false;
    // The extra character stays zero and terminates the text, as only Length characters are copied
    // in.
    SecretBuffer copy((current.Length + 1) * sizeof(CHAR16));
    if (!copy.Ok()) return false;
    std::memcpy(copy.Bytes(), TextOf(current), current.Length * sizeof(CHAR16));
    return !EFI_ERROR(CheckHddPassword(question->QuestionOpcode, copy.Text(), TRUE));
  }
  return MatchesStoredPassword(question, TextOf(current));
}

// Lengths count characters and both limits are inclusive: with a range of 3 to 20, lengths 3 and
// 20 pass while 2 and 21 fail. An empty field therefore fails whenever the minimum is above 0.
bool LengthsInRange(const CONTROL_INFO *question, const PASSWORD_TEXTS &texts) {
  const UINT64 minimum = GetIfrMinimum(question->QuestionOpcode);
  const UINT64 maximum = GetIfrMaximum(question->QuestionOpcode);
  for (UINTN field : {kPasswordFieldNew, kPasswordFieldConfirm}) {
    const UINTN length = texts.Field[field].Length;
    if (length < minimum || length > maximum) return false;
  }
  return true;
}

// The comparison is exact, but CheckPasswordTexts has already upper-cased the engine's own
// records, so "Abc" and "aBC" agree there and differ for other questions.
bool NewTextsEqual(const PASSWORD_TEXTS &texts) {
  return StrCmp(TextOf(texts.Field[kPasswordFieldNew]), TextOf(texts.Field[kPasswordFieldConfirm])) == 0;
}

// Stores the confirmation text, so callers must have found it equal to the new one first.
UINT64 StoreOrNothing(CONTROL_INFO *question, const PASSWORD_TEXTS &texts) {
  const EFI_STATUS status = StorePassword(question, TextOf(texts.Field[kPasswordFieldConfirm]));
  // A drive that refuses the new password says so as "Invalid Password"; it never passes as a stored one.
  if (status == EFI_DEVICE_ERROR && IsDriveSecurityQuestion(question)) return kPasswordInvalid;
  return EFI_ERROR(status) ? kPasswordNothingDone : kPasswordStored;
}

// A typed current password is verified before the new texts are judged. Without one, a store is
// possible only while the question holds no password. The clear answer stores nothing; it leaves
// that step to the caller.
UINT64 Decide(CONTROL_INFO *question, PASSWORD_TEXTS &texts) {
  const PASSWORD_TEXT &current = texts.Field[kPasswordFieldCurrent];
  // Both fields must be empty to ask for a clear; if only one is, the length and equality checks
  // below decide.
  const bool newEmpty = texts.Field[kPasswordFieldNew].Length == 0 && texts.Field[kPasswordFieldConfirm].Length == 0;
  if (current.Length > 0) {
    if (!VerifyCurrentPassword(question, current)) return kPasswordWrongCurrent;
    // A drive password is never cleared this way: its new texts are held to the length range.
    if (newEmpty && !IsDriveSecurityQuestion(question)) return kPasswordAskClear;
    if (LengthsInRange(question, texts) && NewTextsEqual(texts)) return StoreOrNothing(question, texts);
    return kPasswordInvalid;
  }
  // Whether a password exists is asked again at every check, never remembered from the opening.
  if (PasswordExists(question) || !LengthsInRange(question, texts)) return kPasswordInvalid;
  return NewTextsEqual(texts) ? StoreOrNothing(question, texts) : kPasswordInvalid;
}

}  // namespace

BOOLEAN PasswordTextKey(PASSWORD_TEXT *field, UINTN widthBytes, UINT32 action, CHAR16 character) {
  if (field == nullptr) return FALSE;
  if (field->Text == nullptr) {
    // One character more than the storage holds, for the terminator: 40 bytes give a capacity of
    // 21 for 20 characters.
    const UINTN capacity = widthBytes / sizeof(CHAR16) + 1;
    field->Text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(capacity * sizeof(CHAR16)));
    if (field->Text == nullptr) return FALSE;
    field->Capacity = capacity;
    field->Length = 0;
  }
  if (action == kPasswordActionBackspace) {
    // The removed character is overwritten with 0, which also moves the terminator back. On an
    // empty field the key does nothing and still counts as handled.
    if (field->Length > 0) field->Text[--field->Length] = 0;
    return TRUE;
  }
  // The first test keeps the text within the storage width, the second keeps the terminator inside
  // the buffer, whose capacity was fixed at the first key. A key on a full field is dropped, and
  // the result is still TRUE.
  if (field->Length < widthBytes / sizeof(CHAR16) && field->Length + 1 < field->Capacity) {
    field->Text[field->Length++] = character;
    field->Text[field->Length] = 0;
  }
  return TRUE;
}

void WipePasswordTexts(PASSWORD_TEXTS *texts) {
  if (texts == nullptr) return;
  for (PASSWORD_TEXT &field : texts->Field) {
    if (field.Text != nullptr) {
      // Covers the whole capacity and not just Length, and so has to run before Capacity is reset
      // below.
      Wipe(field.Text, field.Capacity * sizeof(CHAR16));
      FreePoolAndNull(&field.Text);
    }
    field.Length = 0;
    field.Capacity = 0;
  }
}

BOOLEAN PasswordExists(CONTROL_INFO *question) {
  if (question == nullptr) return FALSE;
  if (IsDriveSecurityQuestion(question)) {
    // A null password with FALSE asks the drive about its state, whereas VerifyCurrentPassword
    // passes the typed text with TRUE.
    return CheckHddPassword != nullptr && !EFI_ERROR(CheckHddPassword(question->QuestionOpcode, nullptr, FALSE));
  }
  const UINTN bytes = static_cast<UINTN>(GetIfrMaximum(question->QuestionOpcode)) * sizeof(CHAR16);
  // At least one character is read, because the result depends on the first one.
  SecretBuffer stored(bytes < sizeof(CHAR16) ? sizeof(CHAR16) : bytes);
  if (!stored.Ok() ||
      EFI_ERROR(GetCachedValue(question->VarIndex, GetControlStorageOffset(question), stored.Size(), stored.Bytes()))) {
    return FALSE;
  }
  return stored.Text()[0] != 0;
}

UINT64 CheckPasswordTexts(CONTROL_INFO *question, PASSWORD_TEXTS *texts) {
  if (question == nullptr || texts == nullptr) return kPasswordNothingDone;
  if (StoresUpperCase(question)) {
    // Must come before Decide, which both compares and stores these texts.
    for (PASSWORD_TEXT &field : texts->Field) UpcaseAscii(field.Text, field.Length);
  }
  const UINT64 result = Decide(question, *texts);
  // Decide reads the texts, so they can be wiped only after it returns; the result is a plain
  // number that does not refer to them.
  WipePasswordTexts(texts);
  return result;
}

EFI_STATUS StorePassword(CONTROL_INFO *question, const CHAR16 *password) {
  if (question == nullptr || password == nullptr) return EFI_INVALID_PARAMETER;
  const UINT16 width = GetControlStorageWidth(question);
  SecretBuffer value(width);
  if (!value.Ok()) return EFI_OUT_OF_RESOURCES;
  // Both calls run before the store, so they have also taken place when the store then fails.
  SaveStringForCallback(question, password);
  SaveValueForCallback(question);
  EFI_STATUS status;
  if (IsDriveSecurityQuestion(question)) {
    SecretBuffer copy((StrLen(password) + 1) * sizeof(CHAR16));
    if (!copy.Ok()) return EFI_OUT_OF_RESOURCES;
    std::memcpy(copy.Bytes(), password, StrLen(password) * sizeof(CHAR16));
    // Without a drive call in the build the store ends as unsupported, which StoreOrNothing
    // reports as nothing done.
    status = SetHddPassword != nullptr ? SetHddPassword(question, copy.Text()) : EFI_UNSUPPORTED;
  } else if (!StoredForm(question, password, &value)) {
    status = EFI_OUT_OF_RESOURCES;
  } else {
    status = SetCachedValue(question->VarIndex, GetControlStorageOffset(question), width, value.Bytes());
  }
  // Past this point the password is stored, so the refresh and the driver callback never follow a
  // refused store.
  if (EFI_ERROR(status)) return status;
  if (RefreshHddSecurityVariable != nullptr) RefreshHddSecurityVariable();
  if ((question->Flags & kControlFlagInteractive) != 0) {
    InvokeControlCallback(question, question->QuestionId, 0, kCallbackChanging);
  }
  return EFI_SUCCESS;
}
