#!/usr/bin/env python3
"""The instrument on the emulated board (tools/make-board), checked through the
board's own devices only: the screen grabbed by the emulator, keys from the
emulator's keyboard, from its power button (gpio-keys) or from a uinput keypad
on the board (board-keys), taps from its absolute pointer, the card as a disk
put in and pulled. Nothing of the programs' test channel is used; the shell on
the board's control console stands for a person at the board (it installs a
file, moves the simulated transducers, looks at what is mounted and written).

  board_test.py start BUILD BOARD_KEYS X86_BUILD RUN_DIR   boot the board once (ctest fixture)
  board_test.py CHECK RUN_DIR                              one check on the running board
  board_test.py stop RUN_DIR                               switch it off

Each check ends within its own time with a message naming what the screen or
the board showed; a failing check keeps the screen it saw in RUN_DIR/failed/."""
import datetime
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "board"))
import emulator  # noqa: E402

IMAGE = "/opt/r8"
CARD = IMAGE + "/Storage Card"
LAUNCHER = "R8Main.exe"
STRENGTH = "R8X00Strength"
FLAW = "R8X00Flaw"
# Linux key codes (input-event-codes.h) of the keypad's keys.
KEY_POWER, KEY_F13, KEY_F14 = 116, 183, 184
# The launcher's clock (hours, minutes and date at the top, left of the battery
# indicator) shows the time of day: it is the one place where the board's menu
# and the reference drawn at another moment may differ.
CLOCK = (0, 0, 588, 43)
POWER_ON_LIMIT = 480     # power-on to the menu under the emulator on a busy core
SCREEN_LIMIT = 120       # a screen to follow a key or a tap
QUIET = 3.0              # seconds a screen stays the same to count as drawn whole
# The menu's buttons that take the focus, top to bottom, by the height of their
# middle (测桩 above and 设置 between are off: their programs are not on the image).
MENU_BUTTONS = [("测强", 145), ("测缺", 195), ("测缝", 245), ("升级", 295), ("语言", 395)]
FOCUSED = (240, 160, 48)  # a focused button's face; the others are blue
# The touch screen's calibration the README gives, as the board's rule: taps
# land 100 pixels (of 480) lower than the pointer's raw position says.
CALIBRATION_RULE = "/etc/udev/rules.d/99-r8-touch-calibration.rules"
CALIBRATION = "1 0 0 0 1 0.208333"
# The evdev set-up of the README (the keypad read by Qt's evdev keyboard handler
# with the image's keymap), as a drop-in for the power-on unit.
EVDEV_DROP_IN = "/run/systemd/system/r8-launcher.service.d/evdev.conf"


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
    """The pixels where two pictures of one size differ, but in the box skip
    (x0, y0, x1, y1) or a list of such boxes: count and bounding box."""
    (w, h, pa), (_, _, pb) = a, b
    boxes = [] if skip is None else [skip] if isinstance(skip[0], int) else list(skip)
    count, box = 0, None
    row = w * 3
    for y in range(h):
        la, lb = pa[y * row:(y + 1) * row], pb[y * row:(y + 1) * row]
        if la == lb:
            continue
        for x in range(w):
            if la[x * 3:x * 3 + 3] != lb[x * 3:x * 3 + 3]:
                if any(s[0] <= x < s[2] and s[1] <= y < s[3] for s in boxes):
                    continue
                count += 1
                box = (min(box[0], x), min(box[1], y), max(box[2], x + 1), max(box[3], y + 1)) if box else (
                    x, y, x + 1, y + 1)
    return count, box


def pixel(picture, x, y):
    w, _, data = picture
    return tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3])


def message_up(picture):
    """A testing program's message or question over its main screen (the
    navy title bar of its box)."""
    return pixel(picture, 300, 152) == (0, 0, 128)


def measuring(picture):
    """A testing program measuring: its Para. button (参数) greyed."""
    face = [pixel(picture, x, y) for y in range(440, 475) for x in range(10, 100)]
    return (0, 0, 0) not in face and (128, 128, 128) in face


def idle(picture):
    return (0, 0, 0) in [pixel(picture, x, y) for y in range(440, 475) for x in range(10, 100)]


def focused_button(picture):
    """The menu's button with the focus (its face is orange), or None."""
    found = [name for name, y in MENU_BUTTONS if pixel(picture, 140, y) == FOCUSED]
    return found[0] if len(found) == 1 else None


def masked_dates(data, today):
    """A written file with the dates a run stamps (today and the casting date
    four weeks back, GBK) replaced by the stand-in the stored copies hold."""
    for day in (today, today - datetime.timedelta(days=28)):
        text = ("%04d年%02d月%02d日" % (day.year, day.month, day.day)).encode("gbk")
        data = data.replace(text, "2000年01月01日".encode("gbk"))
    return data


def first_difference(got, want):
    at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
    return "first difference at offset %d; sizes %d and %d" % (at, len(got), len(want))


# --- the running board ----------------------------------------------------------

class Run:
    def __init__(self, run_dir):
        self.dir = run_dir
        with open(os.path.join(run_dir, "board-folder")) as f:
            self.folder = f.read().strip()
        self.board = emulator.Board(self.folder, os.path.join(self.folder, "disk.img"), run_dir=run_dir)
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
        path = os.path.join(folder, re.sub(r"\W+", "-", name).strip("-") + ".png")
        emulator.write_png(path, *(picture or self.shot()))
        return path

    def fail(self, text, picture=None):
        raise CheckFailed("%s (the screen then: %s)" % (text, self.keep(text[:60], picture)))

    def wait_screen(self, what, test, limit=SCREEN_LIMIT, every=0.5):
        """Until the screen passes test (a function of the picture); the last
        screen seen when it does not within the limit."""
        deadline = time.monotonic() + limit
        while True:
            picture = self.shot()
            if test(picture):
                return picture
            if time.monotonic() > deadline:
                self.fail("%s: not within %d s" % (what, limit), picture)
            time.sleep(every)

    def wait_settled(self, what, limit=SCREEN_LIMIT, quiet=QUIET):
        """Until the screen (but its clock) has stayed the same for `quiet`
        seconds: drawn whole, and for a program that measures, its reading
        settled (each frame of a placement is the same)."""
        deadline = time.monotonic() + limit
        last, since = None, None
        while True:
            picture = self.shot()
            now = time.monotonic()
            if last is None or differing(picture, last, CLOCK)[0] != 0:
                last, since = picture, now
            elif now - since >= quiet:
                return picture
            if now > deadline:
                self.fail("%s: the screen did not settle within %d s" % (what, limit), picture)
            time.sleep(0.5)

    def wait_change(self, what, before, limit=SCREEN_LIMIT):
        return self.wait_screen(what, lambda p: differing(p, before, CLOCK)[0] != 0, limit)

    def is_menu(self, picture):
        """The launcher's menu: with the calibration reminder it shows at
        start (as the x86-64 build draws it), or without it once answered."""
        return differing(picture, self.menu, CLOCK)[0] == 0 or self.is_plain_menu(picture)

    def is_plain_menu(self, picture):
        """The menu without the reminder, the focus on any of its buttons: it
        differs from the one first seen only on the faces of the buttons that
        had and have the focus."""
        if self.plain is None:
            return False
        focus = focused_button(picture)
        if focus is None:
            return False
        faces = [(120, y - 25, 520, y + 25) for name, y in MENU_BUTTONS if name in (focus, focused_button(self.plain))]
        return differing(picture, self.plain, [CLOCK] + faces)[0] == 0

    def answer_reminder(self):
        """The calibration reminder over a new launcher's menu, answered with
        Esc from the emulator's keyboard: the menu alone (kept the first time)."""
        if differing(self.shot(), self.menu, CLOCK)[0] != 0:
            return
        self.board.press("esc")
        self.wait_screen("the reminder answered with Esc", lambda p: differing(p, self.menu, CLOCK)[0] != 0)
        plain = self.wait_settled("the menu after the reminder")
        if self.plain is None:
            self.plain = plain
            emulator.write_png(os.path.join(self.dir, "plain-menu.png"), *plain)
        elif not self.is_menu(plain) or focused_button(plain) is None:
            self.fail("the menu after the reminder is not the launcher's menu", plain)

    def wait_menu(self, what, limit=SCREEN_LIMIT):
        return self.wait_screen(what + ": the launcher's menu as the x86-64 build draws it", self.is_menu, limit)

    def menu_ready(self, what, limit=SCREEN_LIMIT):
        """The menu on the screen, its reminder answered, and a launcher that
        reads the keys (the emulator's keyboard and the uinput keypad)."""
        self.wait_menu(what, limit)
        self.answer_reminder()

    def focus_on(self, name):
        """Down on the menu until the button has the focus."""
        for _ in range(len(MENU_BUTTONS)):
            picture = self.shot()
            if focused_button(picture) == name:
                return
            self.board.press("down")
            self.wait_change("Down towards %s" % name, picture)
        self.fail("Down never put the focus on %s" % name)

    # -- the programs ---------------------------------------------------------
    def programs(self):
        return self.board.shell("ps -o args= -u r8")

    def running(self, program):
        return program + ".exe" in self.programs()

    def launcher_pid(self):
        out = self.board.shell("pidof -s %s" % LAUNCHER).strip()
        return int(out) if out.isdigit() else None

    def wait_program(self, program, what, limit=SCREEN_LIMIT):
        """Until the program runs and its first screen is drawn whole."""
        deadline = time.monotonic() + limit
        while not self.running(program):
            if time.monotonic() > deadline:
                self.fail("%s: %s is not running within %d s (the board runs: %s)" %
                          (what, program, limit, " ".join(self.programs().split())))
            time.sleep(0.5)
        self.wait_screen("%s: %s's first screen over the menu" % (what, program), lambda p: not self.is_menu(p))
        picture = self.wait_settled("%s: %s's first screen" % (what, program))
        if self.is_menu(picture):
            self.fail("%s: %s runs but the menu is on the screen again" % (what, program), picture)
        return picture

    def leave_program(self, program):
        """Exit (Esc) and its question answered 是 (Enter): the menu again."""
        self.board.press("esc")
        question = self.wait_change("Esc in %s: the exit question" % program, self.shot())
        self.board.press("ret")
        deadline = time.monotonic() + SCREEN_LIMIT
        while self.running(program):
            if time.monotonic() > deadline:
                self.fail("Esc and Enter did not end %s" % program, question)
            time.sleep(0.5)
        self.wait_screen("after %s ended: the menu" % program, self.is_plain_menu)

    def restart_launcher(self, what):
        """The unit started again (a changed set-up), to its menu."""
        self.board.shell("systemctl daemon-reload; systemctl restart r8-launcher.service", check=True)
        self.menu_ready(what)

    # -- keys -----------------------------------------------------------------
    def keypad_node(self):
        """The uinput keypad on the board (board-keys), for the codes the
        emulator's keyboard cannot send."""
        b = self.board
        if b.shell_status("test -p /run/board-keys.fifo && kill -0 $(cat /run/board-keys.pid)") != 0:
            b.shell("rm -f /run/board-keys.fifo /run/board-keys.node; mkfifo /run/board-keys.fifo; "
                    "/run/board-keys /run/board-keys.fifo > /run/board-keys.node 2> /run/board-keys.err & "
                    "echo $! > /run/board-keys.pid", check=True)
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

    def power_question(self, what, send):
        """A power key sent on the plain menu brings up the power question;
        Esc answers it No and the same launcher's menu is back."""
        before = self.launcher_pid()
        send()
        question = self.wait_screen("the power question after %s" % what, lambda p: not self.is_menu(p))
        question = self.wait_settled("the power question after %s" % what)
        reference = os.path.join(self.dir, "power-question.png")
        if not os.path.exists(reference):
            emulator.write_png(reference, *question)
        elif differing(question, read_png(reference), CLOCK)[0] != 0:
            self.fail("%s brought up a screen that is not the power question" % what, question)
        self.board.press("esc")
        self.wait_screen("Esc on the power question after %s: the menu again" % what, self.is_plain_menu)
        if self.launcher_pid() != before:
            raise CheckFailed("the launcher was started again after the power question was answered No")

    # -- the simulated instrument and the card ---------------------------------
    def put_image_file(self, local, remote, mode):
        """A file given to the image as its user would copy it: r8's, whole
        at once (renamed into place)."""
        folder = os.path.dirname(remote)
        temporary = folder + "/.board-test.new"
        self.board.put_file(local, temporary, mode)
        self.board.shell("chown r8:r8 '%s' && mv '%s' '%s'" % (temporary, temporary, remote), check=True)

    def wait_mounted(self, mounted, what, limit=60):
        deadline = time.monotonic() + limit
        while (self.board.shell_status("findmnt -n '%s'" % CARD) == 0) != mounted:
            if time.monotonic() > deadline:
                raise CheckFailed("%s: the card folder was %s mounted after %d s: %s" % (
                    what, "not" if mounted else "still", limit,
                    self.board.shell("findmnt '%s'; lsblk; journalctl -b -n 15 --no-pager" % CARD)))
            time.sleep(0.5)

    def bare_card_folder(self, what):
        left = self.board.shell("ls -A '%s'" % CARD).strip()
        if left:
            raise CheckFailed("%s: the bare card folder holds %s" % (what, left))


# --- the checks --------------------------------------------------------------------

def check_power_on(run):
    """B1: the unit starts the launcher, and its menu is on the screen."""
    run.wait_menu("power-on", limit=max(10, POWER_ON_LIMIT - (time.time() - run.power_on)))
    seconds = time.time() - run.power_on
    status = run.board.shell("systemctl is-active r8-launcher.service; systemctl show -p User,MainPID "
                             "r8-launcher.service; ps -o user=,args= -C %s" % LAUNCHER)
    if "active" not in status.split()[0] or "r8" not in status:
        raise CheckFailed("the menu is shown but the unit does not run the launcher as r8: " + status)
    # Qt's screen is the framebuffer, and libinput spreads the pointer over it:
    # one larger than the emulated screen puts every tap elsewhere.
    size = run.board.shell("cat /sys/class/graphics/fb0/virtual_size").strip()
    if size != "%d,%d" % emulator.SCREEN:
        raise CheckFailed("the board's framebuffer is %s, not the screen's %dx%d: %s" % (
            size, emulator.SCREEN[0], emulator.SCREEN[1],
            run.board.shell("cat /sys/class/graphics/fb0/modes; dmesg | grep -F '[drm]'").strip()))
    # The menu comes from the unit's first start: a launcher that started
    # before udev gave it the screen or the keypad ends, and only the unit's
    # restart shows the menu.
    restarts = run.board.shell("systemctl show -p NRestarts --value r8-launcher.service").strip()
    if restarts != "0":
        raise CheckFailed("the launcher's first start at power-on failed (%s restarts): %s" % (restarts, run.board.shell(
            "journalctl -b -u r8-launcher --no-pager -o cat | grep -v 'Processing key event' | head -12").strip()))
    boot_path(run.board)
    clock = differing(run.shot(), run.menu)[0]
    print("board: power-on to the launcher's menu in %.0f s; the menu is the x86-64 build's pixel for pixel "
          "(%d pixels of the clock differ)" % (seconds, clock))


def boot_path(board):
    """What the launcher's start waits for at power-on: the screen and the
    keypad are there when the root's systemd starts (the initramfs loads their
    drivers; left to udev's scan the framebuffer came last), and the root's
    remount waits for no check of the root disk (the board has no ext4
    checker; asking for one held everything after the remount until udev had
    announced the disk)."""
    kernel = board.shell(r"dmesg | grep -E 'fb0: |input: |systemd\[1\]:' | head -60").splitlines()
    handed_over = next((i for i, line in enumerate(kernel) if "systemd[1]:" in line), None)
    if handed_over is None:
        raise CheckFailed("the kernel's log has no line of the root's systemd: " + "\n".join(kernel[-12:]))
    before = kernel[:handed_over]
    for what, pattern in (("the framebuffer", r"\bfb0: "), ("the keypad's input device", r"\binput: .*keyboard"),
                          ("the touch screen's input device", r"\binput: .*tablet")):
        if not any(re.search(pattern, line, re.I) for line in before):
            raise CheckFailed("%s was not there when the root's systemd started: %s" % (what, "\n".join(
                line for line in kernel if re.search(r"fb0|input:|systemd\[1\]", line))))
    fsck = board.shell("systemctl show -p ActiveState,InactiveExitTimestampMonotonic systemd-fsck-root.service")
    if "InactiveExitTimestampMonotonic=0" not in fsck:
        raise CheckFailed("the root disk was checked at power-on, the remount waiting for udev: " + fsck.strip())
    # Nor does the unit wait for the rest of the system's start: udev's whole
    # scan (sysinit.target), the system bus (basic.target), the login sessions.
    after = board.shell("systemctl show -p After --value r8-launcher.service").split()
    waits = [u for u in ("sysinit.target", "basic.target", "systemd-user-sessions.service",
                         "systemd-udev-trigger.service", "systemd-udev-settle.service") if u in after]
    if waits:
        raise CheckFailed("the launcher's unit starts after %s (after: %s)" % (", ".join(waits), " ".join(after)))


def check_keys_f13_f14(run):
    """B2 (what CI runs): F14 through the uinput keypad brings up the power
    question, Esc from the emulator's keyboard answers it; Enter starts the
    focused program, F13 (Sample) starts and stops its sampling; Esc leaves it."""
    run.menu_ready("before the keys")
    print("board: Esc (the emulator's keyboard) -> the calibration reminder answered")
    before = run.launcher_pid()
    run.uinput_key(KEY_F14)
    run.wait_screen("the power question after F14 (key code 184 from the uinput keypad)",
                    lambda p: not run.is_menu(p))
    question = run.wait_settled("the power question after F14")
    emulator.write_png(os.path.join(run.dir, "power-question.png"), *question)
    count, box = differing(question, run.plain, CLOCK)
    print("board: F14 -> the power question (%d pixels within %s)" % (count, box))
    run.board.press("esc")
    run.wait_screen("Esc on the power question: the menu again", run.is_plain_menu)
    if run.launcher_pid() != before:
        raise CheckFailed("the launcher was started again after the power question was answered No")
    run.focus_on("测强")
    run.board.press("ret")
    program = run.wait_program(STRENGTH, "Enter on 测强")
    started = STRENGTH
    run.uinput_key(KEY_F13, reader=started + ".exe")
    # Sampling: the waveform follows the frames, so the screen changes.
    run.wait_screen("the waveform after F13 (Sample, key code 183) in %s" % started,
                    lambda p: differing(p, program)[0] > 200, limit=60)
    run.uinput_key(KEY_F13, reader=started + ".exe")
    stopped = run.wait_settled("the sampling stopped by a second F13 in %s" % started, limit=60)
    if differing(stopped, program)[0] == 0:
        run.fail("after F13, F13 %s shows its first screen again" % started, stopped)
    print("board: Enter -> %s; F13 -> sampling (the waveform moves), F13 -> stopped" % started)
    run.leave_program(started)
    print("board: Esc -> the exit question, Enter -> the menu again")


def check_keys(run):
    """B2: the menu's keys as its table says, and the board's power button."""
    run.menu_ready("before the menu's keys")
    # Start from the first button: Up from the first goes to the last, Down
    # from the last to the first.
    moves = [("down", +1), ("right", +1), ("up", -1), ("left", -1), ("up", -1), ("down", +1)]
    names = [n for n, _ in MENU_BUTTONS]
    focus = focused_button(run.shot())
    if focus is None:
        run.fail("no button of the menu has the focus")
    for key, step in moves:
        want = names[(names.index(focus) + step) % len(names)]
        before = run.shot()
        run.board.press(key)
        moved = run.wait_screen("%s on %s: the focus on %s" % (key, focus, want),
                                lambda p: focused_button(p) == want and differing(p, before, CLOCK)[0] != 0)
        focus = focused_button(moved)
    print("board: Down, Right, Up, Left, Up, Down on the menu -> the focus moves as the table says (now on %s)"
          % focus)
    run.focus_on("测缺")
    run.board.press("ret")
    run.wait_program(FLAW, "Enter on 测缺")
    run.leave_program(FLAW)
    print("board: Enter on 测缺 -> %s; Esc -> its exit question; Enter -> the menu" % FLAW)

    # The board's power button: the kernel's gpio-keys driver reports KEY_POWER,
    # which logind watches too; its drop-in leaves the key to the launcher.
    b = run.board
    uptime = float(b.shell("cut -d' ' -f1 /proc/uptime"))
    cursor = b.shell("journalctl -u systemd-logind -n 0 --show-cursor --no-pager | sed -n 's/^-- cursor: //p'")
    run.power_question("the board's power button (gpio-keys, KEY_POWER)", b.power_button)
    logind = b.shell("journalctl -u systemd-logind --after-cursor='%s' --no-pager -o cat" % cursor.strip())
    if "Power key pressed" not in logind:
        raise CheckFailed("logind did not see the power button: " + logind)
    jobs = b.shell("systemctl list-jobs --no-legend")
    if float(b.shell("cut -d' ' -f1 /proc/uptime")) < uptime or re.search(r"poweroff|shutdown", jobs):
        raise CheckFailed("the power button switched the board off: " + jobs)
    print("board: the power button (gpio-keys) -> the power question; logind: %s, and the board stays on; "
          "Esc -> the menu" % logind.strip().splitlines()[-1])


def check_touch(run):
    """B3: a tap through the absolute pointer on a button starts its program;
    the calibration the README gives moves a tap where it says."""
    b = run.board
    run.menu_ready("before the tap")
    x, y = 320, dict(MENU_BUTTONS)["测强"]
    b.tap(x, y)
    run.wait_program(STRENGTH, "a tap at (%d, %d) on 测强" % (x, y))
    print("board: a tap at (%d, %d) on 测强 -> %s" % (x, y, STRENGTH))
    run.leave_program(STRENGTH)
    # The README's calibration: the pointer's taps land 100 pixels lower.
    node = b.shell("for e in /sys/class/input/event*; do grep -qx 'QEMU Virtio Tablet' $e/device/name "
                   "&& basename $e; done").strip()
    b.shell("cat > %s <<'RULE'\n"
            "ACTION!=\"remove\", SUBSYSTEM==\"input\", KERNEL==\"event*\", ATTRS{name}==\"QEMU Virtio Tablet\", "
            "ENV{LIBINPUT_CALIBRATION_MATRIX}=\"%s\"\nRULE\n"
            "udevadm control --reload && udevadm trigger --settle --action=change --subsystem-match=input"
            % (CALIBRATION_RULE, CALIBRATION), check=True)
    if CALIBRATION not in b.shell("udevadm info /dev/input/%s" % node):
        raise CheckFailed("udev did not give the pointer the calibration: " + b.shell("udevadm info /dev/input/" + node))
    run.restart_launcher("the launcher started again for the calibration")
    # 100 pixels above 测缺 is 测桩, which is off: the tap lands on 测缺.
    x, y = 320, dict(MENU_BUTTONS)["测缺"] - 100
    b.tap(x, y)
    run.wait_program(FLAW, "a tap at (%d, %d) with the calibration (on 测缺 100 pixels lower)" % (x, y))
    print("board: with LIBINPUT_CALIBRATION_MATRIX=\"%s\" a tap at (%d, %d) (测桩, off) -> %s (测缺, %d pixels "
          "lower)" % (CALIBRATION, x, y, FLAW, 100))
    run.leave_program(FLAW)


def check_evdev(run):
    """B2 on the README's evdev set-up: the keypad read by Qt's evdev keyboard
    handler (QT_QPA_FB_NO_LIBINPUT=1) with the image's keymap, which the unit
    names: F13, F14 and KEY_POWER arrive."""
    b = run.board
    b.shell("mkdir -p %s && printf '[Service]\\nEnvironment=QT_QPA_FB_NO_LIBINPUT=1\\n"
            "Environment=QT_LOGGING_RULES=qt.qpa.input.keymap=true\\n' > %s"
            % (os.path.dirname(EVDEV_DROP_IN), EVDEV_DROP_IN), check=True)
    try:
        run.restart_launcher("the launcher on Qt's evdev handlers")
        pid = run.launcher_pid()
        opened = b.shell("ls -l /proc/%d/fd | sed -n 's|.*-> /dev/input/||p' | sort | "
                         "while read e; do echo \"$e $(cat /sys/class/input/$e/device/name)\"; done" % pid)
        environment = b.shell("tr '\\0' '\\n' < /proc/%d/environ | grep '^QT_QPA_EVDEV'" % pid).strip()
        print("board: the launcher on Qt's evdev handlers (%s) reads %s" % (environment, "; ".join(
            opened.strip().splitlines())))
        run.power_question("F14 from the uinput keypad (evdev)", lambda: run.uinput_key(KEY_F14))
        run.power_question("the power button (gpio-keys, evdev)", b.power_button)
        run.power_question("KEY_POWER from the uinput keypad (evdev)", lambda: run.uinput_key(KEY_POWER))
        print("board: evdev: F14 (uinput), the power button (gpio-keys) and KEY_POWER (uinput) -> the power "
              "question; Esc -> the menu")
        run.focus_on("测强")
        b.press("ret")
        program = run.wait_program(STRENGTH, "Enter on 测强 (evdev)")
        started = STRENGTH
        run.uinput_key(KEY_F13, reader=started + ".exe")
        run.wait_screen("the waveform after F13 (evdev) in %s" % started,
                        lambda p: differing(p, program)[0] > 200, limit=60)
        run.uinput_key(KEY_F13, reader=started + ".exe")
        run.wait_settled("the sampling stopped by a second F13 (evdev) in %s" % started, limit=60)
        run.leave_program(started)
        keys = b.shell("journalctl -u r8-launcher --since=-10min --no-pager -o cat | "
                       "grep -o 'Processing key event.*' | sort -u | head -20")
        print("board: evdev: F13 -> %s samples, F13 -> it stops; Qt's evdev keymap logged: %s" %
              (started, " | ".join(keys.strip().splitlines()) or "nothing"))
    finally:
        # The next start of the launcher (the next check's) is on libinput again.
        b.shell("rm -f %s; systemctl daemon-reload" % EVDEV_DROP_IN)


# The road of the written copies (tests/data/written/, StrengthRoadTest's
# WrittenFilesAreTheStoredCopies): its parameter file, its placements of the
# transducers (path 200 mm, zero time 10 µs, no noise, a burst of 80 samples of
# 0.4 µs decaying over 5 periods) and four points saved, then Stop.
ROAD_VELOCITIES = [4.0, 4.0, 4.4, 3.7, 4.6]   # placements 1..5 (1 before Sample)
ROAD_COMPONENT = CARD + "/R8Data/R8Strength/ROAD/未命名.QSW"
FLASH_COMPONENT = IMAGE + "/Flash Disk/R8Data/R8Strength/ROAD/未命名.QSW"
STRENGTH_PARAMETERS = IMAGE + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini"
SYSTEM_INI = IMAGE + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini"
# The road's program stamps the instrument's texts of system parameters that
# were never read (empty); the board's launcher wrote its defaults. The road
# uploads no full component.
ROAD_SYSTEM = {"strProduceCompany": "", "strDeviceType": "", "strDeviceSerialNum": "", "strCertification": "",
               "strTestMan": "", "strTestCard": "", "m_bAutoUploadFile": "0"}


def road_bench(bench_text, placement):
    """The image's bench.ini with the road's placements and frame period."""
    out, skip = [], False
    for line in bench_text.split("\n"):
        m = re.match(r"\s*\[(.*)\]", line)
        if m:
            skip = re.fullmatch(r"placement\.[1-5]", m.group(1).strip()) is not None
        if not skip:
            out.append(line)
    text = "\n".join(out)
    text = re.sub(r"(?m)^placement = \d+", "placement = %d" % placement, text)
    text = re.sub(r"(?m)^frame_period_ms = \d+", "frame_period_ms = 5", text)
    for n, velocity in enumerate(ROAD_VELOCITIES, 1):
        text += ("\n[placement.%d]\npath_mm = 200\nvelocity_km_s = %s\nzero_time_us = 10\nnoise_counts = 0\n"
                 "frequency_khz = 31.25\ndecay_periods = 5\n" % (n, velocity))
    return text


def check_card(run):
    """B6 and B4: the written road measured on the board with the card in is
    the stored copy byte for byte; the card pulled during a save; put in again
    while the program runs, it takes the next save; pulled while nothing is
    written, the data stay on the flash disk and nothing lands in the bare
    folder."""
    b = run.board
    with open(os.path.join(run.folder, "bench.ini"), encoding="utf-8") as f:
        bench = f.read()

    def place(n):
        with tempfile.NamedTemporaryFile("w", suffix=".ini", delete=False) as f:
            f.write(road_bench(bench, n))
        try:
            run.put_image_file(f.name, IMAGE + "/.platform/bench.ini", "0644")
        finally:
            os.remove(f.name)

    def sample(before):
        """F13 (Sample) from the idle main screen: measuring, the waveform moves."""
        run.uinput_key(KEY_F13, reader=STRENGTH + ".exe")
        run.wait_screen("F13 (Sample): the strength program measuring",
                        lambda p: measuring(p) and differing(p, before, CLOCK)[0] != 0)

    written = os.path.join(ROOT, "tests", "data", "written")
    run.menu_ready("before the road")
    # The road's set-up: its parameter file and system parameters, the
    # transducers on placement 1, the card in before the program starts.
    if b.card_in():
        b.pull_card()
        run.wait_mounted(False, "a card left by a run before pulled")
    run.put_image_file(os.path.join(written, "R8Strength.ini"), STRENGTH_PARAMETERS, "0644")
    system = b.get_file(SYSTEM_INI).decode("utf-16-le")
    for key, value in ROAD_SYSTEM.items():
        system, found = re.subn(r"(?m)^%s=.*$" % key, key + "=" + value, system)
        if found != 1:
            raise CheckFailed("the board's system parameters have no line %s" % key)
    local = os.path.join(run.dir, "system.ini")
    with open(local, "wb") as f:
        f.write(system.encode("utf-16-le"))
    run.put_image_file(local, SYSTEM_INI, "0600")
    place(1)
    b.shell("rm -rf '%s/Flash Disk/R8Data'" % IMAGE, check=True)
    uid = b.shell("id -u r8").strip()
    card = os.path.join(run.dir, "card.img")
    subprocess.run(["mke2fs", "-q", "-F", "-t", "ext4", "-L", "R8CARD", "-E", "root_owner=%s:%s" % (uid, uid),
                    card, "96M"], check=True, stdout=subprocess.DEVNULL)
    b.insert_card(card)
    run.wait_mounted(True, "the card put in")
    run.focus_on("测强")
    b.press("ret")
    sample(run.wait_program(STRENGTH, "Enter on 测强"))
    for k in range(1, 5):
        before = run.wait_settled("point %d: the reading settled" % k, limit=180)
        place(k + 1)
        if ROAD_VELOCITIES[k] != ROAD_VELOCITIES[k - 1]:
            run.wait_change("point %d: the waveform after the transducers moved" % k, before)
        taken = run.wait_settled("point %d: the reading settled" % k, limit=180)
        b.press("f11")
        run.wait_change("point %d: F11 (Save) takes it into the table" % k, taken)
    run.uinput_key(KEY_F13, reader=STRENGTH + ".exe")
    run.wait_screen("Stop (F13): the program idle", idle)
    run.wait_settled("Stop (F13): the component saved")
    today = datetime.date.fromisoformat(b.shell("date +%F").strip())
    for remote, stored in ((ROAD_COMPONENT, "strength.QSW"), (STRENGTH_PARAMETERS, "R8Strength.ini")):
        got = masked_dates(b.get_file(remote), today)
        with open(os.path.join(written, stored), "rb") as f:
            want = f.read()
        if got != want:
            local = os.path.join(run.dir, "failed", "board-" + stored)
            os.makedirs(os.path.dirname(local), exist_ok=True)
            with open(local, "wb") as f:
                f.write(got)
            raise CheckFailed("%s written on the board is not tests/data/written/%s: %s (kept: %s)" %
                              (remote, stored, first_difference(got, want), local))
    print("board: the written road (4 points, Stop) on the board -> %s and R8Strength.ini are the stored "
          "copies byte for byte" % ROAD_COMPONENT)
    old = b.get_file(ROAD_COMPONENT)
    road_end = run.shot()
    # Idle, with no tap in the plot: Up and Down select the previous and the
    # next point of the component.
    b.press("up")
    up = run.wait_change("Up in the idle strength program: a point selected", road_end)
    up = run.wait_settled("Up in the idle strength program: a point selected")
    b.press("up")
    run.wait_change("Up again: the point before selected", up)
    b.press("down")
    run.wait_screen("Down: the point after selected again", lambda p: differing(p, up, CLOCK)[0] == 0)
    print("board: idle, Up, Up select the points before, Down the next again")

    # A fifth point, and the card pulled while Stop saves the component: its
    # writes held back so that the save lasts.
    b.slow_card(1)
    sample(road_end)
    settled = run.wait_settled("the fifth point: the reading settled", limit=180)
    b.press("f11")
    run.wait_change("the fifth point: F11 (Save) takes it into the table", settled)
    run.wait_settled("the fifth point in the table")
    run.uinput_key(KEY_F13, reader=STRENGTH + ".exe")
    deadline = time.monotonic() + 60
    folder = os.path.dirname(ROAD_COMPONENT)
    while not re.search(r"(?m)^\.~r8\.", b.shell("ls -A '%s'" % folder)):
        if time.monotonic() > deadline:
            run.fail("Stop (F13) started no save on the card within 60 s")
        time.sleep(0.1)
    b.pull_card()
    run.wait_mounted(False, "the card pulled during the save")
    run.bare_card_folder("the card pulled during the save")
    after = run.wait_settled("after the card was pulled during the save")
    if message_up(after):
        emulator.write_png(os.path.join(run.dir, "card-pulled-during-save.png"), *after)
        said = "a message (%s), and the program goes on %s" % (
            os.path.join(run.dir, "card-pulled-during-save.png"), "sampling" if measuring(after) else "idle")
    else:
        said = "no message, the program %s" % ("sampling" if measuring(after) else "idle")
    # The card back while the program runs: the file is the old one whole or
    # the new one; the program's next save (Stop) takes the card, with the
    # points of a save that failed.
    b.insert_card(card)
    run.wait_mounted(True, "the card put in again")
    back = b.get_file(ROAD_COMPONENT)
    if message_up(after):
        b.press("ret")
        run.wait_screen("the message answered", lambda p: not message_up(p))
    if not measuring(run.wait_settled("the main screen after the card came back")):
        sample(run.shot())
    run.uinput_key(KEY_F13, reader=STRENGTH + ".exe")
    run.wait_screen("Stop (F13): the program idle", lambda p: idle(p) and not message_up(p))
    run.wait_settled("Stop: the component saved on the card put in again")
    new = b.get_file(ROAD_COMPONENT)
    if back not in (old, new):
        raise CheckFailed("the card pulled during the save held a file that is neither the old component nor "
                          "the new one whole (%d bytes; the old %d, the new %d)" % (len(back), len(old), len(new)))
    if len(new) <= len(old):
        raise CheckFailed("the card put in again did not take the component with its fifth point (%d bytes, "
                          "before %d): the points of the failed save are lost" % (len(new), len(old)))
    print("board: the card pulled while Stop saved the fifth point -> %s; put in again while the program "
          "runs -> the file on the card is %s; Stop -> the card takes the component with its fifth point "
          "(%d bytes, before %d)" % (said, "the old component whole" if back == old else "the new one whole",
                                     len(new), len(old)))

    # Pulled while nothing is written: the next save goes to the flash disk.
    b.pull_card()
    run.wait_mounted(False, "the card pulled")
    run.bare_card_folder("the card pulled")
    sample(run.shot())
    settled = run.wait_settled("the sixth point: the reading settled", limit=180)
    b.press("f11")
    full = run.wait_screen("the sixth point fills the component: its message", message_up)
    if b.shell_status("test -s '%s'" % FLASH_COMPONENT) != 0:
        run.fail("without the card the full component is not on the flash disk (%s)" % FLASH_COMPONENT, full)
    if len(b.get_file(FLASH_COMPONENT)) <= len(new):
        raise CheckFailed("the flash disk's component has no sixth point")
    run.bare_card_folder("the card pulled, a component saved")
    emulator.write_png(os.path.join(run.dir, "component-full-on-flash.png"), *full)
    print("board: the card pulled while nothing is written -> unmounted, the bare folder empty; the sixth point "
          "fills the component -> saved on the flash disk (%s), nothing in the card folder; the screen: the "
          "full component's message (%s), nothing of where it saved" %
          (FLASH_COMPONENT, os.path.join(run.dir, "component-full-on-flash.png")))
    b.press("ret")
    run.wait_screen("the full component's message answered", lambda p: not message_up(p))
    run.leave_program(STRENGTH)


def check_restart(run):
    """B5: a program that crashes, the launcher killed, the power key's Yes."""
    run.menu_ready("before the restarts")
    first = run.launcher_pid()
    run.focus_on("测强")
    run.board.press("ret")
    run.wait_program(STRENGTH, "Enter on 测强")
    program = STRENGTH
    run.board.shell("kill -SEGV $(pidof %s.exe)" % program, check=True)
    run.wait_screen("after %s crashed: the menu" % program, run.is_plain_menu)
    if run.launcher_pid() != first:
        raise CheckFailed("a crash of %s started the launcher again" % program)
    print("board: %s crashed (SIGSEGV) -> the menu is back, the launcher the same process" % program)
    run.board.shell("kill -KILL %d" % first, check=True)
    deadline = time.monotonic() + SCREEN_LIMIT
    while run.launcher_pid() in (None, first):
        if time.monotonic() > deadline:
            raise CheckFailed("the unit did not start the launcher again after it was killed")
        time.sleep(0.5)
    run.menu_ready("after the launcher was killed")
    second = run.launcher_pid()
    print("board: the launcher killed -> the unit started it again, its menu is back")
    run.uinput_key(KEY_F14)
    run.wait_screen("the power question after F14", lambda p: not run.is_menu(p))
    asked = run.wait_settled("the power question after F14")
    run.board.press("ret")
    # What the user sees from Yes until the menu is back.
    started = time.monotonic()
    seen, last = [], None
    deadline = started + SCREEN_LIMIT + 60
    while True:
        picture = run.shot()
        if run.is_menu(picture) and run.launcher_pid() not in (None, second):
            break
        if time.monotonic() > deadline:
            run.fail("Yes on the power question: the menu not back within %d s" % (deadline - started), picture)
        name = ("the power question" if differing(picture, asked, CLOCK)[0] == 0 else
                "the plain menu" if run.is_plain_menu(picture) else
                "a black screen" if not any(picture[2]) else "another screen")
        if name != last:
            seen.append("%s at %.0f s" % (name, time.monotonic() - started))
            if name == "another screen":
                emulator.write_png(os.path.join(run.dir, "after-yes-%d.png" % len(seen)), *picture)
            last = name
        time.sleep(0.5)
    back = time.monotonic() - started
    restarts = run.board.shell("systemctl show -p NRestarts r8-launcher.service").strip()
    print("board: the power key's Yes -> the simulated power switch ended the programs; the screen showed %s; "
          "the menu with its reminder back after %.0f s (%s)" % (", then ".join(seen), back, restarts))


CHECKS = {"power_on": check_power_on, "keys_f13_f14": check_keys_f13_f14, "keys": check_keys,
          "card": check_card, "touch": check_touch, "evdev": check_evdev, "restart": check_restart}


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
    shutil.rmtree(os.path.join(run_dir, "failed"), ignore_errors=True)
    for name in os.listdir(run_dir):
        if name.endswith(".png") or name.endswith(".img"):
            os.remove(os.path.join(run_dir, name))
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
            text = str(e)
            if "(the screen then: " not in text:
                # Every failure keeps the screen it left, also one the board's
                # shell or the emulator reported.
                try:
                    text += " (the screen then: %s)" % run.keep(sys.argv[1] + " " + text[:50])
                except (OSError, emulator.BoardError) as grab:
                    text += " (no screen grab: %s)" % grab
            print("board: %s: FAILED: %s" % (sys.argv[1], text))
            # The next check starts from the menu: the testing programs ended.
            try:
                run.board.shell("kill -KILL $(pidof %s.exe %s.exe R8X00Crack.exe) 2>/dev/null" % (STRENGTH, FLAW))
            except emulator.BoardError:
                pass
            sys.exit(1)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
