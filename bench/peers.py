#!/usr/bin/env python3
"""The numpy and pandas ways of doing what each Tolvane mode does, for bench/floor.sh.

  peers.py savetxt  IN.wav OUT.txt    numpy: one line per frame, the time (%.14E) and each value (%d)
  peers.py to_csv   IN.wav OUT.txt    pandas: the same columns, tab-separated
  peers.py loadtxt  int|float RATE IN.txt OUT.wav   numpy: every column but the first, to 16-bit samples
  peers.py read_csv int|float RATE IN.txt OUT.wav   pandas: the same

A reader takes the integer values as they are and rounds the real ones, as the
matching Tolvane mode does; it splits at any run of blanks, so it reads
Tolvane's text (tabs, CR LF) and savetxt's (spaces) alike.
"""
import sys

import numpy as np
import scipy.io.wavfile


def frames(path):
    rate, samples = scipy.io.wavfile.read(path)
    if samples.ndim == 1:
        samples = samples[:, None]
    if samples.dtype == np.uint8:
        samples = (samples.astype(np.int32) - 128) * 256
    times = np.arange(len(samples)) / rate
    return times, samples


def to_samples(values, kind):
    if kind == 'float':
        values = np.rint(values)
    return np.clip(values, -32768, 32767).astype(np.int16)


def main(argv):
    tool = argv[1]
    if tool in ('savetxt', 'to_csv'):
        source, target = argv[2:4]
        times, samples = frames(source)
        if tool == 'savetxt':
            np.savetxt(target, np.column_stack([times, samples]),
                       fmt=['%.14E'] + ['%d'] * samples.shape[1])
        else:
            import pandas as pd
            table = pd.DataFrame(samples)
            table.insert(0, 'time', times)
            table.to_csv(target, sep='\t', header=False, index=False)
        return
    kind, rate, source, target = argv[2], int(argv[3]), argv[4], argv[5]
    dtype = np.int64 if kind == 'int' else np.float64
    if tool == 'loadtxt':
        with open(source) as text:
            columns = len(text.readline().split())
        values = np.loadtxt(source, dtype=dtype, usecols=range(1, columns), ndmin=2)
    else:
        import pandas as pd
        table = pd.read_csv(source, sep=r'\s+', header=None, engine='c')
        values = table.iloc[:, 1:].to_numpy(dtype=dtype)
    samples = to_samples(values, kind)
    scipy.io.wavfile.write(target, rate, samples if samples.shape[1] > 1 else samples[:, 0])


if __name__ == '__main__':
    main(sys.argv)
