// Work done on several cores and handed back in order: a fixed ring of slots,
// each job filled in by the run's own thread, worked on by whichever thread
// begins it first (a worker, or the run's thread rather than wait), and taken
// back by the run's thread in the order it went in.
// The ring holds no data of its own: its owner keeps one slot of data per
// index and says, in `work`, what a worker does with slot i. The workers touch
// only their slot: no file, no pending error, no view.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerRing {
 public:
  // How the workers stand to the run's thread for a core. Behind: where the
  // cores are all taken, the run's thread goes first and the workers take
  // what is left (rtl::LowerThisThreadsPriority); for runs whose every result
  // waits on the run's own thread.
  enum class Standing { Alike, Behind };

  // Starts up to `workers` threads (fewer if the system refuses more; the
  // owner copes with none) over `slots` slots, at least 2.
  WorkerRing(int workers, int slots, std::function<void(size_t slot)> work, Standing standing = Standing::Alike);
  ~WorkerRing();
  WorkerRing(const WorkerRing&) = delete;
  WorkerRing& operator=(const WorkerRing&) = delete;

  int Workers() const { return static_cast<int>(threads_.size()); }
  size_t Slots() const { return slots_; }

  // Whether a worker that looks for work spins on its core, rather than give
  // the core up between looks, with `workers` workers on a process that may
  // run on `cores` cores: only where each of them and the run's own thread
  // may have a core to itself. Where they may not, a spinning worker holds
  // the core that the thread it waits for needs.
  static bool SpinsForWork(int workers, int cores) { return workers < cores; }

  // Used by the run's thread only. A free slot, to be filled and submitted.
  bool HasRoom() const { return held_ < slots_; }
  // Slots submitted and not yet released.
  size_t Held() const { return held_; }
  size_t NextFree() const { return (oldest_ + held_) % slots_; }
  // The oldest slot held, whether or not its work is done.
  size_t Oldest() const { return oldest_; }
  // The slot NextFree gave goes to the workers.
  void Submit();
  // The oldest slot submitted and not yet released, once its work is done;
  // the owner may read it until ReleaseOldest. While it waits, the run's
  // thread does the jobs that no worker has begun.
  size_t WaitForOldest();
  void ReleaseOldest();

  // Lets every worker finish the slot in its hands and joins them all; slots
  // not yet begun are dropped. The destructor does it too.
  void Stop();

 private:
  void Work(Standing standing);
  // Looks, without the lock, until there is a job or a stop, or for LookTime,
  // spinning or giving up the core between looks (spins_): true when there is
  // one or the other. The lock is held on the way in and out.
  bool LookForWork(std::unique_lock<std::mutex>& lock);
  // A job waits to begin, or the workers are to stop. Read without mutex_ by a
  // worker that looks for work.
  bool HasJob() const { return stopping_ || queued_ > 0; }
  // The next job to begin, taken off the queue; under mutex_.
  size_t TakeJob();

  const size_t slots_;
  const std::function<void(size_t)> work_;
  const bool spins_;  // SpinsForWork, for the workers asked and the cores at the start
  // The run's thread alone: the oldest slot in use and how many are in use.
  size_t oldest_ = 0;
  size_t held_ = 0;

  std::mutex mutex_;
  std::condition_variable work_to_do_;
  std::condition_variable slot_done_;
  std::vector<char> done_;  // per slot, guarded by mutex_
  size_t next_job_ = 0;     // slot of the next job a worker takes
  // Both written under mutex_, and read without it by HasJob.
  std::atomic<size_t> queued_ = 0;  // slots submitted and not yet taken
  std::atomic<bool> stopping_ = false;
  int looking_ = 0;   // workers looking for work, under mutex_
  int sleeping_ = 0;  // workers asleep until there is, under mutex_
  std::vector<std::thread> threads_;
};

}  // namespace engine
