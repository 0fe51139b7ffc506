// WAV files as other programs write them, made at run time by ffmpeg and sox:
// chunks before the data whose contents hold "data", and PCM in the extensible
// form. The engine and tolvane-cli must read them alike.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ConverterState.h"
#include "tests/support/EngineTest.h"

using namespace testing_support;

namespace {

void Make(const std::string& command) {
  ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

// The checker beside soundfile (tests/support/soundfile_reading.py), run by
// the system's Python, where Debian's python3-soundfile is.
std::string SoundfileScript() { return std::string("/usr/bin/python3 ") + TOLVANE_SOUNDFILE_READING; }
bool HasSoundfile() { return HasPythonModules("soundfile"); }

// Raw little-endian 16-bit samples, as ffmpeg writes them with -f s16le.
std::vector<int> Samples16(const Bytes& samples) {
  std::vector<int> values;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) values.push_back(static_cast<int16_t>(samples[i] | samples[i + 1] << 8));
  return values;
}

// The 16-bit values of each line of a written text, after the time field.
std::vector<int> Values(const std::string& text) {
  std::vector<int> values;
  for (size_t line = 0; line < text.size();) {
    size_t end = text.find("\r\n", line);
    if (end == std::string::npos) end = text.size();
    for (size_t tab = text.find('\t', line); tab < end; tab = text.find('\t', tab + 1)) {
      values.push_back(static_cast<int>(std::strtol(text.c_str() + tab + 1, nullptr, 10)));
    }
    line = end + 2;
  }
  return values;
}

class RealWavFilesTest : public EngineTest {
 protected:
  // Converts `wav` by the engine and with tolvane-cli: the message (empty on
  // success) and the text, which both must give alike.
  std::pair<std::string, std::string> Convert(const std::string& wav) {
    const std::string out = dir / "out.txt";
    const std::string cli_out = dir / "cli.txt";
    ::unlink(out.c_str());
    ::unlink(cli_out.c_str());
    Choose(engine::WavToText, wav, out);
    Run();
    const std::vector<std::string> messages = MessageTexts();
    const std::string message = messages.empty() ? "" : messages[0];
    const CliResult cli = RunCli({"wav-to-ascii", wav, cli_out});
    // The run's message is the CLI's last line, after its reason line.
    const std::string last_line = message.empty() ? "" : "\n" + message + "\n";
    EXPECT_TRUE(message.empty() ? cli.err.empty() : cli.err.ends_with(last_line)) << wav << ": " << cli.err;
    EXPECT_EQ(cli.status, message.empty() ? 0 : 1) << wav;
    const std::string text = Exists(out) ? ReadText(out) : "";
    EXPECT_TRUE(text == (Exists(cli_out) ? ReadText(cli_out) : "")) << wav;
    return {message, text};
  }

  TempDir dir;
};

// ffmpeg writes a LIST chunk between fmt and data, and a comment that holds
// "data" puts those bytes in it. The samples come out as ffmpeg decodes them.
TEST_F(RealWavFilesTest, FfmpegCommentHoldingData) {
  if (!HasTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  struct Row {
    const char* name;
    const char* options;
  };
  const Row rows[] = {
      {"16-bit mono", "-ac 1 -c:a pcm_s16le"},
      {"16-bit stereo", "-ac 2 -c:a pcm_s16le"},
      {"8-bit stereo", "-ac 2 -c:a pcm_u8"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string wav = dir / "comment.wav";
    const std::string raw = dir / "samples.raw";
    Make("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1.5:sample_rate=44100 -metadata "
         "comment='my data v1' " + std::string(row.options) + " '" + wav + "'");
    Make("ffmpeg -v error -y -i '" + wav + "' -f s16le -c:a pcm_s16le '" + raw + "'");
    const Bytes bytes = ReadBytes(wav);
    const std::string tag = "data";
    const auto first_data = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) - bytes.begin();
    ASSERT_LT(static_cast<size_t>(first_data), DataChunkAt(bytes)) << "the comment's \"data\" comes first";

    const auto [message, text] = Convert(wav);
    ASSERT_EQ(message, "");
    const std::vector<int> expected = Samples16(ReadBytes(raw));
    EXPECT_EQ(Values(text), expected);
  }
}

// Files of plain 16-bit PCM that the reader once refused, from real writers: a
// broadcast WAV's bext chunk (the data at byte 680), ffmpeg's JUNK before the
// fmt chunk, and WAV written into a pipe and saved as a file (ffmpeg leaves
// 0xFFFFFFFF as the data size, espeak-ng 0x7FFFF000). Both front ends give
// the samples ffmpeg decodes.
TEST_F(RealWavFilesTest, PlainPcmOnceRefusedConverts) {
  if (!HasTool("ffmpeg") || !HasTool("espeak-ng")) GTEST_SKIP() << "ffmpeg or espeak-ng is not installed";
  const std::string wav = dir / "take.wav";
  const std::string sine = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1.2:sample_rate=44100 ";
  struct Row {
    const char* name;
    std::string make;
    size_t data_at;  // where the data chunk's tag stands
  };
  const Row rows[] = {
      {"ffmpeg -write_bext 1", sine + "-write_bext 1 -metadata description=take1 '" + wav + "'", 680},
      {"ffmpeg -rf64 auto", sine + "-rf64 auto '" + wav + "'", 0},
      {"ffmpeg -f wav - into a file", sine + "-ac 2 -f wav - > '" + wav + "'", 0},
      {"espeak-ng --stdout into a file", "espeak-ng --stdout 'every file a real tool writes' > '" + wav + "'", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Make(row.make);
    if (row.data_at != 0) {
      ASSERT_EQ(DataChunkAt(ReadBytes(wav)), row.data_at);
    }
    const std::string raw = dir / "samples.raw";
    Make("ffmpeg -v error -y -i '" + wav + "' -f s16le -c:a pcm_s16le '" + raw + "'");
    const auto [message, text] = Convert(wav);
    ASSERT_EQ(message, "");
    const std::vector<int> expected = Samples16(ReadBytes(raw));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Values(text), expected);
  }
}

// Every PCM and float file of real writers, read by tolvane-cli --native, as
// python3-soundfile reads it: sox's and ffmpeg's of every width, coding and
// up to 8 channels (ffmpeg's RF64, broadcast WAV and WAV into a pipe among
// them), and soundfile's own WAV, WAVEX and RF64 of every PCM and float
// subtype, whose samples hold each subtype's extremes.
TEST_F(RealWavFilesTest, NativeReadsEveryWriterAsSoundfileDoes) {
  if (!HasTool("ffmpeg") || !HasTool("sox") || !HasSoundfile()) {
    GTEST_SKIP() << "ffmpeg, sox or python3-soundfile is not installed";
  }
  const std::string wav = dir / "take.wav";
  const std::string q = "'" + wav + "'";
  const std::string sox = "sox -n -r 48000 ";
  const std::string synth = " synth 0.4 sine 440 sine 660 pinknoise sine 1000 whitenoise sine 30 sine 5000 sine 7000";
  const std::string ffmpeg = "ffmpeg -v error -y -f lavfi -i anoisesrc=duration=0.8:sample_rate=48000 ";
  std::vector<std::pair<std::string, std::string>> rows = {
      {"sox 24-bit stereo", sox + "-b 24 -c 2 " + q + synth},
      {"sox 32-bit mono", sox + "-b 32 -c 1 " + q + synth},
      {"sox 32-bit float, 3 channels", sox + "-e float -b 32 -c 3 " + q + synth},
      {"sox 64-bit float stereo", sox + "-e float -b 64 -c 2 " + q + synth},
      {"sox 16-bit, 6 channels", sox + "-b 16 -c 6 " + q + synth},
      {"sox 24-bit, 8 channels", sox + "-b 24 -c 8 " + q + synth},
      {"sox 8-bit, 5 channels", sox + "-b 8 -c 5 " + q + synth},
      {"sox mu-law", sox + "-e mu-law -c 1 " + q + synth},
      {"sox A-law stereo", sox + "-e a-law -c 2 " + q + synth},
      {"ffmpeg 24-bit", ffmpeg + "-c:a pcm_s24le " + q},
      {"ffmpeg 32-bit", ffmpeg + "-c:a pcm_s32le " + q},
      {"ffmpeg 32-bit float", ffmpeg + "-c:a pcm_f32le " + q},
      {"ffmpeg 64-bit float", ffmpeg + "-c:a pcm_f64le " + q},
      {"ffmpeg 5.1, 24-bit", ffmpeg + "-af 'pan=5.1|c0=c0|c1=0.5*c0|c2=0.25*c0|c3=0.1*c0|c4=-1*c0|c5=-0.5*c0' -c:a pcm_s24le " + q},
      {"ffmpeg 7.1, 16-bit", ffmpeg + "-af 'pan=7.1|c0=c0|c1=-1*c0|c2=c0|c3=0.5*c0|c4=c0|c5=c0|c6=c0|c7=0.1*c0' " + q},
      {"ffmpeg mu-law", ffmpeg + "-c:a pcm_mulaw " + q},
      {"ffmpeg A-law", ffmpeg + "-c:a pcm_alaw " + q},
      {"ffmpeg -rf64 always, 24-bit", ffmpeg + "-rf64 always -c:a pcm_s24le " + q},
      {"ffmpeg -write_bext 1, 24-bit", ffmpeg + "-write_bext 1 -c:a pcm_s24le " + q},
      {"ffmpeg 32-bit float into a pipe", ffmpeg + "-c:a pcm_f32le -f wav - > " + q},
      {"espeak-ng --stdout", "espeak-ng --stdout 'twenty four bits' > " + q},
  };
  for (const char* format : {"WAV", "WAVEX", "RF64"}) {
    for (const char* subtype : {"PCM_U8", "PCM_16", "PCM_24", "PCM_32", "FLOAT", "DOUBLE", "ULAW", "ALAW"}) {
      rows.emplace_back(std::string("soundfile ") + format + " " + subtype,
                        SoundfileScript() + " write " + q + " " + format + " " + subtype + " 3");
    }
  }
  for (const auto& [name, make] : rows) {
    SCOPED_TRACE(name);
    Make(make);
    const CliResult cli = RunCli({"wav-to-ascii", "--native", wav, dir / "native.txt"});
    ASSERT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(cli.err, "");
    EXPECT_EQ(std::system((SoundfileScript() + " " + q + " '" + (dir / "native.txt") + "'").c_str()), 0);
    // A-law and mu-law decode as sox decodes them, too.
    if (name.find("law") == std::string::npos) continue;
    Make("sox " + q + " -t raw -e signed -b 16 '" + (dir / "sox.raw") + "'");
    const Bytes raw = ReadBytes(dir / "sox.raw");
    std::vector<int> expected;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) expected.push_back(static_cast<int16_t>(raw[i] | raw[i + 1] << 8));
    EXPECT_EQ(Values(ReadText(dir / "native.txt")), expected);
  }
}

// Natively the window's files give the window's text, byte for byte.
TEST_F(RealWavFilesTest, NativeChangesNothingForTheWindowsFiles) {
  if (!HasTool("sox") || !HasTool("espeak-ng")) GTEST_SKIP() << "sox or espeak-ng is not installed";
  const std::string wav = dir / "take.wav";
  const std::string rows[] = {
      "sox -n -r 8000 -b 8 -c 1 '" + wav + "' synth 1.3 sine 440",
      "sox -n -r 11025 -b 8 -c 2 '" + wav + "' synth 1.1 sine 300 whitenoise",
      "sox -n -r 44100 -b 16 -c 1 '" + wav + "' synth 1.2 whitenoise",
      "sox -n -r 96000 -b 16 -c 2 '" + wav + "' synth 0.7 whitenoise sine 1000",
      "espeak-ng --stdout 'the same text' > '" + wav + "'",
  };
  for (const auto& make : rows) {
    SCOPED_TRACE(make);
    Make(make);
    const auto [message, text] = Convert(wav);
    ASSERT_EQ(message, "");
    ASSERT_EQ(RunCli({"wav-to-ascii", "--native", wav, dir / "native.txt"}).status, 0);
    EXPECT_TRUE(ReadText(dir / "native.txt") == text);
  }
}

// Mono and stereo PCM in the extensible form, 8 and 16 bits, as ffmpeg writes
// it for a rate above 48000 Hz or a channel layout of its own, reads as the
// plain form that sox makes of the same file.
TEST_F(RealWavFilesTest, ExtensiblePcmReadsAsItsPlainCopy) {
  if (!HasTool("ffmpeg") || !HasTool("sox")) GTEST_SKIP() << "ffmpeg or sox is not installed";
  struct Row {
    const char* name;
    const char* options;
  };
  const Row rows[] = {
      {"16-bit stereo at 96000 Hz", "-ar 96000 -ac 2 -c:a pcm_s16le"},
      {"16-bit mono, front left", "-af channelmap=map=0:channel_layout=FL -c:a pcm_s16le"},
      {"8-bit mono at 96000 Hz", "-ar 96000 -ac 1 -c:a pcm_u8"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string extensible = dir / "extensible.wav";
    const std::string plain = dir / "plain.wav";
    Make("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5:sample_rate=44100 -bitexact " +
         std::string(row.options) + " '" + extensible + "'");
    Make("sox '" + extensible + "' -t wavpcm '" + plain + "'");
    ASSERT_EQ(Le16At(ReadBytes(extensible), 20), 0xFFFE);
    ASSERT_EQ(Le16At(ReadBytes(plain), 20), 1);

    const auto [message, text] = Convert(extensible);
    EXPECT_EQ(message, "");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(text == Convert(plain).second);
  }
}

// Other codings in the extensible form are told apart by their bits.
TEST_F(RealWavFilesTest, ExtensibleFilesOfOtherCodings) {
  if (!HasTool("ffmpeg") || !HasTool("sox")) GTEST_SKIP() << "ffmpeg or sox is not installed";
  struct Row {
    const char* name;
    std::string make;
  };
  const std::string wav = dir / "other.wav";
  const std::string sine = "ffmpeg -v error -y -f lavfi -i sine=duration=0.1 ";
  const Row rows[] = {
      {"ffmpeg, 24-bit", sine + "-c:a pcm_s24le '" + wav + "'"},
      {"ffmpeg, 32-bit float", sine + "-c:a pcm_f32le '" + wav + "'"},
      {"sox, 24-bit", "sox -n -r 8000 -b 24 -c 1 '" + wav + "' synth 0.1 sine 440"},
      {"sox, 32-bit stereo", "sox -n -r 8000 -b 32 -c 2 '" + wav + "' synth 0.1 sine 440"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Make(row.make);
    ASSERT_EQ(Le16At(ReadBytes(wav), 20), 0xFFFE);
    EXPECT_EQ(Convert(wav).first, "8-bit or 16-bit files only, please");
  }
}

}  // namespace
