// Threads and the cores they run on: how many cores the process may use, and
// a thread's claim on one against the other threads of its process.
#pragma once

namespace rtl {

// The cores this process may run on: those its CPU affinity allows, which
// taskset or a container's cpuset may narrow to fewer than the machine has;
// the machine's count where the affinity cannot be read. At least 1.
int CoresToRunOn();

// The calling thread stands behind the other threads of the process for a
// core: where the cores are all taken, they run first and it takes what is
// left. On Linux, where a thread has a nice value of its own, its nice value
// goes 10 up. A refusal leaves it where it stood.
void LowerThisThreadsPriority();

}  // namespace rtl
