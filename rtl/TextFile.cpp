#include "rtl/TextFile.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

#include "rtl/IoError.h"

namespace rtl {

namespace {

// The line ends among the 16 characters at `p`, each a byte of -1: every CR,
// and every LF that no CR comes right before (the character before `p` is
// read too). The loops below subtract these bytes from columns of one byte
// each, as many times as a column can count, and then sum the columns.
inline __m128i LineEndsOf16(const unsigned char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lone_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
  return _mm_or_si128(_mm_cmpeq_epi8(x, cr), lone_lf);
}

// The same for the 32 characters at `p`, where the processor has AVX2.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LineEndsOf32(const unsigned char* p) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i lone_lf = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(x, lf));
  return _mm256_or_si256(_mm256_cmpeq_epi8(x, cr), lone_lf);
}

// The line ends among the characters from `i` on, in as many turns of 128 as
// there are, where the processor has AVX2; `i` is left after them.
[[gnu::target("avx2")]] uint64_t CountLineEndsBy32(const unsigned char* p, size_t count, size_t& i) {
  uint64_t ends = 0;
  for (size_t turns = (count - i) / 128; turns > 0;) {
    const size_t round = std::min<size_t>(turns, 63);  // 4 ends a turn at most, 252 in a column
    turns -= round;
    __m256i columns = _mm256_setzero_si256();
    for (size_t turn = 0; turn < round; ++turn, i += 128) {
      const __m256i first = _mm256_add_epi8(LineEndsOf32(p + i), LineEndsOf32(p + i + 32));
      const __m256i second = _mm256_add_epi8(LineEndsOf32(p + i + 64), LineEndsOf32(p + i + 96));
      columns = _mm256_sub_epi8(columns, _mm256_add_epi8(first, second));
    }
    const __m256i sums = _mm256_sad_epu8(columns, _mm256_setzero_si256());
    ends += static_cast<uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                  _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return ends;
}

// Set as the program starts, maybe before the processor's features are read.
const bool HasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

}  // namespace

// Every buffer of text passes here, so it goes 16 characters at a time, four
// blocks of them to a turn of the loop, or 32 where the processor can.
uint64_t CountLineEnds(const unsigned char* p, size_t count, bool& after_cr) {
  uint64_t ends = 0;
  size_t i = 0;
  bool cr_before = after_cr;
  if (count > 16) {
    // The first character alone: each later one has the one before it at hand.
    ends += p[0] == '\r' || (p[0] == '\n' && !cr_before);
    i = 1;
    if (HasAvx2) ends += CountLineEndsBy32(p, count, i);
    for (size_t blocks = (count - i) / 16; blocks > 0;) {
      const size_t round = std::min<size_t>(blocks, 255);  // 1 end a block at most, 255 in a column
      blocks -= round;
      __m128i columns = _mm_setzero_si128();
      size_t block = 0;
      for (; block + 4 <= round; block += 4, i += 64) {
        const __m128i first = _mm_add_epi8(LineEndsOf16(p + i), LineEndsOf16(p + i + 16));
        const __m128i second = _mm_add_epi8(LineEndsOf16(p + i + 32), LineEndsOf16(p + i + 48));
        columns = _mm_sub_epi8(columns, _mm_add_epi8(first, second));
      }
      for (; block < round; ++block, i += 16) columns = _mm_sub_epi8(columns, LineEndsOf16(p + i));
      const __m128i sums = _mm_sad_epu8(columns, _mm_setzero_si128());
      ends += static_cast<uint64_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    cr_before = p[i - 1] == '\r';
  }
  for (; i < count; ++i) {
    ends += p[i] == '\r' || (p[i] == '\n' && !cr_before);
    cr_before = p[i] == '\r';
  }
  after_cr = cr_before;
  return ends;
}

void TextFile::ResetBuffer() {
  next_ = end_ = 0;
  fetched_ = 0;
  line_ends_ = 0;
  after_cr_ = false;
  filled_ = 0;
  in_line_ = false;
  stopped_ = false;
  refills_ = 0;
  given_refill_ = 0;
  for (ReadBeforeItsTurn& ahead : ahead_) spare_.push_back(std::move(ahead.bytes));
  ahead_.clear();
  ahead_ended_ = false;
}

void TextFile::OpenForReading() {
  if (IsOpen()) Close();
  ResetBuffer();
  // No one looks at what was read ahead before: its place may go.
  spare_.clear();
  read_ahead_ = false;
  const int32_t code = os_.OpenForReading(path_);
  ReportIo(code, IoOp::Open, path_);
  reading_ = code == 0;
  keeping_ = reading_ && os_.IsStream();
  kept_.clear();
}

void TextFile::ReadFromStart() {
  if (!reading_ || !os_.IsStream()) return OpenForReading();
  if (!keeping_) return Close();
  std::vector<unsigned char> again = std::move(kept_);
  kept_.clear();
  again.insert(again.end(), buffer_.begin(), buffer_.begin() + static_cast<long>(end_));
  const size_t given = again.size();
  again.resize(std::max(given, buffer_.size()));
  buffer_.swap(again);
  ResetBuffer();
  end_ = given;
  fetched_ = given;
  keeping_ = false;
}

void TextFile::Create() {
  if (IsOpen()) Close();
  ResetBuffer();
  const int32_t code = os_.Create(path_);
  ReportIo(code, IoOp::Create, path_);
  writing_ = code == 0;
}

void TextFile::Close() {
  if (!IsOpen()) {
    ReportIo(FileNotOpen, IoOp::Close, path_);
    return;
  }
  Flush();
  ReportIo(os_.Close(), IoOp::Close, path_);
  reading_ = writing_ = false;
  keeping_ = false;
  std::vector<unsigned char>().swap(kept_);
  ResetBuffer();  // what was read ahead stays in place (ReadAhead)
}

int TextFile::Underflow() {
  if (!reading_) {
    ReportIo(NotOpenForInput, IoOp::Read, path_);
    return -1;
  }
  if (given_refill_ == refills_ && refills_ > 0) {
    // Counted as from a start after no CR: an LF first ends no line after one.
    line_ends_ += given_line_ends_ - (after_cr_ && end_ > 0 && buffer_[0] == '\n');
    if (end_ > 0) after_cr_ = buffer_[end_ - 1] == '\r';
  } else {
    line_ends_ += CountLineEnds(buffer_.data(), end_, after_cr_);
  }
  if (keeping_ && kept_.size() + end_ <= MostKept) {
    kept_.insert(kept_.end(), buffer_.begin(), buffer_.begin() + static_cast<long>(end_));
  } else if (keeping_) {
    keeping_ = false;
    std::vector<unsigned char>().swap(kept_);
  }
  Transfer done;
  if (!ahead_.empty()) {
    ReadBeforeItsTurn& ahead = ahead_.front();
    buffer_.swap(ahead.bytes);
    // The buffer left: one read ahead may be read ahead into again, the
    // file's own is kept for a refill that reads for itself.
    (read_ahead_ ? spare_.emplace_back() : own_).swap(ahead.bytes);
    read_ahead_ = true;
    done = ahead.done;
    ahead_.pop_front();
  } else {
    if (read_ahead_) {
      // Others may still look at it: read into a place of the file's own.
      own_.resize(buffer_.size());
      buffer_.swap(own_);
      spare_.emplace_back().swap(own_);
      read_ahead_ = false;
    }
    done = os_.Read(buffer_.data(), buffer_.size());
  }
  ++refills_;
  ReportIo(done.error, IoOp::Read, path_);  // the end of the file is no failure
  const size_t got = done.count;
  next_ = 0;
  end_ = got;
  fetched_ += got;
  return got > 0 ? buffer_[0] : -1;
}

std::span<const unsigned char> TextFile::ReadAhead() {
  if (!reading_ || os_.IsStream() || ahead_ended_) return {};
  std::vector<unsigned char> bytes;
  if (!spare_.empty()) {
    bytes = std::move(spare_.back());
    spare_.pop_back();
  }
  bytes.resize(buffer_.size());
  const Transfer done = os_.Read(bytes.data(), bytes.size());
  ahead_ended_ = done.error != 0 || done.count < bytes.size();
  ahead_.push_back({std::move(bytes), done});
  return {ahead_.back().bytes.data(), done.count};
}

void TextFile::GiveLineEnds(uint64_t refill, uint64_t line_ends) {
  given_refill_ = refill;
  given_line_ends_ = line_ends;
}

uint64_t TextFile::LineOfLastConsumed() const { return LineAt(next_ > 0 ? next_ - 1 : 0); }

uint64_t TextFile::LineAt(size_t offset) const {
  bool after_cr = after_cr_;
  return 1 + line_ends_ + CountLineEnds(buffer_.data(), offset, after_cr);
}

int64_t TextFile::Size() {
  if (!IsOpen()) {
    ReportIo(FileNotOpen, IoOp::Query, path_);
    return 0;
  }
  if (os_.IsStream()) return static_cast<int64_t>(fetched_);
  int64_t size = 0;
  ReportIo(os_.Size(size), IoOp::Query, path_);
  return size;
}

void TextFile::WriteSlow(const char* text, size_t count) {
  if (!writing_) {
    ReportIo(NotOpenForOutput, IoOp::Write, path_);
    return;
  }
  while (count > 0) {
    if (filled_ == buffer_.size()) Flush();
    if (filled_ == 0 && count > buffer_.size()) {
      // A whole buffer's worth goes out from where it stands: the same writes,
      // of the same bytes and sizes, as copying it into the buffer first, and
      // likewise lost if the device refuses it. The last part, even a whole
      // buffer of it, waits in the buffer as it would have.
      const size_t take = buffer_.size();
      PutOut(reinterpret_cast<const unsigned char*>(text), take);
      text += take;
      count -= take;
      continue;
    }
    size_t take = std::min(count, buffer_.size() - filled_);
    std::memcpy(buffer_.data() + filled_, text, take);
    filled_ += take;
    text += take;
    count -= take;
  }
}

char* TextFile::ReserveAside(size_t count) {
  if (aside_.size() < count) aside_.resize(count);
  reserved_aside_ = true;
  return aside_.data();
}

void TextFile::Flush() {
  if (!writing_ || filled_ == 0) return;
  PutOut(buffer_.data(), filled_);
  filled_ = 0;  // what the device refused is lost, as on the original platform
}

void TextFile::WriteAndFlush(const char* text, size_t count) {
  if (!writing_ || filled_ != 0) {
    Write(text, count);
    Flush();
    return;
  }
  // From an empty buffer, Write and Flush would put the text out in
  // buffer-sized pieces and then the rest: the same writes go out from where
  // the text stands.
  while (count > 0) {
    const size_t take = std::min(count, buffer_.size());
    PutOut(reinterpret_cast<const unsigned char*>(text), take);
    text += take;
    count -= take;
  }
}

void TextFile::PutOut(const unsigned char* bytes, size_t count) {
  if (stopped_) return;
  const Transfer done = os_.Write(bytes, count);
  if (done.count > 0) in_line_ = bytes[done.count - 1] != '\n';
  if (done.error != Stopped) {
    ReportIo(done.Outcome(count, ShortWrite), IoOp::Write, path_);
    return;
  }
  stopped_ = true;
  int32_t code = Stopped;
  if (in_line_) {
    const unsigned char* rest = bytes + done.count;
    const auto* end = static_cast<const unsigned char*>(std::memchr(rest, '\n', count - done.count));
    const size_t length = end != nullptr ? static_cast<size_t>(end + 1 - rest) : 0;
    // A line whose end is not at hand stays cut.
    if (length == 0 || os_.WriteWithGrace(rest, length).count != length) code = StoppedMidLine;
  }
  ReportIo(code, IoOp::Write, path_);
}

void TextFile::SetBufferSize(size_t bytes) {
  Flush();
  buffer_.assign(bytes < 1 ? 1 : bytes, 0);
  ResetBuffer();
}

}  // namespace rtl
