// Reading the sample text format: line 1 as text, then numbers token by token.
// Tokens are scanned straight out of the text file's buffer; only a token that
// straddles a refill is copied, into a small array on the stack.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/ConverterState.h"
#include "engine/FailureDetail.h"
#include "engine/Messages.h"
#include "engine/SampleText.h"

namespace tolvane {
namespace {

constexpr int EndOfDataChar = 26;
constexpr int Separator = 32;  // this code and every one below it separate numbers
constexpr size_t IntegerTokenLength = 32;
constexpr size_t RealTokenLength = 64;

// Exponents beyond this give 0 or infinity whatever the digits are (64 of them
// at most); clamping keeps the exponent's arithmetic from overflowing.
constexpr int64_t ExponentClamp = 100000;

rtl::TextFile& Text() { return ConverterState.SampleTextFile; }

bool IsSeparator(int c) { return c <= Separator && c != EndOfDataChar; }

// Skips separators across line ends. False when the data ends first; a
// character 26 is then left unread, so that AtEndOfText sees it.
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

// Takes the token that starts at the read position, at most `max_length`
// characters; the character that ends it stays unread. `token` points into the
// file's buffer, or into `scratch` when the token runs past the buffered text.
size_t TakeToken(rtl::TextFile& file, size_t max_length, unsigned char* scratch,
                 const unsigned char*& token) {
  const unsigned char* p = file.Unread();
  const size_t n = file.UnreadCount();
  const size_t limit = n < max_length ? n : max_length;
  size_t i = 0;
  while (i < limit && p[i] > Separator) ++i;
  file.Consume(i);
  if (i < limit || i == max_length) {
    token = p;
    return i;
  }
  for (size_t k = 0; k < i; ++k) scratch[k] = p[k];
  while (i < max_length) {
    const int c = file.Peek();
    if (c <= Separator) break;  // the end of the file (-1) too
    scratch[i++] = static_cast<unsigned char>(c);
    file.Advance();
  }
  token = scratch;
  return i;
}

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; }

bool ParseInteger(const unsigned char* s, size_t n, int32_t& value) {
  size_t hex_start = 0;
  if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
    hex_start = 1;
  } else if (n >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex_start = 2;
  }
  if (hex_start != 0) {
    if (hex_start == n) return false;
    uint32_t bits = 0;
    for (size_t i = hex_start; i < n; ++i) {
      const int digit = HexDigit(s[i]);
      if (digit < 0 || (bits >> 28) != 0) return false;  // not a digit, or past 32 bits
      bits = bits << 4 | static_cast<uint32_t>(digit);
    }
    value = static_cast<int32_t>(bits);  // the pattern as two's complement
    return true;
  }
  size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++i;
  if (i == n) return false;
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    if (!IsDigit(s[i])) return false;
    magnitude = magnitude * 10 + static_cast<unsigned>(s[i] - '0');
    if (magnitude > 2147483648u) return false;
  }
  if (negative) {
    value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    return true;
  }
  if (magnitude > 2147483647u) return false;
  value = static_cast<int32_t>(magnitude);
  return true;
}

// 10^n for n >= 0 in extended precision; exact up to 10^27.
long double PowerOfTen(int64_t n) {
  static const long double exact[] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  if (n < static_cast<int64_t>(std::size(exact))) return exact[n];
  return std::pow(10.0L, static_cast<long double>(n));
}

// Halfway between the largest double and 2^1024: from here on a value rounds to
// infinity.
constexpr long double DoubleOverflow = 0x1.fffffffffffff8p1023L;

// Matches the real grammar from `s` as far as it goes, never past `end`, and
// returns where the match stops; nullptr when what was matched is no number
// (a sign alone, an exponent letter without a digit) or is beyond the largest
// double. The grammar needs no going back, so a whole token converts exactly
// when the match stops at its end.
const unsigned char* ScanReal(const unsigned char* s, const unsigned char* end, double& value) {
  const unsigned char* const begin = s;
  const bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  // value * 10 + digit in extended precision is exact while the value stays
  // below 10^19 (under 2^64), so the first 19 digits gather in an integer.
  uint64_t leading = 0;
  int digits = 0;
  long double mantissa = 0;
  int64_t fraction_digits = 0;
  auto take_digit = [&](unsigned digit) {
    if (digits < 19) {
      leading = leading * 10 + digit;
      if (++digits == 19) mantissa = static_cast<long double>(leading);
    } else {
      mantissa = mantissa * 10 + digit;
    }
  };
  for (; s < end && IsDigit(*s); ++s) take_digit(static_cast<unsigned>(*s - '0'));
  if (s < end && *s == '.') {
    for (++s; s < end && IsDigit(*s); ++s, ++fraction_digits) take_digit(static_cast<unsigned>(*s - '0'));
  }
  int64_t exponent = 0;
  if (s < end && (*s == 'E' || *s == 'e')) {
    ++s;
    const bool exponent_negative = s < end && *s == '-';
    if (s < end && (*s == '+' || *s == '-')) ++s;
    if (s == end || !IsDigit(*s)) return nullptr;  // no digit after the exponent letter
    for (; s < end && IsDigit(*s); ++s) {
      if (exponent < ExponentClamp) exponent = exponent * 10 + (*s - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (s == begin + (begin[0] == '+' || begin[0] == '-')) return nullptr;  // a sign alone, or nothing
  const int64_t scale = exponent - fraction_digits;
  if (scale == 0 && digits < 19 && leading < (uint64_t{1} << 53)) {
    // A whole number that a double holds exactly.
    const auto whole = static_cast<double>(leading);
    value = negative ? -whole : whole;
    return s;
  }
  if (digits < 19) mantissa = static_cast<long double>(leading);
  if (mantissa == 0) {
    value = negative ? -0.0 : 0.0;
    return s;
  }
  long double scaled = mantissa;
  if (scale > 0) scaled = mantissa * PowerOfTen(scale);
  if (scale < 0) scaled = mantissa / PowerOfTen(-scale);
  if (!(scaled < DoubleOverflow)) return nullptr;  // beyond the largest double
  value = static_cast<double>(negative ? -scaled : scaled);
  return s;
}

}  // namespace

void ReadFirstLine() {
  auto& file = Text();
  std::string& line = ConverterState.LineText;
  line.clear();
  if (file.Peek() == EndOfDataChar) return;  // the data ends before line 1
  while (file.Peek() >= 0) {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount();
    size_t i = 0;
    for (; i < n && line.size() < MaxTextLength; ++i) {
      if (p[i] == '\n') {
        file.Consume(i + 1);
        return;
      }
      // The CR of a line end, and a lone CR, are both dropped.
      if (p[i] != '\r') line.push_back(static_cast<char>(p[i]));
    }
    const void* lf = std::memchr(p + i, '\n', n - i);  // the rest of the line is skipped
    if (lf != nullptr) {
      file.Consume(static_cast<size_t>(static_cast<const unsigned char*>(lf) - p) + 1);
      return;
    }
    file.Consume(n);
  }
}

int AnalyseFirstLine(std::string& line, bool ignore_first_column, std::string& message) {
  if (line.size() >= 128) {
    message = MsgLineTooLong;
    return 0;
  }
  if (line.empty()) {
    message = MsgLineTooShort;
    return 0;
  }
  if (ignore_first_column) {
    // The first character goes whatever it is, so a leading blank or tab is the
    // whole first column.
    size_t at = 1;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at == line.size()) {
      message = MsgLineFormat;
      return 0;
    }
    ++at;
    while (at < line.size() && line[at] == ' ') ++at;  // blanks only: a tab stays
    if (at == line.size()) {
      message = MsgLineFormat;
      return 0;
    }
    line.erase(0, at);
  }
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t' || (i >= 1 && line[i] == ' ')) return 2;
  }
  return 1;
}

int32_t ReadIntegerField() {
  auto& file = Text();
  // The common token: a plain decimal of at most 10 digits whose end lies in
  // the buffer. Anything else goes the general way, from the same position.
  const unsigned char* const start = file.Unread();
  const unsigned char* const end = start + file.UnreadCount();
  const unsigned char* s = start;
  while (s < end && IsSeparator(*s)) ++s;
  if (s < end && *s != EndOfDataChar) {
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    const unsigned char* const digits = s;
    const unsigned char* const limit = digits + 10 < end ? digits + 10 : end;
    uint64_t magnitude = 0;
    while (s < limit && IsDigit(*s)) magnitude = magnitude * 10 + static_cast<unsigned>(*s++ - '0');
    if (s < end && *s <= Separator && s > digits) {
      const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
      if (value >= INT32_MIN && value <= INT32_MAX) {
        file.Consume(static_cast<size_t>(s - start));
        return static_cast<int32_t>(value);
      }
    }
  }
  if (!SkipSeparators(file)) return 0;
  unsigned char scratch[IntegerTokenLength];
  const unsigned char* token = nullptr;
  const size_t length = TakeToken(file, IntegerTokenLength, scratch, token);
  int32_t value = 0;
  if (length == 0 || !ParseInteger(token, length, value)) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteBadToken(token, length);
    return 0;
  }
  return value;
}

double ReadRealField() {
  auto& file = Text();
  // The common token: one that converts and whose end lies in the buffer,
  // matched where it lies. Anything else goes the general way.
  const unsigned char* const start = file.Unread();
  const unsigned char* const end = start + file.UnreadCount();
  const unsigned char* s = start;
  while (s < end && IsSeparator(*s)) ++s;
  double value = 0;
  if (s < end && *s != EndOfDataChar) {
    const unsigned char* const stop = end - s > static_cast<ptrdiff_t>(RealTokenLength) ? s + RealTokenLength : end;
    const unsigned char* const after = ScanReal(s, stop, value);
    if (after != nullptr && after < stop && *after <= Separator) {
      file.Consume(static_cast<size_t>(after - start));
      return value;
    }
  }
  if (!SkipSeparators(file)) return 0;
  unsigned char scratch[RealTokenLength];
  const unsigned char* token = nullptr;
  const size_t length = TakeToken(file, RealTokenLength, scratch, token);
  if (length == 0 || ScanReal(token, token + length, value) != token + length) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteBadToken(token, length);
    return 0;
  }
  return value;
}

void SkipToNextLine() {
  auto& file = Text();
  // Usually only the line end is left: a few characters looked at in place.
  {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount() < 8 ? file.UnreadCount() : 8;
    for (size_t i = 0; i < n; ++i) {
      if (p[i] == '\n' || p[i] == EndOfDataChar) {
        file.Consume(p[i] == '\n' ? i + 1 : i);
        return;
      }
    }
  }
  for (;;) {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount();
    const void* lf = std::memchr(p, '\n', n);
    const size_t line_end = lf != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - p) : n;
    if (const void* eof = std::memchr(p, EndOfDataChar, line_end); eof != nullptr) {
      file.Consume(static_cast<size_t>(static_cast<const unsigned char*>(eof) - p));
      return;
    }
    if (lf != nullptr) {
      file.Consume(line_end + 1);
      return;
    }
    file.Consume(n);
    if (file.Peek() < 0) return;
  }
}

bool AtEndOfText() {
  const int c = Text().Peek();
  return c < 0 || c == EndOfDataChar;
}

int32_t RoundRealToInt32(double value) {
  // Doubles from 2^52 on are whole numbers, so a value below 2^63 in magnitude
  // also rounds to one below it.
  if (!(std::fabs(value) < 9223372036854775808.0)) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteRealTooLarge(value);
    return 0;
  }
  // Both round to nearest, ties to even, in the default rounding mode.
#if defined(__SSE2__) && defined(__x86_64__)
  const int64_t whole = _mm_cvtsd_si64(_mm_set_sd(value));
#else
  const auto whole = static_cast<int64_t>(std::nearbyint(value));
#endif
  // The low 32 bits of the integer, as two's complement.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

}  // namespace tolvane
