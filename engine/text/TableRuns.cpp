#include "engine/text/TableRuns.h"

#include <bit>
#include <cstring>

#include <immintrin.h>

#include "engine/text/Lexis.h"

namespace engine {

namespace {

constexpr int Block = 64;

// The marks of a block of 64 characters, bit i for character i.
struct Marks {
  uint64_t separators = 0;
  uint64_t line_feeds = 0;
  uint64_t commas = 0;  // with decimal commas only
  uint64_t digits = 0;  // likewise
  uint64_t spaces = 0;  // taken only before a line's first value, and dropped
  uint64_t crs = 0;     // taken only right before an LF, and dropped
  // Characters a run never takes: a tab that does not separate, a
  // character that a cell's rule would unquote or a comment line begins
  // with, and any other control character or '!' (cheaper to find among the
  // first 36 than to leave out; the lines that hold one go to the shortcut).
  uint64_t others = 0;
};

// Others are the characters below '$' but the separator, an LF, a CR and a space,
// and a ';'; where ';' is the separator, '"' stands in for it, found already
// among the first.
char SemicolonUnlessSeparator(char separator) { return separator == ';' ? '"' : ';'; }

// The bits below bit `i` (0..64).
constexpr uint64_t Below(int i) { return i >= 64 ? ~uint64_t{0} : (uint64_t{1} << i) - 1; }

// The 64 characters at `out` without those marked in `drops`, from `out`
// on; gives their end. Each run of characters kept moves as a whole block,
// its end overwritten by the next: `out` has room for 128.
char* Without(char* out, uint64_t drops) {
  char kept[2 * Block] = {};
  std::memcpy(kept, out, Block);
  const int first = std::countr_zero(drops);
  char* o = out + first;
  for (uint64_t rest = ~drops & ~Below(first); rest != 0;) {
    const int from = std::countr_zero(rest);
    const uint64_t dropped_after = drops & ~Below(from);
    const int to = dropped_after != 0 ? std::countr_zero(dropped_after) : Block;
    std::memcpy(o, kept + from, Block);
    o += to - from;
    rest &= ~Below(to);
  }
  return o;
}

// 16 characters at a time, SSE2.
struct Sse2Block {
  static constexpr bool HasPext = false;
  static uint64_t Pext(uint64_t, uint64_t) { return 0; }
  static char* Without(char* out, uint64_t drops) { return engine::Without(out, drops); }
  explicit Sse2Block(char separator)
      : sep(_mm_set1_epi8(separator)),
        to_tab(_mm_set1_epi8(static_cast<char>(separator ^ '\t'))),
        semicolon(_mm_set1_epi8(SemicolonUnlessSeparator(separator))) {}
  const __m128i sep;
  const __m128i to_tab;
  const __m128i semicolon;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i last_other = _mm_set1_epi8('#');

  template <bool DecimalComma>
  [[gnu::always_inline]] void Mark(const unsigned char* s, char* out, Marks& m) const {
    for (int k = 0; k < Block; k += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
      const __m128i is_sep = _mm_cmpeq_epi8(x, sep);
      const __m128i is_lf = _mm_cmpeq_epi8(x, lf);
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, last_other), x);
      const __m128i is_space = _mm_cmpeq_epi8(x, space);
      const __m128i is_cr = _mm_cmpeq_epi8(x, cr);
      const __m128i taken = _mm_or_si128(_mm_or_si128(is_sep, is_lf), _mm_or_si128(is_space, is_cr));
      const __m128i other = _mm_or_si128(_mm_andnot_si128(taken, low), _mm_cmpeq_epi8(x, semicolon));
      __m128i y = _mm_xor_si128(x, _mm_and_si128(is_sep, to_tab));
      if constexpr (DecimalComma) {
        const __m128i is_comma = _mm_cmpeq_epi8(x, _mm_set1_epi8(','));
        y = _mm_xor_si128(y, _mm_and_si128(is_comma, _mm_set1_epi8(',' ^ '.')));
        const __m128i digit = _mm_sub_epi8(x, _mm_set1_epi8('0'));
        const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
        m.commas |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_comma))) << k;
        m.digits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_digit))) << k;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), y);
      m.separators |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_sep))) << k;
      m.line_feeds |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_lf))) << k;
      m.others |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(other))) << k;
      m.spaces |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_space))) << k;
      m.crs |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_cr))) << k;
    }
  }
};

// 32 characters at a time, where the processor has AVX2: inlined only into
// the run built for it (RunByAvx2).
struct Avx2Block {
  static constexpr bool HasPext = true;
  [[gnu::target("bmi2")]] static uint64_t Pext(uint64_t bits, uint64_t mask) { return _pext_u64(bits, mask); }
  static char* Without(char* out, uint64_t drops) { return engine::Without(out, drops); }
  [[gnu::target("avx2")]] explicit Avx2Block(char separator)
      : sep(_mm256_set1_epi8(separator)),
        to_tab(_mm256_set1_epi8(static_cast<char>(separator ^ '\t'))),
        semicolon(_mm256_set1_epi8(SemicolonUnlessSeparator(separator))),
        lf(_mm256_set1_epi8('\n')),
        space(_mm256_set1_epi8(' ')),
        cr(_mm256_set1_epi8('\r')),
        last_other(_mm256_set1_epi8('#')) {}
  const __m256i sep;
  const __m256i to_tab;
  const __m256i semicolon;
  const __m256i lf;
  const __m256i space;
  const __m256i cr;
  const __m256i last_other;

  template <bool DecimalComma>
  [[gnu::target("avx2")]] void Mark(const unsigned char* s, char* out, Marks& m) const {
    for (int k = 0; k < Block; k += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
      const __m256i is_sep = _mm256_cmpeq_epi8(x, sep);
      const __m256i is_lf = _mm256_cmpeq_epi8(x, lf);
      const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(x, last_other), x);
      const __m256i is_space = _mm256_cmpeq_epi8(x, space);
      const __m256i is_cr = _mm256_cmpeq_epi8(x, cr);
      const __m256i taken = _mm256_or_si256(_mm256_or_si256(is_sep, is_lf), _mm256_or_si256(is_space, is_cr));
      const __m256i other = _mm256_or_si256(_mm256_andnot_si256(taken, low), _mm256_cmpeq_epi8(x, semicolon));
      __m256i y = _mm256_xor_si256(x, _mm256_and_si256(is_sep, to_tab));
      if constexpr (DecimalComma) {
        const __m256i is_comma = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(','));
        y = _mm256_xor_si256(y, _mm256_and_si256(is_comma, _mm256_set1_epi8(',' ^ '.')));
        const __m256i digit = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
        const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
        m.commas |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_comma))) << k;
        m.digits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_digit))) << k;
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), y);
      m.separators |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_sep))) << k;
      m.line_feeds |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_lf))) << k;
      m.others |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(other))) << k;
      m.spaces |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_space))) << k;
      m.crs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_cr))) << k;
    }
  }
};

// 64 characters at once, where the processor has AVX-512 with its byte
// instructions (BW, VBMI2): the marks are the compares' own masks, and the
// characters dropped go in one compress.
struct Avx512Block {
  static constexpr bool HasPext = true;
  [[gnu::target("bmi2")]] static uint64_t Pext(uint64_t bits, uint64_t mask) { return _pext_u64(bits, mask); }
  [[gnu::target("avx512f,avx512bw,avx512vbmi2")]] explicit Avx512Block(char separator)
      : sep(_mm512_set1_epi8(separator)),
        to_tab(_mm512_set1_epi8(static_cast<char>(separator ^ '\t'))),
        semicolon(_mm512_set1_epi8(SemicolonUnlessSeparator(separator))),
        lf(_mm512_set1_epi8('\n')),
        space(_mm512_set1_epi8(' ')),
        cr(_mm512_set1_epi8('\r')),
        last_other(_mm512_set1_epi8('#')) {}
  const __m512i sep;
  const __m512i to_tab;
  const __m512i semicolon;
  const __m512i lf;
  const __m512i space;
  const __m512i cr;
  const __m512i last_other;

  template <bool DecimalComma>
  [[gnu::target("avx512f,avx512bw,avx512vbmi2")]] void Mark(const unsigned char* s, char* out, Marks& m) const {
    const __m512i x = _mm512_loadu_si512(s);
    m.separators = _mm512_cmpeq_epi8_mask(x, sep);
    m.line_feeds = _mm512_cmpeq_epi8_mask(x, lf);
    m.spaces = _mm512_cmpeq_epi8_mask(x, space);
    m.crs = _mm512_cmpeq_epi8_mask(x, cr);
    const uint64_t low = _mm512_cmple_epu8_mask(x, last_other);
    m.others = (low & ~(m.separators | m.line_feeds | m.spaces | m.crs)) | _mm512_cmpeq_epi8_mask(x, semicolon);
    __m512i y = _mm512_mask_blend_epi8(m.separators, x, _mm512_set1_epi8('\t'));
    if constexpr (DecimalComma) {
      m.commas = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(','));
      m.digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
      y = _mm512_mask_blend_epi8(m.commas, y, _mm512_set1_epi8('.'));
    }
    _mm512_storeu_si512(out, y);
  }

  [[gnu::target("avx512f,avx512bw,avx512vbmi2")]] static char* Without(char* out, uint64_t drops) {
    const __m512i kept = _mm512_maskz_compress_epi8(~drops, _mm512_loadu_si512(out));
    _mm512_storeu_si512(out, kept);
    return out + (Block - std::popcount(drops));
  }
};

// Whether the last character of a block is marked.
constexpr bool Last(uint64_t marks) { return (marks >> 63) != 0; }

// The commas among `m` that follow another in the same cell, the cell before
// the block holding one when `comma_in_cell`; which of them the block ends in
// is left there.
uint64_t SecondCommas(const Marks& m, bool& comma_in_cell) {
  const uint64_t events = m.commas | m.separators | m.line_feeds;
  uint64_t second = 0;
  for (uint64_t c = m.commas; c != 0; c &= c - 1) {
    const int i = std::countr_zero(c);
    const uint64_t before = events & Below(i);
    const bool after_comma = before != 0 ? ((m.commas >> (63 - std::countl_zero(before))) & 1) != 0 : comma_in_cell;
    if (after_comma) second |= uint64_t{1} << i;
  }
  if (events != 0) comma_in_cell = ((m.commas >> (63 - std::countl_zero(events))) & 1) != 0;
  return second;
}

template <class Marker, bool DecimalComma>
inline const char* Run(const char* start, const char* end, const RunRule& rule, char*& out, uint64_t& lines) {
  const auto* s = reinterpret_cast<const unsigned char*>(start);
  const Marker marker(rule.separator);
  const int expected = rule.expected;  // kept here: the stores through `out` could change what `rule` holds
  char* w = out;
  const char* taken = start;  // where the line after the last one taken begins
  char* taken_out = out;      // and where its rewriting begins
  uint64_t taken_lines = 0;
  // What the character before the block was; the run begins at a line's start.
  bool after_boundary = true;  // a separator, an LF or a space before the line's first value
  bool after_separator = false;
  bool after_lf = true;  // an LF or a space before the line's first value
  bool after_digit = false;
  bool comma_in_cell = false;
  int separators = 0;  // of the line begun
  // Where each line holds its count, the boundaries between values, in
  // order, are an LF every `expected` of them: `every` has bit j for the
  // j-th such boundary of a line's first, shifted to where the line begun
  // stands. A division by `expected` is a product with its reciprocal,
  // exact for the small counts here.
  const bool patterned = Marker::HasPext && expected >= 1 && expected <= Block;
  uint64_t every = 0;
  for (int j = 0; patterned && j < Block; j += expected) every |= uint64_t{1} << j;
  const uint64_t reciprocal = patterned ? (uint64_t{1} << 32) / static_cast<uint64_t>(expected) + 1 : 0;
  // A block's last comma needs the character after the block, and the
  // block's characters moved up over those dropped need a block's room more.
  for (; end - reinterpret_cast<const char*>(s) > 2 * Block; s += Block) {
    Marks m;
    marker.template Mark<DecimalComma>(s, w, m);
    // The spaces before each line's first value, in runs from its start: an
    // addition at the first of each run carries through it.
    const uint64_t first_spaces = m.spaces & (m.line_feeds << 1 | uint64_t{after_lf});
    const uint64_t leading = m.spaces & ~(m.spaces + first_spaces);
    // A CR that an LF follows in the block ends its line with the LF; any
    // other, a lone CR or one whose LF is in the next block, is a fault.
    const uint64_t cr_lf = m.crs & m.line_feeds >> 1;
    const uint64_t line_ends = cr_lf | (m.line_feeds & ~(cr_lf << 1));  // where each line's end begins
    const uint64_t boundaries = m.separators | m.line_feeds | leading;
    const uint64_t before_boundary = boundaries << 1 | uint64_t{after_boundary};
    uint64_t faults = m.others | (m.spaces & ~leading) | (m.crs & ~cr_lf) | (m.separators & before_boundary) |
                      (line_ends & (m.separators << 1 | uint64_t{after_separator}));
    if constexpr (DecimalComma) {
      if (m.commas != 0) {
        const uint64_t before_digit = m.digits << 1 | uint64_t{after_digit};
        const uint64_t after_digits = m.digits >> 1 | uint64_t{IsDigit(s[Block])} << 63;
        faults |= m.commas & (before_boundary | ~before_digit | ~after_digits);
        faults |= SecondCommas(m, comma_in_cell);
      } else if (boundaries != 0) {
        comma_in_cell = false;
      }
    }
    const uint64_t drops = leading | cr_lf;
    char* const block_end = drops != 0 ? marker.Without(w, drops) : w + Block;
    if constexpr (Marker::HasPext) {
      const uint64_t between = m.separators | m.line_feeds;
      const int count = std::popcount(between);
      if (faults == 0 && patterned && separators < expected &&
          Marker::Pext(m.line_feeds, between) == (every << (expected - 1 - separators) & Below(count))) {
        if (m.line_feeds != 0) {
          const int next = 64 - std::countl_zero(m.line_feeds);
          taken = reinterpret_cast<const char*>(s) + next;
          taken_out = w + next - std::popcount(drops & Below(next));
          taken_lines += static_cast<uint64_t>(std::popcount(m.line_feeds));
        }
        const uint64_t stood = static_cast<uint64_t>(separators + count);
        separators = static_cast<int>(stood - (stood * reciprocal >> 32) * static_cast<uint64_t>(expected));
        w = block_end;
        after_boundary = Last(boundaries);
        after_separator = Last(m.separators);
        after_lf = Last(m.line_feeds | leading);
        after_digit = Last(m.digits);
        continue;
      }
    }
    // The lines that end before the first fault, each with its count of
    // values: a line's bit of its LF, and the separators below it. A line
    // of nothing but the spaces it begins with is empty.
    const uint64_t after_start = (m.line_feeds | leading) << 1 | uint64_t{after_lf};
    const uint64_t empty_lines = m.line_feeds & (after_start | (cr_lf & after_start) << 1);
    uint64_t uncounted = m.separators;
    uint64_t last_end = 0;
    bool miscounted = false;
    for (uint64_t ends = m.line_feeds & ((faults & -faults) - 1); ends != 0; ends &= ends - 1) {
      const uint64_t end_bit = ends & -ends;
      const uint64_t line = uncounted & (end_bit - 1);
      uncounted ^= line;
      separators += std::popcount(line);
      const bool empty = (empty_lines & end_bit) != 0;
      if (!empty && separators + 1 != expected) {
        miscounted = true;
        break;
      }
      ++taken_lines;
      separators = 0;
      last_end = end_bit;
    }
    if (last_end != 0) {
      const int next = std::countr_zero(last_end) + 1;
      taken = reinterpret_cast<const char*>(s) + next;
      taken_out = w + next - std::popcount(drops & Below(next));
    }
    if (faults != 0 || miscounted) break;
    separators += std::popcount(uncounted);
    w = block_end;
    after_boundary = Last(boundaries);
    after_separator = Last(m.separators);
    after_lf = Last(m.line_feeds | leading);
    after_digit = Last(m.digits);
  }
  lines += taken_lines;
  out = taken_out;
  return taken;
}

template <class Marker>
inline const char* RunBy(const char* s, const char* end, const RunRule& rule, char*& out, uint64_t& lines) {
  return rule.decimal_comma ? Run<Marker, true>(s, end, rule, out, lines) : Run<Marker, false>(s, end, rule, out, lines);
}

// The run with every call in it inlined, for AVX2, pext and the count of
// bits in one instruction: a callee built for a feature the run lacks
// (Pext's BMI2) would stay a call in every block.
[[gnu::target("avx2,bmi2,popcnt"), gnu::flatten]] const char* RunByAvx2(const char* s, const char* end, const RunRule& rule,
                                                                   char*& out, uint64_t& lines) {
  return RunBy<Avx2Block>(s, end, rule, out, lines);
}

[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt"), gnu::flatten]] const char* RunByAvx512(
    const char* s, const char* end, const RunRule& rule, char*& out, uint64_t& lines) {
  return RunBy<Avx512Block>(s, end, rule, out, lines);
}

// Set as the program starts, maybe before the processor's features are read.
// Both wide runs take their line counts by pext (BMI2), which a virtual
// processor may lack beside AVX2; the AVX-512 run is built for all that the
// AVX2 one is.
const bool HasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                                                __builtin_cpu_supports("bmi2"));
const bool HasAvx512 = HasAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                       __builtin_cpu_supports("avx512vbmi2");

constexpr TableLineKernel AllKernels[] = {TableLineKernel::Cells, TableLineKernel::Scalar, TableLineKernel::Sse2,
                                          TableLineKernel::Avx2, TableLineKernel::Avx512};

}  // namespace

std::span<const TableLineKernel> TableLineKernels() {
  return {AllKernels, HasAvx512 ? 5u : HasAvx2 ? 4u : 3u};
}

TableLineKernel WidestTableLineKernel() { return TableLineKernels().back(); }

const char* RewriteRun(TableLineKernel kernel, const char* s, const char* end, const RunRule& rule, char*& out,
                       uint64_t& lines) {
  switch (kernel) {
    case TableLineKernel::Sse2:
      return RunBy<Sse2Block>(s, end, rule, out, lines);
    case TableLineKernel::Avx512:
      if (HasAvx512) return RunByAvx512(s, end, rule, out, lines);
      [[fallthrough]];
    case TableLineKernel::Avx2:
      if (HasAvx2) return RunByAvx2(s, end, rule, out, lines);
      return RunBy<Sse2Block>(s, end, rule, out, lines);
    default:
      return s;
  }
}

}  // namespace engine
