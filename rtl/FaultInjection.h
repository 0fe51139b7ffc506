// Test hook: makes the Nth system call of a kind fail with a chosen code, so that
// every "Disk error" path can be driven without a broken disk.
#pragma once

#include <cstdint>

namespace rtl::faults {

enum class Op { Open, Read, Write, Seek, Truncate, Close, Count_ };

// The nth call of op from now on (1 = the next one) fails with errno `code`.
// A write that fails this way has written nothing.
void FailNth(Op op, int nth, int32_t code);

// Forgets every planned failure.
void Reset();

// Called by the file layer before each system call: true (and the code) when
// this call is to fail.
bool ShouldFail(Op op, int32_t& code);

}  // namespace rtl::faults
