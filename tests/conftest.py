"""Python tests of the tools and of the emulated PC share the modules in tools/."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
