// Tokens are scanned where they lie in the text file's buffer and may run on
// through any number of refills: a scan carries its state across them, so a
// token of any length is read whole without being copied.
#include "engine/text/TokenReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/ConverterState.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/ShortForms.h"

namespace engine {
namespace {

// A bad token, by its first characters and length, that has the shape of the
// time field we or numpy write.
bool LooksLikeTimeField(const std::string& head, uint64_t length) {
  if (length > 24 || head.size() != length) return false;
  unsigned char field[40];
  std::memset(field, '\t', sizeof field);
  std::memcpy(field, head.data(), head.size());
  return static_cast<uint64_t>(WrittenTimeFieldLength(field)) == length;
}

// Skips separators across line ends. False when the data ends first; a
// character 26 is then left unread.
bool SkipSeparators(rtl::TextFile& file) {
  for (;;) {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount();
    size_t i = 0;
    while (i < n && IsSeparator(p[i])) ++i;
    file.Consume(i);
    if (i < n) return p[i] != EndOfDataChar;
    const int c = file.Peek();  // refills the buffer
    if (c < 0 || c == EndOfDataChar) return false;
  }
}

// The first characters of the token being read and its whole length, for the
// report of one that does not convert.
struct TokenHead {
  unsigned char text[BadTokenHeadLength];
  size_t kept = 0;
  uint64_t length = 0;

  void Keep(const unsigned char* piece, size_t count) {
    const size_t take = std::min(count, BadTokenHeadLength - kept);
    std::memcpy(text + kept, piece, take);
    kept += take;
    length += count;
  }
};

// Feeds the token at the read position to `scan`, piece by piece as the buffer
// holds it, and consumes it; the character that ends it stays unread.
template <typename Scan>
void FeedToken(rtl::TextFile& file, Scan& scan, TokenHead& head) {
  for (;;) {
    const unsigned char* p = file.Unread();
    const unsigned char* end = p + file.UnreadCount();
    const unsigned char* stop = scan.Feed(p, end);
    head.Keep(p, static_cast<size_t>(stop - p));
    file.Consume(static_cast<size_t>(stop - p));
    if (stop < end || file.Peek() <= Separator) return;  // the end of the file (-1) too
  }
}

}  // namespace

// The general way: a token of any form and length from the read position,
// carried across refills, by the grammar of `Scan`; one that does not convert
// sets 106 and is noted for the report.
template <typename Scan, typename Value>
[[gnu::noinline]] Value TokenReader::ReadToken() {
  if (!SkipSeparators(file_)) return 0;
  Scan scan;
  TokenHead head;
  FeedToken(file_, scan, head);
  Value value = 0;
  if constexpr (std::is_same_v<Scan, RealScan>) {
    const int64_t exponent = scan.exponent_negative ? -scan.exponent : scan.exponent;
    unit_of_long_real_ = std::pow(10.0, static_cast<double>(exponent - scan.fraction_digits));
  }
  if (!scan.Finish(value)) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteBadToken(head.text, head.kept, head.length, scan.Refusal());
    return 0;
  }
  return value;
}

template <typename Scan, typename Value, typename Shortcut>
[[gnu::always_inline]] inline Value TokenReader::ReadTokenBy(Shortcut shortcut) {
  // The common token in the buffer as it is; anything else goes the general
  // way, from the same position.
  const unsigned char* const start = file_.Unread();
  const unsigned char* const end = start + file_.UnreadCount();
  Value value = 0;
  if (const unsigned char* const stop = shortcut(SkipSeparatorsInBuffer(start, end), end, value)) {
    file_.Consume(static_cast<size_t>(stop - start));
    return value;
  }
  return ReadToken<Scan, Value>();
}

int32_t TokenReader::ReadInteger() { return ReadTokenBy<IntegerScan, int32_t>(IntegerShortcut); }

double TokenReader::ReadReal() { return ReadTokenBy<RealScan, double>(RealShortcut); }

template <typename Float>
Float TokenReader::ReadFloat() {
  return ReadTokenBy<FloatScan<Float>, Float>(ShortFloat<Float>);
}

int64_t TokenReader::ReadFloatBits(int bits) {
  if (bits == 32) return std::bit_cast<uint32_t>(ReadFloat<float>());
  return static_cast<int64_t>(std::bit_cast<uint64_t>(ReadFloat<double>()));
}

void TokenReader::SkipFirstColumn() {
  // Judged where it lies, the value not built: a token that surely converts
  // is passed over. Anything else is read in full.
  const unsigned char* const start = file_.Unread();
  const unsigned char* const end = start + file_.UnreadCount();
  if (const unsigned char* stop = ShortFirstColumn(SkipSeparatorsInBuffer(start, end), end)) {
    file_.Consume(static_cast<size_t>(stop - start));
    return;
  }
  ReadReal();
}

int64_t TokenReader::RoundToWhole(double value) {
  if (!(std::fabs(value) < RoundingLimit)) {
    NoteTooLarge(value);
    return 0;
  }
  return RoundedWhole(value);
}

int64_t TokenReader::RoundScaledToWhole(double value, double scale) {
  const long double scaled = static_cast<long double>(value) * scale;
  if (!(std::fabs(scaled) < RoundingLimit)) {
    NoteTooLarge(static_cast<double>(scaled));
    return 0;
  }
  // From the extended product itself.
  return RoundedExtendedWhole(scaled);
}

void TokenReader::NoteTooLarge(double value) {
  rtl::ReportIo(rtl::InvalidNumber);
  noted_ = {};
  noted_.verdict = Verdict::TooLargeForSample;
  noted_.value = value;
  noted_.end = file_.Consumed();
  noted_.line = file_.LineOfLastConsumed();
}

void TokenReader::SkipToNextLine() {
  for (;;) {
    const unsigned char* p = file_.Unread();
    const size_t n = file_.UnreadCount();
    size_t i = 0;
    while (i < n && !BeginsLineEnd(p[i]) && p[i] != EndOfDataChar) ++i;
    if (i < n) {
      if (p[i] == EndOfDataChar) {
        file_.Consume(i);
        return;
      }
      file_.Consume(i);
      return ConsumeLineEnd(file_);
    }
    file_.Consume(n);
    if (file_.Peek() < 0) return;
  }
}

bool TokenReader::AtEndOfText() { return !SkipSeparators(file_); }

std::optional<TokenFailure> TokenReader::ReadFrameByTokens(const FrameForm& form, int32_t* values,
                                                           FrameNotes& notes) {
  int64_t whole[2] = {0, 0};
  std::optional<TokenFailure> failed = ReadFrameByTokens(form, whole, notes);
  values[0] = static_cast<int32_t>(whole[0]);
  values[1] = static_cast<int32_t>(whole[1]);
  return failed;
}

std::optional<TokenFailure> TokenReader::ReadFrameByTokens(const FrameForm& form, int64_t* values,
                                                           FrameNotes& notes) {
  const auto line = [this] { return file_.LineOfLastConsumed(); };
  int on_line = 0;  // values of the line being read
  // Whether the read since `before` took a token; and where that began, as
  // the buffer holds it, for the first values' shape.
  uint64_t before = 0;
  const unsigned char* written = nullptr;
  uint64_t refill = 0;
  const auto start_token = [&] {
    PassToToken(form, on_line, notes);
    before = file_.Consumed();
    written = file_.Unread();
    refill = file_.Refills();
  };
  const auto end_token = [&] {
    if (file_.Consumed() == before) return size_t{0};
    ++on_line;
    return file_.Refills() == refill ? static_cast<size_t>(file_.Unread() - written) : size_t{0};
  };
  if (form.first_column_set_aside) {
    start_token();
    if (form.time_kept || notes.probing) {
      const double time = ReadReal();
      end_token();
      if (notes.rate != nullptr) {
        // The token as the buffer holds it, for the unit of its last digit.
        const bool whole = file_.Refills() == refill && file_.Consumed() > before;
        notes.rate->Note(time, [&] { return whole ? UnitOfLastDigit(written) : unit_of_long_real_; }, line);
      }
      if (notes.probing) ProbeFirstColumn(time, true, nullptr, 0, notes);
    } else {
      SkipFirstColumn();
      end_token();
    }
    if (rtl::IoFailure io = rtl::TakeIoFailure()) return TokenFailure{true, std::move(io)};
  }
  for (int channel = 0; channel < form.channels; ++channel) {
    if (channel > 0) {
      if (rtl::IoFailure io = rtl::TakeIoFailure()) return TokenFailure{false, std::move(io)};
    }
    start_token();
    double real = 0;
    if (form.floats) {
      values[channel] = ReadFloatBits(form.bits);
      real = form.bits == 32 ? std::bit_cast<float>(static_cast<uint32_t>(values[channel]))
                             : std::bit_cast<double>(values[channel]);
    } else if (form.integers) {
      values[channel] = ReadInteger();
      real = static_cast<double>(values[channel]);
    } else {
      real = ReadReal();
      values[channel] = form.scale == 1 ? RoundToWhole(real) : RoundScaledToWhole(real, form.scale);
      // On the 16-bit scale a value is its low 32 bits, as the window keeps it.
      if (form.bits <= 16) values[channel] = static_cast<int32_t>(values[channel]);
    }
    const size_t length = end_token();
    if (channel == 0 && !form.first_column_set_aside) {
      if (notes.probing) ProbeFirstColumn(real, false, written, length, notes);
      // A time field read as a value: the first column was not set aside.
      if (rtl::PendingIoError.code == rtl::InvalidNumber && noted_.verdict != Verdict::TooLargeForSample) {
        noted_.time_field = LooksLikeTimeField(noted_.head, noted_.length);
      }
    }
    if (notes.unit_scale_open && !form.integers) notes.unit_scale.Note(real);
    if (form.Wraps(values[channel])) {
      if (form.clip) {
        notes.clips.Note(values[channel], line);
        values[channel] = form.Clipped(values[channel]);
      } else {
        notes.wraps.Note(values[channel], line);
      }
    }
  }
  SkipRestOfLine(form, on_line, notes);
  if (notes.probing) ++notes.probed;
  if (rtl::IoFailure io = rtl::TakeIoFailure()) return TokenFailure{false, std::move(io)};
  return std::nullopt;
}

bool TokenReader::PassToToken(const FrameForm& form, int& on_line, FrameNotes& notes) {
  bool crossed = false;
  for (int c = file_.Peek(); c >= 0 && IsSeparator(c); c = file_.Peek()) {
    if (BeginsLineEnd(static_cast<unsigned char>(c)) && !crossed) {
      EndLine(form, on_line, notes);
      on_line = 0;
      crossed = true;
    }
    file_.Advance();
  }
  return crossed;
}

void TokenReader::SkipRestOfLine(const FrameForm& form, int on_line, FrameNotes& notes) {
  for (;;) {
    const int c = file_.Peek();
    if (c < 0 || c == EndOfDataChar) return EndLine(form, on_line, notes);
    if (BeginsLineEnd(static_cast<unsigned char>(c))) {
      EndLine(form, on_line, notes);
      return ConsumeLineEnd(file_);
    }
    if (c > Separator) {
      ++on_line;
      while (file_.Peek() > Separator) file_.Advance();
    } else {
      file_.Advance();
    }
  }
}

void TokenReader::EndLine(const FrameForm& form, int on_line, FrameNotes& notes) {
  if (on_line == 0 || on_line == form.line_values) return;
  const uint64_t line = file_.LineOfLastConsumed();
  if (line == 1) return;  // the count every line is held to
  notes.line_counts.Note(on_line, [line] { return line; });
}

void TokenReader::ProbeFirstColumn(double value, bool set_aside, const unsigned char* written, size_t length,
                                   FrameNotes& notes) {
  const int frame = notes.probed;
  if (set_aside) {
    // A time may repeat where it was rounded to few digits, but whole
    // numbers that repeat, as silence does, are no times.
    const double before = notes.last_first_column;
    const bool falls = value < before || (value == before && value == std::floor(value)) || std::isnan(value);
    if (frame > 0 && !notes.first_column_fall.noticed && falls) {
      notes.first_column_fall = {true, file_.LineOfLastConsumed(), value, notes.last_first_column};
    }
    notes.last_first_column = value;
    return;
  }
  if (frame >= FrameNotes::ShapeFrames) return;
  notes.first_values[frame] = value;
  if (frame < 2) {
    char text[32] = "0";
    size_t kept = 1;
    if (value != 0 && length > 0) {
      kept = std::min(length, sizeof text);
      std::memcpy(text, written, kept);
    } else if (value != 0) {
      kept = static_cast<size_t>(std::snprintf(text, sizeof text, "%.15g", value));
    }
    (frame == 0 ? notes.time_like.first : notes.time_like.second) = std::string(text, kept);
  }
  if (frame + 1 < FrameNotes::ShapeFrames) return;
  // Times start near 0 and rise by an even step, within the rounding of their
  // written digits.
  const double* v = notes.first_values;
  const double step = v[1] - v[0];
  bool even = step > 0 && v[0] >= 0 && v[0] <= step;
  for (int i = 2; even && i < FrameNotes::ShapeFrames; ++i) even = std::fabs((v[i] - v[i - 1]) - step) <= 1e-6 * step;
  notes.time_like.noticed = even;
}

void TokenReader::NoteBadToken(const unsigned char* head, size_t kept, uint64_t length, Verdict verdict) {
  noted_ = {};
  noted_.verdict = verdict;
  noted_.head.assign(reinterpret_cast<const char*>(head), kept);
  noted_.length = length;
  noted_.end = file_.Consumed();
  noted_.line = file_.LineOfLastConsumed();
}

BadValue TokenReader::TakeBadValue() { return std::exchange(noted_, {}); }

namespace {

TokenReader& StateReader() {
  static TokenReader reader(ConverterState.SampleTextFile);
  return reader;
}

}  // namespace

int32_t ReadIntegerField() { return StateReader().ReadInteger(); }
double ReadRealField() { return StateReader().ReadReal(); }
void SkipFirstColumnField() { StateReader().SkipFirstColumn(); }
void SkipToNextLine() { StateReader().SkipToNextLine(); }
bool AtEndOfText() { return StateReader().AtEndOfText(); }
int32_t RoundRealToInt32(double value) { return StateReader().RoundToSample(value); }
BadValue TakeBadValue() { return StateReader().TakeBadValue(); }

}  // namespace engine
