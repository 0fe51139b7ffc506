/*
 * Gives tests a scratch folder, whole-file reads and writes, and WAV and UTF-16 data built and
 * taken apart in memory. Text passes through the byte routines unchanged, so line ends and control
 * characters survive. MakeWav lays down a 44-byte header and patches its fields with the
 * little-endian writers; WavSamples goes the other way, finding the data through DataChunkAt.
 */
#include "tests/support/ByteFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tolvane-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a modifiable string.
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only files behind; the folder goes all the same.
  fs::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that can't be opened gives the same empty result as an empty one.
  if (fd < 0) return bytes;
  uint8_t block[65536];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + got);
  ::close(fd);
  return bytes;
}

std::string ReadText(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The link itself is examined, so a dangling symbolic link counts as existing.
bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

void PutLe16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Le32At(const Bytes& bytes, size_t at) {
  // The top byte is widened before its shift; as a promoted int, 0x80 or more would reach the sign
  // bit.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t Le16At(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

Bytes MakeWav(int channels, int bits, int32_t rate, const Bytes& data, int64_t data_size) {
  // A negative size means the real one. Any other goes into the data chunk's field alone, so a
  // header can disagree with its contents.
  if (data_size < 0) data_size = static_cast<int64_t>(data.size());
  const uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
               16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               0, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  Bytes wav(sizeof header + data.size());
  std::copy(std::begin(header), std::end(header), wav.begin());
  std::copy(data.begin(), data.end(), wav.begin() + sizeof header);
  int block = channels * bits / 8;
  PutLe32(wav, 4, static_cast<uint32_t>(36 + data.size()));
  PutLe16(wav, 22, static_cast<uint16_t>(channels));
  PutLe32(wav, 24, static_cast<uint32_t>(rate));
  PutLe32(wav, 28, static_cast<uint32_t>(rate) * static_cast<uint32_t>(block));
  PutLe16(wav, 32, static_cast<uint16_t>(block));
  PutLe16(wav, 34, static_cast<uint16_t>(bits));
  PutLe32(wav, 40, static_cast<uint32_t>(data_size));
  return wav;
}

Bytes Ramp16(int first, int count, int step) {
  Bytes bytes(2 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) PutLe16(bytes, 2 * static_cast<size_t>(i), static_cast<uint16_t>(first + i * step));
  return bytes;
}

size_t DataChunkAt(const Bytes& wav) {
  size_t at = 12;
  while (at + 8 <= wav.size() && std::memcmp(&wav[at], "data", 4) != 0) {
    const uint32_t size = Le32At(wav, at + 4);
    // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return at + 8 <= wav.size() ? at : wav.size();
}

std::vector<int> WavSamples(const Bytes& wav, int& channels) {
  std::vector<int> values;
  channels = wav[22];
  const int bits = wav[34];
  const size_t at = DataChunkAt(wav);
  if (at == wav.size()) return values;
  // A declared size beyond the end is cut to the bytes present.
  const size_t end = std::min(wav.size(), at + 8 + Le32At(wav, at + 4));
  for (size_t i = at + 8; i + bits / 8 <= end; i += bits / 8) {
    // 8-bit samples are unsigned around 128 and are scaled to the 16-bit range: 0 gives -32768,
    // 255 gives 32512.
    values.push_back(bits == 8 ? (wav[i] - 128) * 256 : static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
  }
  return values;
}

// Each input byte becomes one unit after the byte order mark, so multi-byte UTF-8 is not decoded.
std::string Utf16(const std::string& text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    out += little ? c : '\0';
    out += little ? '\0' : c;
  }
  return out;
}

}  // namespace testing_support
