#include "engine/text/TableText.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/text/Lexis.h"
#include "engine/text/NumberGrammar.h"

namespace engine {

namespace {

// The first lines that tell a table's form.
constexpr size_t SampleLines = 200;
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
std::optional<bool> UnmarkedUtf16(std::string_view raw) {
  const size_t units = std::min(raw.size() / 2, UnmarkedUtf16Units);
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

// The characters of `raw` as bytes, its byte-order mark gone: UTF-16 as UTF-8
// (a lone surrogate or a last odd byte as U+FFFD), anything else as it is.
std::string Characters(std::string_view raw, TextCoding& coding, bool& marked) {
  const auto byte = [&raw](size_t i) { return static_cast<unsigned char>(raw[i]); };
  coding = TextCoding::Plain;
  marked = true;
  if (BeginsWithUtf8Mark(reinterpret_cast<const unsigned char*>(raw.data()), raw.size())) {
    coding = TextCoding::Utf8Mark;
    return std::string(raw.substr(Utf8MarkLength));
  }
  const bool mark = raw.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF));
  const std::optional<bool> unmarked = mark ? std::nullopt : UnmarkedUtf16(raw);
  if (!mark && !unmarked) return std::string(raw);
  const bool little = mark ? byte(0) == 0xFF : *unmarked;
  marked = mark;
  coding = little ? TextCoding::Utf16Le : TextCoding::Utf16Be;
  std::string out;
  out.reserve(raw.size() / 2);
  const auto unit = [&](size_t i) -> uint32_t {
    return little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
  };
  size_t i = mark ? 2 : 0;
  for (; i + 1 < raw.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < raw.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        PutUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        i += 2;
        continue;
      }
    }
    PutUtf8(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u, out);
  }
  if (i < raw.size()) PutUtf8(0xFFFD, out);
  return out;
}

// The physical lines of a text, as the plain reader counts them: LF, CR LF
// and a lone CR each end one.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    size_t end = at_;
    while (end < text_.size() && !BeginsLineEnd(static_cast<unsigned char>(text_[end]))) ++end;
    line = text_.substr(at_, end - at_);
    at_ = end;
    if (at_ < text_.size()) at_ += text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n' ? 2 : 1;
    ++number_;
    return true;
  }
  uint64_t Number() const { return number_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  uint64_t number_ = 0;
};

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

// A line's cells under `reading`: quotes gone, blanks around them passed
// over, a trailing separator too, and a comma between digits a point where
// the decimal mark is a comma.
struct Cells {
  std::vector<std::string> cells;
  bool quoted = false;
};

Cells Split(std::string_view line, const Reading& reading) {
  Cells out;
  const bool blanks = reading.separator == TableSeparator::Blank;
  const char separator = SeparatorChar(reading.separator);
  std::string cell;
  bool in_quotes = false;
  bool begun = false;  // blanks: a cell is under way
  const auto end_cell = [&] {
    std::string_view trimmed = Trimmed(cell);
    std::string value(trimmed);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string inner;
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        inner += value[i];
        if (value[i] == '"' && value[i + 1] == '"') ++i;  // "" stands for "
      }
      value = inner;
      out.quoted = true;
    }
    if (reading.decimal_comma) {
      const size_t comma = value.find(',');
      if (comma != std::string::npos && comma > 0 && comma + 1 < value.size() && value.find(',', comma + 1) == std::string::npos &&
          IsDigit(static_cast<unsigned char>(value[comma - 1])) && IsDigit(static_cast<unsigned char>(value[comma + 1]))) {
        value[comma] = '.';
      }
    }
    out.cells.push_back(std::move(value));
    cell.clear();
  };
  for (const char c : line) {
    if (c == '"') in_quotes = !in_quotes;
    const bool splits = !in_quotes && (blanks ? IsBlank(static_cast<unsigned char>(c)) : c == separator);
    if (blanks) {
      if (splits) {
        if (begun) end_cell();
        begun = false;
      } else {
        cell += c;
        begun = true;
      }
    } else if (splits) {
      end_cell();
    } else {
      cell += c;
    }
  }
  if (blanks ? begun : true) end_cell();
  // A trailing separator is passed over.
  if (!blanks && out.cells.size() > 1 && out.cells.back().empty()) out.cells.pop_back();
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

// A header row: no cell of it a number.
bool AllWords(const Cells& line) {
  for (const std::string& cell : line.cells) {
    if (IsNumber(cell)) return false;
  }
  return true;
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

TableText ReadTable(std::string_view raw, const TableChoice& choice, bool first_column_set_aside,
                    const std::string& path) {
  TableText out;
  TableForm& form = out.form;
  const std::string text = Characters(raw, form.coding, form.utf16_marked);

  // The first lines of values or words, and sox's header before them.
  std::vector<std::string_view> sample;
  {
    Lines lines(text);
    std::string_view line;
    bool values_begun = false;
    while (sample.size() < SampleLines && lines.Next(line)) {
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
      Lines lines(text);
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
  Reading reading = chosen != nullptr ? chosen->reading : Reading{};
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

  // The whole text rewritten.
  std::string& rewritten = out.text;
  rewritten.reserve(text.size());
  Lines lines(text);
  std::string_view line;
  bool values_begun = false;
  int expected = 0;
  while (lines.Next(line)) {
    std::string_view trimmed = Trimmed(line);
    if (values_begun) {
      // A character 26 ends the data wherever it stands after line 1.
      const size_t end_of_data = trimmed.find(static_cast<char>(EndOfDataChar));
      if (end_of_data != std::string_view::npos) {
        trimmed = Trimmed(trimmed.substr(0, end_of_data));
        if (!trimmed.empty() && !IsComment(trimmed)) {
          const Cells cells = Split(trimmed, reading);
          for (size_t i = drop; i < cells.cells.size(); ++i) (rewritten += cells.cells[i]) += '\t';
        }
        rewritten += static_cast<char>(EndOfDataChar);
        break;
      }
    }
    if (trimmed.empty() || IsComment(trimmed)) {
      if (!trimmed.empty() && form.comment_lines++ == 0) {
        form.comment_line = lines.Number();
        form.comment = Kept(line);
      }
      if (values_begun) rewritten += '\n';
      else ++form.lines_before;
      continue;
    }
    const Cells cells = Split(trimmed, reading);
    if (!values_begun && !AllNumbers(cells) && AllWords(cells) && chosen != nullptr) {
      if (form.header_rows == 0) {
        form.header_line = lines.Number();
        form.header = Kept(line);
        form.header_cells = static_cast<int>(cells.cells.size());
      }
      ++form.header_rows;
      ++form.lines_before;
      continue;
    }
    form.quoted = form.quoted || cells.quoted;
    const int count = static_cast<int>(cells.cells.size());
    if (!values_begun) {
      values_begun = true;
      expected = count;
      form.first_line = lines.Number();
      form.values = count - drop;
    } else if (count != expected) {
      RefusedTable refused;
      refused.why = RefusedTable::CountDiffers;
      refused.line = lines.Number();
      refused.text = Kept(line);
      refused.values = count - drop;
      refused.expected = expected - drop;
      refused.first_line = form.first_line;
      refused.path = path;
      out.refused = refused;
      return out;
    }
    for (int i = 0; i < count; ++i) {
      if (!cells.cells[i].empty()) continue;
      RefusedTable refused;
      refused.why = RefusedTable::EmptyCell;
      refused.line = lines.Number();
      refused.text = Kept(line);
      refused.values = i + 1;
      refused.path = path;
      out.refused = refused;
      return out;
    }
    for (int i = drop; i < count; ++i) {
      if (i > drop) rewritten += '\t';
      rewritten += cells.cells[i];
    }
    rewritten += '\n';
  }
  return out;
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
}

}  // namespace engine
