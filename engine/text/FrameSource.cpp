#include "engine/text/FrameSource.h"

#include <utility>

#include "engine/ConverterState.h"
#include "rtl/IoError.h"

namespace engine {

FrameSource::FrameSource(rtl::TextFile& file, const std::string& path, const FrameForm& form, int threads,
                         ColumnRate* rate)
    : file_(file), path_(path), form_(form), tokens_(file), reader_(file, form) {
  notes_.rate = form.time_kept ? rate : nullptr;
  // A stream is read on the run's thread alone: nothing of it is read ahead.
  if (threads > 1 && !file.IsStream()) {
    workers_.emplace(file, ShortFrameFinderFor(form), threads);
    if (workers_->Workers() == 0) workers_.reset();
  }
}

void FrameSource::TakeFrames(size_t count) {
  if (notes_.rate != nullptr) {
    for (const ShortFrame& frame : FramesAtHand(count).first(count)) NoteTime(frame.time, frame.start);
  }
  workers_->TakeFrames(count);
}

bool FrameSource::ReadFrameElsewhere(int32_t* values) {
  if (workers_) {
    if (const ShortFrame* found = workers_->FrameAtReadPosition()) {
      values[0] = found->values[0];
      values[1] = found->values[1];
      if (notes_.rate != nullptr) NoteTime(found->time, found->start);
      workers_->TakeFrames(1);
      return true;
    }
  }
  if (workers_ && reader_.Read(values)) {
    if (notes_.rate != nullptr) NoteTime(reader_.Time(), reader_.TimeAt());
    return true;
  }
  std::optional<TokenFailure> failed = tokens_.ReadFrameByTokens(form_, values, notes_);
  if (!failed) return true;
  fault_ = {};
  fault_.first_column = failed->first_column;
  if (failed->io.code != rtl::InvalidNumber) {
    fault_.failure = FailureOf(failed->io);
    return false;
  }
  BadValue bad = tokens_.TakeBadValue();
  bad.first_column = failed->first_column;
  bad.path = path_;
  fault_.failure = bad;
  return false;
}

}  // namespace engine
