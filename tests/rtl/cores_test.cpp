// The cores the process may run on are those its CPU affinity allows, which
// taskset and a container's cpuset narrow, not all the machine has.
#include <gtest/gtest.h>

#include <sched.h>

#include "rtl/ThreadPriority.h"

namespace {

TEST(CoresTest, CountedFromTheAffinityAsNarrowed) {
  cpu_set_t saved;
  CPU_ZERO(&saved);
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  for (const int cores : {1, 2}) {
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = first, set = 0; cpu < CPU_SETSIZE && set < cores; ++cpu) {
      if (CPU_ISSET(cpu, &saved)) {
        CPU_SET(cpu, &narrowed);
        ++set;
      }
    }
    if (CPU_COUNT(&narrowed) < cores) continue;  // a machine of one core
    ASSERT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    EXPECT_EQ(rtl::CoresToRunOn(), cores);
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(rtl::CoresToRunOn(), CPU_COUNT(&saved));
}

}  // namespace
