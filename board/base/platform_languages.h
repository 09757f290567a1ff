// The platform's languages: the board names the nine languages its firmware carries texts for in
// "PlatformLangCodes" at every start, as a platform's boot manager would; the setup's language list
// is built from them.
#pragma once

#include "uefi/base.h"

namespace board {

// The codes in the order the setup lists them (the driver's string packages use the same codes).
inline constexpr char kPlatformLanguageCodes[] = "en-US;fr-FR;de-DE;es-ES;ru-RU;ja-JP;ko-KR;chs;zh-cht";

EFI_STATUS StartPlatformLanguages();

}  // namespace board
