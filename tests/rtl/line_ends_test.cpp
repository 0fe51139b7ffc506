// Every kernel of the line-end count against the plain one, on the same texts.
// Testing plan: the plain kernel against the definition (a CR, or an LF with
// no CR right before) on every text of up to 8 characters of CR, LF and one
// other, from either carry; then each wider kernel against the plain one on
// stretches of nothing but line ends long enough to overflow any column whose
// round runs past its limit (the 16-wide loop's 255 blocks, the 32-wide
// loop's 63 turns); on random texts of CR, LF and others at every length up
// to a few turns of the widest loop, from either carry; and on one text cut
// at every point, the carry taken from the first part to the second.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/LineEnds.h"

namespace {

using rtl::LineEndKernel;

const char* Name(LineEndKernel kernel) {
  switch (kernel) {
    case LineEndKernel::Scalar:
      return "scalar";
    case LineEndKernel::Sse2:
      return "SSE2";
    case LineEndKernel::Avx2:
      return "AVX2";
  }
  return "?";
}

struct Counted {
  uint64_t ends = 0;
  bool after_cr = false;
  bool operator==(const Counted&) const = default;
};

Counted CountBy(LineEndKernel kernel, const std::string& text, bool after_cr, size_t from = 0,
                size_t count = std::string::npos) {
  count = std::min(count, text.size() - from);
  Counted counted{0, after_cr};
  // From a copy of its own, so that a kernel reading past the end meets the sanitizer.
  const std::vector<unsigned char> bytes(text.begin() + static_cast<long>(from),
                                         text.begin() + static_cast<long>(from + count));
  counted.ends = rtl::CountLineEndsBy(kernel, bytes.data(), bytes.size(), counted.after_cr);
  return counted;
}

Counted Plainly(const std::string& text, bool after_cr) {
  Counted counted{0, after_cr};
  for (const char c : text) {
    counted.ends += c == '\r' || (c == '\n' && !counted.after_cr);
    counted.after_cr = c == '\r';
  }
  return counted;
}

std::string RandomText(size_t length, uint32_t& noise) {
  const char kinds[] = {'\r', '\n', '\r', '\n', 'a', '7', '\t', '\x0d'};
  std::string text(length, ' ');
  for (char& c : text) {
    noise = noise * 1103515245 + 12345;
    c = kinds[(noise >> 16) % 8];
  }
  return text;
}

TEST(LineEndsTest, TheProductCountIsOneOfTheKernels) {
  ASSERT_GE(rtl::LineEndKernels().size(), 2u);
  EXPECT_EQ(rtl::LineEndKernels()[0], LineEndKernel::Scalar);
  uint32_t noise = 7;
  const std::string text = RandomText(100000, noise);
  bool after_cr = false;
  const uint64_t ends =
      rtl::CountLineEnds(reinterpret_cast<const unsigned char*>(text.data()), text.size(), after_cr);
  EXPECT_EQ((Counted{ends, after_cr}), CountBy(rtl::LineEndKernels().back(), text, false));
}

TEST(LineEndsTest, ThePlainKernelCountsAsTheDefinitionOnEveryShortText) {
  const char alphabet[] = {'\r', '\n', 'x'};
  for (size_t length = 0; length <= 8; ++length) {
    size_t texts = 1;
    for (size_t i = 0; i < length; ++i) texts *= 3;
    for (size_t n = 0; n < texts; ++n) {
      std::string text;
      for (size_t i = 0, rest = n; i < length; ++i, rest /= 3) text += alphabet[rest % 3];
      for (const bool after_cr : {false, true}) {
        ASSERT_EQ(CountBy(LineEndKernel::Scalar, text, after_cr), Plainly(text, after_cr))
            << testing::PrintToString(text) << (after_cr ? " after a CR" : "");
      }
    }
  }
}

TEST(LineEndsTest, EveryKernelCountsAsThePlainOne) {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"LF only", std::string(20000, '\n')},
      {"CR only", std::string(20000, '\r')},
      {"LF only, one short of a round", std::string(255 * 16, '\n')},
      {"CR only, just past a round", std::string(255 * 16 + 2, '\r')},
  };
  std::string crlf;
  for (int i = 0; i < 10000; ++i) crlf += "\r\n";
  texts.emplace_back("CR LF only", crlf);
  std::string lfcr;
  for (int i = 0; i < 10000; ++i) lfcr += "\n\r";
  texts.emplace_back("LF CR only", lfcr);
  uint32_t noise = 12345;
  for (size_t length = 0; length <= 4 * 128 + 40; ++length) {
    texts.emplace_back("random of " + std::to_string(length), RandomText(length, noise));
  }
  for (const LineEndKernel kernel : rtl::LineEndKernels()) {
    for (const auto& [name, text] : texts) {
      for (const bool after_cr : {false, true}) {
        ASSERT_EQ(CountBy(kernel, text, after_cr), CountBy(LineEndKernel::Scalar, text, after_cr))
            << Name(kernel) << ", " << name << (after_cr ? ", after a CR" : "");
      }
    }
  }
}

// The carry makes two counts one: at every cut, whatever kernel counts each part.
TEST(LineEndsTest, TheCarryJoinsCountsAtEveryCut) {
  uint32_t noise = 99;
  const std::string text = RandomText(700, noise) + std::string(300, '\n') + RandomText(300, noise);
  const Counted whole = CountBy(LineEndKernel::Scalar, text, false);
  for (const LineEndKernel kernel : rtl::LineEndKernels()) {
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      const Counted first = CountBy(kernel, text, false, 0, cut);
      const Counted second = CountBy(kernel, text, first.after_cr, cut);
      ASSERT_EQ((Counted{first.ends + second.ends, second.after_cr}), whole) << Name(kernel) << ", cut at " << cut;
    }
  }
}

}  // namespace
