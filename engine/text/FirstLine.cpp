#include "engine/text/FirstLine.h"

#include <algorithm>
#include <string>

#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "engine/text/Lexis.h"
#include "engine/text/TokenReader.h"

namespace engine {

void SkipByteOrderMark(rtl::TextFile& file) {
  // A newly opened file's buffer holds its first bytes (only tests make one of
  // fewer than three).
  if (file.Consumed() != 0 || file.Peek() < 0) return;
  if (BeginsWithUtf8Mark(file.Unread(), file.UnreadCount())) file.Consume(Utf8MarkLength);
}

void ReadFirstLine(rtl::TextFile& file, std::string& line, uint64_t* values) {
  line.clear();
  uint64_t counted = 0;
  bool in_value = false;  // a value may go on from one buffer into the next
  if (values != nullptr) *values = 0;
  SkipByteOrderMark(file);
  if (file.Peek() == EndOfDataChar) return;  // the data ends before line 1
  while (file.Peek() >= 0) {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount();
    size_t i = 0;
    while (i < n && !BeginsLineEnd(p[i])) {
      const bool blank = IsBlank(p[i]);
      counted += !blank && !in_value;
      in_value = !blank;
      ++i;
    }
    if (values != nullptr) *values = counted;
    if (line.size() < MaxTextLength) {
      line.append(reinterpret_cast<const char*>(p), i < MaxTextLength - line.size() ? i : MaxTextLength - line.size());
    }
    if (i < n) {
      file.Consume(i);
      return ConsumeLineEnd(file);
    }
    file.Consume(n);
  }
}

void ReadFirstLine(uint64_t* values) { ReadFirstLine(ConverterState.SampleTextFile, ConverterState.LineText, values); }

namespace {

bool IsBlankChar(char c) { return IsBlank(static_cast<unsigned char>(c)); }

// A line 1 of blanks and tabs only, judged as ever: the first character goes
// with the first column whatever it is, and then a tab anywhere, or a blank
// after the first character, makes two columns.
int JudgeValuelessLine(std::string& line, bool ignore_first_column, std::string& message, RefusedFirstLine::Why& why) {
  if (ignore_first_column) {
    size_t at = 1;
    while (at < line.size() && !IsBlankChar(line[at])) ++at;
    if (at == line.size()) {
      message = MsgLineFormat;
      why = RefusedFirstLine::NothingAfterFirstColumn;
      return 0;
    }
    ++at;
    while (at < line.size() && line[at] == ' ') ++at;  // blanks only: a tab stays
    if (at == line.size()) {
      message = MsgLineFormat;
      why = RefusedFirstLine::NothingAfterFirstColumn;
      return 0;
    }
    line.erase(0, at);
  }
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t' || (i >= 1 && line[i] == ' ')) return 2;
  }
  return 1;
}

}  // namespace

int AnalyseFirstLine(std::string& line, bool ignore_first_column, std::string& message, RefusedFirstLine::Why& why) {
  if (line.size() >= 128) {
    message = MsgLineTooLong;
    why = RefusedFirstLine::TooLong;
    return 0;
  }
  if (line.empty()) {
    message = MsgLineTooShort;
    why = RefusedFirstLine::Empty;
    return 0;
  }
  if (std::all_of(line.begin(), line.end(), IsBlankChar)) return JudgeValuelessLine(line, ignore_first_column, message, why);
  // A value is a run of characters other than blank and tab, so right-aligned
  // columns and blanks at either end count no column of their own.
  const auto blank = [&line](size_t i) { return IsBlankChar(line[i]); };
  if (ignore_first_column) {
    size_t at = 0;
    while (at < line.size() && blank(at)) ++at;
    while (at < line.size() && !blank(at)) ++at;
    while (at < line.size() && blank(at)) ++at;
    if (at == line.size()) {
      message = MsgLineFormat;
      why = RefusedFirstLine::NothingAfterFirstColumn;
      return 0;
    }
    line.erase(0, at);
  }
  return std::min(CountValues(line), 2);
}

int AnalyseWholeFirstLine(std::string& line, uint64_t values, bool ignore_first_column, int most,
                          std::string& message, RefusedFirstLine::Why& why) {
  if (line.empty()) {
    message = MsgLineTooShort;
    why = RefusedFirstLine::Empty;
    return 0;
  }
  if (values == 0) return JudgeValuelessLine(line, ignore_first_column, message, why);
  if (ignore_first_column) {
    if (values == 1) {
      message = MsgLineFormat;
      why = RefusedFirstLine::NothingAfterFirstColumn;
      return 0;
    }
    --values;
    // The first column out of the text kept, as AnalyseFirstLine takes it out.
    size_t at = 0;
    while (at < line.size() && IsBlankChar(line[at])) ++at;
    while (at < line.size() && !IsBlankChar(line[at])) ++at;
    while (at < line.size() && IsBlankChar(line[at])) ++at;
    line.erase(0, at);
  }
  return static_cast<int>(std::min<uint64_t>(values, static_cast<uint64_t>(most)));
}

int CountValues(const std::string& line) {
  int values = 0;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && IsBlankChar(line[i])) ++i;
    if (i == line.size()) break;
    ++values;
    while (i < line.size() && !IsBlankChar(line[i])) ++i;
  }
  return values;
}

int CountTokens(const std::string& line) {
  int tokens = 0;
  bool in_token = false;
  for (const char c : line) {
    const bool token = static_cast<unsigned char>(c) > Separator;
    tokens += token && !in_token;
    in_token = token;
  }
  return tokens;
}

}  // namespace engine
