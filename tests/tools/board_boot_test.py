#!/usr/bin/env python3
"""./r8 board's runner (tools/board/boot.py) under the real emulator, headless,
on a board folder whose kernel is a loop of one instruction: no board disk is
needed to see what the runner prints and does. Each command it prints for the
running board is run as printed (the screen's picture, the stop), Ctrl-C and
the printed stop end it with status 0 leaving nothing in the temporary folder,
and an emulator that cannot start says why.

  board_boot_test.py"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BOOT = os.path.join(ROOT, "tools", "board", "boot.py")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def fake_board(folder, disk=True):
    os.makedirs(folder)
    with open(os.path.join(folder, "vmlinuz"), "wb") as f:
        f.write(struct.pack("<I", 0xEAFFFFFE))  # b . (the processor waits there)
    with open(os.path.join(folder, "initrd.img"), "wb") as f:
        f.write(b"\0" * 512)
    if disk:
        with open(os.path.join(folder, "disk.img"), "wb") as f:
            f.truncate(1 << 20)


def start(folder, tmp):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["TMPDIR"] = tmp
    return subprocess.Popen([sys.executable, BOOT, folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env)


def printed_commands(runner):
    """The runner's lines up to its last hint, and the commands among them (the
    indented lines)."""
    lines = []
    for line in runner.stdout:
        lines.append(line.rstrip("\n"))
        if "kill " in line:  # the last hint
            break
    return lines, [line.strip() for line in lines if line.startswith("  ")]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def finished(runner, what, tmp):
    try:
        out, err = runner.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        runner.kill()
        out, err = runner.communicate()
        check(False, "%s: the runner did not end" % what)
    check(runner.returncode == 0, "%s: the runner ended with %s" % (what, runner.returncode))
    check("r8 board: stopped" in out, "%s: no 'stopped' (%r)" % (what, out))
    check(not err.strip(), "%s: the runner wrote to stderr: %s" % (what, err))
    check(os.listdir(tmp) == [], "%s: left in the temporary folder: %s" % (what, os.listdir(tmp)))


def main():
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "board")
        fake_board(folder)
        here = os.path.join(work, "here")
        os.makedirs(here)

        # The printed commands, as printed: the screen's picture, then the stop.
        tmp = os.path.join(work, "tmp1")
        os.makedirs(tmp)
        runner = start(folder, tmp)
        lines, commands = printed_commands(runner)
        print("\n".join(lines), flush=True)
        check(len(commands) == 2 and "screen.py" in commands[0] and commands[1].startswith("kill "),
              "printed commands: %r" % commands)
        for command in commands:
            if "screen.py" in command:
                done = subprocess.run(command, shell=True, cwd=here, capture_output=True, text=True)
                check(done.returncode == 0, "%s: status %d: %s" % (command, done.returncode, done.stderr))
                size = png_size(os.path.join(here, "screen.png"))
                check(size is not None and size[0] > 0 and size[1] > 0, "%s: no PNG picture (%r)" % (command, size))
        check(runner.poll() is None, "the runner ended before the stop")
        for command in commands:
            if command.startswith("kill "):
                done = subprocess.run(command, shell=True, cwd=here, capture_output=True, text=True)
                check(done.returncode == 0, "%s: status %d: %s" % (command, done.returncode, done.stderr))
        finished(runner, "the printed stop", tmp)

        # Ctrl-C at the terminal.
        tmp = os.path.join(work, "tmp2")
        os.makedirs(tmp)
        runner = start(folder, tmp)
        printed_commands(runner)
        time.sleep(1)  # the monitor's reader at its read, where Ctrl-C finds it
        runner.send_signal(signal.SIGINT)
        finished(runner, "Ctrl-C", tmp)

        # An emulator that cannot open the disk ends at once and says why.
        broken = os.path.join(work, "broken")
        fake_board(broken, disk=False)
        tmp = os.path.join(work, "tmp3")
        os.makedirs(tmp)
        runner = start(broken, tmp)
        out, err = runner.communicate(timeout=120)
        check(runner.returncode not in (0, None), "no disk: the runner ended with %s" % runner.returncode)
        check("disk.img" in err and "Traceback" not in err, "no disk: the emulator's reason missing: %s" % err)
        check(os.listdir(tmp) == [], "no disk: left in the temporary folder: %s" % os.listdir(tmp))
    if failures:
        raise SystemExit("%d failed" % len(failures))
    print("all passed")


if __name__ == "__main__":
    main()
