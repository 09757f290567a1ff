// "PlatformLangCodes" is volatile: written afresh at each start. "PlatformLang" is the user's and is
// given only when it is missing.
#include "board/base/platform_languages.h"

#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

constexpr UINT32 kVolatileBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr char kDefaultLanguage[] = "en-US";

}  // namespace

EFI_STATUS StartPlatformLanguages() {
  EFI_STATUS status =
      gRT->SetVariable(const_cast<CHAR16 *>(u"PlatformLangCodes"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                       kVolatileBsRt, sizeof(kPlatformLanguageCodes), const_cast<char *>(kPlatformLanguageCodes));
  // A platform that keeps the list read-only names its own languages: nothing is missing then.
  if (status == EFI_WRITE_PROTECTED) status = EFI_SUCCESS;
  if (EFI_ERROR(status)) TraceStatus("the platform's languages could not be named", status);
  UINTN size = 0;
  if (gRT->GetVariable(const_cast<CHAR16 *>(u"PlatformLang"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), nullptr,
                       &size, nullptr) == EFI_NOT_FOUND) {
    const EFI_STATUS language =
        gRT->SetVariable(const_cast<CHAR16 *>(u"PlatformLang"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                         kEfiVariableNvBsRt, sizeof(kDefaultLanguage), const_cast<char *>(kDefaultLanguage));
    if (EFI_ERROR(language)) TraceStatus("the platform language could not be set", language);
  }
  return status;
}

}  // namespace board
