// What a WAV file is, read the way most readers read it: chunk by chunk after
// the form type, the fmt chunk wherever it stands. It says why the strict
// reader refused a file; it decides nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/BinaryFile.h"

namespace engine {

struct WavChunk {
  std::string id;
  int64_t at = 0;  // offset of its tag
  uint32_t size = 0;

  bool operator==(const WavChunk&) const = default;
};

struct WavDescription {
  bool readable = false;
  int64_t size = 0;           // of the whole file
  std::string magic;          // bytes 0-3
  std::string form;           // bytes 8-11
  bool wave64 = false;        // Sony's Wave64: GUIDs for tags, 64-bit sizes
  std::vector<WavChunk> chunks;  // up to the data chunk (or a fmt chunk after it), a few dozen at most
  int fmt = -1;               // index in chunks, or -1
  int data = -1;
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint16_t sub_tag = 0;  // WAVE_FORMAT_EXTENSIBLE: the first two bytes of the sub-format

  const WavChunk* Fmt() const { return fmt < 0 ? nullptr : &chunks[static_cast<size_t>(fmt)]; }
  const WavChunk* Data() const { return data < 0 ? nullptr : &chunks[static_cast<size_t>(data)]; }

  bool operator==(const WavDescription&) const = default;
};

// Describes the open `file` without touching its pending error; its position
// is left anywhere.
WavDescription DescribeWav(rtl::BinaryFile& file);

}  // namespace engine
