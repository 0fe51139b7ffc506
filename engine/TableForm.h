// The form of a text read as a table (tolvane-cli --table), as facts: what the
// view says of it in one line, and what a refusal of one names.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

enum class TableSeparator : uint8_t { Any, Comma, Semicolon, Tab, Blank };

// The characters' coding, told by a byte-order mark, or for UTF-16 without
// one by a zero byte in every other place of its first characters.
enum class TextCoding : uint8_t { Plain, Utf8Mark, Utf16Le, Utf16Be };

// What the user chose of a table's form; the rest is found.
struct TableChoice {
  bool on = false;
  TableSeparator separator = TableSeparator::Any;
  bool decimal_comma = false;
  // The rate of sox's .dat header is taken (off where a rate was given).
  bool header_rate = true;
};

struct TableForm {
  TextCoding coding = TextCoding::Plain;
  TableSeparator separator = TableSeparator::Blank;  // Blank: any run of blanks and tabs
  bool decimal_comma = false;
  bool quoted = false;          // a value met in double quotes
  uint64_t header_rows = 0;     // passed over before the first line of values
  uint64_t comment_lines = 0;   // lines that begin with '#' or ';', anywhere
  bool utf16_marked = true;     // UTF-16: told by its byte-order mark
  // The first header row and the first comment line: the physical line, its
  // first 255 characters, and the header row's count of cells.
  uint64_t header_line = 0;
  std::string header;
  int header_cells = 0;
  uint64_t comment_line = 0;
  std::string comment;
  uint64_t lines_before = 0;    // physical lines before the first line of values
  uint64_t first_line = 0;      // the physical line of the first line of values
  int values = 0;               // on each line, less sox's time column where it is dropped
  bool sox = false;             // sox's .dat: its header read
  int32_t sox_rate = 0;         // its "; Sample Rate", or 0
  int sox_channels = 0;         // its "; Channels", or 0
  bool time_dropped = false;    // sox's time column dropped
  int32_t rate = 0;             // the rate the run takes from the header, or 0
  double scale = 1;             // the run's scale of the reals
  int channels = 0;             // of the output

  bool operator==(const TableForm&) const = default;
};

}  // namespace engine
