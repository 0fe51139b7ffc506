// A thread's claim on a core against the other threads of its process.
#pragma once

namespace rtl {

// The calling thread stands behind the other threads of the process for a
// core: where the cores are all taken, they run first and it takes what is
// left. On Linux, where a thread has a nice value of its own, its nice value
// goes 10 up. A refusal leaves it where it stood.
void LowerThisThreadsPriority();

}  // namespace rtl
