#!/usr/bin/env python3
"""The screen of a running board (./r8 board, whose run folder it names) saved
as a PNG picture, through the emulator's second monitor: the first is held by
the board's runner.

  tools/board/screen.py RUN_FOLDER OUT.png"""
import json
import os
import socket
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emulator  # noqa: E402


def ask(lines, sock, command, **arguments):
    message = {"execute": command}
    if arguments:
        message["arguments"] = arguments
    sock.sendall(json.dumps(message).encode() + b"\n")
    for line in lines:
        reply = json.loads(line)
        if "error" in reply:
            raise SystemExit("screen: %s: %s" % (command, reply["error"].get("desc")))
        if "return" in reply:
            return reply["return"]
    raise SystemExit("screen: the emulator's monitor closed")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    run_dir, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    sock = socket.socket(socket.AF_UNIX)
    sock.settimeout(60)
    try:
        sock.connect(os.path.join(run_dir, emulator.LOOK_SOCKET))
    except OSError as e:
        raise SystemExit("screen: no board runs with the folder %s (%s)" % (run_dir, e.strerror))
    with sock, sock.makefile("rb") as lines:
        next(lines)  # the greeting
        ask(lines, sock, "qmp_capabilities")
        # The emulator writes the picture; the run's folder is its own.
        fd, grab = tempfile.mkstemp(suffix=".ppm", dir=run_dir)
        os.close(fd)
        try:
            ask(lines, sock, "screendump", filename=grab)
            emulator.write_png(out, *emulator.read_ppm(grab))
        finally:
            os.remove(grab)
    print("screen: %s" % out)


if __name__ == "__main__":
    main()
