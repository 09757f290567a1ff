"""Builds small flash images with a variable store in them, byte by byte, for the tests of the tools."""

from __future__ import annotations

import struct
import uuid

import varstore

VOLUME_SIZE = 0x84000
STORE_SIZE = 0x40000
BLOCK_SIZE = 0x1000
BLOCK_MAP = struct.Struct("<II")
HEADER_LENGTH = varstore.FV_HEADER.size + 2 * BLOCK_MAP.size  # one block run and the terminating zero pair
FLASH_SIZE = 8 * 1024 * 1024
VOLUME_OFFSET = 4 * 1024 * 1024
LIVE = varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS | varstore.ATTR_RUNTIME_ACCESS
TORN_HEADER = struct.pack("<HB", varstore.VARIABLE_START_ID, 0xFF) + b"\xff" * (varstore.VARIABLE_HEADER.size - 3)


def record(name: str, data: bytes, guid: uuid.UUID = varstore.EFI_GLOBAL_VARIABLE_GUID,
           state: int = varstore.VAR_ADDED, attributes: int = LIVE, raw_name: bytes | None = None) -> bytes:
    encoded = raw_name if raw_name is not None else (name + "\0").encode("utf-16-le")
    header = varstore.VARIABLE_HEADER.pack(varstore.VARIABLE_START_ID, state, 0, attributes, 0, bytes(16), 0,
                                           len(encoded), len(data), guid.bytes_le)
    body = header + encoded + data
    return body + b"\xff" * (-len(body) % varstore.RECORD_ALIGNMENT)


def volume(records: bytes = b"", store_size: int = STORE_SIZE, store_format: int = varstore.STORE_FORMATTED,
           checksum_error: int = 0) -> bytes:
    header = bytearray(varstore.FV_HEADER.pack(bytes(16), varstore.NV_DATA_FV_GUID.bytes_le, VOLUME_SIZE,
                                               varstore.FV_SIGNATURE, 0x0004FEFF, HEADER_LENGTH, 0, 0, 0, 2))
    header += BLOCK_MAP.pack(VOLUME_SIZE // BLOCK_SIZE, BLOCK_SIZE) + BLOCK_MAP.pack(0, 0)
    checksum = (-sum(struct.unpack(f"<{HEADER_LENGTH // 2}H", header)) + checksum_error) & 0xFFFF
    struct.pack_into("<H", header, 50, checksum)
    store = varstore.STORE_HEADER.pack(varstore.AUTHENTICATED_VARIABLE_GUID.bytes_le, store_size - HEADER_LENGTH,
                                       store_format, varstore.STORE_HEALTHY, 0, 0)
    content = bytes(header) + store + records
    return content + b"\xff" * (VOLUME_SIZE - len(content))


def flash(volume_bytes: bytes, code_byte: int = 0xC3, offset: int = VOLUME_OFFSET) -> bytes:
    """8 MiB: stand-in code before and after the variable volume, as in our layout."""
    after = FLASH_SIZE - offset - len(volume_bytes)
    return bytes([code_byte]) * offset + volume_bytes + bytes([code_byte]) * after
