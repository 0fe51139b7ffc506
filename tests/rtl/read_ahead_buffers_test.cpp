// The buffers read ahead and lent to other threads: each stays in place and
// unchanged until it has been passed and then released, and a look at it
// after its release is caught (under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "rtl/IoError.h"
#include "rtl/MemoryFiles.h"
#include "rtl/ReadAheadBuffers.h"
#include "rtl/TextFile.h"

namespace {

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// A long walk of every call in an order chosen by noise, against a model of
// which buffers are lent: every buffer lent and not released keeps its bytes
// after every call, no place given overlaps one of them, and the file takes
// them in the order they were lent, each with its read's outcome.
TEST(ReadAheadBuffersTest, ALentBufferStaysUntilPassedAndReleased) {
  struct Lent {
    const unsigned char* bytes;
    size_t size;
    unsigned char mark;
  };
  rtl::ReadAheadBuffers buffers;
  std::map<int, Lent> lent;  // not released yet, by number
  std::deque<int> ahead;
  int taken = -1;
  std::deque<int> passed;
  int next = 0;
  uint32_t noise = 4242;
  const auto pass = [&](int number) {
    if (number >= 0) passed.push_back(number);
  };
  for (int step = 0; step < 20000; ++step) {
    noise = noise * 1103515245 + 12345;
    const uint32_t choice = (noise >> 16) % 100;
    if (choice < 45) {
      for (const int number : passed) lent.erase(number);
      passed.clear();
      const size_t size = 1 + (noise >> 8) % 64;
      unsigned char* const place = buffers.Place(size);
      for (const auto& [number, buffer] : lent) {
        ASSERT_TRUE(place + size <= buffer.bytes || buffer.bytes + buffer.size <= place)
            << "step " << step << ": a place over buffer " << number;
      }
      const unsigned char mark = static_cast<unsigned char>(next * 31 + 7);
      std::fill(place, place + size, mark);
      const rtl::Transfer done{size - next % 2, next % 3 == 0 ? EIO : 0};
      const std::span<const unsigned char> span = buffers.Lend(done);
      ASSERT_EQ(span.data(), place);
      ASSERT_EQ(span.size(), done.count);
      lent[next] = {place, size, mark};
      ahead.push_back(next++);
    } else if (choice < 85 && !ahead.empty()) {
      rtl::Transfer done;
      const unsigned char* const bytes = buffers.TakeOldest(done);
      const int number = ahead.front();
      ahead.pop_front();
      ASSERT_EQ(bytes, lent[number].bytes) << "step " << step;
      ASSERT_EQ(done.count, lent[number].size - number % 2);
      ASSERT_EQ(done.error, number % 3 == 0 ? EIO : 0);
      pass(taken);
      taken = number;
    } else if (choice < 95) {
      buffers.PassTaken();
      pass(taken);
      taken = -1;
    } else if (choice < 99) {
      buffers.PassAll();
      pass(taken);
      taken = -1;
      for (const int number : ahead) pass(number);
      ahead.clear();
    } else {
      buffers.ReleaseAll();
      lent.clear();
      ahead.clear();
      passed.clear();
      taken = -1;
    }
    ASSERT_EQ(buffers.Ahead(), ahead.size());
    for (const auto& [number, buffer] : lent) {
      ASSERT_TRUE(std::all_of(buffer.bytes, buffer.bytes + buffer.size, [&](unsigned char c) { return c == buffer.mark; }))
          << "step " << step << ": buffer " << number << " changed";
    }
  }
}

// A look at a buffer once it is released dies, and every look before does
// not: the buffer passed and a place asked for again, or all released; and the
// same through a text file, read past the buffer and read ahead again, or
// closed and opened anew.
TEST(ReadAheadBuffersTest, ALookAfterTheReleaseIsCaught) {
  if (!UnderAddressSanitizer()) GTEST_SKIP() << "the check is AddressSanitizer's";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  rtl::memory_files::Hold("t", std::string(100, 'x'));
  const auto look = [](std::span<const unsigned char> span) {
    volatile unsigned char c = span[0];
    (void)c;
  };
  // The last look, told apart from those before it in what the death leaves.
  const auto look_after_release = [&](std::span<const unsigned char> span) {
    std::fputs("released\n", stderr);
    look(span);
  };
  // The file, its first buffer read, the second read ahead and then taken,
  // and the third read: the second is passed.
  const auto read_past = [&](rtl::TextFile& file) {
    file.SetBufferSize(10);
    file.Assign("t");
    file.OpenForReading();
    file.Peek();
    const std::span<const unsigned char> span = file.ReadAhead();
    while (file.Refills() < 3) {
      file.Consume(file.UnreadCount());
      file.Peek();
    }
    look(span);
    return span;
  };
  struct Row {
    const char* name;
    std::function<void()> act;
    const char* report;
  };
  const Row rows[] = {
      {"passed, then a place asked for",
       [&] {
         rtl::ReadAheadBuffers buffers;
         buffers.Place(16);
         const std::span<const unsigned char> span = buffers.Lend({16, 0});
         rtl::Transfer done;
         buffers.TakeOldest(done);
         buffers.PassTaken();
         look(span);
         buffers.Place(16);
         look_after_release(span);
       },
       "use-after-poison"},
      {"all released",
       [&] {
         rtl::ReadAheadBuffers buffers;
         buffers.Place(16);
         const std::span<const unsigned char> span = buffers.Lend({16, 0});
         buffers.ReleaseAll();
         look_after_release(span);
       },
       "heap-use-after-free"},
      {"a file read past it reads ahead again",
       [&] {
         rtl::TextFile file;
         const std::span<const unsigned char> span = read_past(file);
         file.ReadAhead();
         look_after_release(span);
       },
       "use-after-poison"},
      {"a file closed and opened anew",
       [&] {
         rtl::TextFile file;
         const std::span<const unsigned char> span = read_past(file);
         file.Close();
         file.ReadAhead();  // not open: releases nothing
         look(span);
         file.OpenForReading();
         look_after_release(span);
       },
       "heap-use-after-free"},
  };
  for (const Row& row : rows) EXPECT_DEATH(row.act(), std::string("released(.|\n)*") + row.report) << row.name;
  rtl::memory_files::ForgetAll();
  rtl::TakeIoError();
}

}  // namespace
