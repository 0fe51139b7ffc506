/*
 * Counts down the calls of each operation and makes a chosen one fail with a given code.
 */
#include "rtl/FaultInjection.h"

#include <array>

namespace rtl::faults {
namespace {

struct Plan {
  int remaining = 0;  // calls to let through before failing; 0 = no plan
  int32_t code = 0;
};

std::array<Plan, static_cast<int>(Op::Count_)> plans;

}  // namespace

void FailNth(Op op, int nth, int32_t code) {
  plans[static_cast<int>(op)] = Plan{nth, code};
}

void Reset() { plans = {}; }

bool ShouldFail(Op op, int32_t& code) {
  Plan& plan = plans[static_cast<int>(op)];
  if (plan.remaining == 0) return false;
  // With nth 3, two calls pass and the third fails; the plan is then spent.
  if (--plan.remaining > 0) return false;
  code = plan.code;
  return true;
}

}  // namespace rtl::faults
