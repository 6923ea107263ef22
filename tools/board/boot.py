#!/usr/bin/env python3
"""./r8 board: boots the board of a build (tools/make-board) in the emulator,
with a window where the user has a display (the keyboard is the keypad, the
mouse the stylus on the touch device) and headless otherwise, and keeps it
running until the window is closed, Ctrl-C or SIGTERM. What it prints to do
with the running board is what tests/tools/board_boot_test.py runs.

  tools/board/boot.py BOARD_FOLDER"""
import os
import shlex
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import emulator  # noqa: E402


def say(text):
    print("r8 board: " + text, flush=True)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = os.path.abspath(sys.argv[1])
    display = emulator.display_for_window()
    if display == "":
        say("this emulator has no window (Debian's qemu-system-gui brings it); the board runs headless")
        display = None
    stop = []
    signal.signal(signal.SIGINT, lambda *a: stop.append(1))
    signal.signal(signal.SIGTERM, lambda *a: stop.append(1))
    # The run's sockets, console log and screen grabs; gone with the run.
    run_dir = tempfile.mkdtemp(prefix="r8-board-")
    board = emulator.Board(folder, os.path.join(folder, "disk.img"), snapshot=True, display=display,
                           run_dir=run_dir)
    try:
        try:
            board.start()
        except emulator.BoardError as e:
            raise SystemExit("r8 board: %s" % e)
        say("the board is starting (its disk stays as built; what it writes is gone when it stops).")
        if display:
            say("in the window the keyboard is the keypad: Insert is F13 (Sample), Pause is F14 (the power\n"
                "  key), and the mouse is the stylus; the menu Machine -> Power Down presses the power button.")
        say("its console log (gone when it stops): %s" % board.log_path)
        say("its screen as a picture, while it runs:\n  %s %s screen.png" %
            (shlex.quote(os.path.join(HERE, "screen.py")), shlex.quote(run_dir)))
        say("to stop it: Ctrl-C here%s, or:\n  kill %d" %
            (" or close the window" if display else "", os.getpid()))
        while board.running() and not stop:
            time.sleep(0.5)
    finally:
        board.stop()
        shutil.rmtree(run_dir, ignore_errors=True)
    say("stopped")


if __name__ == "__main__":
    main()
