// The front-end's confirmation actions that a driver's action request reaches through the forms layer: reset,
// save and exit, exit without saving. Each asks the user and, on Yes, does what it says.
#pragma once

#include "uefi/base.h"

EFI_STATUS ConfirmResetWithoutSaving();
EFI_STATUS ConfirmSaveAndExit();
EFI_STATUS ConfirmExitWithoutSaving();
