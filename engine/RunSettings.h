// The settings of the runs: fixed for the program's life by the front end that
// starts it (tolvane-cli's options, the window's defaults), lowered or turned
// off by the tests. Apart from ConverterState, which is what the system is
// doing; a setting is never changed by a run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/LineForm.h"
#include "engine/TableForm.h"

namespace engine {

// The largest output file a text mode may make, in bytes. The header's RIFF size
// (file size - 8) and data size (file size - 44) are 32-bit fields; keeping the
// file itself within 2^32 - 1 bytes keeps both, and a reader's "RIFF size + 8",
// exact.
constexpr int64_t DefaultMaxWavFileSize = 0xFFFFFFFF;
constexpr size_t DefaultWavOutputBufferSize = 1 << 20;
constexpr size_t DefaultTextOutputBufferSize = 512 << 10;

// One per core the process may run on, at most four. Each direction is bound
// by its run's own thread (the reads and the frames taken, or the writes) once
// it has three helpers; more only cost their starts and their wakes. On one
// core, 1: no worker, which there could only take turns with the run's thread.
int DefaultFormatThreads();

struct TRunSettings {
  // A frame that would make a text mode's output pass this many bytes ends the
  // run with "Too many samples for one WAV file".
  int64_t MaxWavFileSize = DefaultMaxWavFileSize;
  // The text modes collect this many bytes of frames (whole frames, at least
  // one) before they go to the file.
  size_t WavOutputBufferSize = DefaultWavOutputBufferSize;
  // "wav to ascii" collects up to this many characters of lines, and no more
  // than a chunk makes, before they go to the file: a chunk's lines go out at
  // each chunk in one write where they fit, and a file system takes a few large
  // writes for less than many small ones.
  size_t TextOutputBufferSize = DefaultTextOutputBufferSize;
  // Whether the window loads and saves the remembered-folders file.
  bool RememberFolders = true;
  // "wav to ascii" refuses more than 256 MB of samples and reads the data size
  // as signed; off, any size a 32-bit field can describe is taken
  // (tolvane-cli --no-size-limit).
  bool LimitDataSize = true;
  // "wav to ascii" reads every PCM and float WAV file exactly, also RF64:
  // wider samples at their own resolution, float, A-law and mu-law, up to
  // MaxNativeChannels channels (tolvane-cli --native). Off, it reads what the
  // window reads.
  bool Native = false;
  // A text mode's WAV output that cannot go back to its start (standard
  // output, a pipe, FIFO or socket) is written with its sizes marked unknown,
  // 0xFFFFFFFF, as ffmpeg writes into a pipe (tolvane-cli); off, it is
  // refused, as the window's runs refuse it. A terminal is always refused.
  bool WavIntoStreams = false;
  // With Native, the text modes read line 1 whole and take as many channels
  // as it has values, and write samples of WavBits bits (8, 16, 24 or 32), or
  // IEEE float of 32 or 64 bits with WavFloats (tolvane-cli --native --bits
  // --float).
  int WavBits = 16;
  bool WavFloats = false;
  // The text modes take the rate of the WAV file from the first column, set
  // aside, instead of ConverterState.SampleRate (tolvane-cli --rate from-text).
  bool RateFromText = false;
  // "ascii (floating point) to wav" multiplies each real by this in extended
  // precision before it is rounded (tolvane-cli --scale), so that a text on a
  // +-1 scale comes back at 16 bits.
  double Scale = 1;
  // The text modes make a value outside -32768..32767 the nearest end of that
  // range instead of keeping its low 16 bits (tolvane-cli --clip).
  bool Clip = false;
  // The text modes read the text as a table, its form found from its first
  // lines (tolvane-cli --table, --separator, --decimal-comma).
  TableChoice Table;
  // "wav to ascii" writes a table for spreadsheets instead of the window's
  // lines (tolvane-cli wav-to-ascii --table csv|csv-semicolon).
  LineForm TextForm = LineForm::Plain;
  // The threads that format the lines of "wav to ascii"; 1 formats them on the
  // run's own thread as they are written.
  int FormatThreads = DefaultFormatThreads();
  // The threads that read the frames of a text mode's input, the run's own
  // among them: the others read ahead of the run. 1 reads them all on the
  // run's own thread as they come. A stream, read once and maybe slowly, is
  // always read on the run's thread.
  int ParseThreads = DefaultFormatThreads();
};

extern TRunSettings RunSettings;

}  // namespace engine
