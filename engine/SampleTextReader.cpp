// Reading the sample text's numbers, token by token, from the text file's
// buffer. Tokens are scanned where they lie in the text file's buffer and may run on
// through any number of refills: a scan carries its state across them, so a
// token of any length is read whole without being copied.
#include "engine/SampleTextReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

#include "engine/ConverterState.h"
#include "engine/FailureDetail.h"
#include "engine/NumberGrammar.h"
#include "engine/RunNotes.h"

namespace engine {
namespace {

rtl::TextFile& Text() { return ConverterState.SampleTextFile; }

bool IsSeparator(int c) { return c <= Separator && c != EndOfDataChar; }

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

// The general way: a token of any form and length from the read position,
// carried across refills, by the grammar of `Scan`; one that does not convert
// sets 106 and is noted for the report.
template <typename Scan, typename Value>
[[gnu::noinline]] Value ReadToken(rtl::TextFile& file) {
  if (!SkipSeparators(file)) return 0;
  Scan scan;
  TokenHead head;
  FeedToken(file, scan, head);
  Value value = 0;
  if (!scan.Finish(value)) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteBadToken(head.text, head.kept, head.length, scan.Refusal());
    return 0;
  }
  return value;
}

// `value` with its sign bit set when `negative`: -value exactly, -0.0 for 0.
// Signs in sample data follow no pattern, so this takes no branch.
double WithSign(double value, bool negative) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(value) | uint64_t{negative} << 63);
}

// --- Fast paths for the common short forms, matched where they lie in the
// buffer. Each either finishes a token exactly as the general way would, or
// consumes nothing and leaves it to the general way.

// 8 characters as one word, the first in the lowest byte (x86-64 is
// little-endian).
uint64_t Load8(const unsigned char* s) {
  uint64_t x;
  std::memcpy(&x, s, 8);
  return x;
}

// A high bit in every byte of `x` that is no digit. The sums are taken on the
// low 7 bits of each byte, so that no carry passes from one byte to the next.
uint64_t NonDigits(uint64_t x) {
  const uint64_t low = x & 0x7F7F7F7F7F7F7F7F;
  return (x | ~(low + 0x5050505050505050) | (low + 0x4646464646464646)) & 0x8080808080808080;
}

// A bit for each of the 16 characters in `x` that is a digit, bit i for byte i:
// less '0', a digit is 0..9.
inline uint32_t DigitMarks(__m128i x) {
  const __m128i digit = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit)));
}

// The first `n` (1..8) characters of `x`, all digits, as their values 0..9,
// the last in the highest byte: the rest is shifted out and zeros come in as
// leading digits. The shift is a product with a power of 256, which needs no
// shift count in a register of its own.
uint64_t AlignedDigits(uint64_t x, int n) {
  static constexpr uint64_t ShiftUp[9] = {0, 1ULL << 56, 1ULL << 48, 1ULL << 40, 1ULL << 32, 1ULL << 24, 1ULL << 16,
                                          1ULL << 8, 1};
  return (x - 0x3030303030303030) * ShiftUp[n];
}

// The first `n` (1..7) characters of `x`, all digits, as a number.
uint32_t DigitsValue(uint64_t x, int n) {
  uint64_t v = AlignedDigits(x, n);
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  return static_cast<uint32_t>(v);
}

// Past the digits from `s`, never past `end`.
[[gnu::always_inline]] inline const unsigned char* SkipDigits(const unsigned char* s, const unsigned char* end) {
  for (; end - s >= 8; s += 8) {
    const uint64_t marks = NonDigits(Load8(s));
    if (marks != 0) return s + (std::countr_zero(marks) >> 3);
  }
  while (s < end && IsDigit(*s)) ++s;
  return s;
}

// A run of 1 to 7 digits at `s` with a separator after it, 8 characters being
// in the buffer: its length and value, or 0.
[[gnu::always_inline]] inline int ShortDigitRun(const unsigned char* s, const unsigned char* end, uint32_t& value) {
  if (end - s < 8) return 0;
  const uint64_t x = Load8(s);
  const uint64_t marks = NonDigits(x);
  const int n = marks == 0 ? 8 : std::countr_zero(marks) >> 3;
  if (n == 0 || n == 8 || static_cast<unsigned char>(x >> (8 * n)) > Separator) return 0;
  value = DigitsValue(x, n);
  return n;
}

// The time field as "wav to ascii" writes it, less its sign, with an exponent
// of 4 digits, or as numpy's savetxt writes it with %.14E, 2 digits: each of
// its characters from the first digit between the least and the most it may
// be, the separator after it included. Held to an exponent below 100, which
// always converts, the shape is then checked 16 characters at a time.
struct TimeFieldShape {
  unsigned char least[24];
  unsigned char most[24];
  int length;
};

constexpr TimeFieldShape ShapeOf(int exponent_digits) {
  TimeFieldShape shape{};
  const auto allow = [&shape](int at, unsigned char least, unsigned char most) {
    shape.least[at] = least;
    shape.most[at] = most;
  };
  for (int at = 0; at < 24; ++at) allow(at, 0, 255);
  for (int at = 0; at < 16; ++at) allow(at, '0', '9');
  allow(1, '.', '.');
  allow(16, 'E', 'E');
  allow(17, '+', '-');  // and the ',' between them, which the caller rules out
  const int end = 18 + exponent_digits;
  // Below 100: zeros before the last two digits.
  for (int at = 18; at < end; ++at) allow(at, '0', at < end - 2 ? '0' : '9');
  allow(end, 0, Separator);
  shape.length = end;
  return shape;
}

constexpr TimeFieldShape OurTimeField = ShapeOf(4);
constexpr TimeFieldShape NumpysTimeField = ShapeOf(2);

// Each of the 16 characters at `s` between its least and its most.
inline bool Within(const unsigned char* s, const unsigned char* least, const unsigned char* most) {
  const auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i x = load(s);
  const __m128i bounded = _mm_min_epu8(_mm_max_epu8(x, load(least)), load(most));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bounded, x)) == 0xFFFF;
}

// The length of a time field as "wav to ascii" writes it, less its sign,
// d.ddddddddddddddE+dddd, or as numpy's savetxt writes it with %.14E, two
// exponent digits: 1 to 4 of them, then a separator, among the 24 characters
// at `s`; 0 for any other token. Its 15 digits stay below 10^10000: it
// converts unless its exponent is positive and over 307.
[[gnu::always_inline]] inline int WrittenTimeFieldLength(const unsigned char* s) {
  // Most often one of the two shapes, told apart by where the separator stands.
  const TimeFieldShape& shape = s[20] <= Separator ? NumpysTimeField : OurTimeField;
  if (Within(s, shape.least, shape.most) && Within(s + 8, shape.least + 8, shape.most + 8) && s[17] != ',') {
    return shape.length;
  }
  // The 16 characters d.dddddddddddddd at once.
  if (DigitMarks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))) != 0xFFFD || s[1] != '.') return 0;
  const uint64_t tail = Load8(s + 16);  // the exponent letter and sign, its digits, the separator
  const bool negative = (tail & 0xFFFF) == ('E' | '-' << 8);
  if (!(negative || (tail & 0xFFFF) == ('E' | '+' << 8))) return 0;
  const uint64_t exponent = tail >> 16;  // its two top bytes are zeros, no digits
  const int digits = std::countr_zero(NonDigits(exponent)) >> 3;
  if (digits == 0 || digits > 4 || static_cast<unsigned char>(exponent >> (8 * digits)) > Separator) return 0;
  // The digits' values byte-swapped stand one to a byte, the first highest, so
  // they compare as the number they spell: 307 is 3, 0, 7.
  if (!negative && __builtin_bswap64(AlignedDigits(exponent, digits)) > 0x030007) return 0;
  return 18 + digits;
}

// The end of a real of a common written form that surely converts, the
// separator after it lying in the buffer; nullptr for any other token, which
// the judge of the real grammar takes instead. The form: an optional sign,
// digits, optionally a point and digits, optionally an exponent letter, an
// optional sign and 1 to 4 digits (printf's %e and %f, numpy's savetxt). It
// clears what RealScan::SurelyConverts clears, by the same counts.
[[gnu::always_inline]] inline const unsigned char* ShortRealEnd(const unsigned char* s, const unsigned char* end) {
  s += s < end && (*s == '+' || *s == '-');
  const unsigned char* p = SkipDigits(s, end);
  const int64_t whole_digits = p - s;
  if (whole_digits == 0) return nullptr;  // ".5", "e5" and stray characters the judge sorts out
  int64_t fraction_digits = 0;
  if (p < end && *p == '.') {
    const unsigned char* const fraction = p + 1;
    p = SkipDigits(fraction, end);
    fraction_digits = p - fraction;
  }
  int64_t exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    const bool negative = p < end && *p == '-';
    p += p < end && (*p == '+' || *p == '-');
    const unsigned char* const digits = p;
    p = SkipDigits(digits, end);
    if (p == digits || p - digits > 4) return nullptr;
    for (const unsigned char* d = digits; d < p; ++d) exponent = exponent * 10 + (*d - '0');
    if (negative) exponent = -exponent;
  }
  if (p == end || *p > Separator) return nullptr;
  if (whole_digits + fraction_digits > 4000 || whole_digits + exponent > 308) return nullptr;
  return p;
}

[[gnu::always_inline]] inline const unsigned char* SkipSeparatorsInBuffer(const unsigned char* s,
                                                                        const unsigned char* end) {
  // Most often a token comes next, or after one separator.
  if (end - s >= 2) [[likely]] {
    if (s[0] > Separator) return s;
    if (s[1] > Separator && s[0] != EndOfDataChar) return s + 1;
  }
  while (s < end && IsSeparator(*s)) ++s;
  return s;
}


// The short forms, matched at a token's first character `s` where the token
// and the separator after it lie in the buffer, which ends at `end`: each gives
// the end of the token and its value, or nullptr for a token of any other form,
// which is left to the general way.

// A plain decimal of 1 to 7 digits with an optional sign.
[[gnu::always_inline]] inline const unsigned char* ShortInteger(const unsigned char* s, const unsigned char* end,
                                                              int32_t& value) {
  if (s >= end) return nullptr;
  const uint32_t negative = *s == '-';
  s += negative | (*s == '+');
  uint32_t magnitude = 0;
  const int n = ShortDigitRun(s, end, magnitude);
  if (n == 0) return nullptr;
  value = static_cast<int32_t>((magnitude ^ -negative) + negative);
  return s + n;
}

// 1 to 7 digits, optionally a point and up to 7 digits, with an optional sign.
[[gnu::always_inline]] inline const unsigned char* ShortReal(const unsigned char* s, const unsigned char* end,
                                                           double& value) {
  if (s >= end) return nullptr;
  const bool negative = *s == '-';
  s += negative | (*s == '+');
  uint32_t whole = 0;
  if (const int n = ShortDigitRun(s, end, whole)) {
    value = WithSign(whole, negative);
    return s + n;
  }
  const unsigned char* p = SkipDigits(s, end);
  if (p > s && p - s < 8 && end - p >= 16 && *p == '.') {
    // The 8 characters after the point hold the fraction digits and the
    // separator, or the separator alone ("5.").
    whole = DigitsValue(Load8(s), static_cast<int>(p - s));
    uint32_t fraction = 0;
    const int taken = p[1] <= Separator ? 0 : ShortDigitRun(p + 1, end, fraction);
    if (taken != 0 || p[1] <= Separator) {
      constexpr uint64_t Scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
      ScaleDigits(negative, uint64_t{whole} * Scales[taken] + fraction, -taken, value);
      return p + 1 + taken;
    }
  }
  return nullptr;
}

// A first column that surely converts, its value not built: a time field as
// we or numpy write it, or another short form of a real.
[[gnu::always_inline]] inline const unsigned char* ShortFirstColumn(const unsigned char* s, const unsigned char* end) {
  if (end - s >= 24) {
    if (const int length = WrittenTimeFieldLength(s)) return s + length;
  }
  return ShortRealEnd(s, end);
}

// Past the separators after a token of a short form, which always ends at a
// character 0..32: most often one separator, and the next token after it.
[[gnu::always_inline]] inline const unsigned char* SkipSeparatorsAfterToken(const unsigned char* s,
                                                                          const unsigned char* end) {
  if (end - s >= 2 && s[1] > Separator && s[0] != EndOfDataChar) [[likely]] return s + 1;
  return SkipSeparatorsInBuffer(s, end);
}

// --- The frame as the common writers make it, checked for the whole of its
// values at once: a high bit in each byte of 16 characters for every class a
// line of values is made of.

// The characters it reads from its start: those of the frame and some after it.
constexpr ptrdiff_t CommonFrameReach = 40;

// The marks of 16 characters at `s`, bit i for s[i].
struct CharacterClasses {
  uint32_t digits;
  uint32_t minus;
  uint32_t separators;  // 0..32 but a character 26
  uint32_t line_feeds;

  [[gnu::always_inline]] explicit CharacterClasses(const unsigned char* s) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const auto marks = [](__m128i same) { return static_cast<uint32_t>(_mm_movemask_epi8(same)); };
    digits = DigitMarks(x);
    minus = marks(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
    separators = marks(_mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(EndOfDataChar)),
                                        _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(Separator)), x)));
    line_feeds = marks(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
  }
};

// DigitsValue of two runs at once, each given by AlignedDigits.
[[gnu::always_inline]] inline void TwoDigitsValues(uint64_t first, uint64_t second, uint32_t* values) {
  const __m128i digits = _mm_set_epi64x(static_cast<int64_t>(second), static_cast<int64_t>(first));
  // Each 16-bit lane's lower byte is its higher digit, and so on up.
  const __m128i pairs = _mm_add_epi16(
      _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)), _mm_srli_epi16(digits, 8));
  const __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  const __m128i octs = _mm_add_epi64(_mm_mul_epu32(quads, _mm_set1_epi32(10000)), _mm_srli_epi64(quads, 32));
  values[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(octs));
  values[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(octs, octs)));
}

// The values of a frame as the common writers put them: each an optional minus
// and 1 to 5 digits, one separator before each but the first (and before the
// first too when `AfterSeparator`, `s` then at that separator), an LF or a
// CR LF right after the last. Their end, after it, and the values; nullptr for
// any other line. What it takes, the short forms take alike: a separator
// followed by another character 0..32 leaves no digit where a value must begin.
template <int Channels, bool AfterSeparator>
[[gnu::always_inline]] inline const unsigned char* CommonValues(const unsigned char* s, int32_t* values) {
  const CharacterClasses marks(s);
  int at = 0;
  uint64_t digits[2] = {0, 0};
  uint32_t negative[2] = {0, 0};
  for (int channel = 0; channel < Channels; ++channel) {
    if (AfterSeparator || channel > 0) {
      if ((marks.separators >> at & 1) == 0) return nullptr;
      ++at;
    }
    negative[channel] = marks.minus >> at & 1;
    const int first = at + static_cast<int>(negative[channel]);
    const int length = std::countr_zero(~marks.digits >> first);
    if (static_cast<unsigned>(length - 1) > 4) return nullptr;
    at = first + length;
    digits[channel] = AlignedDigits(Load8(s + first), length);
  }
  uint32_t magnitudes[2];
  TwoDigitsValues(digits[0], digits[1], magnitudes);
  for (int channel = 0; channel < Channels; ++channel) {
    values[channel] = static_cast<int32_t>((magnitudes[channel] ^ -negative[channel]) + negative[channel]);
    if (Wraps::Outside(values[channel])) return nullptr;
  }
  if (marks.line_feeds >> at & 1) return s + at + 1;
  if (s[at] == '\r' && s[at + 1] == '\n') return s + at + 2;
  return nullptr;
}

// The common frame from its first token `s`, CommonFrameReach characters being
// readable there; nullptr for any other, which the short forms take instead.
template <int Channels, bool FirstColumn>
[[gnu::always_inline]] inline const unsigned char* CommonFrame(const unsigned char* s, int32_t* values) {
  if constexpr (FirstColumn) {
    const int length = WrittenTimeFieldLength(s);
    if (length == 0) return nullptr;
    return CommonValues<Channels, true>(s + length, values);
  }
  return CommonValues<Channels, false>(s, values);
}

// A frame of short forms other than the common one, token by token, from its
// first token: see ShortFrameFrom.
template <int Channels, bool FirstColumn, bool Integers>
[[gnu::always_inline]] inline const unsigned char* ShortFormsFrame(const unsigned char* s, const unsigned char* end,
                                                                 int32_t* values) {
  if constexpr (FirstColumn) {
    s = ShortFirstColumn(s, end);
    if (s == nullptr) return nullptr;
  }
  for (int channel = 0; channel < Channels; ++channel) {
    if (FirstColumn || channel > 0) s = SkipSeparatorsAfterToken(s, end);
    if constexpr (Integers) {
      s = ShortInteger(s, end, values[channel]);
      if (s == nullptr) return nullptr;
    } else {
      double real = 0;
      s = ShortReal(s, end, real);
      if (s == nullptr) return nullptr;
      values[channel] = RoundRealToInt32(real);  // below 10^7: it always converts
    }
    if (Wraps::Outside(values[channel])) return nullptr;  // noted with its line by the reader of single tokens
  }
  // Through the line end as SkipToNextLine goes: it and the character after a
  // CR must be in the buffer. Most often an LF follows the last value.
  if (end - s >= 2 && *s == '\n') [[likely]] return s + 1;
  while (s < end && *s != '\n' && *s != '\r' && *s != EndOfDataChar) ++s;
  if (end - s < 2 || *s == EndOfDataChar) return nullptr;
  return s + 1 + (*s == '\r' && s[1] == '\n');
}

// Out of the workers' search loop, which then keeps what the common frame
// needs in registers.
template <int Channels, bool FirstColumn, bool Integers>
[[gnu::noinline]] const unsigned char* ShortFormsFrameOutOfLine(const unsigned char* s, const unsigned char* end,
                                                                int32_t* values) {
  return ShortFormsFrame<Channels, FirstColumn, Integers>(s, end, values);
}

// A frame whose tokens all have short forms, its line end and the character
// after it lying before `end`, from its first token `s`: its end, after the
// line end, and its values; nullptr for any other frame (`values` may then be
// changed). The common frame where 40 characters remain, else the short
// forms, which `FormsOutOfLine` reads out of line.
template <int Channels, bool FirstColumn, bool Integers, bool FormsOutOfLine = false>
[[gnu::always_inline]] inline const unsigned char* ShortFrameFrom(const unsigned char* s, const unsigned char* end,
                                                                int32_t* values) {
  if (end - s >= CommonFrameReach) [[likely]] {
    if (const unsigned char* stop = CommonFrame<Channels, FirstColumn>(s, values)) return stop;
  }
  if constexpr (FormsOutOfLine) {
    int32_t other[2] = {0, 0};  // apart, so that `values` need not live in memory
    const unsigned char* const stop = ShortFormsFrameOutOfLine<Channels, FirstColumn, Integers>(s, end, other);
    values[0] = other[0];
    values[1] = other[1];
    return stop;
  }
  return ShortFormsFrame<Channels, FirstColumn, Integers>(s, end, values);
}

// A frame whose tokens all have short forms, read at once; see ShortFrameReaderFor.
template <int Channels, bool FirstColumn, bool Integers>
bool ReadShortFrameOf(int32_t* values) {
  // A pending failure is met by the checks between the tokens.
  if (rtl::PendingIoError.code != 0) return false;
  auto& file = Text();
  const unsigned char* const start = file.Unread();
  const unsigned char* const end = start + file.UnreadCount();
  const unsigned char* const stop =
      ShortFrameFrom<Channels, FirstColumn, Integers>(SkipSeparatorsInBuffer(start, end), end, values);
  if (stop == nullptr) return false;
  file.Consume(static_cast<size_t>(stop - start));
  return true;
}

// The short frames of a piece of text; see ShortFrameFinderFor. From a frame
// read at once the search goes on after it; from anything else, after the next
// line end.
template <int Channels, bool FirstColumn, bool Integers>
void FindShortFramesOf(const unsigned char* text, size_t count, std::vector<ShortFrame>& frames) {
  frames.clear();
  const unsigned char* const end = text + count;
  const unsigned char* p = text;
  bool follows = false;
  for (;;) {
    const unsigned char* s = SkipSeparatorsInBuffer(p, end);
    if (s == end || *s == EndOfDataChar) return;
    int32_t values[2] = {0, 0};
    if (const unsigned char* stop = ShortFrameFrom<Channels, FirstColumn, Integers, true>(s, end, values)) {
      // Within -32768..32767: no short frame has a value that wraps.
      frames.push_back({static_cast<uint32_t>(s - text), static_cast<uint32_t>(stop - text),
                        {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1])}, follows});
      p = stop;
      follows = true;
      continue;
    }
    while (s < end && *s != '\n' && *s != '\r' && *s != EndOfDataChar) ++s;
    if (s == end || *s == EndOfDataChar) return;
    p = s + 1;
    follows = false;
  }
}

}  // namespace

int32_t ReadIntegerField() {
  auto& file = Text();
  // The common token in the buffer as it is; anything else goes the general
  // way, from the same position.
  const unsigned char* const start = file.Unread();
  const unsigned char* const end = start + file.UnreadCount();
  int32_t value = 0;
  if (const unsigned char* stop = ShortInteger(SkipSeparatorsInBuffer(start, end), end, value)) {
    file.Consume(static_cast<size_t>(stop - start));
    return value;
  }
  return ReadToken<IntegerScan, int32_t>(file);
}

double ReadRealField() {
  auto& file = Text();
  const unsigned char* const start = file.Unread();
  const unsigned char* const end = start + file.UnreadCount();
  double value = 0;
  if (const unsigned char* stop = ShortReal(SkipSeparatorsInBuffer(start, end), end, value)) {
    file.Consume(static_cast<size_t>(stop - start));
    return value;
  }
  return ReadToken<RealScan, double>(file);
}

void SkipFirstColumnField() {
  auto& file = Text();
  // Judged where it lies by the real grammar, the value not built: a token
  // that surely converts is passed over. Anything else is read in full.
  const unsigned char* const start = file.Unread();
  const unsigned char* const end = start + file.UnreadCount();
  const unsigned char* s = SkipSeparatorsInBuffer(start, end);
  if (const unsigned char* stop = ShortFirstColumn(s, end)) {
    file.Consume(static_cast<size_t>(stop - start));
    return;
  }
  RealScan judge(true);
  const unsigned char* const stop = judge.Feed(s, end);
  if (stop > s && stop < end && judge.SurelyConverts()) {
    file.Consume(static_cast<size_t>(stop - start));
    return;
  }
  ReadRealField();
}

ShortFrameReader ShortFrameReaderFor(int channels, bool first_column_set_aside, bool integers) {
  // By channels, first column set aside, integers.
  static constexpr ShortFrameReader Readers[2][2][2] = {
      {{ReadShortFrameOf<1, false, false>, ReadShortFrameOf<1, false, true>},
       {ReadShortFrameOf<1, true, false>, ReadShortFrameOf<1, true, true>}},
      {{ReadShortFrameOf<2, false, false>, ReadShortFrameOf<2, false, true>},
       {ReadShortFrameOf<2, true, false>, ReadShortFrameOf<2, true, true>}}};
  return Readers[channels == 2][first_column_set_aside][integers];
}

ShortFrameFinder ShortFrameFinderFor(int channels, bool first_column_set_aside, bool integers) {
  static constexpr ShortFrameFinder Finders[2][2][2] = {
      {{FindShortFramesOf<1, false, false>, FindShortFramesOf<1, false, true>},
       {FindShortFramesOf<1, true, false>, FindShortFramesOf<1, true, true>}},
      {{FindShortFramesOf<2, false, false>, FindShortFramesOf<2, false, true>},
       {FindShortFramesOf<2, true, false>, FindShortFramesOf<2, true, true>}}};
  return Finders[channels == 2][first_column_set_aside][integers];
}

void SkipToNextLine() {
  auto& file = Text();
  for (;;) {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount();
    size_t i = 0;
    while (i < n && p[i] != '\n' && p[i] != '\r' && p[i] != EndOfDataChar) ++i;
    if (i < n) {
      if (p[i] == EndOfDataChar) {
        file.Consume(i);
        return;
      }
      // CR LF is one line end; a CR alone is one too.
      const bool cr = p[i] == '\r';
      file.Consume(i + 1);
      if (cr && file.Peek() == '\n') file.Advance();
      return;
    }
    file.Consume(n);
    if (file.Peek() < 0) return;
  }
}

bool AtEndOfText() { return !SkipSeparators(Text()); }

int32_t RoundRealToInt32(double value) {
  // Doubles from 2^52 on are whole numbers, so a value below 2^63 in magnitude
  // also rounds to one below it.
  if (!(std::fabs(value) < 9223372036854775808.0)) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteRealTooLarge(value);
    return 0;
  }
  // Both round to nearest, ties to even, in the default rounding mode.
  const int64_t whole = _mm_cvtsd_si64(_mm_set_sd(value));
  // The low 32 bits of the integer, as two's complement.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

}  // namespace engine
