// Powers of ten in extended precision, for scaling the time field and for
// reading reals. 5^27 still fits the 64-bit significand, so 10^0 .. 10^27 are
// exact, and one multiplication or division by one of them rounds once.
#pragma once

namespace engine {

constexpr int ExactPowersOfTen = 28;
inline constexpr long double PowersOfTen[ExactPowersOfTen] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// Those exact in a double, 5^22 being the last power of five below 2^53: the
// same values, with no conversion from the extended type at each use.
constexpr int ExactDoublePowersOfTen = 23;
inline constexpr double DoublePowersOfTen[ExactDoublePowersOfTen] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace engine
