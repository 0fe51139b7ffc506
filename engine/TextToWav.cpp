#include "engine/TextToWav.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine/ColumnRate.h"
#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "engine/RunNotes.h"
#include "engine/WavFormat.h"
#include "engine/text/FirstLine.h"
#include "engine/text/FrameSource.h"
#include "engine/text/Lexis.h"
#include "engine/text/TableMet.h"
#include "engine/text/TableSource.h"
#include "engine/text/TableText.h"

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

// The output under way: its form, and the first byte after its placeholder.
WavOutputForm Output;

// Writes out the frames the buffer holds. If the device takes only part of
// them, the file is cut back to the placeholder and the whole frames it took,
// and the write's failure is returned; no error is pending afterwards.
rtl::IoFailure FlushFrames(int frame_bytes) {
  auto& wav = ConverterState.WavFile;
  wav.Flush();
  rtl::IoFailure failed = rtl::TakeIoFailure();
  if (!failed) return failed;
  const int64_t size = wav.Size();
  const int64_t header_size = Output.HeaderSize();
  if (TakeIoError() == 0 && size > header_size) {
    const int64_t whole = header_size + (size - header_size) / frame_bytes * frame_bytes;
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

// A stop before the output was open; `create` is its create's failure, if
// it came to that. Out of line: it is rare, and the frame loop's code is not
// to grow around it.
[[gnu::noinline, gnu::cold]] void StoppedBeforeOutputExit(const rtl::IoFailure& create = {}) {
  ExitWith(MsgInterrupted, StoppedBeforeOutput(Running, ConverterState.OutputPath, create));
}

// Whether line 1's read gave up for a stop, and then the run has ended. (Any
// other failure of the read is met again at the frames.)
[[gnu::noinline]] bool StoppedInLineOne() {
  if (!GaveUpForStop(rtl::TakeIoFailure())) return false;
  StoppedBeforeOutputExit();
  return true;
}

void DiskErrorExit(const rtl::IoFailure& io) {
  // A create that failed made no output: the stop came before it.
  if (GaveUpForStop(io) || Stopping()) return io.op == rtl::IoOp::Create ? StoppedBeforeOutputExit(io) : InterruptExit();
  ExitWith(MsgDiskError, FailureOf(io));
}

// A failure noticed while reading: the frames written so far go out first, and
// a failure of that write is the one reported.
void FailureExit(const std::string& message, const Failure& failure, int frame_bytes) {
  if (const rtl::IoFailure flush = FlushFrames(frame_bytes)) return DiskErrorExit(flush);
  if (Stopping()) return InterruptExit();
  ExitWith(message, failure);
}

void PutSample(uint8_t* out, int32_t value) { PutLe16(out, static_cast<uint16_t>(value)); }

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

// The bar is refreshed every 256 frames, first after the 129th.
struct ProgressCadence {
  static constexpr uint32_t Every = 256;
  static constexpr uint32_t First = 129;
  // Whether the bar is due after `frames` frames.
  static bool Due(uint32_t frames) { return (frames - 1) % Every == First - 1; }
  // The frames after `frames` through the next at which it is due.
  static size_t ToNext(uint32_t frames) { return (First - 1 - frames) % Every + 1; }
};

// The bytes of the samples of a run of frames found ahead of a form the
// window does not write, put out at once: at least 16 frames of the widest.
constexpr size_t WideRunBytes = 4096;
// The values of a run of them read at once on the run's thread: at least 32
// frames of the most channels.
constexpr size_t WideRunValues = 1024;

// Of `frames` frames of `frame_bytes` each, those that an output of
// `file_size` bytes takes before it passes `most`.
size_t RunFrames(size_t frames, int64_t file_size, int64_t most, int frame_bytes) {
  if (file_size + static_cast<int64_t>(frames) * frame_bytes <= most) return frames;
  return static_cast<size_t>(std::max<int64_t>(most - file_size, 0) / frame_bytes);
}

// The frames of a stream in the output's buffer: they go out when the buffer
// is full, and also whenever the reader may wait for more, so that the output
// grows as the text comes. The run asks after every frame of a stream, only
// when the buffer is full for a file.
struct StreamFrames {
  size_t most = 0;  // the buffer's frames; 0: the text is a file
  size_t held = 0;

  // Whether the frames stay in the buffer a while longer: it has room, and
  // the unread text holds a line end, so the next frame's read need not
  // refill the buffer, which for a stream may wait.
  [[gnu::noinline]] bool StayIn(const rtl::TextFile& text) {
    if (most == 0 || ++held == most) return false;
    const unsigned char* const start = text.Unread();
    const unsigned char* const end = start + text.UnreadCount();
    return std::find_if(start, end, BeginsLineEnd) != end;
  }
};

// The text's first lines, for a refusal that names the table they are (see
// HeldTextStart): none where the text is read as a table; of a file, read
// again once a refusal asks.
std::string TextStart;
bool TextStartReadAgain = false;

// The run as tolvane-cli would be given it.
RunCommand RunOf(ConversionMode mode) {
  const auto& state = ConverterState;
  RunCommand run;
  run.mode = mode;
  run.input = state.InputPath;
  run.output = state.OutputPath;
  // The window's rate is always chosen; tolvane-cli's where --rate was given.
  if (!RunSettings.Table.header_rate || state.SampleRate != DefaultRate) run.rate = state.SampleRate;
  run.rate_from_text = RunSettings.RateFromText;
  run.ignore_first_column = state.IgnoreFirstColumn;
  run.native = RunSettings.Native;
  run.bits = RunSettings.WavBits;
  run.floats = RunSettings.WavFloats;
  run.scale = RunSettings.Scale;
  run.clip = RunSettings.Clip;
  return run;
}

// Of a refusal of the plain reader at physical line `line`: the table that the
// text's first lines are, where --table reads them.
TableMet TableMetAt(uint64_t line, ConversionMode mode) {
  TableMet met;
  if (RunSettings.Table.on) return met;
  if (TextStartReadAgain) TextStart = TextStartOf(ConverterState.InputPath);
  if (TextStart.empty()) return met;
  const PlainReading reading{mode == IntTextToWav, ConverterState.IgnoreFirstColumn, RunSettings.Native};
  if (const std::optional<TableForm> form = TableFormMet(TextStart, line, reading)) {
    met = {true, *form, RunOf(mode)};
  }
  return met;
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
  refused.table = TableMetAt(1, Running);
  return refused;
}

// Line 1 read and judged: the column count, or 0 once the run has ended with
// its refusal; and its tokens, which every line should have as many of.
int JudgeLineOne(RunNotes& notes, int& tokens) {
  auto& state = ConverterState;
  uint64_t values = 0;  // of the whole line
  TextStart = RunSettings.Table.on ? std::string() : HeldTextStart(state.SampleTextFile);
  TextStartReadAgain = !RunSettings.Table.on && !state.SampleTextFile.IsStream();
  ReadFirstLine(&values);
  // A read that gave up for a stop has read no line 1: the run ends before its output.
  if (StoppedInLineOne()) return 0;
  std::string rejection;
  RefusedFirstLine::Why why = RefusedFirstLine::TooLong;
  const bool whole = RunSettings.Native;
  // Of a line 1 read whole, its values stand for its tokens.
  tokens = whole ? static_cast<int>(std::min<uint64_t>(values, INT32_MAX)) : CountTokens(state.LineText);
  notes.line_one.values = whole ? tokens : CountValues(state.LineText);
  notes.line_one.first_column_set_aside = state.IgnoreFirstColumn;
  const int channels =
      whole ? AnalyseWholeFirstLine(state.LineText, values, state.IgnoreFirstColumn, MaxTextChannels, rejection, why)
            : AnalyseFirstLine(state.LineText, state.IgnoreFirstColumn, rejection, why);
  if (channels == 0) {
    ExitWith(rejection, RefusedLineOne(why));
    return 0;
  }
  notes.line_one.channels = channels;
  return channels;
}

// Why the WAV output, a stream, cannot take the file, if it cannot: a file
// whose header is completed last goes into a stream only where the run may
// mark its sizes unknown and knows the rest of the header at the start.
std::optional<OutputCannotSeek::Why> StreamRefused() {
  if (!RunSettings.WavIntoStreams) return OutputCannotSeek::NoWayBack;
  if (ConverterState.WavFile.IsTerminal()) return OutputCannotSeek::Terminal;
  if (RunSettings.RateFromText) return OutputCannotSeek::RateLast;
  return std::nullopt;
}

// The output's form for `channels`: 16-bit PCM, or what tolvane-cli
// --native asks for.
WavOutputForm OutputFormFor(int channels) {
  WavOutputForm form;
  form.channels = channels;
  if (RunSettings.Native) {
    form.bits = RunSettings.WavBits;
    form.floats = RunSettings.WavFloats;
  }
  return form;
}

// The forms of the window, written as the window writes them, by the faster
// tiers and under the 44-byte header of FillHeaderBuffer.
bool WindowForm(const WavOutputForm& form) { return form.bits == 16 && !form.floats && form.channels <= 2; }

// Whether the samples of the text might pass what 32-bit sizes describe,
// which only RF64's ds64 chunk then does: a frame of `values` tokens takes at
// least twice as many characters (a character and a separator each), but the
// last, so a text of n characters has at most n / (2 values) + 1 frames. The
// size of a stream is known only at its end.
bool MayPassThe32BitSizes(const WavOutputForm& form) {
  auto& text = ConverterState.SampleTextFile;
  if (text.IsStream()) return true;
  const int values = form.channels + (ConverterState.IgnoreFirstColumn ? 1 : 0);
  const int64_t frames = text.Size() / (2 * values) + 1;
  TakeIoError();  // a size that cannot be had is 0: the reads meet the failure
  return form.HeaderSize() + frames * form.FrameBytes() > RunSettings.MaxWavFileSize;
}

// A text read as a table: rewritten as it is read, under the plain reader's
// file, by its source.
struct TableRun {
  bool on = false;
  std::unique_ptr<TableSource> source;
  TableForm form;  // the run's: its channels, rate and scale

  uint64_t LinesBefore() const { return on ? source->Form().lines_before : 0; }
  // The form as the view says it: what the lines read showed, and the run's.
  TableForm Said() const {
    TableForm said = source->Form();
    said.channels = form.channels;
    said.rate = form.rate;
    said.scale = form.scale;
    return said;
  }
};

// The table of the run under way, none when it reads no table.
TableRun NoTable;
TableRun* Table = &NoTable;

// The rate of the output: the one chosen, unless sox's .dat header gives one.
int32_t RateOfRun() { return Table->form.rate > 0 ? Table->form.rate : ConverterState.SampleRate; }

// The text read again from its start, now as values (from a stream, as it was
// kept), and the output created with its zero placeholder: false once the run
// has ended.
bool StartOutput(ConversionMode mode) {
  auto& state = ConverterState;
  state.SampleTextFile.ReadFromStart();
  TakeIoError();  // a failed reopen shows at the first read
  SkipByteOrderMark(state.SampleTextFile);
  View().SetBusyCursor(mode);
  FillHeaderBuffer(state.HeaderBuffer, Output.channels, RateOfRun());
  state.WavFile.SetWriteBuffer(0);
  state.WavFile.Assign(state.OutputPath);
  state.WavFile.Create();
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    DiskErrorExit(io);
    return false;
  }
  if (state.WavFile.IsStream()) {
    if (const std::optional<OutputCannotSeek::Why> why = StreamRefused()) {
      ExitWith(MsgDiskError, OutputCannotSeek{*why, state.OutputPath});
      return false;
    }
    if (WindowForm(Output)) WriteStreamHeader();
    else WriteFirstHeader(Output, RateOfRun());
  } else if (WindowForm(Output)) {
    WritePlaceholder();
  } else {
    Output.ds64_room = Output.Extensible() && MayPassThe32BitSizes(Output);
    WriteFirstHeader(Output, RateOfRun());
  }
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    DiskErrorExit(io);
    return false;
  }
  return true;
}

FrameForm FormOf(ConversionMode mode, const WavOutputForm& output, int line_values) {
  FrameForm form;
  form.channels = output.channels;
  form.line_values = line_values;
  form.first_column_set_aside = ConverterState.IgnoreFirstColumn;
  form.integers = mode == IntTextToWav;
  form.time_kept = ConverterState.IgnoreFirstColumn && RunSettings.RateFromText;
  if (mode == FloatTextToWav) form.scale = Table->on ? Table->form.scale : RunSettings.Scale;
  form.clip = RunSettings.Clip;
  form.bits = output.bits;
  form.floats = output.floats;
  return form;
}

// The input, open, read as a table: its form found from its first lines,
// which are rewritten through the first line of values, and the rest
// rewritten as the plain reader reads on; false once the run has ended.
bool ReadAsTable(ConversionMode mode, TableRun& table) {
  auto& state = ConverterState;
  auto& file = state.SampleTextFile;
  // A stream, read once and maybe slowly, is rewritten on the run's thread.
  const int threads = file.IsStream() ? 1 : RunSettings.ParseThreads;
  table.source = std::make_unique<TableSource>(RunSettings.Table, state.IgnoreFirstColumn, state.InputPath, threads);
  TableSource& source = *table.source;
  const bool begun = source.Begin(file);
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    DiskErrorExit(io);
    return false;
  }
  TableForm& form = table.form;
  form = source.Form();
  const int used = form.values - (state.IgnoreFirstColumn ? 1 : 0);
  form.channels = std::clamp(used, 0, 2);
  form.rate = form.sox && RunSettings.Table.header_rate ? form.sox_rate : 0;
  form.scale = mode == FloatTextToWav && form.sox && RunSettings.Scale == 1 ? SoxDatScale : RunSettings.Scale;
  if (!begun) {
    const Failure refused = source.Refused();
    const auto* table_refused = std::get_if<RefusedTable>(&refused);
    // A form that was found is said, also when a line does not hold it.
    if (table_refused == nullptr || table_refused->why != RefusedTable::Ambiguous) View().ShowTableForm(table.Said());
    ExitWith(MsgDiskError, refused);
    return false;
  }
  file.ReadThrough(&source);
  table.on = true;
  return true;
}

// A frame's fault in a table: the physical line, and a line that does not
// hold the form is refused as the source met it. A value that fails leaves
// the rest of the text still to be looked at, as when tables were read whole
// before a value was: a later line refused is the run's failure.
void TableFault(FrameFault& fault) {
  ToPhysicalLines(fault.failure, Table->LinesBefore());
  if (!Table->on) return;
  TableSource& source = *Table->source;
  const auto* file = std::get_if<FileFailure>(&fault.failure);
  if (file != nullptr && file->io.code != rtl::SourceRefused) return;
  if (file == nullptr && !Stopping()) {
    source.ReadToEnd(ConverterState.SampleTextFile);
    TakeIoError();  // the run reports the value's failure
  }
  if (std::holds_alternative<RefusedTable>(source.Refused())) fault = {false, source.Refused()};
}

// After the last frame, flushed: the final header, with the rate the first
// column told when it is to tell one, known only now (the frames went out
// under a zero header).
void FinishOutput(const ColumnRate& told, RunNotes& notes) {
  auto& state = ConverterState;
  int32_t rate = RateOfRun();
  if (RunSettings.RateFromText) {
    RateNotTold refused;
    if (!told.Tell(rate, refused)) {
      refused.path = state.InputPath;
      Failure failure = refused;
      ToPhysicalLines(failure, Table->LinesBefore());
      return ExitWith(MsgRateNotTold, failure);
    }
    FillHeaderBuffer(state.HeaderBuffer, Output.channels, rate);
    notes.told = {rate, told.Lines(), state.InputPath, told.FirstLine()};
  }
  CloseTextFile();
  // A header that cannot be rewritten leaves no valid WAV file: that is a failure.
  // A stream's went out first, its sizes marked unknown.
  auto& wav = state.WavFile;
  const rtl::IoFailure io = wav.IsStream()          ? (wav.Close(), rtl::TakeIoFailure())
                            : WindowForm(Output) ? WriteFinalHeader()
                                                 : WriteFinalHeader(Output, rate);
  if (io) return ShowWarning(MsgDiskError, FailureOf(io));
  ToPhysicalLines(notes, Table->LinesBefore());
  View().ShowNotes(notes);
}

// The frames of the text into the output, in one of two ways: `Window`, the
// window's forms, whose samples are their values' low 16 bits; else every
// value whole, and its sample of the output's form. Every path closes both
// files.
template <bool Window>
void WriteFrames(ConversionMode mode, int line_values, RunNotes& notes) {
  auto& state = ConverterState;
  // Frames collect in the file's buffer and go out in whole buffers, flushed
  // here and never by the file itself, so that a failing device is met at a
  // point where the file can be cut back to whole frames.
  const int channels = Output.channels;
  const int frame_bytes = Window ? 2 * channels : Output.FrameBytes();
  size_t buffer_frames = RunSettings.WavOutputBufferSize / static_cast<size_t>(frame_bytes);
  if (buffer_frames == 0) buffer_frames = 1;
  state.WavFile.SetWriteBuffer(buffer_frames * static_cast<size_t>(frame_bytes));
  StreamFrames streamed;
  if (state.SampleTextFile.IsStream()) streamed.most = buffer_frames;
  const size_t frames_per_flush = streamed.most != 0 ? 1 : buffer_frames;
  size_t frames_buffered = 0;
  int64_t file_size = Window ? WavHeaderSize : Output.HeaderSize();
  // Past this the header cannot describe the file; with room for RF64's ds64
  // chunk, far later.
  const int64_t most = Output.ds64_room ? MaxRf64FileSize : RunSettings.MaxWavFileSize;

  ColumnRate told;
  FrameSource source(state.SampleTextFile, state.InputPath, FormOf(mode, Output, line_values),
                     RunSettings.ParseThreads, &told);
  int64_t text_size = -1;  // for the progress
  uint32_t FrameCounter = 0;
  std::array<int64_t, MaxTextChannels> wide{};  // a frame's values, read whole
  std::array<int64_t, WideRunValues> wide_run;  // those of the frames read at once, one after another
  for (;;) {
    size_t taken = 1;  // frames this round
    // A run of frames found ahead, taken at once, each asked to stop before it
    // as below; or of a form not the window's, read at once on this thread.
    // It ends before any frame that does more than be written, or with it:
    // the one that fills the buffer, or shows progress, or would pass the
    // size limit.
    std::span<const ShortFrame> run;
    size_t held = 0;  // the run's frames
    if (source.FindsAhead()) {
      const size_t fit = Window ? ProgressCadence::Every : WideRunBytes / frame_bytes;
      run = source.FramesAtHand(RunFrames(
          std::min({frames_per_flush - frames_buffered, ProgressCadence::ToNext(FrameCounter), fit}), file_size,
          most, frame_bytes));
      held = run.size();
    } else if constexpr (!Window) {
      const size_t fit = std::min(WideRunBytes / frame_bytes, wide_run.size() / channels);
      held = source.ReadWideFramesAtOnce(
          wide_run.data(),
          RunFrames(std::min({frames_per_flush - frames_buffered, ProgressCadence::ToNext(FrameCounter), fit}),
                    file_size, most, frame_bytes));
    }
    if (held != 0) {
      taken = View().FramesBeforeStop(held);
      if (taken > 0) {
        size_t bytes = 0;
        if constexpr (Window) {
          uint8_t samples[ProgressCadence::Every * 4];  // a run stops at the next progress
          bytes = PutSamples(run.first(taken), channels, samples);
          source.TakeFrames(taken);
          state.WavFile.Write(samples, bytes);
        } else {
          uint8_t samples[WideRunBytes];
          if (run.empty()) {
            PutFramesSamples(Output, wide_run.data(), taken, samples);
            bytes = taken * static_cast<size_t>(frame_bytes);
          } else {
            for (const ShortFrame& found : run.first(taken)) {
              PutFrameSamples(Output, source.ValuesOf(found), samples + bytes);
              bytes += static_cast<size_t>(frame_bytes);
            }
            source.TakeFrames(taken);
          }
          state.WavFile.Write(samples, bytes);
        }
        if (const rtl::IoFailure io = rtl::TakeIoFailure()) return FailureExit(MsgDiskError, FailureOf(io), frame_bytes);
        file_size += static_cast<int64_t>(bytes);
      }
      if (taken < held) return FailureExit(MsgInterrupted, Interrupted{mode, state.OutputPath}, frame_bytes);
    } else {
      // Stopped between frames: the output keeps its zero placeholder and whole frames.
      if (View().StopRequested()) {
        return FailureExit(MsgInterrupted, Interrupted{mode, state.OutputPath}, frame_bytes);
      }
      if (!(Window ? source.ReadFrame(state.FrameValues.data()) : source.ReadWideFrame(wide.data()))) {
        FrameFault fault = source.TakeFault();
        TableFault(fault);
        if (auto* bad = std::get_if<BadValue>(&fault.failure)) bad->table = TableMetAt(bad->line, mode);
        const std::string message =
            fault.first_column ? InvalidFirstColumn(mode == IntTextToWav, uint64_t{FrameCounter} + 1) : MsgDiskError;
        return FailureExit(message, fault.failure, frame_bytes);
      }
      if (file_size + frame_bytes > most) {
        return FailureExit(MsgTooManySamples, TooManySamples{most, state.OutputPath}, frame_bytes);
      }
      if constexpr (Window) {
        uint8_t frame[4];
        PutSample(frame, state.FrameValues[0]);
        PutSample(frame + 2, state.FrameValues[1]);
        // Of a size known here, the copy into the buffer is a move of one word.
        if (frame_bytes == 4) state.WavFile.Write(frame, 4);
        else state.WavFile.Write(frame, 2);
      } else {
        uint8_t frame[MaxTextChannels * 8];
        PutFrameSamples(Output, wide.data(), frame);
        state.WavFile.Write(frame, static_cast<size_t>(frame_bytes));
      }
      if (const rtl::IoFailure io = rtl::TakeIoFailure()) return FailureExit(MsgDiskError, FailureOf(io), frame_bytes);
      file_size += frame_bytes;
    }

    frames_buffered += taken;
    if (frames_buffered == frames_per_flush) {
      if (!streamed.StayIn(state.SampleTextFile)) {
        if (const rtl::IoFailure io = FlushFrames(frame_bytes)) return DiskErrorExit(io);
        streamed.held = 0;
      }
      frames_buffered = 0;
    }
    FrameCounter += static_cast<uint32_t>(taken);
    if (ProgressCadence::Due(FrameCounter)) RefreshProgress(text_size);
    if (source.AtEndOfText()) break;
  }
  source.Notice(notes);
  if (const rtl::IoFailure io = FlushFrames(frame_bytes)) return DiskErrorExit(io);
  FinishOutput(told, notes);
}

// Everything after the input has been opened; every path closes both files.
void ConvertBody(ConversionMode mode) {
  RunNotes notes;
  TableRun table;
  if (RunSettings.Table.on && !ReadAsTable(mode, table)) return;
  Table = &table;
  // The form is said as the run ends, with what all its lines showed.
  struct Done {
    ~Done() {
      if (Table->on) View().ShowTableForm(Table->Said());
      Table = &NoTable;
    }
  } done;
  int line_values = 0;
  const int channels = JudgeLineOne(notes, line_values);
  if (channels == 0) return;
  Output = OutputFormFor(channels);
  if (!StartOutput(mode)) return;
  if (WindowForm(Output)) WriteFrames<true>(mode, line_values, notes);
  else WriteFrames<false>(mode, line_values, notes);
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
