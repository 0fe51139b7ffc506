// A table rewritten as it comes (TableSource under rtl::TextFile) is the
// table rewritten whole (ReadTable): the same text, the same form and counts,
// the same refusal with the same physical line, whatever the buffer's size
// (every cut of the text across buffers, down to one byte), from a file on
// one thread or several, or from a stream that gives a few bytes at a time,
// and read again from its start; and each way of reading the common lines
// (TableLineKernel) gives what the cells' rule gives.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/TableSource.h"
#include "engine/text/TableText.h"
#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"
#include "rtl/TextFile.h"
#include "tests/support/ByteFiles.h"

using namespace engine;
using testing_support::Utf16;

namespace {

const std::string Path = "held/table";

struct Streamed {
  TableText read;
  bool begun = false;
};

// `raw` read through a TableSource, as the run reads it: Begin, then the
// file's characters to their end; then, for a file, once more from its start.
Streamed ReadStreamed(const std::string& raw, size_t buffer, bool stream, size_t piece, int threads,
                      const TableChoice& choice, bool again, TableLineKernel kernel) {
  rtl::memory_files::Hold(Path, raw, stream ? rtl::memory_files::Kind::Stream : rtl::memory_files::Kind::RegularFile,
                          piece);
  rtl::TextFile file;
  file.Assign(Path);
  file.SetBufferSize(buffer);
  file.OpenForReading();
  TableSource source(choice, false, Path, threads, kernel);
  Streamed out;
  out.begun = source.Begin(file);
  EXPECT_EQ(rtl::TakeIoError(), 0);
  if (out.begun) {
    file.ReadThrough(&source);
    for (int round = 0; round < (again ? 2 : 1); ++round) {
      if (round == 1) file.ReadFromStart();
      out.read.text.clear();
      // On several threads the buffers are read ahead, as the frames' workers
      // read them, and the pieces may be lent rather than copied.
      std::string lent;
      while (file.Peek() >= 0) {
        if (threads > 1) {
          while (file.BuffersAhead() < 2) {
            const std::span<const unsigned char> ahead = file.ReadAhead();
            if (ahead.empty()) break;
            lent.append(reinterpret_cast<const char*>(ahead.data()), ahead.size());
          }
        }
        out.read.text.append(reinterpret_cast<const char*>(file.Unread()), file.UnreadCount());
        file.Consume(file.UnreadCount());
      }
      EXPECT_NE(out.read.text.find(lent), std::string::npos);
      const int32_t code = rtl::TakeIoError();
      EXPECT_TRUE(code == 0 || code == rtl::SourceRefused) << code;
    }
  }
  out.read.form = source.Form();
  out.read.refused = source.Refused();
  file.Close();
  rtl::memory_files::Forget(Path);
  return out;
}

}  // namespace

// Each row a text that shows one rule where a buffer may cut it: CR LF and
// lone CRs, quotes with separators and "" inside, comment lines and blank
// lines among the values, UTF-16 both ways (its mark and its units cut too),
// a trailing separator, decimal commas, sox's header and time column, a
// character 26, more than the sample's lines, and the refusals past line 1.
TEST(TableSourceTest, AsItComesIsAsWhole) {
  std::string long_csv = "left,right\n";
  for (int i = 0; i < 700; ++i) long_csv += std::to_string(i * 37 % 2001 - 1000) + "," + std::to_string(-i) + "\r\n";
  struct Row {
    const char* name;
    std::string text;
    TableChoice choice;
  };
  const Row rows[] = {
      {"comma, CR LF", "a,b\r\n1,2\r\n3,4\r\n", {}},
      {"lone CR", "1;2\r3;4\r\r5;6", {}},
      {"quotes", "\"x\",\"y\"\n\"1\",\"2\"\n\"3\"\"\",\"4,5\"\n", {}},
      {"comments mid-text", "# h\n1 2\n# again\n\n3 4\n; sox-like\n5 6\n", {}},
      {"blanks", "  1 \t 2  \n\t3 4\n5\t\t6\n", {}},
      {"UTF-16 LE", Utf16("a,b\r\n1,2\r\n-3,4\r\n", true), {}},
      {"UTF-16 BE", Utf16("1;2,5\n3;4,25\n", false), {}},
      {"UTF-16 LE without a mark", Utf16("a,b\n1,2\n-3,4\n", true).substr(2), {}},
      {"trailing separator", "1;2;\n3;4;\n", {}},
      {"decimal comma", "0,5;-1,25\n2,5;3\n1,5,5;2\n", {}},
      {"sox", "; Sample Rate 8000\n; Channels 1\n 0  0.5\n 0.000125 -0.25\n", {}},
      {"end of data", "1,2\n3,4\n5,\x1A" "6\n7,8\n", {}},
      {"many lines", long_csv, {}},
      {"count differs late", long_csv + "1,2,3\n4,5\n", {}},
      {"empty cell late", long_csv + "1,,\n", {}},
      {"value refused", "h\n1\n2\nx\n", {}},
      {"ambiguous", "1,5\n2,5\n", {}},
      {"chosen", "1,5\n2,5\n", {true, TableSeparator::Any, true, true}},
      {"empty", "", {}},
      {"header only", "a,b\n", {}},
  };
  for (const Row& row : rows) {
    const TableText whole = ReadTable(row.text, row.choice, false, Path);
    struct Way {
      size_t buffer;
      bool stream;
      size_t piece;
      int threads;
    };
    const Way ways[] = {{1, false, 0, 1},  {2, false, 0, 3}, {3, true, 1, 1},   {5, true, 2, 1},
                        {7, false, 0, 4},  {64, true, 5, 1}, {64, false, 0, 2}, {rtl::TextFile::DefaultBufferSize, false, 0, 4},
                        {rtl::TextFile::DefaultBufferSize, true, 0, 1}};
    for (const Way& way : ways) {
      // Each kernel where the pieces are whole buffers, the widest at every size.
      const bool every_kernel = way.buffer == rtl::TextFile::DefaultBufferSize;
      for (const TableLineKernel kernel : TableLineKernels()) {
        if (!every_kernel && kernel != WidestTableLineKernel()) continue;
        const std::string label = std::string(row.name) + ", buffer " + std::to_string(way.buffer) +
                                  (way.stream ? ", stream" : ", file") + ", threads " + std::to_string(way.threads) +
                                  ", kernel " + std::to_string(static_cast<int>(kernel));
        const Streamed streamed = ReadStreamed(row.text, way.buffer, way.stream, way.piece, way.threads, row.choice,
                                               !way.stream, kernel);
        // A refusal among the first lines ends the reading before any of it is handed on.
        if (streamed.begun) {
          EXPECT_EQ(streamed.read.text, whole.text) << label;
        }
        EXPECT_EQ(streamed.read.form, whole.form) << label;
        EXPECT_EQ(streamed.read.refused, whole.refused) << label;
      }
    }
  }
}

// The lines of values past the first, read by each kernel and by the cells'
// rule alone: the same text, lines, counts and refusal. Each row's line
// stands among common lines at every place against the kernels' blocks of
// 64 characters and near the text's end, so each of its characters falls on
// every lane, on a block's first and last character, and past the blocks.
TEST(TableSourceTest, EveryKernelReadsAsTheCellsRule) {
  struct Row {
    const char* name;
    TableSeparator separator;
    bool decimal_comma;
    int expected;
    const char* common;  // a line that the runs take
    const char* line;    // the line that shows the rule, without its end
  };
  const Row rows[] = {
      {"common", TableSeparator::Comma, false, 2, "12,-345", "7,8"},
      {"an empty line", TableSeparator::Comma, false, 2, "12,-345", ""},
      {"an empty cell first", TableSeparator::Comma, false, 2, "12,-345", ",5"},
      {"an empty cell last", TableSeparator::Comma, false, 2, "12,-345", "5,"},
      {"an empty cell between", TableSeparator::Comma, false, 3, "1,2,3", "1,,3"},
      {"a value too many", TableSeparator::Comma, false, 2, "12,-345", "1,2,3"},
      {"a value too few", TableSeparator::Comma, false, 2, "12,-345", "1"},
      {"one value a line", TableSeparator::Comma, false, 1, "-12345", "6"},
      {"CR LF", TableSeparator::Comma, false, 2, "12,-345", "1,2\r"},
      {"a lone CR", TableSeparator::Comma, false, 2, "12,-345", "1,2\r3,4"},
      {"quotes", TableSeparator::Comma, false, 2, "12,-345", "\"1\",2"},
      {"a comment", TableSeparator::Comma, false, 2, "12,-345", "# 1,2"},
      {"a sox comment", TableSeparator::Comma, false, 2, "12,-345", ";1,2"},
      {"blanks around a value", TableSeparator::Comma, false, 2, "12,-345", " 1 ,\t2"},
      {"spaces first", TableSeparator::Comma, false, 2, " 12,-345", "   1,2"},
      {"spaces first, then an empty cell", TableSeparator::Comma, false, 2, " 12,-345", "  ,2"},
      {"spaces alone", TableSeparator::Comma, false, 2, " 12,-345", "    "},
      {"spaces alone, one value a line", TableSeparator::Comma, false, 1, " 12", "   "},
      {"a space after a separator", TableSeparator::Comma, false, 2, " 12,-345", " 1, 2"},
      {"a space last", TableSeparator::Comma, false, 2, " 12,-345", " 1,2 "},
      {"a tab first", TableSeparator::Comma, false, 2, " 12,-345", "\t1,2"},
      {"spaces first, tabs between", TableSeparator::Tab, false, 3, " 1.5E-0005\t12\t-345", "-1.5E-0005\t1\t2"},
      {"a tab in a value", TableSeparator::Comma, false, 2, "12,-345", "1\t5,2"},
      {"a character 26", TableSeparator::Comma, false, 2, "12,-345", "1,\x1A" "2"},
      {"a bad value", TableSeparator::Comma, false, 2, "12,-345", "1!,x\x01"},
      {"bytes past ASCII", TableSeparator::Comma, false, 2, "12,-345", "1\xC3\xA9,2"},
      {"semicolons", TableSeparator::Semicolon, false, 2, "1.5;-2e3", "1,5;2"},
      {"a decimal comma", TableSeparator::Semicolon, true, 2, "0,5;-1,25", "12,75;3"},
      {"two commas in a cell", TableSeparator::Semicolon, true, 2, "0,5;-1,25", "1,5,5;2"},
      {"a comma first", TableSeparator::Semicolon, true, 2, "0,5;-1,25", ",5;2"},
      {"a comma after a separator", TableSeparator::Semicolon, true, 2, "0,5;-1,25", "5;,2"},
      {"a comma last", TableSeparator::Semicolon, true, 2, "0,5;-1,25", "5;2,"},
      {"a comma after a sign", TableSeparator::Semicolon, true, 2, "0,5;-1,25", "-,5;2"},
      {"spaces before a decimal comma", TableSeparator::Semicolon, true, 2, " 0,5;-1,25", "  ,5;2"},
      {"spaces before a value with a decimal comma", TableSeparator::Semicolon, true, 2, " 0,5;-1,25", "  1,5;2"},
      {"a comma before a letter", TableSeparator::Semicolon, true, 2, "0,5;-1,25", "5,e;2"},
      {"tabs and decimal commas", TableSeparator::Tab, true, 2, "0,5\t-1,25", "1,5\t2,25"},
      {"tabs and commas in values", TableSeparator::Tab, false, 2, "15\t-2", "1,5\t2"},
  };
  for (const Row& row : rows) {
    const TableRule rule{row.separator, row.decimal_comma, 0, true};
    const std::string common = std::string(row.common) + "\n";
    // Enough common lines before the row's line to bring it to every place
    // in a block, and enough after it for the kernels to read blocks past it.
    for (size_t before = 0; before < 64 + 2 * common.size(); ++before) {
      std::string text(before % common.size(), '\n');
      for (size_t i = 0; i < before / common.size() * common.size(); i += common.size()) text += common;
      text += std::string(row.line) + "\n";
      const size_t after = text.size();
      while (text.size() < after + 4 * 64) text += common;
      for (const size_t size : {text.size(), after, after - 1}) {
        const std::string_view piece_text = std::string_view(text).substr(0, size);
        const auto read = [&](TableLineKernel kernel, std::string& out, TablePiece& piece) {
          out.assign(piece_text.size() + 2, '\0');
          TableLineState state{true, row.expected};
          RewriteLines(piece_text, rule, state, out.data(), piece, kernel);
          out.resize(piece.written);
        };
        std::string cells;
        TablePiece by_cells;
        read(TableLineKernel::Cells, cells, by_cells);
        for (const TableLineKernel kernel : TableLineKernels()) {
          const std::string label = std::string(row.name) + ", " + std::to_string(before) + " before, " +
                                    std::to_string(size) + " in all, kernel " +
                                    std::to_string(static_cast<int>(kernel));
          std::string out;
          TablePiece piece;
          read(kernel, out, piece);
          EXPECT_EQ(out, cells) << label;
          EXPECT_EQ(piece.lines, by_cells.lines) << label;
          EXPECT_EQ(piece.comment_lines, by_cells.comment_lines) << label;
          EXPECT_EQ(piece.comment_line, by_cells.comment_line) << label;
          EXPECT_EQ(piece.ended, by_cells.ended) << label;
          EXPECT_EQ(piece.refused.has_value(), by_cells.refused.has_value()) << label;
          if (piece.refused && by_cells.refused) {
            EXPECT_EQ(piece.refused->why, by_cells.refused->why) << label;
            EXPECT_EQ(piece.refused->line, by_cells.refused->line) << label;
            EXPECT_EQ(piece.refused->text, by_cells.refused->text) << label;
            EXPECT_EQ(piece.refused->values, by_cells.refused->values) << label;
          }
        }
      }
    }
  }
}

