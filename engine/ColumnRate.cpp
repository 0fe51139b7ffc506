#include "engine/ColumnRate.h"

#include <cmath>
#include <limits>

#include "engine/WavBytes.h"

namespace engine {

ColumnRate::Bounds ColumnRate::FittingRates(double time) const {
  // Frame i fits rate R when |(t - first) * R - i| <= 1/2: R lies within
  // [(i - 1/2) / d, (i + 1/2) / d]. A time that does not grow fits none.
  const uint64_t index = frames_;
  const long double d = static_cast<long double>(time) - first_;
  Bounds bounds{std::numeric_limits<int64_t>::max(), 0};
  if (d > 0) {
    const long double low = std::ceil((index - 0.5L) / d);
    const long double high = std::floor((index + 0.5L) / d);
    // Rates beyond what a header holds all count as one more than the largest.
    bounds.least = static_cast<int64_t>(std::fmin(low, MaxSampleRate + 1.0L));
    bounds.greatest = static_cast<int64_t>(std::fmin(high, MaxSampleRate + 1.0L));
  }
  return bounds;
}

void ColumnRate::Narrow(const Bounds& bounds, bool rises, bool falls, double time, uint64_t line) {
  if (rises) rises_.push_back({bounds.least, frames_, line, time});
  if (falls) falls_.push_back({bounds.greatest, frames_, line, time});
  open_ = rises_.back().bound <= falls_.back().bound;
  least_within_ = static_cast<double>(rises_.back().bound) * (1 - 1e-12);
  greatest_within_ = static_cast<double>(falls_.back().bound) * (1 + 1e-12);
}

bool ColumnRate::Tell(int32_t& rate, RateNotTold& refused) const {
  refused = {};
  refused.lines = frames_;
  refused.first = first_;
  refused.last = last_;
  if (frames_ < 2) {
    refused.why = RateNotTold::OneLine;
    return false;
  }
  const double span = last_ - first_;
  if (!(span > 0)) {
    refused.why = RateNotTold::NotGrowing;
    return false;
  }
  const double suggested = static_cast<double>(frames_ - 1) / span;
  refused.suggested = suggested;
  const double nearest = std::nearbyint(suggested);
  refused.rate = nearest;
  if (nearest > MaxSampleRate) {
    refused.why = RateNotTold::AboveLargest;
    return false;
  }
  if (!(nearest >= 1)) {
    refused.why = RateNotTold::NoWholeRate;
    return false;
  }
  // The first line that misses the rate: where the least fitting rate first
  // rose above it, or the greatest first fell below it, whichever came first.
  const auto whole = static_cast<int64_t>(nearest);
  const Narrowing* missed = nullptr;
  for (const Narrowing& rise : rises_) {
    if (rise.bound > whole) {
      missed = &rise;
      break;
    }
  }
  for (const Narrowing& fall : falls_) {
    if (fall.bound < whole) {
      if (missed == nullptr || fall.index < missed->index) missed = &fall;
      break;
    }
  }
  if (missed != nullptr) {
    refused.why = RateNotTold::OffItsPlace;
    refused.line = missed->line;
    refused.time = missed->time;
    refused.place = first_ + static_cast<double>(missed->index) / nearest;
    return false;
  }
  rate = static_cast<int32_t>(whole);
  return true;
}

}  // namespace engine
