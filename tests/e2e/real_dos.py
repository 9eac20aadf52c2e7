"""A real DOS for the end-to-end tests: the disk image named by
$VELLIMAR_DOS_IMAGE, booted headless in QEMU or in DOSBox (`boot`), with a
test's folder copied into it (\\TEST, the current directory) and its DOS
commands run after the image's own AUTOEXEC.BAT. The end is a line the
commands send to COM1; the folder is then copied back out of the image.
A session can also be typed into while it runs: QEMU through its monitor,
DOSBox through its window on a private Xvfb.

Without the variable every test that needs it is skipped, and says why."""

import os
import pathlib
import shutil
import socket
import subprocess
import tempfile
import threading

import dosbox

IMAGE = os.environ.get("VELLIMAR_DOS_IMAGE")
QEMU = os.environ.get("VELLIMAR_QEMU", "qemu-system-i386")
END = "REALDOS-END"


def skip_reason():
    """Why the real-DOS tests cannot run here; None when they can."""
    if not IMAGE:
        return "VELLIMAR_DOS_IMAGE is not set (a DOS boot floppy image; see docs/real-dos.md)"
    if not pathlib.Path(IMAGE).is_file():
        return f"VELLIMAR_DOS_IMAGE names no file: {IMAGE}"
    if not shutil.which("mcopy"):
        return "mtools is not installed"
    return None


def emulators():
    """The emulators installed here, of qemu and dosbox."""
    return [name for name, program in (("qemu", QEMU), ("dosbox", "dosbox")) if shutil.which(program)]


def keys_problem(emulator):
    """Why a session of `emulator` cannot be typed into; None when it can."""
    if emulator == "dosbox" and not (shutil.which("Xvfb") and shutil.which("xdotool")):
        return "DOSBox takes keys only in a window: Xvfb and xdotool are not installed"
    return None


def _mtools(*args):
    done = subprocess.run(list(args), capture_output=True, text=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    if done.returncode != 0:
        raise dosbox.DosboxError(f"{' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def _blank_floppy(path):
    _mtools("mformat", "-C", "-f", "1440", "-i", str(path), "::")


def _fill(image, folder, target):
    _mtools("mmd", "-i", str(image), f"::/{target}")
    entries = [str(p) for p in folder.iterdir()]
    if entries:
        _mtools("mcopy", "-s", "-m", "-D", "o", "-i", str(image), *entries, f"::/{target}/")


def _empty_back(image, target, folder):
    listing = _mtools("mdir", "-b", "-i", str(image), f"::/{target}")
    names = [line.rsplit("/", 1)[-1] for line in listing.split() if line.rsplit("/", 1)[-1] not in (".", "..")]
    if names:
        _mtools("mcopy", "-s", "-n", "-m", "-i", str(image), *[f"::/{target}/{n}" for n in names], str(folder))


def _autoexec(image, commands, drive):
    has_own = subprocess.run(["mdir", "-b", "-i", str(image), "::/AUTOEXEC.BAT"], capture_output=True).returncode == 0
    lines = ["@ECHO OFF"]
    if has_own:
        _mtools("mren", "-i", str(image), "::/AUTOEXEC.BAT", "QXDAUTO.BAT")
        lines += [f"CALL {drive}:\\QXDAUTO.BAT", "@ECHO OFF"]
    # DOS may still hold the last files' directory entries in its buffers
    # when the end goes out, and the host reads the disk once it sees the end.
    lines += [f"{drive}:", "CD \\TEST", *commands, f"{drive}:\\QXDFLUSH FLUSH", f"ECHO {END} >COM1"]
    batch = image.parent / "autoexec.bat"
    batch.write_bytes("".join(line + "\r\n" for line in lines).encode("ascii"))
    _mtools("mcopy", "-D", "o", "-i", str(image), str(batch), "::/AUTOEXEC.BAT")
    _mtools("mcopy", "-D", "o", "-i", str(image), str(dosbox.dos_program("INSPECT.EXE")), "::/QXDFLUSH.EXE")


class _SerialServer:
    """DOSBox's null modem connects to this local server; what arrives goes to a file."""

    def __init__(self, path):
        self.socket = socket.create_server(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        self.path = path
        path.write_bytes(b"")
        self.thread = threading.Thread(target=self._receive, daemon=True)
        self.thread.start()

    def _receive(self):
        try:
            peer, _ = self.socket.accept()
        except OSError:
            return
        with peer, open(self.path, "ab", buffering=0) as out:
            while data := peer.recv(4096):
                out.write(data)

    def close(self):
        self.socket.close()


# QEMU's key names as the X server names them.
_X_KEYS = {"ret": "Return", "esc": "Escape"}


class Session:
    """One boot of the image with a test's folder; `serial` is what reached COM1.
    With `keys`, key() types and cell_colour() reads the screen while it runs:
    QEMU through its monitor, DOSBox through its window on a private Xvfb."""

    def __init__(self, emulator, drive, commands, write_protected=False, keys=False):
        self.emulator = emulator
        self.drive = pathlib.Path(drive)
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="vellimar-realdos-"))
        dosbox._scratch_roots.append(self.root)
        self.image = self.root / "disk.img"
        shutil.copyfile(IMAGE, self.image)
        self.serial_path = self.root / "serial.txt"
        self.monitor_path = self.root / "monitor.sock" if keys and emulator == "qemu" else None
        self.window = dosbox.WindowSession(300) if keys and emulator == "dosbox" else None
        # A write-protected boot disk cannot take the test's files back: they
        # go to a second, writable floppy, B:.
        self.results = self.root / "results.img" if write_protected else None
        if self.results:
            _blank_floppy(self.results)
            _fill(self.results, self.drive, "TEST")
            _fill(self.image, self.drive, "TEST")
            _autoexec(self.image, ["B:", "CD \\TEST", "A:", *commands], "A")
        else:
            _fill(self.image, self.drive, "TEST")
            _autoexec(self.image, commands, "A")
        self.write_protected = write_protected
        self.process = None
        self.server = None

    def start(self):
        if self.emulator == "dosbox":
            if self.write_protected:
                raise dosbox.DosboxError("DOSBox's boot cannot write-protect a disk")
            self.server = _SerialServer(self.serial_path)
            serial1 = f"serial.serial1=nullmodem server:127.0.0.1 port:{self.server.port} transparent:1"
            self.process, log_path = dosbox.start_dosbox(self.root, [f'boot "{self.image}"'],
                                                         self.window.env if self.window else None,
                                                         window=bool(self.window), settings=[serial1])
            if self.window:
                self.window.attach(self.process, log_path)
            return
        argv = [QEMU, "-m", "16", "-nic", "none", "-display", "none",
                "-drive", f"file={self.image},format=raw,if=floppy,index=0" + (",readonly=on" if self.write_protected else ""),
                "-boot", "a", "-serial", f"file:{self.serial_path}",
                "-monitor", f"unix:{self.monitor_path},server=on,wait=off" if self.monitor_path else "none"]
        if self.results:
            argv += ["-drive", f"file={self.results},format=raw,if=floppy,index=1"]
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        with open(self.root / "emulator.log", "wb") as log:
            self.process = subprocess.Popen(argv, cwd=self.root, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT, start_new_session=True)

    def serial(self):
        return self.serial_path.read_bytes().decode("latin-1") if self.serial_path.exists() else ""

    def monitor(self, command):
        """A QEMU monitor command (`sendkey ctrl-c`)."""
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(str(self.monitor_path))
            s.settimeout(5)
            answer = b""
            # The monitor greets with its prompt, and prompts again when the command is done.
            while answer.count(b"(qemu)") < 1:
                answer += s.recv(4096)
            s.sendall(command.encode() + b"\n")
            while answer.count(b"(qemu)") < 2:
                answer += s.recv(4096)
            return answer.decode(errors="replace")

    def key(self, name):
        """Presses one key, by QEMU's name for it (`ret`, `esc`, `ctrl-shift-t`, `x`)."""
        if self.window:
            self.window.key(_X_KEYS.get(name, name.replace("-", "+")), delay_ms=60)
        else:
            self.monitor(f"sendkey {name}")

    def cell_colour(self, column, row):
        """The colour of a pixel inside a text cell of the screen."""
        path = self.root / "screen.ppm"
        if self.window:
            self.window.screenshot(path)
        else:
            self.monitor(f"screendump {path}")
        magic, size, maximum, pixels = path.read_bytes().split(b"\n", 3)
        width, height = map(int, size.split())
        # ImageMagick writes 16-bit samples, QEMU 8-bit ones.
        sample = 2 if int(maximum) > 255 else 1
        x, y = column * (width // 80) + 3, row * (height // 25) + 8
        at = (y * width + x) * 3 * sample
        return pixels[at:at + 3 * sample]

    def wait(self, done, timeout):
        ended = dosbox.poll_until(lambda: done() or self.process.poll() is not None, timeout)
        if not ended or not done():
            self.stop()
            raise dosbox.DosboxError(f"{self.emulator} ended or took over {timeout} s before the run was done; "
                                     f"COM1 had:\n{self.serial()[-2000:]}")

    def stop(self):
        if self.process and self.process.poll() is None:
            # DOSBox keeps the image's last written sectors in its file
            # buffer until it exits; SIGTERM lets it, and QEMU, end cleanly.
            self.process.terminate()
            dosbox.poll_until(lambda: self.process.poll() is not None, 5)
            dosbox.kill_group(self.process)
        if self.window:
            self.window.close()
        if self.server:
            self.server.close()

    def copy_back(self):
        """The test's folder as DOS left it, over the host's copy."""
        _empty_back(self.results or self.image, "TEST", self.drive)


def run(emulator, commands, drive, timeout=90, write_protected=False):
    """Boots the image in `emulator` with `drive`'s files in \\TEST, runs DOS
    `commands` there, and copies the folder back; what reached COM1."""
    session = Session(emulator, drive, commands, write_protected)
    session.start()
    try:
        session.wait(lambda: END in session.serial(), timeout)
    finally:
        session.stop()
    session.copy_back()
    return session.serial()
