// Standard input as a stream: read forward only, with the first bytes of a
// binary file kept so that a header reader may go back among them, and a text
// read again from its start out of what it kept; and contents held in memory
// as a stream read as the same bytes from a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtl/BinaryFile.h"
#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"
#include "rtl/TextFile.h"

using rtl::TakeIoError;

namespace {

// Standard input made a pipe that holds `bytes` and then ends, for as long as
// it lives. A pipe holds 64 KiB, more than the tests write.
class PipeOnStandardInput {
 public:
  explicit PipeOnStandardInput(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  }
  ~PipeOnStandardInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

std::string Pattern(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

}  // namespace

// Back among the first 4096 bytes while all that was read is kept; forward by
// reading; back past what was kept fails with ESPIPE and moves nothing.
TEST(StreamsTest, ABinaryStreamGoesBackOnlyAmongItsKeptHead) {
  const std::string bytes = Pattern(10000);
  PipeOnStandardInput input(bytes);
  TakeIoError();
  rtl::BinaryFile file;
  file.Assign("-");
  file.OpenForReading();
  ASSERT_EQ(TakeIoError(), 0);
  EXPECT_TRUE(file.IsStream());
  std::string got(300, 0);
  file.Read(got.data(), 100);
  EXPECT_EQ(got.substr(0, 100), bytes.substr(0, 100));
  size_t delivered = 0;
  EXPECT_FALSE(file.TryReadAt(50, got.data(), 300, delivered));  // back, and on past what was read
  EXPECT_EQ(got, bytes.substr(50, 300));
  EXPECT_EQ(file.Position(), 350);
  file.Seek(4000);  // forward, over what was not read yet
  file.Read(got.data(), 200);
  EXPECT_EQ(got.substr(0, 200), bytes.substr(4000, 200));
  file.Seek(3000);  // back within the head, but 4096 to 4199 were not kept
  EXPECT_EQ(TakeIoError(), ESPIPE);
  EXPECT_EQ(file.Position(), 4200);
  file.Seek(9000);
  EXPECT_EQ(file.Size(), 9000);  // what it has given so far
  file.ReadUpTo(got.data(), 300, delivered);
  EXPECT_EQ(TakeIoError(), 0);  // the end is no failure here
  EXPECT_EQ(got.substr(0, 300), bytes.substr(9000, 300));
  file.Seek(9900);
  file.Read(got.data(), 300);
  EXPECT_EQ(TakeIoError(), rtl::ReadPastEnd);
  EXPECT_EQ(got.substr(0, 100), bytes.substr(9900, 100));
  EXPECT_EQ(file.Size(), 10000);
  file.Close();
  EXPECT_EQ(TakeIoError(), 0);
}

// Line 1 is read, then the whole text again from its start: what a stream gave
// comes again, over any number of buffers, with its lines counted anew.
TEST(StreamsTest, ATextStreamIsReadAgainFromItsStart) {
  const std::string text = "\xEF\xBB\xBF line one\r\n2\n3\r4\r\n";
  for (size_t buffer : {size_t{1}, size_t{3}, size_t{7}, size_t{64}, rtl::TextFile::DefaultBufferSize}) {
    PipeOnStandardInput input(text);
    TakeIoError();
    rtl::TextFile file;
    file.SetBufferSize(buffer);
    file.Assign("/dev/stdin");
    file.OpenForReading();
    ASSERT_EQ(TakeIoError(), 0);
    while (file.Peek() != '\n') file.Advance();
    file.Advance();
    file.ReadFromStart();
    EXPECT_EQ(TakeIoError(), 0) << buffer;
    EXPECT_EQ(file.Consumed(), 0u) << buffer;
    std::string again;
    for (int c; (c = file.Peek()) >= 0; file.Advance()) {
      again += static_cast<char>(c);
      if (c == '3') {
        EXPECT_EQ(file.LineOfLastConsumed(), 2u) << buffer;  // the line end after 2, consumed last
      }
    }
    EXPECT_EQ(again, text) << buffer;
    EXPECT_EQ(file.Size(), static_cast<int64_t>(text.size())) << buffer;
    file.Close();
  }
}

// The same steps on standard input from a pipe and on the same bytes held in
// memory as a stream: a binary file going back and forth, a text read again
// from its start, through buffers of several sizes.
TEST(StreamsTest, AStreamHeldInMemoryReadsAsAPipe) {
  const std::string bytes = Pattern(5000);
  const auto binary = [](const std::string& path) {
    rtl::BinaryFile file;
    file.Assign(path);
    file.OpenForReading();
    std::string seen = file.IsStream() ? "stream " : "file ";
    std::string got(300, 0);
    size_t delivered = 0;
    for (const int64_t position : {int64_t{100}, int64_t{50}, int64_t{4000}, int64_t{3000}, int64_t{4900}}) {
      file.Seek(position);
      seen.append(std::to_string(TakeIoError())).append(",");
      file.ReadUpTo(got.data(), got.size(), delivered);
      seen.append(got, 0, delivered).append(std::to_string(file.Position())).append(",");
      seen.append(std::to_string(file.Size())).append(";");
    }
    seen.append(std::to_string(file.TryReadAt(10, got.data(), 10, delivered).code));
    file.Close();
    return seen;
  };
  const auto text = [](const std::string& path, size_t buffer) {
    rtl::TextFile file;
    file.SetBufferSize(buffer);
    file.Assign(path);
    file.OpenForReading();
    std::string seen = file.IsStream() ? "stream " : "file ";
    for (int round = 0; round < 3; ++round) {
      for (size_t k = 0; file.Peek() >= 0 && k < 200u * (round + 1u); ++k) {
        seen += static_cast<char>(file.Peek());
        file.Advance();
      }
      seen.append(std::to_string(file.Consumed())).append(",").append(std::to_string(file.Refills()));
      seen.append(",").append(std::to_string(file.Size())).append(",").append(std::to_string(file.ReadAhead().size()));
      file.ReadFromStart();
      seen.append(",").append(std::to_string(TakeIoError())).append(file.IsOpen() ? " open;" : " closed;");
    }
    file.Close();
    return seen;
  };
  rtl::memory_files::Hold("held/stream", bytes, rtl::memory_files::Kind::Stream);
  TakeIoError();
  {
    PipeOnStandardInput input(bytes);
    const std::string from_pipe = binary("-");
    EXPECT_EQ(binary("held/stream"), from_pipe);
  }
  for (const size_t buffer : {size_t{1}, size_t{7}, size_t{64}, rtl::TextFile::DefaultBufferSize}) {
    PipeOnStandardInput input(bytes);
    const std::string from_pipe = text("-", buffer);
    EXPECT_EQ(text("held/stream", buffer), from_pipe) << "buffer " << buffer;
  }
  rtl::memory_files::ForgetAll();
  TakeIoError();
}

// A stream gives what has come, before its writer is done: a text's refill
// and a binary read of what is there come back with the bytes the pipe holds
// while its writer keeps it open. (Should a read wait for the rest, the
// writer closes the pipe after a long while, and the read that then comes
// back finds the pipe closed: the test fails instead of hanging.)
TEST(StreamsTest, AStreamGivesWhatHasComeWhileItsWriterGoesOn) {
  struct Row {
    const char* name;
    bool text;
  };
  for (const Row row : {Row{"text", true}, Row{"binary", false}}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string first = "12 34\n";
    ASSERT_EQ(::write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    std::mutex mutex;
    std::condition_variable changed;
    bool read_back = false;
    bool closed = false;
    std::thread writer([&] {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(60), [&] { return read_back; });
      ::write(ends[1], "5", 1);
      ::close(ends[1]);
      closed = true;
    });
    auto came_back = [&] {
      std::lock_guard lock(mutex);
      const bool early = !closed;
      read_back = true;
      changed.notify_all();
      return early;
    };
    TakeIoError();
    std::string got;
    bool early = false;
    if (row.text) {
      rtl::TextFile file;
      file.Assign("-");
      file.OpenForReading();
      EXPECT_EQ(file.Peek(), '1') << row.name;
      early = came_back();
      EXPECT_EQ(file.UnreadCount(), first.size()) << row.name;
      for (int c; (c = file.Peek()) >= 0; file.Advance()) got += static_cast<char>(c);
      EXPECT_EQ(file.Refills(), 3u) << row.name;  // what had come, the rest, the end
      file.Close();
    } else {
      rtl::BinaryFile file;
      file.Assign("-");
      file.OpenForReading();
      std::string block(4096, '\0');
      size_t delivered = 0;
      file.ReadAvailable(block.data(), block.size(), delivered);
      early = came_back();
      got.assign(block, 0, delivered);
      EXPECT_EQ(delivered, first.size()) << row.name;
      file.ReadAvailable(block.data(), block.size(), delivered);
      got.append(block, 0, delivered);
      file.ReadAvailable(block.data(), block.size(), delivered);
      EXPECT_EQ(delivered, 0u) << row.name;  // the end
      file.Close();
    }
    writer.join();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_TRUE(early) << row.name << ": the read waited for the writer to end";
    EXPECT_EQ(got, first + "5") << row.name;
    EXPECT_EQ(TakeIoError(), 0) << row.name;
  }
}

// Contents held in memory as a stream that gives at most so many bytes a
// read, as a pipe gives what has come: a text refills with each piece, a
// binary Read still fills all it asks, ReadAvailable takes one piece; a file
// held in memory gives whole reads whatever it was asked.
TEST(StreamsTest, AStreamHeldInPiecesGivesAPieceARead) {
  const std::string bytes = Pattern(5000);
  struct Row {
    const char* name;
    rtl::memory_files::Kind kind;
    size_t piece;
    uint64_t refills;  // of a text through buffers of 1000 characters
    size_t available;  // what ReadAvailable of 300 bytes gives
  };
  using enum rtl::memory_files::Kind;
  const Row rows[] = {
      {"a stream of 7-byte pieces", Stream, 7, 5000 / 7 + 2, 7},
      {"a stream of 4096-byte pieces", Stream, 4096, 6, 300},
      {"a stream in one piece", Stream, 0, 6, 300},
      {"a file, pieces asked", RegularFile, 7, 6, 300},
  };
  for (const Row& row : rows) {
    rtl::memory_files::Hold("held/pieces", bytes, row.kind, row.piece);
    TakeIoError();
    rtl::TextFile text;
    text.SetBufferSize(1000);
    text.Assign("held/pieces");
    text.OpenForReading();
    std::string read;
    for (int c; (c = text.Peek()) >= 0; text.Advance()) read += static_cast<char>(c);
    EXPECT_EQ(read, bytes) << row.name;
    EXPECT_EQ(text.Refills(), row.refills) << row.name;
    text.Close();
    rtl::BinaryFile binary;
    binary.Assign("held/pieces");
    binary.OpenForReading();
    std::string block(300, '\0');
    binary.Read(block.data(), 300);
    EXPECT_EQ(block, bytes.substr(0, 300)) << row.name;
    size_t delivered = 0;
    binary.ReadAvailable(block.data(), 300, delivered);
    EXPECT_EQ(delivered, row.available) << row.name;
    EXPECT_EQ(block.substr(0, delivered), bytes.substr(300, delivered)) << row.name;
    binary.Close();
    EXPECT_EQ(TakeIoError(), 0) << row.name;
  }
  rtl::memory_files::ForgetAll();
}
