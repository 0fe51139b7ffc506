// What each tier of the text reader buys: the frames of 10 s of stereo text
// (Tolvane's and numpy's) read through the plain path alone, through a frame
// at once falling back to it, and through the run's own door with workers
// finding frames ahead; each also with the first column's time kept, as a
// rate told by the text reads it. A tier that no longer pays shows here as
// a row no faster than the one below it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTexts.h"
#include "engine/ColumnRate.h"
#include "engine/text/FrameReader.h"
#include "engine/text/FrameSource.h"
#include "engine/text/TokenReader.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace {

using namespace engine;

constexpr int Frames = 441000;

const bench::TempText& OwnText() {
  static const bench::TempText text(bench::SampleLines(Frames, " %.14E", "\t", "\r\n"));
  return text;
}
const bench::TempText& NumpysText() {
  static const bench::TempText text(bench::SampleLines(Frames, "%.14E", " ", "\n"));
  return text;
}

enum class Tier { PlainPath, FrameAtOnce, FrameSource };

// Every frame of the text through `tier`, opened afresh each iteration.
void ReadFrames(benchmark::State& state, const bench::TempText& text, Tier tier, bool time_kept, int threads = 1) {
  const FrameForm form{2, true, true, time_kept};
  rtl::TextFile file;
  file.Assign(text.path());
  int64_t frames = 0;
  for (auto _ : state) {
    file.OpenForReading();
    ColumnRate rate;
    FrameNotes notes;
    notes.rate = time_kept ? &rate : nullptr;
    TokenReader tokens(file);
    FrameReader reader(file, form);
    FrameSource source(file, text.path(), form, threads, &rate);
    int32_t values[2] = {0, 0};
    for (;;) {
      bool read = true;
      switch (tier) {
        case Tier::PlainPath:
          read = !tokens.ReadFrameByTokens(form, values, notes);
          break;
        case Tier::FrameAtOnce:
          if (!reader.Read(values)) read = !tokens.ReadFrameByTokens(form, values, notes);
          break;
        case Tier::FrameSource:
          read = source.ReadFrame(values);
          break;
      }
      if (!read) {
        state.SkipWithError("a frame did not read");
        break;
      }
      benchmark::DoNotOptimize(values[0] + values[1]);
      ++frames;
      if (tier == Tier::FrameSource ? source.AtEndOfText() : tokens.AtEndOfText()) break;
    }
    file.Close();
    rtl::TakeIoError();
  }
  state.SetItemsProcessed(frames);
}

void BM_Tiers_OwnText_PlainPath(benchmark::State& state) { ReadFrames(state, OwnText(), Tier::PlainPath, false); }
void BM_Tiers_OwnText_FrameAtOnce(benchmark::State& state) { ReadFrames(state, OwnText(), Tier::FrameAtOnce, false); }
void BM_Tiers_OwnText_FramesFoundAhead(benchmark::State& state) {
  ReadFrames(state, OwnText(), Tier::FrameSource, false, 4);
}
void BM_Tiers_NumpysText_PlainPath(benchmark::State& state) { ReadFrames(state, NumpysText(), Tier::PlainPath, false); }
void BM_Tiers_NumpysText_FrameAtOnce(benchmark::State& state) {
  ReadFrames(state, NumpysText(), Tier::FrameAtOnce, false);
}
void BM_Tiers_NumpysText_FramesFoundAhead(benchmark::State& state) {
  ReadFrames(state, NumpysText(), Tier::FrameSource, false, 4);
}
// The time kept, as --rate from-text reads it: through the run's door, which
// notes it, on one thread and with workers.
void BM_Tiers_OwnText_PlainPath_TimeKept(benchmark::State& state) {
  ReadFrames(state, OwnText(), Tier::PlainPath, true);
}
void BM_Tiers_OwnText_FrameAtOnce_TimeKept(benchmark::State& state) {
  ReadFrames(state, OwnText(), Tier::FrameSource, true, 1);
}
void BM_Tiers_OwnText_FramesFoundAhead_TimeKept(benchmark::State& state) {
  ReadFrames(state, OwnText(), Tier::FrameSource, true, 4);
}

BENCHMARK(BM_Tiers_OwnText_PlainPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_OwnText_FrameAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_OwnText_FramesFoundAhead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_NumpysText_PlainPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_NumpysText_FrameAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_NumpysText_FramesFoundAhead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_OwnText_PlainPath_TimeKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_OwnText_FrameAtOnce_TimeKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiers_OwnText_FramesFoundAhead_TimeKept)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
