// "ascii (integer) to wav" or "ascii (floating point) to wav" (TEXT_MODE 1 or
// 2) on arbitrary bytes, once with the first column read and once with it
// ignored. A small model of the format, written apart from the reader, judges
// line 1 and, where it can tell, the message and every sample of the run; a
// finished output must be a consistent WAV file of whole frames, and a failed
// one the zero placeholder and whole frames. Each run is made twice, the second
// time through a small text buffer, and both must end alike to the byte. The
// integer target also checks that every text the integer reader accepts,
// written without hex forms, gives the very same file in the floating-point
// mode.
#include <string>

#include "engine/ConverterState.h"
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

Bytes Convert(int mode, const std::string& input, const std::string& output, bool ignore_first_column,
              const Bytes& original, std::string& failure, size_t text_buffer) {
  Remove(output);
  const RunResult run = Run(mode, input, output, ignore_first_column, text_buffer);
  Require(ReadBytes(input) == original, "the input is left unchanged");

  std::string rejection;
  const int columns = ModelFirstLine(original, ignore_first_column, rejection);
  if (columns == 0) {
    Require(run.messages.size() == 1 && run.messages[0] == rejection, "message of a rejected line 1",
            rejection + " expected, got " + (run.messages.empty() ? "none" : run.messages[0]));
    Require(!Exists(output), "a rejected line 1 creates no output");
    failure = rejection;
    return {};
  }

  const Bytes wav = ReadBytes(output);
  const ModelRun model = ModelFrames(original, mode, ignore_first_column, columns);
  if (model.known) {
    Require(run.messages == (model.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{model.message}),
            "the message the model gives", model.message + " expected, got " + (run.messages.empty() ? "none" : run.messages[0]));
    RequireModelledSamples(wav, model);
  }
  if (run.messages.empty()) {
    Require(CheckWrittenWav(wav, 44100) == columns, "channels are the columns of line 1");
    failure.clear();
    return wav;
  }
  failure = run.messages[0];
  Require(IsLoopMessage(failure, mode), "a message of the frame loop", failure);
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
  WriteBytes(input, original);

  const size_t small = SmallTextBuffer(data, size);
  for (bool ignore_first_column : {false, true}) {
    std::string failure;
    const Bytes wav = Convert(TEXT_MODE, input, output, ignore_first_column, original, failure, DefaultTextBuffer);
    std::string small_failure;
    const Bytes small_wav = Convert(TEXT_MODE, input, output, ignore_first_column, original, small_failure, small);
    Require(small_failure == failure, "the same message through a small buffer", small_failure + " | " + failure);
    Require(small_wav == wav, "the same output through a small buffer", std::to_string(small));
    if (TEXT_MODE == engine::IntTextToWav && failure.empty() && ReadersMustAgree(original)) {
      std::string float_failure;
      const Bytes float_wav = Convert(engine::FloatTextToWav, input, output, ignore_first_column, original,
                                      float_failure, small);
      Require(float_failure.empty(), "integers the integer mode accepts convert as reals too", float_failure);
      Require(float_wav == wav, "integers give the same samples in both modes");
    }
  }
  return 0;
}
