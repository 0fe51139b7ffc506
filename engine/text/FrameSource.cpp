/*
 * Serves the frames of a text run from three tiers, and moves between them as the data shows what
 * is safe to shortcut. The first frames go token by token and fill notes_. Choose then sets
 * reader_alone_, which lets the inline calls in the header go straight to the reader; with workers
 * or a kept time, frames go through the functions here instead. Only the token tier reports a
 * failure, so a frame the others decline ends there.
 */
#include "engine/text/FrameSource.h"

#include <algorithm>
#include <utility>

#include "engine/ConverterState.h"
#include "engine/text/Lexis.h"
#include "engine/text/ShortForms.h"
#include "rtl/IoError.h"

namespace engine {

// Both file and path are held by reference and must outlive the source.
FrameSource::FrameSource(rtl::TextFile& file, const std::string& path, const FrameForm& form, int threads,
                         ColumnRate* rate)
    : file_(file), path_(path), form_(form), tokens_(file), reader_(file, form) {
  notes_.rate = form.time_kept ? rate : nullptr;
  notes_.probing = true;
  // Float samples keep a +-1 scale as it is.
  notes_.unit_scale_open = !form.integers && !form.floats && form.scale == 1;
  // Never below 16: a form of 8 bits counts at 16, one of 24 at 24.
  notes_.wraps.bits = notes_.clips.bits = form.bits > 16 ? form.bits : 16;
  // A stream is read on the run's thread alone: nothing of it is read ahead.
  if (threads > 1 && !file.IsStream()) {
    workers_.emplace(file, ShortFrameFinderFor(form), form, threads);
    // An empty pool must go, since Choose keeps reader_alone_ false while workers_ holds anything.
    if (workers_->Workers() == 0) workers_.reset();
  }
  Choose();
}

// The unit scale is copied for scaled reals alone; for other forms the caller's value stays.
void FrameSource::Notice(RunNotes& notes) const {
  notes.wraps = notes_.wraps;
  notes.clips = notes_.clips;
  notes.line_counts = notes_.line_counts;
  notes.time_like = notes_.time_like;
  notes.first_column_fall = notes_.first_column_fall;
  if (!form_.integers && !form_.floats) notes.unit_scale = notes_.unit_scale;
}

// Needs workers, and a count no larger than what is at hand. Times are noted first, because taking
// the frames moves the read position past them.
void FrameSource::TakeFrames(size_t count) {
  if (notes_.rate != nullptr) {
    for (const ShortFrame& frame : FramesAtHand(count).first(count)) NoteTime(frame.time, frame.start);
  }
  workers_->TakeFrames(count);
}

size_t FrameSource::ReadWideFramesAtOnce(int64_t* values, size_t most) {
  if (!reader_alone_) return 0;
  const auto channels = static_cast<size_t>(form_.channels);
  size_t read = 0;
  while (read < most && reader_.ReadWide(values + read * channels)) {
    if (++read == most) break;
    // AtEndOfText where the next token lies in the buffer: false, the
    // separators before it passed.
    const unsigned char* const start = file_.Unread();
    const unsigned char* const end = start + file_.UnreadCount();
    const unsigned char* const next = SkipSeparatorsInBuffer(start, end);
    // Nothing is consumed here, so AtEndOfText meets these separators itself.
    if (next == end || *next == EndOfDataChar) break;
    file_.Consume(static_cast<size_t>(next - start));
  }
  return read;
}

bool FrameSource::ReadFrameElsewhere(int32_t* values) {
  if (Noting()) {
    const bool read = ReadFrameByTokens(values);
    if (notes_.probed >= ProbeFrames) notes_.probing = false;
    if (!notes_.unit_scale.within) notes_.unit_scale_open = false;
    // With a scale other than 1, Noting stays true and every frame takes this path.
    Choose();
    return read;
  }
  if (workers_) {
    if (const ShortFrame* found = workers_->FrameAtReadPosition()) {
      values[0] = found->values[0];
      values[1] = found->values[1];
      if (notes_.rate != nullptr) NoteTime(found->time, found->start);
      // Called on the workers directly: this class's own TakeFrames would note the time a second
      // time.
      workers_->TakeFrames(1);
      return true;
    }
  }
  if (reader_.Read(values)) {
    if (notes_.rate != nullptr) NoteTime(reader_.Time(), reader_.TimeAt());
    return true;
  }
  return ReadFrameByTokens(values);
}

bool FrameSource::ReadFrameByTokens(int32_t* values) { return !Failed(tokens_.ReadFrameByTokens(form_, values, notes_)); }

bool FrameSource::ReadWideFrameElsewhere(int64_t* values) {
  if (!Noting()) {
    if (workers_) {
      if (const ShortFrame* found = workers_->FrameAtReadPosition()) {
        std::copy_n(workers_->ValuesOf(*found), form_.channels, values);
        if (notes_.rate != nullptr) NoteTime(found->time, found->start);
        workers_->TakeFrames(1);
        return true;
      }
    }
    if (reader_.ReadWide(values)) {
      if (notes_.rate != nullptr) NoteTime(reader_.Time(), reader_.TimeAt());
      return true;
    }
  }
  const bool read = !Failed(tokens_.ReadFrameByTokens(form_, values, notes_));
  // After a plain fallback these lines change nothing, as both flags are already false.
  if (notes_.probed >= ProbeFrames) notes_.probing = false;
  if (!notes_.unit_scale.within) notes_.unit_scale_open = false;
  Choose();
  return read;
}

bool FrameSource::Failed(std::optional<TokenFailure> failed) {
  if (!failed) return false;
  // Cleared first, since TakeFault leaves a moved-from value behind.
  fault_ = {};
  fault_.first_column = failed->first_column;
  if (failed->io.code != rtl::InvalidNumber) {
    fault_.failure = FailureOf(failed->io);
    return true;
  }
  BadValue bad = tokens_.TakeBadValue();
  bad.first_column = failed->first_column;
  bad.path = path_;
  fault_.failure = bad;
  return true;
}

}  // namespace engine
