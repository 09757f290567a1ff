// What the bitmap cache uses of the file and stream port: a gfx stream over a file that the port
// opens by name ("file://" names are looked for on the volumes). Defined with the port.
#pragma once

#include "gfx/ref.h"
#include "gfx/stream.h"
#include "uefi/base.h"

// A stream for reading, or null when the file cannot be opened. Weak: a build without the port
// loads no pictures by path.
gfx::Ref<gfx::Stream> OpenPortFileStream(const CHAR16 *name) __attribute__((weak));
