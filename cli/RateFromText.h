// --rate from-text: the rate that the first column of a text tells, read with
// the converter's own reader.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

enum class RateOutcome {
  Told,        // `rate` holds it
  CannotTell,  // `why` says why, in one line, and which --rate to give
  Unreadable,  // the text cannot be opened or read: the conversion will say so
};

// One over the difference between the first values of the first two lines,
// rounded to a whole number; accepted when the difference lies within one part
// in a million of that rate's period and the rate is from 1 to 2^30 - 1.
RateOutcome RateFromText(const std::string& path, int32_t& rate, std::string& why);

}  // namespace cli
