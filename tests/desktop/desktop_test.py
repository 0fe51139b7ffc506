"""The installed window as a user meets it: on an X server with a window
manager, driven by the keyboard alone, read through the accessibility bus as a
screen reader reads it, on small screens at several scale factors, started
with a file, stopped in the middle of a long run, and started with no display.

    desktop_test.py TOLVANE TOLVANE_CLI [unittest arguments]
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Desktop, Program, wait_for  # noqa: E402

TOLVANE = CLI = None
HERE = os.path.dirname(os.path.abspath(__file__))


def wav_header(frames, channels=2, rate=44100):
    data = frames * 2 * channels
    return (b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * 2 * channels, 2 * channels, 16) +
            b"data" + struct.pack("<I", data)), data


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(desktop):
    """The program's windows as the accessibility bus shows them."""
    result = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "atspi_tree.py"), "tolvane"],
                            env=desktop.env, capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError("no accessibility tree: " + result.stderr[-500:])
    return json.loads(result.stdout)


def controls(windows):
    """role, name, description and labels of each object of the main window's client area."""
    frame = next(w for w in windows if w["role"] == "frame" and w["name"] == "Tolvane")
    area = next(c for c in frame["children"] if c["role"] == "filler")
    return [[c["role"], c["name"], c["description"], c["labelled_by"]] for c in area["children"]]


def focused(windows):
    """role, name and description of the object that has the focus, or None."""
    def walk(node):
        if node["focused"]:
            return [node["role"], node["name"], node["description"]]
        for child in node["children"]:
            found = walk(child)
            if found:
                return found
        return None
    for window in windows:
        found = walk(window)
        if found:
            return found
    return None


def texts(windows):
    """Every name in the tree."""
    found = []

    def walk(node):
        found.append(node["name"])
        for child in node["children"]:
            walk(child)
    for window in windows:
        walk(window)
    return found


NO_DISPLAY = ("tolvane: no display to open the window on; it needs an X or Wayland session "
              "(for a terminal, use tolvane-cli)\n")


class NoDisplayTest(unittest.TestCase):
    """Started where there is no display, the window and scripts/run.sh say so
    in one line and exit 1, where Qt would abort."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tolvane-no-display-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "WAYLAND_", "DISPLAY"))}
        self.env["HOME"] = self.folder

    def run_without_display(self, args, platform=None):
        env = dict(self.env)
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        # The bound only keeps a hang from holding the suite: the answer comes at once.
        return subprocess.run(args, env=env, cwd=self.folder, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def test_the_window_says_it_needs_one(self):
        for platform in (None, "xcb", "wayland;xcb"):
            with self.subTest(platform=platform):
                result = self.run_without_display([TOLVANE, os.path.join(self.folder, "take.wav")], platform)
                self.assertEqual((result.returncode, result.stderr, result.stdout), (1, NO_DISPLAY, ""))

    def test_run_sh_says_it_before_it_builds(self):
        # A copy beside no build files: should it go on, it fails at once on
        # the missing scripts/deps.sh instead of building.
        scripts = os.path.join(self.folder, "copy", "scripts")
        os.makedirs(scripts)
        shutil.copy2(os.path.join(HERE, "..", "..", "scripts", "run.sh"), scripts)
        result = self.run_without_display(["bash", os.path.join(scripts, "run.sh")])
        self.assertEqual((result.returncode, result.stderr, result.stdout), (1, NO_DISPLAY, ""))
        # With a platform that needs no display it goes on to install and build.
        result = self.run_without_display(["bash", os.path.join(scripts, "run.sh")], "offscreen")
        self.assertIn("deps.sh", result.stderr)


class DesktopCase(unittest.TestCase):
    screen = (1280, 800)

    def setUp(self):
        self.desktop = Desktop(*self.screen)
        self.addCleanup(self.desktop.close)
        self.files = os.path.join(self.desktop.folder, "files")
        os.makedirs(self.files)

    def path(self, name):
        return os.path.join(self.files, name)

    def start(self, *args, scale=None):
        return Program(self.desktop, TOLVANE, args, scale)

    def dialog_with_focus(self, window):
        """The dialog that the last key opened over `window`, once it takes keys."""
        dialog = self.desktop.wait_active_not(window)
        # Keys typed before the dialog holds the input focus are lost.
        wait_for("the dialog's focus", lambda: self.desktop.run(["xdotool", "getwindowfocus"]).stdout.strip()
                 == str(dialog).encode())
        time.sleep(0.5)
        return dialog

    def choose(self, window, path):
        """In the file dialog that the last key opened: types the path and confirms it."""
        dialog = self.dialog_with_focus(window)
        self.desktop.type(path)
        # The first Return may go to the completion list that typing opened.
        for _ in range(3):
            self.desktop.keys("Return")
            try:
                wait_for("the dialog to close", lambda: self.desktop.active_window() == window, timeout=2)
                return dialog
            except AssertionError:
                pass
        raise AssertionError("the dialog did not take " + path)

    def sox_tone(self, name):
        subprocess.run(["sox", "-n", "-b", "16", "-c", "2", "-r", "44100", self.path(name),
                        "synth", "0.3", "sine", "440", "sine", "660"], check=True)
        return self.path(name)


class KeyboardTest(DesktopCase):
    """Whole conversions with the keyboard alone, checked byte for byte against
    tolvane-cli, which runs the same engine."""

    def test_both_directions(self):
        tone = self.sox_tone("tone.wav")
        expected_text = self.path("expected.txt")
        subprocess.run([CLI, "wav-to-ascii", "--quiet", tone, expected_text], check=True)
        expected_wav = self.path("expected.wav")
        subprocess.run([CLI, "int-to-wav", "--quiet", "--ignore-first-column", expected_text, expected_wav],
                       check=True)

        # "wav to ascii": F10 and Esc leave the focus where it was; INPUT,
        # OUTPUT (a name without extension) and RUN by Tab and the two Enter keys.
        program = self.start()
        d = self.desktop
        d.keys("F10", "Escape", "Tab", "Return")
        self.choose(program.window, tone)
        d.keys("Tab", "KP_Enter")
        self.choose(program.window, self.path("out"))
        d.keys("Tab", "Return")
        want = read(expected_text)
        wait_for("out.txt", lambda: os.path.exists(self.path("out.txt")) and read(self.path("out.txt")) == want)
        self.assertFalse(os.path.exists(self.path("out")))
        program.process.terminate()
        program.wait_exit()

        # Back with "ascii (integer) to wav", the files chosen through the menu
        # bar (F10), the first column ignored.
        program = self.start()
        d.keys("Down", "F10", "Return")
        self.choose(program.window, self.path("out.txt"))
        d.keys("F10", "Down", "Return")
        self.choose(program.window, self.path("back"))
        d.keys("Tab", "Tab", "Tab", "Tab", "space", "Tab", "Return")
        want = read(expected_wav)
        wait_for("back.wav", lambda: os.path.exists(self.path("back.wav")) and read(self.path("back.wav")) == want)
        # The samples are sox's own.
        self.assertEqual(want[44:], read(tone)[44:])


class AccessibilityTest(DesktopCase):
    """What a screen reader finds, before and after a file is chosen, and what
    it says of each control that Tab reaches."""

    def focus(self):
        return wait_for("the focus", lambda: focused(tree(self.desktop)))

    def tab_to(self, key="Tab"):
        """Presses `key` and returns what has the focus once it has moved."""
        before = focused(tree(self.desktop))
        self.desktop.keys(key)
        return wait_for("the focus to move", lambda: (lambda now: now if now and now != before else None)(
            focused(tree(self.desktop))))

    def test_every_control_named(self):
        program = self.start()
        before = controls(tree(self.desktop))
        print("before:", json.dumps(before, indent=None), file=sys.stderr)
        self.assertEqual(before, [
            ["push button", "RUN", "", []],
            ["push button", "INPUT", "no input file chosen", []],
            ["push button", "OUTPUT", "no output file chosen", []],
            ["label", "", "no input file chosen", []],
            ["label", "", "no output file chosen", []],
            ["progress bar", "Progress", "", []],
            ["combo box", "wav to ascii", "", ["Mode"]],
            ["label", "Mode", "", []],
            ["combo box", "44100", "", ["Frequency:"]],
            ["label", "Frequency:", "", []],
            ["check box", "Ignore first column of text file", "", []],
        ])
        tone = self.sox_tone("tone.wav")
        self.desktop.keys("Tab", "Return")
        self.choose(program.window, tone)
        after = controls(tree(self.desktop))
        print("after:", json.dumps(after, indent=None), file=sys.stderr)
        self.assertEqual(after[1], ["push button", "INPUT", "tone.wav in " + self.files, []])
        self.assertEqual(after[3], ["label", tone, "", []])
        self.assertEqual(after[4], ["label", "", "no output file chosen", []])
        self.assertEqual(before[:1] + before[2:3] + before[4:], after[:1] + after[2:3] + after[4:])

    def test_tabbing(self):
        """Tab and Shift+Tab from control to control, as a screen reader says
        each, before and after both files are chosen."""
        program = self.start()
        heard = [self.focus(), self.tab_to(), self.tab_to(), self.tab_to()]
        print("tabbing before:", json.dumps(heard), file=sys.stderr)
        # In "wav to ascii" the rate box, the check box and RUN are disabled:
        # from OUTPUT, Tab goes round to the mode box.
        self.assertEqual(heard, [
            ["combo box", "wav to ascii", ""],
            ["push button", "INPUT", "no input file chosen"],
            ["push button", "OUTPUT", "no output file chosen"],
            ["combo box", "wav to ascii", ""],
        ])
        tone = self.sox_tone("tone.wav")
        self.tab_to()
        self.desktop.keys("Return")
        self.choose(program.window, tone)
        self.tab_to()
        self.desktop.keys("Return")
        self.choose(program.window, self.path("take.txt"))
        heard = [self.focus(), self.tab_to(), self.tab_to("shift+Tab"), self.tab_to("shift+Tab")]
        print("tabbing after:", json.dumps(heard), file=sys.stderr)
        self.assertEqual(heard, [
            ["push button", "OUTPUT", "take.txt in " + self.files],
            ["push button", "RUN", ""],
            ["push button", "OUTPUT", "take.txt in " + self.files],
            ["push button", "INPUT", "tone.wav in " + self.files],
        ])


class ScreenTest(DesktopCase):
    """The window and the file dialogs inside small screens at each scale."""

    def check_screen(self):
        width, height = self.screen
        for scale in (1, 1.5, 2):
            with self.subTest(scale=scale):
                program = self.start(scale=scale)
                d = self.desktop
                geometry = d.frame_geometry(program.window)
                self.assertInside(geometry, "window at %s" % scale)
                for keys in (("Tab", "Return"), ("Tab", "Return")):  # INPUT, then OUTPUT
                    d.keys(*keys)
                    dialog = self.dialog_with_focus(program.window)
                    self.assertInside(d.frame_geometry(dialog), "dialog at %s" % scale)
                    d.keys("Escape")
                    wait_for("the dialog to close", lambda: d.active_window() == program.window)
                program.process.terminate()
                program.wait_exit()

    def assertInside(self, geometry, what):
        left, top, width, height = geometry
        self.assertGreaterEqual(left, 0, what)
        self.assertGreaterEqual(top, 0, what)
        self.assertLessEqual(left + width, self.screen[0], what)
        self.assertLessEqual(top + height, self.screen[1], what)

    def test_1280x800(self):
        self.check_screen()

    def test_1366x768(self):
        self.screen = (1366, 768)
        self.desktop.close()
        self.desktop = Desktop(*self.screen)
        self.addCleanup(self.desktop.close)
        self.check_screen()


class GivenFileTest(DesktopCase):
    """`tolvane FILE`, as a file manager's "Open with" starts it."""

    def test_started_with_a_file(self):
        tone = self.sox_tone("tone.wav")
        data = self.path("data.txt")
        with open(data, "wb") as f:
            f.write(b"1\t2\r\n3\t4\r\n")
        rows = [(tone, "wav to ascii", tone), (data, "ascii (integer) to wav", data),
                (self.path("missing.wav"), "wav to ascii", ""), (self.path("tone.flac"), "wav to ascii", "")]
        with open(self.path("tone.flac"), "wb") as f:
            f.write(b"fLaC")
        for given, mode, chosen in rows:
            with self.subTest(given=os.path.basename(given)):
                program = self.start(given)
                found = controls(tree(self.desktop))
                self.assertEqual(found[6][1], mode)
                self.assertEqual(found[3][1], chosen)
                program.process.terminate()
                program.wait_exit()


class StopTest(DesktopCase):
    """Esc, or closing the window, during a long run in each mode."""

    def long_wav(self):
        header, size = wav_header(44100 * 60 * 20)
        with open(self.path("long.wav"), "wb") as f:
            f.write(header)
            f.truncate(len(header) + size)  # twenty minutes of silence, no disk taken
        return self.path("long.wav"), self.path("cut.txt")

    def long_text(self):
        with open(self.path("long.txt"), "wb") as f:
            block = b"12345\t-2345\r\n" * 100000
            for _ in range(120):
                f.write(block)
        # An output name that shares no start with the input's, which the
        # dialog's completion would offer.
        return self.path("long.txt"), self.path("cut.wav")

    def stop(self, make, text_mode, by_close):
        for earlier in self.desktop.processes[3:]:  # a program an earlier case left
            if earlier.poll() is None:
                earlier.kill()
                earlier.wait()
        source, target = make()
        ini = os.path.join(self.desktop.folder, "program", "tolvane.ini")
        for leftover in (self.path("cut.txt"), self.path("cut.wav"), ini):
            if os.path.exists(leftover):
                os.remove(leftover)
        # The input given on the command line, as a file manager would.
        program = self.start(source)
        d = self.desktop
        d.keys("Tab", "Tab", "Return")
        self.choose(program.window, target)
        # In the text modes the rate box and the check box come before RUN.
        d.keys(*(["Tab"] * (3 if text_mode else 1)), "Return")
        try:
            wait_for("the run", lambda: os.path.exists(target), step=0.01)
        except AssertionError:
            d.screenshot("/tmp/wtest/norun.png")
            raise
        d.keys("alt+F4" if by_close else "Escape")
        box = d.wait_active("Tolvane Converter", other_than=program.window)
        names = texts(tree(d))
        d.screenshot(os.path.join(self.desktop.folder, "stopped.png"))
        d.keys("Return")
        self.assertIn("Interrupted", names)
        if by_close:
            self.assertEqual(program.wait_exit(), 0)
            self.assertEqual(os.path.getsize(os.path.join(program.folder, "tolvane.ini")), 512)
        else:
            wait_for("the window", lambda: d.active_window() == program.window)
            self.assertIsNone(program.process.poll())
            open_files = program.open_files()
            self.assertNotIn(source, open_files)
            self.assertNotIn(target, open_files)
            program.process.terminate()
            program.wait_exit()
        left = read(target)
        print("stopped by %s: %s holds %d bytes, ending %r" % ("a close" if by_close else "Esc",
              os.path.basename(target), len(left), left[-40:]), file=sys.stderr)
        return left

    def test_wav_to_text(self):
        for by_close in (False, True):
            with self.subTest(by_close=by_close):
                text = self.stop(self.long_wav, False, by_close)
                self.assertLess(len(text), 1000 * 1000 * 1000)
                self.assertTrue(text.endswith(b"\r\n"))
                last = text[text.rstrip(b"\r\n").rfind(b"\n") + 1:]
                self.assertRegex(last.decode(), r"^ ?[0-9.E+-]+\t0\t0\r\n$")

    def test_text_to_wav(self):
        for by_close in (False, True):
            with self.subTest(by_close=by_close):
                wav = self.stop(self.long_text, True, by_close)
                self.assertEqual(wav[:44], bytes(44))
                frames = wav[44:]
                self.assertEqual(len(frames) % 4, 0)
                self.assertLess(len(frames), 4 * 100000 * 120)
                self.assertEqual(frames[-4:], struct.pack("<hh", 12345, -2345))


if __name__ == "__main__":
    TOLVANE, CLI = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
