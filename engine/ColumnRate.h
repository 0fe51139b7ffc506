// The rate that the first column of a text tells (tolvane-cli --rate from-text):
// the number of steps over the span of the whole column, rounded, taken when
// every line's time lies within half a frame period of its place, the first
// time plus its index over the rate. Told in the one pass of the conversion:
// the times are noted as they are read and the rate is known at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Failure.h"

namespace engine {

struct ColumnRate {
  // The time of the next frame, and a way to its physical line (asked only
  // when the line has to be kept).
  template <typename Line>
  void Note(double time, Line line) {
    if (frames_ == 0) {
      first_ = time;
      first_line_ = line();
    } else if (open_) {
      NoteLater(time, line());
    }
    last_ = time;
    ++frames_;
  }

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

  void NoteLater(double time, uint64_t line);

  uint64_t frames_ = 0;
  double first_ = 0;
  uint64_t first_line_ = 0;
  double last_ = 0;
  // Each time the least fitting rate rises, and the greatest falls. Once none
  // fits, a later line cannot be the first that misses any rate: noting stops.
  std::vector<Narrowing> rises_;
  std::vector<Narrowing> falls_;
  bool open_ = true;
};

}  // namespace engine
