#!/usr/bin/python3
"""Repacks the platform's code image with our boot manager in place of its own.

    ovmf.py --boot-manager BOOTMGR.efi [--code OVMF_CODE_4M.fd] [--shell-out SHELL.efi] OUT

The code image holds one compressed file whose LZMA section carries the DXE volume. That volume is unpacked,
the platform's boot manager, setup, setup browser, display engine and logo drivers are marked deleted, our boot
manager is appended with dependency TRUE, and everything is packed again: the LZMA section with the true size in
its header, the file with new checksums, the outer volume with its files moved up behind it. With --shell-out,
the platform's shell application is also written out, for our volume to carry.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fv  # noqa: E402
import layout  # noqa: E402


class RepackError(Exception):
    pass


def _is_dxe_volume(volume):
    return any(f.kind == fv.FILE_DXE_CORE for f in volume.files)


def find_dxe_volume(outer):
    """The file of the outer volume whose LZMA section holds the DXE volume, and that section's stream."""
    for f in outer.files:
        if f.deleted or not f.has_sections:
            continue
        for s in f.sections():
            if s.kind != fv.SECTION_GUID_DEFINED or s.guid != fv.LZMA_SECTION_GUID:
                continue
            for inner in s.children:
                if inner.kind == fv.SECTION_FV_IMAGE and _is_dxe_volume(fv.parse_volume(inner.body)):
                    return f, s, inner
    raise RepackError("no LZMA-compressed file with the DXE volume in the code image")


def patch_dxe_volume(volume_bytes, boot_manager_file, removed=layout.PLATFORM_DRIVERS_REMOVED):
    """Marks the named drivers deleted and appends our boot manager's file in the free space."""
    volume = fv.parse_volume(volume_bytes)
    out = bytearray(volume_bytes)
    found = set()
    for f in volume.files:
        name = f.ui_name() if f.has_sections and not f.deleted else None
        if name in removed:
            fv.mark_deleted(out, f, volume.erase_polarity)
            found.add(name)
    missing = set(removed) - found
    if missing:
        raise RepackError("the DXE volume has no %s" % ", ".join(sorted(missing)))
    head = bytearray(out[: volume.free_offset()])
    fv.place_file(head, boot_manager_file, volume.erase_polarity)
    if len(head) > volume.length:
        raise RepackError("the DXE volume has no room for %d more bytes" % len(boot_manager_file))
    out[: len(head)] = head
    fv.parse_volume(out)  # the result must read back
    return bytes(out)


def _replace_section(stream, old, new_body):
    """The section stream with one FV image section's body replaced by one of the same size."""
    if len(new_body) != len(old.body):
        raise RepackError("a volume changed its size")
    start = old.offset + old.size - len(old.body)
    return stream[:start] + new_body + stream[old.offset + old.size :]


def rebuild_outer(outer, changed_file, new_file_bytes):
    """The outer volume with one file replaced; the files behind it move to stay 8-byte aligned."""
    out = bytearray(outer.data[: outer.first_file_offset()])
    for f in outer.files:
        if f.offset == changed_file.offset:
            fv.place_file(out, new_file_bytes, outer.erase_polarity)
        else:
            fv.place_file(out, outer.data[f.offset : f.offset + f.size], outer.erase_polarity)
    if len(out) > outer.length:
        raise RepackError("the compressed volume grew past its %d bytes" % outer.length)
    out += (b"\xff" if outer.erase_polarity else b"\0") * (outer.length - len(out))
    return bytes(out)


def repack(code, boot_manager_image):
    """The whole code image with the patched DXE volume inside."""
    outer = fv.parse_volume(code)
    file, lzma_section, dxe_section = find_dxe_volume(outer)
    entry = layout.file_by_key("bootmgr")
    boot_manager_file = fv.driver_file(entry.guid, boot_manager_image, entry.ui)
    patched = patch_dxe_volume(dxe_section.body, boot_manager_file)

    stream = fv.lzma_decompress(lzma_section.body)
    stream = _replace_section(stream, dxe_section, patched)
    sections = fv.parse_sections(file.data, open_encapsulations=False)
    new_sections = []
    for s in sections:
        raw = file.data[s.offset : s.offset + s.size]
        if s.offset == lzma_section.offset:
            raw = fv.guided_section(fv.LZMA_SECTION_GUID, fv.lzma_compress(stream), s.attributes)
        new_sections.append(raw)
    new_file = fv.ffs_file(file.name, file.kind, fv.join_sections(new_sections), file.attributes,
                           outer.erase_polarity)
    new_outer = rebuild_outer(outer, file, new_file)
    result = new_outer + code[outer.length :]
    _verify(result, boot_manager_file)
    return result


def extract_shell(code):
    """The PE32 image of the platform's shell application."""
    _, _, dxe_section = find_dxe_volume(fv.parse_volume(code))
    for f in fv.parse_volume(dxe_section.body).files:
        if f.kind != fv.FILE_APPLICATION or f.deleted or f.ui_name() != layout.PLATFORM_SHELL_UI:
            continue
        if f.name != layout.PLATFORM_SHELL_FILE:
            raise RepackError("the platform's shell is file %s now, tools/layout.py says %s" %
                              (f.name, layout.PLATFORM_SHELL_FILE))
        for s in fv.walk_sections(f.sections()):
            if s.kind == fv.SECTION_PE32:
                return s.body
    raise RepackError("the DXE volume has no %s application" % layout.PLATFORM_SHELL_UI)


def _verify(code, boot_manager_file):
    """Reads the result back the way the platform will."""
    outer = fv.parse_volume(code)
    _, _, dxe_section = find_dxe_volume(outer)
    dxe = fv.parse_volume(dxe_section.body)
    names = {f.ui_name() for f in dxe.files if f.has_sections and not f.deleted}
    if names & set(layout.PLATFORM_DRIVERS_REMOVED):
        raise RepackError("a removed driver is still in the DXE volume")
    entry = layout.file_by_key("bootmgr")
    ours = dxe.find(entry.guid)
    if ours is None or ours.data != boot_manager_file[ours.header_size :]:
        raise RepackError("our boot manager did not arrive in the DXE volume")


def main(argv):
    parser = argparse.ArgumentParser(description="Repack the platform's code image with our boot manager.")
    parser.add_argument("--boot-manager", required=True, help="our boot manager, PE32+")
    parser.add_argument("--code", default=layout.PLATFORM_CODE_IMAGE, help="the platform's code image")
    parser.add_argument("--shell-out", help="where to write the platform's shell application")
    parser.add_argument("out")
    args = parser.parse_args(argv[1:])
    with open(args.code, "rb") as stream:
        code = stream.read()
    if len(code) != layout.PLATFORM_CODE_SIZE:
        raise RepackError("%s has %d bytes, the flash layout has room for %d" % (args.code, len(code),
                                                                                  layout.PLATFORM_CODE_SIZE))
    with open(args.boot_manager, "rb") as stream:
        image = stream.read()
    result = repack(code, image)
    if args.shell_out:
        _write(args.shell_out, extract_shell(code))
    _write(args.out, result)
    return 0


def _write(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as stream:
        stream.write(data)
    os.replace(temporary, path)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (RepackError, fv.FvError, OSError) as error:
        print("ovmf.py: %s" % error, file=sys.stderr)
        sys.exit(1)
