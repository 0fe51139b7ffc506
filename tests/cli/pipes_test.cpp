// tolvane-cli in pipelines: "-", /dev/stdin and /dev/stdout. WAV files come
// from sox and ffmpeg through pipes, with the sizes those tools leave in a
// header they cannot go back to; texts come from standard input and convert
// as the same text from a file does; a WAV output that cannot go back to its
// header is refused before a byte reaches it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/TestSupport.h"

using namespace testing_support;

namespace {

struct ShellResult {
  int status;
  std::string err;
};

// Runs `command` under bash with pipefail, from `dir`; stderr is kept.
ShellResult Shell(const TempDir& dir, const std::string& command) {
  const std::string script = dir / "script.sh";
  WriteText(script, "set -o pipefail\ncd '" + dir.path() + "'\nC='" + TOLVANE_CLI + "'\n" + command + "\n");
  const int status = std::system(("bash '" + script + "' 2>'" + (dir / "shell.err") + "'").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "shell.err")};
}

// The last line of a text, without its end.
std::string LastLine(const std::string& text) {
  std::string body = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
  const size_t newline = body.rfind('\n');
  return newline == std::string::npos ? body : body.substr(newline + 1);
}

// `text` with every `from` made `to`.
std::string Renamed(const std::string& text, const std::string& from, const std::string& to) {
  std::string renamed;
  size_t at = 0;
  for (size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
    renamed += text.substr(at, found - at) + to;
  }
  return renamed + text.substr(at);
}

}  // namespace

// A WAV file through a pipe into wav-to-ascii, its text through a pipe into a
// text mode, gives the WAV file that the tool writes to a file itself. sox
// writes 0x7FFFF000 as the data size into a pipe, ffmpeg 0xFFFFFFFF: such
// samples run to the end of the pipe. Each row: a command that makes ref.wav,
// and a pipeline that must make out.wav the same.
TEST(PipesTest, WavThroughPipesComesBackWhole) {
  if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
  struct Row {
    const char* name;
    std::string reference;
    std::string pipeline;
  };
  const std::string synth = "synth 0.3 sine 440 sine 660";
  const Row rows[] = {
      {"sox 16-bit stereo, int-to-wav",
       "sox -D -n -b 16 -c 2 -r 44100 ref.wav " + synth,
       "sox -D -n -b 16 -c 2 -r 44100 -t wav - " + synth +
           " | $C wav-to-ascii - - | $C int-to-wav --ignore-first-column - out.wav"},
      {"sox 8-bit mono at 8000 Hz, float-to-wav, /dev/stdin and /dev/stdout",
       "sox -D -n -b 8 -c 1 -r 8000 ref8.wav synth 0.3 sine 440 && sox ref8.wav -b 16 ref.wav",
       "sox -D -n -b 8 -c 1 -r 8000 -t wav - synth 0.3 sine 440"
       " | $C wav-to-ascii /dev/stdin /dev/stdout | $C float-to-wav --ignore-first-column --rate 8000 /dev/stdin out.wav"},
      {"ffmpeg 16-bit stereo, with a LIST chunk before the data",
       "sox -D -n -b 16 -c 2 -r 48000 ref.wav " + synth,
       "ffmpeg -loglevel error -i ref.wav -f wav - | $C wav-to-ascii - - "
       "| $C int-to-wav --rate 48000 --ignore-first-column - out.wav"},
      {"a file's header through cat, its true size",
       "sox -D -n -b 16 -c 1 -r 22050 ref.wav " + synth,
       "cat ref.wav | $C wav-to-ascii - - | $C int-to-wav --rate 22050 --ignore-first-column - out.wav"},
      {"more than one chunk of 32768 bytes from sox",
       "sox -D -n -b 16 -c 2 -r 96000 ref.wav synth 1.1 sine 440 sine 660",
       "sox -D -n -b 16 -c 2 -r 96000 -t wav - synth 1.1 sine 440 sine 660"
       " | $C wav-to-ascii - - | $C int-to-wav --rate 96000 --ignore-first-column - out.wav"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    ASSERT_EQ(Shell(dir, row.reference).status, 0) << row.name;
    const ShellResult result = Shell(dir, row.pipeline);
    EXPECT_EQ(result.status, 0) << row.name << "\n" << result.err;
    EXPECT_EQ(result.err.find("tolvane-cli"), std::string::npos) << row.name << "\n" << result.err;
    EXPECT_EQ(ReadBytes(dir / "out.wav"), ReadBytes(dir / "ref.wav")) << row.name;
  }
}

// The sizes the tools leave, checked on what they write into a pipe, and the
// text of such a pipe the same, line for line, as the text of the file.
TEST(PipesTest, SizesLeftByToolsReadToTheEnd) {
  if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
  struct Row {
    const char* name;
    std::string into_pipe;  // writes a WAV of ref.wav's samples to stdout
    Bytes size_field;       // the data size it leaves, as bytes after "data"
  };
  const std::string synth = "-D -n -b 16 -c 2 -r 44100 -t wav - synth 0.7 sine 300 sine 500";
  const Row rows[] = {
      {"sox", "sox " + synth, {0x00, 0xF0, 0xFF, 0x7F}},
      {"ffmpeg", "ffmpeg -loglevel error -i ref.wav -f wav -", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    ASSERT_EQ(Shell(dir, "sox " + synth + " > ref.wav").status, 0);
    ASSERT_EQ(Shell(dir, row.into_pipe + " 2>/dev/null | cat > piped.wav").status, 0) << row.name;
    const Bytes piped = ReadBytes(dir / "piped.wav");
    const std::string text(piped.begin(), piped.end());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos) << row.name;
    EXPECT_EQ(Bytes(piped.begin() + static_cast<long>(data) + 4, piped.begin() + static_cast<long>(data) + 8),
              row.size_field)
        << row.name;
    ASSERT_EQ(Shell(dir, "sox ref.wav whole.wav && $C wav-to-ascii whole.wav whole.txt").status, 0);
    // Saved into a file, such a size means the samples to the file's end.
    EXPECT_EQ(Shell(dir, "$C wav-to-ascii piped.wav file.txt").status, 0) << row.name;
    EXPECT_TRUE(ReadText(dir / "file.txt") == ReadText(dir / "whole.txt")) << row.name;
    const ShellResult result = Shell(dir, row.into_pipe + " 2>/dev/null | $C wav-to-ascii - pipe.txt");
    EXPECT_EQ(result.status, 0) << row.name << result.err;
    EXPECT_TRUE(ReadText(dir / "pipe.txt") == ReadText(dir / "whole.txt")) << row.name;
  }
}

// A text read from standard input converts as the same text read from a file:
// the same WAV bytes, or the same status and messages. Line 1 is read twice,
// once as text and once as values, so each row's line 1 is a case of its own.
TEST(PipesTest, TextFromStandardInputAsFromAFile) {
  struct Row {
    const char* name;
    std::string text;
    std::string options;
  };
  const std::string long_line1 = std::string(200, '1') + "\n2\n";
  const Row rows[] = {
      {"one column", "100\r\n-200\r\n300\r\n", ""},
      {"two columns, tabs", "1\t-1\n2\t-2\n", ""},
      {"the time set aside", " 0.00000000000000E+0000\t5\t6\r\n 1.25000000000000E-0004\t7\t8\r\n",
       "--ignore-first-column --rate 8000"},
      {"only line 1", "42\n", ""},
      {"line 1 without a line end", "42", ""},
      {"line 1 ends with a lone CR", "1 2\r3 4\r", ""},
      {"a byte-order mark before line 1", "\xEF\xBB\xBF" "0 100\r\n0.000125 -200\r\n", "--ignore-first-column"},
      {"line 1 with leading blanks, its first column set aside", "   7   8\n9 10\n", "--ignore-first-column"},
      {"line 1 empty", "\n1\n", ""},
      {"empty", "", ""},
      {"line 1 too long", long_line1, ""},
      {"nothing after the first column", "5\n6\n", "--ignore-first-column"},
      {"a bad value on line 3", "1\n2\nx\n", ""},
      {"line 1's second value is bad", "1 x\n", ""},
      {"values that wrap", "40000\n1\n", ""},
  };
  for (const Row& row : rows) {
    for (const char* mode : {"int-to-wav", "float-to-wav"}) {
      TempDir dir;
      WriteText(dir / "in.txt", row.text);
      const std::string options = row.options.empty() ? "" : " " + row.options;
      const std::string name = std::string(row.name) + ", " + mode;
      const ShellResult file = Shell(dir, std::string("$C ") + mode + options + " in.txt file.wav");
      const ShellResult pipe = Shell(dir, std::string("cat in.txt | $C ") + mode + options + " - pipe.wav");
      EXPECT_EQ(pipe.status, file.status) << name << "\n" << pipe.err;
      EXPECT_EQ(LastLine(pipe.err), LastLine(file.err)) << name;
      EXPECT_EQ(pipe.err, Renamed(file.err, "in.txt", "-")) << name;
      if (file.status == 0) {
        EXPECT_EQ(ReadBytes(dir / "pipe.wav"), ReadBytes(dir / "file.wav")) << name;
      }
      // A file behind standard input is read as a pipe is.
      const ShellResult redirected = Shell(dir, std::string("$C ") + mode + options + " /dev/stdin redir.wav < in.txt");
      EXPECT_EQ(redirected.status, file.status) << name;
      if (file.status == 0) {
        EXPECT_EQ(ReadBytes(dir / "redir.wav"), ReadBytes(dir / "file.wav")) << name;
      }
    }
  }
}

// A WAV output that cannot go back to its header is refused before anything
// is written: not one byte reaches the pipe, FIFO or terminal, and the reason
// says to give a file name. Standard output is refused even with a file
// behind it. The window's message stays the last line.
TEST(PipesTest, WavOutputThatCannotSeekIsRefusedBeforeAnyByte) {
  struct Row {
    const char* name;
    std::string command;  // writes the bytes that reached the output into got
    std::string output;   // as the message names it
  };
  const Row rows[] = {
      {"- into a pipe", "$C int-to-wav in.txt - | wc -c > got", "-"},
      {"/dev/stdout into a pipe", "$C float-to-wav in.txt /dev/stdout | wc -c > got", "/dev/stdout"},
      {"- with a file behind it", "$C int-to-wav in.txt - > file.wav; wc -c < file.wav > got", "-"},
      {"text from a pipe too", "cat in.txt | $C int-to-wav - - | wc -c > got", "-"},
      {"a FIFO by name", "mkfifo f; wc -c < f > got & $C int-to-wav in.txt f; wait", "f"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteText(dir / "in.txt", "1\n2\n");
    const ShellResult result = Shell(dir, row.command);
    EXPECT_EQ(ReadText(dir / "got"), "0\n") << row.name;
    EXPECT_EQ(result.err, "tolvane-cli: " + row.output +
                              " cannot take a WAV file: its header is completed last, at its start, and standard "
                              "output, a pipe, FIFO, terminal or socket cannot go back there; give a file name\n"
                              "Disk error\n")
        << row.name;
  }
  TempDir dir;
  WriteText(dir / "in.txt", "1\n2\n");
  EXPECT_EQ(Shell(dir, "$C int-to-wav in.txt - | cat").status, 1);
}

// Text to standard output: the lines of the file, whatever stdout is; "-" as
// an output creates no file named "-".
TEST(PipesTest, TextToStandardOutput) {
  TempDir dir;
  WriteBytes(dir / "in.wav", MakeWav(2, 16, 8000, Ramp16(-300, 2 * 50, 13)));
  ASSERT_EQ(Shell(dir, "$C wav-to-ascii in.wav file.txt").status, 0);
  for (const char* output : {"- | cat > out.txt", "/dev/stdout > out.txt", "- > out.txt"}) {
    ::unlink((dir / "out.txt").c_str());
    EXPECT_EQ(Shell(dir, std::string("$C wav-to-ascii in.wav ") + output).status, 0) << output;
    EXPECT_EQ(ReadText(dir / "out.txt"), ReadText(dir / "file.txt")) << output;
    EXPECT_FALSE(Exists(dir / "-")) << output;
  }
}
