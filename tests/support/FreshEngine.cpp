/*
 * Discards the pending I/O error last, so that one noted during the other resets goes too.
 */
#include "tests/support/FreshEngine.h"

#include "engine/ConverterState.h"
#include "rtl/FaultInjection.h"

namespace testing_support {

void ResetConverterState() {
  engine::ConverterState.Reset();
  engine::RunSettings = {};
  rtl::faults::Reset();
  engine::TakeIoError();
}

}  // namespace testing_support
