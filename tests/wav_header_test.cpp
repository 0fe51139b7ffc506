// The strict WAV header reader, field by field, and the header the text modes
// write. Each case starts from one canonical header and patches the field that
// shows the fault.
#include <cstring>

#include "engine/ConverterState.h"
#include "engine/WavFormat.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
using tolvane::ConverterState;

namespace {

Bytes Canonical(int channels = 1, int bits = 16, int32_t rate = 44100, size_t data = 4) {
  return MakeWav(channels, bits, rate, Bytes(data, 0x11));
}

Bytes Patched(Bytes bytes, size_t at, std::initializer_list<uint8_t> patch) {
  std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

Bytes With32(Bytes bytes, size_t at, uint32_t value) {
  PutLe32(bytes, at, value);
  return bytes;
}

Bytes With16(Bytes bytes, size_t at, uint16_t value) {
  PutLe16(bytes, at, value);
  return bytes;
}

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// The canonical header with `filler` bytes between the fmt fields and "data".
Bytes WithGap(size_t filler, uint8_t fill = 'x') {
  Bytes wav = Canonical();
  wav.insert(wav.begin() + 36, filler, fill);
  return wav;
}

// An 18-byte fmt chunk: two extra bytes before the data tag.
Bytes Fmt18() {
  Bytes wav = With32(Canonical(), 16, 18);
  wav.insert(wav.begin() + 36, {0, 0});
  return wav;
}

}  // namespace

class WavHeaderTest : public FormTest {
 protected:
  // Runs the reader on `bytes`: the message shown ("" when accepted) and, when
  // accepted, the position of the first sample byte.
  std::pair<std::string, int64_t> Judge(const Bytes& bytes) {
    WriteBytes(dir / "in.wav", bytes);
    ui().Clear();
    auto& file = ConverterState.WavFile;
    file.Assign(dir / "in.wav");
    file.OpenForReading();
    EXPECT_EQ(tolvane::TakeIoError(), 0);
    bool accepted = tolvane::ReadWavHeader();
    EXPECT_EQ(tolvane::PendingIoError, 0);
    EXPECT_EQ(file.IsOpen(), accepted);
    EXPECT_EQ(ui().messages.size(), accepted ? 0u : 1u);
    int64_t position = accepted ? file.Position() : -1;
    if (accepted) tolvane::CloseWavFile();
    return {accepted ? "" : ui().messages.front().text, position};
  }
  TempDir dir;
};

TEST_F(WavHeaderTest, AcceptsWhatItShouldAndFindsTheSamples) {
  struct Row {
    const char* name;
    Bytes bytes;
    int64_t first_sample;
  };
  const Row rows[] = {
      {"canonical", Canonical(), 44},
      {"fmt size 18", Fmt18(), 46},
      {"another chunk, its d at 290", WithGap(254), 298},
      {"d,d,a,t,a right after fmt is passed over", Patched(WithGap(5), 36, {'d', 'd', 'a', 't', 'a'}), 49},
      {"8000 Hz", With32(Canonical(), 24, 8000), 44},
      {"96000 Hz", With32(Canonical(), 24, 96000), 44},
      {"largest data size", With32(Canonical(), 40, 268435456), 44},
      {"8-bit mono, 2 bytes", Canonical(1, 8, 8000, 2), 44},
      {"8-bit stereo, 3 bytes", Canonical(2, 8, 8000, 3), 44},
      {"16-bit mono, 1 byte", Canonical(1, 16, 8000, 1), 44},
      {"16-bit stereo, 2 bytes", Canonical(2, 16, 8000, 2), 44},
  };
  for (const auto& row : rows) {
    auto [message, position] = Judge(row.bytes);
    EXPECT_EQ(message, "") << row.name;
    EXPECT_EQ(position, row.first_sample) << row.name;
  }
  auto [message, position] = Judge(Canonical(2, 8, 22050, 3));
  EXPECT_EQ(ConverterState.WavChannels, 2);
  EXPECT_EQ(ConverterState.WavBitsPerSample, 8);
  EXPECT_EQ(ConverterState.InputSampleRate, 22050);
  EXPECT_EQ(ConverterState.DataSize, 3);
}

TEST_F(WavHeaderTest, RejectsEachFaultWithItsMessage) {
  Bytes chunk_first = Canonical();
  std::memcpy(&chunk_first[12], "LIST", 4);
  struct Row {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const Row rows[] = {
      {"RIFX", Patched(Canonical(), 3, {'X'}), "Not a valid PCM WAV file"},
      {"riff in lower case", Patched(Canonical(), 0, {'r', 'i', 'f', 'f'}), "Not a valid PCM WAV file"},
      {"a chunk before fmt", chunk_first, "Not a valid PCM WAV file"},
      {"fmt without its blank", Patched(Canonical(), 15, {'_'}), "Not a valid PCM WAV file"},
      {"fmt size 40", With32(Canonical(), 16, 40), "PCM WAV files only, please"},
      {"float format", With16(Canonical(), 20, 3), "PCM WAV files only, please"},
      {"no channels", With16(Canonical(), 22, 0), "Mono or stereo only, please"},
      {"six channels", With16(Canonical(), 22, 6), "Mono or stereo only, please"},
      {"rate 0", With32(Canonical(), 24, 0), "Invalid frequency"},
      {"rate FF FF FF FF", With32(Canonical(), 24, 0xFFFFFFFF), "Invalid frequency"},
      {"24 bits", With16(Canonical(), 34, 24), "8-bit or 16-bit files only, please"},
      {"its d at 291", WithGap(255), "Too large non-data block(s)"},
      {"ends after the fmt fields", Cut(Canonical(), 36), "Too large non-data block(s)"},
      {"data size 0", With32(Canonical(), 40, 0), "Invalid number of samples"},
      {"negative data size", With32(Canonical(), 40, 0x80000080), "Invalid number of samples"},
      {"data size over 256 MB", With32(Canonical(), 40, 268435457), "No more than 256 Mb, please"},
      {"8-bit mono, 1 byte", Canonical(1, 8, 8000, 1), "Invalid number of samples"},
      {"8-bit stereo, 2 bytes", Canonical(2, 8, 8000, 2), "Invalid number of samples"},
      {"16-bit stereo, 1 byte", Canonical(2, 16, 8000, 1), "Invalid number of samples"},
  };
  for (const auto& row : rows) EXPECT_EQ(Judge(row.bytes).first, row.message) << row.name;
}

// Without the size limit the data size is unsigned: everything from 1 byte to
// 4 GiB - 1 passes that a 32-bit field can describe, and 0 and the minimum sizes
// are refused as with the limit.
TEST_F(WavHeaderTest, WithoutTheSizeLimitTheDataSizeIsUnsigned) {
  ConverterState.LimitDataSize = false;
  struct Row {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const Row rows[] = {
      {"256 MB and one byte", With32(Canonical(), 40, 268435457), ""},
      {"2 GiB", With32(Canonical(), 40, 0x80000000), ""},
      {"4 GiB - 1", With32(Canonical(), 40, 0xFFFFFFFF), ""},
      {"data size 0", With32(Canonical(), 40, 0), "Invalid number of samples"},
      {"8-bit stereo, 2 bytes", Canonical(2, 8, 8000, 2), "Invalid number of samples"},
  };
  for (const auto& row : rows) EXPECT_EQ(Judge(row.bytes).first, row.message) << row.name;
  Judge(With32(Canonical(), 40, 0xC0000000));
  EXPECT_EQ(static_cast<uint32_t>(ConverterState.DataSize), 0xC0000000u);
}

// A canonical 16-bit mono header at 44100 Hz with 2 data bytes, cut after each
// length: the first test that fails on the (zeroed) missing bytes speaks, and a
// header whose fields all pass ends in "Disk error".
TEST_F(WavHeaderTest, EveryTruncationOfTheHeaderGetsAMessage) {
  const Bytes whole = Canonical(1, 16, 44100, 2);
  auto expected = [](size_t length) -> std::string {
    if (length < 16) return "Not a valid PCM WAV file";
    if (length < 17) return "PCM WAV files only, please";     // fmt size byte missing
    if (length < 21) return "PCM WAV files only, please";     // format tag missing
    if (length < 23) return "Mono or stereo only, please";
    if (length < 25) return "Invalid frequency";
    if (length < 35) return "8-bit or 16-bit files only, please";
    if (length < 40) return "Too large non-data block(s)";
    if (length < 41) return "Invalid number of samples";
    return "Disk error";  // every field passed, but a read came short
  };
  for (size_t length = 0; length < 44; ++length) {
    EXPECT_EQ(Judge(Cut(whole, length)).first, expected(length)) << "cut after " << length << " bytes";
  }
}

TEST_F(WavHeaderTest, WrittenHeaderFields) {
  struct Row {
    int channels;
    int32_t rate;
    Bytes fields_22_to_35;
  };
  const Row rows[] = {
      {1, 44100, {0x01, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 0x02, 0x00, 0x10, 0x00}},
      {2, 48000, {0x02, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x00, 0xEE, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00}},
      {2, 11025, {0x02, 0x00, 0x11, 0x2B, 0x00, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x04, 0x00, 0x10, 0x00}},
      // Any other rate: the whole rate and the whole byte rate.
      {2, 0x123456, {0x02, 0x00, 0x56, 0x34, 0x12, 0x00, 0x58, 0xD1, 0x48, 0x00, 0x04, 0x00, 0x10, 0x00}},
      {1, 1, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00}},
      {1, 8000, {0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x02, 0x00, 0x10, 0x00}},
      {2, 96000, {0x02, 0x00, 0x00, 0x77, 0x01, 0x00, 0x00, 0xDC, 0x05, 0x00, 0x04, 0x00, 0x10, 0x00}},
      // The largest rate: the stereo byte rate, 4 x (2^30 - 1), fills its 32 bits.
      {2, 1073741823, {0x02, 0x00, 0xFF, 0xFF, 0xFF, 0x3F, 0xFC, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x10, 0x00}},
  };
  for (const auto& row : rows) {
    tolvane::FillHeaderBuffer(ConverterState.HeaderBuffer, row.channels, row.rate);
    Bytes fields(ConverterState.HeaderBuffer.begin() + 6, ConverterState.HeaderBuffer.begin() + 20);
    EXPECT_EQ(fields, row.fields_22_to_35) << row.channels << " channels at " << row.rate;
  }
}

TEST_F(WavHeaderTest, FinalHeaderCarriesTheSizes) {
  tolvane::FillHeaderBuffer(ConverterState.HeaderBuffer, 1, 44100);
  auto& file = ConverterState.WavFile;
  file.Assign(dir / "out.wav");
  file.Create();
  tolvane::WritePlaceholder();
  Bytes samples(2000, 0x5A);
  file.Write(samples.data(), samples.size());
  file.Close();
  EXPECT_TRUE(tolvane::WriteFinalHeader());
  EXPECT_FALSE(file.IsOpen());

  // The same bytes as a canonical 16-bit mono file of those samples.
  EXPECT_EQ(ReadBytes(dir / "out.wav"), MakeWav(1, 16, 44100, samples));
  EXPECT_EQ(Le32At(ReadBytes(dir / "out.wav"), 4), 2036u);
}

TEST_F(WavHeaderTest, AFailedHeaderRewriteIsReported) {
  tolvane::FillHeaderBuffer(ConverterState.HeaderBuffer, 2, 44100);
  ConverterState.WavFile.Assign(dir / "missing-folder/out.wav");
  EXPECT_FALSE(tolvane::WriteFinalHeader());
  EXPECT_EQ(tolvane::PendingIoError, 0);
}
