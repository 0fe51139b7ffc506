// Decimal digits a word at a time, for the values of the native lines: eight
// digits worked out in the lanes of one 64-bit word, the zero bytes around
// such digits, and the text of a 32-bit whole number from them, as
// std::to_chars writes it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace engine {

// The eight decimal digits of `value` (below 10^8), the most significant in
// the lowest byte, as numbers 0 to 9: a division by 10^4, then by 100 and by
// 10 in every lane at once.
constexpr uint64_t EightDigits(uint32_t value) {
  const uint64_t fours = value / 10000 | uint64_t{value % 10000} << 32;
  const uint64_t hundreds = (fours * 10486 >> 20) & 0x0000007F0000007F;
  const uint64_t twos = hundreds | (fours - 100 * hundreds) << 16;
  const uint64_t tens = (twos * 103 >> 10) & 0x000F000F000F000F;
  return tens | (twos - 10 * tens) << 8;
}

using uint128 = unsigned __int128;

// The zero bytes above the highest that is not.
inline int HighZeroBytes(uint64_t word) { return std::countl_zero(word) / 8; }
inline int HighZeroBytes(uint128 word) {
  const auto high = static_cast<uint64_t>(word >> 64);
  return high != 0 ? HighZeroBytes(high) : 8 + HighZeroBytes(static_cast<uint64_t>(word));
}

// The zero bytes below the lowest that is not.
inline int LowZeroBytes(uint64_t word) { return std::countr_zero(word) / 8; }
inline int LowZeroBytes(uint128 word) {
  const auto low = static_cast<uint64_t>(word);
  return low != 0 ? LowZeroBytes(low) : 8 + LowZeroBytes(static_cast<uint64_t>(word >> 64));
}

// '0' in every byte of a word.
template <class Word>
constexpr Word CharacterZeros = static_cast<Word>(~Word{0} / 0xFF) * '0';

// std::to_chars(out, out + 11, value).ptr for a value of `Bits` bits (24 or
// 32), without a branch on the value: its places in one word, the leading
// zeros shifted out. The WholeNumberReach<Bits> characters from `out` on may
// change.
template <int Bits>
constexpr int WholeNumberReach = Bits <= 24 ? 9 : 17;
template <int Bits>
inline char* PutWholeNumber(int32_t value, char* out) {
  *out = '-';
  out += value < 0;
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  if constexpr (Bits <= 24) {  // below 10^8: eight places; "0" keeps its last
    const uint64_t digits = EightDigits(magnitude);
    const int lead = std::min(LowZeroBytes(digits), 7);
    const uint64_t text = (digits | CharacterZeros<uint64_t>) >> (8 * lead);
    std::memcpy(out, &text, sizeof text);
    return out + 8 - lead;
  } else {  // ten places
    const uint32_t high = magnitude / 100000000;  // 0 to 21
    const uint128 digits = (high / 10) | (high % 10) << 8 |
                           static_cast<uint128>(EightDigits(magnitude % 100000000)) << 16;
    const auto first_eight = static_cast<uint64_t>(digits);
    const int lead = first_eight != 0 ? LowZeroBytes(first_eight) : 8 + ((digits >> 64 & 0xFF) == 0);
    const uint128 text = (digits | CharacterZeros<uint128>) >> (8 * lead);
    std::memcpy(out, &text, sizeof text);
    return out + 10 - lead;
  }
}

}  // namespace engine
