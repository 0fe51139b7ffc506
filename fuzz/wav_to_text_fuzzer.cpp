// "wav to ascii" on arbitrary bytes. The header is judged a second time by a
// small model written straight from the format's rules, and the run must agree
// with it: the same message and a refusal that names the input, or the same
// samples written as text, every line checked as it comes. The first lines of
// a finished text are then read back by "ascii (integer) to wav" with the
// first column ignored, which must give the same 16-bit samples again. For a
// short text either the writing or the reading goes through a small text
// buffer, chosen by the input.
//
// What the header model catches: a header taken that the rules refuse, or
// refused that they take; a refusal told with the wrong message; a data
// offset, size, channel count or sample width read wrong (the lines then
// disagree with the bytes). What it cannot: a fault it shares with the reader
// by reading the rules the same wrong way; which field a refusal blames (only
// the message is compared, not the failure's check, bytes or offset); anything
// beyond max_len's 40000 bytes (the 256 MB limit, more than one full chunk);
// the unsigned sizes without the size limit; failing devices (no fault is
// injected).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "engine/ConversionMode.h"
#include "engine/Failure.h"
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
  int64_t data_size = 0;
};


// The chunk walk, straight from its rules: from offset q, the tag sought is
// the one; a chunk header (4 bytes of 32..126 and a size) leads on past its
// contents and its pad byte, which a writer may leave out when the tag sought
// follows at once; the tag `stop`, the end of the file, or anything else ends
// the walk with NotFound.
constexpr int64_t NotFound = -1;
int64_t WalkTo(const Bytes& file, uint64_t q, const char* sought, const char* stop) {
  auto left = [&](uint64_t at) { return at < file.size() ? file.size() - at : 0; };
  auto tag_at = [&](uint64_t at, const char* tag) { return left(at) >= 4 && std::memcmp(&file[at], tag, 4) == 0; };
  for (;;) {
    if (left(q) < 4) return NotFound;
    if (tag_at(q, sought)) return static_cast<int64_t>(q);
    if (stop != nullptr && tag_at(q, stop)) return NotFound;
    for (uint64_t i = q; i < q + 4; ++i) {
      if (file[i] < 32 || file[i] > 126) return NotFound;
    }
    if (left(q) < 8) return NotFound;
    const uint64_t size = Le32At(file, q + 4);
    q += 8 + size + (size % 2 == 1 && !tag_at(q + 8 + size, sought) ? 1 : 0);
  }
}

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
  static const Bytes pcm_guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

  if (std::memcmp(field(8).data(), "RIFF", 4) != 0) return reject("Not a valid PCM WAV file");
  const Bytes form = field(8);
  if (std::memcmp(form.data(), "WAVE", 4) != 0) return reject("Not a valid PCM WAV file");
  uint64_t fmt_at = 12;
  if (std::memcmp(form.data() + 4, "fmt ", 4) != 0) {
    const int64_t found = WalkTo(file, 12, "fmt ", "data");
    if (found == NotFound) return reject("Not a valid PCM WAV file");
    fmt_at = static_cast<uint64_t>(found);
    at = static_cast<size_t>(fmt_at) + 4;
  }
  const int32_t fmt_size = le32(field(4));
  const int format = le16(field(2));
  const bool plain = (fmt_size == 16 || fmt_size == 18) && format == 1;
  const bool extensible = fmt_size >= 40 && format == 0xFFFE;
  if (!plain && !extensible) return reject("PCM WAV files only, please");
  model.channels = le16(field(2));
  if (model.channels == 0 || model.channels > 2) return reject("Mono or stereo only, please");
  model.rate = le32(field(4));
  if (model.rate <= 0) return reject("Invalid frequency");
  field(4);
  field(2);
  model.bits = le16(field(2));
  if (model.bits != 8 && model.bits != 16) return reject("8-bit or 16-bit files only, please");
  if (extensible) {
    const int extension_size = le16(field(2));
    field(6);
    if (extension_size < 22 || field(16) != pcm_guid) return reject("PCM WAV files only, please");
  }
  const uint64_t fmt_end = fmt_at + 8 + static_cast<uint64_t>(fmt_size);
  const int64_t tag = WalkTo(file, fmt_end, "data", nullptr);
  if (tag >= 0) {
    at = static_cast<size_t>(tag) + 4;
  } else {
    at = fmt_at == 12 ? 36 : static_cast<size_t>(fmt_end);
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
  }
  model.data_size = le32(field(4));
  // A pipe's sizes, saved into a file: the whole frames to its end.
  if (model.data_size == -1 || model.data_size == 0x7FFFF000) {
    const int64_t left = std::max<int64_t>(static_cast<int64_t>(file.size()) - static_cast<int64_t>(at), 0);
    const int frame = model.channels * model.bits / 8;
    model.data_size = left - left % frame;
  }
  if (model.data_size <= 0) return reject("Invalid number of samples");
  if (model.data_size > 268435456) return reject("No more than 256 Mb, please");
  if ((model.data_size << (model.bits == 16 ? 1 : 0)) <= model.channels) {
    return reject("Invalid number of samples");
  }
  if (came_short) return reject("Disk error");
  model.data_offset = at;
  return model;
}

// The checks of every line are not the code under test: kept out of the
// coverage that guides the fuzzer, and fast.
#define NOT_TRACED __attribute__((no_sanitize("coverage")))

NOT_TRACED int16_t Sample(const uint8_t* bytes, int bits) {
  if (bits == 8) return static_cast<int16_t>((bytes[0] - 128) * 256);
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

// A small buffer makes every part of a line meet a refill within a few hundred
// lines; beyond that it only costs system calls.
constexpr size_t SmallBufferFrames = 400;
// Lines read back: the reader has targets of its own.
constexpr size_t ReadBackFrames = 400;

NOT_TRACED bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// " d.ddddddddddddddE+dddd": 23 characters; its value from the digits, without
// a number parser.
NOT_TRACED bool TimeField(const char* s, long double& value) {
  if (s[0] != ' ' && s[0] != '-') return false;
  if (!IsDigit(s[1]) || s[2] != '.') return false;
  uint64_t digits = static_cast<uint64_t>(s[1] - '0');
  for (int i = 3; i < 17; ++i) {
    if (!IsDigit(s[i])) return false;
    digits = digits * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  if (s[17] != 'E' || (s[18] != '+' && s[18] != '-')) return false;
  int exponent = 0;
  for (int i = 19; i < 23; ++i) {
    if (!IsDigit(s[i])) return false;
    exponent = exponent * 10 + (s[i] - '0');
  }
  if (s[18] == '-') exponent = -exponent;
  // Times lie between 2^-31 s and 2^28 s.
  if (exponent < -12 || exponent > 10) return false;
  static const auto powers = [] {
    std::array<long double, 27> table{};
    long double power = 1;
    for (auto& entry : table) {
      entry = power;
      power *= 10;
    }
    return table;
  }();
  value = static_cast<long double>(digits) / powers[14 - exponent];
  if (s[0] == '-') value = -value;
  return true;
}

// The value of a sample in a line, written as std::to_string writes it.
NOT_TRACED bool SampleField(const char*& at, const char* end, int16_t expected) {
  if (at == end || *at != '\t') return false;
  ++at;
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  const char* digits = at;
  int value = 0;
  while (at < end && IsDigit(*at) && at - digits < 6) value = value * 10 + (*at++ - '0');
  const auto count = at - digits;
  if (count == 0 || (count > 1 && *digits == '0') || (negative && value == 0)) return false;
  return (negative ? -value : value) == expected;
}

// Checks the lines of the text one at a time against the frames of the
// input's data: `frames` lines and nothing after them.
NOT_TRACED void CheckText(const Bytes& text, const Bytes& input, const HeaderModel& header, size_t frames) {
  const size_t frame_bytes = static_cast<size_t>(header.channels * header.bits / 8);
  const size_t sample_bytes = static_cast<size_t>(header.bits / 8);
  const char* at = reinterpret_cast<const char*>(text.data());
  const char* const end = at + text.size();
  // The report is made only for a line that fails.
  auto check = [&](bool ok, const char* what, size_t j) {
    if (ok) return;
    Require(false, what, "line " + std::to_string(j + 1) + ": " + std::string(at, std::min<size_t>(end - at, 40)));
  };
  for (size_t j = 0; j < frames; ++j) {
    long double time = 0;
    check(end - at >= 23 && TimeField(at, time), "time field", j);
    const long double exact = static_cast<long double>(j) / header.rate;
    check(j == 0 ? time == 0 : std::fabs(time - exact) <= 1e-9L * exact, "time of the frame", j);
    at += 23;
    const uint8_t* frame = &input[header.data_offset + j * frame_bytes];
    for (int c = 0; c < header.channels; ++c) {
      check(SampleField(at, end, Sample(frame + c * sample_bytes, header.bits)), "values of the frame", j);
    }
    check(end - at >= 2 && at[0] == '\r' && at[1] == '\n', "line end of the frame", j);
    at += 2;
  }
  Require(at == end, "nothing after the last frame line");
}

// The first `frames` frames as 16-bit samples in the order a WAV file holds them.
Bytes Samples(const Bytes& input, const HeaderModel& header, size_t frames) {
  const size_t sample_bytes = static_cast<size_t>(header.bits / 8);
  Bytes samples;
  for (size_t i = 0; i < frames * static_cast<size_t>(header.channels); ++i) {
    const auto value = static_cast<uint16_t>(Sample(&input[header.data_offset + i * sample_bytes], header.bits));
    samples.push_back(static_cast<uint8_t>(value));
    samples.push_back(static_cast<uint8_t>(value >> 8));
  }
  return samples;
}

// The first `lines` lines of a text.
Bytes Head(const Bytes& text, size_t lines) {
  size_t at = 0;
  for (size_t line = 0; line < lines && at < text.size(); ++line) {
    while (at < text.size() && text[at++] != '\n') {
    }
  }
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = WorkPath("in.wav");
  static const std::string text = WorkPath("out.txt");
  static const std::string head = WorkPath("head.txt");
  static const std::string back = WorkPath("back.wav");
  const Bytes original(data, data + size);
  // Files are made anew rather than emptied: on ext4 a file emptied and written
  // again is flushed to the disk at its close.
  Remove(input);
  WriteBytes(input, original);
  Remove(text);

  const HeaderModel header = ModelHeader(original);
  const size_t frame_bytes = header.message.empty() ? static_cast<size_t>(header.channels * header.bits / 8) : 1;
  const size_t available = header.message.empty() ? original.size() - header.data_offset : 0;
  const size_t promised = header.message.empty() ? static_cast<size_t>(header.data_size) : 0;
  const bool short_text = std::min(available, promised) / frame_bytes <= SmallBufferFrames;
  const size_t small = short_text ? SmallTextBuffer(data, size) : DefaultTextBuffer;
  const bool small_when_writing = size % 2 == 1;
  const RunResult run = Run(engine::WavToText, input, text, false, small_when_writing ? small : DefaultTextBuffer);
  Require(ReadBytes(input) == original, "the input is left unchanged");

  if (!header.message.empty()) {
    Require(run.messages.size() == 1 && run.messages[0] == header.message, "message of a rejected header",
            header.message + " expected, got " + MessageOf(run));
    const auto* refused = std::get_if<engine::RefusedHeader>(&run.failure);
    const auto* io = std::get_if<engine::FileFailure>(&run.failure);
    Require((refused && refused->path == input) || (io && io->role == engine::FileRole::Input),
            "a rejected header's failure names the input", header.message);
    Require(!Exists(text), "a rejected header creates no output");
    return 0;
  }

  const size_t frames_per_chunk = 32768 / frame_bytes;
  const Bytes written = ReadBytes(text);
  if (available < promised) {
    // The first chunk (or the remainder, whose index follows the last chunk's)
    // that runs past the end of the file is the one reported.
    const size_t chunk = available / 32768;
    const std::string expected = "Disk error reading input file " + std::to_string(chunk) + " 100";
    Require(run.messages.size() == 1 && run.messages[0] == expected, "message of a short data chunk",
            expected + " expected, got " + MessageOf(run));
    const auto* cut = std::get_if<engine::SamplesCutShort>(&run.failure);
    Require(cut && *cut == engine::SamplesCutShort{input, static_cast<uint64_t>(promised), static_cast<int64_t>(size)},
            "a short data chunk's failure: the input, the size promised, the size found");
    CheckText(written, original, header, chunk * frames_per_chunk);
    return 0;
  }

  Require(run.messages.empty(), "a whole file converts silently", MessageOf(run));
  const size_t frames = promised / frame_bytes;
  CheckText(written, original, header, frames);

  const size_t read_back = std::min(frames, ReadBackFrames);
  Remove(head);
  WriteBytes(head, Head(written, read_back));
  Remove(back);
  const RunResult again = Run(engine::IntTextToWav, head, back, true, small_when_writing ? DefaultTextBuffer : small);
  if (frames == 0) {
    Require(again.messages.size() == 1 && again.messages[0] == "Too short line no.1" &&
                std::holds_alternative<engine::RefusedFirstLine>(again.failure),
            "an empty text is refused");
    return 0;
  }
  Require(again.messages.empty(), "the text reads back", MessageOf(again));
  const Bytes wav = ReadBytes(back);
  Require(CheckWrittenWav(wav, 44100) == header.channels, "read back with the input's channel count");
  Require(Bytes(wav.begin() + 44, wav.end()) == Samples(original, header, read_back), "read back to the same samples");
  return 0;
}
