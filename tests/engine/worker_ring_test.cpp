// The ring that hands jobs to worker threads and takes them back in order:
// each job is done once, by a worker or, when none has begun it, by the run's
// own thread, and every slot comes back in the order it went in.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/RunSettings.h"
#include "engine/WorkerRing.h"
#include "rtl/ThreadPriority.h"

namespace {

// The calling thread, and the threads it starts, may run on the first `cores`
// cores that it may run on now, until the end of the scope; `narrowed` is false
// where it has fewer.
class NarrowedCores {
 public:
  explicit NarrowedCores(int cores) {
    CPU_ZERO(&saved_);
    if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0, set = 0; cpu < CPU_SETSIZE && set < cores; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &narrowed);
        ++set;
      }
    }
    narrowed_ = CPU_COUNT(&narrowed) == cores && ::sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
  }
  ~NarrowedCores() {
    if (narrowed_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  NarrowedCores(const NarrowedCores&) = delete;
  NarrowedCores& operator=(const NarrowedCores&) = delete;
  bool narrowed() const { return narrowed_; }

 private:
  cpu_set_t saved_;
  bool narrowed_ = false;
};

// Jobs of uneven length, so that workers finish out of order and the run's
// thread sometimes finds the oldest job not yet begun.
void ExpectEveryJobDoneOnceInOrder(int workers) {
  for (const int slots : {2, 3, 8}) {
    SCOPED_TRACE("workers " + std::to_string(workers) + ", slots " + std::to_string(slots));
    std::vector<int> job(static_cast<size_t>(slots), -1);
    std::vector<int> result(static_cast<size_t>(slots), -1);
    std::vector<int> done_by_run(static_cast<size_t>(slots), 0);
    const std::thread::id run_thread = std::this_thread::get_id();
    engine::WorkerRing ring(workers, slots, [&](size_t slot) {
      if (job[slot] % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
      result[slot] = job[slot] * 10;
      if (std::this_thread::get_id() == run_thread) ++done_by_run[slot];
    });
    constexpr int Jobs = 200;
    int submitted = 0;
    int taken = 0;
    while (taken < Jobs) {
      while (submitted < Jobs && ring.HasRoom()) {
        const size_t slot = ring.NextFree();
        job[slot] = submitted++;
        result[slot] = -1;
        ring.Submit();
      }
      const size_t slot = ring.WaitForOldest();
      EXPECT_EQ(job[slot], taken);
      EXPECT_EQ(result[slot], taken * 10);
      ring.ReleaseOldest();
      ++taken;
    }
    // With no worker, every job is the run's own.
    if (workers == 0) {
      for (const int count : done_by_run) EXPECT_GT(count, 0);
    }
  }
}

TEST(WorkerRingTest, EveryJobIsDoneOnceAndComesBackInOrder) {
  for (const int workers : {0, 1, 2, 5}) ExpectEveryJobDoneOnceInOrder(workers);
}

// Where the workers and the run's thread outnumber the cores, a worker that
// looks for work gives its core up between looks: the jobs still come back,
// each done once, in order.
TEST(WorkerRingTest, EveryJobComesBackInOrderOnOneCore) {
  NarrowedCores one(1);
  ASSERT_TRUE(one.narrowed());
  for (const int workers : {1, 3}) ExpectEveryJobDoneOnceInOrder(workers);
}

// A worker spins for work only where it and every other worker and the run's
// own thread may each have a core: never on one core, and n workers on n + 1
// cores or more.
TEST(WorkerRingTest, WorkersSpinOnlyWhereEachThreadHasACore) {
  struct Case {
    const char* name;
    int workers;
    int cores;
    bool spins;
  };
  const Case cases[] = {
      {"one worker, one core", 1, 1, false},
      {"three workers, one core", 3, 1, false},
      {"one worker, two cores", 1, 2, true},
      {"two workers, two cores", 2, 2, false},
      {"three workers, four cores", 3, 4, true},
      {"four workers, four cores", 4, 4, false},
      {"four workers, fifteen cores", 4, 15, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::WorkerRing::SpinsForWork(c.workers, c.cores), c.spins) << c.name;
  }
}

// On one core the default is the run's own thread alone, so no ring starts a
// worker for it; on more, one thread a core, up to four.
TEST(WorkerRingTest, TheDefaultThreadsAreOnePerCoreAndOneOnOneCore) {
  for (const int cores : {1, 2, 3}) {
    NarrowedCores narrowed(cores);
    if (!narrowed.narrowed()) continue;  // a machine of fewer cores
    EXPECT_EQ(engine::DefaultFormatThreads(), cores) << cores << " cores";
  }
  EXPECT_EQ(engine::DefaultFormatThreads(), std::min(rtl::CoresToRunOn(), 4));
}

// A job submitted reaches a worker whether the workers are still looking for
// work, spinning or giving up their core, or have gone to sleep, without the
// run's thread waiting for it.
TEST(WorkerRingTest, AJobReachesAWorkerThatLooksOrSleeps) {
  for (const int cores : {0, 1}) {  // 0: as many as the process may run on
    std::optional<NarrowedCores> narrowed;
    if (cores > 0) narrowed.emplace(cores);
    ASSERT_TRUE(cores == 0 || narrowed->narrowed());
    for (const auto idle : {std::chrono::microseconds(0), std::chrono::microseconds(5000)}) {
      for (const int workers : {1, 3}) {
        SCOPED_TRACE("cores " + std::to_string(cores) + ", idle " + std::to_string(idle.count()) + " us, workers " +
                     std::to_string(workers));
        const std::thread::id run_thread = std::this_thread::get_id();
        std::atomic<int> by_workers{0};
        engine::WorkerRing ring(workers, 2, [&](size_t) {
          if (std::this_thread::get_id() != run_thread) by_workers.fetch_add(1, std::memory_order_release);
        });
        for (int job = 1; job <= 2; ++job) {
          std::this_thread::sleep_for(idle);
          ring.Submit();
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (by_workers.load(std::memory_order_acquire) < job && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
          }
          ASSERT_EQ(by_workers.load(std::memory_order_acquire), job);
          ring.WaitForOldest();
          ring.ReleaseOldest();
        }
      }
    }
  }
}

// Workers behind the run's thread are nicer than it by 10, and it keeps its
// own standing; workers alike stand as it does.
TEST(WorkerRingTest, WorkersBehindTheRunAreNicer) {
  const int run_nice = ::getpriority(PRIO_PROCESS, 0);
  for (const auto standing : {engine::WorkerRing::Standing::Alike, engine::WorkerRing::Standing::Behind}) {
    const bool behind = standing == engine::WorkerRing::Standing::Behind;
    SCOPED_TRACE(behind ? "behind" : "alike");
    std::vector<int> seen(4, -100);
    std::atomic<int> done{0};
    engine::WorkerRing ring(2, 4, [&](size_t slot) {
      seen[slot] = ::getpriority(PRIO_PROCESS, 0);
      done.fetch_add(1, std::memory_order_release);
    }, standing);
    for (int i = 0; i < 4; ++i) ring.Submit();
    // Left to the workers: the run's thread takes no job while it does not wait.
    while (done.load(std::memory_order_acquire) < 4) std::this_thread::yield();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(seen[ring.WaitForOldest()], behind ? std::min(run_nice + 10, 19) : run_nice);
      ring.ReleaseOldest();
    }
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), run_nice);
  }
}

}  // namespace
