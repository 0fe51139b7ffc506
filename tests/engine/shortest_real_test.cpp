// PutShortestReal against std::to_chars, the text it stands for, byte for
// byte, on the values where a shortest-digits method goes wrong if it does:
// every binary exponent at its first, last and middle significands; both
// neighbours of every power of ten and the power's nearest value itself;
// subnormals; the sample values of 16- and 24-bit sources (k/2^15, k/2^23);
// the notation's turns (0.0001 against 1e-04, whole numbers, 1 digit against
// more); and random bit patterns. Every float was compared once, by
// bench/shortest_real_every_float.cpp. Also: no character past the longest
// text and RealStoresPast more is changed.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/ShortestReal.h"

namespace {

using engine::MaxRealLength;
using engine::PutShortestReal;
using engine::RealStoresPast;

template <class Real>
using BitsOf = std::conditional_t<sizeof(Real) == 4, uint32_t, uint64_t>;

// Counts the values whose texts differ, naming the first few.
template <class Real>
class Comparison {
 public:
  void Check(Real value) {
    ++checked_;
    char expected[64];
    char* expected_end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    constexpr int Reach = MaxRealLength<Real> + RealStoresPast;
    std::array<char, Reach + 16> got;
    got.fill('#');
    char* got_end = PutShortestReal(value, got.data());
    const std::string want(expected, expected_end);
    const std::string have(got.data(), got_end);
    bool stayed = true;
    for (size_t i = Reach; i < got.size(); ++i) stayed = stayed && got[i] == '#';
    if (want == have && stayed) return;
    if (++differences_ <= 10) {
      ADD_FAILURE() << std::hexfloat << value << " (bits 0x" << std::hex << std::bit_cast<BitsOf<Real>>(value)
                    << "): to_chars \"" << want << "\", PutShortestReal \"" << have << "\""
                    << (stayed ? "" : ", and it changed characters past its reach");
    }
  }
  void CheckBits(BitsOf<Real> bits) { Check(std::bit_cast<Real>(bits)); }
  // The value and its two neighbours on either side.
  void CheckAround(Real value) {
    Real below = value, above = value;
    Check(value);
    for (int i = 0; i < 2; ++i) {
      below = std::nextafter(below, -std::numeric_limits<Real>::infinity());
      above = std::nextafter(above, std::numeric_limits<Real>::infinity());
      Check(below);
      Check(above);
    }
  }
  ~Comparison() { EXPECT_EQ(differences_, 0) << "of " << checked_ << " values"; }

 private:
  int64_t checked_ = 0;
  int64_t differences_ = 0;
};

template <class Real>
void CheckEveryKind(Comparison<Real>& compare) {
  using Bits = BitsOf<Real>;
  using Limits = std::numeric_limits<Real>;
  constexpr int FractionBits = Limits::digits - 1;
  constexpr Bits FractionMask = (Bits{1} << FractionBits) - 1;
  constexpr int Exponents = 2 * Limits::max_exponent;  // the biased exponents, subnormal and infinite ones too
  constexpr Bits Sign = Bits{1} << (8 * sizeof(Bits) - 1);
  std::mt19937_64 random(20240611);

  // Every binary exponent: the first, second, middle, second last and last
  // significand, a few random ones, and both signs.
  for (Bits exponent = 0; exponent < Exponents; ++exponent) {
    const Bits base = exponent << FractionBits;
    std::vector<Bits> fractions = {0, 1, 2, FractionMask / 2, FractionMask / 2 + 1, FractionMask - 1, FractionMask};
    for (int i = 0; i < 8; ++i) fractions.push_back(static_cast<Bits>(random()) & FractionMask);
    for (Bits fraction : fractions) {
      compare.CheckBits(base | fraction);
      compare.CheckBits(Sign | base | fraction);
    }
  }
  // Every power of ten in range, read as strtod reads it, with its neighbours.
  for (int e = Limits::min_exponent10 - Limits::digits10 - 2; e <= Limits::max_exponent10; ++e) {
    const std::string power = "1e" + std::to_string(e);
    const Real value = sizeof(Real) == 4 ? std::strtof(power.c_str(), nullptr) : std::strtod(power.c_str(), nullptr);
    if (value != 0 && std::isfinite(value)) compare.CheckAround(value);
  }
  // Subnormals: the smallest, the largest, and a spread between.
  for (Bits fraction = 1; fraction < 4096; ++fraction) {
    compare.CheckBits(fraction);
    compare.CheckBits(FractionMask - fraction + 1);
  }
  for (Bits fraction = 1; fraction < FractionMask; fraction += FractionMask / 100003) compare.CheckBits(fraction);
  // The samples of 16-bit and of 24-bit files, as sox and soundfile write
  // them into float files: every k/2^15, and k/2^23 for the small k and a
  // spread of the rest.
  for (int k = -32768; k <= 32768; ++k) compare.Check(static_cast<Real>(k) / 32768);
  for (int k = -8388608; k <= 8388608; k += (std::abs(k) < 65536 ? 1 : 97)) {
    compare.Check(static_cast<Real>(k) / 8388608);
  }
  // Where the notation turns: one digit against more, fixed against
  // scientific, whole numbers, and values about 1.
  for (const char* text : {"0.001", "0.0001", "0.00012", "0.000012", "0.0012", "1e-05", "1.5e-05", "1", "9", "10",
                           "100", "1000000", "1e+06", "123456790", "16777216", "9.5", "99.5", "0.5", "2", "7e+22",
                           "3.0517578e-05", "1.1920929e-07", "0.99999994", "1.0000001", "65504", "0.1", "0.3"}) {
    const Real value = sizeof(Real) == 4 ? std::strtof(text, nullptr) : std::strtod(text, nullptr);
    compare.CheckAround(value);
    compare.CheckAround(-value);
  }
  // Zeros, infinities, NaNs of either sign, quiet and signalling.
  for (Real value : {Real{0}, -Real{0}, Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
                     -Limits::quiet_NaN(), Limits::signaling_NaN(), -Limits::signaling_NaN(), Limits::max(),
                     Limits::lowest(), Limits::min(), Limits::denorm_min()}) {
    compare.Check(value);
  }
  // Random bit patterns, and random values of sound's range, -1 to 1.
  for (int i = 0; i < 300000; ++i) {
    compare.CheckBits(static_cast<Bits>(random()));
    compare.Check(std::uniform_real_distribution<Real>(-1, 1)(random));
  }
}

TEST(ShortestRealTest, FloatsAsToChars) {
  Comparison<float> compare;
  CheckEveryKind(compare);
}

TEST(ShortestRealTest, DoublesAsToChars) {
  Comparison<double> compare;
  CheckEveryKind(compare);
  // Doubles of floats: the values of float files that a double file was made from.
  std::mt19937 random(7);
  for (int i = 0; i < 100000; ++i) compare.Check(std::bit_cast<float>(static_cast<uint32_t>(random())));
}

}  // namespace
