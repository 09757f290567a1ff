"""The working copy of the flash that `make run` keeps: settings last across new builds."""

import pytest

import emulated_pc
import flashbuilder as fb
import varstore

SETTING = ("Setting", varstore.EFI_GLOBAL_VARIABLE_GUID)


@pytest.fixture
def paths(tmp_path):
    return tmp_path / "firmware.fd", tmp_path / "run" / "firmware.fd"


def test_first_run_copies_the_build(paths):
    build, work = paths
    build.write_bytes(fb.flash(fb.volume()))
    emulated_pc.refresh_working_flash(build, work)
    assert work.read_bytes() == build.read_bytes()


def test_newer_build_brings_its_code_and_keeps_the_settings(paths):
    build, work = paths
    build.write_bytes(fb.flash(fb.volume(), code_byte=0x01))
    emulated_pc.refresh_working_flash(build, work)
    # The PC stores a setting in its copy; then a new build arrives with new code and an empty store.
    work.write_bytes(fb.flash(fb.volume(fb.record("Setting", b"user choice")), code_byte=0x01))
    build.write_bytes(fb.flash(fb.volume(), code_byte=0x02))
    assert "keeps its settings" in emulated_pc.refresh_working_flash(build, work)
    image = work.read_bytes()
    region = varstore.find_variable_region(image)
    assert set(image[: region.start]) == {0x02} and set(image[region.end :]) == {0x02}
    assert varstore.read_variables(image)[SETTING].data == b"user choice"


def test_unchanged_build_leaves_the_copy_alone(paths):
    build, work = paths
    build.write_bytes(fb.flash(fb.volume()))
    emulated_pc.refresh_working_flash(build, work)
    # The PC itself may rewrite its code, as a firmware update does; that lasts until the next build.
    updated = b"\x5a" + work.read_bytes()[1:]
    work.write_bytes(updated)
    assert "up to date" in emulated_pc.refresh_working_flash(build, work)
    assert work.read_bytes() == updated


def test_moved_variable_region_starts_afresh_and_keeps_the_old_copy(paths):
    build, work = paths
    build.write_bytes(fb.flash(fb.volume(fb.record("Setting", b"user choice"))))
    emulated_pc.refresh_working_flash(build, work)
    old = work.read_bytes()
    build.write_bytes(fb.flash(fb.volume(), offset=fb.VOLUME_OFFSET + fb.BLOCK_SIZE))
    assert "settings start afresh" in emulated_pc.refresh_working_flash(build, work)
    assert work.read_bytes() == build.read_bytes()
    assert work.with_name(work.name + ".previous").read_bytes() == old


def test_a_build_of_the_wrong_size_is_refused(paths):
    build, work = paths
    build.write_bytes(fb.flash(fb.volume())[:-1])
    with pytest.raises(emulated_pc.PcError, match="not the 8388608 of the flash chip"):
        emulated_pc.refresh_working_flash(build, work)
    assert not work.exists()
