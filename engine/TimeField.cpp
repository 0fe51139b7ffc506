// The time field by the extended-precision steps, on the x87 itself (and on
// big integers for powers of ten beyond 10^27): the way for everything the
// shortcut in TimeField.h leaves, which is zero, subnormals, magnitudes from
// 2^65 on, non-finite values, and about 2 frame times in 1000.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/PowersOfTen.h"
#include "engine/TimeField.h"

namespace engine {

// The digits of the time field depend on every rounding of the 64-bit
// significand; a build whose long double is anything else would print other
// digits, so it must not compile.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the time field needs a long double with a 64-bit significand");
static_assert(std::numeric_limits<long double>::radix == 2);

namespace {

// The x87 extended format: an explicit 64-bit significand, then sign and a
// 15-bit exponent biased by 16383.
struct ExtendedBits {
  uint64_t significand;
  uint16_t sign_exponent;
};

ExtendedBits BitsOf(long double value) {
  ExtendedBits bits{};
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return bits;
}

// --- Scaling by a power of ten beyond 10^27 (magnitudes below about 1e-27 or
// from 1e28 on, which no frame time reaches): the exact product or quotient,
// rounded once, done on big integers.

using Big = std::vector<uint32_t>;  // little-endian 32-bit limbs

Big BigFrom(uint64_t value) {
  Big big;
  while (value != 0) {
    big.push_back(static_cast<uint32_t>(value));
    value >>= 32;
  }
  return big;
}

void MultiplySmall(Big& big, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : big) {
    uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
    limb = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) big.push_back(static_cast<uint32_t>(carry));
}

int BitLength(const Big& big) {
  if (big.empty()) return 0;
  return static_cast<int>(32 * (big.size() - 1)) + std::bit_width(big.back());
}

Big ShiftLeft(const Big& big, int bits) {
  Big shifted(big.size() + bits / 32 + 1, 0);
  const int limbs = bits / 32;
  const int rest = bits % 32;
  for (size_t i = 0; i < big.size(); ++i) {
    uint64_t part = static_cast<uint64_t>(big[i]) << rest;
    shifted[i + limbs] |= static_cast<uint32_t>(part);
    shifted[i + limbs + 1] |= static_cast<uint32_t>(part >> 32);
  }
  while (!shifted.empty() && shifted.back() == 0) shifted.pop_back();
  return shifted;
}

int Compare(const Big& a, const Big& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void Subtract(Big& a, const Big& b) {  // a >= b
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int64_t diff = static_cast<int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
    borrow = diff < 0;
    a[i] = static_cast<uint32_t>(diff + (borrow << 32));
  }
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// numerator / denominator × 2^exponent, both positive, rounded once to the
// 64-bit significand, ties to even.
long double RoundQuotient(const Big& numerator, const Big& denominator, int exponent) {
  // Scaled by 2^shift, the quotient lies in [2^63, 2^65).
  const int shift = 64 - (BitLength(numerator) - BitLength(denominator));
  Big rest = shift >= 0 ? ShiftLeft(numerator, shift) : numerator;
  const Big divisor = shift < 0 ? ShiftLeft(denominator, -shift) : denominator;
  unsigned __int128 quotient = 0;
  for (int bit = 64; bit >= 0; --bit) {
    Big part = ShiftLeft(divisor, bit);
    if (Compare(rest, part) >= 0) {
      Subtract(rest, part);
      quotient |= static_cast<unsigned __int128>(1) << bit;
    }
  }
  exponent -= shift;
  bool up;
  if (quotient >> 64 != 0) {
    const bool half = (quotient & 1) != 0;
    quotient >>= 1;
    ++exponent;
    up = half && (!rest.empty() || (quotient & 1) != 0);
  } else {
    const int against_half = Compare(ShiftLeft(rest, 1), divisor);
    up = against_half > 0 || (against_half == 0 && (quotient & 1) != 0);
  }
  if (up && ++quotient >> 64 != 0) {
    quotient >>= 1;
    ++exponent;
  }
  return std::ldexp(static_cast<long double>(static_cast<uint64_t>(quotient)), exponent);
}

// m × 10^-k, rounded once, for |k| beyond the exact powers. 10^|k| is taken
// as 5^|k| × 2^|k|, the power of two going into the exponent.
long double ScaleExactly(long double m, int k) {
  const ExtendedBits bits = BitsOf(m);
  const int exponent = (bits.sign_exponent & 0x7FFF) - 16383 - 63;
  Big scaled = BigFrom(bits.significand);  // m × 5^|k| when k < 0
  Big divisor = BigFrom(1);                // 5^k when k > 0
  for (int i = 0; i < (k < 0 ? -k : k); ++i) MultiplySmall(k < 0 ? scaled : divisor, 5);
  return RoundQuotient(scaled, divisor, exponent - k);
}

// 2^b <= m < 2^(b+1); m is positive and finite. Kept out of line so that m can
// stay in a register on the common path, where this is not needed.
[[gnu::noinline]] int BinaryExponent(long double m) { return std::ilogb(m); }

// To the nearest integer in the current rounding mode, which is to nearest with
// ties to even; the value is positive and below 2^63.
inline uint64_t RoundToInteger(long double value) {
  int64_t integer;
  asm("fistpll %0" : "=m"(integer) : "t"(value) : "st");
  return static_cast<uint64_t>(integer);
}

char* PutNonFinite(double seconds, char* out) {
  const char* text = seconds != seconds ? " Nan" : seconds < 0 ? "-Inf" : " Inf";
  std::memset(out, ' ', TimeFieldLength);
  std::memcpy(out, text, 4);
  return out + TimeFieldLength;
}

}  // namespace

char* PutTimeFieldExact(double seconds, char* out) {
  const auto bits = std::bit_cast<uint64_t>(seconds);
  const int biased_exponent = static_cast<int>(bits >> 52 & 0x7FF);
  if (biased_exponent == 0x7FF) return PutNonFinite(seconds, out);
  const char sign = bits >> 63 != 0 && seconds != 0 ? '-' : ' ';
  long double m = std::fabs(static_cast<long double>(seconds));
  int e = 0;
  if (m != 0) {
    // 2^b <= m < 2^(b+1): the double's own exponent, unless it is subnormal.
    int b = biased_exponent != 0 ? biased_exponent - 1023 : BinaryExponent(m);
    for (;;) {
      const int k = time_field::ScaleOf(b);
      if (k == 0) break;
      if (k > 0) m = k < ExactPowersOfTen ? m / PowersOfTen[k] : ScaleExactly(m, k);
      else m = -k < ExactPowersOfTen ? m * PowersOfTen[-k] : ScaleExactly(m, k);
      e += k;
      if (m >= 1 && m < 16) break;  // where k is 0
      b = BinaryExponent(m);
    }
  }
  // N = m × 10^17 rounded to the 64-bit significand (by the multiplication) and
  // then to an integer, ties to even. N < 1.6 × 10^18.
  const uint64_t n = RoundToInteger(m * 1e17L);
  const uint64_t exponents[2] = {time_field::ExponentText(e), time_field::ExponentText(e + 1)};
  return time_field::PutDigits<false>(sign, n + 500, (n + 500) / 1000, exponents, out);
}

char* PutTimeField(double seconds, char* out) {
  char* end = PutTimeFieldShortcut(seconds, out);
  return end != nullptr ? end : PutTimeFieldExact(seconds, out);
}

std::string FormatTimeField(double seconds) {
  char field[TimeFieldLength];
  PutTimeField(seconds, field);
  return std::string(field, TimeFieldLength);
}

}  // namespace engine
