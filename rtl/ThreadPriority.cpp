#include "rtl/ThreadPriority.h"

#include <unistd.h>

#include <cerrno>

namespace rtl {

void LowerThisThreadsPriority() {
#ifdef __linux__
  // nice() gives -1 for a refusal, and for a nice value of -1 as well.
  const int saved = errno;
  if (::nice(10) == -1) errno = saved;
#endif
}

}  // namespace rtl
