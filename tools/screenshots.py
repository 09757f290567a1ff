#!/usr/bin/python3
"""Takes every screen as a PNG into build/screenshots/: runs the system tests that show screens, which save them
under their names through the `screens` fixture."""
import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / os.environ.get("BUILD", "build") / "screenshots"


def main() -> int:
    shutil.rmtree(OUT, ignore_errors=True)
    environment = dict(os.environ, VORN_SCREENSHOT_DIR=str(OUT))
    result = subprocess.run(
        ["/usr/bin/python3", "-m", "pytest", "-q", "-n", "auto", "-m", "screens", str(ROOT / "tests" / "system")],
        cwd=ROOT, env=environment, check=False)
    shots = sorted(OUT.glob("*.png")) if OUT.exists() else []
    for shot in shots:
        print(shot.relative_to(ROOT))
    if result.returncode != 0:
        return result.returncode
    if not shots:
        print("screenshots: no screen was saved", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
