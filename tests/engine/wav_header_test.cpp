// The strict WAV header reader, field by field, and the header the text modes
// write. Each case starts from one canonical header and patches the field that
// shows the fault.
#include <cerrno>
#include <cstring>
#include <functional>

#include "engine/ConverterState.h"
#include "engine/WavFormat.h"
#include "rtl/FaultInjection.h"
#include "engine/RunView.h"
#include "tests/support/EngineTest.h"

using namespace testing_support;
using engine::ConverterState;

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

Bytes Insert(Bytes bytes, size_t at, const Bytes& more) {
  bytes.insert(bytes.begin() + static_cast<long>(at), more.begin(), more.end());
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `text` repeated up to `length` bytes.
Bytes Repeat(const std::string& text, size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(text[i % text.size()]);
  return bytes;
}

// A chunk: tag, size and contents, and after an odd size the pad byte unless a
// careless writer left it out.
Bytes Chunk(const std::string& tag, const Bytes& contents, bool pad = true) {
  Bytes chunk = Text(tag);
  chunk.resize(8);
  PutLe32(chunk, 4, static_cast<uint32_t>(contents.size()));
  chunk = chunk + contents;
  if (contents.size() % 2 == 1 && pad) chunk.push_back(0);
  return chunk;
}

// A data chunk of 4 bytes that the byte search can take for the real one.
Bytes FalseData() { return Text("data") + Bytes{4, 0, 0, 0, 0x22, 0x22, 0x22, 0x22}; }

// The canonical header with `filler` bytes between the fmt fields and "data".
Bytes WithGap(size_t filler, uint8_t fill = 0) { return Insert(Canonical(), 36, Bytes(filler, fill)); }

// An 18-byte fmt chunk: two extra bytes before the data tag.
Bytes Fmt18() {
  Bytes wav = With32(Canonical(), 16, 18);
  wav.insert(wav.begin() + 36, {0, 0});
  return wav;
}

const Bytes PcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The extensible form of the canonical header: format tag FFFE, a 40-byte fmt
// chunk whose last 24 bytes are the extension size 22, the valid bits, the
// channel mask and the PCM sub-format; "data" at byte 60.
Bytes Extensible(int channels = 1, int bits = 16, size_t data = 4) {
  Bytes wav = With16(With32(Canonical(channels, bits, 44100, data), 16, 40), 20, 0xFFFE);
  Bytes extension(8);
  PutLe16(extension, 0, 22);
  PutLe16(extension, 2, static_cast<uint16_t>(bits));
  PutLe32(extension, 4, channels == 2 ? 3 : 4);
  return Insert(wav, 36, extension + PcmGuid);
}

}  // namespace

class WavHeaderTest : public EngineTest {
 protected:
  // Runs the reader on `bytes`: the message shown ("" when accepted) and, when
  // accepted, the position of the first sample byte. `after_open` may plan
  // failures of the file layer.
  std::pair<std::string, int64_t> Judge(const Bytes& bytes, const std::function<void()>& after_open = nullptr) {
    WriteBytes(dir / "in.wav", bytes);
    RecordingView shown;
    engine::RunView& before = engine::View();
    engine::ShowRunsOn(shown);
    auto& file = ConverterState.WavFile;
    file.Assign(dir / "in.wav");
    file.OpenForReading();
    EXPECT_EQ(engine::TakeIoError(), 0);
    if (after_open) after_open();
    bool accepted = engine::ReadWavHeader();
    engine::ShowRunsOn(before);
    rtl::faults::Reset();
    EXPECT_EQ(engine::PendingIoError.code, 0);
    EXPECT_EQ(file.IsOpen(), accepted);
    EXPECT_EQ(shown.messages.size(), accepted ? 0u : 1u);
    int64_t position = accepted ? file.Position() : -1;
    if (accepted) engine::CloseWavFile();
    return {accepted ? "" : shown.messages.front(), position};
  }
  // A header, the message it gets ("" when accepted), and then where its
  // samples start.
  struct Row {
    const char* name;
    Bytes bytes;
    const char* message;
    int64_t first_sample;
  };
  void ExpectJudged(const Row& row) {
    auto [message, position] = Judge(row.bytes);
    EXPECT_EQ(message, row.message) << row.name;
    if (message.empty()) {
      EXPECT_EQ(position, row.first_sample) << row.name;
    }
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
      {"another chunk, its d at 290", Insert(Canonical(), 36, Chunk("JUNK", Repeat("x", 246))), 298},
      {"bytes that are no chunk, the d at 290", WithGap(254), 298},
      // A data chunk that the chunk headers lead to is taken wherever it lies.
      {"another chunk, its d at 291", Insert(Canonical(), 36, Chunk("JUNK", Repeat("x", 247), false)), 299},
      // Read as the tag of a chunk of 0x74616461 bytes, which runs past the end:
      // searched from 36, where the first "d" is passed over.
      {"d,d,a,t,a right after fmt", Patched(WithGap(5), 36, {'d', 'd', 'a', 't', 'a'}), 49},
      {"d,d,a,t,a after a byte that is no tag is passed over",
       Insert(Canonical(), 36, {0, 'd', 'd', 'a', 't', 'a'}), 50},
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
      {"bytes that are no chunk, the d at 291", WithGap(255), "Too large non-data block(s)"},
      {"a chunk that is no chunk, the d at 291", Insert(Canonical(), 36, Chunk("JUN\x7f", Repeat("x", 247), false)),
       "Too large non-data block(s)"},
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

// The data tag is found by the chunk headers from the end of the fmt chunk on,
// so that a "data" inside another chunk is passed over, however far it lies.
// Covered: odd sizes with and without their pad byte, the tag before and past
// byte 290 (the byte search's limit), the bounds of a tag's bytes (32 and 126
// pass, 31 and 127 do not), and each way of not being a chunk, where the byte
// search from 36 takes over and takes the first "data" it meets.
TEST_F(WavHeaderTest, ChunkHeadersLeadToTheDataTag) {
  const Bytes comment = Chunk("LIST", Text("INFOICMT") + Bytes{11, 0, 0, 0} + Text("my data v1") + Bytes{0});
  const Bytes odd = Chunk("JUNK", Text("data!"));
  const Bytes odd_unpadded = Chunk("JUNK", Text("data!"), false);
  const Bytes holds_data = Chunk("LIST", FalseData());
  const Row rows[] = {
      {"a comment holding data", Insert(Canonical(), 36, comment), "", 44 + static_cast<int64_t>(comment.size())},
      {"two chunks", Insert(Canonical(), 36, comment + holds_data), "",
       44 + static_cast<int64_t>(comment.size() + holds_data.size())},
      {"an empty chunk", Insert(Canonical(), 36, Chunk("fact", {})), "", 52},
      {"odd size with its pad byte", Insert(Canonical(), 36, odd), "", 58},
      {"odd size, pad left out before the data tag", Insert(Canonical(), 36, odd_unpadded), "", 57},
      {"odd size, pad left out before another chunk: no chunk at 50, searched",
       Insert(Canonical(), 36, Chunk("JUNK", Text("abcde"), false) + holds_data), "", 65},
      {"fmt size 18 and a chunk", Insert(Fmt18(), 38, holds_data), "", 46 + static_cast<int64_t>(holds_data.size())},
      {"fmt size 18 but 16 bytes of fmt: no chunk at 38, searched", With32(Canonical(), 16, 18), "", 44},
      {"the tag at 290 after a chunk of data tags", Insert(Canonical(), 36, Chunk("JUNK", Repeat("data", 246))), "",
       298},
      {"the tag at 289 after an odd chunk without its pad",
       Insert(Canonical(), 36, Chunk("JUNK", Repeat("data", 245), false)), "", 297},
      {"the tag at 291 after an odd chunk without its pad",
       Insert(Canonical(), 36, Chunk("JUNK", Repeat("data", 247), false)), "", 299},
      {"the tag at 292 after an odd chunk with its pad", Insert(Canonical(), 36, Chunk("JUNK", Repeat("data", 247))),
       "", 300},
      {"a chunk size of FF FF FF FF runs past the end: searched",
       Insert(Canonical(), 36, Text("JUNK") + Bytes{0xFF, 0xFF, 0xFF, 0xFF} + FalseData()), "", 52},
      {"a chunk size of FF FF FF FF, no data within 255 bytes",
       Insert(Canonical(), 36, Text("JUNK") + Bytes{0xFF, 0xFF, 0xFF, 0xFF} + Bytes(247, 0)),
       "Too large non-data block(s)", 0},
      {"tag bytes 32 and 126", Insert(Canonical(), 36, Chunk(" ~ ~", FalseData())), "", 64},
      {"tag byte 31: searched", Insert(Canonical(), 36, Chunk("\x1f" "abc", FalseData())), "", 52},
      {"tag byte 127: searched", Insert(Canonical(), 36, Chunk("abc\x7f", FalseData())), "", 52},
      {"a chunk, then no chunk: searched from 36", Insert(Canonical(), 36, holds_data + Bytes{0, 0}), "", 52},
      {"the file ends 3 bytes after fmt", Cut(WithGap(3, 'L'), 39), "Too large non-data block(s)", 0},
      {"the file ends 7 bytes into a chunk header", Cut(Insert(Canonical(), 36, Text("LISTdat")), 43),
       "Too large non-data block(s)", 0},
      {"the file ends 8 bytes into a chunk header", Cut(Insert(Canonical(), 36, Chunk("LIST", Bytes(8, 0))), 44),
       "Too large non-data block(s)", 0},
      {"the file ends inside the data size after a chunk", Cut(Insert(Canonical(), 36, holds_data), 48 + 12 + 2),
       "Disk error", 0},
  };
  for (const auto& row : rows) ExpectJudged(row);
}

// Headers the reader once refused though they hold plain 16-bit PCM, and their
// near neighbours, through both front ends: the window's engine and
// tolvane-cli give the same message, and a file taken gives the text of the
// plain file of the same samples. Covered: a data chunk far past byte 290 after
// chunks that lead to it (a recorder's bext and iXML), and one after a chunk
// that is no chunk; chunks before the fmt chunk (ffmpeg's JUNK, an odd bext
// with its pad, an odd chunk whose pad is left out before "fmt " or before
// something else), a data chunk or nothing before it, the byte search then
// counted from the end of the fmt chunk (its 255th byte and the one after); the
// data sizes a pipe's writer leaves, saved into a file, rounded down to whole
// frames, and the sizes next to them.
TEST_F(WavHeaderTest, TheMendsInBothFrontEnds) {
  const Bytes bext = Chunk("bext", Bytes(602, 0x20)) + Chunk("iXML", Text("<BWFXML/>"));
  const Bytes junk = Chunk("JUNK", Bytes(28, 0));
  const Bytes no_chunk = Chunk("JUN\x7f", Bytes(400, 'x'));
  auto ffmpeg_like = [&](const Bytes& after_fmt) { return Insert(Insert(Canonical(), 36, after_fmt), 12, junk); };
  auto sized = [](Bytes wav, uint32_t size) { return With32(wav, DataChunkAt(wav) + 4, size); };
  struct Mend {
    const char* name;
    Bytes bytes;
    const char* message;
    int64_t first_sample;
    int64_t sample_bytes;
  };
  const Mend rows[] = {
      {"bext and iXML before the data", Insert(Canonical(), 36, bext), "", 44 + static_cast<int64_t>(bext.size()), 4},
      {"a chunk that is no chunk before far data", Insert(Canonical(), 36, no_chunk), "Too large non-data block(s)",
       0, 0},
      {"ffmpeg's JUNK before fmt", Insert(Canonical(), 12, junk), "", 80, 4},
      {"an odd bext with its pad before fmt", Insert(Canonical(), 12, Chunk("bext", Bytes(603, 1))), "", 656, 4},
      {"an odd chunk, its pad left out before fmt", Insert(Canonical(), 12, Chunk("PAD ", Bytes(3, 1), false)), "",
       55, 4},
      {"an odd chunk, its pad left out before another chunk",
       Insert(Canonical(), 12, Chunk("PAD ", Bytes(3, 1), false) + Chunk("JUNK", {})), "Not a valid PCM WAV file", 0,
       0},
      {"a data chunk before fmt", Insert(Canonical(), 12, Chunk("data", Bytes(4, 0))), "Not a valid PCM WAV file", 0,
       0},
      {"no fmt chunk", Text("RIFF") + Bytes{28, 0, 0, 0} + Text("WAVE") + junk, "Not a valid PCM WAV file", 0, 0},
      {"JUNK first, but not WAVE", Patched(Insert(Canonical(), 12, junk), 11, {'X'}), "Not a valid PCM WAV file", 0,
       0},
      {"after JUNK and fmt, searched from the fmt chunk's end", ffmpeg_like({0}), "", 81, 4},
      {"after JUNK and fmt, the d as the 255th byte searched", ffmpeg_like(Bytes(254, 0)), "", 334, 4},
      {"after JUNK and fmt, the d as the 256th byte searched", ffmpeg_like(Bytes(255, 0)),
       "Too large non-data block(s)", 0, 0},
      {"data size FF FF FF FF", sized(Canonical(), 0xFFFFFFFF), "", 44, 4},
      {"data size 7F FF F0 00", sized(Canonical(), 0x7FFFF000), "", 44, 4},
      {"data size FF FF FF FF, stereo, 7 bytes to the end", sized(Canonical(2, 16, 44100, 7), 0xFFFFFFFF), "", 44, 4},
      {"data size FF FF FF FF after JUNK and bext", sized(ffmpeg_like(bext), 0xFFFFFFFF), "",
       80 + static_cast<int64_t>(bext.size()), 4},
      {"data size FF FF FF FF, stereo, 1 byte to the end", sized(Canonical(2, 16, 44100, 1), 0xFFFFFFFF),
       "Invalid number of samples", 0, 0},
      {"data size FF FF FF FF, nothing to the end", sized(Canonical(1, 16, 44100, 0), 0xFFFFFFFF),
       "Invalid number of samples", 0, 0},
      {"data size FF FF FF FE", sized(Canonical(), 0xFFFFFFFE), "Invalid number of samples", 0, 0},
      {"data size 7F FF F0 01", sized(Canonical(), 0x7FFFF001), "No more than 256 Mb, please", 0, 0},
      {"data size 0", sized(Canonical(), 0), "Invalid number of samples", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectJudged({row.name, row.bytes, row.message, row.first_sample});
    if (row.message[0] == '\0') {
      EXPECT_EQ(ConverterState.DataSize, row.sample_bytes);
    }
    Choose(engine::WavToText, dir / "in.wav", dir / "window.txt");
    Run();
    EXPECT_EQ(MessageTexts(), row.message[0] == '\0' ? std::vector<std::string>{}
                                                      : std::vector<std::string>{row.message});
    const CliResult cli = RunCli({"wav-to-ascii", dir / "in.wav", dir / "cli.txt"});
    EXPECT_TRUE(cli.err.ends_with(row.message + std::string(row.message[0] == '\0' ? "" : "\n"))) << cli.err;
    if (row.message[0] != '\0') continue;
    const auto at = row.bytes.begin() + row.first_sample;
    WriteBytes(dir / "plain.wav", MakeWav(ConverterState.WavChannels, 16, 44100, Bytes(at, at + row.sample_bytes)));
    Choose(engine::WavToText, dir / "plain.wav", dir / "plain.txt");
    Run();
    EXPECT_EQ(ReadText(dir / "window.txt"), ReadText(dir / "plain.txt"));
    EXPECT_EQ(ReadText(dir / "cli.txt"), ReadText(dir / "plain.txt"));
  }
}

// The walk's own failures are not left pending (the byte search takes over),
// while a failure in the fields before it still ends in "Disk error".
TEST_F(WavHeaderTest, FailuresAroundTheChunkWalk) {
  using rtl::faults::FailNth;
  using rtl::faults::Op;
  const Bytes comment = Insert(Canonical(), 36, Chunk("LIST", FalseData()));
  // Block align 16 reads as the bits when the read of the block align fails.
  const Bytes align_16 = With16(comment, 32, 16);
  struct Row {
    const char* name;
    Bytes bytes;
    std::function<void()> plan;
    const char* message;
    int64_t first_sample;
  };
  const Row rows[] = {
      {"the walk's read fails", comment, [] { FailNth(Op::Read, 10, EIO); }, "", 52},
      {"the walk's positioning fails", comment, [] { FailNth(Op::Seek, 1, EIO); }, "", 52},
      {"the read of the block align fails", align_16, [] { FailNth(Op::Read, 8, EIO); }, "Disk error", 0},
  };
  for (const auto& row : rows) {
    auto [message, position] = Judge(row.bytes, row.plan);
    EXPECT_EQ(message, row.message) << row.name;
    if (message.empty()) {
      EXPECT_EQ(position, row.first_sample) << row.name;
    }
  }
}

// PCM in the extensible form: fmt size 40 or more with format tag FFFE, the
// extension size at least 22 and the PCM sub-format. Its neighbours: the wrong
// pairs of size and tag, a sub-format off by one byte, other codings, and the
// data tag far off through the fmt size alone.
TEST_F(WavHeaderTest, ThePcmExtensibleForm) {
  const Bytes holds_data = Chunk("LIST", FalseData());
  auto fmt_size = [](uint32_t size) {
    Bytes wav = With32(Extensible(), 16, size);
    return Insert(wav, 60, Bytes(size - 40, 0));
  };
  const Row rows[] = {
      {"16-bit mono", Extensible(1, 16), "", 68},
      {"16-bit stereo", Extensible(2, 16), "", 68},
      {"8-bit mono", Extensible(1, 8), "", 68},
      {"8-bit stereo", Extensible(2, 8, 3), "", 68},
      {"extension size 24, fmt size 42", Insert(With16(With32(Extensible(), 16, 42), 36, 24), 60, {0, 0}), "", 70},
      {"a chunk holding data after the fmt chunk", Insert(Extensible(), 60, holds_data), "",
       68 + static_cast<int64_t>(holds_data.size())},
      {"no chunk after the fmt chunk: searched from 36", Insert(Extensible(), 60, {0}), "", 69},
      {"fmt size 270, the tag at 290", fmt_size(270), "", 298},
      {"fmt size 271, the tag at 291", fmt_size(271), "", 299},
      // The walk from its end runs past the end of the file: searched from 36.
      {"fmt size 2^31 - 1", With32(Extensible(), 16, 0x7FFFFFFF), "", 68},
      {"extension size 21", With16(Extensible(), 36, 21), "PCM WAV files only, please", 0},
      {"extension size 0", With16(Extensible(), 36, 0), "PCM WAV files only, please", 0},
      {"floating-point sub-format", Patched(Extensible(), 44, {3}), "PCM WAV files only, please", 0},
      {"sub-format's last byte", Patched(Extensible(), 59, {0x70}), "PCM WAV files only, please", 0},
      {"fmt size 40 with tag 1", With16(Extensible(), 20, 1), "PCM WAV files only, please", 0},
      {"fmt size 39 with tag FFFE", With32(Extensible(), 16, 39), "PCM WAV files only, please", 0},
      {"fmt size 16 with tag FFFE", With16(Canonical(), 20, 0xFFFE), "PCM WAV files only, please", 0},
      {"fmt size 18 with tag FFFE", With16(Fmt18(), 20, 0xFFFE), "PCM WAV files only, please", 0},
      {"fmt size -2 with tag FFFE", With32(Extensible(), 16, 0xFFFFFFFE), "PCM WAV files only, please", 0},
      {"fmt size 40 with tag 3", With16(Extensible(), 20, 3), "PCM WAV files only, please", 0},
      {"24-bit", Extensible(1, 24, 6), "8-bit or 16-bit files only, please", 0},
      {"32-bit floating point", Patched(Extensible(1, 32, 8), 44, {3}), "8-bit or 16-bit files only, please", 0},
      {"six channels", With16(Extensible(), 22, 6), "Mono or stereo only, please", 0},
      {"rate 0", With32(Extensible(), 24, 0), "Invalid frequency", 0},
      {"data size 0", With32(Extensible(), 64, 0), "Invalid number of samples", 0},
  };
  for (const auto& row : rows) ExpectJudged(row);
  Judge(Extensible(2, 8, 3));
  EXPECT_EQ(ConverterState.WavChannels, 2);
  EXPECT_EQ(ConverterState.WavBitsPerSample, 8);
  EXPECT_EQ(ConverterState.InputSampleRate, 44100);
  EXPECT_EQ(ConverterState.DataSize, 3);
}

// What tolvane-cli --native takes beyond the window's files, and the
// neighbours it still refuses with the window's messages. Covered: PCM of 24
// and 32 bits and of bits that fill no whole byte (12 in 16, 20 in 24), in the
// plain and the extensible form (valid bits below the container's, any channel
// mask); floats of 32 and 64 bits, A-law and mu-law; 3 to 32 channels; RF64
// with its ds64 sizes; and next to them other bits per coding, 33 channels, the
// sub-format of another coding or another base, fmt chunks too short, RF64
// without ds64 first and sizes past what a run reads.
TEST_F(WavHeaderTest, WhatNativeTakes) {
  engine::RunSettings.Native = true;
  auto plain = [](uint16_t tag, int channels, int bits, size_t data = 24) {
    return With16(With16(Canonical(channels, 16, 44100, data), 20, tag), 34, static_cast<uint16_t>(bits));
  };
  auto extensible = [](uint16_t sub_tag, int channels, int bits, uint16_t valid_bits, uint32_t mask) {
    Bytes wav = With16(With16(Extensible(channels, 16, 24), 22, static_cast<uint16_t>(channels)), 34,
                       static_cast<uint16_t>(bits));
    return With32(With16(With16(wav, 38, valid_bits), 44, sub_tag), 40, mask);
  };
  // The RF64 form of the canonical header: ds64 first, its data size 24, the
  // data chunk's size FF FF FF FF.
  auto rf64 = [](uint64_t data_size, uint32_t size_field = 0xFFFFFFFF) {
    Bytes ds64(28, 0);
    for (int i = 0; i < 8; ++i) ds64[8 + i] = static_cast<uint8_t>(data_size >> (8 * i));
    Bytes wav = Insert(Canonical(2, 16, 44100, 24), 12, Chunk("ds64", ds64));
    std::memcpy(wav.data(), "RF64", 4);
    return With32(With32(wav, 4, 0xFFFFFFFF), 76, size_field);
  };
  struct Native {
    const char* name;
    Bytes bytes;
    const char* message;
    int64_t first_sample;
    int channels, bits;
    uint16_t coding;
    int64_t data_size;
  };
  const Native rows[] = {
      {"24-bit stereo", plain(1, 2, 24), "", 44, 2, 24, 1, 24},
      {"32-bit mono", plain(1, 1, 32), "", 44, 1, 32, 1, 24},
      {"12 bits in 16", plain(1, 1, 12), "", 44, 1, 12, 1, 24},
      {"20 bits in 24", plain(1, 1, 20), "", 44, 1, 20, 1, 24},
      {"1 bit in 8", plain(1, 1, 1), "", 44, 1, 1, 1, 24},
      {"32-bit float", plain(3, 2, 32), "", 44, 2, 32, 3, 24},
      {"64-bit float", plain(3, 1, 64), "", 44, 1, 64, 3, 24},
      {"A-law", plain(6, 1, 8), "", 44, 1, 8, 6, 24},
      {"mu-law, 3 channels", plain(7, 3, 8), "", 44, 3, 8, 7, 24},
      {"16-bit, 32 channels", plain(1, 32, 16, 64), "", 44, 32, 16, 1, 64},
      {"fmt size 20", Insert(With32(plain(1, 2, 24), 16, 20), 36, {0, 0, 0, 0}), "", 48, 2, 24, 1, 24},
      {"extensible, 24 bits, 20 valid, 5.1's mask", extensible(1, 6, 24, 20, 0x3F), "", 68, 6, 24, 1, 24},
      {"extensible, 32-bit float, no mask", extensible(3, 2, 32, 32, 0), "", 68, 2, 32, 3, 24},
      {"extensible mu-law", extensible(7, 1, 8, 8, 4), "", 68, 1, 8, 7, 24},
      {"RF64, the size in ds64", rf64(24), "", 80, 2, 16, 1, 24},
      {"RF64, a data size of its own", rf64(1000, 20), "", 80, 2, 16, 1, 20},
      {"RF64, ds64 size 0", rf64(0), "Invalid number of samples", 0, 0, 0, 0, 0},
      {"RF64, ds64 size 2^46", rf64(uint64_t{1} << 46), "Invalid number of samples", 0, 0, 0, 0, 0},
      {"RF64, ds64 size 2^63", rf64(uint64_t{1} << 63), "Invalid number of samples", 0, 0, 0, 0, 0},
      {"RF64, ds64 size over 256 MB", rf64(268435457), "No more than 256 Mb, please", 0, 0, 0, 0, 0},
      {"RF64 without ds64", Patched(Canonical(), 0, {'R', 'F', '6', '4'}), "Not a valid PCM WAV file", 0, 0, 0, 0,
       0},
      {"RIFX", Patched(Canonical(), 3, {'X'}), "Not a valid PCM WAV file", 0, 0, 0, 0, 0},
      {"fmt size 14", With32(Canonical(), 16, 14), "PCM WAV files only, please", 0, 0, 0, 0, 0},
      {"ADPCM", plain(2, 1, 4), "PCM WAV files only, please", 0, 0, 0, 0, 0},
      {"extensible tag, fmt size 18", With16(Fmt18(), 20, 0xFFFE), "PCM WAV files only, please", 0, 0, 0, 0, 0},
      {"extensible ADPCM", extensible(2, 1, 16, 16, 4), "PCM WAV files only, please", 0, 0, 0, 0, 0},
      {"extensible, another base", Patched(extensible(1, 1, 16, 16, 4), 59, {0x70}), "PCM WAV files only, please", 0,
       0, 0, 0, 0},
      {"no channels", plain(1, 0, 16), "Mono or stereo only, please", 0, 0, 0, 0, 0},
      {"33 channels", plain(1, 33, 16, 66), "Mono or stereo only, please", 0, 0, 0, 0, 0},
      {"0 bits", plain(1, 1, 0), "8-bit or 16-bit files only, please", 0, 0, 0, 0, 0},
      {"33 bits", plain(1, 1, 33), "8-bit or 16-bit files only, please", 0, 0, 0, 0, 0},
      {"extensible, 20 bits", extensible(1, 1, 20, 20, 4), "8-bit or 16-bit files only, please", 0, 0, 0, 0, 0},
      {"24-bit float", plain(3, 1, 24), "8-bit or 16-bit files only, please", 0, 0, 0, 0, 0},
      {"16-bit A-law", plain(6, 1, 16), "8-bit or 16-bit files only, please", 0, 0, 0, 0, 0},
      {"extensible 16-bit float", extensible(3, 1, 16, 16, 4), "8-bit or 16-bit files only, please", 0, 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    ExpectJudged({row.name, row.bytes, row.message, row.first_sample});
    if (row.message[0] != '\0') continue;
    EXPECT_EQ(ConverterState.WavChannels, row.channels) << row.name;
    EXPECT_EQ(ConverterState.WavBitsPerSample, row.bits) << row.name;
    EXPECT_EQ(ConverterState.WavCoding, row.coding) << row.name;
    EXPECT_EQ(ConverterState.DataSize, row.data_size) << row.name;
  }
}

// The extensible header of 16-bit mono with 2 data bytes, cut after each length.
TEST_F(WavHeaderTest, EveryTruncationOfAnExtensibleHeaderGetsAMessage) {
  const Bytes whole = Extensible(1, 16, 2);
  constexpr size_t HeaderSize = 68;
  auto message = [](size_t length) -> std::string {
    if (length < 16) return "Not a valid PCM WAV file";
    if (length < 22) return "PCM WAV files only, please";  // size or tag incomplete
    if (length < 23) return "Mono or stereo only, please";
    if (length < 25) return "Invalid frequency";
    if (length < 35) return "8-bit or 16-bit files only, please";
    if (length < 60) return "PCM WAV files only, please";  // extension incomplete
    if (length < 64) return "Too large non-data block(s)";
    if (length < 65) return "Invalid number of samples";
    return "Disk error";
  };
  for (size_t length = 0; length < HeaderSize; ++length) {
    EXPECT_EQ(Judge(Cut(whole, length)).first, message(length)) << "cut after " << length << " bytes";
  }
}

// Without the size limit the data size is unsigned: everything from 1 byte to
// 4 GiB - 1 passes that a 32-bit field can describe, and 0 and the minimum sizes
// are refused as with the limit.
TEST_F(WavHeaderTest, WithoutTheSizeLimitTheDataSizeIsUnsigned) {
  engine::RunSettings.LimitDataSize = false;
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
    engine::FillHeaderBuffer(ConverterState.HeaderBuffer, row.channels, row.rate);
    Bytes fields(ConverterState.HeaderBuffer.begin() + 6, ConverterState.HeaderBuffer.begin() + 20);
    EXPECT_EQ(fields, row.fields_22_to_35) << row.channels << " channels at " << row.rate;
  }
}

TEST_F(WavHeaderTest, FinalHeaderCarriesTheSizes) {
  engine::FillHeaderBuffer(ConverterState.HeaderBuffer, 1, 44100);
  auto& file = ConverterState.WavFile;
  file.Assign(dir / "out.wav");
  file.Create();
  engine::WritePlaceholder();
  Bytes samples(2000, 0x5A);
  file.Write(samples.data(), samples.size());
  EXPECT_EQ(engine::WriteFinalHeader().code, 0);
  EXPECT_FALSE(file.IsOpen());

  // The same bytes as a canonical 16-bit mono file of those samples.
  EXPECT_EQ(ReadBytes(dir / "out.wav"), MakeWav(1, 16, 44100, samples));
  EXPECT_EQ(Le32At(ReadBytes(dir / "out.wav"), 4), 2036u);
}

// The header goes into the file that holds the samples, even when its path
// names another file by then.
TEST_F(WavHeaderTest, TheFinalHeaderGoesIntoTheFileThatWasWritten) {
  engine::FillHeaderBuffer(ConverterState.HeaderBuffer, 2, 48000);
  auto& file = ConverterState.WavFile;
  file.Assign(dir / "out.wav");
  file.Create();
  engine::WritePlaceholder();
  const Bytes samples = {1, 2, 3, 4, 5, 6, 7, 8};
  file.Write(samples.data(), samples.size());
  ASSERT_EQ(::rename((dir / "out.wav").c_str(), (dir / "moved.wav").c_str()), 0);
  const Bytes other(100, 0x77);
  WriteBytes(dir / "out.wav", other);

  EXPECT_EQ(engine::WriteFinalHeader().code, 0);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadBytes(dir / "moved.wav"), MakeWav(2, 16, 48000, samples));
  EXPECT_EQ(ReadBytes(dir / "out.wav"), other);
}

// Any step of the rewrite failing is reported with the step (the last failure
// wins), and leaves the file closed and no error pending.
TEST_F(WavHeaderTest, AFailedHeaderRewriteIsReported) {
  using rtl::faults::Op;
  using rtl::IoOp;
  const std::tuple<const char*, std::function<void()>, IoOp, int32_t> rows[] = {
      {"the first positioning", [] { rtl::faults::FailNth(Op::Seek, 1, EIO); }, IoOp::Seek, EIO},
      {"the positioning at the data size", [] { rtl::faults::FailNth(Op::Seek, 3, EIO); }, IoOp::Seek, EIO},
      {"the last positioning, back to the end", [] { rtl::faults::FailNth(Op::Seek, 4, EIO); }, IoOp::Seek, EIO},
      {"the first write", [] { rtl::faults::FailNth(Op::Write, 1, EIO); }, IoOp::Write, EIO},
      {"the data size's write", [] { rtl::faults::FailNth(Op::Write, 4, EIO); }, IoOp::Write, EIO},
      {"the close", [] { rtl::faults::FailNth(Op::Close, 1, EIO); }, IoOp::Close, EIO},
      {"a file not open", [] { ConverterState.WavFile.Close(); engine::TakeIoError(); }, IoOp::Close,
       rtl::FileNotOpen},
  };
  for (const auto& [name, plan, op, code] : rows) {
    engine::FillHeaderBuffer(ConverterState.HeaderBuffer, 2, 44100);
    auto& file = ConverterState.WavFile;
    file.Assign(dir / "out.wav");
    file.Create();
    engine::WritePlaceholder();
    plan();
    const rtl::IoFailure failure = engine::WriteFinalHeader();
    EXPECT_EQ(failure.code, code) << name;
    EXPECT_EQ(failure.op, op) << name;
    rtl::faults::Reset();
    EXPECT_FALSE(file.IsOpen()) << name;
    EXPECT_EQ(engine::PendingIoError.code, 0) << name;
  }
}
