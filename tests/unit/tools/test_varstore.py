"""The flash variable reader over stores built here: which records are live, and what it refuses."""

import uuid

import pytest

import flashbuilder as fb
import varstore
from varstore import VAR_ADDED, VAR_DELETED, VAR_HEADER_VALID_ONLY, VAR_IN_DELETED_TRANSITION

VENDOR = uuid.UUID("3f2d8f0a-5b1c-4d6e-9a7b-0c1d2e3f4a5b")
BEING_REPLACED = VAR_ADDED & VAR_IN_DELETED_TRANSITION
DELETED = VAR_ADDED & VAR_IN_DELETED_TRANSITION & VAR_DELETED
SMALL_STORE = fb.HEADER_LENGTH + varstore.STORE_HEADER.size + 128  # room for one small record


def live_data(image: bytes) -> dict:
    return {key: var.data for key, var in varstore.read_variables(image).items()}


def test_live_records_follow_the_state_bytes():
    records = b"".join([
        fb.record("Kept", b"k"),
        fb.record("Kept", b"other vendor", guid=VENDOR),
        fb.record("Gone", b"old", state=DELETED),
        fb.record("Replaced", b"old", state=BEING_REPLACED),
        fb.record("Replaced", b"new value"),
        # A power cut after the old copy was marked and before the new one was added keeps the old one.
        fb.record("Interrupted", b"still here", state=BEING_REPLACED),
        fb.record("Unfinished", b"never added", state=VAR_HEADER_VALID_ONLY),
        fb.record("Odd", b"12345"),  # odd sizes make the next record start on the 4-byte boundary
        fb.record("Last", b"!"),
    ])  # fmt: skip
    image = fb.flash(fb.volume(records))
    G = varstore.EFI_GLOBAL_VARIABLE_GUID
    assert live_data(image) == {
        ("Kept", G): b"k",
        ("Kept", VENDOR): b"other vendor",
        ("Replaced", G): b"new value",
        ("Interrupted", G): b"still here",
        ("Odd", G): b"12345",
        ("Last", G): b"!",
    }
    assert varstore.read_variables(image)[("Kept", G)].attributes == fb.LIVE


def test_a_torn_header_ends_the_records():
    image = fb.flash(fb.volume(fb.record("Before", b"1") + fb.TORN_HEADER + fb.record("After", b"2")))
    assert list(live_data(image)) == [("Before", varstore.EFI_GLOBAL_VARIABLE_GUID)]


def test_region_is_found_where_the_layout_puts_it():
    image = fb.flash(fb.volume())
    assert varstore.find_variable_region(image) == varstore.Region(fb.VOLUME_OFFSET, fb.VOLUME_OFFSET + fb.VOLUME_SIZE)
    assert varstore.read_variables(image) == {}


@pytest.mark.parametrize("image, reason", [
    (fb.flash(b"\xff" * fb.VOLUME_SIZE), "no non-volatile variable volume"),
    (fb.flash(fb.volume(checksum_error=1)), "bad header checksum"),
    (fb.flash(fb.volume(store_format=0xFF)), "not formatted"),
    (fb.flash(fb.volume(store_size=fb.VOLUME_SIZE + fb.BLOCK_SIZE)), "more than its volume"),
    (fb.flash(fb.volume(fb.record("x", b"", raw_name=b"x\0y"))), "malformed name"),
    (fb.flash(fb.volume(fb.record("NoEnd", b"", raw_name="NoEnd".encode("utf-16-le")))), "malformed name"),
    (fb.flash(fb.volume(fb.record("Big", b"x" * 200), store_size=SMALL_STORE)), "runs past the end of the store"),
], ids=["no volume", "checksum", "unformatted", "store larger than volume", "odd name size", "unterminated name",
        "record past the store end"])  # fmt: skip
def test_unreadable_stores_are_refused_with_the_reason(image, reason):
    with pytest.raises(varstore.VarStoreError, match=reason):
        varstore.read_variables(image)
