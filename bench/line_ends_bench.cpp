// The line-end count of a 64 KiB buffer of text as "wav to ascii" writes it,
// by each kernel the processor has, so that a wider kernel that no longer
// pays shows as a number.
#include <benchmark/benchmark.h>

#include <string>

#include "rtl/LineEnds.h"

namespace {

std::string Buffer() {
  std::string text;
  for (int frame = 0; text.size() < 64 * 1024; ++frame) {
    text += " 2.26757369614512E-0005\t" + std::to_string(frame * 37 % 30000 - 15000) + "\t-" +
            std::to_string(frame % 9) + "\r\n";
  }
  text.resize(64 * 1024);
  return text;
}

void CountLineEnds(benchmark::State& state, rtl::LineEndKernel kernel) {
  const std::string text = Buffer();
  for (const rtl::LineEndKernel available : rtl::LineEndKernels()) {
    if (available != kernel) continue;
    for (auto _ : state) {
      bool after_cr = false;
      benchmark::DoNotOptimize(rtl::CountLineEndsBy(
          kernel, reinterpret_cast<const unsigned char*>(text.data()), text.size(), after_cr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    return;
  }
  state.SkipWithError("the processor lacks this kernel");
}

BENCHMARK_CAPTURE(CountLineEnds, scalar, rtl::LineEndKernel::Scalar);
BENCHMARK_CAPTURE(CountLineEnds, sse2, rtl::LineEndKernel::Sse2);
BENCHMARK_CAPTURE(CountLineEnds, avx2, rtl::LineEndKernel::Avx2);

}  // namespace
