// What the conversion targets share: a temporary folder of their own, a run
// started on the engine as the window starts one, seen through a view of our
// own, and the checks that hold after every run whatever the input was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ConversionMode.h"
#include "engine/Failure.h"
#include "rtl/TextFile.h"
#include "tests/support/ByteFiles.h"

namespace fuzzing {

using testing_support::Bytes;

constexpr size_t DefaultTextBuffer = rtl::TextFile::DefaultBufferSize;

// A small text buffer size picked by the input itself, so that a crash replays.
size_t SmallTextBuffer(const uint8_t* data, size_t size);

// A path in this process's temporary folder, which goes when the process exits.
std::string WorkPath(const std::string& name);

// Gone if it is there.
void Remove(const std::string& path);

// Stops the process with a report unless `ok`: libFuzzer keeps the input.
void Require(bool ok, const char* what, const std::string& detail = "");

struct RunResult {
  std::vector<std::string> messages;
  // Why the run failed, as the view was handed it with its one message; no
  // detail when no message was shown.
  engine::Failure failure;
};

// A run as RUN starts one in the window: the engine as at program start, both
// files chosen, the check box as given, the frequency box at 44100. Checks
// that it ends idle (both files closed, no error pending, the view opened and
// closed once), shows at most one message, and that a message comes with the
// facts of why and those facts put into words. `text_buffer` is the size of
// the text file's buffer: a small one makes every token, line end and
// character 26 meet a refill somewhere, and must change nothing of the result.
// `parse_threads` is the text modes' RunSettings.ParseThreads: 1, the default,
// reads every frame on the run's thread.
RunResult Run(engine::ConversionMode mode, const std::string& input, const std::string& output,
              bool ignore_first_column, size_t text_buffer = DefaultTextBuffer, int parse_threads = 1);

// Checks a WAV file written by a text mode: 44 + k whole frames of `channels`
// 16-bit samples (k >= 1), and a header that matches its size, the channel
// count and the rate of the frequency box. Returns the channel count found.
int CheckWrittenWav(const Bytes& wav, int32_t rate);

// The message, or "none", for a report.
std::string MessageOf(const RunResult& run);

}  // namespace fuzzing
