#!/usr/bin/env python3
"""Power-on to the menu on the emulated board (tools/make-board), against two
references taken on the same board:

  - power-on to the first frame of a minimal Qt Widgets program
    (board_first_frame.cpp) started by the launcher's own unit in the
    launcher's place: what the board's start costs any program of the kind;
  - power-on to the first process (the kernel starting the initramfs's init).

  bench/board_power_on.py BUILD_DIR [--rounds=N] [--cpus=LIST] [--keep=DIR]
  bench/board_power_on.py --board=BOARD_FOLDER [...]

BUILD_DIR is an armhf build with the launcher (build/armhf-ci), whose board
tools/make-board makes; --board takes a board folder made before (e.g. by
another commit's tools, to compare). Each round
boots the board twice, once as built and once with the minimal program, which
goes first alternating. Power-on is the emulator's start; the first process
is when the kernel's "Run /init" line reaches the serial console; a frame is
the first grab of the screen (every 0.2 s through the emulator's monitor)
that a program's window covers (more than half of it not black: the console
is black). --cpus pins the emulator (taskset). After each launcher boot the
board's own account of its start (systemd-analyze) is kept in the keep folder.

Goals: menu / minimal program's first frame <= 1.2; menu / first process <= 3,
each judged on the median of the rounds' ratios."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "board"))
import emulator  # noqa: E402

GOAL_MINIMAL = 1.2
GOAL_FIRST_PROCESS = 3.0
LIMIT = 600          # a boot that shows no frame within this is a failed round
EVERY = 0.2          # seconds between the screen grabs
FIRST_PROCESS = b"Run /init as init process"
MINIMAL_ON_BOARD = "/usr/bin/r8-first-frame"
DROP_IN = "/etc/systemd/system/r8-launcher.service.d/first-frame.conf"


def log(text):
    print("board_power_on: " + text, flush=True)


def board_folder(build):
    made = subprocess.run([os.path.join(ROOT, "tools", "make-board"), build], check=True, stdout=subprocess.PIPE,
                          text=True)
    return made.stdout.strip().splitlines()[-1]


def build_minimal(work):
    """The minimal program for the board, with the cross compiler the armhf
    build uses, against the same armhf Qt."""
    env = dict(os.environ, PKG_CONFIG_LIBDIR="/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], env=env, check=True,
                           capture_output=True, text=True).stdout.split()
    out = os.path.join(work, "r8-first-frame")
    subprocess.run(["arm-linux-gnueabihf-g++", "-std=c++17", "-O2", "-fPIC",
                    os.path.join(ROOT, "bench", "board_first_frame.cpp"), "-o", out, *flags], check=True)
    return out


def minimal_disk(folder, program, work):
    """A copy of the board's disk whose launcher unit starts the minimal
    program instead (a drop-in; everything else of the unit is kept)."""
    disk = os.path.join(work, "first-frame.img")
    subprocess.run(["cp", "--sparse=always", os.path.join(folder, "disk.img"), disk], check=True)
    drop_in = os.path.join(work, "first-frame.conf")
    with open(drop_in, "w") as f:
        f.write("[Service]\nExecStart=\nExecStart=%s\n" % MINIMAL_ON_BOARD)
    commands = ["write %s %s" % (program, MINIMAL_ON_BOARD),
                "sif %s mode 0100755" % MINIMAL_ON_BOARD,
                "mkdir %s" % os.path.dirname(DROP_IN), "write %s %s" % (drop_in, DROP_IN),
                "sif %s mode 0100644" % DROP_IN]
    for path in (MINIMAL_ON_BOARD, DROP_IN):
        commands += ["sif %s uid 0" % path, "sif %s gid 0" % path]
    script = os.path.join(work, "debugfs.cmds")
    with open(script, "w") as f:
        f.write("\n".join(commands) + "\n")
    out = subprocess.run(["debugfs", "-w", "-f", script, disk], capture_output=True, text=True)
    errors = [line for line in out.stderr.splitlines()
              if line.strip() and not line.startswith("debugfs ") and "already exists" not in line]
    if out.returncode != 0 or errors:
        raise SystemExit("board_power_on: the minimal program's disk: " + "; ".join(errors))
    return disk


def covered(picture):
    """A program's window on the screen: more than half of it not black."""
    width, height, rgb = picture
    black = sum(1 for i in range(0, len(rgb), 3 * 7) if rgb[i:i + 3] == b"\0\0\0")
    return black < (width * height / 7) / 2


def boot(folder, disk, cpus, run_dir, analyze=None):
    """One power-on: the seconds to the first process and to the first frame."""
    board = emulator.Board(folder, disk, snapshot=True, run_dir=run_dir)
    cmd = emulator.qemu_command(folder, disk, True, None, board.qmp_path, board.console_path, board.log_path)
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    errors = open(os.path.join(run_dir, "qemu.err"), "wb")
    started = time.monotonic()
    board.process = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                                     start_new_session=True)
    board.started_at = started
    first_process = frame = None
    try:
        while not (os.path.exists(board.qmp_path) and os.path.exists(board.console_path)):
            if board.process.poll() is not None:
                raise SystemExit("board_power_on: the emulator ended: " + board.emulator_errors())
            time.sleep(0.02)
        board.connect()
        while frame is None:
            now = time.monotonic() - started
            if now > LIMIT:
                raise SystemExit("board_power_on: no frame on the screen in %d s (console log %s)" %
                                 (LIMIT, board.log_path))
            if first_process is None:
                with open(board.log_path, "rb") as f:
                    if FIRST_PROCESS in f.read():
                        first_process = now
            if covered(board.screen()):
                frame = now
                emulator.write_png(os.path.join(run_dir, "first-frame.png"), *board.screen())
            else:
                time.sleep(EVERY)
        if first_process is None:
            raise SystemExit("board_power_on: the console log has no \"%s\" (%s)" % (FIRST_PROCESS.decode(),
                                                                                    board.log_path))
        if analyze:
            board.wait_shell(120)
            text = board.shell("systemctl is-system-running --wait >/dev/null; systemd-analyze; "
                               "systemd-analyze critical-chain r8-launcher.service; "
                               "systemd-analyze blame | head -40; lsmod", timeout=300)
            with open(analyze, "w") as f:
                f.write(text)
    finally:
        board.stop()
        errors.close()
    return first_process, frame


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("build", nargs="?")
    parser.add_argument("--board", default="")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
    if bool(args.build) == bool(args.board):
        parser.error("give a build folder or --board")
    folder = os.path.abspath(args.board) if args.board else board_folder(os.path.abspath(args.build))
    work = tempfile.mkdtemp(prefix="r8-power-on-")
    keep = os.path.abspath(args.keep) if args.keep else None
    if keep:
        os.makedirs(keep, exist_ok=True)
    try:
        minimal = minimal_disk(folder, build_minimal(work), work)
        launcher = os.path.join(folder, "disk.img")
        rows = []
        for n in range(args.rounds):
            times = {}
            order = ["minimal", "menu"] if n % 2 == 0 else ["menu", "minimal"]
            for which in order:
                run_dir = os.path.join(work, "%s-%d" % (which, n))
                os.makedirs(run_dir)
                analyze = os.path.join(keep, "systemd-analyze-%d.txt" % n) if keep and which == "menu" else None
                times[which] = boot(folder, launcher if which == "menu" else minimal, args.cpus, run_dir, analyze)
                if keep:
                    for name in ("console.log", "first-frame.png"):
                        shutil.copy(os.path.join(run_dir, name), os.path.join(keep, "%s-%d-%s" % (which, n, name)))
            (init_m, menu), (init_f, first) = times["menu"], times["minimal"]
            rows.append((init_m, menu, init_f, first))
            log("round %d: first process %.1f s, menu %.1f s; minimal program: first process %.1f s, "
                "first frame %.1f s" % (n + 1, init_m, menu, init_f, first))
        medians = [statistics.median(column) for column in zip(*rows)]
        log("medians of %d rounds: first process %.1f s, menu %.1f s; minimal program's first frame %.1f s" %
            (len(rows), medians[0], medians[1], medians[3]))
        for name, ratios, goal in (
                ("menu / minimal Qt program's first frame", [r[1] / r[3] for r in rows], GOAL_MINIMAL),
                ("menu / first process", [r[1] / r[0] for r in rows], GOAL_FIRST_PROCESS)):
            ratio = statistics.median(ratios)
            log("%s: %.2f (goal <= %.1f: %s; rounds %s)" % (
                name, ratio, goal, "met" if ratio <= goal else "MISSED", " ".join("%.2f" % r for r in ratios)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
