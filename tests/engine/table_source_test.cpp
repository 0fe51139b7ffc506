// A table rewritten as it comes (TableSource under rtl::TextFile) is the
// table rewritten whole (ReadTable): the same text, the same form and counts,
// the same refusal with the same physical line, whatever the buffer's size
// (every cut of the text across buffers, down to one byte), from a file on
// one thread or several, or from a stream that gives a few bytes at a time,
// and read again from its start.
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
                      const TableChoice& choice, bool again) {
  rtl::memory_files::Hold(Path, raw, stream ? rtl::memory_files::Kind::Stream : rtl::memory_files::Kind::RegularFile,
                          piece);
  rtl::TextFile file;
  file.Assign(Path);
  file.SetBufferSize(buffer);
  file.OpenForReading();
  TableSource source(choice, false, Path, threads);
  Streamed out;
  out.begun = source.Begin(file);
  EXPECT_EQ(rtl::TakeIoError(), 0);
  if (out.begun) {
    file.ReadThrough(&source);
    for (int round = 0; round < (again ? 2 : 1); ++round) {
      if (round == 1) file.ReadFromStart();
      out.read.text.clear();
      while (file.Peek() >= 0) {
        out.read.text.append(reinterpret_cast<const char*>(file.Unread()), file.UnreadCount());
        file.Consume(file.UnreadCount());
      }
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
      const std::string label = std::string(row.name) + ", buffer " + std::to_string(way.buffer) +
                                (way.stream ? ", stream" : ", file") + ", threads " + std::to_string(way.threads);
      const Streamed streamed = ReadStreamed(row.text, way.buffer, way.stream, way.piece, way.threads, row.choice,
                                             !way.stream);
      // A refusal among the first lines ends the reading before any of it is handed on.
      if (streamed.begun) {
        EXPECT_EQ(streamed.read.text, whole.text) << label;
      }
      EXPECT_EQ(streamed.read.form, whole.form) << label;
      EXPECT_EQ(streamed.read.refused, whole.refused) << label;
    }
  }
}

