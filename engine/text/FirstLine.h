// Line 1 of a sample text: read as text, then judged, before any number is
// read. It decides the column count of a text mode's run. No shortcut: the
// rules are checked by FirstLineIsReadAndJudged
// (tests/engine/sample_text_reader_test.cpp).
#pragma once

#include <cstdint>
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
// Its values, runs of characters other than blank and tab, are counted in
// `values` over the whole line, however long.
void ReadFirstLine(rtl::TextFile& file, std::string& line, uint64_t* values = nullptr);
// The same from ConverterState.SampleTextFile into ConverterState.LineText.
void ReadFirstLine(uint64_t* values = nullptr);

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

// Line 1 judged as tolvane-cli --native judges it, read whole whatever its
// length: the column count is the number of its `values` (after the first
// column, set aside in `line` as AnalyseFirstLine does), up to `most`; a
// line of blanks and tabs alone counts as ever. Or 0, with the message and
// its reason, for an empty line and for nothing after the first column.
int AnalyseWholeFirstLine(std::string& line, uint64_t values, bool ignore_first_column, int most,
                          std::string& message, RefusedFirstLine::Why& why);

}  // namespace engine
