// Counting line ends: every buffer of text passes here once, so the count has
// a kernel for each width of vector the processor offers, and the tests run
// each of them against the plain one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rtl {

// Line ends among `count` characters at `p`: every CR, and every LF that no CR
// comes right before; `after_cr` carries a CR at the end over to what follows.
// Counted by the widest kernel the processor has.
uint64_t CountLineEnds(const unsigned char* p, size_t count, bool& after_cr);

// The kernels, from the plain one to the widest: Scalar a character at a time,
// Sse2 16 at a time, Avx2 32 at a time and the rest as Sse2 does.
enum class LineEndKernel { Scalar, Sse2, Avx2 };

// The kernels this processor runs, Scalar first.
std::span<const LineEndKernel> LineEndKernels();

// CountLineEnds by the kernel given, one of LineEndKernels().
uint64_t CountLineEndsBy(LineEndKernel kernel, const unsigned char* p, size_t count, bool& after_cr);

}  // namespace rtl
