"""Runs every example of the README and the guide and compares what it shows
with what the programs print or write now:

- a transcript, an indented block of "$ COMMAND" lines each followed by what
  it prints (stdout and stderr as a terminal shows them, in order);
- an indented block of tolvane-cli commands, which succeed in silence;
- the text that "wav to ascii" writes from the frames a paragraph names;
- the tables and sentences that say which value becomes which sample, and
  which integers are read and which refused.

Each example runs in a fresh folder holding the files the examples name
(take.wav, data.txt, ...), with tolvane-cli first on the PATH. A full disk
is /dev/full behind the path the README gives it.

    check_transcripts.py TOLVANE_CLI README.md docs/guide.md
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

CLI = None
# Where a transcript writes to a place this machine lacks: the place, and what
# stands for it in the example's folder.
PLACES = {"/mnt/full/": "full/"}


def wav(channels, bits, rate, samples):
    """A canonical PCM WAV file of `samples` (frames flattened)."""
    fmt = "<%d%s" % (len(samples), "B" if bits == 8 else "h")
    data = struct.pack(fmt, *samples)
    block = channels * bits // 8
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits) +
            b"data" + struct.pack("<I", len(data)) + data)


def samples_of(path):
    """The 16-bit samples of a WAV file that tolvane-cli wrote (44-byte header)."""
    with open(path, "rb") as f:
        data = f.read()[44:]
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def make_fixtures(folder):
    """The files the examples read, by the names they give them."""
    def write(name, content):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)

    def sox(*args):
        subprocess.run(["sox", "-V1", "-n", *args], cwd=folder, check=True)

    # Three seconds of stereo: more than one 32768-byte block of samples.
    sox("-b", "16", "-c", "2", "-r", "44100", "take.wav", "synth", "3", "sine", "440", "sine", "660")
    sox("-b", "16", "-c", "2", "-r", "44100", "voice.wav", "synth", "0.5", "sine", "300", "sine", "500")
    sox("-b", "24", "-c", "2", "-r", "48000", "studio.wav", "synth", "0.1", "sine", "440", "sine", "660")
    sox("-b", "24", "-c", "2", "-r", "48000", "take24.wav", "synth", "0.1", "sine", "440", "sine", "660")
    write("data.txt", b"".join(b"%d.5\r\n" % i for i in range(11)) + b"1,5\r\n")
    write("take.txt", b"0.0 100 -100\r\n0.1 200 -200\r\n")
    write("sheet.csv", b"left,right\r\n12,-7\r\n30,-15\r\n")
    write("loud.txt", b"0\r\n40000\r\n-40000\r\n70000\r\n")
    write("tone.txt", b"".join(b"%d\r\n" % v for v in (0, 10000, -10000, 32767)))
    run(["tolvane-cli", "wav-to-ascii", "voice.wav", "voice.txt"], folder)
    run(["tolvane-cli", "wav-to-ascii", "--native", "take24.wav", "take24.txt"], folder)
    os.makedirs(os.path.join(folder, "full"))
    os.symlink("/dev/full", os.path.join(folder, "full", "take.txt"))


def run(command, folder):
    """Runs a command line (a string for bash, or a list) in `folder`: its
    status and what it printed, stdout and stderr together."""
    env = dict(os.environ, PATH=os.path.dirname(CLI) + os.pathsep + os.environ["PATH"])
    if isinstance(command, str):
        command = ["bash", "-c", command]
    result = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return result.returncode, result.stdout.decode()


def indented_blocks(lines):
    """Each block of lines indented by four blanks outside fenced code, with
    its line number, the indent taken off."""
    block, start, fenced = [], 0, False
    for number, line in enumerate(lines + [""], 1):
        if line.startswith("```"):
            fenced = not fenced
        if not fenced and line.startswith("    "):
            if not block:
                start = number
            block.append(line[4:])
        elif block and line.strip() == "" and not fenced:
            yield start, block
            block = []
        elif block:
            block = []


def transcripts(lines):
    """Each "$ COMMAND" of a transcript block, continuation lines joined, with
    the lines shown after it."""
    for start, block in indented_blocks(lines):
        if block[0].startswith("$ "):
            entries = []
            for line in block:
                if line.startswith("$ "):
                    entries.append([start, line[2:], []])
                elif entries[-1][1].endswith("\\"):
                    entries[-1][1] += "\n" + line
                else:
                    entries[-1][2].append(line)
                start += 1
            for entry in entries:
                yield entry
        elif all(line.startswith("tolvane-cli ") and "[" not in line for line in block):
            for offset, line in enumerate(block):
                yield [start + offset, line, []]


def check_transcript(folder, command, shown):
    for place, stand_in in PLACES.items():
        command = command.replace(place, stand_in)
    status, printed = run(command, folder)
    for place, stand_in in PLACES.items():
        printed = printed.replace(stand_in, place)
    if shown == [] and status != 0:
        return "exit status %d, printed:\n%s" % (status, printed)
    if printed.splitlines() != shown:
        return "printed:\n%s\nwhere the example shows:\n%s" % (printed, "\n".join(shown))
    return None


def check_text_format(folder, text):
    """The fenced block of "→" and "␍␊" is what wav-to-ascii writes from the
    frames and rate the paragraph before it names."""
    found = re.search(r"([0-9]+)-bit (mono|stereo) file at ([0-9]+) Hz\s+whose first frames are ((?:.|\n)*?):\n\n```\n"
                      r"((?:.*␍␊\n)+)```", text)
    if not found:
        return "no example of the text format found"
    bits, layout, rate, frames, shown = found.groups()
    channels = 2 if layout == "stereo" else 1
    values = [int(v) for v in re.findall(r"-?[0-9]+", frames)]
    with open(os.path.join(folder, "frames.wav"), "wb") as f:
        f.write(wav(channels, int(bits), int(rate), values))
    status, printed = run(["tolvane-cli", "wav-to-ascii", "frames.wav", "frames.txt"], folder)
    with open(os.path.join(folder, "frames.txt"), "rb") as f:
        written = f.read().decode().replace("\t", "→").replace("\r\n", "␍␊\n")
    if status != 0 or written != shown:
        return "wav-to-ascii wrote:\n%s%s\nwhere the guide shows:\n%s" % (printed, written, shown)
    return None


def table_rows(text, first_heading, second_heading):
    """The cells after the headings of a two-row table: | HEADING | a | b |."""
    def row(heading):
        found = re.search(r"^\| %s \|(.*)\|$" % re.escape(heading), text, re.M)
        return [cell.strip() for cell in found.group(1).split("|")] if found else None
    return row(first_heading), row(second_heading)


def check_values(folder, mode, given, expected):
    """int-to-wav and float-to-wav: each value of `given` becomes the sample
    of `expected`. wav-to-ascii: each 8-bit sample of `given` is written as
    the value of `expected`."""
    if mode == "wav-to-ascii":
        with open(os.path.join(folder, "values.wav"), "wb") as f:
            f.write(wav(1, 8, 8000, [int(v) for v in given]))
        status, printed = run(["tolvane-cli", mode, "values.wav", "values.txt"], folder)
        with open(os.path.join(folder, "values.txt")) as f:
            got = [line.split("\t")[1].strip() for line in f]
    else:
        with open(os.path.join(folder, "values.txt"), "w") as f:
            f.write("\n".join(given) + "\n")
        status, printed = run(["tolvane-cli", mode, "--quiet", "values.txt", "values.wav"], folder)
        got = [str(v) for v in samples_of(os.path.join(folder, "values.wav"))] if status == 0 else []
    if status != 0 or got != expected:
        return "%s of %s gave %s%s, where the guide shows %s" % (mode, given, printed, got, expected)
    return None


def check_refused(folder, token):
    """int-to-wav refuses `token` as no number."""
    with open(os.path.join(folder, "values.txt"), "w") as f:
        f.write(token + "\n")
    status, printed = run(["tolvane-cli", "int-to-wav", "values.txt", "values.wav"], folder)
    if status != 1 or "'%s' is not a number" % token not in printed:
        return "int-to-wav of %s: exit status %d, printed:\n%s" % (token, status, printed)
    return None


def main():
    global CLI
    CLI = os.path.abspath(sys.argv[1])
    checks = []
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        name = os.path.basename(path)
        for line, command, shown in transcripts(text.splitlines()):
            checks.append(("%s:%d: %s" % (name, line, command.splitlines()[0]),
                           lambda folder, c=command, s=shown: check_transcript(folder, c, s)))
        if "␍␊" in text:
            checks.append(("%s: the text format's example" % name, lambda folder, t=text: check_text_format(folder, t)))
        tables = [("wav-to-ascii", "8-bit sample", "value written"),
                  ("float-to-wav", "value in the text", "sample written")]
        for mode, first, second in tables:
            given, expected = table_rows(text, first, second)
            if given:
                checks.append(("%s: the table of '%s'" % (name, first),
                               lambda folder, m=mode, g=given, e=expected: check_values(folder, m, g, e)))
        wraps = re.search(r"wraps around, keeping its lowest 16 bits[^.]*\.((?:[^.]|\.\d)*)\.", text)
        if wraps:
            pairs = re.findall(r"(-?[0-9]+) becomes (-?[0-9]+)", wraps.group(1))
            checks.append(("%s: the values that wrap" % name,
                           lambda folder, p=pairs: check_values(folder, "int-to-wav", [a for a, _ in p],
                                                                [b for _, b in p])))
        integers = re.search(r"^- \*\*Integers\*\*(.*(?:\n  .*)+)", text, re.M)
        if integers:
            said = integers.group(1).replace("\n  ", " ")
            pairs = re.findall(r"`([^`]+)` is (-?[0-9]+)", said)
            checks.append(("%s: the integers read" % name,
                           lambda folder, p=pairs: check_values(folder, "int-to-wav", [a for a, _ in p],
                                                                [b for _, b in p])))
            refused = re.search(r"((?:`[^`]+`(?:, | and ))*`[^`]+`) are not numbers", said)
            for token in re.findall(r"`([^`]+)`", refused.group(1)) if refused else []:
                checks.append(("%s: %s is refused" % (name, token),
                               lambda folder, t=token: check_refused(folder, t)))
    failed = 0
    for title, check in checks:
        folder = tempfile.mkdtemp(prefix="tolvane-transcript-")
        try:
            make_fixtures(folder)
            problem = check(folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        print(("ok    " if problem is None else "FAIL  ") + title)
        if problem is not None:
            failed += 1
            print("      " + problem.replace("\n", "\n      "))
    print("transcripts: %d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed or not checks else 0


if __name__ == "__main__":
    sys.exit(main())
