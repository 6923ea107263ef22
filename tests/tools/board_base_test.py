#!/usr/bin/env python3
"""The board's base system (tools/make-board, R8_BOARD_BASE_ONLY) made twice
from the same inputs into two folders: the same bytes (disk, kernel,
initramfs). Its standard output is the base's folder alone (./r8 board reads
it), and the tool run from a copy of the checkout elsewhere finds the base it
made and leaves it as it is. The packages are taken from DEBS (downloaded there
when missing).

  board_base_test.py DEBS WORK"""
import filecmp
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def make_base(tool, out, debs):
    os.makedirs(out, exist_ok=True)
    if not os.path.lexists(os.path.join(out, "debs")):
        os.symlink(debs, os.path.join(out, "debs"))
    env = dict(os.environ, R8_BOARD_BASE_ONLY="1")
    env.pop("SOURCE_DATE_EPOCH", None)
    done = subprocess.run([tool, os.path.join(out, "build"), out], stdout=subprocess.PIPE, env=env, text=True)
    check(done.returncode == 0, "%s into %s: status %d" % (tool, out, done.returncode))
    check(done.stdout == os.path.join(out, "base") + "\n",
          "%s: standard output is not the base's folder alone: %r" % (tool, done.stdout))
    return os.path.join(out, "base")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    debs, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(debs, exist_ok=True)
    shutil.rmtree(work, ignore_errors=True)
    tool = os.path.join(ROOT, "tools", "make-board")
    first = make_base(tool, os.path.join(work, "first"), debs)
    second = make_base(tool, os.path.join(work, "second"), debs)
    for name in ("disk.img", "vmlinuz", "initrd.img"):
        check(filecmp.cmp(os.path.join(first, name), os.path.join(second, name), shallow=False),
              "two makes give two %s" % name)

    # The checkout moved: its tools, from another folder, take the base as made.
    moved = os.path.join(work, "moved")
    shutil.copytree(os.path.join(ROOT, "tools"), os.path.join(moved, "tools"), symlinks=True)
    shutil.copytree(os.path.join(ROOT, "resources", "R8Main"), os.path.join(moved, "resources", "R8Main"))
    before = os.stat(os.path.join(first, "disk.img")).st_mtime_ns
    make_base(os.path.join(moved, "tools", "make-board"), os.path.join(work, "first"), debs)
    check(os.stat(os.path.join(first, "disk.img")).st_mtime_ns == before,
          "the moved checkout made the base again")
    if failures:
        raise SystemExit("%d failed" % len(failures))
    shutil.rmtree(work, ignore_errors=True)
    print("all passed")


if __name__ == "__main__":
    main()
