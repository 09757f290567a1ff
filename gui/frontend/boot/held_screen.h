// What a boot started from inside the graphical setup needs around it: the whole screen copied
// out before the boot and back after it, in the graphics mode nearest to the one the setup ran
// in (a booted program may change the mode), and the setup's pointer stopped meanwhile so that
// nothing done in the booted program is replayed afterwards.
#pragma once

#include "runtime/memory.h"
#include "uefi/base.h"
#include "uefi/graphics_output.h"

class CHeldScreen {
 public:
  // Copies the current mode's whole screen; without memory or a graphics output nothing is kept,
  // and the boot goes on without a copy.
  void Save();
  // Sets the nearest mode to the saved size and copies the screen back when a copy exists.
  void Restore();
  bool HasCopy() const { return static_cast<bool>(pixels_); }

 private:
  PoolBuffer pixels_;
  UINT64 width_ = 0;
  UINT64 height_ = 0;
};

// The setup's pointer around a boot: stopped with its cursor hidden, then shown again with the
// setup's cursor shape.
void StopPointerForBoot();
void RestartPointerAfterBoot();

// Shows the current page root again with its focus item (after a boot or the shell returned).
void ShowCurrentPageAgain();
