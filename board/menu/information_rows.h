// The board menu's information rows ("Processor" and "Installed Memory" on the overview, and the Processor
// Information form): read from the board when the menu is published, and set in every language of its strings.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

namespace board::menu {

// Sets the value of each row the board can tell, in every language of the published menu; a row it cannot
// tell keeps its translated "Unknown". The first failure of the string protocol is returned, after every
// row and language was tried. Without the string protocol yet, the rows are set when it arrives.
EFI_STATUS FillInformationRows(EFI_HII_HANDLE handle);

// Gives up waiting for the string protocol (the menu is taken out of the database).
void CancelInformationRows();

// Where FillInformationRows reports each row, one line per row ("menu row Cores / Threads: 8 / 16", or
// "... : unknown"); the board passes its debug trace. Null, the default, reports nothing.
void SetInformationRowReport(void (*report)(const char *line));

}  // namespace board::menu
