#!/usr/bin/env python3
"""./r8 board: boots the board of a build (tools/make-board) in the emulator,
with a window where the user has a display (the keyboard is the keypad, the
mouse the stylus on the touch device) and headless otherwise, and keeps it
running until the window is closed or Ctrl-C.

  tools/board/boot.py BOARD_FOLDER"""
import os
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emulator  # noqa: E402


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = os.path.abspath(sys.argv[1])
    display = emulator.display_for_window()
    if display == "":
        print("r8 board: this emulator has no window (Debian's qemu-system-gui brings it); the board runs headless",
              flush=True)
        display = None
    run_dir = tempfile.mkdtemp(prefix="r8-board-")
    board = emulator.Board(folder, os.path.join(folder, "disk.img"), snapshot=True, display=display,
                           run_dir=run_dir)
    board.start()
    print("r8 board: the board is starting (its disk stays as built; what it writes is gone when it stops).",
          flush=True)
    if display:
        print("r8 board: in the window the keyboard is the keypad (Insert is not F13 there: the emulator's keyboard\n"
              "  has no F13/F14; tools/board/keys.py sends them) and the mouse is the stylus.", flush=True)
    print("r8 board: console log %s; the screen: tools/board/screen.py %s OUT.png\n"
          "r8 board: to stop it: Ctrl-C here%s (or kill %d)" %
          (board.log_path, run_dir, " or close the window" if display else "", board.process.pid), flush=True)
    stop = []
    signal.signal(signal.SIGINT, lambda *a: stop.append(1))
    signal.signal(signal.SIGTERM, lambda *a: stop.append(1))
    try:
        while board.running() and not stop:
            time.sleep(0.5)
    finally:
        board.stop()
        print("r8 board: stopped", flush=True)


if __name__ == "__main__":
    main()
