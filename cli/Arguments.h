// The command line of tolvane-cli: a mode, two paths and options, in any order
// after the mode; "--" ends the options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ConversionMode.h"
#include "engine/LineForm.h"
#include "engine/TableForm.h"

namespace cli {

struct Request {
  engine::ConversionMode mode = engine::WavToText;
  int32_t rate = 44100;
  bool rate_from_text = false;
  bool ignore_first_column = false;
  bool no_size_limit = false;
  bool native = false;
  double scale = 1;
  bool clip = false;
  bool quiet = false;
  bool rate_given = false;
  // The text modes' --table, and what it is told of the form.
  bool table = false;
  engine::TableSeparator separator = engine::TableSeparator::Any;
  bool decimal_comma = false;
  // wav-to-ascii --table FORM: the lines written.
  engine::LineForm text_form = engine::LineForm::Plain;
  int32_t threads = 0;  // 0: the engine's default
  int32_t bits = 16;    // the text modes with --native: the samples' width
  bool floats = false;  // float-to-wav --native: IEEE float samples
  std::string input;
  std::string output;
};

enum class Action { Convert, Help, Version, BadArguments };

struct Parsed {
  Action action = Action::BadArguments;
  Request request;      // for Convert
  std::string problem;  // for BadArguments: what is wrong, in one line
};

Parsed ParseArguments(const std::vector<std::string>& args);

// The synopsis, printed after a bad argument; the help, printed by --help, is
// the synopsis and what every mode and option does. The man page says the same.
extern const char* const Synopsis;
extern const char* const Help;

}  // namespace cli
