// The rate that the first column of a text tells (tolvane-cli --rate from-text):
// the number of steps over the span of the whole column, rounded, taken when
// every line's time lies within half a frame period of its place, the first
// time plus its index over the rate. Told in the one pass of the conversion:
// the times are noted as they are read and the rate is known at the end.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/Failure.h"

namespace engine {

struct ColumnRate {
  // The time of the next frame, and a way to its physical line, asked only
  // where the line narrows the rates that fit (see Narrowings): a run's
  // lines are counted where they are asked for.
  template <typename Line>
  void Note(double time, Line line) {
    if (frames_ == 0) {
      first_ = time;
    } else if (open_ && !SurelyNarrowsNothing(time)) {
      const Bounds bounds = FittingRates(time);
      const bool rises = rises_.empty() || bounds.least > rises_.back().bound;
      const bool falls = falls_.empty() || bounds.greatest < falls_.back().bound;
      if (rises || falls) Narrow(bounds, rises, falls, time, line());
    }
    last_ = time;
    ++frames_;
  }

  // The lines kept so far, where the least fitting rate rose or the greatest fell.
  size_t Narrowings() const { return rises_.size() + falls_.size(); }

  // After the last frame: true with the rate in `rate`, else false with why
  // in `refused`.
  bool Tell(int32_t& rate, RateNotTold& refused) const;

 private:
  // A line whose time narrows the whole rates that fit every line so far.
  struct Narrowing {
    int64_t bound;  // the least (or greatest) whole rate that fits it and every line before
    uint64_t index;
    uint64_t line;
    double time;
  };

  // A first look in doubles, with a margin far above their rounding: most
  // times lie well inside what the rates that fit so far allow, and those
  // need none of the extended arithmetic below.
  bool SurelyNarrowsNothing(double time) const {
    const double d = time - first_;
    const double index = static_cast<double>(frames_);
    return d > 0 && index - 0.5 <= least_within_ * d && index + 0.5 >= greatest_within_ * d;
  }
  // The least and greatest whole rates that the next frame's time fits.
  struct Bounds {
    int64_t least;
    int64_t greatest;
  };
  Bounds FittingRates(double time) const;
  void Narrow(const Bounds& bounds, bool rises, bool falls, double time, uint64_t line);

  uint64_t frames_ = 0;
  double first_ = 0;
  double last_ = 0;
  // Each time the least fitting rate rises, and the greatest falls. Once none
  // fits, a later line cannot be the first that misses any rate: noting stops.
  std::vector<Narrowing> rises_;
  std::vector<Narrowing> falls_;
  bool open_ = true;
  // The last bounds kept, less and more a margin, for SurelyNarrowsNothing;
  // none until both are kept.
  double least_within_ = 0;
  double greatest_within_ = std::numeric_limits<double>::infinity();
};

}  // namespace engine
