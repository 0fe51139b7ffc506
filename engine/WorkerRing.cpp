// The worker threads and the ordered hand-over of their slots.
#include "engine/WorkerRing.h"

#include <chrono>
#include <system_error>
#include <utility>

#include <immintrin.h>

#include "rtl/ThreadPriority.h"

namespace engine {

namespace {

// How long a worker out of work looks for more before it sleeps. A job comes
// every few tens of microseconds while the run goes on, and waking a worker
// that sleeps costs the run's thread a system call each time: on a machine of
// many cores, whose workers are often out of work, those calls took a third
// of its time. Where the ring's threads outnumber the cores, a looker gives
// its core up between looks (SpinsForWork) and still takes a job unwoken:
// with 4 threads on one core a run took 8% less time so than with the lookers
// asleep, with 8 threads on two cores 29% less.
constexpr auto LookTime = std::chrono::microseconds(100);

}  // namespace

WorkerRing::WorkerRing(int workers, int slots, std::function<void(size_t slot)> work, Standing standing)
    : slots_(static_cast<size_t>(slots < 2 ? 2 : slots)),
      work_(std::move(work)),
      spins_(SpinsForWork(workers, rtl::CoresToRunOn())),
      done_(slots_, 0) {
  threads_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back(&WorkerRing::Work, this, standing);
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
}

WorkerRing::~WorkerRing() { Stop(); }

void WorkerRing::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_to_do_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void WorkerRing::Submit() {
  const size_t slot = NextFree();
  ++held_;
  bool wake;
  {
    std::lock_guard lock(mutex_);
    done_[slot] = 0;
    ++queued_;
    // A worker that looks for work takes it unwoken.
    wake = sleeping_ > 0 && queued_ > static_cast<size_t>(looking_);
  }
  if (wake) work_to_do_.notify_one();
}

size_t WorkerRing::WaitForOldest() {
  std::unique_lock lock(mutex_);
  // Rather than wait, the run's thread does the jobs that no worker has begun,
  // in order, the oldest first if it is among them.
  while (done_[oldest_] == 0 && queued_ > 0) {
    const size_t slot = TakeJob();
    lock.unlock();
    work_(slot);
    lock.lock();
    done_[slot] = 1;
  }
  slot_done_.wait(lock, [&] { return done_[oldest_] != 0; });
  return oldest_;
}

size_t WorkerRing::TakeJob() {
  const size_t slot = next_job_;
  next_job_ = (next_job_ + 1) % slots_;
  --queued_;
  return slot;
}

void WorkerRing::ReleaseOldest() {
  oldest_ = (oldest_ + 1) % slots_;
  --held_;
}

void WorkerRing::Work(Standing standing) {
  if (standing == Standing::Behind) rtl::LowerThisThreadsPriority();
  for (;;) {
    size_t slot;
    {
      std::unique_lock lock(mutex_);
      if (!LookForWork(lock)) {
        ++sleeping_;
        work_to_do_.wait(lock, [&] { return HasJob(); });
        --sleeping_;
      }
      if (stopping_) return;
      slot = TakeJob();
    }
    work_(slot);
    {
      std::lock_guard lock(mutex_);
      done_[slot] = 1;
    }
    // Only the run's thread waits for this.
    slot_done_.notify_one();
  }
}

bool WorkerRing::LookForWork(std::unique_lock<std::mutex>& lock) {
  if (HasJob()) return true;
  const auto until = std::chrono::steady_clock::now() + LookTime;
  const auto looking = [&] { return !HasJob() && std::chrono::steady_clock::now() < until; };
  ++looking_;
  // Another looker may take the job first: then this one looks on.
  while (looking()) {
    lock.unlock();
    while (looking()) {
      if (spins_) {
        for (int i = 0; i < 16; ++i) _mm_pause();
      } else {
        std::this_thread::yield();
      }
    }
    lock.lock();
  }
  --looking_;
  return HasJob();
}

}  // namespace engine
