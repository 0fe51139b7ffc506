// "ascii (integer) to wav" and "ascii (floating point) to wav".
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane {

// One whole run each, from the opening to the closing sequence.
void ConvertIntTextToWav();
void ConvertFloatTextToWav();

// The largest output file a run may make, in bytes. The header's RIFF size
// (file size - 8) and data size (file size - 44) are 32-bit fields; keeping the
// file itself within 2^32 - 1 bytes keeps both, and a reader's "RIFF size + 8",
// exact. A frame that would pass it ends the run with "Too many samples for one
// WAV file". Tests lower it.
extern int64_t MaxWavFileSize;
constexpr int64_t DefaultMaxWavFileSize = 0xFFFFFFFF;

// Bytes of frames the output collects before they go to the file (rounded down
// to whole frames, at least one). Tests lower it to reach a failing flush in the
// middle of a run.
extern size_t WavOutputBufferSize;
constexpr size_t DefaultWavOutputBufferSize = 1 << 20;

}  // namespace tolvane
