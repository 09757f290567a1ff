// Stand-ins, for the forms-values tests, of the engine-core and front-end modules the value code calls and that
// this build does not have yet: the boot option arrays, the legacy group edits, the language list, the template
// message boxes, password encoding, the string adder and the front-end's confirmations. Each records what it was
// asked, so a test checks the calls; ResetNeighbours() forgets everything.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"

namespace values_test {

struct Neighbours {
  // Boot and driver options, owned here; Options() rebuilds the engine's arrays from them.
  std::vector<BOOT_OPTION_INFO> BootOptions;
  std::vector<BOOT_OPTION_INFO> DriverOptions;
  // Languages: their ASCII codes, in list order.
  std::vector<std::string> Languages = {"en-US", "fr-FR"};
  // Password encoding: the texts encoded.
  std::vector<std::u16string> Encoded;
  // Confirmations the front-end was asked for, by name.
  std::vector<std::string> Confirmations;
  // ReorderLegacyDevOrder calls: the default image handed over.
  std::vector<std::vector<UINT8>> LegacyReorders;
  // The legacy order edit: what UpdateLegacyGroupOrder answers (EFI_UNSUPPORTED: not converted).
  EFI_STATUS LegacyEditStatus = EFI_UNSUPPORTED;
};

extern Neighbours gNeighbours;

// Points gBootOptions / gDriverOptions at the records of gNeighbours.
void PublishOptions();
void ResetNeighbours();

// A boot option record; its strings and paths are not owned.
BOOT_OPTION_INFO Option(UINT16 number, UINT32 attributes);

}  // namespace values_test
