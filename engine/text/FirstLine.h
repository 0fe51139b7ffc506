// Line 1 of a sample text: read as text, then judged, before any number is
// read. It decides the column count of a text mode's run. No shortcut: the
// rules are checked by FirstLineIsReadAndJudged
// (tests/engine/sample_text_reader_test.cpp).
#pragma once

#include <string>

#include "engine/Failure.h"
#include "rtl/TextFile.h"

namespace engine {

// Just after the text is opened: passes over a UTF-8 byte-order mark (EF BB
// BF) that begins it, as spreadsheets and editors write; anything else is left
// alone. Called wherever the text is read from its start.
void SkipByteOrderMark(rtl::TextFile& file);

// Line 1 of `file` into `line` (its first 255 characters, after a byte-order
// mark), then skips the rest of that line and its line end. A character 26
// first in the file gives an empty line; later in line 1 it is an ordinary
// character.
void ReadFirstLine(rtl::TextFile& file, std::string& line);
// The same from ConverterState.SampleTextFile into ConverterState.LineText.
void ReadFirstLine();

// Judges line 1 (setting the first column aside, in place, when
// `ignore_first_column` is set). Returns the column count, 1 or 2: the number
// of values, runs of characters other than blank and tab, that remain. Or 0
// with the rejection message in `message` and its reason in `why`.
int AnalyseFirstLine(std::string& line, bool ignore_first_column, std::string& message, RefusedFirstLine::Why& why);

// The values of a line: runs of characters other than blank and tab.
int CountValues(const std::string& line);
// The tokens of a line as the number readers take them: runs of characters
// above 32.
int CountTokens(const std::string& line);

}  // namespace engine
