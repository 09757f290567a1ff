/* FreeType's build options for the driver. Every option FreeType offers is off unless it is named here: the fonts
   are TrueType files built into the firmware, opened from memory and drawn without bytecode hinting. */
#ifndef FTOPTION_H_
#define FTOPTION_H_

#include <ft2build.h>

FT_BEGIN_HEADER

/* Faces come from memory only; there is no file system under the library. */
#define FT_CONFIG_OPTION_DISABLE_STREAM_SUPPORT

/* The fixed-point multiply inline, as FreeType recommends for speed. */
#define FT_CONFIG_OPTION_INLINE_MULFIX

/* Three modules are registered; the table has room for a few more. */
#define FT_MAX_MODULES 8

/* The smooth rasteriser's cell pool, on the stack while it draws. Left undefined it shrinks to 2 KB, with which
   even a plain triangle 90 pixels high fails as a raster overflow and draws nothing; 16 KB is FreeType's own
   default and leaves the firmware stack most of its room. */
#define FT_RENDER_POOL_SIZE 16384L

/* The character maps the fonts use: Unicode BMP (4), full Unicode (12), variation sequences (14), and the old
   byte and trimmed maps (0, 6) that small fonts still carry. */
#define TT_CONFIG_CMAP_FORMAT_0
#define TT_CONFIG_CMAP_FORMAT_4
#define TT_CONFIG_CMAP_FORMAT_6
#define TT_CONFIG_CMAP_FORMAT_12
#define TT_CONFIG_CMAP_FORMAT_14

/* Names from the naming table (family and style), for the typeface list. */
#define TT_CONFIG_OPTION_SFNT_NAMES

/* No PostScript driver is built, but FreeType's shared PostScript declarations are sized by these two. */
#define T1_MAX_SUBRS_CALLS 16
#define T1_MAX_CHARSTRINGS_OPERANDS 256

FT_END_HEADER

#endif /* FTOPTION_H_ */
