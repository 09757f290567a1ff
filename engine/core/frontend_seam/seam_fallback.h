// The fallbacks of the front-end's seam are weak definitions: a build that links the front-end takes
// the front-end's own, whatever order the linker meets the two libraries in, and a build without it
// takes these.
#pragma once

#define VORN_SEAM_FALLBACK __attribute__((weak))
