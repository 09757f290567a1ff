# FreeType: TrueType outlines through the sfnt tables, drawn by the smooth rasteriser, with the outline, stroker,
# glyph, bitmap and emboldening helpers. No bytecode hinting, no compressed fonts and no files: faces are opened
# from memory. The options and the module list are ours (freetype/include/freetype/config/).
set(freetype_src ${VORN_THIRD_PARTY_SRC}/freetype)
vorn_third_party(vorn_freetype SOURCES
  ${freetype_src}/src/base/ftsystem.c ${freetype_src}/src/base/ftinit.c ${freetype_src}/src/base/ftdebug.c
  ${freetype_src}/src/base/ftbase.c ${freetype_src}/src/base/ftbbox.c ${freetype_src}/src/base/ftbitmap.c
  ${freetype_src}/src/base/ftglyph.c ${freetype_src}/src/base/ftstroke.c ${freetype_src}/src/base/ftsynth.c
  ${freetype_src}/src/truetype/truetype.c ${freetype_src}/src/sfnt/sfnt.c ${freetype_src}/src/smooth/smooth.c)
target_compile_definitions(vorn_freetype PRIVATE FT2_BUILD_LIBRARY)
# Our configuration first: FreeType looks for <freetype/config/ftoption.h> and <freetype/config/ftmodule.h>.
target_include_directories(vorn_freetype SYSTEM PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include ${freetype_src}/include)
add_library(vorn::freetype ALIAS vorn_freetype)
