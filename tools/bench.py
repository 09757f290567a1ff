#!/usr/bin/python3
"""Runs every benchmark and passes on its `name value unit` lines.

A benchmark is an executable named *_bench under build/bench/tests/bench (one folder per subject, see
tests/bench/CMakeLists.txt), which `make bench` builds in a host tree without sanitizers. A benchmark that fails
makes the run fail, after the others have run.
"""
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BENCH_DIR = ROOT / os.environ.get("BUILD", "build") / "bench" / "tests" / "bench"


def main() -> int:
    programs = sorted(p for p in BENCH_DIR.rglob("*_bench") if p.is_file() and os.access(p, os.X_OK))
    if not programs:
        print(f"bench: no benchmarks under {BENCH_DIR.relative_to(ROOT)}", file=sys.stderr)
        return 1
    failed = 0
    for program in programs:
        result = subprocess.run([str(program)], stdout=subprocess.PIPE, text=True, check=False)
        sys.stdout.write(result.stdout)
        if result.returncode != 0:
            print(f"bench: {program.name} failed ({result.returncode})", file=sys.stderr)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
