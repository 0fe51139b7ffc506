// The cost of one time field and of one whole frame line, the inner loop of
// "wav to ascii".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/SampleText.h"

namespace {

// Frame times as a 44100 Hz conversion makes them, a chunk's worth.
std::vector<double> FrameTimes() {
  std::vector<double> times(8192);
  double time = 3 * 8192.0 / 44100;
  for (double& t : times) {
    t = time;
    time += 1.0 / 44100;
  }
  return times;
}

void BM_PutTimeField(benchmark::State& state) {
  const auto times = FrameTimes();
  char field[tolvane::TimeFieldLength];
  size_t i = 0;
  for (auto _ : state) {
    tolvane::PutTimeField(times[i++ & 8191], field);
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutTimeField);

// The same through the string-returning form the tests use.
void BM_FormatTimeField(benchmark::State& state) {
  const auto times = FrameTimes();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tolvane::FormatTimeField(times[i++ & 8191]));
}
BENCHMARK(BM_FormatTimeField);

// Fields of small times (a few microseconds to a second): two scaling steps.
void BM_PutTimeFieldSmall(benchmark::State& state) {
  char field[tolvane::TimeFieldLength];
  double time = 1e-5;
  for (auto _ : state) {
    tolvane::PutTimeField(time, field);
    time += 1.0 / 48000;
    if (time > 1) time = 1e-5;
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutTimeFieldSmall);

// A whole stereo line into the text output, which goes to /dev/null through its
// buffer.
void BM_WriteFrameLineStereo(benchmark::State& state) {
  const auto times = FrameTimes();
  auto& file = tolvane::ConverterState.SampleTextFile;
  file.Assign("/dev/null");
  file.Create();
  size_t i = 0;
  for (auto _ : state) {
    const auto value = static_cast<int16_t>(i * 2654435761u);
    tolvane::WriteFrameLine(times[i & 8191], value, static_cast<int16_t>(-value), 2);
    ++i;
  }
  file.Close();
  if (tolvane::TakeIoError() != 0) state.SkipWithError("the text output failed");
}
BENCHMARK(BM_WriteFrameLineStereo);

}  // namespace
