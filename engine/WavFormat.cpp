#include "engine/WavFormat.h"

#include <algorithm>
#include <cstring>

#include "engine/ConverterState.h"
#include "engine/Messages.h"
#include "engine/WavDescription.h"

namespace engine {
namespace {

// The last field read, and where it starts, for the report of a refusal.
std::vector<uint8_t> field_read;
int64_t field_offset = 0;
int64_t next_field = 0;

// A field of the header, zeroed first so that a file ending inside it is judged
// on defined bytes.
template <size_t N>
std::array<uint8_t, N> ReadField() {
  std::array<uint8_t, N> bytes{};
  ConverterState.WavFile.Read(bytes.data(), N);
  field_read.assign(bytes.begin(), bytes.end());
  field_offset = next_field;
  next_field += N;
  return bytes;
}

uint8_t ReadByte() { return ReadField<1>()[0]; }

int32_t Le32Signed(const uint8_t* b) { return static_cast<int32_t>(Le32(b)); }

// What was refused: the check, the field as read, and what the file is.
RefusedHeader Refused(HeaderCheck check) {
  const auto& state = ConverterState;
  RefusedHeader refused{check,
                        field_read,
                        field_offset,
                        state.WavChannels,
                        state.WavBitsPerSample,
                        static_cast<uint32_t>(state.DataSize),
                        RunSettings.LimitDataSize,
                        DescribeWav(ConverterState.WavFile),
                        state.InputPath};
  return refused;
}

bool Reject(const char* message, HeaderCheck check) {
  ShowWarning(message, Refused(check));
  CloseWavFile();
  return false;
}

bool IsDataTag(const uint8_t* b) { return std::memcmp(b, "data", 4) == 0; }

bool IsPrintableTag(const uint8_t* b) {
  return std::all_of(b, b + 4, [](uint8_t c) { return c >= 32 && c <= 126; });
}

// Looks for "data" byte by byte from the current position. A byte that breaks a
// partial match is not looked at again as a possible "d", and only the read of a
// candidate "d" is held against the limit.
bool SearchDataTag() {
  int count = 0;
  for (;;) {
    if (++count > DataTagSearchLimit) return false;
    if (ReadByte() != 'd') continue;
    ++count;
    if (ReadByte() != 'a') continue;
    ++count;
    if (ReadByte() != 't') continue;
    ++count;
    if (ReadByte() != 'a') continue;
    return true;
  }
}

// The walk looks at no byte past the size field of a chunk at the last place of
// the data tag.
constexpr int64_t WalkEnd = LastDataTagOffset + 8;
constexpr int64_t WalkTooFar = -1;
constexpr int64_t WalkLost = -2;

// Follows chunk headers from offset q over `head`, the file's first `size`
// bytes (at most WalkEnd): the offset of the data tag, WalkTooFar when the next
// chunk starts past the last place of the tag, or WalkLost where the chunks are
// not well formed.
int64_t WalkChunks(const std::array<uint8_t, WalkEnd>& head, int64_t size, int64_t q) {
  for (;;) {
    if (q > LastDataTagOffset) return WalkTooFar;
    if (size - q < 4) return WalkLost;
    if (IsDataTag(&head[q])) return q;
    if (!IsPrintableTag(&head[q]) || size - q < 8) return WalkLost;
    const auto chunk_size = static_cast<uint32_t>(Le32(&head[q + 4]));
    int64_t next = q + 8 + chunk_size;
    // Odd sizes are padded, unless the writer left the pad byte out and the data
    // tag follows at once.
    const bool tag_follows = next <= LastDataTagOffset && size - next >= 4 && IsDataTag(&head[next]);
    if (chunk_size % 2 == 1 && !tag_follows) ++next;
    q = next;
  }
}

// Finds the data tag and leaves the file right after it; false when the limit
// is passed. The chunk headers from `first_chunk` on lead the way, so that a
// "data" inside another chunk's contents is not taken; where they are not well
// formed the bytes from 36 on are searched. The walk leaves no error of its own
// pending: one pending from the fields before stays.
bool FindDataTag(int64_t first_chunk) {
  auto& file = ConverterState.WavFile;
  std::array<uint8_t, WalkEnd> head{};
  size_t delivered = 0;
  bool failed = false;
  if (first_chunk < WalkEnd) {
    const rtl::IoFailure read = file.TryReadAt(first_chunk, &head[first_chunk],
                                               static_cast<size_t>(WalkEnd - first_chunk), delivered);
    failed = read && read.code != rtl::ReadPastEnd;  // a file shorter than the walk is no failure
  }
  const int64_t size = first_chunk + static_cast<int64_t>(delivered);
  const int64_t tag = failed ? WalkLost : WalkChunks(head, size, first_chunk);
  if (tag == WalkTooFar) return false;
  next_field = tag == WalkLost ? 36 : tag + 4;
  file.Seek(next_field);
  if (tag != WalkLost) return true;
  if (!SearchDataTag()) return false;
  next_field = file.Position();
  return true;
}

}  // namespace

const std::array<uint8_t, 16> HeaderLeadTemplate = {'R', 'I', 'F', 'F', 0, 0, 0, 0,
                                                    'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};

const std::array<uint8_t, 28> HeaderTailTemplate = {
    0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x90, 0x90, 0x10, 0x00, 'd',  'a',  't',  'a',  0x00, 0x00, 0x00, 0x00};

bool ReadWavHeader() {
  auto& state = ConverterState;
  using enum HeaderCheck;
  next_field = 0;
  if (std::memcmp(ReadField<8>().data(), "RIFF", 4) != 0) return Reject(MsgNotWav, RiffTag);
  if (std::memcmp(ReadField<8>().data(), "WAVEfmt ", 8) != 0) return Reject(MsgNotWav, WaveFmtTags);
  const int32_t fmt_size = Le32Signed(ReadField<4>().data());
  if (fmt_size != 16 && fmt_size != 18 && fmt_size < 40) return Reject(MsgPcmOnly, FmtSize);
  // 16 or 18 bytes go with PCM's own tag, 40 or more with the extensible form.
  const bool extensible = fmt_size >= 40;
  if (Le16(ReadField<2>().data()) != (extensible ? ExtensibleFormatTag : PcmFormatTag)) {
    return Reject(MsgPcmOnly, FormatTag);
  }
  state.WavChannels = Le16(ReadField<2>().data());
  if (state.WavChannels == 0 || state.WavChannels > 2) return Reject(MsgMonoOrStereo, Channels);
  state.InputSampleRate = Le32Signed(ReadField<4>().data());
  if (state.InputSampleRate <= 0) return Reject(MsgInvalidFrequency, SampleRate);
  ReadField<4>();  // byte rate, not examined
  ReadField<2>();  // block align, not examined
  state.WavBitsPerSample = Le16(ReadField<2>().data());
  if (state.WavBitsPerSample != 8 && state.WavBitsPerSample != 16) {
    return Reject(MsgBitsOnly, BitsPerSample);
  }
  if (extensible && Le16(ReadField<2>().data()) < 22) return Reject(MsgPcmOnly, ExtensionSize);
  if (extensible) ReadField<6>();  // valid bits and channel mask, not examined
  if (extensible && ReadField<16>() != PcmSubFormat) return Reject(MsgPcmOnly, SubFormat);
  if (!FindDataTag(20 + int64_t{fmt_size})) return Reject(MsgNonDataBlocks, DataTagPlace);
  state.DataSize = Le32Signed(ReadField<4>().data());
  // Without the limit the size is unsigned: all that a 32-bit field can describe.
  const uint32_t data_bytes = static_cast<uint32_t>(state.DataSize);
  // Read from a pipe, as its writer wrote it: the samples go on to the end, without any limit.
  state.DataToEnd = state.WavFile.IsStream() && SizeOfDataToEnd(data_bytes);
  if (!state.DataToEnd) {
    if (RunSettings.LimitDataSize ? state.DataSize <= 0 : data_bytes == 0) {
      return Reject(MsgInvalidSampleCount, DataSize);
    }
    if (RunSettings.LimitDataSize && state.DataSize > MaxDataSize) return Reject(MsgTooLarge, DataTooLarge);
    // Doubled, not halved, for 16-bit: the minimum sizes follow from this test.
    int64_t scaled = static_cast<int64_t>(data_bytes) << (state.WavBitsPerSample == 16 ? 1 : 0);
    if (scaled <= state.WavChannels) return Reject(MsgInvalidSampleCount, TooFewSamples);
  }
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    if (io.code == rtl::ReadPastEnd) {
      ShowWarning(MsgDiskError, Refused(EndsInHeader));
    } else {
      ShowWarning(MsgDiskError, FailureOf(io));
    }
    CloseWavFile();
    CloseTextFile();
    return false;
  }
  return true;
}

void FillHeaderBuffer(std::array<uint8_t, 28>& header, int channels, int32_t sample_rate) {
  const auto rate = static_cast<uint32_t>(sample_rate);
  header = HeaderTailTemplate;
  header[6] = static_cast<uint8_t>(channels);
  // The whole rate and byte rate; for the window's five rates the upper bytes are 0.
  PutLe32(header.data() + 8, rate);
  PutLe32(header.data() + 12, rate * 2 * (channels == 2 ? 2 : 1));
  header[16] = static_cast<uint8_t>(channels * 2);
  header[17] = 0;
}

void WritePlaceholder() {
  const std::array<uint8_t, WavHeaderSize> zeros{};
  ConverterState.WavFile.Write(zeros.data(), zeros.size());
}

rtl::IoFailure WriteFinalHeader() {
  auto& file = ConverterState.WavFile;
  // Through the file as it stands open: reopening the path could meet another file.
  file.Seek(0);
  file.Write(HeaderLeadTemplate.data(), HeaderLeadTemplate.size());
  file.Write(ConverterState.HeaderBuffer.data(), ConverterState.HeaderBuffer.size());
  auto riff_size = static_cast<uint32_t>(file.Size() - 8);
  std::array<uint8_t, 4> field{};
  PutLe32(field.data(), riff_size);
  file.Seek(4);
  file.Write(field.data(), field.size());
  PutLe32(field.data(), riff_size - 36);
  file.Seek(40);
  file.Write(field.data(), field.size());
  file.Close();
  return rtl::TakeIoFailure();
}

}  // namespace engine
