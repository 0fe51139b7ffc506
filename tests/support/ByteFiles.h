// Temporary folders, whole files as bytes, and the little-endian fields and
// canonical header of WAV files: for tests and fuzz targets alike, so nothing
// here depends on the test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it when it goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);
Bytes ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
bool Exists(const std::string& path);

// The canonical 44-byte header of a PCM file followed by `data`; the header's
// data size is data.size() unless given.
Bytes MakeWav(int channels, int bits, int32_t rate, const Bytes& data, int64_t data_size = -1);
void PutLe16(Bytes& bytes, size_t at, uint16_t value);
void PutLe32(Bytes& bytes, size_t at, uint32_t value);
uint32_t Le32At(const Bytes& bytes, size_t at);
uint16_t Le16At(const Bytes& bytes, size_t at);

// The offset of the data chunk's tag, found by walking the chunks from the
// first after RIFF/WAVE; wav.size() when there is none.
size_t DataChunkAt(const Bytes& wav);
// The 16-bit values of a WAV file's samples (8-bit ones as their 16-bit
// values), from its data chunk; `channels` is set from the header.
std::vector<int> WavSamples(const Bytes& wav, int& channels);

// ASCII `text` in UTF-16 (little- or big-endian) after its byte-order mark.
std::string Utf16(const std::string& text, bool little);

// `count` 16-bit samples counting up by `step` from `first`, as WAV data.
Bytes Ramp16(int first, int count, int step);

}  // namespace testing_support
