// The worker threads and the ordered hand-over of their slots.
#include "engine/WorkerRing.h"

#include <system_error>
#include <utility>

#include "rtl/ThreadPriority.h"

namespace engine {

WorkerRing::WorkerRing(int workers, int slots, std::function<void(size_t slot)> work, Standing standing)
    : slots_(static_cast<size_t>(slots < 2 ? 2 : slots)), work_(std::move(work)), done_(slots_, 0) {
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
  {
    std::lock_guard lock(mutex_);
    done_[slot] = 0;
    ++queued_;
  }
  work_to_do_.notify_one();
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
      work_to_do_.wait(lock, [&] { return stopping_ || queued_ > 0; });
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

}  // namespace engine
