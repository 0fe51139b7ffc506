#include "engine/text/TableMet.h"

#include <algorithm>

#include "engine/text/FirstLine.h"
#include "engine/text/Lexis.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/TableText.h"

namespace engine {

namespace {

// The whole lines of the first bytes of a text, `held`; `whole` where they
// are all of it.
std::string StartLines(std::string_view held, bool whole) {
  if (whole && held.size() <= TextStartLength) return std::string(held);
  // Up to the last line end, and a zero byte after it, UTF-16's other half.
  size_t end = std::min(held.size(), TextStartLength);
  while (end > 0 && !BeginsLineEnd(static_cast<unsigned char>(held[end - 1]))) --end;
  if (end > 0 && end < held.size() && held[end] == 0) ++end;
  return std::string(held.substr(0, end));
}

}  // namespace

std::string HeldTextStart(rtl::TextFile& file) {
  if (!file.IsStream() || file.Consumed() != 0 || file.Peek() < 0) return "";
  return StartLines({reinterpret_cast<const char*>(file.Unread()), file.UnreadCount()}, false);
}

std::string TextStartOf(const std::string& path) {
  rtl::TextFile file;
  file.Assign(path);
  file.OpenForReading();
  std::string held;
  bool more = true;
  while (held.size() <= TextStartLength && (more = file.Peek() >= 0)) {
    held.append(reinterpret_cast<const char*>(file.Unread()), file.UnreadCount());
    file.Consume(file.UnreadCount());
  }
  if (file.IsOpen()) file.Close();
  // A text that cannot be read again names no table: the run's own failure stands.
  if (rtl::TakeIoError() != 0) return "";
  return StartLines(held, !more);
}

namespace {

// Whether each value of `table`, the rewritten text, is of the grammar the
// run reads it by, and line 1 passes the plain reader's judge.
bool PlainReaderTakes(const TableText& table, const PlainReading& reading) {
  const int first_line_values = table.form.values;
  if (first_line_values < (reading.first_column_set_aside ? 2 : 1)) return false;
  std::string_view text = table.text;
  text = text.substr(0, text.find(static_cast<char>(EndOfDataChar)));
  bool first = true;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    if (first && !reading.line_one_whole) {
      std::string judged(line);
      std::string message;
      RefusedFirstLine::Why why;
      if (AnalyseFirstLine(judged, reading.first_column_set_aside, message, why) == 0) return false;
    }
    first = false;
    for (int column = 0; !line.empty(); ++column) {
      const size_t tab = std::min(line.find('\t'), line.size());
      const std::string_view cell = line.substr(0, tab);
      line.remove_prefix(std::min(tab + 1, line.size()));
      const bool real = !reading.integers || (column == 0 && reading.first_column_set_aside);
      if (!(real ? ReadReal(cell).converts : ReadInteger(cell).converts)) return false;
    }
  }
  return true;
}

// The physical lines of `start` that the table finder went through.
uint64_t LinesRead(const TableText& table) {
  return table.form.lines_before + static_cast<uint64_t>(std::count(table.text.begin(), table.text.end(), '\n'));
}

// Whether a value of `start` after its first `lines_before` physical lines
// has a point: then a comma between digits is no decimal mark of the text,
// whose decimal mark is the point (a stray "1,5" among "0.5"s). Of a text of
// bytes: UTF-16's points are not looked for.
bool PointAmongValues(std::string_view start, uint64_t lines_before) {
  PhysicalLines lines(start);
  std::string_view line;
  while (lines.Number() < lines_before && lines.Next(line)) {
  }
  return start.find('.', lines.At()) != std::string_view::npos;
}

}  // namespace

std::optional<TableForm> TableFormMet(std::string_view start, uint64_t refused_line, const PlainReading& reading) {
  TableChoice choice;
  choice.on = true;
  const TableText table = ReadTable(start, choice, reading.first_column_set_aside, "");
  if (!std::holds_alternative<NoDetail>(table.refused)) return std::nullopt;
  const TableForm& form = table.form;
  if (refused_line == 0 || refused_line > LinesRead(table)) return std::nullopt;
  // A line of words passed over is a header row only where it names each value.
  const int cells = form.values + (form.time_dropped ? 1 : 0);
  if (form.header_rows > 1 || (form.header_rows == 1 && (form.header_cells != cells || cells < 2))) {
    return std::nullopt;
  }
  const bool unread = form.coding == TextCoding::Utf16Le || form.coding == TextCoding::Utf16Be || form.sox ||
                      form.header_rows > 0 || form.comment_lines > 0 || form.separator == TableSeparator::Comma ||
                      form.separator == TableSeparator::Semicolon || form.decimal_comma || form.quoted;
  if (!unread || !PlainReaderTakes(table, reading)) return std::nullopt;
  const bool bytes = form.coding == TextCoding::Plain || form.coding == TextCoding::Utf8Mark;
  if (form.decimal_comma && bytes && PointAmongValues(start, form.lines_before)) return std::nullopt;
  return form;
}

}  // namespace engine
