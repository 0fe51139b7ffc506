// The forms of the lines that "wav to ascii" writes: the window's, and two
// tables for spreadsheets (tolvane-cli wav-to-ascii --table csv|csv-semicolon).
// A table's line is the window's with the table's separator in place of each
// tab, the time without its sign blank (a time is never negative), LF alone at
// its end, and in csv-semicolon a decimal comma in place of each point; a
// header row before the first line names the columns.
#pragma once

#include <cstdint>

namespace engine {

enum class LineForm : uint8_t { Plain, Csv, CsvSemicolon };

constexpr char SeparatorOf(LineForm form) {
  return form == LineForm::Plain ? '\t' : form == LineForm::Csv ? ',' : ';';
}
constexpr char DecimalMarkOf(LineForm form) { return form == LineForm::CsvSemicolon ? ',' : '.'; }

}  // namespace engine
