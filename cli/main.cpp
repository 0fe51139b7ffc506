// tolvane-cli: the window's engine for scripts. It sets the choices a user
// makes in the window and runs the conversion directly. A failed run ends with
// a line that says what failed and where, then the window's message as the
// last line on stderr; one that succeeded may warn there of what it noticed
// (values that wrapped, values of line 1 left unread), unless --quiet.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Interruption.h"
#include "cli/TerminalView.h"
#include "engine/ConverterState.h"
#include "engine/Explain.h"
#include "engine/Messages.h"
#include "engine/RunView.h"
#include "engine/TextToWav.h"
#include "engine/WavToText.h"
#include "rtl/OsFile.h"

int main(int argc, char** argv) {
  // Before any file is opened: a stream closed at start reads as empty or
  // fails its writes, and takes no descriptor of ours.
  rtl::FillClosedStandardStreams();
  const cli::Parsed parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case cli::Action::Help:
      std::fputs(cli::Help, stdout);
      return 0;
    case cli::Action::Version:
      std::puts("tolvane-cli " TOLVANE_VERSION);
      return 0;
    case cli::Action::BadArguments:
      std::fprintf(stderr, "tolvane-cli: %s\n%sTry 'tolvane-cli --help'.\n", parsed.problem.c_str(), cli::Synopsis);
      return 2;
    case cli::Action::Convert:
      break;
  }
  const cli::Request& request = parsed.request;
  cli::CatchStopSignals();

  // The choices as the window's handlers make them; the remembered-folders file
  // is never touched.
  auto& state = engine::ConverterState;
  state.InputPath = request.input;
  state.InputChosen = true;
  state.OutputPath = request.output;
  state.OutputChosen = true;
  state.SampleRate = request.rate;
  state.IgnoreFirstColumn = request.ignore_first_column;
  engine::RunSettings.LimitDataSize = !request.no_size_limit;
  engine::RunSettings.Native = request.native;
  engine::RunSettings.RateFromText = request.rate_from_text;
  engine::RunSettings.Scale = request.scale;
  engine::RunSettings.Clip = request.clip;
  engine::RunSettings.WavIntoStreams = true;
  engine::RunSettings.WavBits = request.bits;
  engine::RunSettings.WavFloats = request.floats;
  engine::RunSettings.Table = {request.table, request.separator, request.decimal_comma, !request.rate_given};
  engine::RunSettings.TextForm = request.text_form;
  if (request.threads != 0) engine::RunSettings.FormatThreads = engine::RunSettings.ParseThreads = request.threads;
  cli::TerminalView view(!request.quiet && ::isatty(STDERR_FILENO) == 1);
  engine::ShowRunsOn(view);
  switch (request.mode) {
    case engine::WavToText: engine::ConvertWavToText(); break;
    case engine::IntTextToWav: engine::ConvertIntTextToWav(); break;
    case engine::FloatTextToWav: engine::ConvertFloatTextToWav(); break;
  }

  if (view.table && !request.quiet) {
    std::fprintf(stderr, "tolvane-cli: %s\n", engine::TableFormWords(*view.table).c_str());
  }
  if (view.message.empty()) {
    if (!request.quiet) {
      const std::string told = engine::Told(view.notes, engine::Audience::Terminal);
      if (!told.empty()) std::fprintf(stderr, "tolvane-cli: %s\n", told.c_str());
      for (const std::string& warning : engine::Warnings(view.notes, engine::Audience::Terminal)) {
        std::fprintf(stderr, "tolvane-cli: warning: %s\n", warning.c_str());
      }
    }
    return 0;
  }
  const bool interrupted = std::holds_alternative<engine::Interrupted>(view.failure);
  std::string reason = engine::Explain(view.failure, engine::Audience::Terminal);
  if (interrupted) reason = std::string("stopped by ") + cli::StopSignalName() + ": " + reason;
  if (!reason.empty()) std::fprintf(stderr, "tolvane-cli: %s\n", reason.c_str());
  std::fprintf(stderr, "%s\n", view.message.c_str());
  return interrupted ? 128 + cli::StopSignal() : 1;
}
