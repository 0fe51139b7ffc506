// Every text the engine shows, and the caption of every box the program shows.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

inline constexpr const char* BoxCaption = "Tolvane Converter";

// The frame of every run.
inline constexpr const char* MsgNoInput = "No input file specified";
inline constexpr const char* MsgNoOutput = "No output file specified";
inline constexpr const char* MsgInputGone = "Input file doesn't exist any more";
inline constexpr const char* MsgDiskError = "Disk error";

// The WAV header of "wav to ascii".
inline constexpr const char* MsgNotWav = "Not a valid PCM WAV file";
inline constexpr const char* MsgPcmOnly = "PCM WAV files only, please";
inline constexpr const char* MsgMonoOrStereo = "Mono or stereo only, please";
inline constexpr const char* MsgInvalidFrequency = "Invalid frequency";
inline constexpr const char* MsgBitsOnly = "8-bit or 16-bit files only, please";
inline constexpr const char* MsgNonDataBlocks = "Too large non-data block(s)";
inline constexpr const char* MsgInvalidSampleCount = "Invalid number of samples";
inline constexpr const char* MsgTooLarge = "No more than 256 Mb, please";

// Line 1 and the values of the text modes.
inline constexpr const char* MsgLineTooLong = "Too long line no.1";
inline constexpr const char* MsgLineTooShort = "Too short line no.1";
inline constexpr const char* MsgLineFormat = "Invalid line 1 format - try processing with the first column!";
inline constexpr const char* MsgTooManySamples = "Too many samples for one WAV file";

// tolvane-cli --rate from-text: the first column tells no rate.
inline constexpr const char* MsgRateNotTold = "No rate told by the first column";

// A run stopped from outside before its end (tolvane-cli on SIGINT or SIGTERM).
inline constexpr const char* MsgInterrupted = "Interrupted";

// A failed read of chunk `chunk` of the sample data, with the system's code.
inline std::string DiskErrorReading(int32_t chunk, int32_t code) {
  return "Disk error reading input file " + std::to_string(chunk) + " " + std::to_string(code);
}

// A first column that does not convert in frame `line` (counted from 1).
inline std::string InvalidFirstColumn(bool integer_mode, uint64_t line) {
  return std::string(integer_mode ? "Invalid value in line " : "Invalid time value in line ") +
         std::to_string(line) + ", or disk error";
}

}  // namespace engine
