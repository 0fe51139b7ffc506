#include "engine/WavFormat.h"

#include <cstring>

#include "engine/ConverterState.h"
#include "engine/Messages.h"

namespace tolvane {
namespace {

uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

int32_t Le32(const uint8_t* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void PutLe32(uint8_t* b, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A field of the header, zeroed first so that a file ending inside it is judged
// on defined bytes.
template <size_t N>
std::array<uint8_t, N> ReadField() {
  std::array<uint8_t, N> bytes{};
  ConverterState.WavFile.Read(bytes.data(), N);
  return bytes;
}

uint8_t ReadByte() { return ReadField<1>()[0]; }

bool Reject(const char* message) {
  ShowWarning(message);
  CloseWavFile();
  return false;
}

// Looks for "data" byte by byte. A byte that breaks a partial match is not
// looked at again as a possible "d", and only the read of a candidate "d" is held
// against the limit.
bool FindDataTag() {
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

}  // namespace

const std::array<uint8_t, 16> HeaderLeadTemplate = {'R', 'I', 'F', 'F', 0, 0, 0, 0,
                                                    'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};

const std::array<uint8_t, 28> HeaderTailTemplate = {
    0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x90, 0x90, 0x10, 0x00, 'd',  'a',  't',  'a',  0x00, 0x00, 0x00, 0x00};

bool ReadWavHeader() {
  auto& state = ConverterState;
  if (std::memcmp(ReadField<8>().data(), "RIFF", 4) != 0) return Reject(MsgNotWav);
  if (std::memcmp(ReadField<8>().data(), "WAVEfmt ", 8) != 0) return Reject(MsgNotWav);
  int32_t fmt_size = Le32(ReadField<4>().data());
  if (fmt_size != 16 && fmt_size != 18) return Reject(MsgPcmOnly);
  if (Le16(ReadField<2>().data()) != 1) return Reject(MsgPcmOnly);
  state.WavChannels = Le16(ReadField<2>().data());
  if (state.WavChannels == 0 || state.WavChannels > 2) return Reject(MsgMonoOrStereo);
  state.InputSampleRate = Le32(ReadField<4>().data());
  if (state.InputSampleRate <= 0) return Reject(MsgInvalidFrequency);
  ReadField<4>();  // byte rate, not examined
  ReadField<2>();  // block align, not examined
  state.WavBitsPerSample = Le16(ReadField<2>().data());
  if (state.WavBitsPerSample != 8 && state.WavBitsPerSample != 16) {
    return Reject(MsgBitsOnly);
  }
  if (!FindDataTag()) return Reject(MsgNonDataBlocks);
  state.DataSize = Le32(ReadField<4>().data());
  // Without the limit the size is unsigned: all that a 32-bit field can describe.
  const uint32_t data_bytes = static_cast<uint32_t>(state.DataSize);
  if (state.LimitDataSize ? state.DataSize <= 0 : data_bytes == 0) return Reject(MsgInvalidSampleCount);
  if (state.LimitDataSize && state.DataSize > MaxDataSize) return Reject(MsgTooLarge);
  // Doubled, not halved, for 16-bit: the minimum sizes follow from this test.
  int64_t scaled = static_cast<int64_t>(data_bytes) << (state.WavBitsPerSample == 16 ? 1 : 0);
  if (scaled <= state.WavChannels) return Reject(MsgInvalidSampleCount);
  if (TakeIoError() != 0) {
    ShowWarning(MsgDiskError);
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

bool WriteFinalHeader() {
  auto& file = ConverterState.WavFile;
  file.ReopenForUpdate();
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
  return TakeIoError() == 0;
}

}  // namespace tolvane
