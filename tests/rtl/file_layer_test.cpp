// The file layer's rules: operations run whatever is pending, failures overwrite
// the pending code, short reads keep the rest of the destination, and an input
// open for reading keeps every writer away, by any name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "rtl/BinaryFile.h"
#include "rtl/FaultInjection.h"
#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"
#include "rtl/TextFile.h"
#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"
#include "tests/rtl/FileLayerTest.h"

using namespace testing_support;
using rtl::TakeIoError;


TEST_F(FileLayerTest, ShortReadFillsTheStartAndKeepsTheRest) {
  rtl::memory_files::Hold("three", {1, 2, 3});
  rtl::BinaryFile file;
  file.Assign("three");
  file.OpenForReading();
  ASSERT_EQ(TakeIoError(), 0);

  std::array<uint8_t, 8> buffer;
  buffer.fill(0xEE);
  file.Read(buffer.data(), buffer.size());
  EXPECT_EQ(buffer, (std::array<uint8_t, 8>{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  file.Seek(0);
  file.Read(buffer.data(), 2);  // succeeds, and leaves 100 pending
  EXPECT_EQ(TakeIoError(), rtl::ReadPastEnd);
  EXPECT_EQ(TakeIoError(), 0);
  file.Close();
}

TEST_F(FileLayerTest, OperationsOnAClosedFileSetTheirCodes) {
  rtl::BinaryFile binary;
  uint8_t byte = 0;
  struct Row {
    const char* name;
    std::function<void()> operation;
    int32_t code;
  };
  rtl::TextFile text;
  const Row rows[] = {
      {"binary read", [&] { binary.Read(&byte, 1); }, rtl::FileNotOpen},
      {"binary write", [&] { binary.Write(&byte, 1); }, rtl::FileNotOpen},
      {"seek", [&] { binary.Seek(0); }, rtl::FileNotOpen},
      {"size", [&] { binary.Size(); }, rtl::FileNotOpen},
      {"position", [&] { binary.Position(); }, rtl::FileNotOpen},
      {"binary close", [&] { binary.Close(); }, rtl::FileNotOpen},
      {"text close", [&] { text.Close(); }, rtl::FileNotOpen},
      {"text read", [&] { EXPECT_EQ(text.Peek(), -1); }, rtl::NotOpenForInput},
      {"text write", [&] { text.Write("x", 1); }, rtl::NotOpenForOutput},
  };
  for (const auto& row : rows) {
    row.operation();
    EXPECT_EQ(TakeIoError(), row.code) << row.name;
  }
}

TEST_F(FileLayerTest, APendingErrorNeitherStopsOperationsNorSurvivesAFailure) {
  rtl::BinaryFile file;
  file.Assign(dir / "out");
  rtl::ReportIo(rtl::ReadPastEnd);
  file.Create();
  file.Write("abc", 3);
  file.Close();
  EXPECT_EQ(rtl::PendingIoError.code, rtl::ReadPastEnd) << "successes leave the code alone";
  EXPECT_EQ(ReadText(dir / "out"), "abc") << "operations run while an error is pending";

  file.Assign(dir / "missing/out");
  file.OpenForReading();
  EXPECT_EQ(TakeIoError(), ENOENT) << "the last failure wins";
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileLayerTest, AnOpenInputKeepsWritersAwayByAnyName) {
  std::string input = dir / "input.wav";
  WriteText(input, "precious");
  ASSERT_EQ(::link(input.c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(::symlink(input.c_str(), (dir / "soft").c_str()), 0);
  ::mkdir((dir / "sub").c_str(), 0755);

  rtl::BinaryFile reader;
  reader.Assign(input);
  reader.OpenForReading();
  ASSERT_EQ(TakeIoError(), 0);

  const std::string names[] = {input, dir / "hard", dir / "soft", dir / "sub/../input.wav"};
  for (const auto& name : names) {
    rtl::BinaryFile binary;
    binary.Assign(name);
    binary.Create();
    EXPECT_EQ(TakeIoError(), rtl::SharingViolation) << "create " << name;
    binary.ReopenForUpdate();
    EXPECT_EQ(TakeIoError(), rtl::SharingViolation) << "update " << name;
    rtl::TextFile text;
    text.Assign(name);
    text.Create();
    EXPECT_EQ(TakeIoError(), rtl::SharingViolation) << "text create " << name;
    EXPECT_FALSE(binary.IsOpen());
  }
  EXPECT_EQ(ReadText(input), "precious");

  reader.Close();
  rtl::BinaryFile writer;
  writer.Assign(input);
  writer.Create();
  EXPECT_EQ(TakeIoError(), 0) << "once the input is closed it may be replaced";
  writer.Close();
}

TEST_F(FileLayerTest, OnlyRegularFilesOpenForReading) {
  ::mkdir((dir / "folder").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const std::pair<std::string, int32_t> rows[] = {
      {dir / "folder", EISDIR}, {dir / "fifo", ENXIO}, {"/dev/zero", ENXIO}, {dir / "nothing", ENOENT}};
  for (const auto& [path, code] : rows) {
    rtl::TextFile file;
    file.Assign(path);
    file.OpenForReading();  // must not hang on the FIFO
    EXPECT_EQ(TakeIoError(), code) << path;
    EXPECT_FALSE(file.IsOpen()) << path;
  }
}

TEST_F(FileLayerTest, AReadOnlyFileIsReadButNeverWritten) {
  std::string path = dir / "locked";
  WriteText(path, "keep");
  ::chmod(path.c_str(), 0444);

  rtl::BinaryFile file;
  file.Assign(path);
  file.OpenForReading();
  EXPECT_EQ(TakeIoError(), 0);
  file.Close();
  file.Create();
  EXPECT_EQ(TakeIoError(), EACCES);
  file.ReopenForUpdate();
  EXPECT_EQ(TakeIoError(), EACCES);
  EXPECT_EQ(ReadText(path), "keep");
}

TEST_F(FileLayerTest, BufferedOutputFailsWhenItReachesTheDevice) {
  rtl::TextFile text;
  text.Assign("/dev/full");
  text.Create();
  ASSERT_EQ(TakeIoError(), 0);
  text.Write("line\r\n", 6);
  EXPECT_EQ(rtl::PendingIoError.code, 0) << "still in the buffer";
  text.Flush();
  EXPECT_EQ(TakeIoError(), ENOSPC);
  text.Close();
  EXPECT_EQ(TakeIoError(), 0) << "the refused bytes are not written again at close";

  rtl::BinaryFile binary;
  binary.Assign("/dev/full");
  binary.Create();
  binary.SetWriteBuffer(1024);
  binary.Write("abcd", 4);
  EXPECT_EQ(rtl::PendingIoError.code, 0);
  binary.Close();
  EXPECT_EQ(TakeIoError(), ENOSPC) << "close writes out the buffer first";
}

// One long Write and many short ones of the same text reach the device in the
// same writes: the same bytes when each write in turn fails, and the failure
// pending at the same points. Texts of 100 bytes (12 buffers and 4 bytes) and
// 96 (the last whole buffer stays in the buffer until Close).
TEST_F(FileLayerTest, ALongTextGoesOutInTheWritesOfShortOnes) {
  auto write = [&](const std::string& path, const std::string& text, bool in_pieces, int failing) {
    rtl::TextFile file;
    file.SetBufferSize(8);
    file.Assign(path);
    file.Create();
    if (failing > 0) rtl::faults::FailNth(rtl::faults::Op::Write, failing, EIO);
    if (in_pieces) {
      for (size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece % 5 + 1) {
        file.Write(text.data() + at, std::min(piece, text.size() - at));
      }
    } else {
      file.Write(text.data(), text.size());
    }
    const int32_t after_writing = TakeIoError();
    file.Close();
    rtl::faults::Reset();
    return std::to_string(after_writing) + " " + std::to_string(TakeIoError()) + " " + ReadText(path);
  };
  for (size_t length : {100, 96}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    for (int failing = 0; failing <= 14; ++failing) {
      EXPECT_EQ(write(dir / "long", text, false, failing), write(dir / "pieces", text, true, failing))
          << length << " bytes, write " << failing << " failing";
    }
  }
}

// Reserve and Commit act as one Write of what was put in place: with room in
// the buffer or not (buffers of 1 to 64 KiB), the same bytes reach the file and
// a device that fails on its third write shows after the same piece; on a file
// not open for writing each piece sets the same code.
TEST_F(FileLayerTest, WritingInPlaceActsAsWrite) {
  const std::vector<std::string> pieces = {"first\r\n", "", "a longer piece, longer than some buffers\r\n", "x",
                                           "0123456789\r\n", "yz", "the end\r\n"};
  struct Outcome {
    std::string text;
    std::vector<int32_t> codes;
    bool operator==(const Outcome&) const = default;
  };
  auto write = [&](size_t buffer, bool in_place, bool open) {
    rtl::TextFile text;
    text.SetBufferSize(buffer);
    text.Assign(dir / "out");
    if (open) text.Create();
    rtl::faults::FailNth(rtl::faults::Op::Write, 3, EIO);
    Outcome outcome;
    for (const std::string& piece : pieces) {
      if (in_place) {
        char* place = text.Reserve(piece.size() + 4);  // more room than used
        std::memcpy(place, piece.data(), piece.size());
        text.Commit(place + piece.size());
      } else {
        text.Write(piece);
      }
      outcome.codes.push_back(TakeIoError());
    }
    if (open) text.Close();
    outcome.codes.push_back(TakeIoError());
    rtl::faults::Reset();
    outcome.text = open ? ReadText(dir / "out") : "";
    return outcome;
  };
  for (size_t buffer : {size_t{1}, size_t{5}, size_t{9}, size_t{16}, rtl::TextFile::DefaultBufferSize}) {
    for (bool open : {true, false}) {
      const Outcome written = write(buffer, false, open);
      EXPECT_EQ(write(buffer, true, open), written) << "buffer " << buffer << (open ? "" : ", not open");
      if (!open) {
        EXPECT_EQ(written.codes.front(), rtl::NotOpenForOutput);
      }
    }
  }
}

// WriteAndFlush acts as Write and then Flush: pieces that find the buffer
// empty, shorter than it, as long, longer and twice as long, and after some
// text left in it; the same bytes and the same codes, after each call and at
// the close, whichever write fails; on a file not open for writing, the same
// code.
TEST_F(FileLayerTest, WriteAndFlushActsAsWriteThenFlush) {
  const std::vector<std::string> pieces = {"abc", "defghijk", "x", "", "a longer piece than the buffer", "yz",
                                          "!", "", "two buffers long"};
  auto write = [&](bool together, bool open, int failing) {
    rtl::TextFile text;
    text.SetBufferSize(8);
    text.Assign(dir / "out");
    if (open) text.Create();
    if (failing > 0) rtl::faults::FailNth(rtl::faults::Op::Write, failing, EIO);
    std::vector<int32_t> codes;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const std::string& piece = pieces[i];
      // Every other piece stays in the buffer, for the next one to find there.
      if (i % 2 == 1) {
        text.Write(piece);
      } else if (together) {
        text.WriteAndFlush(piece.data(), piece.size());
      } else {
        text.Write(piece);
        text.Flush();
      }
      codes.push_back(TakeIoError());
    }
    if (open) text.Close();
    codes.push_back(TakeIoError());
    rtl::faults::Reset();
    std::string outcome = open ? ReadText(dir / "out") : "";
    for (int32_t code : codes) outcome.append(" ").append(std::to_string(code));
    return outcome;
  };
  for (bool open : {true, false}) {
    for (int failing = 0; failing <= 12; ++failing) {
      EXPECT_EQ(write(true, open, failing), write(false, open, failing))
          << (open ? "" : "not open, ") << "write " << failing << " failing";
    }
  }
}

TEST_F(FileLayerTest, InjectedFaultsHitTheChosenCall) {
  WriteText(dir / "in", "0123456789");
  rtl::BinaryFile file;
  file.Assign(dir / "in");
  file.OpenForReading();
  rtl::faults::FailNth(rtl::faults::Op::Read, 2, EIO);
  char buffer[4];
  file.Read(buffer, 4);
  EXPECT_EQ(TakeIoError(), 0);
  file.Read(buffer, 4);
  EXPECT_EQ(TakeIoError(), EIO);
  file.Read(buffer, 2);
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_EQ(std::string(buffer, 2), "45") << "the failed read consumed nothing";
  file.Close();
}

TEST_F(FileLayerTest, TextReaderCountsWhatItConsumed) {
  rtl::memory_files::Hold("t", "ab\r\nc");
  rtl::TextFile text;
  text.SetBufferSize(2);  // refills in the middle of the text
  text.Assign("t");
  text.OpenForReading();
  std::string seen;
  while (text.Peek() >= 0) {
    seen += static_cast<char>(text.Peek());
    text.Advance();
  }
  EXPECT_EQ(seen, "ab\r\nc");
  EXPECT_EQ(text.Consumed(), 5u);
  EXPECT_EQ(text.Size(), 5);
  EXPECT_EQ(TakeIoError(), 0);
  text.Close();
}

// Line numbers come from counting line ends a buffer at a time: the count must
// not depend on where refills fall, on a CR LF split between two buffers, or
// on how long a buffer is (a long one is counted in blocks of characters,
// which a run of nothing but line ends fills); nor on whether each buffer's
// count is given from elsewhere, made of its characters alone.
TEST_F(FileLayerTest, TextReaderNumbersLinesWhereverRefillsFall) {
  std::string text;
  uint32_t noise = 12345;
  // Stretches of nothing but line ends, longer than a round of the count's
  // columns, fill every column.
  for (int i = 0; i < 27000; ++i) {
    noise = noise * 1103515245 + 12345;
    const char kinds[] = {'a', 'b', '\r', '\n', 'c', '\r', '7', '\n'};
    text += i < 9000 ? kinds[(noise >> 16) % 8] : i < 18000 ? '\n' : '\r';
  }
  rtl::memory_files::Hold("t", text);
  // The line of character k: one more than the line ends before it, a CR or
  // an LF that no CR comes right before.
  std::vector<uint64_t> lines(text.size());
  uint64_t ends = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    lines[k] = 1 + ends;
    ends += text[k] == '\r' || (text[k] == '\n' && (k == 0 || text[k - 1] != '\r'));
  }
  for (const bool given : {false, true}) {
    for (const size_t buffer : {size_t{1}, size_t{2}, size_t{16}, size_t{17}, size_t{4097}, size_t{65536}}) {
      SCOPED_TRACE(std::to_string(buffer) + (given ? ", counts given" : ""));
      rtl::TextFile file;
      file.SetBufferSize(buffer);
      file.Assign("t");
      file.OpenForReading();
      size_t k = 0;
      uint64_t counted = 0;  // the buffer whose line ends were given
      for (; file.Peek() >= 0; ++k) {
        if (given && file.Refills() != counted) {
          counted = file.Refills();
          bool after_cr = false;
          file.GiveLineEnds(counted, rtl::CountLineEnds(file.Unread(), file.UnreadCount(), after_cr));
        }
        file.Advance();
        if (file.LineOfLastConsumed() != lines[k]) {
          ADD_FAILURE() << "character " << k;
          break;
        }
      }
      EXPECT_EQ(k, text.size());
      EXPECT_EQ(TakeIoError(), 0);
      file.Close();
    }
  }
}

TEST_F(FileLayerTest, DevicesTakeAnyNumberOfWriters) {
  rtl::BinaryFile first;
  rtl::TextFile second;
  first.Assign("/dev/null");
  second.Assign("/dev/null");
  first.Create();
  second.Create();
  EXPECT_EQ(TakeIoError(), 0);
  first.Close();
  second.Close();
}

TEST_F(FileLayerTest, AnotherProgramCannotReplaceAnOpenInput) {
  std::string input = dir / "in.wav";
  Bytes wav = MakeWav(1, 16, 8000, {1, 2, 3, 4});
  WriteBytes(input, wav);
  WriteBytes(dir / "other.wav", wav);
  rtl::BinaryFile reader;
  reader.Assign(input);
  reader.OpenForReading();
  ASSERT_EQ(TakeIoError(), 0);

  CliResult result = RunCli({"wav-to-ascii", dir / "other.wav", input});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tolvane-cli: cannot create the output " + input +
                            ": it is open for reading (it is the input, or another program reads it)\nDisk error\n");
  EXPECT_EQ(ReadBytes(input), wav);
  reader.Close();
}

// A writer's lock is told from a reader's: the reason says which kind of open
// holds the file, for an output created and for an input opened.
TEST_F(FileLayerTest, AnotherWriterIsToldFromAReader) {
  std::string output = dir / "out.txt";
  WriteBytes(dir / "in.wav", MakeWav(1, 16, 8000, {1, 2, 3, 4}));
  rtl::BinaryFile writer;
  writer.Assign(output);
  writer.Create();
  ASSERT_EQ(TakeIoError(), 0);

  rtl::TextFile second;
  second.Assign(output);
  second.Create();
  EXPECT_EQ(TakeIoError(), rtl::HeldByWriter);
  rtl::BinaryFile reader;
  reader.Assign(output);
  reader.OpenForReading();
  EXPECT_EQ(TakeIoError(), rtl::HeldByWriter);

  CliResult created = RunCli({"wav-to-ascii", dir / "in.wav", output});
  EXPECT_EQ(created.status, 1);
  EXPECT_EQ(created.err,
            "tolvane-cli: cannot create the output " + output + ": another program is writing it\nDisk error\n");
  CliResult opened = RunCli({"int-to-wav", output, dir / "o.wav"});
  EXPECT_EQ(opened.status, 1);
  EXPECT_EQ(opened.err, "tolvane-cli: cannot open the input " + output +
                            ": another program is writing it\nInput file doesn't exist any more\n");
  writer.Close();
}

// Each failure is kept with what was asked and of which file, for a front end
// that explains it: TakeIoError leaves it, a success leaves it, only the next
// failure replaces it; a token that does not convert names no file.
TEST_F(FileLayerTest, TheLastFailureNamesItsFile) {
  WriteText(dir / "in", "12345");
  rtl::BinaryFile input;
  rtl::TextFile output;
  struct Row {
    const char* name;
    std::function<void()> act;
    int32_t code;
    rtl::IoOp op;
    std::string path;
  };
  const std::vector<Row> rows = {
      {"open of a missing file", [&] { input.Assign(dir / "none"); input.OpenForReading(); }, ENOENT,
       rtl::IoOp::Open, dir / "none"},
      {"a success leaves nothing pending", [&] { input.Assign(dir / "in"); input.OpenForReading(); }, 0,
       rtl::IoOp::None, ""},
      {"read past the end", [&] { char b[8]; input.Read(b, 8); }, rtl::ReadPastEnd, rtl::IoOp::Read, dir / "in"},
      {"create in a missing folder", [&] { output.Assign(dir / "no/out"); output.Create(); }, ENOENT,
       rtl::IoOp::Create, dir / "no/out"},
      {"a full device", [&] { output.Assign("/dev/full"); output.Create(); output.Write("x"); output.Close(); },
       ENOSPC, rtl::IoOp::Write, "/dev/full"},
      {"a token that does not convert", [] { rtl::ReportIo(rtl::InvalidNumber); }, rtl::InvalidNumber,
       rtl::IoOp::None, ""},
  };
  for (const auto& row : rows) {
    row.act();
    const rtl::IoFailure failure = rtl::TakeIoFailure();
    EXPECT_EQ(failure.code, row.code) << row.name;
    EXPECT_EQ(failure.op, row.op) << row.name;
    EXPECT_EQ(failure.path, row.path) << row.name;
    EXPECT_EQ(rtl::PendingIoError.code, 0) << row.name;
  }
  input.Close();
  TakeIoError();
}

// Reading ahead changes nothing the reader sees: the same characters, counts,
// line numbers and buffer numbers, and a failing read met at the same
// character, however far ahead the reads went and whichever read fails. What
// a read ahead gives is what its refill takes, and the refill it said.
TEST_F(FileLayerTest, ReadingAheadChangesNothingTheReaderSees) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::to_string(i * 37) + (i % 3 == 0 ? "\r\n" : "\n");
  rtl::memory_files::Hold("t", text);
  struct Step {
    int c;
    int32_t error;
    uint64_t consumed, line, refills;
    bool operator==(const Step&) const = default;
  };
  // Every 5 characters the reader reads up to `ahead` buffers ahead.
  auto read_all = [&](int failing_read, size_t ahead) {
    if (failing_read > 0) rtl::faults::FailNth(rtl::faults::Op::Read, failing_read, EIO);
    rtl::TextFile file;
    file.SetBufferSize(7);
    file.Assign("t");
    file.OpenForReading();
    std::vector<Step> steps;
    std::deque<std::string> given;  // what the reads ahead gave, by buffer
    std::deque<uint64_t> numbers;   // the refill that is to take each
    for (size_t k = 0; steps.size() < text.size() + 3; ++k) {
      const uint64_t refills = file.Refills();
      const int c = file.Peek();
      if (file.Refills() != refills && !given.empty()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Unread()), file.UnreadCount()), given.front());
        EXPECT_EQ(file.Refills(), numbers.front());
        given.pop_front();
        numbers.pop_front();
      }
      file.Advance();
      steps.push_back({c, TakeIoError(), file.Consumed(), file.LineOfLastConsumed(), file.Refills()});
      if (k % 5 == 0) {
        while (given.size() < ahead) {
          const std::span<const unsigned char> read = file.ReadAhead();
          if (read.empty()) break;
          given.emplace_back(reinterpret_cast<const char*>(read.data()), read.size());
          numbers.push_back(file.Refills() + file.BuffersAhead());
        }
      }
    }
    file.Close();
    TakeIoError();
    rtl::faults::Reset();
    return steps;
  };
  for (const int failing_read : {0, 1, 2, 3, 20, 56, 57, 80}) {
    const std::vector<Step> reference = read_all(failing_read, 0);
    for (const size_t ahead : {size_t{1}, size_t{3}, size_t{100}}) {
      EXPECT_TRUE(read_all(failing_read, ahead) == reference) << "read " << failing_read << " fails, " << ahead;
    }
  }
}

// Other threads look at what was read ahead while the reader goes on: it stays
// in place and unchanged as the reader passes its buffers and reads on for
// itself, and after the file is closed.
TEST_F(FileLayerTest, WhatWasReadAheadStaysInPlace) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::to_string(i * 37) + "\n";
  rtl::memory_files::Hold("t", text);
  rtl::TextFile file;
  file.SetBufferSize(7);
  file.Assign("t");
  file.OpenForReading();
  file.Peek();
  std::vector<std::span<const unsigned char>> places;
  std::vector<std::string> given;
  for (int i = 0; i < 3; ++i) {
    places.push_back(file.ReadAhead());
    given.emplace_back(reinterpret_cast<const char*>(places.back().data()), places.back().size());
  }
  std::string read;
  for (int c = file.Peek(); c >= 0; c = file.Peek()) {
    read += static_cast<char>(c);
    file.Advance();
  }
  EXPECT_EQ(read, text);
  file.Close();
  EXPECT_EQ(TakeIoError(), 0);
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(places[i].data()), places[i].size()), given[i]) << i;
  }
}
