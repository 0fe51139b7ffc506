// The rate that the first column of a text tells (tolvane-cli --rate from-text).
// Each line's time must lie within half a frame period, or within half a unit
// of its last written digit, whichever is larger, of its place: the first time
// plus its index over the rate. The whole rates that every line allows form a
// range; of those, a common rate is taken, else the one nearest the column's
// steps over its span. Told in the one pass of the conversion: the times are
// noted as they are read and the rate is known at the end.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/Failure.h"

namespace engine {

// The rates a recorder or a sound card commonly runs at, which a column
// rounded to few digits is most likely to have been written at.
inline constexpr int32_t CommonRates[] = {8000,  11025, 16000, 22050,  24000,  32000,
                                          44100, 48000, 88200, 96000, 176400, 192000};

struct ColumnRate {
  // The time of the next frame; a way to the unit of its last written digit
  // (0 where it is not known) and to its physical line, each asked only where
  // the line narrows the range (see Narrowings): a run's lines are counted
  // where they are asked for.
  template <typename Unit, typename Line>
  void Note(double time, Unit unit, Line line) {
    if (frames_ == 0) {
      first_ = time;
      first_line_ = line();
    } else if (open_ && !SurelyNarrowsNothing(time)) {
      const Bounds bounds = FittingRates(time, unit());
      const bool rises = rises_.empty() || bounds.least > rises_.back().bound;
      const bool falls = falls_.empty() || bounds.greatest < falls_.back().bound;
      if (rises || falls) Narrow(bounds, rises, falls, time, line());
    }
    last_ = time;
    ++frames_;
  }

  // The times noted: the lines of the column.
  uint64_t Lines() const { return frames_; }
  // The physical line of the first of them.
  uint64_t FirstLine() const { return first_line_; }

  // The lines kept so far, where the least allowed rate rose or the greatest fell.
  size_t Narrowings() const { return rises_.size() + falls_.size(); }

  // After the last frame: true with the rate in `rate`, else false with why
  // in `refused`.
  bool Tell(int32_t& rate, RateNotTold& refused) const;

 private:
  // A line that narrows the range of whole rates that every line so far allows.
  struct Narrowing {
    int64_t bound;  // the least (or greatest) whole rate that it and every line before allow
    uint64_t index;
    uint64_t line;
    double time;
  };

  // A first look in doubles, with a margin far above their rounding: most
  // times lie well inside the range so far by the half period alone, which
  // a written digit's unit only widens, and those need none of the extended
  // arithmetic below.
  bool SurelyNarrowsNothing(double time) const {
    const double d = time - first_;
    const double index = static_cast<double>(frames_);
    return d > 0 && index - 0.5 <= least_within_ * d && index + 0.5 >= greatest_within_ * d;
  }
  // The least and greatest whole rates that the next frame's time allows.
  struct Bounds {
    int64_t least;
    int64_t greatest;
  };
  Bounds FittingRates(double time, double unit) const;
  void Narrow(const Bounds& bounds, bool rises, bool falls, double time, uint64_t line);

  uint64_t frames_ = 0;
  uint64_t first_line_ = 0;
  double first_ = 0;
  double last_ = 0;
  // Each time the least allowed rate rises, and the greatest falls. Once the
  // range is empty, noting stops: `emptied` is the line that emptied it, and
  // the range before it is the bounds before its own.
  std::vector<Narrowing> rises_;
  std::vector<Narrowing> falls_;
  bool open_ = true;
  Narrowing emptied_{};  // its bound: the greatest rate it allows
  int64_t least_before_ = 0;
  int64_t greatest_before_ = 0;
  // The last bounds kept, less and more a margin, for SurelyNarrowsNothing;
  // none until both are kept.
  double least_within_ = 0;
  double greatest_within_ = std::numeric_limits<double>::infinity();
};

}  // namespace engine
