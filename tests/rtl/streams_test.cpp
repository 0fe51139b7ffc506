// Standard input as a stream: read forward only, with the first bytes of a
// binary file kept so that a header reader may go back among them, and a text
// read again from its start out of what it kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "rtl/BinaryFile.h"
#include "rtl/IoError.h"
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
