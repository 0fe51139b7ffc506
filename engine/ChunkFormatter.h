// "wav to ascii" on several cores: the parts of full chunks of sample data
// turned into their frame lines on worker threads, each part into a buffer of
// its own, handed back in order. A part's lines depend only on its bytes, its
// chunk's index, its place in the chunk and the format, since the chunk's first
// time is computed afresh from the index and the part's from that; so the
// workers touch no file, no pending error and no view. Reading, writing and
// everything the run shows stay with the run's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/FrameLines.h"
#include "engine/WorkerRing.h"

namespace engine {

// The worker threads of one run over a ring of slots: each slot a copy of one
// part's bytes and the buffer of its lines. Used by the run's own thread only;
// parts go in in order and come out in the same order.
class ChunkFormatter {
 public:
  // Starts up to `workers` threads (fewer if the system refuses more; see
  // Workers) with `slots` slots, at least 2.
  ChunkFormatter(const SampleLayout& layout, int workers, int slots);

  int Workers() const { return ring_.Workers(); }
  // A free slot for Submit.
  bool HasRoom() const { return ring_.HasRoom(); }
  // A copy of the bytes of `frames` frames of part `part` of chunk `index`
  // (see PutPartLines), which are at `bytes`, goes to the workers.
  void Submit(int32_t index, int part, int frames, const uint8_t* bytes);

  struct Lines {
    std::string_view text;
    double end_time;
  };
  // The lines of the oldest part submitted and not yet released, once they
  // are done; they stay valid until ReleaseOldest.
  Lines WaitForOldest();
  void ReleaseOldest() { ring_.ReleaseOldest(); }

  // Lets every worker finish the part in its hands and joins them all;
  // parts not yet begun are dropped. The destructor does it too.
  void Stop() { ring_.Stop(); }

 private:
  struct Slot {
    int32_t index = 0;
    int part = 0;
    int frames = 0;
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<char[]> text;
    size_t length = 0;
    double end_time = 0;
  };

  void Format(Slot& slot) const;

  const SampleLayout layout_;
  std::vector<Slot> slots_;
  WorkerRing ring_;  // last: its workers use the slots
};

}  // namespace engine
