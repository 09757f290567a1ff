// The compiled test formsets and the package lists made of them.
#include "board/testforms/test_formsets.h"

#include <cstddef>
#include <cstring>
#include <utility>

// Linked data written by the build (board/testforms/CMakeLists.txt).
extern const uint8_t kFirstForms[], kFirstStrings[], kUpdatedForms[], kUpdatedStrings[], kSecondForms[],
    kSecondStrings[], kDialogsForms[], kDialogsStrings[];
extern const uintptr_t kFirstFormsSize, kFirstStringsSize, kUpdatedFormsSize, kUpdatedStringsSize, kSecondFormsSize,
    kSecondStringsSize, kDialogsFormsSize, kDialogsStringsSize;

namespace board::testforms {
namespace {

constexpr UINTN kPackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);
constexpr UINTN kListHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);

UINT32 PackageLength(const uint8_t *package) {
  return static_cast<UINT32>(package[0]) | static_cast<UINT32>(package[1]) << 8 | static_cast<UINT32>(package[2]) << 16;
}

// The string packages inside a compiled list: behind its header, up to its end package.
bool StringPackages(const TestFormSet &formSet, const uint8_t **first, UINTN *size) {
  const uint8_t *list = formSet.StringList;
  const UINTN listSize = formSet.StringListSize;
  if (listSize < kListHeaderSize + kPackageHeaderSize) return false;
  UINT32 declared = 0;
  std::memcpy(&declared, list + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), sizeof(declared));
  if (declared != listSize) return false;
  for (UINTN at = kListHeaderSize; at + kPackageHeaderSize <= listSize;) {
    if (list[at + 3] == EFI_HII_PACKAGE_END) {
      *first = list + kListHeaderSize;
      *size = at - kListHeaderSize;
      return true;
    }
    const UINT32 length = PackageLength(list + at);
    if (length < kPackageHeaderSize || length > listSize - at) return false;
    at += length;
  }
  return false;  // no end package
}

const TestFormSet kFirst = {"Run-time Test Forms", kFirstForms, kFirstFormsSize, kFirstStrings, kFirstStringsSize};
const TestFormSet kUpdated = {"Run-time Test Forms (updated)", kUpdatedForms, kUpdatedFormsSize, kUpdatedStrings,
                              kUpdatedStringsSize};
const TestFormSet kSecond = {"Second Test Forms", kSecondForms, kSecondFormsSize, kSecondStrings, kSecondStringsSize};
const TestFormSet kDialogs = {"Dialog Check", kDialogsForms, kDialogsFormsSize, kDialogsStrings, kDialogsStringsSize};

}  // namespace

const TestFormSet &FirstFormSet() {
  return kFirst;
}
const TestFormSet &UpdatedFormSet() {
  return kUpdated;
}
const TestFormSet &SecondFormSet() {
  return kSecond;
}
const TestFormSet &DialogFormSet() {
  return kDialogs;
}

EFI_STATUS BuildPackageList(const TestFormSet &formSet, PoolBuffer *list) {
  if (list == nullptr) return EFI_INVALID_PARAMETER;
  const uint8_t *strings = nullptr;
  UINTN stringsSize = 0;
  if (!StringPackages(formSet, &strings, &stringsSize)) return EFI_COMPROMISED_DATA;
  if (formSet.FormsSize < kPackageHeaderSize || PackageLength(formSet.Forms) != formSet.FormsSize) {
    return EFI_COMPROMISED_DATA;
  }
  const UINTN total = kListHeaderSize + formSet.FormsSize + stringsSize + kPackageHeaderSize;
  PoolBuffer buffer = PoolBuffer::Allocate(total);
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  // The string list's header gives the package list its GUID; the length is the joined list's.
  std::memcpy(buffer.Data(), formSet.StringList, kListHeaderSize);
  const UINT32 length = static_cast<UINT32>(total);
  std::memcpy(buffer.Data() + offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength), &length, sizeof(length));
  UINT8 *at = buffer.Data() + kListHeaderSize;
  std::memcpy(at, formSet.Forms, formSet.FormsSize);
  at += formSet.FormsSize;
  std::memcpy(at, strings, stringsSize);
  at += stringsSize;
  const UINT8 end[kPackageHeaderSize] = {kPackageHeaderSize, 0, 0, EFI_HII_PACKAGE_END};
  std::memcpy(at, end, sizeof(end));
  *list = std::move(buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExtractNoSettings(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *Request,
                                    const CHAR16 **Progress, EFI_STRING *Results) {
  if (Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = Request;
  *Results = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI RouteNoSettings(const EFI_HII_CONFIG_ACCESS_PROTOCOL *, const CHAR16 *Configuration,
                                  const CHAR16 **Progress) {
  if (Configuration == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = Configuration;
  return EFI_NOT_FOUND;
}

}  // namespace board::testforms
