// The facts of the WAV format that its readers and its writer share: byte
// order, tags, and limits.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

inline uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

inline uint32_t Le24(const uint8_t* b) { return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16); }

inline uint32_t Le32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

inline uint64_t Le64(const uint8_t* b) { return Le32(b) | static_cast<uint64_t>(Le32(b + 4)) << 32; }

inline void PutLe16(uint8_t* b, uint16_t value) {
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(uint8_t* b, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutLe64(uint8_t* b, uint64_t value) {
  PutLe32(b, static_cast<uint32_t>(value));
  PutLe32(b + 4, static_cast<uint32_t>(value >> 32));
}

constexpr uint16_t PcmFormatTag = 1;
constexpr uint16_t FloatFormatTag = 3;
constexpr uint16_t ALawFormatTag = 6;
constexpr uint16_t MuLawFormatTag = 7;
// WAVE_FORMAT_EXTENSIBLE, whose sub-format names the coding.
constexpr uint16_t ExtensibleFormatTag = 0xFFFE;
// The sub-format of PCM in the extensible form; its first two bytes are PCM's tag,
// and with another coding's tag there they name that coding.
inline constexpr std::array<uint8_t, 16> PcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
inline bool IsSubFormatOfTag(const std::array<uint8_t, 16>& guid) {
  return std::equal(guid.begin() + 2, guid.end(), PcmSubFormat.begin() + 2);
}

// What tolvane-cli --native reads: PCM of 1 to 32 bits (a container of whole
// bytes; 8 and 16 bits in the extensible form, or 24 and 32), IEEE float of 32
// or 64 bits, A-law and mu-law of 8, in 1 to MaxNativeChannels channels.
constexpr int MaxNativeChannels = 32;
inline bool IsNativeCoding(uint16_t tag) {
  return tag == PcmFormatTag || tag == FloatFormatTag || tag == ALawFormatTag || tag == MuLawFormatTag;
}
inline bool NativeReadsBits(uint16_t coding, uint16_t bits, bool extensible) {
  switch (coding) {
    case PcmFormatTag: return bits >= 1 && bits <= 32 && (!extensible || bits % 8 == 0);
    case FloatFormatTag: return bits == 32 || bits == 64;
    case ALawFormatTag:
    case MuLawFormatTag: return bits == 8;
  }
  return false;
}
// The bits of whole bytes that hold a sample of `bits` bits.
inline int ContainerBits(uint16_t bits) { return (bits + 7) / 8 * 8; }
// Sizes from 2^46 bytes on (an RF64 file's, which are 64-bit) are taken for
// damage: their chunks of samples would pass what the runs count.
constexpr int64_t ImpossibleDataSize = int64_t{1} << 46;

constexpr int32_t MaxDataSize = 268435456;  // 256 MB of sample data at most, while RunSettings.LimitDataSize is on
constexpr int32_t MaxSampleRate = 1073741823;  // the largest rate whose stereo byte rate fits 32 bits
constexpr int WavHeaderSize = 44;
// The size that a writer into a pipe gives every size field it cannot know.
constexpr uint32_t UnknownSize = 0xFFFFFFFF;
// Data sizes that writers into a pipe leave in a header they cannot go back to:
// 0 and 0xFFFFFFFF (ffmpeg), 0x7FFFF000 (sox). From a stream, such data runs
// to its end.
inline bool SizeOfDataToEnd(uint32_t size) { return size == 0 || size == 0xFFFFFFFF || size == 0x7FFFF000; }
// The same sizes saved with the stream into a file, whose end the samples run
// to: 0 is not among them, a file's empty data chunk being just that.
inline bool SizeOfDataToFileEnd(uint32_t size) { return size == 0xFFFFFFFF || size == 0x7FFFF000; }

// Where the chunk after the one at `at` of `size` bytes starts: past its tag,
// size and body, and after an odd size its pad byte, unless the writer left it
// out and the tag sought stands right after the body.
inline int64_t NextChunkAt(int64_t at, uint32_t size, bool sought_tag_follows) {
  const int64_t end = at + 8 + int64_t{size};
  return size % 2 == 1 && !sought_tag_follows ? end + 1 : end;
}

// Where chunk headers are not well formed, "data" is searched byte by byte, from
// the end of the fmt fields (byte 36) when the fmt chunk stands at byte 12, else
// from the end of the fmt chunk; its "d" must be among the first 255 bytes
// searched: at byte 290 at the latest after a fmt chunk at 12.
constexpr int DataTagSearchLimit = 255;
constexpr int64_t FirstFmtOffset = 12;
inline int64_t DataTagSearchStart(int64_t fmt_at, uint32_t fmt_size) {
  return fmt_at == FirstFmtOffset ? 36 : fmt_at + 8 + int64_t{fmt_size};
}
inline int64_t LastDataTagOffset(int64_t search_start) { return search_start + DataTagSearchLimit - 1; }

}  // namespace engine
