// The frames of a text mode's run, the one reader TextToWav calls. Each frame
// comes from the fastest tier that has it: found ahead by the workers
// (FrameWorkers), read at once (FrameReader), or token by token
// (TokenReader::ReadFrameByTokens), which every other tier equals; the run is
// the same with any of them (tests/engine/text_to_wav_threads_test.cpp, and
// the differential tests each tier names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/ColumnRate.h"
#include "engine/Failure.h"
#include "engine/RunNotes.h"
#include "engine/text/FrameReader.h"
#include "engine/text/FrameWorkers.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/TokenReader.h"
#include "rtl/TextFile.h"

namespace engine {

// A frame that could not be read: whether the first column's token failed,
// and what failed, a value or the file.
struct FrameFault {
  bool first_column = false;
  Failure failure;
};

class FrameSource {
 public:
  // Frames of `form` from the read position of `file` (whose path a bad
  // value names), found ahead on up to `threads` threads where the file has
  // a name, its first column's times noted in `rate` when the form keeps them.
  FrameSource(rtl::TextFile& file, const std::string& path, const FrameForm& form, int threads, ColumnRate* rate);

  // The next frame's values into `values`; false when one of its tokens
  // failed, and Fault tells which and why.
  bool ReadFrame(int32_t* values) {
    if (reader_alone_) [[likely]] {
      if (reader_.Read(values)) return true;
    }
    return ReadFrameElsewhere(values);
  }
  // A frame of a form the window does not read (FrameForm::Short), each value
  // whole, from the same tiers (FrameReader::ReadWide).
  bool ReadWideFrame(int64_t* values) {
    if (reader_alone_) [[likely]] {
      if (reader_.ReadWide(values)) return true;
    }
    return ReadWideFrameElsewhere(values);
  }
  // Where each frame is read at once and nothing more is done (no workers,
  // no time kept, nothing noted): up to `most` frames of a form the window
  // does not read, each as ReadWideFrame reads it and, but the last, the
  // separators after it as AtEndOfText passes them; their values into
  // `values`, one frame after another. It stops before a frame not read at
  // once, and after one whose next token does not lie in the buffer, for
  // AtEndOfText to tell. How many it read: 0 where frames are read otherwise.
  size_t ReadWideFramesAtOnce(int64_t* values, size_t most);
  FrameFault TakeFault() { return std::move(fault_); }

  // Whether frames found ahead on other threads are to be taken now.
  bool FindsAhead() const { return workers_.has_value() && !Noting(); }
  // The frames found ahead that ReadFrame and AtEndOfText would give one
  // after another from the read position, at most `most`; none when the next
  // one was not found ahead. TakeFrames takes the first `count` (at least one)
  // of them as those calls would, their values copied out first.
  std::span<const ShortFrame> FramesAtHand(size_t most) const { return workers_->FramesAtHand(most); }
  void TakeFrames(size_t count);
  // Of a frame at hand of a form the window does not read, its values.
  const int64_t* ValuesOf(const ShortFrame& frame) const { return workers_->ValuesOf(frame); }

  // Skips the separators that follow; true when the data ends there.
  bool AtEndOfText() {
    if (workers_ && workers_->PassToNextFrame()) return false;
    return tokens_.AtEndOfText();
  }

  // What the frames read so far showed, into `notes`.
  void Notice(RunNotes& notes) const;

  // The first frames are read by the tokens, which see more of each than the
  // shortcuts do: the first column's shape, the scale of the reals.
  static constexpr int ProbeFrames = 1024;

 private:
  bool ReadFrameElsewhere(int32_t* values);
  bool ReadWideFrameElsewhere(int64_t* values);
  bool ReadFrameByTokens(int32_t* values);
  // The frames go to the tokens: the first ones, and while the reals have
  // all lain within -1..1.
  // Scaled reals, too, which the shortcuts do not scale.
  bool Noting() const { return notes_.probing || notes_.unit_scale_open || form_.scale != 1; }
  void Choose() { reader_alone_ = !workers_ && notes_.rate == nullptr && !Noting(); }
  // Whether the tokens failed; the fault kept if they did.
  bool Failed(std::optional<TokenFailure> failed);
  // The time of a frame read at once whose first column began at index `at`
  // of the buffer.
  void NoteTime(double time, size_t at) {
    const unsigned char* const buffer = file_.Unread() - file_.Offset();
    notes_.rate->Note(time, [buffer, at] { return UnitOfLastDigit(buffer + at); }, [this, at] { return file_.LineAt(at); });
  }

  rtl::TextFile& file_;
  const std::string& path_;
  const FrameForm form_;
  TokenReader tokens_;
  FrameReader reader_;
  std::optional<FrameWorkers> workers_;
  FrameNotes notes_;
  FrameFault fault_;
  bool reader_alone_ = false;  // each frame is read at once where it can be, and nothing more is done
};

}  // namespace engine
