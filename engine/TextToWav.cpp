#include "engine/TextToWav.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine/ColumnRate.h"
#include "engine/ConverterState.h"
#include "engine/FailureDetail.h"
#include "engine/FirstLine.h"
#include "engine/Messages.h"
#include "engine/RunNotes.h"
#include "engine/SampleTextReader.h"
#include "engine/ShortFrameWorkers.h"
#include "engine/WavFormat.h"

namespace engine {

namespace {

constexpr int64_t ProgressBlock = 128;

// The mode of the run under way, for the failure of a stop.
ConversionMode Running = IntTextToWav;

// The bar shows the share of the text consumed, counted in whole blocks of 128
// bytes as if the text came in such blocks: the block holding the end of the
// frame just written counts as fetched. The text's size is asked once, at the
// first refresh, and kept in `size` (negative until then): a system call
// every 256 frames cost more than the bar is worth.
void RefreshProgress(int64_t& size) {
  auto& text = ConverterState.SampleTextFile;
  if (text.IsStream()) return;  // its size is known only at its end
  if (size < 0) size = text.Size();
  const auto consumed = static_cast<int64_t>(text.Consumed());
  int64_t fetched = (consumed + ProgressBlock - 1) / ProgressBlock * ProgressBlock;
  if (fetched > size) fetched = size;
  const int64_t whole_blocks = size / ProgressBlock;
  if (whole_blocks <= 0) return;
  const double share = 100.0 * static_cast<double>(fetched / ProgressBlock) / static_cast<double>(whole_blocks);
  View().SetProgressPosition(static_cast<int>(std::nearbyint(share)));
}

// Writes out the frames the buffer holds. If the device takes only part of
// them, the file is cut back to the placeholder and the whole frames it took,
// and the write's failure is returned; no error is pending afterwards.
rtl::IoFailure FlushFrames(int frame_bytes) {
  auto& wav = ConverterState.WavFile;
  wav.Flush();
  rtl::IoFailure failed = rtl::TakeIoFailure();
  if (!failed) return failed;
  const int64_t size = wav.Size();
  if (TakeIoError() == 0 && size > WavHeaderSize) {
    const int64_t whole = WavHeaderSize + (size - WavHeaderSize) / frame_bytes * frame_bytes;
    if (whole != size) wav.Truncate(whole);
  }
  TakeIoError();
  return failed;
}

// Every failure ends here: the message, then the text input closed, then the
// WAV output (which may not be open yet).
void ExitWith(const std::string& message, const Failure& failure) {
  ShowWarning(message, failure);
  CloseTextFile();
  CloseWavFile();
}

// Any failure after a stop, such as a read of a stalled input that gave up, is
// the stop's.
bool Stopping() { return View().StopRequested(); }

void InterruptExit() { ExitWith(MsgInterrupted, Interrupted{Running, ConverterState.OutputPath}); }

void DiskErrorExit(const rtl::IoFailure& io) {
  if (GaveUpForStop(io) || Stopping()) return InterruptExit();
  ExitWith(MsgDiskError, FailureOf(io));
}

// A failure noticed while reading: the frames written so far go out first, and
// a failure of that write is the one reported.
void FailureExit(const std::string& message, const Failure& failure, int frame_bytes) {
  if (const rtl::IoFailure flush = FlushFrames(frame_bytes)) return DiskErrorExit(flush);
  if (Stopping()) return InterruptExit();
  ExitWith(message, failure);
}

// What a failed read of a value found: the value that does not convert, or the
// failure of the file.
Failure ReadFailure(const rtl::IoFailure& io, bool first_column) {
  if (io.code != rtl::InvalidNumber) return FailureOf(io);
  BadValue bad = TakeBadValue();
  bad.first_column = first_column;
  bad.path = ConverterState.InputPath;
  return bad;
}

int32_t ReadValue(ConversionMode mode) {
  if (mode == IntTextToWav) return ReadIntegerField();
  return RoundRealToInt32(ReadRealField());
}

// The physical line of the value just read.
uint64_t LineOfValue() { return ConverterState.SampleTextFile.LineOfLastConsumed(); }

void PutSample(uint8_t* out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(bits);
  out[1] = static_cast<uint8_t>(bits >> 8);
}

// The samples of `frames` found ahead, at `out`: their size in bytes.
size_t PutSamples(std::span<const ShortFrame> frames, int channels, uint8_t* out) {
  uint8_t* const start = out;
  for (const ShortFrame& frame : frames) {
    PutSample(out, frame.values[0]);
    if (channels == 2) PutSample(out + 2, frame.values[1]);
    out += 2 * channels;
  }
  return static_cast<size_t>(out - start);
}

// Line 1 refused for `why`.
RefusedFirstLine RefusedLineOne(RefusedFirstLine::Why why) {
  auto& state = ConverterState;
  RefusedFirstLine refused;
  refused.why = why;
  refused.text = state.LineText;
  refused.length = state.LineText.size();
  refused.file_empty = state.SampleTextFile.Size() == 0;
  TakeIoError();
  refused.path = state.InputPath;
  return refused;
}

// Everything after the input has been opened; every path closes both files.
void ConvertBody(ConversionMode mode) {
  auto& state = ConverterState;
  ReadFirstLine();
  std::string rejection;
  RefusedFirstLine::Why why = RefusedFirstLine::TooLong;
  RunNotes notes;
  notes.line_one.values = CountValues(state.LineText);
  notes.line_one.first_column_set_aside = state.IgnoreFirstColumn;
  const int channels = AnalyseFirstLine(state.LineText, state.IgnoreFirstColumn, rejection, why);
  if (channels == 0) return ExitWith(rejection, RefusedLineOne(why));
  notes.line_one.channels = channels;

  // Line 1 is read again, now as values; from a stream, as it was kept.
  state.SampleTextFile.ReadFromStart();
  TakeIoError();  // a failed reopen shows at the first read
  SkipByteOrderMark();
  View().SetBusyCursor(mode);
  FillHeaderBuffer(state.HeaderBuffer, channels, state.SampleRate);
  state.WavFile.SetWriteBuffer(0);
  state.WavFile.Assign(state.OutputPath);
  state.WavFile.Create();
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) return DiskErrorExit(io);
  if (state.WavFile.IsStream()) return ExitWith(MsgDiskError, OutputCannotSeek{state.OutputPath});
  WritePlaceholder();
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) return DiskErrorExit(io);

  // Frames collect in the file's buffer and go out in whole buffers, flushed
  // here and never by the file itself, so that a failing device is met at a
  // point where the file can be cut back to whole frames.
  const int frame_bytes = 2 * channels;
  size_t frames_per_flush = RunSettings.WavOutputBufferSize / static_cast<size_t>(frame_bytes);
  if (frames_per_flush == 0) frames_per_flush = 1;
  state.WavFile.SetWriteBuffer(frames_per_flush * static_cast<size_t>(frame_bytes));
  size_t frames_buffered = 0;
  int64_t file_size = WavHeaderSize;

  ColumnRate told;
  ShortFrameReader read_short_frame = ShortFrameReaderFor(channels, state.IgnoreFirstColumn, mode == IntTextToWav);
  // The times of the first column are kept for the rate: every frame token by token.
  if (RunSettings.RateFromText) read_short_frame = [](int32_t*) { return false; };
  // The common frames found ahead on other cores, in a file with a name.
  std::optional<ShortFrameWorkers> workers;
  if (RunSettings.ParseThreads > 1 && !RunSettings.RateFromText && !state.SampleTextFile.IsStream()) {
    workers.emplace(read_short_frame, ShortFrameFinderFor(channels, state.IgnoreFirstColumn, mode == IntTextToWav),
                    RunSettings.ParseThreads);
    if (workers->Workers() == 0) workers.reset();
  }
  int64_t text_size = -1;  // for the progress
  uint32_t FrameCounter = 0;
  for (;;) {
    size_t taken = 1;  // frames this round
    // A run of frames found ahead, taken at once, each asked to stop before it
    // as below. It ends before any frame that does more than be written, or
    // with it: the one that fills the buffer, or shows progress, or would pass
    // the size limit.
    std::span<const ShortFrame> run;
    if (workers) {
      const auto room = static_cast<uint64_t>(std::max<int64_t>(RunSettings.MaxWavFileSize - file_size, 0)) /
                        static_cast<uint64_t>(frame_bytes);
      run = workers->FramesAtHand(
          std::min({frames_per_flush - frames_buffered, size_t{(128 - FrameCounter) & 0xFF} + 1, room}));
    }
    if (!run.empty()) {
      taken = View().FramesBeforeStop(run.size());
      if (taken > 0) {
        uint8_t samples[256 * 4];  // a run stops at the next progress, within 256 frames
        const size_t bytes = PutSamples(run.first(taken), channels, samples);
        workers->TakeFrames(taken);
        state.WavFile.Write(samples, bytes);
        if (const rtl::IoFailure io = rtl::TakeIoFailure()) return FailureExit(MsgDiskError, FailureOf(io), frame_bytes);
        file_size += static_cast<int64_t>(bytes);
      }
      if (taken < run.size()) return FailureExit(MsgInterrupted, Interrupted{mode, state.OutputPath}, frame_bytes);
    } else {
      // Stopped between frames: the output keeps its zero placeholder and whole frames.
      if (View().StopRequested()) {
        return FailureExit(MsgInterrupted, Interrupted{mode, state.OutputPath}, frame_bytes);
      }
      // The common frame at once; any other, and one that fails, token by token.
      int32_t* const values = state.FrameValues.data();
      if (!(workers ? workers->ReadShortFrame(values) : read_short_frame(values))) {
        if (state.IgnoreFirstColumn) {
          if (RunSettings.RateFromText) {
            told.Note(ReadRealField(), LineOfValue);
          } else {
            SkipFirstColumnField();
          }
          if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
            return FailureExit(InvalidFirstColumn(mode == IntTextToWav, uint64_t{FrameCounter} + 1),
                               ReadFailure(io, true), frame_bytes);
          }
        }
        state.FrameValues[0] = ReadValue(mode);
        if (Wraps::Outside(state.FrameValues[0])) notes.wraps.Note(state.FrameValues[0], LineOfValue);
        if (channels == 2) {
          if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
            return FailureExit(MsgDiskError, ReadFailure(io, false), frame_bytes);
          }
          state.FrameValues[1] = ReadValue(mode);
          if (Wraps::Outside(state.FrameValues[1])) notes.wraps.Note(state.FrameValues[1], LineOfValue);
        }
        SkipToNextLine();
        if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
          return FailureExit(MsgDiskError, ReadFailure(io, false), frame_bytes);
        }
      }

      if (file_size + frame_bytes > RunSettings.MaxWavFileSize) {
        return FailureExit(MsgTooManySamples, TooManySamples{RunSettings.MaxWavFileSize, state.OutputPath},
                           frame_bytes);
      }
      uint8_t frame[4];
      PutSample(frame, state.FrameValues[0]);
      PutSample(frame + 2, state.FrameValues[1]);
      // Of a size known here, the copy into the buffer is a move of one word.
      if (frame_bytes == 4) state.WavFile.Write(frame, 4);
      else state.WavFile.Write(frame, 2);
      if (const rtl::IoFailure io = rtl::TakeIoFailure()) return FailureExit(MsgDiskError, FailureOf(io), frame_bytes);
      file_size += frame_bytes;
    }

    frames_buffered += taken;
    if (frames_buffered == frames_per_flush) {
      if (const rtl::IoFailure io = FlushFrames(frame_bytes)) return DiskErrorExit(io);
      frames_buffered = 0;
    }
    FrameCounter += static_cast<uint32_t>(taken);
    if (((FrameCounter - 1) & 0xFF) == 128) RefreshProgress(text_size);
    if (workers ? workers->AtEndOfText() : AtEndOfText()) break;
  }

  if (const rtl::IoFailure io = FlushFrames(frame_bytes)) return DiskErrorExit(io);
  if (RunSettings.RateFromText) {
    // Known only now, as the header is written: the frames went out under a zero one.
    int32_t rate = 0;
    RateNotTold refused;
    if (!told.Tell(rate, refused)) {
      refused.path = state.InputPath;
      return ExitWith(MsgRateNotTold, refused);
    }
    FillHeaderBuffer(state.HeaderBuffer, channels, rate);
  }
  CloseTextFile();
  // A header that cannot be rewritten leaves no valid WAV file: that is a failure.
  if (const rtl::IoFailure io = WriteFinalHeader()) return ShowWarning(MsgDiskError, FailureOf(io));
  View().ShowNotes(notes);
}

void ConvertTextToWav(ConversionMode mode) {
  Running = mode;
  View().OpeningSequence(mode);
  if (FirstChecksPass(mode)) {
    ConvertBody(mode);
    ConverterState.WavFile.SetWriteBuffer(0);  // the file is closed: this only frees the buffer
  }
  View().ClosingSequence();
}

}  // namespace

void ConvertIntTextToWav() { ConvertTextToWav(IntTextToWav); }

void ConvertFloatTextToWav() { ConvertTextToWav(FloatTextToWav); }

}  // namespace engine
