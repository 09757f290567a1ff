# zlib: inflate for libpng and for downloaded archives, deflate for libpng's writer. No gzip file functions.
set(zlib_src ${VORN_THIRD_PARTY_SRC}/zlib)
vorn_third_party(vorn_zlib SOURCES
  ${zlib_src}/adler32.c ${zlib_src}/crc32.c ${zlib_src}/zutil.c
  ${zlib_src}/inflate.c ${zlib_src}/inffast.c ${zlib_src}/inftrees.c ${zlib_src}/uncompr.c
  ${zlib_src}/deflate.c ${zlib_src}/trees.c ${zlib_src}/compress.c)
target_include_directories(vorn_zlib SYSTEM PUBLIC ${zlib_src})
add_library(vorn::zlib ALIAS vorn_zlib)
