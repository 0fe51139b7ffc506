// The workers' search for short frames over 64 KiB pieces of text as the two
// writers write it: Tolvane's time field and numpy's %.14E, with values of
// every width and sign, so that the branches meet what real text gives them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchTexts.h"
#include "engine/text/FrameReader.h"

namespace {

using namespace engine;

// A 64 KiB piece of the lines bench::SampleLines makes.
std::string Piece(const char* time_format, const char* separator, const char* line_end) {
  std::string text = bench::SampleLines(5000, time_format, separator, line_end);
  text.resize(64 * 1024);
  return text;
}

void FindFrames(benchmark::State& state, const std::string& text, bool first_column, bool integers) {
  const FrameForm form{.channels = 2, .first_column_set_aside = first_column, .integers = integers};
  const ShortFrameFinder find = ShortFrameFinderFor(form);
  FoundFrames found;
  const std::vector<ShortFrame>& frames = found.frames;
  for (auto _ : state) {
    find(reinterpret_cast<const unsigned char*>(text.data()), text.size(), form, found);
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["frames"] = static_cast<double>(frames.size());
}

void BM_FindFrames_OwnText_Integer(benchmark::State& state) {
  FindFrames(state, Piece(" %.14E", "\t", "\r\n"), true, true);
}
BENCHMARK(BM_FindFrames_OwnText_Integer);

void BM_FindFrames_NumpyText_Integer(benchmark::State& state) {
  FindFrames(state, Piece("%.14E", " ", "\n"), true, true);
}
BENCHMARK(BM_FindFrames_NumpyText_Integer);

void BM_FindFrames_OwnText_Float(benchmark::State& state) {
  FindFrames(state, Piece(" %.14E", "\t", "\r\n"), true, false);
}
BENCHMARK(BM_FindFrames_OwnText_Float);

void BM_FindFrames_ValuesOnly_Integer(benchmark::State& state) {
  FindFrames(state, Piece("", "\t", "\n"), false, true);
}
BENCHMARK(BM_FindFrames_ValuesOnly_Integer);

// One line over and over: the branches always go the same way.
void BM_FindFrames_SameLine_Integer(benchmark::State& state) {
  std::string text;
  while (text.size() < 64 * 1024) text += " 2.26757369614512E-0005\t-12345\t678\r\n";
  text.resize(64 * 1024);
  FindFrames(state, text, true, true);
}
BENCHMARK(BM_FindFrames_SameLine_Integer);

}  // namespace
