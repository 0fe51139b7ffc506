// The facts of the WAV format that its readers and its writer share: byte
// order, tags, and limits.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

inline uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

inline uint32_t Le32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

inline void PutLe32(uint8_t* b, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint16_t PcmFormatTag = 1;
constexpr uint16_t FloatFormatTag = 3;
// WAVE_FORMAT_EXTENSIBLE, whose sub-format names the coding.
constexpr uint16_t ExtensibleFormatTag = 0xFFFE;
// The sub-format of PCM in the extensible form; its first two bytes are PCM's tag.
inline constexpr std::array<uint8_t, 16> PcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr int32_t MaxDataSize = 268435456;  // 256 MB of sample data at most, while RunSettings.LimitDataSize is on
constexpr int32_t MaxSampleRate = 1073741823;  // the largest rate whose stereo byte rate fits 32 bits
constexpr int WavHeaderSize = 44;
// Data sizes that writers into a pipe leave in a header they cannot go back to:
// 0 and 0xFFFFFFFF (ffmpeg), 0x7FFFF000 (sox). From a stream, such data runs
// to its end.
inline bool SizeOfDataToEnd(uint32_t size) { return size == 0 || size == 0xFFFFFFFF || size == 0x7FFFF000; }
// The "d" of the data tag must be among the first 255 bytes after the fmt fields:
// at byte 290 at the latest.
constexpr int DataTagSearchLimit = 255;
constexpr int64_t LastDataTagOffset = 36 + DataTagSearchLimit - 1;

}  // namespace engine
