"""Runs DOS programs in DOSBox for end-to-end tests.

Headless runs execute a list of DOS commands on a scratch copy of a folder
(mounted as C:) and give the folder back. Interactive runs add an Xvfb
display of their own, type with xdotool and take screenshots. Every DOSBox
and Xvfb started here runs in its own process group and is killed when the
run ends, times out or the test fails, so nothing is ever left behind.

DOSBox's configuration and command line are qxdtool run's own: the host
tool dosbox_start (tests/e2e/host) makes them with the runner's code. DOSBox
exits with status 0 even after a fatal error; the line it writes for one,
which the tool names, is turned into an exception here.

Both kinds of run take `umb`: whether DOS offers its upper memory block
(DOSBox's default, on unless a test says otherwise). Both take `shim`: the words of DOSSHIM.EXE, which is then
copied to the drive and made resident before the run's commands, so that
DOSBox's INT 21h behaves as other DOSes do (see tests/target/dosshim.cpp).
"""

import atexit
import contextlib
import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time

DOS_PROGRAMS = pathlib.Path(os.environ.get("VELLIMAR_DOS_DIR", pathlib.Path(__file__).resolve().parents[2] / "build" / "dos"))

HOST_TOOLS = pathlib.Path(os.environ.get("VELLIMAR_HOST_TOOLS", DOS_PROGRAMS.parent / "tests" / "e2e"))


# A character cell of the DOSBox window (8 x 16 pixels): the most a blinking cursor changes.
CELL_PIXELS = 8 * 16


class DosboxError(AssertionError):
    """DOSBox failed: a time-out, a fatal emulation error or a missing display."""


def dos_program(name):
    """Path of a built DOS program in build/dos."""
    path = DOS_PROGRAMS / name
    if not path.exists():
        raise DosboxError(f"{path} is missing: build the project first")
    return path


_scratch_roots = []


@atexit.register
def _remove_scratch():
    if not os.environ.get("VELLIMAR_KEEP_SCRATCH"):
        for root in _scratch_roots:
            shutil.rmtree(root, ignore_errors=True)


def scratch_drive(*sources):
    """A new folder C holding copies of the given files and folder contents.

    Its parent holds DOSBox's configuration and log; both are removed when
    the test process ends unless VELLIMAR_KEEP_SCRATCH is set."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="vellimar-"))
    _scratch_roots.append(root)
    drive = root / "C"
    drive.mkdir()
    for source in sources:
        source = pathlib.Path(source)
        if source.is_dir():
            shutil.copytree(source, drive, dirs_exist_ok=True)
        else:
            shutil.copy2(source, drive / source.name.upper())
    return drive


def exit_code_probe(result_file, highest=9):
    """DOS lines that write the errorlevel (0..highest) of the previous command."""
    # The shell opens a redirection before it evaluates IF, so each line
    # appends: the last number written is the exit code. No digit may stand
    # right before ">", where the shell would take it for a stream number.
    return [f"IF ERRORLEVEL {n} ECHO {n} >>{result_file}" for n in range(highest + 1)]


def read_exit_code(drive, result_file):
    lines = (pathlib.Path(drive) / result_file).read_text().split()
    if not lines:
        raise DosboxError(f"{result_file} holds no exit code")
    return int(lines[-1])


# The shim modes the kernel's tests run under besides plain DOSBox: the busy
# signal and calls nested in interrupts, then all of it with INT 28h and Ctrl-C.
SHIM_MODES = ("INDOS STACK", "ALL")


def with_shim(drive, commands, shim):
    """`commands` preceded by DOSSHIM `shim`, copied to `drive`; unchanged for no shim."""
    if not shim:
        return list(commands)
    shutil.copy2(dos_program("DOSSHIM.EXE"), pathlib.Path(drive) / "DOSSHIM.EXE")
    return [f"DOSSHIM {shim}", *commands]


def shim_variants(test_class, modes=SHIM_MODES):
    """One subclass of `test_class` per shim mode, with its `shim` attribute
    set, for a test module to bind to names: its tests run again under the shim."""
    variants = []
    for mode in modes:
        name = test_class.__name__ + "Under" + "".join(w.title() for w in mode.split())
        variants.append(type(name, (test_class,), {"shim": mode, "__module__": test_class.__module__,
                                                   "__qualname__": name}))
    return variants


# What DOSBox writes for a fatal error, as the runner knows it: set by the first start.
_fatal_error = None


def start_dosbox(folder, lines, base_env=None, window=False, settings=()):
    """Starts DOSBox in a process group of its own on `folder`/dosbox.conf,
    which gets `lines` as its start-up lines and `settings` ("section.key=value")
    over the runner's, with qxdtool run's command line and display variables
    over `base_env` (ours by default); the process and the log's path."""
    global _fatal_error
    folder = pathlib.Path(folder)
    conf = folder / "dosbox.conf"
    done = subprocess.run([str(HOST_TOOLS / "dosbox_start"), "--conf", str(conf),
                           "--display", "window" if window else "headless",
                           *[f"--set={s}" for s in settings], "--", *lines], capture_output=True, text=True)
    if done.returncode != 0:
        raise DosboxError(f"dosbox_start: {done.stderr.strip() or 'not built'}")
    start = json.loads(done.stdout)
    _fatal_error = start["fatal_error"]
    env = dict(os.environ if base_env is None else base_env)
    env.update(variable.split("=", 1) for variable in start["set"])
    for name in start["unset"]:
        env.pop(name, None)
    log_path = folder / "dosbox.log"
    with open(log_path, "wb") as log:
        process = subprocess.Popen(start["argv"], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
    return process, log_path


def _start_on_drive(drive, commands, base_env=None, window=False, at_prompt=False, umb=True):
    # Without the exit, DOSBox's own shell waits at its prompt once the commands are done.
    lines = [f'mount c "{drive}"', "c:", *commands] + ([] if at_prompt else ["exit"])
    return start_dosbox(drive.parent, lines, base_env, window, [] if umb else ["dos.umb=false"])


def kill_group(process):
    if process.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
    process.wait()


def check_log(log_path):
    """DOSBox's log; a DosboxError when it tells of a fatal error."""
    log = log_path.read_text(errors="replace") if log_path.exists() else ""
    if _fatal_error and _fatal_error in log:
        raise DosboxError("DOSBox stopped with a fatal error:\n" + log[-2000:])
    return log


def run(commands, drive, timeout=30, shim=None, umb=True):
    """Runs DOS `commands` headless on `drive` (a folder) and returns DOSBox's log."""
    drive = pathlib.Path(drive)
    commands = with_shim(drive, commands, shim)
    process, log_path = _start_on_drive(drive, commands, umb=umb)
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise DosboxError(f"DOSBox did not finish within {timeout} s:\n" + check_log(log_path)[-2000:])
    finally:
        kill_group(process)
    return check_log(log_path)


def poll_until(condition, seconds):
    """Polls `condition` until it holds or `seconds` have passed; whether it held.
    A limit, not a wait: the machine running the tests may be loaded."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def run_at_prompt(commands, drive, done, timeout=30, shim=None, umb=True):
    """Runs DOS `commands` headless on `drive` and leaves DOSBox's own shell
    at its prompt, where a script's keys go as they do under qxdtool run;
    ends DOSBox once `done()` holds and returns its log."""
    drive = pathlib.Path(drive)
    commands = with_shim(drive, commands, shim)
    process, log_path = _start_on_drive(drive, commands, at_prompt=True, umb=umb)
    try:
        if not poll_until(lambda: done() or process.poll() is not None, timeout) or not done():
            raise DosboxError(f"DOSBox ended or took over {timeout} s before the run was done:\n" +
                              check_log(log_path)[-2000:])
    finally:
        kill_group(process)
    return check_log(log_path)


class WindowSession:
    """A private Xvfb display and the DOSBox window a process opens on it,
    driven with xdotool: start the process with `env` (DISPLAY set), then
    attach() it."""

    window_name = "DOSBox"

    def __init__(self, timeout):
        self.deadline = time.monotonic() + timeout
        self._processes = []
        self._dosbox = None
        self._log_path = None
        self._xvfb = self._start_xvfb()
        self.env = dict(os.environ, DISPLAY=self.display)

    def attach(self, process, log_path):
        """Watches `process` (ended with the session), whose window takes the keys."""
        self._dosbox, self._log_path = process, pathlib.Path(log_path)
        self._processes.append(process)
        self.window = self._find_window()

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        process = subprocess.Popen(
            # -noreset: the server must not restart when a probe disconnects, or a
            # client connecting during that restart is refused.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        self._processes.append(process)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise DosboxError("Xvfb did not start")
        self.display = ":" + number
        # Wait until the server answers before any client depends on it.
        env = dict(os.environ, DISPLAY=self.display)
        if poll_until(lambda: subprocess.run(["xdotool", "getdisplaygeometry"], env=env,
                                             capture_output=True).returncode == 0,
                      self.deadline - time.monotonic()):
            return process
        self.close()
        raise DosboxError(f"Xvfb on {self.display} did not answer")

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=max(1, self.deadline - time.monotonic()))

    def _find_window(self):
        found = []

        def shown():
            found[:] = self._xdotool("search", "--name", self.window_name).stdout.split()
            return bool(found) or self._dosbox.poll() is not None
        if poll_until(shown, self.deadline - time.monotonic()) and found:
            window = found[-1]
            # Without a window manager the keyboard follows the pointer.
            self._xdotool("mousemove", "--window", window, "20", "20")
            # --sync returns once the focus is there; a window that cannot
            # take it (QEMU's) gets the keys through the pointer.
            self._xdotool("windowfocus", "--sync", window)
            return window
        self.close()
        raise DosboxError("the DOSBox window did not appear:\n" + check_log(self._log_path)[-2000:])

    def key(self, *keys, delay_ms=120):
        """Presses X key names (Return, F1, Escape, a, ...) one after another."""
        for key in keys:
            self._xdotool("key", "--delay", str(delay_ms), key)
            time.sleep(delay_ms / 1000)

    def type(self, text, delay_ms=120):
        self._xdotool("type", "--delay", str(delay_ms), text)
        time.sleep(delay_ms / 1000)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", self.window, str(path)],
                       check=True, timeout=20, capture_output=True)

    def pixels(self):
        """The window as one grey byte a pixel: enough to tell two screens apart
        while no copy of the screen can be taken (the recorder takes every key)."""
        return subprocess.run(["import", "-display", self.display, "-window", self.window, "-depth", "8", "gray:-"],
                              check=True, timeout=20, capture_output=True).stdout

    @staticmethod
    def same_screen(a, b):
        """Whether two grabs show one screen: the blinking cursor may differ, at most one character cell."""
        return len(a) == len(b) and sum(x != y for x, y in zip(a, b)) <= CELL_PIXELS

    def steady_pixels(self, what, unlike=None):
        """The window once two grabs a fifth of a second apart show the same
        screen, and with `unlike` a screen other than that one."""
        last = self.pixels()
        while time.monotonic() < self.deadline and self._dosbox.poll() is None:
            time.sleep(0.2)
            now = self.pixels()
            if self.same_screen(now, last) and (unlike is None or not self.same_screen(now, unlike)):
                return now
            last = now
        raise DosboxError(f"gave up waiting for {what}")

    def wait_for_pixels(self, reference, what, same=True):
        """Polls until the window shows the screen of the grab `reference`, or with `same` false another one."""
        self.wait_for(lambda: self.same_screen(self.pixels(), reference) == same, what)

    def wait_for(self, condition, what):
        """Polls `condition` until it is true or the run's time is up."""
        while time.monotonic() < self.deadline:
            if condition():
                return
            if self._dosbox.poll() is not None and not condition():
                break
            time.sleep(0.1)
        raise DosboxError(f"gave up waiting for {what}")

    def wait_for_exit(self):
        try:
            self._dosbox.wait(timeout=max(0.1, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise DosboxError("DOSBox did not finish in time:\n" + check_log(self._log_path)[-2000:])
        return check_log(self._log_path)

    def close(self):
        for process in reversed(self._processes):
            kill_group(process)
        self._processes.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class InteractiveDosbox(WindowSession):
    """DOSBox on a private Xvfb display, running `commands` on `drive`, driven
    with xdotool; with `at_prompt` its shell stays at the prompt after the
    commands, as a tester has it."""

    def __init__(self, drive, commands, timeout=60, shim=None, at_prompt=False, umb=True):
        super().__init__(timeout)
        self.drive = pathlib.Path(drive)
        commands = with_shim(self.drive, commands, shim)
        try:
            self.attach(*_start_on_drive(self.drive, commands, self.env, window=True, at_prompt=at_prompt, umb=umb))
        except BaseException:
            self.close()
            raise
