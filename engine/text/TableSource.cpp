#include "engine/text/TableSource.h"

#include <algorithm>
#include <cstring>

#include "engine/text/Lexis.h"
#include "rtl/IoError.h"

namespace engine {

namespace {

// The pieces under way: the one handed on and a few ahead of it for the
// workers, as FrameWorkers keeps its buffers.
int SlotsFor(int threads) { return threads <= 1 ? 2 : std::clamp(2 * threads, 3, 8); }

// The workers that rewrite the pieces. The runs rewrite a common table some
// times faster than the plain reader reads what they make, so one worker
// keeps ahead of all the frames' workers; on two cores or fewer it would
// take a core from them, and the run's thread rewrites as it waits.
int RewritersFor(int threads) { return threads > 2 ? 1 : 0; }

template <class Byte>
void Grow(std::vector<Byte>& bytes, size_t size) {
  if (bytes.size() < size) bytes.resize(size);
}

// Where the last whole line of `text` ends, or 0: a CR at its very end may
// be the first half of a CR LF.
size_t WholeLinesEnd(const char* text, size_t size) {
  size_t i = size;
  if (i > 0 && text[i - 1] == '\r') --i;
  while (i > 0 && !BeginsLineEnd(static_cast<unsigned char>(text[i - 1]))) --i;
  return i;
}

}  // namespace

TableSource::TableSource(const TableChoice& choice, bool first_column_set_aside, const std::string& path, int threads,
                         TableLineKernel kernel)
    : choice_(choice),
      kernel_(kernel),
      first_column_set_aside_(first_column_set_aside),
      path_(path),
      slots_(static_cast<size_t>(SlotsFor(threads))),
      ring_(RewritersFor(threads), SlotsFor(threads), [this](size_t i) {
        Slot& slot = slots_[i];
        RewriteLines({slot.text.data(), slot.text_size}, rule_, slot.state, reinterpret_cast<char*>(slot.out.data()),
                     slot.piece, kernel_);
      }) {}

TableSource::~TableSource() { ring_.Stop(); }

Failure TableSource::Refused() const {
  if (refused_) return *refused_;
  return form_refused_;
}

bool TableSource::Begin(rtl::TextFile& file) {
  // Whole buffers of the file, kept in head_ to be read again as the rest.
  const auto more = [this, &file] {
    if (file.Peek() < 0) return false;
    head_.append(reinterpret_cast<const char*>(file.Unread()), file.UnreadCount());
    file.Consume(file.UnreadCount());
    return true;
  };
  bool ended = false;
  while (head_.size() < TextCharacters::CodingBytes && !ended) ended = !more();
  const auto* raw = reinterpret_cast<const unsigned char*>(head_.data());
  bool marked = true;
  const TextCoding coding = TextCharacters::CodingOf(raw, head_.size(), marked);
  TextCharacters characters(coding, marked);
  // The characters until the sample's lines are whole, or the text ends.
  std::string text;
  size_t decoded = 0;
  size_t scanned = 0;
  size_t samples = 0;
  for (;;) {
    characters.Decode(reinterpret_cast<const unsigned char*>(head_.data()) + decoded, head_.size() - decoded, text);
    decoded = head_.size();
    if (ended) characters.Finish(text);
    while (samples < TableSampleLines) {
      const size_t end = text.find_first_of("\r\n", scanned);
      if (end == std::string::npos || (text[end] == '\r' && end + 1 == text.size() && !ended)) break;
      if (IsSampleLine(std::string_view(text).substr(scanned, end - scanned))) ++samples;
      scanned = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    if (samples >= TableSampleLines || ended) break;
    ended = !more();
  }
  FoundTable found = FindTableForm(text, coding, marked, choice_, first_column_set_aside_, path_);
  if (!std::holds_alternative<NoDetail>(found.refused)) {
    form_refused_ = found.refused;
    form_ = found.form;
    return false;
  }
  found_ = found.form;
  rule_ = found.rule;
  Reset();
  // Through the first line of values here: the run takes its channels from it.
  const RawRead read = [this, &more](unsigned char* into, size_t size) -> rtl::Transfer {
    if (head_at_ == head_.size() && !more()) return {};
    const size_t count = std::min(size, head_.size() - head_at_);
    std::memcpy(into, head_.data() + head_at_, count);
    head_at_ += count;
    return {count, 0};
  };
  Slot slot;
  while (!state_.values_begun && !stopped_ && !raw_done_) {
    ReadPiece(read, slot, rtl::TextFile::DefaultBufferSize);
    RewriteHere(slot);
  }
  return !refused_;
}

void TableSource::Reset() {
  // Pieces under way are let go once their workers are done with them.
  while (ring_.Held() > 0) {
    ring_.WaitForOldest();
    ring_.ReleaseOldest();
  }
  form_ = found_;
  characters_ = TextCharacters(found_.coding, found_.utf16_marked);
  mark_left_ = TextCharacters::MarkLength(found_.coding, found_.utf16_marked);
  head_at_ = 0;
  carry_.clear();
  raw_done_ = false;
  raw_error_ = 0;
  error_given_ = false;
  state_ = next_state_ = {};
  next_known_ = true;
  lines_ = 0;
  refused_.reset();
  refusal_given_ = false;
  stopped_ = false;
  gave_any_ = false;
  first_out_.clear();
  first_at_ = 0;
  given_ = 0;
  taken_ = false;
}

void TableSource::Restart() {
  head_.clear();  // the file is read from its first byte again
  Reset();
}

void TableSource::ReadPiece(const RawRead& read, Slot& slot, size_t size) {
  size_t n = carry_.size();
  Grow(slot.text, n + size);
  if (n > 0) std::memcpy(slot.text.data(), carry_.data(), n);
  carry_.clear();
  const bool utf16 = found_.coding == TextCoding::Utf16Le || found_.coding == TextCoding::Utf16Be;
  // The first read leaves room for the line carried, so that a piece of
  // single-byte characters fits the buffer it is handed on in.
  for (size_t ask = !utf16 && n < size ? size - n : size;; ask = size) {
    rtl::Transfer done;
    if (utf16) {
      units_.resize(size);
      done = read(units_.data(), size);
      decoded_.clear();
      characters_.Decode(units_.data(), done.count, decoded_);
      if (done.count == 0 && done.error == 0) characters_.Finish(decoded_);
      Grow(slot.text, n + decoded_.size() + size);
      std::memcpy(slot.text.data() + n, decoded_.data(), decoded_.size());
      n += decoded_.size();
    } else {
      Grow(slot.text, n + ask);
      done = read(reinterpret_cast<unsigned char*>(slot.text.data()) + n, ask);
      size_t count = done.count;
      const size_t mark = std::min(mark_left_, count);
      if (mark > 0) {
        std::memmove(slot.text.data() + n, slot.text.data() + n + mark, count - mark);
        mark_left_ -= mark;
        count -= mark;
      }
      n += count;
    }
    if (done.error != 0) {
      // What came before the failure, in whole lines; a line it cut makes nothing.
      raw_error_ = done.error;
      raw_done_ = true;
      n = WholeLinesEnd(slot.text.data(), n);
      break;
    }
    if (done.count == 0) {
      raw_done_ = true;
      break;
    }
    const size_t whole = WholeLinesEnd(slot.text.data(), n);
    if (whole > 0) {
      carry_.assign(slot.text.data() + whole, slot.text.data() + n);
      n = whole;
      break;
    }
  }
  slot.text_size = n;
  Grow(slot.out, n + 2);
  slot.piece = {};
}

void TableSource::RewriteHere(Slot& slot) {
  slot.state = state_;
  RewriteLines({slot.text.data(), slot.text_size}, rule_, slot.state, reinterpret_cast<char*>(slot.out.data()),
               slot.piece, kernel_);
  Add(slot);
  first_out_.insert(first_out_.end(), slot.out.data(), slot.out.data() + slot.piece.written);
}

void TableSource::Add(const Slot& slot) {
  AddPiece(slot.piece, lines_, form_, refused_, path_);
  lines_ += slot.piece.lines;
  state_ = slot.state;
  if (slot.piece.refused || slot.piece.ended) stopped_ = true;
}

void TableSource::TopUp(const RawRead& read, size_t size, bool stream) {
  // A stream's next piece is read only when nothing is left to hand on:
  // what has come goes on before the source waits for more. A piece whose
  // start depends on the one before waits for it.
  while (!raw_done_ && !stopped_ && ring_.HasRoom()) {
    if (ring_.Held() > 0 && (stream || !next_known_)) return;
    Slot& slot = slots_[ring_.NextFree()];
    ReadPiece(read, slot, size);
    slot.state = ring_.Held() == 0 ? state_ : next_state_;
    // Past the first line of values, a piece ends where it began.
    next_state_ = slot.state;
    next_known_ = slot.state.values_begun;
    ring_.Submit();
  }
}

bool TableSource::Take() {
  const Slot& slot = slots_[ring_.WaitForOldest()];
  if (stopped_) {
    ring_.ReleaseOldest();
    return false;
  }
  Add(slot);
  taken_ = true;
  given_ = 0;
  return true;
}

rtl::Transfer TableSource::Ending() {
  if (refused_ && !refusal_given_) {
    refusal_given_ = true;
    return {0, rtl::SourceRefused};
  }
  if (raw_error_ != 0 && !error_given_) {
    error_given_ = true;
    return {0, raw_error_};
  }
  return {};
}

TableSource::RawRead TableSource::ReaderOf(rtl::OsFile& file) {
  const bool stream = file.IsStream();
  return [this, &file, stream](unsigned char* into, size_t size) -> rtl::Transfer {
    if (head_at_ < head_.size()) {
      const size_t count = std::min(size, head_.size() - head_at_);
      std::memcpy(into, head_.data() + head_at_, count);
      head_at_ += count;
      if (head_at_ == head_.size()) std::string().swap(head_), head_at_ = 0;
      return {count, 0};
    }
    return stream ? file.ReadAvailable(into, size) : file.Read(into, size);
  };
}

rtl::Transfer TableSource::Fill(rtl::OsFile& file, unsigned char* into, size_t size) {
  if (first_at_ < first_out_.size()) {
    const size_t count = std::min(size, first_out_.size() - first_at_);
    std::memcpy(into, first_out_.data() + first_at_, count);
    first_at_ += count;
    if (first_at_ == first_out_.size()) std::vector<char>().swap(first_out_), first_at_ = 0;
    gave_any_ = true;
    return {count, 0};
  }
  const RawRead read = ReaderOf(file);
  for (;;) {
    if (taken_) {
      const Slot& slot = slots_[ring_.Oldest()];
      const size_t count = std::min(size, slot.piece.written - given_);
      std::memcpy(into, slot.out.data() + given_, count);
      given_ += count;
      if (given_ == slot.piece.written) {
        ring_.ReleaseOldest();
        taken_ = false;
      }
      if (count > 0) {
        gave_any_ = true;
        return {count, 0};
      }
    }
    TopUp(read, size, file.IsStream());
    if (ring_.Held() == 0) return Ending();
    Take();
  }
}

bool TableSource::HandWhole(rtl::OsFile& file, size_t size, std::vector<unsigned char>& to, rtl::Transfer& done) {
  if (first_at_ < first_out_.size() || taken_) return false;
  TopUp(ReaderOf(file), size, file.IsStream());
  if (ring_.Held() == 0 || !Take()) return false;
  Slot& slot = slots_[ring_.Oldest()];
  const size_t count = slot.piece.written;
  if (count == 0 || count > size) return false;
  // Its bytes stay where `to` holds them when the slot goes on to the next piece.
  to.swap(slot.out);
  ring_.ReleaseOldest();
  taken_ = false;
  gave_any_ = true;
  done = {count, 0};
  return true;
}

rtl::Transfer TableSource::Fill(rtl::OsFile& file, std::vector<unsigned char>& place, size_t size) {
  rtl::Transfer done;
  if (HandWhole(file, size, place, done)) return done;
  return Fill(file, place.data(), size);
}

const unsigned char* TableSource::Lend(rtl::OsFile& file, unsigned char* into, size_t size, rtl::Transfer& done) {
  if (HandWhole(file, size, lent_, done)) return lent_.data();
  done = Fill(file, into, size);
  return into;
}

void TableSource::ReadToEnd(rtl::TextFile& file) {
  while (file.Peek() >= 0) file.Consume(file.UnreadCount());
}

int64_t TableSource::SizeOf(int64_t file_size) const {
  const bool ended = (raw_done_ || stopped_) && ring_.Held() == 0 && first_at_ == first_out_.size();
  return ended && !gave_any_ ? 0 : file_size;
}

}  // namespace engine
