// The cost of one time field (the shortcut against the exact steps)
// and of one whole frame line, the inner loop of "wav to ascii". On a machine
// shared with other work, the fastest of several repetitions says most:
//   build/bench/tolvane_bench --benchmark_filter='TimeField|FrameLine' --benchmark_repetitions=20
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "engine/ConverterState.h"
#include "engine/FrameLines.h"
#include "engine/TimeField.h"

namespace {

// With repetitions, each of these reports its fastest one too.
double Fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

// Frame times as a 44100 Hz conversion makes them: a chunk's worth from second
// 13 on, where most lines of a minute's file lie (seconds 10 to 60).
std::vector<double> FrameTimes() {
  std::vector<double> times(8192);
  double time = 70 * 8192.0 / 44100;
  for (double& t : times) {
    t = time;
    time += 1.0 / 44100;
  }
  return times;
}

// Fields of a whole minute at 44100 Hz, every 7th frame: all the scalings and
// exponents that a minute's file meets, from 2.3e-5 s on.
std::vector<double> MinuteTimes() {
  std::vector<double> times;
  for (int frame = 1; frame < 60 * 44100; frame += 7) times.push_back(frame / 44100.0);
  return times;
}

// Fields one after another through a buffer of the text output's size, as a
// conversion writes them (a field in a fixed place would show or hide the cost
// of stores that cross a cache line, depending on where it lies).
void RunTimeField(benchmark::State& state, char* (*put)(double, char*), const std::vector<double>& times) {
  std::vector<char> buffer(rtl::TextFile::DefaultBufferSize);
  char* out = buffer.data();
  char* const last = buffer.data() + buffer.size() - engine::TimeFieldLength;
  size_t i = 0;
  for (auto _ : state) {
    out = put(times[i], out);
    if (++i == times.size()) i = 0;
    if (out > last) out = buffer.data();
    benchmark::ClobberMemory();
  }
}

void BM_TimeField(benchmark::State& state, std::vector<double> (*make)()) {
  RunTimeField(state, engine::PutTimeField, make());
}
void BM_TimeFieldExact(benchmark::State& state, std::vector<double> (*make)()) {
  RunTimeField(state, engine::PutTimeFieldExact, make());
}
BENCHMARK_CAPTURE(BM_TimeField, chunk, FrameTimes)->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_TimeFieldExact, chunk, FrameTimes)->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_TimeField, minute, MinuteTimes)->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_TimeFieldExact, minute, MinuteTimes)->ComputeStatistics("min", Fastest);

// The same through the string-returning form the tests use.
void BM_FormatTimeField(benchmark::State& state) {
  const auto times = FrameTimes();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(engine::FormatTimeField(times[i++ & 8191]));
}
BENCHMARK(BM_FormatTimeField)->ComputeStatistics("min", Fastest);

// Sample values as noise gives them, every width and sign: a chunk's worth
// and one more.
std::vector<int16_t> Samples() {
  std::vector<int16_t> samples(8193);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 2654435761u >> 7);
  return samples;
}

// Stereo lines formatted one after another into a buffer of their own, as a
// worker would.
void BM_PutFrameLineStereo(benchmark::State& state) {
  const auto times = FrameTimes();
  const auto samples = Samples();
  std::vector<char> buffer(rtl::TextFile::DefaultBufferSize);
  char* out = buffer.data();
  char* const last = buffer.data() + buffer.size() - engine::FrameLineRoom;
  size_t i = 0;
  for (auto _ : state) {
    out = engine::PutFrameLine(times[i & 8191], samples[i & 8191], samples[(i & 8191) + 1], 2, out);
    if (out > last) out = buffer.data();
    benchmark::ClobberMemory();
    ++i;
  }
}
BENCHMARK(BM_PutFrameLineStereo)->ComputeStatistics("min", Fastest);

// Parts of chunks as a worker formats them: the last part of chunk 70 of a
// minute's file (second 13 on), per line: noise samples of every width into
// one buffer.
void BM_PutPartLines(benchmark::State& state, int channels, int bits,
                     engine::SampleCoding coding = engine::SampleCoding::Pcm) {
  const int frame_bytes = channels * bits / 8;
  const engine::SampleLayout layout{channels, bits, 44100, static_cast<int>(engine::ChunkSize) / frame_bytes, coding};
  const int part = engine::PartsPerChunk(layout) - 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(engine::FramesOfPart(layout)) * engine::FrameBytes(layout));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  if (coding == engine::SampleCoding::Float) {  // sound, not the NaNs and huge values of noise bytes
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const auto bits32 = std::bit_cast<uint32_t>(static_cast<float>(std::sin(0.01 * static_cast<double>(i))));
      std::memcpy(&bytes[i], &bits32, 4);
    }
  }
  std::vector<char> text(engine::FullPartTextSize(layout) + engine::LineRoom(layout));
  for (auto _ : state) {
    double end_time;
    benchmark::DoNotOptimize(engine::PutPartLines(layout, 70, part, engine::FramesOfPart(layout), bytes.data(),
                                                          text.data(), end_time));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * engine::FramesOfPart(layout));
}
BENCHMARK_CAPTURE(BM_PutPartLines, stereo16, 2, 16)->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_PutPartLines, mono8, 1, 8)->ComputeStatistics("min", Fastest);
// The native paths beside stereo16: 24-bit and 32-bit float stereo.
BENCHMARK_CAPTURE(BM_PutPartLines, stereo24, 2, 24)->ComputeStatistics("min", Fastest);
BENCHMARK_CAPTURE(BM_PutPartLines, stereo_float, 2, 32, engine::SampleCoding::Float)
    ->ComputeStatistics("min", Fastest);

// A whole stereo line into the text output, which goes to /dev/null through its
// buffer.
void BM_WriteFrameLineStereo(benchmark::State& state) {
  const auto times = FrameTimes();
  const auto samples = Samples();
  auto& file = engine::ConverterState.SampleTextFile;
  file.Assign("/dev/null");
  file.Create();
  size_t i = 0;
  for (auto _ : state) {
    engine::WriteFrameLine(times[i & 8191], samples[i & 8191], samples[(i & 8191) + 1], 2);
    ++i;
  }
  file.Close();
  if (engine::TakeIoError() != 0) state.SkipWithError("the text output failed");
}
BENCHMARK(BM_WriteFrameLineStereo)->ComputeStatistics("min", Fastest);

}  // namespace
