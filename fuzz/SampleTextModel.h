// A small model of how a text mode reads its input: line 1 and its column
// count, then the frames. Written apart from the reader on purpose: a model
// that shared its code would agree with any fault of it. Where the outcome
// hangs on the reader's extended-precision arithmetic, the model says it cannot
// tell instead of guessing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ByteFiles.h"

namespace fuzzing {

// Line 1 judged: the column count, or 0 with the message.
int ModelFirstLine(const testing_support::Bytes& text, bool ignore_first_column, std::string& message);

struct ModelRun {
  bool known = false;    // false: the model cannot tell how the run ends
  std::string message;   // empty for a success
  // Every sample written, in order; an empty one is written but its value is
  // not modelled (a real whose rounding the model does not follow).
  std::vector<std::optional<int16_t>> samples;
};

// The frame loop after line 1 was accepted with `columns` columns.
ModelRun ModelFrames(const testing_support::Bytes& text, int mode, bool ignore_first_column, int columns);

}  // namespace fuzzing
