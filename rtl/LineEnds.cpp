#include "rtl/LineEnds.h"

#include <algorithm>

#include <immintrin.h>

namespace rtl {

namespace {

// The line ends among the 16 characters at `p`, each a byte of -1: every CR,
// and every LF that no CR comes right before (the character before `p` is
// read too). The loops below subtract these bytes from columns of one byte
// each, as many times as a column can count, and then sum the columns.
inline __m128i LineEndsOf16(const unsigned char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lone_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
  return _mm_or_si128(_mm_cmpeq_epi8(x, cr), lone_lf);
}

// The same for the 32 characters at `p`, where the processor has AVX2.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LineEndsOf32(const unsigned char* p) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i lone_lf = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(x, lf));
  return _mm256_or_si256(_mm256_cmpeq_epi8(x, cr), lone_lf);
}

// The line ends among the characters from `i` on, in as many turns of 128 as
// there are, where the processor has AVX2; `i` is left after them.
[[gnu::target("avx2")]] uint64_t CountLineEndsBy32(const unsigned char* p, size_t count, size_t& i) {
  uint64_t ends = 0;
  for (size_t turns = (count - i) / 128; turns > 0;) {
    const size_t round = std::min<size_t>(turns, 63);  // 4 ends a turn at most, 252 in a column
    turns -= round;
    __m256i columns = _mm256_setzero_si256();
    for (size_t turn = 0; turn < round; ++turn, i += 128) {
      const __m256i first = _mm256_add_epi8(LineEndsOf32(p + i), LineEndsOf32(p + i + 32));
      const __m256i second = _mm256_add_epi8(LineEndsOf32(p + i + 64), LineEndsOf32(p + i + 96));
      columns = _mm256_sub_epi8(columns, _mm256_add_epi8(first, second));
    }
    const __m256i sums = _mm256_sad_epu8(columns, _mm256_setzero_si256());
    ends += static_cast<uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                  _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return ends;
}

// The line ends among the characters from `i` on, in blocks of 16, four of
// them to a turn of the loop; `i` is left after them.
uint64_t CountLineEndsBy16(const unsigned char* p, size_t count, size_t& i) {
  uint64_t ends = 0;
  for (size_t blocks = (count - i) / 16; blocks > 0;) {
    const size_t round = std::min<size_t>(blocks, 255);  // 1 end a block at most, 255 in a column
    blocks -= round;
    __m128i columns = _mm_setzero_si128();
    size_t block = 0;
    for (; block + 4 <= round; block += 4, i += 64) {
      const __m128i first = _mm_add_epi8(LineEndsOf16(p + i), LineEndsOf16(p + i + 16));
      const __m128i second = _mm_add_epi8(LineEndsOf16(p + i + 32), LineEndsOf16(p + i + 48));
      columns = _mm_sub_epi8(columns, _mm_add_epi8(first, second));
    }
    for (; block < round; ++block, i += 16) columns = _mm_sub_epi8(columns, LineEndsOf16(p + i));
    const __m128i sums = _mm_sad_epu8(columns, _mm_setzero_si128());
    ends += static_cast<uint64_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  return ends;
}

// The one count behind every kernel: the vector loops as far as they go, and
// the characters they leave one at a time.
[[gnu::always_inline]] inline uint64_t Count(bool by_32, bool by_16, const unsigned char* p, size_t count,
                                             bool& after_cr) {
  uint64_t ends = 0;
  size_t i = 0;
  bool cr_before = after_cr;
  if (by_16 && count > 16) {
    // The first character alone: each later one has the one before it at hand.
    ends += p[0] == '\r' || (p[0] == '\n' && !cr_before);
    i = 1;
    if (by_32) ends += CountLineEndsBy32(p, count, i);
    ends += CountLineEndsBy16(p, count, i);
    cr_before = p[i - 1] == '\r';
  }
  for (; i < count; ++i) {
    ends += p[i] == '\r' || (p[i] == '\n' && !cr_before);
    cr_before = p[i] == '\r';
  }
  after_cr = cr_before;
  return ends;
}

// Set as the program starts, maybe before the processor's features are read.
const bool HasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

constexpr LineEndKernel AllKernels[] = {LineEndKernel::Scalar, LineEndKernel::Sse2, LineEndKernel::Avx2};

}  // namespace

uint64_t CountLineEnds(const unsigned char* p, size_t count, bool& after_cr) {
  return Count(HasAvx2, true, p, count, after_cr);
}

std::span<const LineEndKernel> LineEndKernels() { return {AllKernels, HasAvx2 ? 3u : 2u}; }

uint64_t CountLineEndsBy(LineEndKernel kernel, const unsigned char* p, size_t count, bool& after_cr) {
  switch (kernel) {
    case LineEndKernel::Scalar:
      return Count(false, false, p, count, after_cr);
    case LineEndKernel::Sse2:
      return Count(false, true, p, count, after_cr);
    case LineEndKernel::Avx2:
      break;
  }
  return Count(HasAvx2, true, p, count, after_cr);
}

}  // namespace rtl
