// What the form browser reads and runs of the POST state before it opens setup for a driver.
// Declarations only: the engine core defines them.
#pragma once

#include "uefi/base.h"

// The POST screen flag: FALSE while the POST flow is in setup.
extern BOOLEAN gPostScreenActive;
// TRUE once the console notifications have set the POST screen and its graphics up.
BOOLEAN IsPostScreenReady();
// Sets the POST screen and the POST graphics up (the console notifications' two steps).
void InitPostScreenAndGraphics();
// Closes the periodic POST key timer when it is still open.
void ClosePostKeyTimer();
// TRUE while the text-mode setup application object exists.
BOOLEAN IsTextSetupApplicationActive();
