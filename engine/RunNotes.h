// What a run that succeeded noticed and a user may want to know: facts made
// where they are found, handed to the view at the end, and put into words by
// Explain. They change nothing of the output.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Sample values outside -32768..32767, which the output keeps as their low 16
// bits (with tolvane-cli --native --bits 24 or 32, outside that width). A
// count per block of frames; blocks merge in their order.
struct Wraps {
  uint64_t count = 0;
  int64_t first = 0;        // the first such value
  uint64_t first_line = 0;  // its physical line, from 1
  int bits = 16;            // the width they wrapped to

  static bool Outside(int32_t value) { return static_cast<uint32_t>(value) + 32768u > 65535u; }

  // A value outside, found on `line` (asked only for the first).
  template <typename Line>
  void Note(int64_t value, Line line) {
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

// Physical lines whose count of values differs from line 1's (empty lines
// have none and are not counted): how many, and the first with its count.
struct LineCounts {
  uint64_t count = 0;
  uint64_t first_line = 0;
  int first_values = 0;

  // A line of `values`, found on `line` (asked only for the first).
  template <typename Line>
  void Note(int values, Line line) {
    if (count++ == 0) {
      first_line = line();
      first_values = values;
    }
  }

  bool operator==(const LineCounts&) const = default;
};

// The first column, not set aside, as its first lines show it: values that
// start near 0 and rise by an even step, as times do. Its first two values
// as written.
struct TimeLikeColumn {
  bool noticed = false;
  std::string first;
  std::string second;

  bool operator==(const TimeLikeColumn&) const = default;
};

// The first column set aside, as its first lines show it: the first line
// whose value does not rise above the one before.
struct FirstColumnFall {
  bool noticed = false;
  uint64_t line = 0;
  double value = 0;
  double before = 0;

  bool operator==(const FirstColumnFall&) const = default;
};

// The reals of "ascii (floating point) to wav": whether every one lay within
// -1..1 with at least one not whole, as on a +-1 scale.
struct UnitScale {
  bool within = true;     // every value so far within -1..1
  bool fraction = false;  // one of them not a whole number

  void Note(double value) {
    if (!(value >= -1 && value <= 1)) within = false;
    else if (value != static_cast<double>(static_cast<int>(value))) fraction = true;
  }
  bool Noticed() const { return within && fraction; }

  bool operator==(const UnitScale&) const = default;
};

// The rate the first column told (tolvane-cli --rate from-text), and the
// lines that told it.
struct ToldRate {
  int32_t rate = 0;  // 0: none was told
  uint64_t lines = 0;  // of the column
  std::string path;
  uint64_t first_line = 1;  // physical: a table's header rows and comments before it are counted

  bool operator==(const ToldRate&) const = default;
};

struct RunNotes {
  ToldRate told;
  Wraps wraps;
  Wraps clips;  // with values clipped to -32768..32767 instead
  LineOneValues line_one;
  LineCounts line_counts;
  TimeLikeColumn time_like;
  FirstColumnFall first_column_fall;
  UnitScale unit_scale;

  bool operator==(const RunNotes&) const = default;
};

}  // namespace engine
