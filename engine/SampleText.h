// The sample text format: frame lines written character for character, line 1
// judged, and numbers read back by the format's grammar. Everything works on
// ConverterState.SampleTextFile at its current position.
#pragma once

#include <cstdint>
#include <string>

namespace tolvane {

// The 23-character time field: sign blank, d.dddddddddddddd, "E", signed 4-digit
// exponent, with 15 significant digits.
std::string FormatTimeField(double seconds);

// Appends "time<TAB>value[<TAB>value]<CR><LF>"; `channels` is 1 or 2.
void WriteFrameLine(double seconds, int16_t first, int16_t second, int channels);

// Line 1 into ConverterState.LineText (at most 255 characters), then skips the
// rest of that line.
void ReadFirstLine();

// Judges ConverterState.LineText (setting the first column aside, in place, when
// IgnoreFirstColumn is set). Returns the column count, 1 or 2; or 0 with the
// rejection message in `message`.
int AnalyseFirstLine(bool ignore_first_column, std::string& message);

// The next number; crosses line ends. A token that does not convert sets 106
// (the value returned is then unused); the end of the data gives 0, no error.
int32_t ReadIntegerField();
double ReadRealField();
void SkipToNextLine();
// True when no character remains or the next one is character 26.
bool AtEndOfText();

// A real value as the floating-point mode's sample value: rounded to nearest,
// ties to even. Sets 106 when the rounded magnitude is 2^63 or more.
int32_t RoundRealToInt32(double value);

}  // namespace tolvane
