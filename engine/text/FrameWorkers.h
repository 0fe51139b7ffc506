// The frames a FrameReader would read at once, found ahead on other cores: a
// frame it has at the read position equals what the FrameReader would read
// there, and where it has none, the FrameReader reads. Proved by FramesFoundAreWhatReadingGives
// (the search) and tests/engine/text_to_wav_threads_test.cpp (whole runs).
//
// The buffers of the text are read ahead of their turn (rtl::TextFile::ReadAhead),
// each searched where the file holds it on worker threads (ShortFrameFinder),
// and the frames found taken by the run's own thread as it comes to them.
// Every other token, the file, the failures, the stops and the view stay with
// the run's thread, in the same order as without workers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/WorkerRing.h"
#include "engine/text/FrameReader.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace engine {

class FrameWorkers {
 public:
  // The run's thread and up to `threads` - 1 workers (see Workers) for
  // `file`, open on a file with a name, whose frames `find` finds. The run's
  // thread searches too, rather than wait: with a thread per core, no worker
  // takes a core from it.
  FrameWorkers(rtl::TextFile& file, ShortFrameFinder find, const FrameForm& form, int threads);

  // None when the system gave no thread: the run then reads on its own.
  int Workers() const { return ring_.Workers(); }

  // The frame found at the read position, what FrameReader::Read would read
  // there, to be taken with TakeFrames(1); or none, and the FrameReader reads.
  // The common case inline: the next frame found stands at the read position.
  const ShortFrame* FrameAtReadPosition() {
    if (NextFrameAtHand()) return next_frame_;
    return FindFrameAtReadPosition();
  }
  // The frames found ahead that the run would take one after another from the
  // read position, through FrameAtReadPosition and AtEndOfText, were nothing else
  // done between them: at most `most`, none when the next one is not at hand.
  // TakeFrames takes the first `count` (at least one) of them, as those calls would.
  std::span<const ShortFrame> FramesAtHand(size_t most) const {
    if (most == 0 || !NextFrameAtHand()) return {};
    const ShortFrame* const limit = next_frame_ + std::min<size_t>(most, static_cast<size_t>(frames_end_ - next_frame_));
    const ShortFrame* last = next_frame_ + 1;
    while (last < limit && last->follows) ++last;
    return {next_frame_, last};
  }
  // The values of a frame at hand of a form the window does not read
  // (FoundFrames), its channels in turn.
  const int64_t* ValuesOf(const ShortFrame& frame) const {
    return values_ + static_cast<size_t>(&frame - frames_begin_) * static_cast<size_t>(form_.channels);
  }
  void TakeFrames(size_t count) {
    next_frame_ += count;
    taken_end_ = next_frame_[-1].end;
    file_.Consume(taken_end_ - file_.Offset());
  }
  // Where AtEndOfText would say false and stop after a frame taken from the
  // workers, the next one having been found there: passes to it. Else false,
  // and the tokens are asked.
  bool PassToNextFrame() {
    if (next_frame_ != frames_end_ && next_frame_->follows && file_.Offset() == taken_end_) {
      file_.Consume(next_frame_->start - taken_end_);
      return true;
    }
    return false;
  }

 private:
  struct Slot {
    uint64_t buffer = 0;  // the file's number for it (rtl::TextFile::Refills)
    // Its characters where the file holds them: they stay there until the
    // file has passed the buffer and reads ahead again (rtl::TextFile::ReadAhead).
    const unsigned char* text = nullptr;
    size_t count = 0;
    std::vector<unsigned char> copy;  // the text of the buffer at hand as the workers began
    FoundFrames found;
    uint64_t line_ends = 0;  // counted beside the search, for the file
  };

  // The next frame found stands at the read position, in the buffer at hand,
  // with no failure pending that the reader would meet first.
  bool NextFrameAtHand() const {
    return next_frame_ != frames_end_ && next_frame_->start == file_.Offset() && file_.Refills() == current_ &&
           rtl::PendingIoError.code == 0;
  }
  const ShortFrame* FindFrameAtReadPosition();
  void MoveTo(uint64_t buffer);
  void Submit(uint64_t buffer, const unsigned char* text, size_t count);
  void ReadAhead();

  rtl::TextFile& file_;
  const ShortFrameFinder find_;
  const FrameForm form_;  // of the frames, for find_
  std::vector<Slot> slots_;
  uint64_t current_ = 0;       // the buffer whose frames are at hand
  const ShortFrame* next_frame_ = nullptr;  // of those at hand, the first not passed
  const ShortFrame* frames_end_ = nullptr;
  const ShortFrame* frames_begin_ = nullptr;  // of those at hand, the first
  const int64_t* values_ = nullptr;           // theirs, of a form the window does not read
  size_t taken_end_ = NoFrameTaken;  // where the frame last taken from the workers ended
  static constexpr size_t NoFrameTaken = ~size_t{0};
  WorkerRing ring_;  // last: its workers use the slots
};

}  // namespace engine
