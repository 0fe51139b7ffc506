// What every fuzz target shares: a temporary folder of its own, the form on a
// fresh headless backend, RUN pressed as a user presses it, and the checks that
// hold after every run whatever the input was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The engine's shared state as at program start, then the form created on a
// fresh headless backend. With `program_folder` set the remembered-folders file
// is used there; without it the file is never touched.
void StartForm(const std::string& program_folder = "");

struct RunResult {
  std::vector<std::string> messages;
};

// Starts a fresh form, picks mode, the check box and both files through the
// dialogs, presses RUN, and checks that the window is idle again: both files
// closed, no error pending, the progress bar hidden, RUN shown and disabled,
// normal cursors, and at most one message. `text_buffer` is the size of the
// text file's buffer: a small one makes every token, line end and character 26
// meet a refill somewhere, and must change nothing of the result.
RunResult Run(int mode, const std::string& input, const std::string& output, bool ignore_first_column,
              size_t text_buffer = DefaultTextBuffer);

// Checks a WAV file written by a text mode: 44 + k whole frames of `channels`
// 16-bit samples (k >= 1), and a header that matches its size, the channel
// count and the rate of the frequency box. Returns the channel count found.
int CheckWrittenWav(const Bytes& wav, int32_t rate);

}  // namespace fuzzing
