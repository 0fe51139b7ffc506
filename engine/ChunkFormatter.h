// "wav to ascii" on several cores: full chunks of sample data turned into their
// frame lines on worker threads, each chunk into a buffer of its own, handed
// back in chunk order. A full chunk's lines depend only on its bytes, its index
// and the format, since its first time is computed afresh from the index; so
// the workers touch no file, no pending error and no view. Reading, writing and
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

// The worker threads of one run over a ring of chunk slots: each slot a copy
// of one chunk's bytes and the buffer of its lines. Used by the run's own
// thread only; chunks go in in order and come out in the same order.
class ChunkFormatter {
 public:
  // Starts up to `workers` threads (fewer if the system refuses more; see
  // Workers) with `slots` slots, at least 2.
  ChunkFormatter(const SampleLayout& layout, int workers, int slots);

  int Workers() const { return ring_.Workers(); }
  // A free slot for Submit.
  bool HasRoom() const { return ring_.HasRoom(); }
  // A copy of chunk `index`'s 32768 bytes goes to the workers.
  void Submit(int32_t index, const uint8_t* bytes);

  struct Lines {
    std::string_view text;
    double end_time;
  };
  // The lines of the oldest chunk submitted and not yet released, once they
  // are done; they stay valid until ReleaseOldest.
  Lines WaitForOldest();
  void ReleaseOldest() { ring_.ReleaseOldest(); }

  // Lets every worker finish the chunk in its hands and joins them all;
  // chunks not yet begun are dropped. The destructor does it too.
  void Stop() { ring_.Stop(); }

 private:
  struct Slot {
    int32_t index = 0;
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
