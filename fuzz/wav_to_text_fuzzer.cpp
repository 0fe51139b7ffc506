// "wav to ascii" on arbitrary bytes. The header is judged a second time by a
// small model written straight from the format's rules, and the run must agree
// with it: the same message, or the same samples written as text. A finished
// text is then read back by "ascii (integer) to wav" with the first column
// ignored, which must give the same 16-bit samples again. Either the writing or
// the reading goes through a small text buffer, chosen by the input.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ConverterState.h"
#include "fuzz/FuzzSupport.h"

using namespace fuzzing;
using namespace testing_support;

namespace {

struct HeaderModel {
  std::string message;  // empty when the header is accepted
  size_t data_offset = 0;
  int channels = 0;
  int bits = 0;
  int32_t rate = 0;
  int32_t data_size = 0;
};

// Fields are read in order; past the end of the file a field's missing bytes
// are 0 and the reading goes on, and a short read shows only at the end.
HeaderModel ModelHeader(const Bytes& file) {
  HeaderModel model;
  size_t at = 0;
  bool came_short = false;
  auto field = [&](size_t n) {
    Bytes bytes(n, 0);
    for (size_t i = 0; i < n; ++i) {
      if (at < file.size()) bytes[i] = file[at++];
      else came_short = true;
    }
    return bytes;
  };
  auto le16 = [](const Bytes& b) { return static_cast<int>(b[0] | b[1] << 8); };
  auto le32 = [](const Bytes& b) { return static_cast<int32_t>(Le32At(b, 0)); };
  auto reject = [&](const char* message) {
    model.message = message;
    return model;
  };

  if (std::memcmp(field(8).data(), "RIFF", 4) != 0) return reject("Not a valid PCM WAV file");
  if (std::memcmp(field(8).data(), "WAVEfmt ", 8) != 0) return reject("Not a valid PCM WAV file");
  const int32_t fmt_size = le32(field(4));
  if (fmt_size != 16 && fmt_size != 18) return reject("PCM WAV files only, please");
  if (le16(field(2)) != 1) return reject("PCM WAV files only, please");
  model.channels = le16(field(2));
  if (model.channels == 0 || model.channels > 2) return reject("Mono or stereo only, please");
  model.rate = le32(field(4));
  if (model.rate <= 0) return reject("Invalid frequency");
  field(4);
  field(2);
  model.bits = le16(field(2));
  if (model.bits != 8 && model.bits != 16) return reject("8-bit or 16-bit files only, please");
  for (int count = 0;;) {
    if (++count > 255) return reject("Too large non-data block(s)");
    if (field(1)[0] != 'd') continue;
    ++count;
    if (field(1)[0] != 'a') continue;
    ++count;
    if (field(1)[0] != 't') continue;
    ++count;
    if (field(1)[0] != 'a') continue;
    break;
  }
  model.data_size = le32(field(4));
  if (model.data_size <= 0) return reject("Invalid number of samples");
  if (model.data_size > 268435456) return reject("No more than 256 Mb, please");
  if ((int64_t{model.data_size} << (model.bits == 16 ? 1 : 0)) <= model.channels) {
    return reject("Invalid number of samples");
  }
  if (came_short) return reject("Disk error");
  model.data_offset = at;
  return model;
}

int16_t Sample(const uint8_t* bytes, int bits) {
  if (bits == 8) return static_cast<int16_t>((bytes[0] - 128) * 256);
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// " d.ddddddddddddddE+dddd": 23 characters.
bool IsTimeField(const char* s) {
  if (s[0] != ' ' && s[0] != '-') return false;
  if (!IsDigit(s[1]) || s[2] != '.') return false;
  for (int i = 3; i < 17; ++i) {
    if (!IsDigit(s[i])) return false;
  }
  if (s[17] != 'E' || (s[18] != '+' && s[18] != '-')) return false;
  for (int i = 19; i < 23; ++i) {
    if (!IsDigit(s[i])) return false;
  }
  return true;
}

// Checks every line of the text against the frames of the input's data, and
// returns the samples in the order a WAV file holds them.
Bytes CheckText(const Bytes& text, const Bytes& input, const HeaderModel& header, size_t frames) {
  const size_t frame_bytes = static_cast<size_t>(header.channels * header.bits / 8);
  const size_t sample_bytes = static_cast<size_t>(header.bits / 8);
  const char* at = reinterpret_cast<const char*>(text.data());
  const char* const end = at + text.size();
  Bytes samples;
  for (size_t j = 0; j < frames; ++j) {
    Require(end - at >= 23 && IsTimeField(at), "time field", std::to_string(j));
    const double time = std::strtod(at, nullptr);
    const double exact = static_cast<double>(j) / header.rate;
    Require(j == 0 ? time == 0 : std::fabs(time - exact) <= 1e-9 * exact, "time of the frame",
            std::to_string(j) + ": " + std::string(at, 23));
    at += 23;
    std::string tail;
    for (int c = 0; c < header.channels; ++c) {
      const int16_t value = Sample(&input[header.data_offset + j * frame_bytes + c * sample_bytes], header.bits);
      tail += "\t" + std::to_string(value);
      samples.push_back(static_cast<uint8_t>(value));
      samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
    tail += "\r\n";
    Require(static_cast<size_t>(end - at) >= tail.size() && std::memcmp(at, tail.data(), tail.size()) == 0,
            "values of the frame", std::to_string(j));
    at += tail.size();
  }
  Require(at == end, "nothing after the last frame line");
  return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = WorkPath("in.wav");
  static const std::string text = WorkPath("out.txt");
  static const std::string back = WorkPath("back.wav");
  const Bytes original(data, data + size);
  WriteBytes(input, original);
  Remove(text);

  const size_t small = SmallTextBuffer(data, size);
  const bool small_when_writing = size % 2 == 1;
  const RunResult run = Run(tolvane::WavToText, input, text, false, small_when_writing ? small : DefaultTextBuffer);
  Require(ReadBytes(input) == original, "the input is left unchanged");

  const HeaderModel header = ModelHeader(original);
  if (!header.message.empty()) {
    Require(run.messages.size() == 1 && run.messages[0] == header.message, "message of a rejected header",
            header.message + " expected, got " + (run.messages.empty() ? "none" : run.messages[0]));
    Require(!Exists(text), "a rejected header creates no output");
    return 0;
  }

  const size_t frame_bytes = static_cast<size_t>(header.channels * header.bits / 8);
  const size_t frames_per_chunk = 32768 / frame_bytes;
  const size_t available = original.size() - header.data_offset;
  const Bytes written = ReadBytes(text);
  if (available < static_cast<size_t>(header.data_size)) {
    // The first chunk (or the remainder, whose index follows the last chunk's)
    // that runs past the end of the file is the one reported.
    const size_t chunk = available / 32768;
    const std::string expected = "Disk error reading input file " + std::to_string(chunk) + " 100";
    Require(run.messages.size() == 1 && run.messages[0] == expected, "message of a short data chunk",
            expected + " expected, got " + (run.messages.empty() ? "none" : run.messages[0]));
    CheckText(written, original, header, chunk * frames_per_chunk);
    return 0;
  }

  Require(run.messages.empty(), "a whole file converts silently", run.messages.empty() ? "" : run.messages[0]);
  const size_t frames = static_cast<size_t>(header.data_size) / frame_bytes;
  const Bytes samples = CheckText(written, original, header, frames);

  Remove(back);
  const RunResult again = Run(tolvane::IntTextToWav, text, back, true, small_when_writing ? DefaultTextBuffer : small);
  if (frames == 0) {
    Require(again.messages.size() == 1 && again.messages[0] == "Too short line no.1", "an empty text is refused");
    return 0;
  }
  Require(again.messages.empty(), "the text reads back", again.messages.empty() ? "" : again.messages[0]);
  const Bytes wav = ReadBytes(back);
  Require(CheckWrittenWav(wav, 44100) == header.channels, "read back with the input's channel count");
  Require(Bytes(wav.begin() + 44, wav.end()) == samples, "read back to the same samples");
  return 0;
}
