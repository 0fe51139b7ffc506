// The characters of a sample text: what separates numbers, what ends a line
// and what ends the data, each said once here for every tier of the reader,
// and the limits within which a real surely converts. The tiers above the
// grammar (ShortForms.h, FrameReader, FrameWorkers) are checked against these
// rules by tests/engine/text_lexis_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// This code and every one below it separate numbers, line ends included; a
// token is a run of characters above it (127..255 too).
constexpr int Separator = 32;

// A character 26 ends the data wherever it stands after line 1.
constexpr int EndOfDataChar = 26;

// Between two tokens: 0..32 but the end of the data.
constexpr bool IsSeparator(int c) { return c <= Separator && c != EndOfDataChar; }

// Between the values of one line as line 1 counts them, and as the common
// writers put them: a blank or a tab.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

constexpr bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; }

constexpr int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A UTF-8 byte-order mark (EF BB BF), as spreadsheets and editors begin a
// text with: among the `count` characters at `s`.
constexpr size_t Utf8MarkLength = 3;
inline bool BeginsWithUtf8Mark(const unsigned char* s, size_t count) {
  return count >= Utf8MarkLength && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
}

// A line ends at LF, at CR LF, or at a CR alone (an old Mac line end): these
// are where one may begin.
constexpr bool BeginsLineEnd(unsigned char c) { return c == '\n' || c == '\r'; }

// The length of the line end that begins at `s` (BeginsLineEnd(*s)): 2 for
// CR LF, else 1. After a CR the next character is read: the caller has it in
// the buffer.
inline size_t LineEndLength(const unsigned char* s) { return 1 + (s[0] == '\r' && s[1] == '\n'); }

// The first character from `s` that begins a line end or ends the data, or
// `end`: where the rest of a line that a skip passes over stops.
inline const unsigned char* LineRestEnd(const unsigned char* s, const unsigned char* end) {
  while (s < end && !BeginsLineEnd(*s) && *s != EndOfDataChar) ++s;
  return s;
}

// A real of the grammar surely converts, its value not built, when it has at
// most this many digits and its whole digits plus its exponent stay at most
// this power: its magnitude is then below 10^308, under the largest double,
// and a mantissa of at most 4000 digits, with its scaling, stays far inside
// the extended range (10^4932). A token outside these limits is built in
// full to decide.
constexpr int64_t SurelyConvertingDigits = 4000;
constexpr int64_t SurelyConvertingPower = 308;

// A shortcut of the reader takes nothing while an I/O error is pending: the
// plain path examines the error between the tokens of a frame, and the run
// must meet it at the same token with or without the shortcut.

}  // namespace engine
