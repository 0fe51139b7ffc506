// Reading the numbers of a sample text after line 1, from
// ConverterState.SampleTextFile at its current position. Each reader takes the
// common short forms straight from the file's buffer and hands every other
// token to the general scan of its grammar (NumberGrammar.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A character 26 ends the data wherever it stands after line 1.
constexpr int EndOfDataChar = 26;

// The next number; crosses line ends. Separators are the codes 0..32; the data
// ends at the end of the file or at a character 26. A token is the whole run
// of characters above 32, however long. A token that does not convert sets 106
// and leaves the position just after it (the value returned is then unused);
// the end of the data gives 0, no error. A real beyond the largest double does
// not convert; a real of more digits than the extended range holds is taken by
// its leading digits.
int32_t ReadIntegerField();
double ReadRealField();
// The discarded first column: the same outcome as ReadRealField (the position
// after the token, or 106 when it does not convert), but where checking the
// token decides that, its value is not computed.
void SkipFirstColumnField();
// Through the next line end (LF, CR LF, or a CR alone); at the end of the data
// it stops there.
void SkipToNextLine();
// Skips the separators that follow; true when the data ends there (nothing
// left, or a character 26 next, which stays unread).
bool AtEndOfText();

// A whole frame at once where all of it has the short forms that fast number
// parsers take: the first column if it is set aside, then each channel's
// value, none outside -32768..32767, and the line end, all lying in the
// buffer. It ends exactly where reading it token by token (the first column,
// the values, SkipToNextLine) ends, with the same values; for anything else
// it returns false and consumes nothing, and the frame is read token by token.
// No error is set either way.
using ShortFrameReader = bool (*)(int32_t* values);
ShortFrameReader ShortFrameReaderFor(int channels, bool first_column_set_aside, bool integers);

// The frames a ShortFrameReader would read at once in a piece of text, were
// the piece the file's buffer: found from its start and from after every line
// end, at the first token that follows (a frame read at once may pass line
// ends; the search goes on after it). Where the text is read at one of these
// starts, the frame found there is exactly what reading it gives, at once or,
// near the piece's end where the reader may leave it, token by token. Reads
// the piece's `count` characters and nothing after them, and touches nothing
// but its arguments, so it may run on any thread.
struct ShortFrame {
  uint32_t start;  // its first token, an index in the piece
  uint32_t end;    // after its line end
  int16_t values[2];
  // Its start is where the separators after the frame before it end, so that
  // AtEndOfText there would say false and stop here.
  bool follows;
};
using ShortFrameFinder = void (*)(const unsigned char* text, size_t count, std::vector<ShortFrame>& frames);
ShortFrameFinder ShortFrameFinderFor(int channels, bool first_column_set_aside, bool integers);

// A real value as the floating-point mode's sample value: rounded to nearest,
// ties to even. Sets 106 when the rounded magnitude is 2^63 or more.
int32_t RoundRealToInt32(double value);

}  // namespace engine
