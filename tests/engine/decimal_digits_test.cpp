// PutWholeNumber against std::to_chars, byte for byte, for 24- and for 32-bit
// values: every 24-bit value, both neighbours of every power of ten and of
// every power of two of either sign, the ends of 32 bits, and random values,
// each wrapped to the width; and no character changed past WholeNumberReach.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/DecimalDigits.h"

namespace {

template <int Bits>
void CheckWholeNumbers() {
  int differences = 0;
  auto check = [&](int32_t value) {
    value = static_cast<int32_t>(static_cast<uint32_t>(value) << (32 - Bits)) >> (32 - Bits);  // a value of Bits bits
    char expected[16];
    char* expected_end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    std::array<char, engine::WholeNumberReach<Bits> + 8> got;
    got.fill('#');
    char* got_end = engine::PutWholeNumber<Bits>(value, got.data());
    bool stayed = true;
    for (size_t i = engine::WholeNumberReach<Bits>; i < got.size(); ++i) stayed = stayed && got[i] == '#';
    const std::string want(expected, expected_end), have(got.data(), got_end);
    if ((want != have || !stayed) && ++differences <= 10) {
      ADD_FAILURE() << value << ": to_chars \"" << want << "\", PutWholeNumber \"" << have << "\""
                    << (stayed ? "" : ", and it changed characters past its reach");
    }
  };
  for (int32_t value = -8388608; value <= 8388607; ++value) check(value);
  for (int64_t power = 1; power <= std::numeric_limits<int32_t>::max(); power *= 10) {
    for (int64_t near = power - 1; near <= power + 1; ++near) {
      check(static_cast<int32_t>(near));
      check(static_cast<int32_t>(-near));
    }
  }
  for (int bit = 0; bit < 31; ++bit) {
    const int64_t power = int64_t{1} << bit;
    for (int64_t near = power - 1; near <= power + 1 && near <= std::numeric_limits<int32_t>::max(); ++near) {
      check(static_cast<int32_t>(near));
      check(static_cast<int32_t>(-near));
    }
  }
  check(std::numeric_limits<int32_t>::min());
  check(std::numeric_limits<int32_t>::max());
  std::mt19937 random(33);
  for (int i = 0; i < 1000000; ++i) check(static_cast<int32_t>(random()));
  EXPECT_EQ(differences, 0) << Bits << "-bit values";
}

TEST(DecimalDigitsTest, WholeNumbersAsToChars) {
  CheckWholeNumbers<24>();
  CheckWholeNumbers<32>();
}

}  // namespace
