// The buffers of the sample text read ahead and searched for short frames on
// worker threads, in a ring of slots.
#include "engine/text/FrameWorkers.h"

#include <algorithm>
#include <limits>
#include <span>


namespace engine {

namespace {

// The buffer being read and a few ahead of it for the threads: at least one
// ahead, at most eight slots.
int SlotsFor(int threads) { return std::clamp(2 * threads, 3, 8); }

}  // namespace

FrameWorkers::FrameWorkers(rtl::TextFile& file, ShortFrameFinder find, const FrameForm& form, int threads)
    : file_(file),
      find_(find),
      form_(form),
      slots_(static_cast<size_t>(SlotsFor(threads))),
      ring_(std::min(threads - 1, SlotsFor(threads) - 1), SlotsFor(threads), [this](size_t i) {
        Slot& slot = slots_[i];
        find_(slot.text, slot.count, form_, slot.found);
        // Here while the text is at hand, rather than on the run's thread at the refill.
        bool after_cr = false;
        slot.line_ends = rtl::CountLineEnds(slot.text, slot.count, after_cr);
      }) {
  if (Workers() == 0) return;
  // The buffer being read now, whole, copied: it was not read ahead, so the
  // file may read into its place while a worker still looks at it. Then
  // those after it, where the file holds them.
  const uint64_t buffer = file_.Refills();
  Slot& first = slots_[ring_.NextFree()];
  const unsigned char* const text = file_.Unread() - file_.Offset();
  first.copy.assign(text, text + file_.Offset() + file_.UnreadCount());
  Submit(buffer, first.copy.data(), first.copy.size());
  ReadAhead();
  current_ = std::numeric_limits<uint64_t>::max();  // its frames are taken at the first frame
}

const ShortFrame* FrameWorkers::FindFrameAtReadPosition() {
  const uint64_t buffer = file_.Refills();
  if (buffer != current_) MoveTo(buffer);
  const size_t offset = file_.Offset();
  while (next_frame_ != frames_end_ && next_frame_->start < offset) ++next_frame_;
  // A pending failure is met by the reader, as without workers.
  if (next_frame_ != frames_end_ && next_frame_->start == offset && rtl::PendingIoError.code == 0) return next_frame_;
  taken_end_ = NoFrameTaken;
  return nullptr;
}

// The file has refilled its buffer, maybe more than once within a frame: the
// slots of the buffers passed go back to the ring, each once its worker is
// done, and are filled again, so that the workers have work while the frames
// of the new one are waited for. All of them go back first: reading ahead
// reuses the buffers passed, which no worker may still be searching then.
void FrameWorkers::MoveTo(uint64_t buffer) {
  current_ = buffer;
  next_frame_ = frames_end_ = frames_begin_ = nullptr;
  values_ = nullptr;
  taken_end_ = NoFrameTaken;
  while (ring_.Held() > 0 && slots_[ring_.Oldest()].buffer < buffer) {
    ring_.WaitForOldest();
    ring_.ReleaseOldest();
  }
  ReadAhead();
  if (ring_.Held() > 0 && slots_[ring_.Oldest()].buffer == buffer) {
    const Slot& slot = slots_[ring_.WaitForOldest()];
    next_frame_ = frames_begin_ = slot.found.frames.data();
    frames_end_ = next_frame_ + slot.found.frames.size();
    values_ = slot.found.values.data();
    file_.GiveLineEnds(buffer, slot.line_ends);
  }
}

void FrameWorkers::Submit(uint64_t buffer, const unsigned char* text, size_t count) {
  Slot& slot = slots_[ring_.NextFree()];
  slot.buffer = buffer;
  slot.text = text;
  slot.count = count;
  ring_.Submit();
}

void FrameWorkers::ReadAhead() {
  while (ring_.HasRoom()) {
    const std::span<const unsigned char> read = file_.ReadAhead();
    if (read.empty()) return;  // nothing more is read ahead
    // Numbered by the file: reading may have passed every buffer read ahead
    // and gone on reading for itself.
    Submit(file_.Refills() + file_.BuffersAhead(), read.data(), read.size());
  }
}

}  // namespace engine
