/*
 * Walks the chunk headers of an open file and keeps whatever it can read: the byte counts
 * delivered, not the reads' failures, decide which facts are filled in, and the rest keep their
 * defaults.
 */
#include "engine/WavDescription.h"

#include <algorithm>

#include "engine/WavBytes.h"

namespace engine {
namespace {

constexpr size_t MostChunks = 64;  // enough to say what the file is

}  // namespace

WavDescription DescribeWav(rtl::BinaryFile& file) {
  WavDescription facts;
  if (file.TrySize(facts.size)) return facts;
  facts.readable = true;
  uint8_t head[12] = {};
  size_t got = 0;
  file.TryReadAt(0, head, sizeof head, got);
  facts.magic.assign(reinterpret_cast<char*>(head), std::min<size_t>(got, 4));
  if (got > 8) facts.form.assign(reinterpret_cast<char*>(head) + 8, got - 8);
  for (int64_t at = 12; at + 8 <= facts.size && facts.chunks.size() < MostChunks;) {
    uint8_t header[8];
    size_t read = 0;
    file.TryReadAt(at, header, sizeof header, read);
    if (read != sizeof header) break;
    WavChunk chunk{std::string(reinterpret_cast<char*>(header), 4), at, Le32(header + 4)};
    facts.chunks.push_back(chunk);
    if (chunk.id == "fmt " && facts.fmt < 0) {
      // An index, since a pointer into the vector would dangle once it grows.
      facts.fmt = static_cast<int>(facts.chunks.size()) - 1;
      uint8_t fmt[26] = {};
      size_t fields = 0;
      // Capped at the chunk's own size, so that a 16-byte fmt chunk leaves sub_tag 0 instead of
      // taking bytes of the next chunk.
      file.TryReadAt(at + 8, fmt, std::min<size_t>(chunk.size, sizeof fmt), fields);
      if (fields >= 2) facts.tag = Le16(fmt);
      if (fields >= 4) facts.channels = Le16(fmt + 2);
      if (fields >= 8) facts.rate = Le32(fmt + 4);
      if (fields >= 16) facts.bits = Le16(fmt + 14);
      if (fields >= 26) facts.sub_tag = Le16(fmt + 24);
    }
    if (chunk.id == "data" && facts.data < 0) facts.data = static_cast<int>(facts.chunks.size()) - 1;
    // Past the data chunk only a fmt chunk that comes late is looked for.
    if (facts.data >= 0 && facts.fmt >= 0) break;
    // Odd sizes are padded: size 5 at 12 leads to 26. The 64-bit sum cannot wrap, and even an
    // empty chunk advances by 8.
    at += 8 + int64_t{chunk.size} + (chunk.size & 1);
  }
  return facts;
}

}  // namespace engine
