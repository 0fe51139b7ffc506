// The common lines of a table past its first line of values, many at a time:
// in a table separated by commas, semicolons or tabs, most lines hold only
// digits, signs, points, exponents, their separators and an LF or CR LF, and each of
// them is rewritten by a byte map (a separator a tab, a decimal comma a
// point). A vector kernel looks at 64 characters at once, maps them, and
// checks in its marks what the one-line shortcut of RewriteLines checks
// (TableText.cpp): no character that a cell's rule would pass over, unquote or
// refuse, no lone CR, no empty cell, no trailing separator, one decimal comma
// at most in a cell between two digits, and the count of values; spaces
// before a line's first value and the CR of a CR LF are dropped, as the
// cells' rule drops them. It stops before
// the first line it cannot tell so, which goes to the shortcut and then to the
// cells' rule, so a run gives what they give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

// The ways RewriteLines reads a line of values past the first, from the
// plain one to the widest: Cells each line by the cells' rule; Scalar the
// shortcut a character at a time, then the cells' rule; Sse2 runs of lines
// 16 characters at a time, then as Scalar; Avx2 the same 32 at a time;
// Avx512 64 at a time. Each gives the same text; the tests hold every kernel
// to Cells.
enum class TableLineKernel { Cells, Scalar, Sse2, Avx2, Avx512 };

// The kernels this processor runs, Cells first; the last is the widest.
std::span<const TableLineKernel> TableLineKernels();
TableLineKernel WidestTableLineKernel();

// How the lines of a run are told.
struct RunRule {
  char separator;      // ',', ';' or '\t'
  bool decimal_comma;  // a comma between digits is a decimal point (never with ',' as the separator)
  int expected;        // values on each line
};

// The lines from `s` on (`s` at a line's start) that the kernel (Sse2, Avx2
// or Avx512) takes, rewritten at `out` on, which is left after them; gives where
// the next line begins, `s` if none is taken, and counts the lines taken in
// `lines`. Characters near `end` are left to the others. `out` may be
// written up to as far past its start as `end` is past `s`.
const char* RewriteRun(TableLineKernel kernel, const char* s, const char* end, const RunRule& rule, char*& out,
                       uint64_t& lines);

}  // namespace engine
