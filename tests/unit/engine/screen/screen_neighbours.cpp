// Stand-ins for the neighbour modules of the screen layer (see screen_neighbours.h).
#include "tests/unit/engine/screen/screen_neighbours.h"

#include <algorithm>
#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/strings/hii_strings.h"
#include "engine/core/strings/key_options.h"
#include "frontend.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/firmware_volume.h"

// --- Engine globals the screen layer reads and writes ---------------------------------------------
SCREEN_INFO_PROTOCOL gScreenInfoProtocol = {nullptr, kMaxTextRows, kMaxTextColumns};
EFI_GRAPHICS_OUTPUT_PROTOCOL *gGraphicsOutput = nullptr;
BOOLEAN gLogoScreenActive = FALSE;
UINT64 gPostStatus = POST_STATUS_STARTING;
VOID *gBootLogoTable = nullptr;
UINTN gBootLogoTableKey = 0;
PROGRESS_BAR_INFO *gProgressBar = nullptr;
UINT8 gPostMessageAttribute = 0;

namespace {
EFI_STATUS EFIAPI AdvanceProgressBarStandIn();
}  // namespace
POST_MANAGER_PROTOCOL gPostManagerProtocol = {.AdvanceProgressBar = AdvanceProgressBarStandIn};

namespace screen_test {
namespace {

StringTable gTable;
std::vector<std::u16string> gCodes;
std::vector<LANGUAGE_INFO> gLanguages;
UINT64 gWidthCalls = 0;
std::vector<UINT64> gFired;
std::map<UINT64, void (*)()> gHookActions;
bool gPromptShown = false;
UINT64 gKeyListBuilds = 0;
UINT64 gAdvances = 0;

bool IsEastAsian(CHAR16 c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
}

bool Contains(const std::vector<std::u16string> &list, const std::u16string &value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

StringTable &Strings() {
  return gTable;
}

void SetLanguages(const std::vector<std::u16string> &codes) {
  gCodes = codes;
  gLanguages.clear();
  for (auto &code : gCodes) gLanguages.push_back({nullptr, const_cast<CHAR16 *>(code.c_str()), nullptr, 0});
}

std::vector<UINT64> &FiredHooks() {
  return gFired;
}

void OnHook(UINT64 hookId, void (*action)()) {
  gHookActions[hookId] = action;
}

void SetPasswordPromptShown(bool shown) {
  gPromptShown = shown;
}

UINT64 KeyListBuilds() {
  return gKeyListBuilds;
}

UINT64 ProgressAdvances() {
  return gAdvances;
}

UINT64 DisplayWidthCalls() {
  return gWidthCalls;
}

void ResetNeighbours() {
  gTable = StringTable{};
  SetLanguages({});
  gWidthCalls = 0;
  gFired.clear();
  gHookActions.clear();
  gPromptShown = false;
  gKeyListBuilds = 0;
  gAdvances = 0;
  gPostMessageAttribute = 0;
  gScreenInfoProtocol.Rows = kMaxTextRows;
  gScreenInfoProtocol.Columns = kMaxTextColumns;
  gGraphicsOutput = nullptr;
  gLogoScreenActive = FALSE;
  gPostStatus = POST_STATUS_STARTING;
  gBootLogoTable = nullptr;
  gBootLogoTableKey = 0;
  gProgressBar = nullptr;
}

}  // namespace screen_test

// --- The string module's services --------------------------------------------------------------------
UINTN GetStringDisplayWidth(const CHAR16 *String) {
  ++screen_test::gWidthCalls;
  if (String == nullptr) return 0;
  UINTN pixels = 0;
  for (; *String != 0; ++String) {
    if (*String < 0x20) continue;  // no glyph: adds nothing, as the driver's font lookup has it
    pixels += screen_test::IsEastAsian(*String) ? 16 : 8;
  }
  return pixels / 8 * 19;
}

CHAR16 *HiiGetString(EFI_HII_HANDLE, UINT16 StringId, const CHAR16 *Language) {
  const std::u16string language = Language != nullptr ? Language : u"en-US";
  auto found = screen_test::gTable.Texts.find({language, StringId});
  if (found == screen_test::gTable.Texts.end()) return nullptr;
  CHAR16 *copy = static_cast<CHAR16 *>(EfiLibAllocatePool((found->second.size() + 1) * sizeof(CHAR16)));
  if (copy != nullptr) std::memcpy(copy, found->second.c_str(), (found->second.size() + 1) * sizeof(CHAR16));
  return copy;
}

UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE, UINT16 Token, const CHAR16 *Language, const CHAR16 *String) {
  if (Language == nullptr || String == nullptr) return kHiiStringFailed;
  screen_test::StringTable &table = screen_test::gTable;
  const std::u16string language = Language;
  if (Token == 0) {
    if (screen_test::Contains(table.RefuseNewIn, language)) return kHiiStringFailed;
    UINT16 &next = table.NextToken[language];
    if (next == 0) next = 100;
    Token = next++;
  } else if (screen_test::Contains(table.RefuseLanguages, language)) {
    return kHiiStringFailed;
  }
  table.Texts[{language, Token}] = String;
  return Token;
}

EFI_STATUS ReadFvRawFile(const EFI_GUID *FileName, VOID **Buffer, UINTN *Size, UINTN *HandleCount,
                         EFI_HANDLE **Handles) {
  EFI_STATUS result = EFI_NOT_FOUND;
  for (UINTN i = 0; i < *HandleCount; ++i) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol((*Handles)[i], const_cast<EFI_GUID *>(&gEfiFirmwareVolume2ProtocolGuid),
                                      reinterpret_cast<VOID **>(&fv)))) {
      continue;
    }
    UINT32 authentication = 0;
    const EFI_STATUS status = fv->ReadSection(fv, FileName, EFI_SECTION_RAW, 0, Buffer, Size, &authentication);
    if (!EFI_ERROR(status) || status == EFI_BUFFER_TOO_SMALL) {
      result = status;
      break;
    }
  }
  FreePoolAndNull(Handles);
  return result;
}

// --- The order-list module's language list ----------------------------------------------------------
const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  *Count = screen_test::gLanguages.size();
  return screen_test::gLanguages.empty() ? nullptr : screen_test::gLanguages.data();
}

// --- The hook dispatcher, the post manager and the front-end ----------------------------------------------
namespace {
EFI_STATUS EFIAPI AdvanceProgressBarStandIn() {
  ++screen_test::gAdvances;
  DrawProgressBar();
  return EFI_SUCCESS;
}
}  // namespace

void RunHook(UINT64 hookId, void (*defaultFn)()) {
  screen_test::gFired.push_back(hookId);
  auto found = screen_test::gHookActions.find(hookId);
  if (found != screen_test::gHookActions.end()) {
    found->second();
  } else if (defaultFn != nullptr) {
    defaultFn();
  }
}

void HookEmpty() {}

BOOLEAN HookCheckPostPassword() {
  screen_test::gFired.push_back(HOOK_CHECK_POST_PASSWORD);
  return screen_test::gPromptShown ? TRUE : FALSE;
}

UINTN HookProcessPostKeys(UINTN, UINTN) {
  screen_test::gFired.push_back(HOOK_PROCESS_POST_KEYS);
  return 0;
}

void BuildKeyOptionList() {
  ++screen_test::gKeyListBuilds;
}

// Nearest-neighbour is enough here: the tests look at sizes and places, not at the filtering.
void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *source, UINTN sourceWidth, UINTN sourceHeight,
                         EFI_GRAPHICS_OUTPUT_BLT_PIXEL *destination, UINTN destinationWidth, UINTN destinationHeight) {
  for (UINTN y = 0; y < destinationHeight; ++y) {
    for (UINTN x = 0; x < destinationWidth; ++x) {
      destination[y * destinationWidth + x] =
          source[(y * sourceHeight / destinationHeight) * sourceWidth + x * sourceWidth / destinationWidth];
    }
  }
}
