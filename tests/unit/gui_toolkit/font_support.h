// The fonts the drawing tests measure and render with, read from the system's font files.
#pragma once

#include "gfx/typeface.h"

namespace gui_test {

// The typeface of a font file, made once per path. Its bytes live for the whole test program, as the
// typeface reads them in place; null when the file cannot be read.
gfx::Ref<gfx::Typeface> FileTypeface(const char *path);

}  // namespace gui_test
