# liblzma: the LZMA1 decoder alone, for compressed firmware-volume sections. lzma_alone_decoder reads the
# 13-byte header those sections start with; lzma_raw_decoder and lzma_raw_buffer_decode take the filter
# options directly. No encoder, no .xz container, no threads.
set(lzma_src ${VORN_THIRD_PARTY_SRC}/xz/src/liblzma)
vorn_third_party(vorn_lzma SOURCES
  ${lzma_src}/common/common.c ${lzma_src}/common/alone_decoder.c ${lzma_src}/common/filter_common.c
  ${lzma_src}/common/filter_decoder.c ${lzma_src}/common/filter_buffer_decoder.c
  ${lzma_src}/lz/lz_decoder.c ${lzma_src}/lzma/lzma_decoder.c)
target_compile_definitions(vorn_lzma PRIVATE HAVE_CONFIG_H)
# Our config.h and single-threaded mythread.h come before xz's own common headers.
target_include_directories(vorn_lzma PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${VORN_THIRD_PARTY_SRC}/xz/src/common ${lzma_src}/common ${lzma_src}/lz ${lzma_src}/lzma
  ${lzma_src}/rangecoder ${lzma_src}/check ${lzma_src}/simple ${lzma_src}/delta)
target_include_directories(vorn_lzma SYSTEM PUBLIC ${lzma_src}/api)
# A static library: lzma.h then declares no import attributes.
target_compile_definitions(vorn_lzma PUBLIC LZMA_API_STATIC)
add_library(vorn::lzma ALIAS vorn_lzma)
