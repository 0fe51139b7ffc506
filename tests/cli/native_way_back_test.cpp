// tolvane-cli int-to-wav and float-to-wav --native: a text of any number of
// channels back into a WAV file of 8, 16, 24 or 32 bits, or of float, whose
// data chunk is the one the text came from, byte for byte. The texts are
// "wav-to-ascii --native"'s of real files (sox's, ffmpeg's and libsndfile's),
// and the same text made from python3-soundfile's reading of them.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ByteFiles.h"
#include "tests/support/Programs.h"
#include "gtest/gtest.h"

using namespace testing_support;

namespace {

// Runs `command` under bash from `dir`, with $C the CLI and $T the text
// maker; its status, stderr kept in dir/err.
int Shell(const TempDir& dir, const std::string& command) {
  const std::string script = "cd '" + dir.path() + "' && C='" + TOLVANE_CLI + "' T='/usr/bin/python3 " +
                             TOLVANE_NATIVE_TEXT + "' && " + command;
  WriteText(dir / "script.sh", script + "\n");
  const int status = std::system(("bash '" + (dir / "script.sh") + "' 2>'" + (dir / "err") + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasSoundfile() { return HasPythonModules("soundfile"); }

uint64_t Le64At(const Bytes& bytes, size_t at) {
  return Le32At(bytes, at) | uint64_t{Le32At(bytes, at + 4)} << 32;
}

// The data chunk of a RIFF or RF64 file, by its chunks: an RF64 file's size
// from its ds64 chunk.
Bytes DataChunk(const Bytes& wav) {
  uint64_t ds64_data = 0;
  for (size_t at = 12; at + 8 <= wav.size();) {
    const std::string tag(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at) + 4);
    uint64_t size = Le32At(wav, at + 4);
    if (tag == "ds64") ds64_data = Le64At(wav, at + 16);
    if (tag == "data") {
      if (size == 0xFFFFFFFF) size = ds64_data;
      return Bytes(wav.begin() + static_cast<long>(at) + 8, wav.begin() + static_cast<long>(at + 8 + size));
    }
    at += 8 + size + size % 2;
  }
  return {};
}

struct Original {
  const char* name;
  std::string make;     // writes in.wav
  std::string options;  // of the way back, as the file's form asks
};

// Each file to text and back: the data chunk byte for byte, and the header
// too where sox wrote it (the way back writes the header that sox writes).
void ExpectWayBack(const Original& row, bool whole_file) {
  TempDir dir;
  ASSERT_EQ(Shell(dir, row.make), 0) << row.name << "\n" << ReadText(dir / "err");
  ASSERT_EQ(Shell(dir, "$T in.wav in.txt"), 0) << row.name << "\n" << ReadText(dir / "err");
  const std::string mode = row.options.find("--float") != std::string::npos ? "float-to-wav" : "int-to-wav";
  EXPECT_EQ(Shell(dir, "$C " + mode + " --native " + row.options +
                           " --ignore-first-column --rate from-text in.txt back.wav"),
            0)
      << row.name << "\n" << ReadText(dir / "err");
  // Nothing but the rate the first column told.
  const std::string said = ReadText(dir / "err");
  EXPECT_EQ(said.rfind("tolvane-cli: rate ", 0), 0u) << row.name << "\n" << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << row.name << "\n" << said;
  const Bytes original = ReadBytes(dir / "in.wav");
  const Bytes back = ReadBytes(dir / "back.wav");
  EXPECT_FALSE(DataChunk(original).empty()) << row.name;
  EXPECT_TRUE(DataChunk(back) == DataChunk(original)) << row.name;
  if (whole_file) {
    EXPECT_TRUE(back == original) << row.name;
  }
  // And through wav-to-ascii --native's own text.
  EXPECT_EQ(Shell(dir, "$C wav-to-ascii --native in.wav own.txt && $C " + mode + " --native " + row.options +
                           " --ignore-first-column --rate from-text own.txt own.wav"),
            0)
      << row.name << "\n" << ReadText(dir / "err");
  EXPECT_TRUE(DataChunk(ReadBytes(dir / "own.wav")) == DataChunk(original)) << row.name;
}

}  // namespace

// sox's files of every width and of 1 to 8 channels: the way back writes the
// same file, header and all (the extensible form past 16 bits or 2 channels,
// with its channel mask and fact chunk; an odd data size's pad byte).
TEST(NativeWayBackTest, SoxFilesComeBackWhole) {
  if (!HasTool("sox") || !HasSoundfile()) GTEST_SKIP() << "sox and python3-soundfile are needed";
  const std::string synth = " -r 44100 in.wav synth 0.1 sine 440 pinknoise sine 660 brownnoise sine 880 whitenoise";
  const Original rows[] = {
      {"8-bit mono", "sox -D -n -b 8 -c 1" + synth, "--bits 8"},
      {"8-bit stereo, an odd size", "sox -D -n -b 8 -c 2 -r 44100 in.wav synth 101s sine 440", "--bits 8"},
      {"8-bit, 3 channels", "sox -D -n -b 8 -c 3" + synth, "--bits 8"},
      {"16-bit, 3 channels", "sox -D -n -b 16 -c 3" + synth, "--bits 16"},
      {"16-bit, 4 channels", "sox -D -n -b 16 -c 4" + synth, ""},
      {"16-bit, 6 channels", "sox -D -n -b 16 -c 6" + synth, ""},
      {"24-bit mono, an odd size", "sox -D -n -b 24 -c 1 -r 44100 in.wav synth 101s sine 440", "--bits 24"},
      {"24-bit stereo", "sox -D -n -b 24 -c 2" + synth, "--bits 24"},
      {"24-bit, 5 channels", "sox -D -n -b 24 -c 5" + synth, "--bits 24"},
      {"24-bit, 8 channels", "sox -D -n -b 24 -c 8" + synth, "--bits 24"},
      {"32-bit mono", "sox -D -n -b 32 -c 1" + synth, "--bits 32"},
      {"32-bit, 7 channels", "sox -D -n -b 32 -c 7" + synth, "--bits 32"},
  };
  for (const Original& row : rows) ExpectWayBack(row, true);
}

// libsndfile's files, through python3-soundfile, in its WAV, WAVEX and RF64
// forms and every PCM subtype, and ffmpeg's: the data chunk comes back.
TEST(NativeWayBackTest, LibsndfileAndFfmpegFilesComeBack) {
  if (!HasTool("ffmpeg") || !HasSoundfile()) GTEST_SKIP() << "ffmpeg and python3-soundfile are needed";
  struct Subtype {
    const char* name;
    const char* options;
  };
  const Subtype subtypes[] = {{"PCM_U8", "--bits 8"}, {"PCM_16", ""}, {"PCM_24", "--bits 24"}, {"PCM_32", "--bits 32"}};
  std::vector<Original> rows;
  for (const char* format : {"WAV", "WAVEX", "RF64"}) {
    for (const Subtype& subtype : subtypes) {
      for (int channels : {1, 2, 6}) {
        rows.push_back({"soundfile", std::string("/usr/bin/python3 -c 'import numpy, soundfile; ") +
                                         "data = numpy.random.default_rng(" + std::to_string(channels) +
                                         ").integers(-2**31, 2**31, (2001, " + std::to_string(channels) +
                                         "), dtype=numpy.int32); data[:2, 0] = [-2**31, 2**31 - 1]; "
                                         "soundfile.write(\"in.wav\", data, 48000, format=\"" + format +
                                         "\", subtype=\"" + subtype.name + "\")'",
                        subtype.options});
      }
    }
  }
  const std::string lavfi = "ffmpeg -loglevel error -f lavfi -i 'sine=440:d=0.2,aformat=channel_layouts=";
  rows.push_back({"ffmpeg 24-bit 5.1", lavfi + "5.1' -c:a pcm_s24le in.wav", "--bits 24"});
  rows.push_back({"ffmpeg 32-bit stereo", lavfi + "stereo' -c:a pcm_s32le in.wav", "--bits 32"});
  rows.push_back({"ffmpeg 8-bit quad", lavfi + "quad' -c:a pcm_u8 in.wav", "--bits 8"});
  rows.push_back({"ffmpeg -rf64 always, 16-bit 7.1", lavfi + "7.1' -c:a pcm_s16le -rf64 always in.wav", ""});
  for (const Original& row : rows) ExpectWayBack(row, false);
}

// Float files, 32 and 64 bits, each value in the shortest decimal that reads
// back to the same float: every real comes back to its float, correctly
// rounded from its digits, the extremes too (NaN, the infinities, -0, the
// largest, the least normal and the least subnormal).
TEST(NativeWayBackTest, FloatFilesComeBackBitForBit) {
  if (!HasTool("sox") || !HasTool("ffmpeg") || !HasSoundfile()) GTEST_SKIP() << "sox, ffmpeg and python3-soundfile";
  const std::string synth = " -r 48000 in.wav synth 0.1 sine 440 pinknoise sine 660 brownnoise sine 880 whitenoise";
  std::vector<Original> rows = {
      {"sox 32-bit float stereo", "sox -D -n -e float -b 32 -c 2" + synth, "--float"},
      {"sox 64-bit float, 6 channels", "sox -D -n -e float -b 64 -c 6" + synth, "--float --bits 64"},
      {"ffmpeg 32-bit float 5.1",
       "ffmpeg -loglevel error -f lavfi -i 'sine=440:d=0.2,aformat=channel_layouts=5.1' -c:a pcm_f32le in.wav",
       "--float"},
  };
  for (const char* format : {"WAV", "WAVEX", "RF64"}) {
    for (const auto& [subtype, options] : {std::pair{"FLOAT", "--float"}, std::pair{"DOUBLE", "--float --bits 64"}}) {
      for (int channels : {1, 2, 8}) {
        const std::string kind = std::string(subtype) == "FLOAT" ? "numpy.float32" : "numpy.float64";
        rows.push_back({"soundfile", "/usr/bin/python3 -c 'import numpy, soundfile; info = numpy.finfo(" + kind +
                                         "); data = numpy.random.default_rng(" + std::to_string(channels) +
                                         ").standard_normal((3001, " + std::to_string(channels) + ")).astype(" +
                                         kind + "); data[:8, 0] = [numpy.nan, numpy.inf, -numpy.inf, -0.0, "
                                         "info.max, -info.max, info.tiny, info.smallest_subnormal]; "
                                         "soundfile.write(\"in.wav\", data, 48000, format=\"" + format +
                                         "\", subtype=\"" + subtype + "\")'",
                        options});
      }
    }
  }
  for (const Original& row : rows) ExpectWayBack(row, false);
}
