#include "engine/WavDescription.h"

#include <algorithm>

#include "engine/WavBytes.h"

namespace engine {
namespace {

constexpr size_t MostChunks = 64;  // enough to say what the file is

// The GUID of a Wave64 file's "riff", and its fmt chunk's tag's bytes after
// "fmt ".
constexpr uint8_t Wave64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                    0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

// The fields of a WAVEFORMATEX of `size` bytes at `at`.
void ReadFmtFields(rtl::BinaryFile& file, int64_t at, uint64_t size, WavDescription& facts) {
  uint8_t fmt[26] = {};
  size_t fields = 0;
  file.TryReadAt(at, fmt, static_cast<size_t>(std::min<uint64_t>(size, sizeof fmt)), fields);
  if (fields >= 2) facts.tag = Le16(fmt);
  if (fields >= 4) facts.channels = Le16(fmt + 2);
  if (fields >= 8) facts.rate = Le32(fmt + 4);
  if (fields >= 16) facts.bits = Le16(fmt + 14);
  if (fields >= 26) facts.sub_tag = Le16(fmt + 24);
}

// A Wave64 file's chunks: a GUID (the first four bytes the tag), a size of 64
// bits that counts the chunk's 24-byte header, contents padded to 8 bytes.
void DescribeWave64(rtl::BinaryFile& file, WavDescription& facts) {
  for (int64_t at = 40; at + 24 <= facts.size && facts.chunks.size() < MostChunks;) {
    uint8_t header[24];
    size_t read = 0;
    file.TryReadAt(at, header, sizeof header, read);
    const uint64_t size = Le64(header + 16);
    if (read != sizeof header || size < 24) break;
    WavChunk chunk{std::string(reinterpret_cast<char*>(header), 4), at, static_cast<uint32_t>(size - 24)};
    facts.chunks.push_back(chunk);
    if (chunk.id == "fmt " && facts.fmt < 0) {
      facts.fmt = static_cast<int>(facts.chunks.size()) - 1;
      ReadFmtFields(file, at + 24, size - 24, facts);
    }
    if (chunk.id == "data") break;
    at += static_cast<int64_t>((size + 7) / 8 * 8);
  }
}

}  // namespace

WavDescription DescribeWav(rtl::BinaryFile& file) {
  WavDescription facts;
  if (file.TrySize(facts.size)) return facts;
  facts.readable = true;
  uint8_t head[16] = {};
  size_t got = 0;
  file.TryReadAt(0, head, sizeof head, got);
  facts.magic.assign(reinterpret_cast<char*>(head), std::min<size_t>(got, 4));
  if (got > 8) facts.form.assign(reinterpret_cast<char*>(head) + 8, std::min<size_t>(got, 12) - 8);
  facts.wave64 = got == sizeof head && std::equal(head, head + 16, Wave64Riff);
  if (facts.wave64) {
    DescribeWave64(file, facts);
    return facts;
  }
  for (int64_t at = 12; at + 8 <= facts.size && facts.chunks.size() < MostChunks;) {
    uint8_t header[8];
    size_t read = 0;
    file.TryReadAt(at, header, sizeof header, read);
    if (read != sizeof header) break;
    WavChunk chunk{std::string(reinterpret_cast<char*>(header), 4), at, Le32(header + 4)};
    facts.chunks.push_back(chunk);
    if (chunk.id == "fmt " && facts.fmt < 0) {
      facts.fmt = static_cast<int>(facts.chunks.size()) - 1;
      ReadFmtFields(file, at + 8, chunk.size, facts);
    }
    if (chunk.id == "data" && facts.data < 0) facts.data = static_cast<int>(facts.chunks.size()) - 1;
    // Past the data chunk only a fmt chunk that comes late is looked for.
    if (facts.data >= 0 && facts.fmt >= 0) break;
    at = NextChunkAt(at, chunk.size, false);
  }
  return facts;
}

}  // namespace engine
