"""python3-soundfile beside "wav-to-ascii --native", for the tests.

  soundfile_reading.py WAV TEXT
    holds the text against soundfile's reading of the WAV file, sample for
    sample: integers at the file's own resolution (8-bit, A-law and mu-law on
    the 16-bit scale), floats bit for bit, every NaN alike. Exit status 0 when
    they agree; else the first difference is printed and the status is 1.
  soundfile_reading.py write WAV FORMAT SUBTYPE CHANNELS
    writes 5000 frames of random samples through soundfile (FORMAT WAV, WAVEX
    or RF64), the extremes of the subtype among them: the largest and smallest
    integers; NaN, infinities, -0, the largest, the smallest normal and
    subnormal floats.
"""
import sys

import numpy as np
import soundfile

# soundfile gives integers at the top of 32 bits: shifted down by this much.
SHIFTS = {"PCM_U8": 16, "PCM_S8": 16, "PCM_16": 16, "PCM_24": 8, "PCM_32": 0, "ULAW": 16, "ALAW": 16}


def main(wav, text_path):
    subtype = soundfile.info(wav).subtype
    with open(text_path, "rb") as text:
        lines = text.read().decode("ascii").split("\r\n")
    if lines[-1] != "":
        print("the text does not end with a line end")
        return 1
    rows = [line.split("\t")[1:] for line in lines[:-1]]
    if subtype in ("FLOAT", "DOUBLE"):
        kind = np.float32 if subtype == "FLOAT" else np.float64
        read, _ = soundfile.read(wav, dtype=kind.__name__, always_2d=True)
        written = np.array([[kind(value) for value in row] for row in rows], dtype=kind).reshape(-1, read.shape[1])
        same = (written == read) | (np.isnan(written) & np.isnan(read))
        # -0 is not 0: the sign bit too.
        same &= (np.signbit(written) == np.signbit(read)) | np.isnan(read)
    else:
        read, _ = soundfile.read(wav, dtype="int32", always_2d=True)
        read = read >> SHIFTS[subtype]
        written = np.array([[int(value) for value in row] for row in rows], dtype=np.int64).reshape(-1, read.shape[1])
        same = written == read
    if written.shape != read.shape:
        print(f"{written.shape[0]} frames written, {read.shape[0]} read by soundfile")
        return 1
    if not same.all():
        frame, channel = np.argwhere(~same)[0]
        print(f"{subtype}: frame {frame} channel {channel}: {rows[frame][channel]} written, {read[frame, channel]!r} read")
        return 1
    return 0


def write(wav, file_format, subtype, channels):
    rng = np.random.default_rng(33)
    frames = 5000
    if subtype in ("FLOAT", "DOUBLE"):
        kind = np.float32 if subtype == "FLOAT" else np.float64
        data = rng.standard_normal((frames, channels)).astype(kind)
        info = np.finfo(kind)
        extremes = [np.nan, np.inf, -np.inf, -0.0, info.max, -info.max, info.tiny, info.smallest_subnormal]
        data[: len(extremes), 0] = extremes
    else:
        data = rng.integers(-(2**31), 2**31, (frames, channels), dtype=np.int32)
        data[:2, 0] = [-(2**31), 2**31 - 1]
    soundfile.write(wav, data, 48000, format=file_format, subtype=subtype)
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "write":
        sys.exit(write(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])))
    sys.exit(main(sys.argv[1], sys.argv[2]))
