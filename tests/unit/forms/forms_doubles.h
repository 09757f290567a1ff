// Working stand-ins, for the forms-model tests, of what the merge, the parser and the form browser
// call in other modules: the variable caches and question storage (simple but real: they read and
// write the fake UEFI's variables), the callback state, refresh events and option conditions, the
// engine core's strings and POST state, and the front-end's page services. Each records what it
// was asked so a test can check the calls; ResetWorld() frees everything they hold.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup_data.h"

namespace forms_test {

struct RoutedWrite {
  std::u16string Name;
  std::vector<UINT8> Bytes;
};

struct FormsWorld {
  // Conditions and refresh events.
  std::vector<UINT16> RegisteredRefresh;
  std::vector<UINT16> ClosedRefresh;
  std::function<UINTN(CONTROL_INFO *, UINT8 *suppressIf, UINT8 *option)> OptionCondition;
  // Driver callbacks.
  bool InCallback = false;
  bool HaveContext = false;
  EFI_HII_HANDLE CallbackHandle = nullptr;
  UINT32 CallbackVariable = 0;
  // Routed stores by name, and what was routed back.
  std::map<std::u16string, std::vector<UINT8>> RoutedStores;
  std::vector<RoutedWrite> RoutedWrites;
  EFI_STATUS RouteStatus = EFI_SUCCESS;
  // Caches.
  std::vector<UINT32> RefreshedEntries;
  std::vector<UINT32> PageDefaults;  // FirstNewVariable of each ApplyPageDefaults
  std::vector<std::pair<UINT32, std::vector<UINT8>>> CacheWrites;
  // Engine core.
  int PostScreenInits = 0;
  int VersionUpdates = 0;
  bool TextApplication = false;
  bool LegacyOptionPresent = true;
  // Front-end.
  std::function<EFI_STATUS()> EnterSetup;
  int Rebinds = 0;
  std::vector<UINT32> BuiltPages;
  std::vector<UINT32> ShownPages;
  // Advanced-mode page nodes by page id, each with a descriptor whose record is the page.
  std::map<UINT16, std::vector<UINT8>> PageNodes;
};

extern FormsWorld gWorld;
// The caches the stand-ins keep (the working cache is the real global gVariableCache).
extern VARIABLE_CACHE_ENTRY *gStdDefaultsCacheDouble;
UINT32 CacheEntryCount();

// Frees every cache and forgets every record; the front-end globals go back to 0.
void ResetWorld();

}  // namespace forms_test
