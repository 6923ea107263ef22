#!/usr/bin/env python3
"""The board tests' reading of the launcher's screens (board_test.py), held in
seconds without the emulator against what this machine's launcher draws for
the images the two armhf builds lay out on the board:

  menu_reading_test.py BUILD ARMHF_CI_LAYOUT

BUILD is a build for this machine; ARMHF_CI_LAYOUT lists the files of
tools/image-layout.txt that the armhf-ci build makes (the armhf build makes
them all). For each, the references are drawn as the board fixture draws them,
from BUILD's launcher alone (what ./r8 test-armhf builds of it) and that build's
files; the launcher's focus is walked with the arrows as the menu's check walks
it, and every screen is read as the checks read the board's: the buttons that
are on, the focused one (the launcher says which it is), the menu with and
without the reminder, the power question. The strength program's sampling is
read from what BUILD's strength program shows."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board_test as board  # noqa: E402

# The menu's buttons and the programs they start (the launcher's table); 升级
# looks at the USB disk when pressed and 语言 starts nothing: both always on.
PROGRAMS = {"测桩": "\\Flash Disk\\V8Uzoz\\Z8Iviz\\Z8Iviz.exe",
            "测强": "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe",
            "测缺": "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe",
            "测缝": "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe",
            "设置": "\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.exe"}
# The menu's buttons top to bottom, as the launcher's focus names them (by
# control, from the first on).
LAUNCHER_BUTTONS = ["测桩", "测强", "测缺", "测缝", "升级", "设置", "语言"]
FIRST_BUTTON_ID = 1061
VK = {"down": 0x28, "right": 0x27, "up": 0x26, "left": 0x25}
VK_ESCAPE, VK_F13 = 0x1B, 0x7C
# The strength program's main screen.
STRENGTH_IDD = 102
# The moves of the menu's check (board_test.check_keys), then once round.
MOVES = [("down", +1), ("right", +1), ("up", -1), ("left", -1), ("up", -1), ("down", +1)] + [("down", +1)] * 7

failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)
    return condition


def layout():
    """(CE path, file in the build folder) of each line of the image's layout."""
    with open(os.path.join(board.ROOT, "tools", "image-layout.txt"), encoding="utf-8") as f:
        return [tuple(line.rstrip("\n").split("\t")) for line in f if line.strip() and not line.startswith("#")]


def bench_ini(folder):
    """The board's settings: the image's defaults and the card's mount point
    (tools/make-board)."""
    path = os.path.join(folder, "bench.ini")
    with open(os.path.join(board.ROOT, "tools", "bench.ini.default"), encoding="utf-8") as f, \
            open(path, "w", encoding="utf-8") as g:
        g.write(f.read() + "\n[storage]\ncard_mount_point = 1\n")
    return path


def check_build(name, made, x86_build, work):
    """The references drawn for the board of the build that makes the files
    made, and the reading of the launcher's screens there."""
    folder = os.path.join(work, name)
    # This machine's build as ./r8 test-armhf leaves it: its launcher alone.
    launcher_only = os.path.join(folder, "x86")
    os.makedirs(os.path.join(launcher_only, "launcher"))
    os.symlink(os.path.join(x86_build, "launcher", "R8Main"), os.path.join(launcher_only, "launcher", "R8Main"))
    # The armhf build's files: only whether a program is there shows on the menu.
    armhf = os.path.join(folder, "armhf")
    for artifact in made:
        os.makedirs(os.path.dirname(os.path.join(armhf, artifact)), exist_ok=True)
        with open(os.path.join(armhf, artifact), "w") as f:
            f.write("the armhf build's file\n")
    out = os.path.join(folder, "references")
    os.makedirs(out)
    walked = []

    def walk(control, image):
        """The launcher's focus from the plain menu on, and the screen after
        each of the moves."""
        shot = os.path.join(out, "walk-start.png")
        control.ask("screenshot " + shot)
        walked.append((None, int(control.ask("focus")), board.read_png(shot)))
        for n, (key, step) in enumerate(MOVES):
            control.ask("key %d" % VK[key])
            shot = os.path.join(out, "walk-%d.png" % n)
            control.ask("screenshot " + shot)
            walked.append(((key, step), int(control.ask("focus")), board.read_png(shot)))

    board.draw_references(launcher_only, armhf, bench_ini(folder), out, walk)
    reading = board.MenuReading(out)
    names = LAUNCHER_BUTTONS
    installed = {ce for ce, artifact in layout() if artifact in made}
    want_on = [n for n in names if n not in PROGRAMS or PROGRAMS[n] in installed]
    expect(reading.buttons == want_on, "%s: the buttons read as on are %s, the image's programs make %s" %
           (name, reading.buttons, want_on))

    def launcher_focus(control_id):
        index = control_id - FIRST_BUTTON_ID
        return names[index] if 0 <= index < len(names) else "control %d" % control_id

    # Every screen of the walk is the plain menu with the focus where the
    # launcher has it, and the menu's check's model of the arrows holds.
    focus = None
    for move, control_id, picture in walked:
        has = launcher_focus(control_id)
        expect(board.focused_button(picture) == has, "%s: after %s the launcher's focus is on %s, read as %s" %
               (name, move, has, board.focused_button(picture)))
        expect(reading.is_plain_menu(picture) and reading.is_menu(picture),
               "%s: after %s (the focus on %s) the screen is not read as the plain menu" % (name, move, has))
        expect(not reading.is_power_question(picture), "%s: the menu read as the power question" % name)
        if move and focus in reading.buttons:
            model = reading.buttons[(reading.buttons.index(focus) + move[1]) % len(reading.buttons)]
            expect(model == has, "%s: %s from %s: the check expects %s, the launcher went to %s" %
                   (name, move[0], focus, model, has))
        focus = has
    expect(board.focused_button(reading.plain) == launcher_focus(walked[0][1]),
           "%s: the plain menu's focus is read as %s" % (name, board.focused_button(reading.plain)))
    # The menu with the reminder is the menu but not the plain one; the power
    # question neither.
    expect(reading.is_menu(reading.menu) and not reading.is_plain_menu(reading.menu),
           "%s: the menu with its reminder is not read as the menu before Esc" % name)
    expect(reading.is_power_question(reading.question) and not reading.is_menu(reading.question),
           "%s: the power question is not read as such" % name)
    expect(not reading.is_power_question(reading.menu), "%s: the reminder read as the power question" % name)
    print("%s: on %s; the focus read at every step of %d moves; the menu, the plain menu and the power question "
          "told apart" % (name, " ".join(reading.buttons), len(MOVES)))


def check_sampling(x86_build, work):
    """The strength program idle, sampling after F13, and idle again with its
    exit question over it: only the sampling reads as sampling, also where a
    screen differs much from the program's first one."""
    image = os.path.join(work, "strength")
    subprocess.run([os.path.join(board.ROOT, "tools", "make-image"), x86_build, image], check=True,
                   stdout=subprocess.DEVNULL)
    shutil.copy(bench_ini(work), os.path.join(image, ".platform", "bench.ini"))
    ce = PROGRAMS["测强"]
    env = dict(os.environ, R8_DEVICE_ROOT=image, R8_CE_PATH=ce, QT_QPA_PLATFORM="offscreen",
               ASAN_OPTIONS="detect_leaks=0", R8_TEST_CONTROL="1")
    program = subprocess.Popen([os.path.join(image, ce.lstrip("\\").replace("\\", "/"))], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    control = None
    grabs = []

    def grab():
        path = os.path.join(work, "strength-%d.png" % len(grabs))
        control.ask("screenshot " + path)
        grabs.append(board.read_png(path))
        return grabs[-1]

    def until(what, test):
        deadline = time.monotonic() + 60
        while not test(grab()):
            if time.monotonic() > deadline:
                raise board.CheckFailed("the strength program: %s not within 60 s" % what)
            time.sleep(0.2)
        time.sleep(0.5)
        return grabs[-1], grab()

    try:
        control = board.Control(image, program.pid, name="R8X00Strength")
        control.ask("wait %d 60000" % STRENGTH_IDD)
        idle = until("its idle main screen", board.idle)
        control.ask("key %d" % VK_F13)
        sampled = until("measuring after F13", board.measuring)
        control.ask("key %d" % VK_F13)
        until("idle after a second F13", board.idle)
        control.ask("key %d" % VK_ESCAPE)
        asked = until("its exit question after Esc", board.message_up)
    finally:
        if control:
            control.close()
        program.kill()
        program.wait()
    expect(not board.sampling(*idle), "the idle strength program read as sampling")
    expect(board.sampling(*sampled), "the strength program after F13 not read as sampling")
    expect(not board.sampling(idle[0], asked[0]) and not board.sampling(*asked),
           "the strength program's exit question read as sampling")
    print("strength: idle, sampling after F13, its exit question over the idle screen told apart")


# The strength program's main screen.
def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    x86_build = os.path.abspath(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        ci = [line.strip() for line in f if line.strip()]
    with tempfile.TemporaryDirectory() as work:
        check_build("armhf", [artifact for _, artifact in layout()], x86_build, work)
        check_build("armhf-ci", ci, x86_build, work)
        check_sampling(x86_build, work)
    for text in failures:
        print("FAILED: " + text)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
