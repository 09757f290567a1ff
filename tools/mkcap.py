#!/usr/bin/python3
"""Signed update capsules of this board, and the signing key they are checked with.

A capsule is the standard capsule header (GUID, header size, flags, image size at 24, image offset at 28), our
signature record in the bytes before the image, and the image: our volume of a flash image. The record holds the
model, the two version parts and the date that the update page shows, and an RSA-2048 PKCS#1 v1.5 signature over
SHA-256 of the header up to the signature and of the whole image. The board's flash driver (board/flash) checks it.

    mkcap.py key KEY.pem HEADER.h
        makes the signing key when KEY.pem does not exist yet (it stays in the build tree and is never committed)
        and writes the public half as a C header for the flash driver
    mkcap.py build --key KEY.pem (--volume VOLUME | --flash IMAGE) [--model M] [--version MAJOR MINOR] [--date D] OUT
        writes the signed capsule of a volume, or of our volume in a flash image; the volume's identity record is
        rewritten first, so the firmware reports the capsule's model, version and date once it runs
    mkcap.py identity [--model M] [--version MAJOR MINOR] [--date D] OUT
        writes the identity record of our volume (the data of its "identity" file)

openssl does the key generation and the signing.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fv  # noqa: E402
import layout  # noqa: E402

CAPSULE_GUID = uuid.UUID("4A3CA68B-7723-48FB-803D-578CC1FEC44D").bytes_le
MAGIC = b"VSIG"
RECORD_VERSION = 1
MODULUS_BYTES = 256
IMAGE_OFFSET = 512
SIGNED_HEADER_BYTES = 108
FIELDS = struct.Struct("<16sIIIHH4sI32s8s8s16sI")
assert FIELDS.size == SIGNED_HEADER_BYTES

DEFAULT_MODEL = "VORN X570 PRO"
DEFAULT_VERSION = ("42", "04")
DEFAULT_DATE = "11/30/2018"


# The identity record: magic, model, the two version parts and the date, NUL-padded ASCII.
IDENTITY_MAGIC = b"VFID"
IDENTITY = struct.Struct("<4s32s8s8s16s")


class CapsuleError(Exception):
    pass


def identity_record(model=DEFAULT_MODEL, version=DEFAULT_VERSION, date=DEFAULT_DATE):
    return IDENTITY.pack(IDENTITY_MAGIC, text_field(model, 32, "model"), text_field(version[0], 8, "version"),
                         text_field(version[1], 8, "version"), text_field(date, 16, "date"))


def with_identity(volume, record):
    """The volume with its identity file's record replaced in place (the file is not summed, the header is)."""
    try:
        parsed = fv.parse_volume(volume)
    except fv.FvError:
        return volume  # a volume of another layout carries no record to rewrite
    entry = parsed.find(layout.file_by_key("identity").guid)
    if entry is None:
        return volume
    sections = entry.sections()
    if len(sections) != 1 or len(sections[0].body) != len(record) or sections[0].body[:4] != IDENTITY_MAGIC:
        raise CapsuleError("the volume's identity file is not one identity record")
    body = sections[0]
    at = entry.offset + entry.header_size + body.offset + (body.size - len(body.body))
    patched = bytearray(volume)
    patched[at:at + len(record)] = record
    return bytes(patched)


def openssl(*args, data=None):
    try:
        return subprocess.run(["openssl", *args], input=data, capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise CapsuleError(f"openssl {' '.join(args[:2])}: {error}") from error


def make_key(pem):
    if not os.path.exists(pem):
        partial = pem + ".partial"
        openssl("genrsa", "-out", partial, str(MODULUS_BYTES * 8))
        os.chmod(partial, 0o600)
        os.replace(partial, pem)


def public_key_header(pem):
    text = openssl("rsa", "-in", pem, "-noout", "-modulus").decode("ascii").strip()
    if not text.startswith("Modulus="):
        raise CapsuleError(f"{pem}: no RSA modulus")
    modulus = bytes.fromhex(text[len("Modulus="):])
    if len(modulus) != MODULUS_BYTES:
        raise CapsuleError(f"{pem}: a {len(modulus) * 8}-bit key, the flash driver checks {MODULUS_BYTES * 8}-bit ones")
    listed = ", ".join(f"0x{b:02X}" for b in modulus)
    return ("// The public half of the board's update signing key, written at build time by tools/mkcap.py.\n"
            "#pragma once\n"
            f"#define VORN_FLASH_KEY_MODULUS {{{listed}}}\n"
            "#define VORN_FLASH_KEY_EXPONENT {0x01, 0x00, 0x01}\n")


def text_field(value, size, what):
    raw = value.encode("ascii")
    if len(raw) >= size:
        raise CapsuleError(f"{what} {value!r} is longer than {size - 1} characters")
    return raw + bytes(size - len(raw))


def build_capsule(volume, pem, model=DEFAULT_MODEL, version=DEFAULT_VERSION, date=DEFAULT_DATE):
    if volume[40:44] != b"_FVH":
        raise CapsuleError("the image does not start with a firmware volume")
    volume = with_identity(volume, identity_record(model, version, date))
    size = IMAGE_OFFSET + len(volume)
    header = FIELDS.pack(CAPSULE_GUID, IMAGE_OFFSET, 0, size, IMAGE_OFFSET, 0, MAGIC, RECORD_VERSION,
                         text_field(model, 32, "model"), text_field(version[0], 8, "version"),
                         text_field(version[1], 8, "version"), text_field(date, 16, "date"), MODULUS_BYTES)
    signature = sign(header + volume, pem)
    padding = bytes(IMAGE_OFFSET - len(header) - len(signature))
    return header + signature + padding + volume


def sign(message, pem):
    with tempfile.NamedTemporaryFile() as data:
        data.write(message)
        data.flush()
        signature = openssl("dgst", "-sha256", "-sign", pem, data.name)
    if len(signature) != MODULUS_BYTES:
        raise CapsuleError(f"the signature has {len(signature)} bytes, not {MODULUS_BYTES}")
    return signature


def our_volume_of(flash):
    if len(flash) != layout.FLASH_SIZE:
        raise CapsuleError(f"a flash image has {layout.FLASH_SIZE} bytes, this one {len(flash)}")
    return flash[layout.OUR_VOLUME_OFFSET:layout.OUR_VOLUME_OFFSET + layout.OUR_VOLUME_SIZE]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    key = commands.add_parser("key")
    key.add_argument("pem")
    key.add_argument("header")
    build = commands.add_parser("build")
    build.add_argument("--key", required=True)
    source = build.add_mutually_exclusive_group(required=True)
    source.add_argument("--volume")
    source.add_argument("--flash")
    build.add_argument("--model", default=DEFAULT_MODEL)
    build.add_argument("--version", nargs=2, default=DEFAULT_VERSION)
    build.add_argument("--date", default=DEFAULT_DATE)
    build.add_argument("out")
    identity = commands.add_parser("identity")
    identity.add_argument("--model", default=DEFAULT_MODEL)
    identity.add_argument("--version", nargs=2, default=DEFAULT_VERSION)
    identity.add_argument("--date", default=DEFAULT_DATE)
    identity.add_argument("out")
    args = parser.parse_args(argv)
    try:
        if args.command == "key":
            make_key(args.pem)
            text = public_key_header(args.pem)
            old = open(args.header, encoding="ascii").read() if os.path.exists(args.header) else None
            if old != text:  # an unchanged header rebuilds nothing
                with open(args.header, "w", encoding="ascii") as out:
                    out.write(text)
            return 0
        if args.command == "identity":
            record = identity_record(args.model, tuple(args.version), args.date)
            with open(args.out, "wb") as out:
                out.write(record)
            return 0
        with open(args.volume or args.flash, "rb") as f:
            data = f.read()
        volume = data if args.volume else our_volume_of(data)
        capsule = build_capsule(volume, args.key, args.model, tuple(args.version), args.date)
        with open(args.out, "wb") as out:
            out.write(capsule)
        return 0
    except (CapsuleError, OSError) as error:
        print(f"mkcap: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
