/* liblzma's build configuration for the driver, in place of the one autoconf would write: the LZMA1 decoder only,
   on a 64-bit little-endian machine with a C11 compiler and no threads. */
#ifndef VORN_LZMA_CONFIG_H
#define VORN_LZMA_CONFIG_H

#define HAVE_DECODER_LZMA1 1

#define HAVE_STDBOOL_H 1
#define HAVE__BOOL 1
#define HAVE_STDINT_H 1
#define HAVE_VISIBILITY 0
#define HAVE___BUILTIN_BSWAPXX 1
#define HAVE___BUILTIN_ASSUME_ALIGNED 1
#define SIZEOF_SIZE_T 8
#define TUKLIB_FAST_UNALIGNED_ACCESS 1
#define TUKLIB_SYMBOL_PREFIX lzma_

/* A memory-usage estimate is never asked for; this is what liblzma assumes when it cannot tell. */
#define ASSUME_RAM 128

#endif
