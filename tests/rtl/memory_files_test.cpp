// Contents held in memory read as the same contents in a regular file: the
// same characters, counts, line and buffer numbers, reads ahead, sizes,
// positions and codes, with every read in turn failing, for text and binary
// files alike. Only the file system's own part differs, and is not asked.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "rtl/BinaryFile.h"
#include "rtl/FaultInjection.h"
#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"
#include "rtl/TextFile.h"
#include "tests/rtl/FileLayerTest.h"
#include "tests/support/ByteFiles.h"

namespace {

using rtl::TakeIoError;

class MemoryFilesTest : public FileLayerTest {
 protected:

  // What `script` records of `contents` in a real file and held in memory.
  void ExpectTheSame(const std::string& contents, const std::function<std::string(const std::string&)>& script) {
    testing_support::WriteText(dir / "t", contents);
    rtl::memory_files::Hold("held/t", contents);
    for (int failing = 0; failing <= 6; ++failing) {
      SCOPED_TRACE(failing == 0 ? "no read failing" : "read " + std::to_string(failing) + " failing");
      const auto run = [&](const std::string& path) {
        if (failing > 0) rtl::faults::FailNth(rtl::faults::Op::Read, failing, EIO);
        const std::string outcome = script(path);
        rtl::faults::Reset();
        return outcome + " | " + std::to_string(TakeIoError());
      };
      EXPECT_EQ(run("held/t"), run(dir / "t"));
    }
  }

};

std::string Text(size_t length) {
  std::string text;
  for (size_t i = 0; text.size() < length; ++i) text += std::to_string(i * 37) + (i % 3 == 0 ? "\r\n" : "\n");
  text.resize(length);
  return text;
}

std::string Facts(const rtl::TextFile& file) {
  std::string facts;
  for (const uint64_t fact : {file.Consumed(), file.LineOfLastConsumed(), file.Refills(), uint64_t{file.Offset()},
                              uint64_t{file.UnreadCount()}, uint64_t{file.BuffersAhead()}}) {
    facts.append(std::to_string(fact)).append(",");
  }
  return facts;
}

// Every character read in buffers of 1, 7 and 64 KiB, with reads ahead every
// few characters or none; what each read ahead gave; the size; read again
// from the start. Texts empty, shorter than a buffer, of whole buffers and more.
TEST_F(MemoryFilesTest, ATextReadsAsFromAFile) {
  for (const size_t length : {size_t{0}, size_t{5}, size_t{70}, size_t{700}}) {
    for (const size_t buffer : {size_t{1}, size_t{7}, rtl::TextFile::DefaultBufferSize}) {
      for (const size_t ahead : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(std::to_string(length) + " characters, buffer " + std::to_string(buffer) + ", " +
                     std::to_string(ahead) + " ahead");
        ExpectTheSame(Text(length), [&](const std::string& path) {
          rtl::TextFile file;
          file.SetBufferSize(buffer);
          file.Assign(path);
          file.OpenForReading();
          std::string seen = std::to_string(TakeIoError());
          seen += file.IsStream() ? " stream " : " file ";
          seen += std::to_string(file.Size());
          for (int round = 0; round < 2; ++round) {
            for (size_t k = 0; file.Peek() >= 0 && k < 2 * length + 5; ++k) {
              seen += static_cast<char>(file.Peek());
              file.Advance();
              seen += Facts(file) + std::to_string(TakeIoError());
              while (k % 5 == 0 && file.BuffersAhead() < ahead) {
                const std::span<const unsigned char> read = file.ReadAhead();
                if (read.empty()) break;
                seen.append("[").append(reinterpret_cast<const char*>(read.data()), read.size()).append("]");
              }
            }
            seen += "again:";
            file.ReadFromStart();
          }
          file.Close();
          return seen;
        });
      }
    }
  }
}

// Reads of every size, up to the end and past it, with the position moved
// back, forward and past the end; reads at an offset; the size and position.
TEST_F(MemoryFilesTest, ABinaryFileReadsAsFromAFile) {
  ExpectTheSame(Text(300), [](const std::string& path) {
    rtl::BinaryFile file;
    file.Assign(path);
    file.OpenForReading();
    std::string seen = std::to_string(TakeIoError());
    seen += file.IsStream() ? " stream " : " file ";
    char bytes[128];
    const auto note = [&](size_t count) {
      seen.append(bytes, count).append(",").append(std::to_string(file.Position()));
      seen.append(",").append(std::to_string(TakeIoError())).append(";");
    };
    for (const size_t count : {size_t{1}, size_t{7}, size_t{100}, size_t{128}, size_t{128}}) {
      std::fill(std::begin(bytes), std::end(bytes), '.');
      file.Read(bytes, count);
      note(count);
    }
    for (const int64_t position : {int64_t{10}, int64_t{299}, int64_t{400}, int64_t{-1}, int64_t{0}}) {
      file.Seek(position);
      size_t delivered = 0;
      file.ReadUpTo(bytes, 20, delivered);
      note(delivered);
    }
    size_t delivered = 0;
    seen += std::to_string(file.TryReadAt(290, bytes, 20, delivered).code);
    note(delivered);
    seen += std::to_string(file.Size());
    file.Truncate(10);
    seen.append(",").append(std::to_string(TakeIoError()));
    file.Close();
    return seen;
  });
}

// A path held in memory and open for reading keeps writers away, as a file
// does; what was opened stays open and whole though the path is let go or
// held anew.
TEST_F(MemoryFilesTest, AnOpenTextKeepsItsContentsAndKeepsWritersAway) {
  rtl::memory_files::Hold("held/in", "first");
  rtl::TextFile reader;
  reader.Assign("held/in");
  reader.OpenForReading();
  ASSERT_EQ(TakeIoError(), 0);
  for (const bool text : {false, true}) {
    rtl::BinaryFile binary;
    rtl::TextFile output;
    binary.Assign("held/in");
    output.Assign("held/in");
    if (text) output.Create();
    else binary.Create();
    EXPECT_EQ(TakeIoError(), rtl::SharingViolation) << (text ? "text" : "binary");
    EXPECT_FALSE(output.IsOpen() || binary.IsOpen());
  }
  rtl::memory_files::Hold("held/in", "second");
  std::string read;
  for (int c; (c = reader.Peek()) >= 0; reader.Advance()) read += static_cast<char>(c);
  EXPECT_EQ(read, "first");
  rtl::memory_files::Forget("held/in");
  reader.ReadFromStart();
  EXPECT_EQ(TakeIoError(), ENOENT) << "let go: no such file, and no file of that name";
  EXPECT_FALSE(reader.IsOpen());
}

}  // namespace
