// "wav to ascii" on several cores: full chunks of sample data turned into their
// frame lines on worker threads, each chunk into a buffer of its own, handed
// back in chunk order. A full chunk's lines depend only on its bytes, its index
// and the format, since its first time is computed afresh from the index; so
// the workers touch no file, no pending error and no view. Reading, writing and
// everything the run shows stay with the run's own thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/FrameLines.h"

namespace engine {

// The worker threads of one run, and a fixed ring of slots for the chunks in
// flight: each slot a copy of one chunk's bytes and the buffer of its lines.
// Used by the run's own thread only; chunks go in in order and come out in the
// same order.
class ChunkFormatter {
 public:
  // Starts up to `workers` threads (fewer if the system refuses more; see
  // Workers) with `slots` slots, at least 2.
  ChunkFormatter(const SampleLayout& layout, int workers, int slots);
  ~ChunkFormatter();
  ChunkFormatter(const ChunkFormatter&) = delete;
  ChunkFormatter& operator=(const ChunkFormatter&) = delete;

  int Workers() const { return static_cast<int>(threads_.size()); }
  // A free slot for Submit.
  bool HasRoom() const { return held_ < slots_.size(); }
  // A copy of chunk `index`'s 32768 bytes goes to the workers.
  void Submit(int32_t index, const uint8_t* bytes);

  struct Lines {
    std::string_view text;
    double end_time;
  };
  // The lines of the oldest chunk submitted and not yet released, once they
  // are done; they stay valid until ReleaseOldest.
  Lines WaitForOldest();
  void ReleaseOldest();

  // Lets every worker finish the chunk in its hands and joins them all;
  // chunks not yet begun are dropped. The destructor does it too.
  void Stop();

 private:
  struct Slot {
    int32_t index = 0;
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<char[]> text;
    size_t length = 0;
    double end_time = 0;
    bool done = false;  // guarded by mutex_
  };

  void Work();

  const SampleLayout layout_;
  std::vector<Slot> slots_;
  // The run's thread alone: the oldest slot in use and how many are in use.
  size_t oldest_ = 0;
  size_t held_ = 0;

  std::mutex mutex_;
  std::condition_variable work_to_do_;
  std::condition_variable chunk_done_;
  size_t next_job_ = 0;  // slot of the next chunk a worker takes
  size_t queued_ = 0;    // chunks submitted and not yet taken
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
