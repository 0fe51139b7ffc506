#include "engine/text/TableText.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/text/Lexis.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/TableRuns.h"

namespace engine {

namespace {

constexpr size_t KeptLineLength = 255;

void PutUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The characters a text written as UTF-16 without a byte-order mark is told
// by: each of its first ones below U+0100 and no NUL, so a zero byte in every
// other place, and never in the place between. A text of bytes holds no zero
// byte.
constexpr size_t UnmarkedUtf16Units = 64;

// Whether the first units of `raw` are UTF-16 without a mark, and which way.
std::optional<bool> UnmarkedUtf16(const unsigned char* raw, size_t size) {
  const size_t units = std::min(size / 2, UnmarkedUtf16Units);
  if (units == 0) return std::nullopt;
  bool little = true;
  bool big = true;
  for (size_t i = 0; i < units; ++i) {
    const bool low_zero = raw[2 * i] == 0;
    const bool high_zero = raw[2 * i + 1] == 0;
    little = little && high_zero && !low_zero;
    big = big && low_zero && !high_zero;
  }
  if (little) return true;
  if (big) return false;
  return std::nullopt;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && IsBlank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool IsComment(std::string_view trimmed) { return !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == ';'); }

char SeparatorChar(TableSeparator separator) {
  switch (separator) {
    case TableSeparator::Comma: return ',';
    case TableSeparator::Semicolon: return ';';
    case TableSeparator::Tab: return '\t';
    default: return ' ';
  }
}

struct Reading {
  TableSeparator separator = TableSeparator::Blank;
  bool decimal_comma = false;
};

// What WriteCells wrote of a line.
struct LineCells {
  char* end = nullptr;  // of what was written
  int count = 0;        // cells, a trailing separator's passed over
  int first_empty = 0;  // the first cell with nothing in it, from 1, or 0
  int written = 0;      // cells written, those from `drop` on
  bool quoted = false;
};

// The one rule of a line's cells under `reading`: quotes gone, blanks around
// them passed over, a trailing separator too, and a comma between digits a
// point where the decimal mark is a comma. Writes the cells from the
// `drop`th on at `out`, separated by a tab, and where each stands into
// `spans` if given; never more characters than the line has.
LineCells WriteCells(std::string_view line, const Reading& reading, int drop, char* out,
                     std::vector<std::pair<size_t, size_t>>* spans = nullptr) {
  LineCells done;
  bool last_empty = false;
  const bool blanks = reading.separator == TableSeparator::Blank;
  const char separator = SeparatorChar(reading.separator);
  char* w = out;
  char* cell = w;       // where the cell under way begins
  char* tab = w;        // where its tab, if it has one, stands
  bool in_cell = false;  // a cell is under way
  bool in_quotes = false;
  const auto begin_cell = [&] {
    tab = w;
    if (done.count >= drop && done.written > 0) *w++ = '\t';
    cell = w;
    in_cell = true;
  };
  const auto end_cell = [&] {
    while (w > cell && IsBlank(static_cast<unsigned char>(w[-1]))) --w;
    if (w - cell >= 2 && *cell == '"' && w[-1] == '"') {
      char* to = cell;
      for (const char* p = cell + 1; p + 1 < w; ++p) {
        *to++ = *p;
        if (*p == '"' && p[1] == '"') ++p;  // "" stands for "
      }
      w = to;
      done.quoted = true;
    }
    if (reading.decimal_comma) {
      const std::string_view value(cell, static_cast<size_t>(w - cell));
      const size_t comma = value.find(',');
      if (comma != std::string_view::npos && comma > 0 && comma + 1 < value.size() &&
          value.find(',', comma + 1) == std::string_view::npos && IsDigit(static_cast<unsigned char>(value[comma - 1])) &&
          IsDigit(static_cast<unsigned char>(value[comma + 1]))) {
        cell[comma] = '.';
      }
    }
    last_empty = w == cell;
    if (last_empty && done.first_empty == 0) done.first_empty = done.count + 1;
    if (done.count < drop) {
      w = cell;
    } else {
      if (spans != nullptr) spans->emplace_back(cell - out, w - out);
      ++done.written;
    }
    ++done.count;
    in_cell = false;
  };
  if (!blanks) begin_cell();
  for (const char c : line) {
    if (c == '"') in_quotes = !in_quotes;
    const bool splits = !in_quotes && (blanks ? IsBlank(static_cast<unsigned char>(c)) : c == separator);
    if (blanks) {
      if (splits) {
        if (in_cell) end_cell();
      } else {
        if (!in_cell) begin_cell();
        *w++ = c;
      }
    } else if (splits) {
      end_cell();
      begin_cell();
    } else if (w > cell || !IsBlank(static_cast<unsigned char>(c))) {
      *w++ = c;  // blanks before a cell are passed over
    }
  }
  if (in_cell) end_cell();
  // A trailing separator is passed over.
  if (!blanks && done.count > 1 && last_empty) {
    --done.count;
    if (done.first_empty > done.count) done.first_empty = 0;
    if (done.count >= drop) {
      --done.written;
      w = tab;
      if (spans != nullptr) spans->pop_back();
    }
  }
  done.end = w;
  return done;
}

struct Cells {
  std::vector<std::string> cells;
  bool quoted = false;
};

Cells Split(std::string_view line, const Reading& reading) {
  std::string written(line.size(), '\0');
  std::vector<std::pair<size_t, size_t>> spans;
  const LineCells done = WriteCells(line, reading, 0, written.data(), &spans);
  Cells out;
  out.quoted = done.quoted;
  for (const auto& [from, to] : spans) out.cells.emplace_back(written.substr(from, to - from));
  return out;
}

bool IsNumber(const std::string& cell) {
  if (cell.empty()) return false;
  for (const char c : cell) {
    if (IsSeparator(static_cast<unsigned char>(c))) return false;
  }
  return ReadReal(cell).converts || ReadInteger(cell).converts;
}

bool AllNumbers(const Cells& line) {
  for (const std::string& cell : line.cells) {
    if (!IsNumber(cell)) return false;
  }
  return true;
}

// A header row: no cell of it a number, and a letter in one. Without the
// letter, a line of numbers split the wrong way ('-5,-3' read with a decimal
// comma) would pass for one.
bool AllWords(const Cells& line) {
  bool letter = false;
  for (const std::string& cell : line.cells) {
    if (IsNumber(cell)) return false;
    for (const char c : cell) {
      const auto u = static_cast<unsigned char>(c);
      letter = letter || static_cast<unsigned>((u | 0x20) - 'a') < 26 || u >= 0x80;  // or a character of UTF-8 past ASCII
    }
  }
  return letter;
}

// How a reading takes the first lines: its header rows, its count of values,
// the lines of values it read before one it could not, and the values.
struct Trial {
  Reading reading;
  bool reads_all = false;
  uint64_t header_rows = 0;
  int values = 0;
  size_t lines_read = 0;
  std::vector<double> numbers;
  bool header_fits = false;  // its header rows have as many cells as it reads values, more than one
  std::string first_values;  // the first line of values, as read
};

Trial Try(const std::vector<std::string_view>& sample, const Reading& reading) {
  Trial trial;
  trial.reading = reading;
  bool data = false;
  size_t header_cells = 0;
  for (const std::string_view line : sample) {
    const Cells cells = Split(line, reading);
    if (!data && !AllNumbers(cells) && AllWords(cells)) {
      ++trial.header_rows;
      header_cells = cells.cells.size();
      continue;
    }
    if (!AllNumbers(cells)) return trial;
    if (!data) {
      trial.values = static_cast<int>(cells.cells.size());
      for (size_t i = 0; i < cells.cells.size(); ++i) trial.first_values += (i > 0 ? " and " : "") + cells.cells[i];
      data = true;
    } else if (static_cast<int>(cells.cells.size()) != trial.values) {
      return trial;
    }
    for (const std::string& cell : cells.cells) trial.numbers.push_back(ReadReal(cell).value);
    ++trial.lines_read;
  }
  trial.reads_all = data;
  trial.header_fits = trial.header_rows > 0 && trial.values > 1 && header_cells == static_cast<size_t>(trial.values);
  return trial;
}

bool SameReading(const Trial& a, const Trial& b) {
  return a.header_rows == b.header_rows && a.values == b.values && a.numbers == b.numbers;
}

// sox's header: "; Sample Rate N", "; Channels N".
void NoteSoxLine(std::string_view trimmed, TableForm& form) {
  const auto number = [&trimmed](std::string_view name, auto& into) {
    if (trimmed.substr(0, name.size()) != name) return false;
    const std::string rest(Trimmed(trimmed.substr(name.size())));
    const IntegerReading read = ReadInteger(rest);
    if (!read.converts || read.value <= 0) return false;
    into = read.value;
    return true;
  };
  if (number("; Sample Rate", form.sox_rate) || number("; Channels", form.sox_channels)) {
    form.sox = form.sox_rate > 0 && form.sox_channels > 0;
  }
}

std::string Kept(std::string_view line) { return std::string(line.substr(0, KeptLineLength)); }

}  // namespace

FoundTable FindTableForm(std::string_view text, TextCoding coding, bool marked, const TableChoice& choice,
                         bool first_column_set_aside, const std::string& path) {
  FoundTable out;
  TableForm& form = out.form;
  form.coding = coding;
  form.utf16_marked = marked;

  // The first lines of values or words, and sox's header before them.
  std::vector<std::string_view> sample;
  {
    PhysicalLines lines(text);
    std::string_view line;
    bool values_begun = false;
    while (sample.size() < TableSampleLines && lines.Next(line)) {
      const std::string_view trimmed = Trimmed(line);
      if (trimmed.empty()) continue;
      if (IsComment(trimmed)) {
        if (!values_begun) NoteSoxLine(trimmed, form);
        continue;
      }
      values_begun = true;
      sample.push_back(trimmed);
    }
  }

  std::vector<Reading> readings;
  for (const TableSeparator separator :
       {TableSeparator::Comma, TableSeparator::Semicolon, TableSeparator::Tab, TableSeparator::Blank}) {
    if (choice.separator != TableSeparator::Any && choice.separator != separator) continue;
    // A comma that separates is no decimal mark, unless both are asked (its
    // decimal commas then stand in quotes).
    if (!choice.decimal_comma) readings.push_back({separator, false});
    if (separator != TableSeparator::Comma || (choice.decimal_comma && choice.separator == TableSeparator::Comma)) {
      readings.push_back({separator, true});
    }
  }

  std::vector<Trial> trials;
  for (const Reading& reading : readings) trials.push_back(Try(sample, reading));
  const Trial* chosen = nullptr;
  for (const Trial& trial : trials) {
    if (!trial.reads_all) continue;
    if (chosen == nullptr) {
      chosen = &trial;
    } else if (SameReading(*chosen, trial) || chosen->header_fits) {
      continue;
    } else if (trial.header_fits) {
      // A header row split as the values are tells the separator.
      chosen = &trial;
    } else {
      RefusedTable refused;
      refused.why = RefusedTable::Ambiguous;
      // The first line where they differ is the first line of values at the latest.
      PhysicalLines lines(text);
      std::string_view line;
      while (lines.Next(line)) {
        const std::string_view trimmed = Trimmed(line);
        if (trimmed.empty() || IsComment(trimmed)) continue;
        const Cells a = Split(trimmed, chosen->reading);
        const Cells b = Split(trimmed, trial.reading);
        if (AllNumbers(a) && AllNumbers(b)) break;
      }
      refused.line = lines.Number();
      refused.text = Kept(line);
      const Trial* both[2] = {chosen, &trial};
      for (int i = 0; i < 2; ++i) {
        refused.separator[i] = both[i]->reading.separator;
        refused.decimal_comma[i] = both[i]->reading.decimal_comma;
        refused.counts[i] = both[i]->values;
        refused.reading[i] = both[i]->first_values;
      }
      refused.path = path;
      out.refused = refused;
      return out;
    }
  }
  // No reading takes the first lines: the one that reads most of them, whose
  // rewriting then meets what it cannot read where the plain reader names it.
  if (chosen == nullptr) {
    for (const Trial& trial : trials) {
      if (chosen == nullptr || trial.lines_read > chosen->lines_read) chosen = &trial;
    }
  }
  const Reading reading = chosen != nullptr ? chosen->reading : Reading{};
  form.separator = reading.separator;
  // One value a line: no separator was met, and none is said.
  if (chosen != nullptr && chosen->values == 1) form.separator = TableSeparator::Blank;
  form.decimal_comma = reading.decimal_comma && chosen != nullptr && chosen->reads_all &&
                       [&] {  // said only where a comma was read as one
                         for (const std::string_view line : sample) {
                           if (line.find(',') != std::string_view::npos) return true;
                         }
                         return false;
                       }();
  const int drop = form.sox && !first_column_set_aside ? 1 : 0;
  form.time_dropped = drop == 1;
  out.rule = {reading.separator, reading.decimal_comma, drop, chosen != nullptr};
  return out;
}

bool IsSampleLine(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  return !trimmed.empty() && !IsComment(trimmed);
}

namespace {

// The shortcut of RewriteLines for a line of values past the first: where a
// line holds nothing that WriteCells would pass over, unquote or refuse (no
// blanks but a tab that separates, no quotes, no empty cell, no trailing
// separator, no CR but in CR LF, no comment, no character 26) and has the
// count of values, its rewriting is a copy with each separator a tab, each
// blank run a tab (blanks), and each decimal comma a point; the same as
// WriteCells makes of it, which every other line goes to (a differential
// test holds them equal). Gives the end of the line and its line end, or
// null.
class FastLines {
 public:
  explicit FastLines(const TableRule& rule) : rule_(rule), blanks_(rule.separator == TableSeparator::Blank) {
    for (int c = 0; c < 256; ++c) kind_[c] = Plain;
    for (const int c : {int{'"'}, int{'#'}, int{';'}, int{' '}, int{'\t'}, EndOfDataChar}) kind_[c] = Other;
    kind_[int{'\n'}] = End;
    kind_[int{'\r'}] = Cr;
    if (rule.decimal_comma) kind_[int{','}] = Comma;
    if (blanks_) {
      kind_[int{' '}] = kind_[int{'\t'}] = Separator;
    } else {
      kind_[static_cast<unsigned char>(SeparatorChar(rule.separator))] = Separator;
    }
  }

  const char* Line(const char* s, const char* end, int expected, char*& out) const {
    return blanks_ ? BlankLine(s, end, expected, out) : SeparatedLine(s, end, expected, out);
  }

 private:
  enum Kind : uint8_t { Plain, Separator, Comma, End, Cr, Other };

  // The length of the line end at `s`, or 0 where it is none or a lone CR.
  static size_t LineEnd(Kind kind, const char* s, const char* end) {
    if (kind == End) return 1;
    return s + 1 < end && s[1] == '\n' ? 2 : 0;
  }
  static bool DecimalComma(const char* s, const char* end, bool cell_begun, bool& comma_met) {
    if (comma_met || !cell_begun || s + 1 >= end) return false;
    comma_met = true;
    return IsDigit(static_cast<unsigned char>(s[-1])) && IsDigit(static_cast<unsigned char>(s[1]));
  }

  const char* SeparatedLine(const char* s, const char* end, int expected, char*& out) const {
    char* o = out;
    int separators = 0;
    bool cell_begun = false;
    bool comma_met = false;
    const char* const start = s;
    for (; s < end; ++s) {
      const Kind kind = kind_[static_cast<unsigned char>(*s)];
      if (kind == Plain) [[likely]] {
        *o++ = *s;
        cell_begun = true;
      } else if (kind == Separator) {
        if (!cell_begun) return nullptr;
        *o++ = '\t';
        ++separators;
        cell_begun = comma_met = false;
      } else if (kind == Comma) {
        if (!DecimalComma(s, end, cell_begun, comma_met)) return nullptr;
        *o++ = '.';
      } else if (kind == End || kind == Cr) {
        const size_t length = LineEnd(kind, s, end);
        if (length == 0) return nullptr;
        if (s != start && (!cell_begun || separators + 1 != expected)) return nullptr;
        *o++ = '\n';
        out = o;
        return s + length;
      } else {
        return nullptr;
      }
    }
    return nullptr;  // the text's last line, without its end
  }

  const char* BlankLine(const char* s, const char* end, int expected, char*& out) const {
    char* o = out;
    int count = 0;
    bool cell_begun = false;
    bool comma_met = false;
    for (; s < end; ++s) {
      const Kind kind = kind_[static_cast<unsigned char>(*s)];
      if (kind == Plain) [[likely]] {
        if (!cell_begun) {
          if (count > rule_.drop) *o++ = '\t';
          cell_begun = true;
          comma_met = false;
          ++count;
        }
        if (count > rule_.drop) *o++ = *s;
      } else if (kind == Separator) {
        cell_begun = false;
      } else if (kind == Comma) {
        if (!DecimalComma(s, end, cell_begun, comma_met)) return nullptr;
        if (count > rule_.drop) *o++ = '.';
      } else if (kind == End || kind == Cr) {
        const size_t length = LineEnd(kind, s, end);
        if (length == 0 || (count != 0 && count != expected)) return nullptr;
        *o++ = '\n';
        out = o;
        return s + length;
      } else {
        return nullptr;
      }
    }
    return nullptr;
  }

  const TableRule& rule_;
  const bool blanks_;
  Kind kind_[256];
};

}  // namespace

void RewriteLines(std::string_view text, const TableRule& rule, TableLineState& state, char* out, TablePiece& piece,
                  TableLineKernel kernel) {
  const Reading reading{rule.separator, rule.decimal_comma};
  const int drop = rule.drop;
  char* w = out;
  PhysicalLines lines(text);
  std::string_view line;
  const auto refuse = [&](RefusedTable::Why why, int values) {
    RefusedTable& refused = piece.refused.emplace();
    refused.why = why;
    refused.line = lines.Number();
    refused.text = Kept(line);
    refused.values = values;
  };
  const FastLines fast(rule);
  const char* const end = text.data() + text.size();
  const bool runs = kernel != TableLineKernel::Cells && kernel != TableLineKernel::Scalar &&
                    (rule.separator == TableSeparator::Comma || rule.separator == TableSeparator::Semicolon ||
                     rule.separator == TableSeparator::Tab) &&
                    rule.drop == 0;
  // After a run that takes no line the next waits 1, 2, 4, ... lines, and
  // none after one that takes some: a table whose every line needs the
  // cells' rule ("1, 2") does not start a run on each, and one with a few
  // such lines loses a line of run to each at most.
  uint64_t run_wait = 0;  // lines before the next run
  uint64_t run_backoff = 1;
  for (;;) {
    if (state.values_begun && runs && run_wait > 0) {
      --run_wait;
    } else if (state.values_begun && runs) {
      const char* const from = text.data() + lines.At();
      uint64_t count = 0;
      const char* const next =
          RewriteRun(kernel, from, end, {SeparatorChar(rule.separator), rule.decimal_comma, state.expected}, w, count);
      lines.PassTo(static_cast<size_t>(next - text.data()), count);
      run_wait = count > 0 ? 0 : run_backoff;
      run_backoff = count > 0 ? 1 : 2 * run_backoff;
    }
    if (state.values_begun && kernel != TableLineKernel::Cells) {
      const char* const next = fast.Line(text.data() + lines.At(), end, state.expected, w);
      if (next != nullptr) {
        lines.PassTo(static_cast<size_t>(next - text.data()));
        continue;
      }
    }
    if (!lines.Next(line)) break;
    std::string_view trimmed = Trimmed(line);
    if (state.values_begun) {
      // A character 26 ends the data wherever it stands after line 1.
      const size_t end_of_data = trimmed.find(static_cast<char>(EndOfDataChar));
      if (end_of_data != std::string_view::npos) {
        trimmed = Trimmed(trimmed.substr(0, end_of_data));
        if (!trimmed.empty() && !IsComment(trimmed)) {
          const LineCells cells = WriteCells(trimmed, reading, drop, w);
          w = cells.end;
          if (cells.written > 0) *w++ = '\t';
        }
        *w++ = static_cast<char>(EndOfDataChar);
        piece.ended = true;
        break;
      }
    }
    if (trimmed.empty() || IsComment(trimmed)) {
      if (!trimmed.empty() && piece.comment_lines++ == 0) {
        piece.comment_line = lines.Number();
        piece.comment = Kept(line);
      }
      if (state.values_begun) *w++ = '\n';
      else ++piece.lines_before;
      continue;
    }
    if (!state.values_begun && rule.headers) {
      const Cells cells = Split(trimmed, reading);
      if (!AllNumbers(cells) && AllWords(cells)) {
        if (piece.header_rows == 0) {
          piece.header_line = lines.Number();
          piece.header = Kept(line);
          piece.header_cells = static_cast<int>(cells.cells.size());
        }
        ++piece.header_rows;
        ++piece.lines_before;
        continue;
      }
    }
    const LineCells cells = WriteCells(trimmed, reading, drop, w);
    piece.quoted = piece.quoted || cells.quoted;
    if (!state.values_begun) {
      state.values_begun = true;
      state.expected = cells.count;
      piece.first_line = lines.Number();
      piece.values = cells.count - drop;
    } else if (cells.count != state.expected) {
      refuse(RefusedTable::CountDiffers, cells.count - drop);
      piece.refused->expected = state.expected - drop;
      break;
    }
    if (cells.first_empty > 0) {
      refuse(RefusedTable::EmptyCell, cells.first_empty);
      break;
    }
    w = cells.end;
    *w++ = '\n';
  }
  piece.lines = lines.Number();
  piece.written = static_cast<size_t>(w - out);
}

void AddPiece(const TablePiece& piece, uint64_t lines, TableForm& form, std::optional<RefusedTable>& refused,
              const std::string& path) {
  if (form.header_rows == 0 && piece.header_rows > 0) {
    form.header_line = lines + piece.header_line;
    form.header = piece.header;
    form.header_cells = piece.header_cells;
  }
  if (form.comment_lines == 0 && piece.comment_lines > 0) {
    form.comment_line = lines + piece.comment_line;
    form.comment = piece.comment;
  }
  form.header_rows += piece.header_rows;
  form.comment_lines += piece.comment_lines;
  form.lines_before += piece.lines_before;
  form.quoted = form.quoted || piece.quoted;
  if (piece.first_line > 0) {
    form.first_line = lines + piece.first_line;
    form.values = piece.values;
  }
  if (piece.refused) {
    refused = piece.refused;
    refused->line += lines;
    if (refused->why == RefusedTable::CountDiffers) refused->first_line = form.first_line;
    refused->path = path;
  }
}

TableText ReadTable(std::string_view raw, const TableChoice& choice, bool first_column_set_aside,
                    const std::string& path) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
  bool marked = true;
  const TextCoding coding = TextCharacters::CodingOf(bytes, raw.size(), marked);
  TextCharacters characters(coding, marked);
  std::string text;
  text.reserve(raw.size());
  characters.Decode(bytes, raw.size(), text);
  characters.Finish(text);
  FoundTable found = FindTableForm(text, coding, marked, choice, first_column_set_aside, path);
  TableText out{found.form, {}, found.refused};
  if (!std::holds_alternative<NoDetail>(found.refused)) return out;
  // The whole text, one piece.
  out.text.resize(text.size() + 2);
  TableLineState state;
  TablePiece piece;
  RewriteLines(text, found.rule, state, out.text.data(), piece);
  out.text.resize(piece.written);
  std::optional<RefusedTable> refused;
  AddPiece(piece, 0, out.form, refused, path);
  if (refused) out.refused = *refused;
  return out;
}

TextCoding TextCharacters::CodingOf(const unsigned char* first, size_t count, bool& marked) {
  marked = true;
  if (BeginsWithUtf8Mark(first, count)) return TextCoding::Utf8Mark;
  if (count >= 2 && first[0] == 0xFF && first[1] == 0xFE) return TextCoding::Utf16Le;
  if (count >= 2 && first[0] == 0xFE && first[1] == 0xFF) return TextCoding::Utf16Be;
  const std::optional<bool> unmarked = UnmarkedUtf16(first, count);
  if (!unmarked) return TextCoding::Plain;
  marked = false;
  return *unmarked ? TextCoding::Utf16Le : TextCoding::Utf16Be;
}

size_t TextCharacters::MarkLength(TextCoding coding, bool marked) {
  if (!marked) return 0;
  switch (coding) {
    case TextCoding::Utf8Mark: return Utf8MarkLength;
    case TextCoding::Utf16Le:
    case TextCoding::Utf16Be: return 2;
    default: return 0;
  }
}

void TextCharacters::Decode(const unsigned char* bytes, size_t count, std::string& out) {
  const size_t mark = MarkLength(coding_, marked_);
  while (skipped_ < mark && count > 0) {
    ++skipped_;
    ++bytes;
    --count;
  }
  if (coding_ != TextCoding::Utf16Le && coding_ != TextCoding::Utf16Be) {
    out.append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  const bool little = coding_ == TextCoding::Utf16Le;
  for (size_t i = 0; i < count; ++i) {
    if (odd_ < 0) {
      odd_ = bytes[i];
      continue;
    }
    const uint32_t unit = little ? odd_ | (bytes[i] << 8) : (odd_ << 8) | bytes[i];
    odd_ = -1;
    Unit(unit, out);
  }
}

void TextCharacters::Unit(uint32_t unit, std::string& out) {
  if (high_ != 0) {
    const uint32_t high = high_;
    high_ = 0;
    if (unit >= 0xDC00 && unit < 0xE000) return PutUtf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
    PutUtf8(0xFFFD, out);
  }
  if (unit >= 0xD800 && unit < 0xDC00) {
    high_ = unit;
    return;
  }
  PutUtf8(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit, out);
}

void TextCharacters::Finish(std::string& out) {
  if (high_ != 0) PutUtf8(0xFFFD, out);
  if (odd_ >= 0) PutUtf8(0xFFFD, out);
  high_ = 0;
  odd_ = -1;
}

void ToPhysicalLines(Failure& failure, uint64_t lines_before) {
  if (auto* bad = std::get_if<BadValue>(&failure)) bad->line += lines_before;
  if (auto* rate = std::get_if<RateNotTold>(&failure); rate != nullptr && rate->line > 0) rate->line += lines_before;
}

void ToPhysicalLines(RunNotes& notes, uint64_t lines_before) {
  for (Wraps* wraps : {&notes.wraps, &notes.clips}) {
    if (wraps->count > 0) wraps->first_line += lines_before;
  }
  if (notes.line_counts.count > 0) notes.line_counts.first_line += lines_before;
  if (notes.first_column_fall.noticed) notes.first_column_fall.line += lines_before;
  if (notes.told.rate != 0) notes.told.first_line += lines_before;
}

}  // namespace engine
