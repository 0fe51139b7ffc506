// The powers of ten of the shortest decimals, worked out exactly at compile
// time, and the standard text that the rest take.
#include "engine/ShortestReal.h"

#include <charconv>

namespace engine {

char* PutStandardReal(float value, char* out) { return std::to_chars(out, out + MaxRealLength<float>, value).ptr; }
char* PutStandardReal(double value, char* out) { return std::to_chars(out, out + MaxRealLength<double>, value).ptr; }

namespace shortest {
namespace {

// A whole number of up to 1536 bits, 32 to a limb from the lowest on: room for
// 10^324 and for 2^1400, whose quotients by 10^292 keep 430 bits.
struct Whole {
  static constexpr int Limbs = 48;
  std::array<uint32_t, Limbs> limbs{};

  constexpr int BitWidth() const {
    for (int i = Limbs - 1; i >= 0; --i) {
      if (limbs[i] != 0) return 32 * i + std::bit_width(limbs[i]);
    }
    return 0;
  }
  constexpr void MultiplyBy10() {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t t = uint64_t{limb} * 10 + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  constexpr void DivideBy10() {  // rounding down
    uint64_t remainder = 0;
    for (int i = Limbs - 1; i >= 0; --i) {
      const uint64_t t = remainder << 32 | limbs[i];
      limbs[i] = static_cast<uint32_t>(t / 10);
      remainder = t % 10;
    }
  }
  // The leading `width` bits (128 at most), rounded up where any bit below
  // them is set or `inexact` says the number was rounded down.
  constexpr uint128 LeadingRoundedUp(int width, bool inexact = false) const {
    const int shift = BitWidth() - width;
    uint128 leading = 0;
    bool dropped = inexact;
    for (int bit = BitWidth() - 1; bit >= 0; --bit) {
      const bool set = (limbs[bit / 32] >> (bit % 32) & 1) != 0;
      if (bit >= shift) {
        leading = leading << 1 | set;
      } else if (set || dropped) {
        dropped = true;
        break;
      }
    }
    if (shift < 0) leading <<= -shift;
    return leading + dropped;
  }
};

template <class Real>
constexpr PowerTable<Real> MakePowers() {
  using F = Format<Real>;
  using Power = typename F::Power;
  constexpr int Width = 8 * sizeof(Power);
  PowerTable<Real> table{};
  Whole power;  // 10^e
  power.limbs[0] = 1;
  for (int e = 0; e <= F::MaxPower; ++e, power.MultiplyBy10()) {
    table[e - F::MinPower] = static_cast<Power>(power.LeadingRoundedUp(Width));
  }
  Whole quotient;  // 2^1400 / 10^-e rounded down, and never whole
  quotient.limbs[1400 / 32] = uint32_t{1} << (1400 % 32);
  for (int e = -1; e >= F::MinPower; --e) {
    quotient.DivideBy10();
    table[e - F::MinPower] = static_cast<Power>(quotient.LeadingRoundedUp(Width, true));
  }
  return table;
}

}  // namespace

constinit const PowerTable<float> FloatPowers = MakePowers<float>();
constinit const PowerTable<double> DoublePowers = MakePowers<double>();

}  // namespace shortest
}  // namespace engine
