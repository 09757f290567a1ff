"""Writes the compression test fixtures with Python's own zlib and lzma, encoders independent of the decoders
under test: an original, and its encodings as firmware sections, archives and tools carry them."""
import lzma
import pathlib
import struct
import sys
import zlib

out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

# Text with repeats and a stretch of varied bytes, so that both literals and matches are coded.
original = b"".join(b"Section %05d of the setup volume\n" % i for i in range(2000))
original += bytes((i * 7919) & 0xFF for i in range(5000))
(out / "original.bin").write_bytes(original)

# zlib streams: with the two-byte header and Adler-32 trailer, and bare deflate as inside a ZIP member.
(out / "zlib.z").write_bytes(zlib.compress(original, 9))
raw = zlib.compressobj(6, zlib.DEFLATED, -15)
(out / "raw.deflate").write_bytes(raw.compress(original) + raw.flush())

lzma1 = [{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 20}]
# The .lzma header: properties byte, dictionary size, then the size, which the encoder leaves unknown (all ones).
alone = lzma.compress(original, format=lzma.FORMAT_ALONE, filters=lzma1)
(out / "alone_unknown_size.lzma").write_bytes(alone)
# Firmware sections carry the true size in the header instead.
(out / "alone_known_size.lzma").write_bytes(alone[:5] + struct.pack("<Q", len(original)) + alone[13:])
# The bare stream, with the options given separately.
(out / "raw.lzma1").write_bytes(lzma.compress(original, format=lzma.FORMAT_RAW, filters=lzma1))
