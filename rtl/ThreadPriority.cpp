#include "rtl/ThreadPriority.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace rtl {

int CoresToRunOn() {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void LowerThisThreadsPriority() {
#ifdef __linux__
  // nice() gives -1 for a refusal, and for a nice value of -1 as well.
  const int saved = errno;
  if (::nice(10) == -1) errno = saved;
#endif
}

}  // namespace rtl
