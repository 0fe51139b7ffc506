// A text read as a table (tolvane-cli --table): its form found from its first
// lines, then every line rewritten into the form the plain reader reads, one
// line of values a line, its values separated by a tab, decimal commas as
// points, quotes, header rows and comment lines gone, UTF-16 as characters.
// The plain reader then reads the rewritten text, so every value is read by
// the one grammar; lines are kept one for one after the first line of values,
// so a physical line of the rewritten text is that of the original less the
// lines before its first line of values.
//
// The rewriting goes piece by piece, as the text comes (TableSource.h): the
// characters (TextCharacters), then whole lines (RewriteLines). ReadTable does
// the same to a whole text at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Failure.h"
#include "engine/RunNotes.h"
#include "engine/TableForm.h"
#include "engine/text/Lexis.h"
#include "engine/text/TableRuns.h"

namespace engine {

// The ±1 scale of sox's .dat at 16 bits.
constexpr double SoxDatScale = 32768;

// The form found, and what the rewriting met.
struct TableText {
  TableForm form;
  std::string text;  // rewritten
  Failure refused;   // NoDetail when the text was rewritten whole
};

// `raw`, the whole text as read, read as a table under `choice`; the time
// column of sox's .dat is dropped unless `first_column_set_aside` (the plain
// reader then sets it aside). `path` names the text in a refusal.
TableText ReadTable(std::string_view raw, const TableChoice& choice, bool first_column_set_aside,
                    const std::string& path);

// The physical lines of a text, as the plain reader counts them: LF, CR LF
// and a lone CR each end one.
class PhysicalLines {
 public:
  explicit PhysicalLines(std::string_view text) : text_(text) {}
  // The next line, without its end; false after the last.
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
  // Where the next line begins; PassTo takes a line that ends at `next`.
  size_t At() const { return at_; }
  void PassTo(size_t next, uint64_t count = 1) {
    at_ = next;
    number_ += count;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  uint64_t number_ = 0;
};

// A line of the rewritten text as a physical line of the original, in what a
// failure or the notes name.
void ToPhysicalLines(Failure& failure, uint64_t lines_before);
void ToPhysicalLines(RunNotes& notes, uint64_t lines_before);

// --- The same, as the text comes.

// The characters of a text as its bytes come: its byte-order mark gone,
// UTF-16 as UTF-8 (a lone surrogate or a last odd byte as U+FFFD), anything
// else as it is.
class TextCharacters {
 public:
  // The coding the first bytes tell, and whether by a byte-order mark: at
  // least CodingBytes of them, or all there are.
  static constexpr size_t CodingBytes = 128;
  static TextCoding CodingOf(const unsigned char* first, size_t count, bool& marked);
  // The bytes of the byte-order mark of `coding`, told by one or not.
  static size_t MarkLength(TextCoding coding, bool marked);

  TextCharacters(TextCoding coding, bool marked) : coding_(coding), marked_(marked) {}
  TextCoding Coding() const { return coding_; }
  bool Marked() const { return marked_; }
  // The characters of the next `count` bytes, after `out`; the mark is
  // passed over at the start.
  void Decode(const unsigned char* bytes, size_t count, std::string& out);
  // The text has ended: what its last bytes left pending.
  void Finish(std::string& out);

 private:
  void Unit(uint32_t unit, std::string& out);
  TextCoding coding_;
  bool marked_;
  size_t skipped_ = 0;         // of the mark
  int odd_ = -1;               // UTF-16: the first byte of a unit, or -1
  uint32_t high_ = 0;          // UTF-16: a high surrogate waiting for its low one, or 0
};

// How a table's lines are read, once its form has been found.
struct TableRule {
  TableSeparator separator = TableSeparator::Blank;
  bool decimal_comma = false;
  int drop = 0;          // columns left out at the start of each line (sox's time)
  bool headers = false;  // lines of words before the first line of values are header rows
};

// Where the rewriting stands: it changes only up to the first line of values.
struct TableLineState {
  bool values_begun = false;
  int expected = 0;  // values on each line, as the first line of values has them
};

// What a piece of whole lines gave: counts of its own, lines counted from 1
// at its start.
struct TablePiece {
  size_t written = 0;            // characters of the rewritten text
  uint64_t lines = 0;            // physical lines read
  uint64_t header_rows = 0;
  uint64_t comment_lines = 0;
  // The first header row and comment line here, as TableForm has them.
  uint64_t header_line = 0;
  std::string header;
  int header_cells = 0;
  uint64_t comment_line = 0;
  std::string comment;
  uint64_t lines_before = 0;
  uint64_t first_line = 0;       // of the first line of values, if it is here
  int values = 0;                // of that line
  bool quoted = false;
  bool ended = false;            // a character 26 ended the data
  std::optional<RefusedTable> refused;  // a line that does not hold the form; nothing is written for it or after
};

// The form of a table as its first lines `head` (its characters, whole lines)
// tell, under `choice`, and the rule its lines are rewritten by; or the
// refusal of a form that they cannot tell.
struct FoundTable {
  TableForm form;
  TableRule rule;
  Failure refused;
};
FoundTable FindTableForm(std::string_view head, TextCoding coding, bool marked, const TableChoice& choice,
                         bool first_column_set_aside, const std::string& path);

// How many of the first lines FindTableForm looks at: lines of values or words.
constexpr size_t TableSampleLines = 200;
// Whether `line`, one line of characters, is one that FindTableForm counts.
bool IsSampleLine(std::string_view line);

// `text`, whole lines (the last one may lack its end only where the text
// ends), rewritten into `out`, which has room for text.size() + 2
// characters; `state` carried from piece to piece. The lines of values past
// the first are read by `kernel` (TableRuns.h), each giving the same.
void RewriteLines(std::string_view text, const TableRule& rule, TableLineState& state, char* out, TablePiece& piece,
                  TableLineKernel kernel = WidestTableLineKernel());

// The counts of `piece`, the one after `lines` physical lines, added to
// `form`; its refusal, if any, named by physical lines and `path`.
void AddPiece(const TablePiece& piece, uint64_t lines, TableForm& form, std::optional<RefusedTable>& refused,
              const std::string& path);

}  // namespace engine
