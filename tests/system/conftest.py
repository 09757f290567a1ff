"""Fixtures of the system tests: a powered-on PC per test, torn down whatever happens, and its screen and
logs kept under build/test-artifacts/<test name>/ when the test fails."""

from __future__ import annotations

import os
import re
import shutil
import tempfile
from pathlib import Path

import pytest

import emulated_pc
from harness import PC, Images, firmware_description, make_images

ARTIFACTS = emulated_pc.ROOT / "build" / "test-artifacts"


def pytest_report_header(config):
    return [f"firmware: {firmware_description()}", f"accelerator: {emulated_pc.accelerator()}"]


@pytest.hookimpl(hookwrapper=True, tryfirst=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


def _failed(node) -> bool:
    return any(getattr(getattr(node, f"report_{when}", None), "failed", False) for when in ("setup", "call"))


@pytest.fixture(scope="session")
def images(tmp_path_factory) -> Images:
    return make_images(tmp_path_factory.mktemp("images"))


@pytest.fixture(scope="session")
def accel() -> str:
    return emulated_pc.accelerator()


@pytest.fixture
def make_pc(request, images, accel):
    """Makes powered-off PCs, each in a private folder; all of them end with the test."""
    made: list[PC] = []
    artifacts = ARTIFACTS / re.sub(r"[^\w.-]+", "_", request.node.name)
    shutil.rmtree(artifacts, ignore_errors=True)

    def make(**options) -> PC:
        # A short private folder: QEMU's socket paths must stay under the length a Unix socket allows.
        workdir = Path(tempfile.mkdtemp(prefix="vorn-pc-"))
        machine = PC(workdir, images.firmware, images.disk, images.usb, accel, **options)
        made.append(machine)
        return machine

    yield make
    for number, machine in enumerate(made):
        try:
            if _failed(request.node):
                machine.save_artifacts(artifacts if number == 0 else artifacts / f"pc{number + 1}")
        finally:
            machine.close()
            shutil.rmtree(machine.workdir, ignore_errors=True)


@pytest.fixture
def pc(make_pc) -> PC:
    """A PC, powered on."""
    return make_pc().start()


SCREENSHOT_DIR_VARIABLE = "VORN_SCREENSHOT_DIR"


class Screens:
    """Keeps named screenshots for `make screenshots` (only when it asked for them)."""

    def __init__(self, folder: Path | None):
        self.folder = folder

    def save(self, pc: PC, name: str) -> None:
        if self.folder is None:
            return
        self.folder.mkdir(parents=True, exist_ok=True)
        pc.screenshot(self.folder / f"{name}.png")


@pytest.fixture
def screens() -> Screens:
    folder = os.environ.get(SCREENSHOT_DIR_VARIABLE)
    return Screens(Path(folder) if folder else None)
