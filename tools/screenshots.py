#!/usr/bin/python3
"""Takes every screen as a PNG into build/screenshots/: runs the system tests that show screens, which save them
under their names through the `screens` fixture, and the host tests that draw the sheet of all widgets and the
profile and update pages in several languages."""
import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / os.environ.get("BUILD", "build") / "screenshots"
SHEET_TEST = ROOT / os.environ.get("BUILD", "build") / "host" / "tests" / "unit" / "widgets_values" / "widgets_values_test"
PAGES_TEST = ROOT / os.environ.get("BUILD", "build") / "host" / "tests" / "unit" / "profiles" / "page_render_test"


def widget_sheet(environment) -> int:
    """The sheet of every widget in its looks, drawn on the host and written as widget_sheet.png."""
    if not SHEET_TEST.exists():
        print(f"screenshots: {SHEET_TEST.relative_to(ROOT)} is not built", file=sys.stderr)
        return 1
    OUT.mkdir(parents=True, exist_ok=True)
    return subprocess.run([str(SHEET_TEST), "--gtest_filter=WidgetSheet.*"], cwd=ROOT, env=environment,
                          stdout=subprocess.DEVNULL, check=False).returncode


def page_pictures(environment) -> int:
    """The profile page and the update tool's page in four languages, drawn on the host."""
    if not PAGES_TEST.exists():
        print(f"screenshots: {PAGES_TEST.relative_to(ROOT)} is not built", file=sys.stderr)
        return 1
    OUT.mkdir(parents=True, exist_ok=True)
    return subprocess.run([str(PAGES_TEST)], cwd=ROOT, env=environment, stdout=subprocess.DEVNULL,
                          check=False).returncode


def main() -> int:
    shutil.rmtree(OUT, ignore_errors=True)
    environment = dict(os.environ, VORN_SCREENSHOT_DIR=str(OUT))
    result = subprocess.run(
        ["/usr/bin/python3", "-m", "pytest", "-q", "-n", "auto", "-m", "screens", str(ROOT / "tests" / "system")],
        cwd=ROOT, env=environment, check=False)
    sheet = widget_sheet(environment) or page_pictures(environment)
    shots = sorted(OUT.glob("*.png")) if OUT.exists() else []
    for shot in shots:
        print(shot.relative_to(ROOT))
    if result.returncode != 0:
        return result.returncode
    if sheet != 0:
        return sheet
    if not shots:
        print("screenshots: no screen was saved", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
