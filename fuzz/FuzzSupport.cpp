/*
 * Drives the engine through one conversion at a time and aborts the process as soon as a condition
 * that must hold does not. Run resets the engine state, clears the one view shared between runs,
 * fills in files and buffer sizes, calls the mode's conversion, then judges both the state left
 * behind and what the view recorded. CheckWrittenWav works apart from that, on the bytes of a
 * finished file. The view and the folder name are process-wide statics, so runs must follow one
 * another and not overlap.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/ConverterState.h"
#include "engine/Explain.h"
#include "engine/RunView.h"
#include "engine/TextToWav.h"
#include "engine/WavToText.h"
#include "tests/support/FreshEngine.h"

namespace fuzzing {

using testing_support::Le16At;
using testing_support::Le32At;

namespace {

namespace fs = std::filesystem;

constexpr size_t OutputBuffer = 4096;

std::string& Folder() {
  static std::string folder;
  return folder;
}

void RemoveFolder() {
  // With an error code passed in, a failed removal does not throw out of the exit handler, which
  // would terminate the process.
  std::error_code ignored;
  if (!Folder().empty()) fs::remove_all(Folder(), ignored);
}

const std::string& WorkDir() {
  std::string& folder = Folder();
  if (folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards; `folder` is
    // set only then and stays empty until the directory exists.
    Require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    folder = pattern;
    // Registered after Folder() has built its static string, and exit work runs in reverse order,
    // so the handler still finds the string alive.
    std::atexit(RemoveFolder);
  }
  return folder;
}

// Records what a run shows, and that the window it stands for would be idle
// again: every opening sequence closed, the busy cursor taken back.
class RecordingView final : public engine::RunView {
 public:
  RunResult result;
  int openings = 0;
  int closings = 0;
  bool busy = false;

  // The same view serves run after run: without this, a second run would end with two openings and
  // fail the check for exactly one.
  void Clear() {
    result = {};
    openings = closings = 0;
    busy = false;
  }

  void OpeningSequence(engine::ConversionMode) override {
    Require(openings == closings, "an opening sequence inside a run");
    ++openings;
  }
  void SetBusyCursor(engine::ConversionMode) override {
    Require(openings > closings, "the busy cursor outside a run");
    busy = true;
  }
  void SetProgressMax(int max) override { Require(max >= 1, "a progress range", std::to_string(max)); }
  void SetProgressPosition(int) override {}
  void ShowWarning(const std::string& text, const engine::Failure& failure) override {
    Require(result.messages.empty(), "at most one message per run", MessageOf(result) + " | " + text);
    result.messages.push_back(text);
    result.failure = failure;
  }
  void ResetFormCursor() override {}
  void ClosingSequence() override {
    Require(openings == closings + 1, "a closing sequence without its opening");
    ++closings;
    busy = false;
  }
};

RecordingView& View() {
  static RecordingView view;
  // A static initialiser, so the view is handed to the engine once, on the first call, and after
  // `view` itself has been built.
  static const bool shown = (engine::ShowRunsOn(view), true);
  (void)shown;
  return view;
}

// Every failure a run of ours can meet has facts, and they make words for
// both front ends, whatever they hold.
void CheckExplained(const RunResult& run) {
  const bool has_facts = !std::holds_alternative<engine::NoDetail>(run.failure);
  // Compares two truths, so it fails both ways: facts without a message, and a message without
  // facts.
  Require(has_facts == !run.messages.empty(), "a failure's facts exactly when a message is shown",
          MessageOf(run) + (has_facts ? " with facts" : " without facts"));
  if (!has_facts) return;
  Require(!engine::Explain(run.failure, engine::Audience::Window).empty(), "the window's reason", MessageOf(run));
  Require(!engine::Explain(run.failure, engine::Audience::Terminal).empty(), "the terminal's reason",
          MessageOf(run));
}

}  // namespace

std::string WorkPath(const std::string& name) { return WorkDir() + "/" + name; }

void Remove(const std::string& path) { ::unlink(path.c_str()); }

void Require(bool ok, const char* what, const std::string& detail) {
  if (ok) return;
  std::fprintf(stderr, "\n*** invariant broken: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  // abort skips the atexit handlers, so after a broken invariant the work folder and its files
  // stay on disk.
  std::abort();
}

// Callers build their detail text before Require looks at `ok`, so this is also reached with no
// messages, where front() would be undefined.
std::string MessageOf(const RunResult& run) { return run.messages.empty() ? "none" : run.messages.front(); }

size_t SmallTextBuffer(const uint8_t* data, size_t size) {
  size_t hash = size;
  // Unsigned arithmetic may wrap here without harm. The result lies in 1 to 61, never 0: empty
  // input gives 1, and the single byte 65 gives 1 * 31 + 65 = 96, 96 % 61 = 35, so 36.
  for (size_t i = 0; i < size; ++i) hash = hash * 31 + data[i];
  return 1 + hash % 61;
}

RunResult Run(engine::ConversionMode mode, const std::string& input, const std::string& output,
              bool ignore_first_column, size_t text_buffer, int parse_threads) {
  testing_support::ResetConverterState();
  engine::RunSettings.RememberFolders = false;
  // The window's 1 MB of frames is a fresh mapping to fault in on every run;
  // a few kilobytes meet the flush of whole buffers just as well, and more often.
  engine::RunSettings.WavOutputBufferSize = OutputBuffer;
  engine::RunSettings.ParseThreads = parse_threads;
  RecordingView& view = View();
  view.Clear();
  // What the window's handlers leave in the state: the form's start, the check
  // box, then both files picked.
  auto& state = engine::ConverterState;
  state.SampleRate = 44100;
  state.IgnoreFirstColumn = ignore_first_column;
  state.InputPath = input;
  state.InputChosen = true;
  state.OutputPath = output;
  state.OutputChosen = true;
  state.SampleTextFile.SetBufferSize(text_buffer);
  engine::RunSettings.TextOutputBufferSize = text_buffer;  // "wav to ascii" sets its own

  switch (mode) {
    case engine::WavToText: engine::ConvertWavToText(); break;
    case engine::IntTextToWav: engine::ConvertIntTextToWav(); break;
    case engine::FloatTextToWav: engine::ConvertFloatTextToWav(); break;
  }

  Require(!state.WavFile.IsOpen(), "WavFile closed after the run");
  Require(!state.SampleTextFile.IsOpen(), "SampleTextFile closed after the run");
  Require(engine::PendingIoError.code == 0, "no error pending after the run",
          std::to_string(engine::PendingIoError.code));
  Require(view.openings == 1 && view.closings == 1 && !view.busy, "the run opened and closed once");
  // Checked after every mode, so reading a WAV file of another rate must leave this value alone
  // too.
  Require(state.SampleRate == 44100, "the output rate is the frequency box's");
  CheckExplained(view.result);
  // Returned by value: the caller's copy outlives the Clear at the start of the next run.
  return view.result;
}

int CheckWrittenWav(const Bytes& wav, int32_t rate) {
  // Must come first: the reads below use fixed offsets up to byte 43.
  Require(wav.size() >= 44, "a finished WAV has its header");
  const int channels = Le16At(wav, 22);
  Require(channels == 1 || channels == 2, "written channel count", std::to_string(channels));
  const size_t frame = 2 * static_cast<size_t>(channels);
  const size_t data = wav.size() - 44;
  // For two channels a frame is 4 bytes, so a 56-byte file has 12 bytes of data, 3 frames; a bare
  // 44-byte header fails.
  Require(data >= frame && data % frame == 0, "a finished WAV holds whole frames, at least one",
          std::to_string(wav.size()));
  Require(std::memcmp(wav.data(), "RIFF", 4) == 0 && std::memcmp(wav.data() + 8, "WAVEfmt ", 8) == 0 &&
              std::memcmp(wav.data() + 36, "data", 4) == 0,
          "written tags");
  Require(Le32At(wav, 4) == wav.size() - 8, "RIFF size is the file size - 8");
  Require(Le32At(wav, 40) == data, "data size is the file size - 44");
  Require(Le32At(wav, 16) == 16 && Le16At(wav, 20) == 1 && Le16At(wav, 34) == 16,
          "fmt size, PCM, 16 bits");
  Require(Le32At(wav, 24) == static_cast<uint32_t>(rate), "written rate");
  Require(Le32At(wav, 28) == static_cast<uint32_t>(rate) * frame, "written byte rate");
  Require(Le16At(wav, 32) == frame, "written block align");
  return channels;
}

}  // namespace fuzzing
