// The save's write-back of the boot and driver orders from their cached forms; FALSE when a changed order or load
// option could not be stored. The legacy order's is WriteLegacyDevOrder (save.h).
#pragma once

bool WriteBootOrder();
bool WriteDriverOrder();
