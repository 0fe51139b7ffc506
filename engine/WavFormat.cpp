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
                        // a negative size as its 32 bits, as the header gave it
                        state.DataSize < 0 ? uint64_t{static_cast<uint32_t>(state.DataSize)}
                                           : static_cast<uint64_t>(state.DataSize),
                        RunSettings.LimitDataSize,
                        DescribeWav(ConverterState.WavFile),
                        state.InputPath,
                        state.OutputPath};
  return refused;
}

// A read that gave up for a stop leaves the fields after it zero: what they
// fail is the stop's, met before the output.
bool StoppedInHeader() {
  ShowWarning(MsgInterrupted, StoppedBeforeOutput(WavToText, ConverterState.OutputPath));
  CloseWavFile();
  return false;
}

bool Reject(const char* message, HeaderCheck check) {
  if (GaveUpForStop(rtl::TakeIoFailure())) return StoppedInHeader();
  ShowWarning(message, Refused(check));
  CloseWavFile();
  return false;
}

bool IsTag(const uint8_t* b, const char* tag) { return std::memcmp(b, tag, 4) == 0; }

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

constexpr int64_t NoChunk = -1;

// Up to `count` bytes of WavFile from `at`, tried: no error is left pending. A
// stream gives only bytes it keeps, so that a reader lost among them can go
// back to where it searches.
size_t TryBytesAt(int64_t at, uint8_t* bytes, size_t count) {
  auto& file = ConverterState.WavFile;
  if (file.IsStream()) {
    constexpr auto kept = static_cast<int64_t>(rtl::BinaryFile::KeptHead);
    count = at >= kept ? 0 : std::min<size_t>(count, static_cast<size_t>(kept - at));
  }
  size_t delivered = 0;
  if (count > 0) file.TryReadAt(at, bytes, count, delivered);
  return delivered;
}

// Follows chunk headers from offset `q` to the first chunk tagged `sought`: its
// offset, or NoChunk where the chunks are not well formed (a tag of other bytes
// than 32..126), run past the end of the file, or meet a chunk tagged `stop`.
int64_t WalkChunks(int64_t q, const char* sought, const char* stop) {
  for (;;) {
    uint8_t header[8];
    const size_t got = TryBytesAt(q, header, sizeof header);
    if (got < 4) return NoChunk;
    if (IsTag(header, sought)) return q;
    if ((stop != nullptr && IsTag(header, stop)) || !IsPrintableTag(header) || got < 8) return NoChunk;
    const uint32_t size = Le32(header + 4);
    uint8_t after[4];
    const bool follows = size % 2 == 1 && TryBytesAt(q + 8 + int64_t{size}, after, 4) == 4 && IsTag(after, sought);
    q = NextChunkAt(q, size, follows);
  }
}

// Finds the data tag and leaves the file right after it; false when the limit
// is passed. The chunk headers from `first_chunk` on lead the way, so that a
// "data" inside another chunk's contents is not taken, however far the data
// chunk lies; where they are not well formed the bytes from `search_start` on
// are searched. The walk leaves no error of its own pending: one pending from
// the fields before stays.
bool FindDataTag(int64_t first_chunk, int64_t search_start) {
  auto& file = ConverterState.WavFile;
  const int64_t tag = WalkChunks(first_chunk, "data", nullptr);
  next_field = tag == NoChunk ? search_start : tag + 4;
  file.Seek(next_field);
  if (tag != NoChunk) return true;
  if (!SearchDataTag()) return false;
  next_field = file.Position();
  return true;
}

// The bytes from the current field to the end of the file, in whole frames of
// `frame_bytes`: the samples of a header written into a pipe and saved.
int64_t BytesToFileEnd(int frame_bytes) {
  int64_t size = 0;
  ConverterState.WavFile.TrySize(size);
  const int64_t left = std::max<int64_t>(size - next_field, 0);
  return left - left % frame_bytes;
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
  const bool native = RunSettings.Native;
  next_field = 0;
  const auto riff = ReadField<8>();
  // RF64, the EBU's form of files past 4 GiB: its sizes are in the ds64 chunk,
  // the first.
  const bool rf64 = native && IsTag(riff.data(), "RF64");
  if (!IsTag(riff.data(), "RIFF") && !rf64) return Reject(MsgNotWav, RiffTag);
  const auto form = ReadField<8>();
  if (!IsTag(form.data(), "WAVE")) return Reject(MsgNotWav, WaveFmtTags);
  if (rf64 && !IsTag(form.data() + 4, "ds64")) return Reject(MsgNotWav, WaveFmtTags);
  uint64_t rf64_data_size = 0;
  if (rf64) {
    ReadField<12>();  // the ds64 chunk's size and the RIFF size, not examined
    rf64_data_size = Le64(ReadField<8>().data());
  }
  int64_t fmt_at = FirstFmtOffset;
  if (!IsTag(form.data() + 4, "fmt ")) {
    // Chunks before it (JUNK that keeps room for an RF64 header, bext) are
    // walked over; a data chunk ends the walk, samples before their format
    // being no file to take.
    fmt_at = WalkChunks(FirstFmtOffset, "fmt ", "data");
    if (fmt_at == NoChunk) return Reject(MsgNotWav, WaveFmtTags);
    next_field = fmt_at + 4;
    state.WavFile.Seek(next_field);
  }
  const int32_t fmt_size = Le32Signed(ReadField<4>().data());
  if (native ? fmt_size < 16 : fmt_size != 16 && fmt_size != 18 && fmt_size < 40) return Reject(MsgPcmOnly, FmtSize);
  // 16 or 18 bytes go with PCM's own tag, 40 or more with the extensible form;
  // natively, any fmt chunk of another coding read, and the extensible form's
  // of 40 bytes or more.
  state.WavCoding = Le16(ReadField<2>().data());
  const bool extensible = native ? state.WavCoding == ExtensibleFormatTag : fmt_size >= 40;
  if (native ? (extensible ? fmt_size < 40 : !IsNativeCoding(state.WavCoding))
             : state.WavCoding != (extensible ? ExtensibleFormatTag : PcmFormatTag)) {
    return Reject(MsgPcmOnly, FormatTag);
  }
  state.WavChannels = Le16(ReadField<2>().data());
  if (state.WavChannels == 0 || state.WavChannels > (native ? MaxNativeChannels : 2)) {
    return Reject(MsgMonoOrStereo, Channels);
  }
  state.InputSampleRate = Le32Signed(ReadField<4>().data());
  if (state.InputSampleRate <= 0) return Reject(MsgInvalidFrequency, SampleRate);
  ReadField<4>();  // byte rate, not examined
  ReadField<2>();  // block align, not examined
  state.WavBitsPerSample = Le16(ReadField<2>().data());
  if (!native && state.WavBitsPerSample != 8 && state.WavBitsPerSample != 16) {
    return Reject(MsgBitsOnly, BitsPerSample);
  }
  if (extensible && Le16(ReadField<2>().data()) < 22) return Reject(MsgPcmOnly, ExtensionSize);
  // Valid bits and channel mask, not examined: the stored values are written as
  // they are, whatever the channels' places.
  if (extensible) ReadField<6>();
  if (extensible) {
    const auto sub_format = ReadField<16>();
    state.WavCoding = Le16(sub_format.data());
    if (native ? !IsSubFormatOfTag(sub_format) || !IsNativeCoding(state.WavCoding) : sub_format != PcmSubFormat) {
      return Reject(MsgPcmOnly, SubFormat);
    }
  }
  // Natively the bits are judged by the coding, which the extensible form names last.
  if (native && !NativeReadsBits(state.WavCoding, state.WavBitsPerSample, extensible)) {
    return Reject(MsgBitsOnly, BitsPerSample);
  }
  const auto fmt_bytes = static_cast<uint32_t>(fmt_size);
  if (!FindDataTag(fmt_at + 8 + int64_t{fmt_bytes}, DataTagSearchStart(fmt_at, fmt_bytes))) {
    return Reject(MsgNonDataBlocks, DataTagPlace);
  }
  const uint32_t size_field = Le32(ReadField<4>().data());
  // Without the limit the size is unsigned: all that a 32-bit field can describe.
  state.DataSize = RunSettings.LimitDataSize ? int64_t{static_cast<int32_t>(size_field)} : int64_t{size_field};
  // Read from a pipe, as its writer wrote it: the samples go on to the end, without any limit.
  state.DataToEnd = state.WavFile.IsStream() && SizeOfDataToEnd(size_field);
  // The same header saved into a file: its samples run to the file's end, and
  // that size is judged as if the header gave it.
  if (!state.WavFile.IsStream() && SizeOfDataToFileEnd(size_field)) {
    state.DataSize = BytesToFileEnd(state.WavChannels * ContainerBits(state.WavBitsPerSample) / 8);
  }
  // An RF64 file's data size stands in its ds64 chunk.
  if (rf64 && size_field == 0xFFFFFFFF) {
    state.DataToEnd = false;
    state.DataSize = static_cast<int64_t>(rf64_data_size);
  }
  if (!state.DataToEnd) {
    if (state.DataSize <= 0 || state.DataSize >= ImpossibleDataSize) return Reject(MsgInvalidSampleCount, DataSize);
    if (RunSettings.LimitDataSize && state.DataSize > MaxDataSize) return Reject(MsgTooLarge, DataTooLarge);
    // Doubled, not halved, for 16-bit: the minimum sizes follow from this test.
    const int64_t scaled = state.DataSize << (state.WavBitsPerSample == 16 ? 1 : 0);
    if (scaled <= state.WavChannels) return Reject(MsgInvalidSampleCount, TooFewSamples);
  }
  if (const rtl::IoFailure io = rtl::TakeIoFailure()) {
    if (GaveUpForStop(io)) return StoppedInHeader();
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

namespace {

// The speakers of the channels, as sox gives them: mono is front centre,
// stereo front left and right, four a quad, six 5.1 and eight 7.1; any other
// count names none.
uint32_t ChannelMask(int channels) {
  switch (channels) {
    case 1: return 0x4;
    case 2: return 0x3;
    case 4: return 0x33;
    case 6: return 0x3F;
    case 8: return 0x63F;
    default: return 0;
  }
}

void PutTag(uint8_t* b, const char* tag) { std::memcpy(b, tag, 4); }

}  // namespace

void PutWavHeader(const WavOutputForm& form, int32_t rate, int64_t data_bytes, uint8_t* out) {
  const int size = form.HeaderSize();
  std::memset(out, 0, static_cast<size_t>(size));
  const bool unknown = data_bytes < 0;
  const int64_t padded = unknown ? 0 : data_bytes + data_bytes % 2;
  const bool rf64 = !unknown && form.ds64_room && size + padded > RunSettings.MaxWavFileSize;
  const auto frame_bytes = static_cast<uint32_t>(form.FrameBytes());
  const uint64_t frames = unknown ? 0 : static_cast<uint64_t>(data_bytes) / frame_bytes;
  // A 32-bit size, or the mark of one that is unknown or held in the ds64 chunk.
  const auto size32 = [&](uint64_t value) { return unknown || rf64 ? UnknownSize : static_cast<uint32_t>(value); };

  uint8_t* p = out;
  PutTag(p, rf64 ? "RF64" : "RIFF");
  PutLe32(p + 4, size32(static_cast<uint64_t>(size - 8 + padded)));
  PutTag(p + 8, "WAVE");
  p += 12;
  if (form.ds64_room) {
    PutTag(p, rf64 ? "ds64" : "JUNK");
    PutLe32(p + 4, 28);
    if (rf64) {
      PutLe64(p + 8, static_cast<uint64_t>(size - 8 + padded));
      PutLe64(p + 16, static_cast<uint64_t>(data_bytes));
      PutLe64(p + 24, frames);  // the table of other sizes after them stays empty
    }
    p += 36;
  }
  PutTag(p, "fmt ");
  PutLe32(p + 4, form.Extensible() ? 40 : 16);
  PutLe16(p + 8, form.Extensible() ? ExtensibleFormatTag : PcmFormatTag);
  PutLe16(p + 10, static_cast<uint16_t>(form.channels));
  PutLe32(p + 12, static_cast<uint32_t>(rate));
  PutLe32(p + 16, static_cast<uint32_t>(rate) * frame_bytes);
  PutLe16(p + 20, static_cast<uint16_t>(frame_bytes));
  PutLe16(p + 22, static_cast<uint16_t>(form.bits));
  p += 24;
  if (form.Extensible()) {
    PutLe16(p, 22);
    PutLe16(p + 2, static_cast<uint16_t>(form.bits));  // every bit valid
    PutLe32(p + 4, ChannelMask(form.channels));
    std::copy(PcmSubFormat.begin(), PcmSubFormat.end(), p + 8);
    PutLe16(p + 8, form.floats ? FloatFormatTag : PcmFormatTag);
    PutTag(p + 24, "fact");
    PutLe32(p + 28, 4);
    PutLe32(p + 32, size32(frames));
    p += 36;
  }
  PutTag(p, "data");
  PutLe32(p + 4, size32(static_cast<uint64_t>(data_bytes)));
}

namespace {

// Each of `count` values' low `Bytes` bytes, little-endian, in turn.
template <int Bytes>
void PutLowBytes(size_t count, const int64_t* values, uint8_t* out) {
  for (size_t at = 0; at < count; ++at, out += Bytes) {
    const auto value = static_cast<uint64_t>(values[at]);
    for (int i = 0; i < Bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace

void PutFramesSamples(const WavOutputForm& form, const int64_t* values, size_t frames, uint8_t* out) {
  const size_t count = frames * static_cast<size_t>(form.channels);
  // Of a width known here, each sample's bytes are a move or two.
  switch (form.bits) {
    case 8:
      for (size_t at = 0; at < count; ++at) {
        out[at] = static_cast<uint8_t>(((static_cast<uint64_t>(values[at]) >> 8) + 128) & 0xFF);
      }
      return;
    case 16: return PutLowBytes<2>(count, values, out);
    case 24: return PutLowBytes<3>(count, values, out);
    case 32: return PutLowBytes<4>(count, values, out);
    default: return PutLowBytes<8>(count, values, out);
  }
}

void PutFrameSamples(const WavOutputForm& form, const int64_t* values, uint8_t* out) {
  PutFramesSamples(form, values, 1, out);
}

void WriteFirstHeader(const WavOutputForm& form, int32_t rate) {
  std::array<uint8_t, 128> header{};
  if (ConverterState.WavFile.IsStream()) PutWavHeader(form, rate, -1, header.data());
  ConverterState.WavFile.Write(header.data(), static_cast<size_t>(form.HeaderSize()));
}

rtl::IoFailure WriteFinalHeader(const WavOutputForm& form, int32_t rate) {
  auto& file = ConverterState.WavFile;
  int64_t size = file.Size();
  const int64_t data_bytes = size - form.HeaderSize();
  if (data_bytes % 2 != 0) {
    const uint8_t pad = 0;
    file.Write(&pad, 1);
    ++size;
  }
  std::array<uint8_t, 128> header{};
  PutWavHeader(form, rate, data_bytes, header.data());
  // Through the file as it stands open: reopening the path could meet another file.
  file.Seek(0);
  file.Write(header.data(), static_cast<size_t>(form.HeaderSize()));
  // Standard output's position is shared with whoever writes it next.
  file.Seek(size);
  file.Close();
  return rtl::TakeIoFailure();
}

void WriteStreamHeader() {
  std::array<uint8_t, WavHeaderSize> header{};
  std::copy(HeaderLeadTemplate.begin(), HeaderLeadTemplate.end(), header.begin());
  std::copy(ConverterState.HeaderBuffer.begin(), ConverterState.HeaderBuffer.end(), header.begin() + 16);
  PutLe32(header.data() + 4, UnknownSize);
  PutLe32(header.data() + 40, UnknownSize);
  ConverterState.WavFile.Write(header.data(), header.size());
}

rtl::IoFailure WriteFinalHeader() {
  auto& file = ConverterState.WavFile;
  // Through the file as it stands open: reopening the path could meet another file.
  file.Seek(0);
  file.Write(HeaderLeadTemplate.data(), HeaderLeadTemplate.size());
  file.Write(ConverterState.HeaderBuffer.data(), ConverterState.HeaderBuffer.size());
  const int64_t size = file.Size();
  auto riff_size = static_cast<uint32_t>(size - 8);
  std::array<uint8_t, 4> field{};
  PutLe32(field.data(), riff_size);
  file.Seek(4);
  file.Write(field.data(), field.size());
  PutLe32(field.data(), riff_size - 36);
  file.Seek(40);
  file.Write(field.data(), field.size());
  // Standard output's position is shared with whoever writes it next.
  file.Seek(size);
  file.Close();
  return rtl::TakeIoFailure();
}

}  // namespace engine
