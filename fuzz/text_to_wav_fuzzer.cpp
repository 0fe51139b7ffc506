// "ascii (integer) to wav" or "ascii (floating point) to wav" (TEXT_MODE 1 or
// 2) on arbitrary bytes, once with the first column read and once with it
// ignored. Line 1 is judged a second time by a small model of the format's
// rules; a finished output must be a consistent WAV file of whole frames, and a
// failed one the zero placeholder and whole frames. Each run is made twice, the
// second time through a small text buffer, and both must end alike to the
// byte. The integer target also
// checks that every text the integer reader accepts, written without hex forms
// or overlong tokens, gives the very same file in the floating-point mode.
#include <string>

#include "engine/ConverterState.h"
#include "fuzz/FuzzSupport.h"

#ifndef TEXT_MODE
#error "TEXT_MODE must be 1 (integer) or 2 (floating point)"
#endif

using namespace fuzzing;
using namespace testing_support;

namespace {

const char* const InvalidFirstColumn = "Invalid line 1 format - try processing with the first column!";

// Line 1 as the format reads and judges it: the column count, or the message.
// Written apart from the reader on purpose: a model that shared its code would
// agree with any fault of it.
int ModelFirstLine(const Bytes& text, bool ignore_first_column, std::string& message) {
  std::string line;
  if (text.empty() || text[0] != 26) {
    for (uint8_t c : text) {
      if (c == '\n') break;
      if (c == '\r') continue;
      if (line.size() < 255) line.push_back(static_cast<char>(c));
    }
  }
  if (line.size() >= 128) {
    message = "Too long line no.1";
    return 0;
  }
  if (line.empty()) {
    message = "Too short line no.1";
    return 0;
  }
  if (ignore_first_column) {
    size_t at = 1;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at < line.size()) ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) {
      message = InvalidFirstColumn;
      return 0;
    }
    line.erase(0, at);
  }
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t' || (i >= 1 && line[i] == ' ')) return 2;
  }
  return 1;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Messages a run may end with once line 1 has been accepted.
bool IsLoopMessage(const std::string& message, int mode) {
  const std::string first_column = mode == tolvane::IntTextToWav ? "Invalid value in line " : "Invalid time value in line ";
  if (message == "Disk error") return true;
  if (!StartsWith(message, first_column)) return false;
  const std::string rest = message.substr(first_column.size());
  const size_t digits = rest.find_first_not_of("0123456789");
  return digits != 0 && digits != std::string::npos && rest.substr(digits) == ", or disk error";
}

// True when the integer and the floating-point readers must agree on the text:
// no hex form, and no token long enough to be cut differently (32 and 64).
bool ReadersMustAgree(const Bytes& text) {
  size_t run = 0;
  for (uint8_t c : text) {
    if (c == '$' || c == 'x' || c == 'X') return false;
    run = c > 32 ? run + 1 : 0;
    if (run > 32) return false;
  }
  return true;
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
    if (TEXT_MODE == tolvane::IntTextToWav && failure.empty() && ReadersMustAgree(original)) {
      std::string float_failure;
      const Bytes float_wav = Convert(tolvane::FloatTextToWav, input, output, ignore_first_column, original,
                                      float_failure, small);
      Require(float_failure.empty(), "integers the integer mode accepts convert as reals too", float_failure);
      Require(float_wav == wav, "integers give the same samples in both modes");
    }
  }
  return 0;
}
