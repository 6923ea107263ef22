"""The emulated board: Debian's armmp kernel on QEMU's "virt" machine with a
framebuffer (virtio-gpu), a keyboard and an absolute pointer (virtio input), a
SCSI controller for the card, and two channels to the outside: the emulator's
monitor (QMP: keys, pointer, screen grabs, the card's disk) and a console
(virtio, /dev/hvc0) where the board runs a shell for the tests.

Used by tools/make-board (the base's first boot), ./r8 board and the board
tests (tests/board/)."""
import base64
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

SCREEN = (640, 480)
KERNEL_ARGS = [
    "root=/dev/vda", "ro",
    # Kernel messages and the boot's own output go to the serial port (the
    # console log), never over the launcher on the framebuffer.
    "console=ttyAMA0",
    # No blinking text cursor on the framebuffer's console under the launcher.
    "vt.global_cursor_default=0",
    # The screen's mode from the start. virtio-gpu asks the emulator for the
    # screen's size and waits 5 s for the answer; on a busy host it comes later,
    # and the kernel's framebuffer is then made at the driver's default
    # 1024x768 and stays so, while the screen shows its 640x480 corner: Qt's
    # screen is the framebuffer, and libinput spreads the pointer over all of
    # it (a tap at 测强 landed on 测缝). A board's framebuffer is its panel's.
    "video=Virtual-1:%dx%d" % SCREEN,
]


# The second monitor's socket in a run's folder (tools/board/screen.py).
LOOK_SOCKET = "look.sock"


class BoardError(Exception):
    pass


def qemu_command(folder, disk, snapshot, display, qmp, console, serial_log, look=None):
    cmd = [
        "qemu-system-arm", "-M", "virt,highmem=off", "-cpu", "cortex-a15", "-m", "1024", "-nic", "none",
        "-kernel", os.path.join(folder, "vmlinuz"), "-initrd", os.path.join(folder, "initrd.img"),
        "-append", " ".join(KERNEL_ARGS),
        "-drive", "if=none,id=root,format=raw,file=%s%s" % (disk, ",snapshot=on" if snapshot else ""),
        "-device", "virtio-blk-pci,drive=root",
        "-device", "virtio-gpu-pci,xres=%d,yres=%d" % SCREEN,
        "-device", "virtio-keyboard-pci,id=keypad",
        "-device", "virtio-tablet-pci,id=touch",
        "-device", "virtio-scsi-pci,id=cardbus",
        "-device", "virtio-serial-pci",
        "-chardev", "socket,id=control,path=%s,server=on,wait=off" % console,
        "-device", "virtconsole,chardev=control",
        "-qmp", "unix:%s,server=on,wait=off" % qmp,
        # A second monitor, for a look at the screen (tools/board/screen.py)
        # while the first one is held by whoever runs the board.
        *(["-qmp", "unix:%s,server=on,wait=off" % look] if look else []),
        "-serial", "file:%s" % serial_log,
        "-no-reboot",
    ]
    cmd += ["-display", display] if display else ["-display", "none"]
    return cmd


class Board:
    """One run of the emulator over a board folder (vmlinuz, initrd.img) and a
    disk. With snapshot the disk stays as it was: what the board writes goes to
    a temporary overlay."""

    def __init__(self, folder, disk, snapshot=True, display=None, log_path=None, run_dir=None):
        self.folder = folder
        self.disk = disk
        self.snapshot = snapshot
        self.display = display
        # A folder made here is this run's alone, and goes with the run (stop).
        self.own_run_dir = run_dir is None
        self.run_dir = run_dir or tempfile.mkdtemp(prefix="r8-board-")
        self.log_path = log_path or os.path.join(self.run_dir, "console.log")
        self.qmp_path = os.path.join(self.run_dir, "qmp.sock")
        self.console_path = os.path.join(self.run_dir, "control.sock")
        self.look_path = os.path.join(self.run_dir, LOOK_SOCKET)
        self.process = None
        self.qmp_sock = None
        self.qmp_reader = None
        self.console_sock = None
        self.console_buffer = b""
        self.events = []
        self.started_at = None

    # -- the emulator's process ------------------------------------------------
    def start(self):
        for p in (self.qmp_path, self.console_path, self.look_path):
            if os.path.exists(p):
                os.remove(p)
        cmd = qemu_command(self.folder, self.disk, self.snapshot, self.display, self.qmp_path,
                           self.console_path, self.log_path, self.look_path)
        self.started_at = time.monotonic()
        self.process = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.run_dir, "qemu.err"), "wb"),
                                        start_new_session=True)
        with open(os.path.join(self.run_dir, "qemu.pid"), "w") as f:
            f.write("%d\n" % self.process.pid)
        deadline = time.monotonic() + 30
        while not (os.path.exists(self.qmp_path) and os.path.exists(self.console_path)):
            if self.process.poll() is not None:
                raise BoardError("the emulator ended at once: " + self.emulator_errors())
            if time.monotonic() > deadline:
                raise BoardError("the emulator made no monitor socket in 30 s")
            time.sleep(0.05)
        # The emulator makes its sockets before it opens the disks and the
        # kernel; one it cannot open ends it after that, with its reason in
        # qemu.err, which a refused or closed monitor would hide.
        try:
            self.connect()
        except (OSError, BoardError) as e:
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                raise e from None
            raise BoardError("the emulator ended at once: " + self.emulator_errors()) from None

    def connect(self):
        self.qmp_sock = socket.socket(socket.AF_UNIX)
        self.qmp_sock.connect(self.qmp_path)
        self.qmp_lock = threading.Condition()
        self.qmp_replies = []
        self.qmp_closed = False
        self.qmp_reader = threading.Thread(target=self.read_monitor, daemon=True)
        self.qmp_reader.start()
        with self.qmp_lock:
            self.qmp_lock.wait_for(lambda: self.qmp_replies or self.qmp_closed, 30)
            if self.qmp_replies:
                self.qmp_replies.pop(0)  # the greeting
        self.qmp("qmp_capabilities")
        self.console_sock = socket.socket(socket.AF_UNIX)
        self.console_sock.connect(self.console_path)

    def read_monitor(self):
        try:
            with self.qmp_sock.makefile("rb") as lines:
                for line in lines:
                    message = json.loads(line)
                    with self.qmp_lock:
                        (self.events if "event" in message else self.qmp_replies).append(message)
                        self.qmp_lock.notify_all()
        except (OSError, ValueError):
            pass  # the monitor cut off mid-line: it is closed all the same
        with self.qmp_lock:
            self.qmp_closed = True
            self.qmp_lock.notify_all()

    def emulator_errors(self):
        try:
            with open(os.path.join(self.run_dir, "qemu.err"), errors="replace") as f:
                return f.read().strip()
        except OSError:
            return ""

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                self.qmp("quit")
            except (OSError, BoardError, ValueError):
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        # The monitor's reader is let finish before its socket is closed
        # under it.
        for s in (self.qmp_sock, self.console_sock):
            if s is not None:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        if self.qmp_reader is not None:
            self.qmp_reader.join(10)
        for s in (self.qmp_sock, self.console_sock):
            if s is not None:
                s.close()
        self.process = None
        if self.own_run_dir:
            shutil.rmtree(self.run_dir, ignore_errors=True)

    def power_off(self, timeout=300):
        """The board's own power-off (systemd), and the emulator's end."""
        self.console_send(b"systemctl poweroff\n")
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise BoardError("the board did not switch off in %d s" % timeout)

    # -- the monitor -------------------------------------------------------------
    def qmp(self, command, timeout=60, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        with self.qmp_lock:
            self.qmp_sock.sendall(json.dumps(message).encode() + b"\n")
            if not self.qmp_lock.wait_for(lambda: self.qmp_replies or self.qmp_closed, timeout):
                raise BoardError("the emulator's monitor did not answer %s in %d s" % (command, timeout))
            if not self.qmp_replies:
                raise BoardError("the emulator's monitor closed")
            reply = self.qmp_replies.pop(0)
        if "error" in reply:
            raise BoardError("%s: %s" % (command, reply["error"].get("desc")))
        return reply.get("return")

    def screen(self):
        """The emulated screen as (width, height, RGB bytes)."""
        fd, path = tempfile.mkstemp(suffix=".ppm", dir=self.run_dir)
        os.close(fd)
        try:
            self.qmp("screendump", filename=path)
            return read_ppm(path)
        finally:
            os.remove(path)

    def key(self, qcode, down):
        self.qmp("input-send-event",
                 events=[{"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}])

    def press(self, qcode):
        self.key(qcode, True)
        self.key(qcode, False)

    def tap(self, x, y, hold=0.15):
        """A tap of the stylus at a screen pixel, through the absolute pointer."""
        def scaled(v, size):
            return int(round(v * 32767 / (size - 1)))
        at = [{"type": "abs", "data": {"axis": "x", "value": scaled(x, SCREEN[0])}},
              {"type": "abs", "data": {"axis": "y", "value": scaled(y, SCREEN[1])}}]
        self.qmp("input-send-event", events=at)
        self.qmp("input-send-event",
                 events=at + [{"type": "btn", "data": {"down": True, "button": "left"}}])
        time.sleep(hold)  # a stylus rests on the screen for a moment
        self.qmp("input-send-event",
                 events=at + [{"type": "btn", "data": {"down": False, "button": "left"}}])

    def power_button(self):
        """A press of the board's power button: on QEMU's "virt" machine a GPIO
        line that the kernel's gpio-keys driver (from the machine's device
        tree) reports as KEY_POWER."""
        self.qmp("system_powerdown")

    def slow_card(self, writes_per_second, name="card"):
        """The card's writes held to a number of requests a second (0: no
        limit), so that a save lasts long enough to pull the card during it."""
        self.qmp("block_set_io_throttle", id=name + "-dev", bps=0, bps_rd=0, bps_wr=0, iops=0, iops_rd=0,
                 iops_wr=writes_per_second)

    def insert_card(self, image, name="card"):
        self.qmp("blockdev-add", **{"node-name": name, "driver": "raw",
                                    "file": {"driver": "file", "filename": image}})
        self.qmp("device_add", driver="scsi-hd", id=name + "-dev", drive=name, bus="cardbus.0")

    def pull_card(self, name="card"):
        """The card's disk taken away: the board is told, and once it has let
        the disk go the emulator drops it."""
        try:
            self.qmp("device_del", id=name + "-dev")
        except BoardError:
            # The disk's device is gone already; its node is dropped below.
            pass
        else:
            if self.wait_event("DEVICE_DELETED", 60, lambda e: e["data"].get("device") == name + "-dev") is None:
                raise BoardError("the card's disk was not removed in 60 s")
        self.qmp("blockdev-del", **{"node-name": name})

    def card_in(self, name="card"):
        """Whether a card's disk is attached (a run before may have left one)."""
        nodes = self.qmp("query-named-block-nodes")
        return any(n.get("node-name") == name for n in nodes)

    # -- the console -------------------------------------------------------------
    def console_send(self, data):
        self.console_sock.sendall(data)

    def console_read_until(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern)
        while True:
            m = regex.search(self.console_buffer)
            if m:
                self.console_buffer = self.console_buffer[m.end():]
                return m
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            if self.process is not None and self.process.poll() is not None:
                raise BoardError("the emulator ended (%s)" % self.emulator_errors())
            self.console_sock.settimeout(min(left, 1.0))
            try:
                data = self.console_sock.recv(65536)
            except (socket.timeout, TimeoutError):
                continue
            finally:
                self.console_sock.settimeout(None)
            if not data:
                raise BoardError("the board's console closed")
            self.console_buffer += data.replace(b"\r", b"")

    def wait_event(self, name, timeout, match=lambda event: True):
        """Until the emulator reports an event (QMP) of that name."""
        found = []

        def seen():
            for i, event in enumerate(self.events):
                if event["event"] == name and match(event):
                    found.append(event)
                    del self.events[: i + 1]
                    return True
            return self.qmp_closed
        with self.qmp_lock:
            self.qmp_lock.wait_for(seen, timeout)
        return found[0] if found else None

    def wait_shell(self, timeout):
        """Until the board's console runs its shell (tools/board/root/etc/
        systemd/system/r8-board-console.service). What reaches the console
        before the shell reads it is lost (and until the board opens the port
        the emulator takes nothing): ask until it answers."""
        token = secrets.token_hex(4)
        probe = b"stty -echo -onlcr 2>/dev/null; echo ready-" + token.encode() + b"-$((6*7))\n"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.console_sock.settimeout(1.0)
            try:
                self.console_sock.send(probe)
            except (socket.timeout, TimeoutError, BlockingIOError):
                pass
            finally:
                self.console_sock.settimeout(None)
            if self.console_read_until(rb"ready-" + token.encode() + rb"-42\n", 3):
                self.shell("true")  # past the answers to the probes sent twice
                self.console_buffer = b""
                return time.monotonic() - self.started_at if self.started_at else 0
        raise BoardError("the board's console gave no shell in %d s (console log: %s)" % (timeout, self.log_path))

    def shell(self, command, timeout=60, check=False):
        """Runs a command in the board's shell; its output (stdout and stderr)."""
        token = secrets.token_hex(6)
        wrapped = "( %s ) 2>&1; printf '\\n@@%s %%d@@\\n' $?\n" % (command, token)
        if len(wrapped) > 3000:
            raise BoardError("a console command is at most 3000 characters")
        self.console_send(wrapped.encode())
        m = self.console_read_until(rb"(?s)(.*?)\n@@" + token.encode() + rb" (\d+)@@\n", timeout)
        if m is None:
            raise BoardError("the board's shell did not finish '%s' in %d s" % (command, timeout))
        output = m.group(1).decode("utf-8", "replace")
        status = int(m.group(2))
        if check and status != 0:
            raise BoardError("'%s' on the board failed (%d): %s" % (command, status, output.strip()))
        return output if not check else output

    def shell_status(self, command, timeout=60):
        token = secrets.token_hex(6)
        self.console_send(("( %s ) >/dev/null 2>&1; printf '\\n@@%s %%d@@\\n' $?\n" % (command, token)).encode())
        m = self.console_read_until(rb"\n@@" + token.encode() + rb" (\d+)@@\n", timeout)
        if m is None:
            raise BoardError("the board's shell did not finish '%s' in %d s" % (command, timeout))
        return int(m.group(1))

    def put_file(self, local, remote, mode="0755"):
        """Copies a file onto the board through the console (base64 in lines)."""
        with open(local, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        tmp = remote + ".b64"
        self.shell(": > '%s'" % tmp, check=True)
        chunk = 2400
        for i in range(0, len(data), chunk):
            self.shell("echo %s >> '%s'" % (data[i:i + chunk], tmp), check=True)
        self.shell("base64 -d '%s' > '%s' && rm '%s' && chmod %s '%s'" % (tmp, remote, tmp, mode, remote), check=True)

    def get_file(self, remote):
        out = self.shell("base64 -w 0 '%s'" % remote, check=True, timeout=120)
        return base64.b64decode(out.strip())


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m:
        raise BoardError("the screen grab is no PPM picture")
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():m.end() + w * h * 3]


def write_png(path, width, height, rgb):
    import struct
    import zlib
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def display_for_window():
    """The emulator's window backend where the user has a display, or None."""
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        return None
    out = subprocess.run(["qemu-system-arm", "-display", "help"], capture_output=True, text=True).stdout
    for backend in ("gtk", "sdl"):
        if re.search(r"^%s$" % backend, out, re.M):
            return backend
    return ""
