#!/usr/bin/env python3
"""The instrument on the emulated board (tools/make-board), checked through the
board's own devices only: the screen grabbed by the emulator, keys from the
emulator's keyboard or from a uinput keypad on the board (board-keys), taps
from its absolute pointer, the card as a disk put in and pulled. Nothing of the
programs' test channel is used.

  board_test.py start BUILD BOARD_KEYS X86_BUILD RUN_DIR   boot the board once (ctest fixture)
  board_test.py CHECK RUN_DIR                              one check on the running board
  board_test.py stop RUN_DIR                               switch it off

Each check ends within its own time with a message naming what the screen or
the board showed; a failing check keeps the screen it saw in RUN_DIR/failed/."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "board"))
import emulator  # noqa: E402

LAUNCHER = "R8Main.exe"
# Linux key codes (input-event-codes.h) of the keypad's keys.
KEY_F13, KEY_F14 = 183, 184
# The launcher's clock (hours, minutes and date at the top, left of the battery
# indicator) shows the time of day: it is the one place where the board's menu
# and the reference drawn at another moment may differ.
CLOCK = (0, 0, 588, 43)
POWER_ON_LIMIT = 480     # power-on to the menu under the emulator on a busy core
SCREEN_LIMIT = 120       # a screen to follow a key or a tap


class CheckFailed(Exception):
    pass


# --- pictures -----------------------------------------------------------------

def read_png(path):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise CheckFailed("%s: a PNG of depth %d, colour type %d" % (path, depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 3:
            out += line
        else:
            for x in range(width):
                out += line[x * 4:x * 4 + 3]
    return width, height, bytes(out)


def differing(a, b, skip=None):
    """The pixels where two pictures of one size differ: count and bounding box."""
    (w, h, pa), (_, _, pb) = a, b
    count, box = 0, None
    row = w * 3
    for y in range(h):
        la, lb = pa[y * row:(y + 1) * row], pb[y * row:(y + 1) * row]
        if la == lb:
            continue
        for x in range(w):
            if la[x * 3:x * 3 + 3] != lb[x * 3:x * 3 + 3]:
                if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                    continue
                count += 1
                box = (min(box[0], x), min(box[1], y), max(box[2], x + 1), max(box[3], y + 1)) if box else (
                    x, y, x + 1, y + 1)
    return count, box


# --- the running board ----------------------------------------------------------

class Run:
    def __init__(self, run_dir):
        self.dir = run_dir
        with open(os.path.join(run_dir, "board-folder")) as f:
            folder = f.read().strip()
        self.board = emulator.Board(folder, os.path.join(folder, "disk.img"), run_dir=run_dir)
        self.board.connect()
        self.board.wait_shell(60)
        with open(os.path.join(run_dir, "power-on")) as f:
            self.power_on = float(f.read())
        self.menu = read_png(os.path.join(run_dir, "reference-menu.png"))
        plain = os.path.join(run_dir, "plain-menu.png")
        self.plain = read_png(plain) if os.path.exists(plain) else None

    def shot(self):
        return self.board.screen()

    def keep(self, name, picture=None):
        folder = os.path.join(self.dir, "failed")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".png")
        emulator.write_png(path, *(picture or self.shot()))
        return path

    def wait_screen(self, what, test, limit=SCREEN_LIMIT, every=0.5):
        """Until the screen passes test (a function of the picture); the last
        screen seen when it does not within the limit."""
        deadline = time.monotonic() + limit
        while True:
            picture = self.shot()
            if test(picture):
                return picture
            if time.monotonic() > deadline:
                path = self.keep(re.sub(r"\W+", "-", what))
                raise CheckFailed("%s: not within %d s (the screen then: %s)" % (what, limit, path))
            time.sleep(every)

    def is_menu(self, picture):
        """The launcher's menu: with the calibration reminder it shows at
        start (as the x86-64 build draws it), or without it once answered."""
        return any(m is not None and differing(picture, m, CLOCK)[0] == 0 for m in (self.menu, self.plain))

    def answer_reminder(self):
        """The calibration reminder over a new launcher's menu, answered with
        Esc from the emulator's keyboard: the menu alone (kept the first time)."""
        if differing(self.shot(), self.menu, CLOCK)[0] != 0:
            return
        self.board.press("esc")
        plain = self.wait_screen("the reminder answered with Esc",
                                 lambda p: differing(p, self.menu, CLOCK)[0] != 0)
        plain = self.wait_settled("the menu after the reminder")
        if self.plain is None:
            self.plain = plain
            emulator.write_png(os.path.join(self.dir, "plain-menu.png"), *plain)
        elif differing(plain, self.plain, CLOCK)[0] != 0:
            raise CheckFailed("the menu after the reminder is not the one it was (the screen: %s)" %
                              self.keep("menu-after-reminder", plain))

    def is_plain_menu(self, picture):
        return differing(picture, self.plain, CLOCK)[0] == 0

    def wait_menu(self, what, limit=SCREEN_LIMIT):
        return self.wait_screen(what + ": the launcher's menu as the x86-64 build draws it", self.is_menu, limit)

    def wait_settled(self, what, limit=SCREEN_LIMIT):
        """Until two grabs a second apart are the same: the screen drawn whole."""
        last = [None]

        def same(picture):
            settled = last[0] is not None and last[0][2] == picture[2]
            last[0] = picture
            return settled
        return self.wait_screen(what, same, limit, every=1.0)

    def launcher_pid(self):
        out = self.board.shell("pidof -s %s" % LAUNCHER).strip()
        return int(out) if out.isdigit() else None

    # The uinput keypad on the board (board-keys), for the codes the
    # emulator's keyboard cannot send.
    def keypad_node(self):
        b = self.board
        if b.shell_status("test -p /run/board-keys.fifo && kill -0 $(cat /run/board-keys.pid)") != 0:
            b.shell("mkfifo /run/board-keys.fifo; /run/board-keys /run/board-keys.fifo > /run/board-keys.node "
                    "2> /run/board-keys.err & echo $! > /run/board-keys.pid", check=True)
        deadline = time.monotonic() + 30
        while True:
            node = b.shell("cat /run/board-keys.node 2>/dev/null").strip()
            if node.startswith("event"):
                return node
            if time.monotonic() > deadline:
                raise CheckFailed("the uinput keypad gave no event node: " + b.shell("cat /run/board-keys.err"))
            time.sleep(0.2)

    def uinput_key(self, code, reader=LAUNCHER):
        """A press and release of a Linux key code through the uinput keypad,
        once the program in front reads the keypad's device."""
        node = self.keypad_node()
        b = self.board
        deadline = time.monotonic() + 60
        while b.shell_status("for p in $(pidof %s); do ls -l /proc/$p/fd; done | grep -q '/dev/input/%s$'" %
                             (reader, node)) != 0:
            if time.monotonic() > deadline:
                raise CheckFailed("%s did not open the uinput keypad's /dev/input/%s in 60 s" % (reader, node))
            time.sleep(0.2)
        b.shell("echo key %d > /run/board-keys.fifo" % code, check=True)


# --- the checks --------------------------------------------------------------------

def check_power_on(run):
    """B1: the unit starts the launcher, and its menu is on the screen."""
    run.wait_menu("power-on", limit=max(10, POWER_ON_LIMIT - (time.time() - run.power_on)))
    seconds = time.time() - run.power_on
    status = run.board.shell("systemctl is-active r8-launcher.service; systemctl show -p User,MainPID "
                             "r8-launcher.service; ps -o user=,args= -C %s" % LAUNCHER)
    if "active" not in status.split()[0] or "r8" not in status:
        raise CheckFailed("the menu is shown but the unit does not run the launcher as r8: " + status)
    clock = differing(run.shot(), run.menu)[0]
    print("board: power-on to the launcher's menu in %.0f s; the menu is the x86-64 build's pixel for pixel "
          "(%d pixels of the clock differ)" % (seconds, clock))


def check_keys_f13_f14(run):
    """B2 (what CI runs): F14 through the uinput keypad brings up the power
    question, Esc from the emulator's keyboard answers it; Enter starts the
    focused program, F13 (Sample) starts and stops its sampling; Esc leaves it."""
    run.wait_menu("before the keys")
    run.answer_reminder()
    print("board: Esc (the emulator's keyboard) -> the calibration reminder answered")
    before = run.launcher_pid()
    run.uinput_key(KEY_F14)
    question = run.wait_screen("the power question after F14 (key code 184 from the uinput keypad)",
                               lambda p: not run.is_plain_menu(p))
    count, box = differing(question, run.plain, CLOCK)
    print("board: F14 -> the power question (%d pixels within %s)" % (count, box))
    run.board.press("esc")
    run.wait_screen("Esc on the power question: the menu again", run.is_plain_menu)
    if run.launcher_pid() != before:
        raise CheckFailed("the launcher was started again after the power question was answered No")
    run.board.press("ret")
    run.wait_screen("the program Enter starts from the menu", lambda p: not run.is_menu(p))
    program = run.wait_settled("the program Enter starts from the menu")
    if run.is_menu(program):
        raise CheckFailed("Enter on the menu started no program: the menu stays")
    names = run.board.shell("ps -o args= -u r8").strip()
    started = [n for n in ("R8X00Strength", "R8X00Flaw", "R8X00Crack") if n in names]
    if not started:
        raise CheckFailed("Enter changed the screen, but no testing program runs: " + names)
    exe = started[0] + ".exe"
    run.uinput_key(KEY_F13, reader=exe)
    # Sampling: the waveform follows the frames, so the screen keeps changing.
    first = run.shot()
    run.wait_screen("the waveform moving after F13 (Sample, key code 183) in %s" % started[0],
                    lambda p: differing(p, first)[0] > 200, limit=60)
    run.uinput_key(KEY_F13, reader=exe)
    stopped = run.wait_settled("the sampling stopped by a second F13 in %s" % started[0], limit=60)
    if differing(stopped, program)[0] == 0:
        raise CheckFailed("after F13, F13 the program shows its first screen again")
    print("board: Enter -> %s; F13 -> sampling (the waveform moves), F13 -> stopped" % started[0])
    run.board.press("esc")
    deadline = time.monotonic() + SCREEN_LIMIT
    while not run.is_menu(run.shot()):
        # Exit may ask first: Enter takes its focused answer.
        if time.monotonic() > deadline:
            raise CheckFailed("Esc did not leave %s (the screen then: %s)" % (started[0], run.keep("after-esc")))
        if started[0] in run.board.shell("ps -o args= -u r8"):
            settled = run.wait_settled("Esc in %s" % started[0])
            if not run.is_menu(settled) and started[0] in run.board.shell("ps -o args= -u r8"):
                run.board.press("ret")
        time.sleep(0.5)
    print("board: Esc -> the menu again")


def check_restart(run):
    """B5: a program that crashes, the launcher killed, the power key's Yes."""
    run.wait_menu("before the restarts")
    run.answer_reminder()
    first = run.launcher_pid()
    run.board.press("ret")
    run.wait_screen("the program Enter starts", lambda p: not run.is_menu(p))
    run.wait_settled("the program Enter starts")
    names = run.board.shell("ps -o comm= -u r8").split()
    program = next((n for n in names if n.startswith("R8X00")), None)
    if program is None:
        raise CheckFailed("Enter started no testing program: " + " ".join(names))
    run.board.shell("kill -SEGV $(pidof %s)" % program, check=True)
    run.wait_menu("after %s crashed" % program)
    if run.launcher_pid() != first:
        raise CheckFailed("a crash of %s started the launcher again" % program)
    print("board: %s crashed (SIGSEGV) -> the menu is back, the launcher the same process" % program)
    run.board.shell("kill -KILL %d" % first, check=True)
    deadline = time.monotonic() + SCREEN_LIMIT
    while run.launcher_pid() in (None, first):
        if time.monotonic() > deadline:
            raise CheckFailed("the unit did not start the launcher again after it was killed")
        time.sleep(0.5)
    run.wait_menu("after the launcher was killed")
    run.answer_reminder()
    second = run.launcher_pid()
    print("board: the launcher killed -> the unit started it again, its menu is back")
    run.uinput_key(KEY_F14)
    run.wait_screen("the power question after F14", lambda p: not run.is_plain_menu(p))
    run.board.press("ret")
    deadline = time.monotonic() + SCREEN_LIMIT
    while run.launcher_pid() in (None, second):
        if time.monotonic() > deadline:
            raise CheckFailed("Yes on the power question ended no launcher (the screen: %s)" % run.keep("power-yes"))
        time.sleep(0.5)
    run.wait_menu("after the power question's Yes")
    restarts = run.board.shell("systemctl show -p NRestarts r8-launcher.service").strip()
    print("board: the power key's Yes -> the simulated power switch ended the programs, the unit started the "
          "launcher again and its menu is back (%s)" % restarts)


def check_touch(run):
    """B3: a tap through the absolute pointer on a button starts its program."""
    run.wait_menu("before the tap")
    run.answer_reminder()
    x, y = TOUCH_BUTTON
    run.board.tap(x, y)
    run.wait_screen("the program the tap at (%d, %d) starts" % (x, y), lambda p: not run.is_menu(p))
    shown = run.wait_settled("the program the tap at (%d, %d) starts" % (x, y))
    if run.is_menu(shown):
        raise CheckFailed("the tap at (%d, %d) started nothing (the screen: %s)" % (x, y, run.keep("tap", shown)))
    names = run.board.shell("ps -o comm= -u r8").split()
    program = next((n for n in names if n.startswith("R8X00")), None)
    if program is None:
        raise CheckFailed("the tap changed the screen but started no program: " + " ".join(names))
    print("board: a tap at (%d, %d) started %s" % (x, y, program))
    run.board.shell("kill -TERM $(pidof %s)" % program)
    run.wait_menu("after %s ended" % program)


# The strength program's button on the menu (测强, the first that can be pressed).
TOUCH_BUTTON = (320, 145)


def check_card(run):
    """B4: the card put in is mounted at the card folder, pulled it is gone
    and nothing lands in the bare folder."""
    b = run.board
    uid = b.shell("id -u r8").strip()
    card = os.path.join(run.dir, "card.img")
    subprocess.run(["mke2fs", "-q", "-F", "-t", "ext4", "-L", "R8CARD", "-E", "root_owner=%s:%s" % (uid, uid),
                    card, "32M"], check=True)
    folder = "/opt/r8/Storage Card"
    b.insert_card(card)
    deadline = time.monotonic() + 60
    while b.shell_status("findmnt -n '%s'" % folder) != 0:
        if time.monotonic() > deadline:
            raise CheckFailed("the card was not mounted at %s in 60 s: %s" %
                              (folder, b.shell("lsblk; journalctl -b -n 20 --no-pager")))
        time.sleep(0.5)
    source = b.shell("findmnt -n -o SOURCE,FSTYPE '%s'" % folder).strip()
    print("board: the card put in -> mounted at the card folder (%s)" % source)
    b.pull_card()
    deadline = time.monotonic() + 60
    while b.shell_status("findmnt -n '%s'" % folder) == 0:
        if time.monotonic() > deadline:
            raise CheckFailed("the card's mount stayed after the card was pulled")
        time.sleep(0.5)
    left = b.shell("ls -A '%s'" % folder).strip()
    if left:
        raise CheckFailed("the bare card folder holds files: " + left)
    print("board: the card pulled -> unmounted, the bare folder empty")


CHECKS = {"power_on": check_power_on, "keys_f13_f14": check_keys_f13_f14, "restart": check_restart,
          "touch": check_touch, "card": check_card}


# --- the fixture ---------------------------------------------------------------------

def reference_menu(x86_build, board_build, board_folder, out):
    """The menu the x86-64 build draws for the same image: its launcher on
    the offscreen platform over an image laid out from that build with the
    board's settings (bench.ini) and the programs the board's build made (the
    menu's buttons of programs not installed are off), whose first screenshot
    is the menu."""
    if not os.path.isfile(os.path.join(x86_build, "launcher", "R8Main")):
        raise CheckFailed("no x86-64 build at %s to draw the reference menu (cmake --preset asan and build it)" %
                          x86_build)
    with tempfile.TemporaryDirectory() as image:
        subprocess.run([os.path.join(ROOT, "tools", "make-image"), x86_build, image], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(ROOT, "tools", "image-layout.txt"), encoding="utf-8") as f:
            for line in f:
                if not line.strip() or line.startswith("#"):
                    continue
                ce, artifact = line.rstrip("\n").split("\t")
                installed = os.path.join(image, ce.lstrip("\\").replace("\\", "/"))
                if not os.path.exists(os.path.join(board_build, artifact)) and os.path.exists(installed):
                    os.remove(installed)
        with open(os.path.join(board_folder, "bench.ini"), "rb") as f, \
                open(os.path.join(image, ".platform", "bench.ini"), "wb") as g:
            g.write(f.read())
        env = dict(os.environ, R8_DEVICE_ROOT=image, R8_CE_PATH="\\Flash Disk\\V8Uzoz\\R8Main.exe",
                   QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0")
        launcher = subprocess.Popen([os.path.join(image, "Flash Disk", "V8Uzoz", "R8Main.exe")], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 120
            shots = os.path.join(image, "screenshots")
            while True:
                found = sorted(n for n in os.listdir(shots) if "R8Main-102" in n) if os.path.isdir(shots) else []
                if found:
                    try:
                        read_png(os.path.join(shots, found[0]))  # written whole
                    except (CheckFailed, zlib.error, struct.error, IndexError, UnboundLocalError):
                        time.sleep(0.2)
                        continue
                    with open(os.path.join(shots, found[0]), "rb") as f, open(out, "wb") as g:
                        g.write(f.read())
                    return
                if time.monotonic() > deadline or launcher.poll() is not None:
                    raise CheckFailed("the x86-64 launcher drew no menu")
                time.sleep(0.2)
        finally:
            launcher.kill()
            launcher.wait()


def start(build, board_keys, x86_build, run_dir):
    os.makedirs(run_dir, exist_ok=True)
    stale = os.path.join(run_dir, "qemu.pid")
    if os.path.exists(stale):
        stop(run_dir)
    made = subprocess.run([os.path.join(ROOT, "tools", "make-board"), build], check=True, capture_output=True,
                          text=True)
    sys.stderr.write(made.stderr)
    folder = made.stdout.strip().splitlines()[-1]
    reference_menu(x86_build, build, folder, os.path.join(run_dir, "reference-menu.png"))
    with open(os.path.join(run_dir, "board-folder"), "w") as f:
        f.write(folder + "\n")
    board = emulator.Board(folder, os.path.join(folder, "disk.img"), snapshot=True, run_dir=run_dir)
    with open(os.path.join(run_dir, "power-on"), "w") as f:
        f.write("%f\n" % time.time())
    board.start()
    up = board.wait_shell(POWER_ON_LIMIT)
    board.put_file(board_keys, "/run/board-keys")
    print("board: booted, its console answers %.0f s after power-on" % up)


def stop(run_dir):
    try:
        with open(os.path.join(run_dir, "qemu.pid")) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.remove(os.path.join(run_dir, "qemu.pid"))


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "start" and len(sys.argv) == 6:
        start(*[os.path.abspath(a) for a in sys.argv[2:]])
    elif len(sys.argv) == 3 and sys.argv[1] == "stop":
        stop(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] in CHECKS:
        run = Run(sys.argv[2])
        try:
            CHECKS[sys.argv[1]](run)
        except (CheckFailed, emulator.BoardError) as e:
            print("board: %s: FAILED: %s" % (sys.argv[1], e))
            sys.exit(1)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
