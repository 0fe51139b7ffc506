"""A desktop for the window tests: an X server of a given size (Xvfb), a
session bus with the accessibility bus behind it, a window manager (openbox),
and the window program copied into a folder of its own, so that its
remembered-folders file lies there. Everything started is stopped on close,
and every wait is bounded."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

WAIT = 20.0  # seconds any one thing may take to show up


def wait_for(what, probe, timeout=WAIT, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


class Desktop:
    def __init__(self, width=1280, height=800):
        self.width, self.height = width, height
        self.folder = tempfile.mkdtemp(prefix="tolvane-desktop-")
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "DBUS_", "XDG_", "WAYLAND_", "DISPLAY"))}
        self.env["HOME"] = self.folder
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.folder, "config")
        self.env["XDG_RUNTIME_DIR"] = self.folder
        self.env["NO_AT_BRIDGE"] = "0"
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _spawn(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _start(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self._spawn(["openbox", "--sm-disable"], stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: b"window id" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout)

    def run(self, args, **kwargs):
        return subprocess.run(args, env=self.env, capture_output=True, timeout=WAIT, **kwargs)

    def keys(self, *keys):
        """Presses each key (xdotool names: Tab, Return, KP_Enter, F10, Escape...) in turn."""
        for key in keys:
            self.run(["xdotool", "key", "--clearmodifiers", key], check=True)
            time.sleep(0.15)

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "5", text], check=True)
        time.sleep(0.15)

    def active_window(self):
        result = self.run(["xdotool", "getactivewindow"])
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).stdout.decode().strip()

    def wait_active(self, name, other_than=None):
        """The active window once it is named `name` (and is not `other_than`)."""
        def probe():
            window = self.active_window()
            if window and window != other_than and self.window_name(window) == name:
                return window
            return None
        return wait_for("the active window " + repr(name), probe)

    def wait_active_not(self, window):
        return wait_for("another active window", lambda: (lambda w: w if w and w != window else None)(
            self.active_window()))

    def frame_geometry(self, window):
        """Left, top, width, height of the window with the window manager's frame."""
        info = self.run(["xwininfo", "-id", str(window)]).stdout.decode()
        field = {}
        for line in info.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                field[key.strip()] = value.strip()
        left, top = int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"])
        width, height = int(field["Width"]), int(field["Height"])
        extents = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout.decode()
        if "=" in extents:
            l, r, t, b = (int(x) for x in extents.split("=")[1].split(","))
            return left - l, top - t, width + l + r, height + t + b
        return left, top, width, height

    def screenshot(self, path):
        self.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                  "%dx%d" % (self.width, self.height), "-i", self.env["DISPLAY"], "-frames:v", "1", path])

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """The window program, copied into a folder of the desktop's and started there."""

    def __init__(self, desktop, program, args=(), scale=None):
        self.desktop = desktop
        self.folder = os.path.join(desktop.folder, "program")
        os.makedirs(self.folder, exist_ok=True)
        self.path = os.path.join(self.folder, "tolvane")
        if not os.path.exists(self.path):
            shutil.copy2(program, self.path)
        env = dict(desktop.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if scale:
            env["QT_SCALE_FACTOR"] = str(scale)
        self.process = subprocess.Popen([self.path, *args], env=env, cwd=desktop.folder,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        desktop.processes.append(self.process)
        # This program's own window: one of an earlier program may still be
        # the active one for a moment after it ended.
        self.window = wait_for("the window", lambda: desktop.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Tolvane$"]
        ).stdout.split()[:1])
        self.window = int(self.window[0])
        desktop.run(["xdotool", "windowactivate", "--sync", str(self.window)])
        # The window takes keys once it holds the input focus and has been drawn.
        wait_for("the input focus", lambda: desktop.run(["xdotool", "getwindowfocus"]).stdout.strip()
                 == str(self.window).encode())
        time.sleep(0.5)

    def open_files(self):
        """The paths the program holds open."""
        fd_folder = "/proc/%d/fd" % self.process.pid
        paths = []
        for fd in os.listdir(fd_folder):
            try:
                paths.append(os.readlink(os.path.join(fd_folder, fd)))
            except OSError:
                pass
        return paths

    def wait_exit(self):
        return self.process.wait(timeout=WAIT)
