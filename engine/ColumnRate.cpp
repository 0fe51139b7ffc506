#include "engine/ColumnRate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/WavBytes.h"

namespace engine {

ColumnRate::Bounds ColumnRate::FittingRates(double time, double unit) const {
  // Frame i lies within half a period of its place at rate R when
  // |d R - i| <= 1/2, d being its time less the first: R within
  // [(i - 1/2) / d, (i + 1/2) / d]. Within half a unit u of it when
  // |d - i / R| <= u / 2: R within [i / (d + u/2), i / (d - u/2)], without an
  // upper end when d - u/2 <= 0. Both ranges hold i / d: together, one range.
  const long double index = static_cast<long double>(frames_);
  const long double d = static_cast<long double>(time) - first_;
  // A decimal that lies half a unit off exactly still lies within it: a
  // margin far above the doubles' rounding keeps it so.
  const long double half_unit = static_cast<long double>(unit) / 2 * (1 + 1e-9L);
  constexpr long double Unbounded = std::numeric_limits<long double>::infinity();
  long double low = Unbounded;
  long double high = -Unbounded;
  if (d > 0) {
    low = (index - 0.5L) / d;
    high = (index + 0.5L) / d;
  }
  if (d + half_unit > 0 && half_unit > 0) {
    low = std::fmin(low, index / (d + half_unit));
    high = std::fmax(high, d - half_unit > 0 ? index / (d - half_unit) : Unbounded);
  }
  // Rates beyond what a header holds all count as one more than the largest;
  // a time that fits no rate gives an empty range.
  const long double beyond = MaxSampleRate + 1.0L;
  Bounds bounds{std::numeric_limits<int64_t>::max(), 0};
  if (low <= high) {
    bounds.least = static_cast<int64_t>(std::fmin(std::ceil(low), beyond));
    bounds.greatest = static_cast<int64_t>(std::fmin(std::floor(high), beyond));
  }
  return bounds;
}

void ColumnRate::Narrow(const Bounds& bounds, bool rises, bool falls, double time, uint64_t line) {
  const int64_t least = rises_.empty() ? 1 : rises_.back().bound;
  const int64_t greatest = falls_.empty() ? MaxSampleRate + 1 : falls_.back().bound;
  if (rises) rises_.push_back({bounds.least, frames_, line, time});
  if (falls) falls_.push_back({bounds.greatest, frames_, line, time});
  open_ = rises_.back().bound <= falls_.back().bound;
  if (!open_) {
    emptied_ = {bounds.greatest, frames_, line, time};
    least_before_ = least;
    greatest_before_ = greatest;
  }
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
  refused.rate = std::nearbyint(suggested);
  if (!open_ && emptied_.bound < 1) {
    refused.why = RateNotTold::NoWholeRate;  // a line that allows rates below 1 Hz only
    return false;
  }
  if (!open_) {
    refused.why = RateNotTold::OffItsPlace;
    refused.line = emptied_.line;
    refused.time = emptied_.time;
    refused.least = least_before_;
    refused.greatest = greatest_before_;
    return false;
  }
  const int64_t least = std::max<int64_t>(rises_.back().bound, 1);
  const int64_t greatest = std::min<int64_t>(falls_.back().bound, MaxSampleRate);
  // A column whose steps tell a rate above the largest is not taken at the
  // largest, though its lines may allow it: no header holds its own rate.
  if (least > MaxSampleRate || refused.rate > MaxSampleRate) {
    refused.why = RateNotTold::AboveLargest;
    return false;
  }
  if (greatest < least) {
    refused.why = RateNotTold::NoWholeRate;
    return false;
  }
  // A common rate the range holds, the nearest the steps over the span where
  // it holds more; else the whole rate in it nearest them.
  int64_t chosen = 0;
  for (const int32_t common : CommonRates) {
    if (common < least || common > greatest) continue;
    if (chosen == 0 || std::fabs(common - suggested) < std::fabs(static_cast<double>(chosen) - suggested)) {
      chosen = common;
    }
  }
  if (chosen == 0) chosen = std::clamp(static_cast<int64_t>(std::fmin(refused.rate, MaxSampleRate + 1.0)), least, greatest);
  rate = static_cast<int32_t>(chosen);
  return true;
}

}  // namespace engine
