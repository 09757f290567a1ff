# libpng: the reader for the pictures, and the writer, which costs nothing unless it is linked. The configuration
# is libpng's standard one without file I/O, console output and time conversion (png/pnglibconf.h).
set(png_src ${VORN_THIRD_PARTY_SRC}/libpng)
vorn_third_party(vorn_png SOURCES
  ${png_src}/png.c ${png_src}/pngerror.c ${png_src}/pngget.c ${png_src}/pngmem.c ${png_src}/pngread.c
  ${png_src}/pngrio.c ${png_src}/pngrtran.c ${png_src}/pngrutil.c ${png_src}/pngset.c ${png_src}/pngtrans.c
  ${png_src}/pngwrite.c ${png_src}/pngwio.c ${png_src}/pngwtran.c ${png_src}/pngwutil.c)
# Our configuration first, so that it is the pnglibconf.h that png.h finds.
target_include_directories(vorn_png SYSTEM PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${png_src})
target_link_libraries(vorn_png PUBLIC vorn::zlib)
add_library(vorn::png ALIAS vorn_png)
