"""A WAV file's samples as the text that "wav-to-ascii --native" writes, by
python3-soundfile's reading, for the tests of the way back.

  native_text.py WAV TEXT
    one line per frame: the time in seconds, then each channel's value, tab
    between, CR LF after: integers at the file's own resolution (8-bit on the
    16-bit scale), floats in the shortest decimal that reads back to the same
    float of the file's width (nan, inf, -inf).
"""
import sys

import numpy as np
import soundfile

# soundfile gives integers at the top of 32 bits: shifted down by this much.
SHIFTS = {"PCM_U8": 16, "PCM_S8": 16, "PCM_16": 16, "PCM_24": 8, "PCM_32": 0}


def main(wav, text_path):
    info = soundfile.info(wav)
    if info.subtype in ("FLOAT", "DOUBLE"):
        kind = np.float32 if info.subtype == "FLOAT" else np.float64
        read, _ = soundfile.read(wav, dtype=kind.__name__, always_2d=True)
        # numpy's repr of a float of either width is its shortest decimal.
        rows = [[repr(kind(value)) for value in frame] for frame in read]
        rows = [[value.replace("np.float32(", "").replace("np.float64(", "").rstrip(")") for value in frame]
                for frame in rows]
    else:
        read, _ = soundfile.read(wav, dtype="int32", always_2d=True)
        rows = [[str(value) for value in frame] for frame in read >> SHIFTS[info.subtype]]
    rate = info.samplerate
    with open(text_path, "w", newline="") as text:
        for number, frame in enumerate(rows):
            text.write(f" {number / rate:.14E}\t" + "\t".join(frame) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
