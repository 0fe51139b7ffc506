// The text modes on several cores: the buffers of the sample text read ahead
// of their turn (rtl::TextFile::ReadAhead), each searched for short frames
// where the file holds it, on worker threads (ShortFrameFinder), and the
// frames found taken by the run's own thread as it comes to them. Only the
// reading at once of short frames moves to the workers, and it gives exactly
// what it gives on the run's thread; every other token, the files, the
// failures, the stops and the view stay with the run's thread, in the same
// order as without workers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/SampleTextReader.h"
#include "engine/WorkerRing.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace engine {

class ShortFrameWorkers {
 public:
  // The run's thread and up to `threads` - 1 workers (see Workers) for
  // ConverterState.SampleTextFile, open on a file with a name, whose frames
  // `read` and `find` read at once. The run's thread searches too, rather than
  // wait: with a thread per core, no worker takes a core from it.
  ShortFrameWorkers(ShortFrameReader read, ShortFrameFinder find, int threads);

  // None when the system gave no thread: the run then reads on its own.
  int Workers() const { return ring_.Workers(); }

  // In place of the ShortFrameReader, with the same outcome: the frame at the
  // read position, taken from what a worker found there, or else read here.
  // The common case inline: the next frame found stands at the read position.
  bool ReadShortFrame(int32_t* values) {
    if (NextFrameAtHand()) return Take(values);
    return ReadShortFrameElsewhere(values);
  }
  // The frames found ahead that the run would take one after another from the
  // read position, through ReadShortFrame and AtEndOfText, were nothing else
  // done between them: at most `most`, none when the next one is not at hand.
  // TakeFrames takes the first `count` (at least one) of them, as those calls would.
  std::span<const ShortFrame> FramesAtHand(size_t most) const {
    if (most == 0 || !NextFrameAtHand()) return {};
    const ShortFrame* const limit = next_frame_ + std::min<size_t>(most, static_cast<size_t>(frames_end_ - next_frame_));
    const ShortFrame* last = next_frame_ + 1;
    while (last < limit && last->follows) ++last;
    return {next_frame_, last};
  }
  void TakeFrames(size_t count) {
    next_frame_ += count;
    taken_end_ = next_frame_[-1].end;
    file_.Consume(taken_end_ - file_.Offset());
  }
  // In place of AtEndOfText, with the same outcome; after a frame taken from
  // the workers, where the next one was found, it only passes to it.
  bool AtEndOfText() {
    if (next_frame_ != frames_end_ && next_frame_->follows && file_.Offset() == taken_end_) {
      file_.Consume(next_frame_->start - taken_end_);
      return false;
    }
    return engine::AtEndOfText();
  }

 private:
  struct Slot {
    uint64_t buffer = 0;  // the file's number for it (rtl::TextFile::Refills)
    // Its characters where the file holds them: they stay there until the
    // file has passed the buffer and reads ahead again (rtl::TextFile::ReadAhead).
    const unsigned char* text = nullptr;
    size_t count = 0;
    std::vector<unsigned char> copy;  // the text of the buffer at hand as the workers began
    std::vector<ShortFrame> frames;
    uint64_t line_ends = 0;  // counted beside the search, for the file
  };

  // The next frame found stands at the read position, in the buffer at hand,
  // with no failure pending that the reader would meet first.
  bool NextFrameAtHand() const {
    return next_frame_ != frames_end_ && next_frame_->start == file_.Offset() && file_.Refills() == current_ &&
           rtl::PendingIoError.code == 0;
  }
  bool Take(int32_t* values) {
    values[0] = next_frame_->values[0];
    values[1] = next_frame_->values[1];
    TakeFrames(1);
    return true;
  }
  bool ReadShortFrameElsewhere(int32_t* values);
  void MoveTo(uint64_t buffer);
  void Submit(uint64_t buffer, const unsigned char* text, size_t count);
  void ReadAhead();

  rtl::TextFile& file_;  // ConverterState.SampleTextFile
  const ShortFrameReader read_;
  const ShortFrameFinder find_;
  std::vector<Slot> slots_;
  uint64_t current_ = 0;       // the buffer whose frames are at hand
  const ShortFrame* next_frame_ = nullptr;  // of those at hand, the first not passed
  const ShortFrame* frames_end_ = nullptr;
  size_t taken_end_ = NoFrameTaken;  // where the frame last taken from the workers ended
  static constexpr size_t NoFrameTaken = ~size_t{0};
  WorkerRing ring_;  // last: its workers use the slots
};

}  // namespace engine
