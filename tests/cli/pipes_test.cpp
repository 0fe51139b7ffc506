// tolvane-cli in pipelines: "-", /dev/stdin and /dev/stdout. WAV files come
// from sox and ffmpeg through pipes, with the sizes those tools leave in a
// header they cannot go back to; texts come from standard input and convert
// as the same text from a file does; a WAV output that cannot go back to its
// header is written with its sizes marked unknown.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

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
// text of such a pipe the same, line for line, as the text of the file. Its
// lines go out as its frames come, long before its last chunk tells itself:
// every chunk's times start afresh, the last one's too, as in a file whose
// samples fill their last chunk. A stream that tells its size keeps the
// times of the file.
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
    // 30870 frames of 16-bit stereo; 32768 fill the last chunk.
    ASSERT_EQ(Shell(dir, "sox ref.wav whole.wav && $C wav-to-ascii whole.wav whole.txt").status, 0);
    ASSERT_EQ(Shell(dir, "sox ref.wav filled.wav pad 0 1898s && $C wav-to-ascii filled.wav filled.txt").status, 0);
    // Saved into a file, such a size means the samples to the file's end.
    EXPECT_EQ(Shell(dir, "$C wav-to-ascii piped.wav file.txt").status, 0) << row.name;
    EXPECT_TRUE(ReadText(dir / "file.txt") == ReadText(dir / "whole.txt")) << row.name;
    const ShellResult result = Shell(dir, row.into_pipe + " 2>/dev/null | $C wav-to-ascii - pipe.txt");
    EXPECT_EQ(result.status, 0) << row.name << result.err;
    const std::string lines = ReadText(dir / "pipe.txt");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 30870) << row.name;
    EXPECT_TRUE(ReadText(dir / "filled.txt").starts_with(lines)) << row.name;
    const ShellResult told = Shell(dir, "cat whole.wav | $C wav-to-ascii - told.txt");
    EXPECT_EQ(told.status, 0) << row.name << told.err;
    EXPECT_TRUE(ReadText(dir / "told.txt") == ReadText(dir / "whole.txt")) << row.name;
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
      // Tables, rewritten as they come.
      {"a table with a header row", "left,right\r\n1,2\r\n\"3\",4\r\n", "--table"},
      {"a table with decimal commas and a comment", "# made\n0,5;-1,25\n# again\n2,5;3\n", "--table"},
      {"sox's .dat", "; Sample Rate 8000\n; Channels 1\n               0  0.5\n    0.000125  -0.25\n", "--table"},
      {"a table in UTF-16", std::string("\xFF\xFE" "1\0,\0" "2\0\n\0", 10), "--table"},
      {"a table refused at line 3", "1,2\n3,4\n5\n", "--table"},
      {"a table whose value is bad", "1,2\n3,x\n", "--table"},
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

// A WAV output that cannot go back to its start is written with its sizes
// marked unknown, 0xFFFFFFFF, as ffmpeg writes into a pipe: the bytes are the
// file's with those two fields, and sox, ffmpeg and libsndfile (through
// python3-soundfile, reading its standard input) read the pipe's samples as
// the file's data chunk holds them. Each row: a conversion, OUT standing for
// its output, and the form the tools read.
TEST(PipesTest, WavIntoAPipeIsReadBackByTheTools) {
  if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
  struct Row {
    const char* name;
    std::string text;
    std::string conversion;  // "$C ... in.txt OUT"
    const char* raw;         // the samples' encoding as ffmpeg names its raw form
    std::string soundfile;   // the bytes of soundfile's reading, by Python, of the `data` it read
  };
  std::string mono, stereo, six;
  for (int i = 0; i < 3000; ++i) {
    mono += std::to_string((i * 7919) % 65536 - 32768) + "\n";
    stereo += std::to_string((i * 31) % 30000) + "\t" + std::to_string(-(i * 17) % 32768) + "\r\n";
    for (int channel = 0; channel < 6; ++channel) six += std::to_string((i * 7919 + channel) % 16777216 - 8388608) + " ";
    six += "\n";
  }
  const std::string int16 = "read(\"-\", dtype=\"int16\")[0].tobytes()";
  const std::string int24 =
      "numpy.frombuffer(read(\"-\", dtype=\"int32\")[0].tobytes(), numpy.uint8).reshape(-1, 4)[:, 1:].tobytes()";
  const Row rows[] = {
      {"16-bit mono", mono, "$C int-to-wav in.txt OUT", "s16le", int16},
      {"16-bit stereo, reals", stereo, "$C float-to-wav --rate 8000 in.txt OUT", "s16le", int16},
      {"24-bit, 6 channels", six, "$C int-to-wav --native --bits 24 --rate 96000 in.txt OUT", "s24le", int24},
  };
  const std::pair<const char*, std::string> outputs[] = {
      {"-", "OUT | cat > piped.wav"},
      {"/dev/stdout", "OUT | cat > piped.wav"},
      {"a FIFO", "OUT & cat fifo > piped.wav; wait"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteText(dir / "in.txt", row.text);
    const auto with_output = [&row](const std::string& output) {
      return Renamed(row.conversion, "OUT", output);
    };
    ASSERT_EQ(Shell(dir, with_output("file.wav")).status, 0) << row.name;
    Bytes expected = ReadBytes(dir / "file.wav");
    const std::string text_of_file(expected.begin(), expected.end());
    const size_t data = text_of_file.find("data");
    ASSERT_NE(data, std::string::npos);
    const Bytes samples(expected.begin() + static_cast<long>(data) + 8, expected.end());
    // The RIFF and data sizes, and the frames of a fact chunk, are unknown.
    std::vector<size_t> unknown = {4, data + 4};
    if (const size_t fact = text_of_file.find("fact"); fact < data) unknown.push_back(fact + 8);
    for (size_t at : unknown) std::fill_n(expected.begin() + static_cast<long>(at), 4, 0xFF);
    for (const auto& [output, command] : outputs) {
      const std::string name = std::string(row.name) + ", " + output;
      ::unlink((dir / "fifo").c_str());
      ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
      const std::string target = std::string(output) == "a FIFO" ? "fifo" : output;
      const ShellResult result = Shell(dir, Renamed(command, "OUT", with_output(target)));
      EXPECT_EQ(result.status, 0) << name << "\n" << result.err;
      EXPECT_EQ(ReadBytes(dir / "piped.wav"), expected) << name;
    }
    const std::string into_pipe = with_output("-") + " | ";
    const std::string tools[] = {
        into_pipe + "sox -t wav - -t raw sox.raw 2>/dev/null",
        into_pipe + "ffmpeg -loglevel error -f wav -i - -c:a copy -f " + row.raw + " ffmpeg.raw",
        into_pipe + "/usr/bin/python3 -c 'import numpy; from soundfile import read; "
                    "open(\"soundfile.raw\", \"wb\").write(" + row.soundfile + ")'",
    };
    for (const std::string& tool : tools) {
      ::unlink((dir / "tool.raw").c_str());
      const ShellResult read = Shell(dir, tool);
      EXPECT_EQ(read.status, 0) << row.name << ": " << tool << "\n" << read.err;
    }
    EXPECT_EQ(ReadBytes(dir / "sox.raw"), samples) << row.name;
    EXPECT_EQ(ReadBytes(dir / "ffmpeg.raw"), samples) << row.name;
    EXPECT_EQ(ReadBytes(dir / "soundfile.raw"), samples) << row.name;
  }
}

// Standard output with a regular file behind it, opened at its start, gets the
// final header as any file does, and is left at its end for whoever writes
// next; opened for appending, or after other bytes, its start is not the
// run's, and it is written as a pipe is.
TEST(PipesTest, StandardOutputIntoAFileGetsTheFinalHeader) {
  TempDir dir;
  WriteText(dir / "in.txt", "1 2\n3 4\n-5 6\n");
  ASSERT_EQ(Shell(dir, "$C int-to-wav in.txt file.wav").status, 0);
  const Bytes file = ReadBytes(dir / "file.wav");
  Bytes unknown = file;
  for (size_t at : {4, 40}) std::fill_n(unknown.begin() + static_cast<long>(at), 4, 0xFF);
  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const auto joined = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::tuple<const char*, std::string, Bytes> rows[] = {
      {"- > out.wav", "$C int-to-wav in.txt - > out.wav", file},
      {"/dev/stdout > out.wav", "$C int-to-wav in.txt /dev/stdout > out.wav", file},
      {"more written after it", "{ $C int-to-wav in.txt -; echo end; } > out.wav", joined(file, text("end\n"))},
      {"appended", "echo start > out.wav; $C int-to-wav in.txt - >> out.wav", joined(text("start\n"), unknown)},
      {"after other bytes", "{ echo start; $C int-to-wav in.txt -; } > out.wav", joined(text("start\n"), unknown)},
  };
  for (const auto& [name, command, expected] : rows) {
    const ShellResult result = Shell(dir, command);
    EXPECT_EQ(result.status, 0) << name << "\n" << result.err;
    EXPECT_EQ(ReadBytes(dir / "out.wav"), expected) << name;
  }
}

// What still cannot take a WAV file is refused before a byte reaches it, the
// reason first and the window's message last: a terminal, which shows text,
// and a pipe where the rate is told by the first column, known only at the
// end.
TEST(PipesTest, WavOutputsThatCannotTakeItAreRefusedBeforeAnyByte) {
  TempDir dir;
  WriteText(dir / "in.txt", "0 1\n0.5 2\n");
  // On a terminal of its own, the pseudo-terminal's bytes into got.
  const ShellResult terminal = Shell(
      dir, "/usr/bin/python3 -c 'import os, pty, subprocess, sys\n"
           "leader, follower = pty.openpty()\n"
           "run = subprocess.run(sys.argv[1:], stdout=follower, stderr=subprocess.PIPE)\n"
           "os.close(follower)\n"
           "got = b\"\"\n"
           "while True:\n"
           "    try: piece = os.read(leader, 4096)\n"
           "    except OSError: break\n"
           "    if not piece: break\n"
           "    got += piece\n"
           "open(\"got\", \"w\").write(str(len(got)) + \"\\n\")\n"
           "sys.stderr.write(run.stderr.decode())\n"
           "sys.exit(run.returncode)' \"$C\" int-to-wav in.txt -");
  EXPECT_EQ(terminal.status, 1);
  EXPECT_EQ(ReadText(dir / "got"), "0\n");
  EXPECT_EQ(terminal.err,
            "tolvane-cli: - is a terminal, which shows text: a WAV file goes into a file or a pipe\nDisk error\n");

  const ShellResult rate = Shell(dir, "$C int-to-wav --ignore-first-column --rate from-text in.txt - | wc -c > got");
  EXPECT_EQ(rate.status, 1);
  EXPECT_EQ(ReadText(dir / "got"), "0\n");
  EXPECT_EQ(rate.err,
            "tolvane-cli: - cannot take this WAV file: the rate that the first column tells is known only after the "
            "last line, and a pipe or FIFO cannot go back to the header; give a file name or a rate\nDisk error\n");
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

// A standard stream closed when the program starts reads as empty, or fails
// the output's create with its reason, at once: nothing the program opens
// takes its place, the wake-up of stops neither. (timeout only ends a run
// that would wait for ever.)
TEST(PipesTest, StandardStreamsClosedAtStartEndTheRunWithTheirReason) {
  struct Row {
    const char* name;
    std::string command;
    std::string err;  // the last two lines
  };
  const std::string empty_text = "tolvane-cli: - is empty\nToo short line no.1\n";
  const std::string bad_stdout = "tolvane-cli: cannot create the output -: Bad file descriptor\nDisk error\n";
  const Row rows[] = {
      {"int-to-wav, no standard input", "$C int-to-wav - out.wav <&-", empty_text},
      {"float-to-wav, no standard input", "$C float-to-wav --ignore-first-column - out.wav <&-", empty_text},
      {"wav-to-ascii, no standard input", "$C wav-to-ascii - out.txt <&-",
       "tolvane-cli: - ends after 0 bytes, inside its header\nNot a valid PCM WAV file\n"},
      {"wav-to-ascii, no standard output", "$C wav-to-ascii in.wav - >&-", bad_stdout},
      {"int-to-wav, no standard output", "$C int-to-wav in.txt - >&-", bad_stdout},
      {"float-to-wav, /dev/stdout closed", "$C float-to-wav in.txt /dev/stdout >&-",
       "tolvane-cli: cannot create the output /dev/stdout: Bad file descriptor\nDisk error\n"},
      {"wav-to-ascii, standard output open for reading", "$C wav-to-ascii in.wav - 1<in.txt", bad_stdout},
      {"int-to-wav, all three closed", "$C int-to-wav - out.wav <&- >&- 2>&-; echo $? > status", ""},
  };
  for (const Row& row : rows) {
    TempDir dir;
    WriteText(dir / "in.txt", "1\n2\n");
    WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, Ramp16(0, 100, 3)));
    const ShellResult result = Shell(dir, "timeout 60 " + row.command);
    if (row.err.empty()) {
      EXPECT_EQ(result.status, 0) << row.name;
      EXPECT_EQ(ReadText(dir / "status"), "1\n") << row.name;
    } else {
      EXPECT_EQ(result.status, 1) << row.name << "\n" << result.err;
      EXPECT_EQ(result.err, row.err) << row.name;
    }
    EXPECT_FALSE(Exists(dir / "out.wav")) << row.name;
    EXPECT_FALSE(Exists(dir / "out.txt")) << row.name;
  }
}
