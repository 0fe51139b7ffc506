// PCM WAV headers: the strict reader of "wav to ascii" inputs and the 44-byte
// header of every 16-bit file the text modes write.
#pragma once

#include <array>
#include <cstdint>

#include "engine/WavBytes.h"
#include "rtl/IoError.h"

namespace engine {

// Bytes 0-15 before the RIFF size is filled in.
extern const std::array<uint8_t, 16> HeaderLeadTemplate;
// Bytes 16-43; bytes 6 and 8 to 17 of it are always overwritten.
extern const std::array<uint8_t, 28> HeaderTailTemplate;

// Reads and checks the header of WavFile, just opened. Accepted (true): the
// channels, bits, rate and data size are in ConverterState, the file stands at
// the first sample byte, no error pending. Rejected (false): the message has been
// shown with what was refused, the file is closed, no error pending.
bool ReadWavHeader();

// Bytes 16-43 of the header for `channels` (1 or 2) at `rate`, 1 to 2^30 - 1
// (so that the stereo byte rate fits its 32 bits).
void FillHeaderBuffer(std::array<uint8_t, 28>& header, int channels, int32_t rate);

// The first write into a new output: 44 zero bytes.
void WritePlaceholder();
// The first write into an output that cannot go back to its start: the
// header of HeaderBuffer with its sizes marked unknown, 0xFFFFFFFF, which
// readers of a pipe take for samples that run to its end.
void WriteStreamHeader();

// Rewrites the header of the finished output with its final sizes through
// WavFile, still open from the run, and closes it: the header goes into the file
// the samples went into, whatever its path names by now. Returns false if any
// The first failure of its steps, if any: then the file is no valid WAV file.
// Either way no error is pending afterwards.
rtl::IoFailure WriteFinalHeader();

}  // namespace engine
