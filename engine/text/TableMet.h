// A text that the plain reader refused, looked at as a table: whether its
// first lines are in a form that tolvane-cli --table reads whole in the run's
// mode, so that the refusal can say what it met and the command that reads
// it. Only a form that the plain reader does not read counts: values
// separated by commas or semicolons, a decimal comma, values in quotes, one
// header row with a cell over each value, comment lines, sox's .dat, UTF-16.
// A lone word over a column of numbers is no header row: it may as well be a
// value mistyped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/TableForm.h"
#include "rtl/TextFile.h"

namespace engine {

// The first lines of a text: whole lines, at most TextStartLength bytes.
// Of a stream, as `file`'s buffer holds them just after it was opened, before
// anything is read (a stream is read once); of a file, "" here, and read anew
// from `path` by TextStartOf once a refusal asks, so that they are the same
// lines whatever the run's buffer held.
constexpr size_t TextStartLength = 16 * 1024;
std::string HeldTextStart(rtl::TextFile& file);
std::string TextStartOf(const std::string& path);

// What the plain reader took for each line of a text.
struct PlainReading {
  bool integers = false;                // the integer mode's values
  bool first_column_set_aside = false;  // its first value read as a real and set aside
  bool line_one_whole = false;          // line 1 read whole, whatever its length (--native)
};

// The form the table finder finds in `start` (HeldTextStart), where --table
// reads all of it as `reading` reads values and the plain reader's refusal,
// at physical line `refused_line`, lies within it; nothing otherwise.
std::optional<TableForm> TableFormMet(std::string_view start, uint64_t refused_line, const PlainReading& reading);

}  // namespace engine
