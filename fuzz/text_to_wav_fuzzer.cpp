// "ascii (integer) to wav" or "ascii (floating point) to wav" (TEXT_MODE 1 or
// 2) on arbitrary bytes, once with the first column read and once with it
// ignored. A small model of the format, written apart from the reader, judges
// line 1 and, where it can tell, the message and every sample of the run; a
// finished output must be a consistent WAV file of whole frames, and a failed
// one the zero placeholder and whole frames. A refused line 1 and a value that
// does not convert come with their facts. Each run is made twice, the second
// time through a small text buffer with the frames found ahead on worker
// threads, and both must end alike to the byte, facts included. The integer target also checks that every text the integer reader
// accepts, written without hex forms, gives the very same file in the
// floating-point mode.
#include <string>
#include <variant>

#include "engine/ConversionMode.h"
#include "engine/Failure.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SampleTextModel.h"

#ifndef TEXT_MODE
#error "TEXT_MODE must be 1 (integer) or 2 (floating point)"
#endif

using namespace fuzzing;
using namespace testing_support;

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Messages a run may end with once line 1 has been accepted.
bool IsLoopMessage(const std::string& message, int mode) {
  const std::string first_column = mode == engine::IntTextToWav ? "Invalid value in line " : "Invalid time value in line ";
  if (message == "Disk error") return true;
  if (!StartsWith(message, first_column)) return false;
  const std::string rest = message.substr(first_column.size());
  const size_t digits = rest.find_first_not_of("0123456789");
  return digits != 0 && digits != std::string::npos && rest.substr(digits) == ", or disk error";
}

// True when the integer and the floating-point readers must agree on the text:
// no hex form. Decimal integers of any length are the same number to both.
bool ReadersMustAgree(const Bytes& text) {
  for (uint8_t c : text) {
    if (c == '$' || c == 'x' || c == 'X') return false;
  }
  return true;
}

// The samples after the 44 header bytes against the model's, where it knows them.
void RequireModelledSamples(const Bytes& wav, const ModelRun& model) {
  Require(wav.size() == 44 + 2 * model.samples.size(), "as many samples as the model reads",
          std::to_string((wav.size() - 44) / 2) + " written, " + std::to_string(model.samples.size()) + " modelled");
  for (size_t i = 0; i < model.samples.size(); ++i) {
    if (!model.samples[i]) continue;
    const auto written = static_cast<int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
    Require(written == *model.samples[i], "the sample the model reads",
            "sample " + std::to_string(i) + ": " + std::to_string(written) + " written, " +
                std::to_string(*model.samples[i]) + " modelled");
  }
}

// A run, with what it showed left in `run`.
Bytes Convert(engine::ConversionMode mode, const std::string& input, const std::string& output,
              bool ignore_first_column, const Bytes& original, RunResult& run, size_t text_buffer,
              int parse_threads = 1) {
  Remove(output);
  run = Run(mode, input, output, ignore_first_column, text_buffer, parse_threads);
  Require(ReadBytes(input) == original, "the input is left unchanged");

  std::string rejection;
  const int columns = ModelFirstLine(original, ignore_first_column, rejection);
  if (columns == 0) {
    Require(run.messages.size() == 1 && run.messages[0] == rejection, "message of a rejected line 1",
            rejection + " expected, got " + MessageOf(run));
    const auto* refused = std::get_if<engine::RefusedFirstLine>(&run.failure);
    Require(refused && refused->path == input, "a rejected line 1's failure names the input", rejection);
    Require(!Exists(output), "a rejected line 1 creates no output");
    return {};
  }

  const Bytes wav = ReadBytes(output);
  const ModelRun model = ModelFrames(original, mode, ignore_first_column, columns);
  if (model.known) {
    Require(run.messages == (model.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{model.message}),
            "the message the model gives", model.message + " expected, got " + MessageOf(run));
    RequireModelledSamples(wav, model);
  }
  if (run.messages.empty()) {
    Require(CheckWrittenWav(wav, 44100) == columns, "channels are the columns of line 1");
    return wav;
  }
  const std::string& message = run.messages[0];
  Require(IsLoopMessage(message, mode), "a message of the frame loop", message);
  // Nothing fails on the device here: the frame loop stops only at a value.
  const auto* bad = std::get_if<engine::BadValue>(&run.failure);
  Require(bad && bad->path == input && bad->first_column == (message != "Disk error") && bad->line >= 1,
          "the failure of the frame loop is the value that does not convert", message);
  // What a failed run leaves: the zero placeholder and the whole frames before
  // the one that failed.
  Require(wav.size() >= 44 && (wav.size() - 44) % (2 * static_cast<size_t>(columns)) == 0,
          "a failed output holds the placeholder and whole frames", std::to_string(wav.size()));
  for (size_t i = 0; i < 44; ++i) Require(wav[i] == 0, "the placeholder of a failed output stays zero");
  return wav;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = WorkPath("in.txt");
  static const std::string output = WorkPath("out.wav");
  const Bytes original(data, data + size);
  // Made anew rather than emptied: on ext4 a file emptied and written again is
  // flushed to the disk at its close.
  Remove(input);
  WriteBytes(input, original);

  const size_t small = SmallTextBuffer(data, size);
  constexpr auto mode = static_cast<engine::ConversionMode>(TEXT_MODE);
  for (bool ignore_first_column : {false, true}) {
    RunResult run;
    const Bytes wav = Convert(mode, input, output, ignore_first_column, original, run, DefaultTextBuffer);
    RunResult small_run;
    const Bytes small_wav = Convert(mode, input, output, ignore_first_column, original, small_run, small, 2);
    Require(small_run.messages == run.messages, "the same message through a small buffer",
            MessageOf(small_run) + " | " + MessageOf(run));
    Require(small_run.failure == run.failure, "the same failure through a small buffer", MessageOf(run));
    Require(small_wav == wav, "the same output through a small buffer", std::to_string(small));
    if (mode == engine::IntTextToWav && run.messages.empty() && ReadersMustAgree(original)) {
      RunResult float_run;
      const Bytes float_wav =
          Convert(engine::FloatTextToWav, input, output, ignore_first_column, original, float_run, small);
      Require(float_run.messages.empty(), "integers the integer mode accepts convert as reals too",
              MessageOf(float_run));
      Require(float_wav == wav, "integers give the same samples in both modes");
    }
  }
  return 0;
}
