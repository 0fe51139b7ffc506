// What a run that succeeded noticed and a user may want to know: facts made
// where they are found, handed to the view at the end, and put into words by
// Explain. They change nothing of the output.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Sample values outside -32768..32767, which the output keeps as their low 16
// bits. A count per block of frames; blocks merge in their order.
struct Wraps {
  uint64_t count = 0;
  int32_t first = 0;        // the first such value
  uint64_t first_line = 0;  // its physical line, from 1

  static bool Outside(int32_t value) { return static_cast<uint32_t>(value) + 32768u > 65535u; }

  // A value outside, found on `line` (asked only for the first).
  template <typename Line>
  void Note(int32_t value, Line line) {
    if (count++ == 0) {
      first = value;
      first_line = line();
    }
  }

  void Merge(const Wraps& later) {
    if (count == 0) {
      first = later.first;
      first_line = later.first_line;
    }
    count += later.count;
  }

  bool operator==(const Wraps&) const = default;
};

// Line 1 of a text: how many values it has, and how many of them the run uses
// (the first column set aside, and one or two channels).
struct LineOneValues {
  int values = 0;
  int channels = 0;
  bool first_column_set_aside = false;

  int Unused() const {
    const int used = channels + (first_column_set_aside ? 1 : 0);
    return values > used ? values - used : 0;
  }

  bool operator==(const LineOneValues&) const = default;
};

struct RunNotes {
  Wraps wraps;
  LineOneValues line_one;

  bool operator==(const RunNotes&) const = default;
};

}  // namespace engine
