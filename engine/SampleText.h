// The sample text format: frame lines written character for character, line 1
// judged, and numbers read back by the format's grammar. Everything works on
// ConverterState.SampleTextFile at its current position.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// The 23-character time field: sign blank, d.dddddddddddddd, "E", signed 4-digit
// exponent, with 15 significant digits.
std::string FormatTimeField(double seconds);
constexpr int TimeFieldLength = 23;
// The same field written at `out` without allocating; returns out + 23.
char* PutTimeField(double seconds, char* out);

// Appends "time<TAB>value[<TAB>value]<CR><LF>"; `channels` is 1 or 2.
void WriteFrameLine(double seconds, int16_t first, int16_t second, int channels);
// time field, tab, "-32768", tab, "-32768", CR LF.
constexpr int MaxFrameLineLength = TimeFieldLength + 2 * 7 + 2;
// The same line formatted at `out` (a buffer of the caller's; no file is
// touched), which must have FrameLineRoom characters of room: values are stored
// a word at a time, a little past the line's end. Returns the end of the line.
// Safe on any thread.
constexpr int FrameLineRoom = MaxFrameLineLength + 8;
char* PutFrameLine(double seconds, int16_t first, int16_t second, int channels, char* out);

// Line 1 into ConverterState.LineText (its first 255 characters), then skips
// the rest of that line and its line end: LF, CR LF, or a CR alone. A
// character 26 first in the file gives an empty line; later in line 1 it is an
// ordinary character.
void ReadFirstLine();

// Judges line 1 (setting the first column aside, in place, when
// `ignore_first_column` is set). Returns the column count, 1 or 2: the number
// of values, runs of characters other than blank and tab, that remain. Or 0
// with the rejection message in `message`.
int AnalyseFirstLine(std::string& line, bool ignore_first_column, std::string& message);

// The next number; crosses line ends. Separators are the codes 0..32; the data
// ends at the end of the file or at a character 26. A token is the whole run
// of characters above 32, however long. A token that does not convert sets 106
// and leaves the position just after it (the value returned is then unused);
// the end of the data gives 0, no error. A real beyond the largest double, or
// whose digits alone leave the extended range, does not convert.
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

// A real value as the floating-point mode's sample value: rounded to nearest,
// ties to even. Sets 106 when the rounded magnitude is 2^63 or more.
int32_t RoundRealToInt32(double value);

}  // namespace engine
