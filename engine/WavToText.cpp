#include "engine/WavToText.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/ChunkFormatter.h"
#include "engine/ConverterState.h"
#include "engine/FrameLines.h"
#include "engine/Messages.h"
#include "engine/WavFormat.h"

namespace engine {
namespace {

// The most text of parts held at once by the worker threads' slots (a part of
// 8-bit mono makes about 250 KiB, of 16-bit stereo 300 KiB).
constexpr size_t TextInFlight = 3u << 20;

// Writes `frames` frames from the start of ChunkBuffer, one line each, the time
// growing by one double addition of `step` per frame. The lines are put in
// place in the text's buffer a batch at a time, which writes as line by line,
// and go out a part at a time (see FramesPerPart), as the parts formatted on
// worker threads do; the last part's lines wait in the buffer.
void WriteFrames(const SampleLayout& layout, int frames, double& time, double step, int first = 0) {
  constexpr int Batch = 256;  // FramesOfPart is a multiple
  auto& text = ConverterState.SampleTextFile;
  const int frame_bytes = FrameBytes(layout);
  const uint8_t* bytes = ConverterState.ChunkBuffer.data() + first * frame_bytes;
  const int part_frames = FramesOfPart(layout);
  const auto line_room = static_cast<size_t>(LineRoom(layout));
  for (int done = 0; done < frames; done += Batch) {
    if (done > 0 && done % part_frames == 0) text.Flush();
    const int count = std::min(Batch, frames - done);
    char* room = text.Reserve(static_cast<size_t>(count) * line_room);
    text.Commit(PutFrameLines(layout, bytes + done * frame_bytes, count, time, step, room));
  }
}

// A table's header row: "time", then "left" and "right" for stereo, else
// "ch1" to "chN" (mono too: one name for any other count).
std::string HeaderRow(const SampleLayout& layout) {
  std::string row = "time";
  for (int c = 1; c <= layout.channels; ++c) {
    row += SeparatorOf(layout.form);
    row += layout.channels == 2 ? (c == 1 ? "left" : "right") : "ch" + std::to_string(c);
  }
  return row + '\n';
}

// Every failure after the header ends here: the message, then the WAV input
// closed, then the text output.
void ExitWith(const std::string& message, const Failure& failure) {
  ShowWarning(message, failure);
  CloseWavFile();
  CloseTextFile();
}

// Stopped from outside at a chunk boundary, or where a write to a stalled
// output gave up: the lines written so far stay, and nothing more is read or
// written.
void Interrupt(bool last_line_cut = false) {
  last_line_cut = rtl::TakeIoFailure().code == rtl::StoppedMidLine || last_line_cut;  // a write that gave up
  CloseWavFile();
  ConverterState.SampleTextFile.Close();
  last_line_cut = rtl::TakeIoFailure().code == rtl::StoppedMidLine || last_line_cut;  // the close's flush
  View().ResetFormCursor();
  ShowWarning(MsgInterrupted, Interrupted{WavToText, ConverterState.OutputPath, last_line_cut});
}

// A failed read of the sample data (or a write of the text before it) ends the
// run with the index of the chunk being read. A read that ends early tells
// how the data fell short of its header. Any failure after a stop is the stop's.
void ReportReadFailure(int32_t chunk, const rtl::IoFailure& io) {
  if (GaveUpForStop(io) || View().StopRequested()) return Interrupt(io.code == rtl::StoppedMidLine);
  View().ResetFormCursor();
  const auto& state = ConverterState;
  Failure failure = FailureOf(io);
  if (io.code == rtl::ReadPastEnd && io.op == rtl::IoOp::Read && io.path == state.InputPath) {
    int64_t size = 0;
    ConverterState.WavFile.TrySize(size);
    failure = SamplesCutShort{io.path, static_cast<uint64_t>(state.DataSize), size};
  }
  ExitWith(DiskErrorReading(chunk, io.code), failure);
}

// The full chunks, each read, tested and written in turn on this thread.
// `FrameTime` ends where the additions of the last one reached. False when the
// run has ended early: its message shown, both files closed.
bool WriteChunksInTurn(const SampleLayout& layout, int32_t chunks, double& FrameTime) {
  auto& state = ConverterState;
  const double TimeStep = 1.0 / layout.rate;
  for (int32_t i = 0; i < chunks; ++i) {
    if (View().StopRequested()) {
      Interrupt();
      return false;
    }
    View().SetProgressPosition(i);
    // The lines so far go out now, so that a failed write is among what the
    // test below finds, reported with this chunk's index.
    state.SampleTextFile.Flush();
    state.WavFile.Read(state.ChunkBuffer.data(), static_cast<size_t>(ChunkBytes(layout)));
    if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
      ReportReadFailure(i, io);
      return false;
    }
    // Afresh at every chunk: the exact quotient of two integers that doubles hold
    // exactly, rounded once by the division.
    FrameTime = static_cast<double>(static_cast<int64_t>(i) * layout.frames_per_chunk) / layout.rate;
    WriteFrames(layout, layout.frames_per_chunk, FrameTime, TimeStep);
  }
  return true;
}

// The remainder of `remainder` bytes after the last of `chunks` full chunks,
// in its turn, its lines going on from the time the additions reached. Its
// read is tested like a chunk's: a short one would otherwise turn stale bytes
// of the buffer into frames. False when the run has ended early: its message
// shown, both files closed; else the input is closed.
bool WriteRemainderInTurn(const SampleLayout& layout, int32_t chunks, int32_t remainder, double& FrameTime) {
  if (remainder == 0) return true;
  auto& state = ConverterState;
  if (View().StopRequested()) {
    Interrupt();
    return false;
  }
  state.SampleTextFile.Flush();
  state.WavFile.Read(state.ChunkBuffer.data(), static_cast<size_t>(remainder));
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    ReportReadFailure(chunks, io);
    return false;
  }
  CloseWavFile();
  WriteFrames(layout, remainder / FrameBytes(layout), FrameTime, 1.0 / layout.rate);
  return true;
}

// The same, with the lines of each chunk formatted on worker threads, a part
// at a time, while this thread writes the parts before and reads the chunks
// after: reading runs ahead as far as there are free slots for their parts.
// The remainder of `remainder` bytes is read and formatted ahead too, and
// written here, as WriteRemainderInTurn would write it. Everything else stays as
// in turn: the reads in order, the lines of chunk i - 1 written before the
// flush and the test of chunk i, and that test seeing what it would have seen
// in turn.
bool WriteChunksInParallel(const SampleLayout& layout, int32_t chunks, int32_t remainder, double& FrameTime) {
  auto& state = ConverterState;
  const int threads = RunSettings.FormatThreads;
  const int parts = PartsPerChunk(layout);
  const int part_frames = FramesOfPart(layout);
  const int frame_bytes = FrameBytes(layout);
  const int remainder_frames = remainder / frame_bytes;
  const int slots = static_cast<int>(std::clamp<size_t>(TextInFlight / FullPartTextSize(layout), 3, 2 * threads));
  ChunkFormatter formatter(layout, std::min(threads, slots), slots);
  if (formatter.Workers() == 0) {
    return WriteChunksInTurn(layout, chunks, FrameTime) && WriteRemainderInTurn(layout, chunks, remainder, FrameTime);
  }

  // The reads: the chunks, then the remainder as read number `chunks`.
  const int32_t reads = remainder > 0 ? chunks + 1 : chunks;
  int32_t next_read = 0;
  int32_t failed_read = -1;  // the read that failed; none after it
  rtl::IoFailure failed_io;
  int frames_read = 0;   // of read next_read - 1, whose bytes ChunkBuffer holds
  int frames_given = 0;  // of those, the frames submitted so far
  // A read ahead of its turn keeps its outcome with its chunk, and leaves the
  // pending error to the writes of the lines before it, until its chunk's test:
  // had it come in turn, it would have been the last operation before that
  // test, its failure the one found.
  auto read_ahead = [&] {
    while (formatter.HasRoom()) {
      if (frames_given == frames_read) {
        if (failed_read >= 0 || next_read == reads) return;
        const bool whole = next_read < chunks;
        if (rtl::IoFailure io = state.WavFile.TryRead(state.ChunkBuffer.data(), whole ? static_cast<size_t>(ChunkBytes(layout)) : static_cast<size_t>(remainder))) {
          failed_read = next_read++;
          failed_io = std::move(io);
          return;
        }
        ++next_read;
        frames_read = whole ? layout.frames_per_chunk : remainder_frames;
        frames_given = 0;
        continue;
      }
      // The next part of what was read last; the remainder's parts are the
      // last chunk's from `parts` on.
      const bool of_remainder = next_read - 1 == chunks;
      const int part = frames_given / part_frames + (of_remainder ? parts : 0);
      const int frames = std::min(part_frames, frames_read - frames_given);
      formatter.Submit(of_remainder ? chunks - 1 : next_read - 1, part, frames,
                       state.ChunkBuffer.data() + static_cast<size_t>(frames_given) * frame_bytes);
      frames_given += frames;
    }
  };
  // A chunk's lines go out at once instead of at the flush just after (or the
  // close of a stop), a part at a time, as WriteFrames writes them: the same
  // writes with nothing in between, each made from the ring's buffer rather
  // than copied into the text's. The last part's lines wait in the text's
  // buffer where they would in turn: after the last chunk and the remainder.
  // Each slot given back is read into again before the next part is waited
  // for.
  auto write_parts = [&](int count, bool last_waits) {
    for (int part = 0; part < count; ++part) {
      read_ahead();
      const ChunkFormatter::Lines lines = formatter.WaitForOldest();
      if (last_waits && part == count - 1) state.SampleTextFile.Write(lines.text.data(), lines.text.size());
      else state.SampleTextFile.WriteAndFlush(lines.text.data(), lines.text.size());
      FrameTime = lines.end_time;
      formatter.ReleaseOldest();
    }
  };
  // A stop asked where a chunk or the remainder would begin in turn.
  auto stop_asked = [&] {
    if (!View().StopRequested()) return false;
    formatter.Stop();
    Interrupt();
    return true;
  };
  // The test of read `i` in its turn: true when it passed.
  auto tested = [&](int32_t i) {
    state.SampleTextFile.Flush();
    read_ahead();
    rtl::IoFailure io = rtl::TakeIoFailure();
    if (i == failed_read) io = failed_io;
    if (!io) return true;
    formatter.Stop();
    ReportReadFailure(i, io);
    return false;
  };

  // On an early end the workers are joined before anything is closed or shown.
  for (int32_t i = 0; i < chunks; ++i) {
    if (i > 0) write_parts(parts, false);  // chunk i - 1's lines, where in turn they would be by now
    if (stop_asked()) return false;
    View().SetProgressPosition(i);
    if (!tested(i)) return false;
  }
  write_parts(parts, true);
  if (remainder == 0) return true;
  if (stop_asked() || !tested(chunks)) return false;
  CloseWavFile();
  write_parts((remainder_frames + part_frames - 1) / part_frames, true);
  return true;
}

// Samples from a stream, converted as they come: a read takes what has
// come, its whole frames are written at once, and the lines so far go out
// before the next read, which may wait; so a stop keeps every whole frame
// that had come. They run `data_size` bytes, or to the end of the file
// when `to_end`. Times as for a file of that size: a full chunk's afresh, the
// remainder's going on from the additions, which a file read to its end
// tells by its chunk's read; a stream that runs to its end tells its last
// chunk only when it ends, long after its first lines went out, so each of
// its chunks starts afresh, the last one too.
bool WriteChunksAsTheyCome(const SampleLayout& layout, bool to_end, uint64_t data_size, double& FrameTime) {
  auto& state = ConverterState;
  const double TimeStep = 1.0 / layout.rate;
  const int frame_bytes = FrameBytes(layout);
  const auto chunk_bytes = static_cast<uint64_t>(ChunkBytes(layout));
  const auto chunks = static_cast<int32_t>(data_size / chunk_bytes);
  uint64_t left = data_size;
  for (int32_t i = 0; to_end || left > 0; ++i) {
    const auto asked = static_cast<size_t>(to_end ? chunk_bytes : std::min(chunk_bytes, left));
    if (!to_end && i < chunks) View().SetProgressPosition(i);
    size_t filled = 0;
    int written = 0;  // frames of this chunk
    while (filled < asked) {
      if (View().StopRequested()) {
        Interrupt();
        return false;
      }
      state.SampleTextFile.Flush();
      size_t delivered = 0;
      state.WavFile.ReadAvailable(state.ChunkBuffer.data() + filled, asked - filled, delivered);
      if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
        ReportReadFailure(i, io);
        return false;
      }
      if (delivered == 0) break;  // the end
      const bool afresh = to_end ? state.WavFile.IsStream() || delivered == asked : i < chunks;
      if (filled == 0 && afresh) {
        FrameTime = static_cast<double>(static_cast<int64_t>(i) * layout.frames_per_chunk) / layout.rate;
      }
      filled += delivered;
      const int frames = static_cast<int>(filled) / frame_bytes;
      WriteFrames(layout, frames - written, FrameTime, TimeStep, written);
      written = frames;
    }
    if (filled < asked) {
      if (to_end) return true;
      ReportReadFailure(i, {rtl::ReadPastEnd, rtl::IoOp::Read, state.InputPath});
      return false;
    }
    left -= asked;
  }
  return true;
}

// From the accepted header to the end: create the text, then write one line per
// frame, chunk by chunk. Every exit leaves both files closed.
void WriteSampleText() {
  auto& state = ConverterState;
  auto& text = state.SampleTextFile;

  text.Assign(state.OutputPath);
  text.Create();
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    if (GaveUpForStop(io) || View().StopRequested()) {
      return ExitWith(MsgInterrupted, StoppedBeforeOutput(WavToText, state.OutputPath, io));
    }
    return ExitWith(MsgDiskError, FailureOf(io));
  }
  View().SetBusyCursor(WavToText);
  const SampleLayout layout = InputLayout();
  text.SetBufferSize(std::min(RunSettings.TextOutputBufferSize, FullPartTextSize(layout)));
  if (layout.form != LineForm::Plain) {
    // Goes out with the first lines, a failed write found where theirs would be.
    text.Write(HeaderRow(layout));
  }
  double FrameTime = 0;

  const auto data_size = static_cast<uint64_t>(state.DataSize);  // positive once accepted
  const auto chunk_bytes = static_cast<uint64_t>(ChunkBytes(layout));
  const auto chunks = state.DataToEnd ? 0 : static_cast<int32_t>(data_size / chunk_bytes);
  View().SetProgressMax(chunks >= 2 ? chunks - 1 : 1);
  const auto remainder = state.DataToEnd ? 0 : static_cast<int32_t>(data_size % chunk_bytes);
  const bool parallel = RunSettings.FormatThreads > 1 && chunks > 0;
  // A stream, and any file read to its end, is read as it comes.
  const bool as_they_come = state.WavFile.IsStream() || state.DataToEnd;
  if (as_they_come) {
    if (!WriteChunksAsTheyCome(layout, state.DataToEnd, data_size, FrameTime)) return;
  } else if (parallel) {
    if (!WriteChunksInParallel(layout, chunks, remainder, FrameTime)) return;
  } else if (!WriteChunksInTurn(layout, chunks, FrameTime) ||
             !WriteRemainderInTurn(layout, chunks, remainder, FrameTime)) {
    return;
  }

  // Without a remainder the input is still open, and the last chunk's lines
  // may have left a failure pending.
  rtl::IoFailure output_failure;
  if (remainder == 0 || as_they_come) {
    output_failure = rtl::TakeIoFailure();
    CloseWavFile();
  }

  // A text that did not reach the disk whole is no success.
  text.Close();
  rtl::IoFailure close_failure = rtl::TakeIoFailure();
  const rtl::IoFailure& failed = close_failure ? close_failure : output_failure;
  if (GaveUpForStop(failed)) {
    View().ResetFormCursor();
    ShowWarning(MsgInterrupted, Interrupted{WavToText, state.OutputPath, failed.code == rtl::StoppedMidLine});
  } else if (failed) {
    View().ResetFormCursor();
    ShowWarning(MsgDiskError, FailureOf(failed));
  }
}

}  // namespace

void ConvertWavToText() {
  View().OpeningSequence(WavToText);
  if (FirstChecksPass(WavToText) && ReadWavHeader()) WriteSampleText();
  // Both files are closed by now; the text modes read through the usual buffer.
  ConverterState.SampleTextFile.SetBufferSize(rtl::TextFile::DefaultBufferSize);
  View().ClosingSequence();
}

}  // namespace engine
