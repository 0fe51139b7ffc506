/*
 * Turns the command line into either a filled Request or one sentence saying what is wrong with
 * it; it opens no file and prints nothing. ParseArguments looks for help and version first, then
 * walks the arguments once from left to right, gathering options into the Request and the rest
 * into a list of operands. What depends on the mode is judged only after that walk, since options
 * may stand before the mode that gives them their meaning. The first problem found ends the parse,
 * so the order of the checks decides which message the user sees.
 */
#include "cli/Arguments.h"

#include "engine/WavFormat.h"
#include "engine/text/NumberGrammar.h"

namespace cli {

// The same four lines open Help as literals of their own, so a change to the usage has to be made
// in both.
const char* const Synopsis =
    "usage: tolvane-cli wav-to-ascii [OPTION]... INPUT OUTPUT\n"
    "       tolvane-cli int-to-wav [OPTION]... INPUT OUTPUT\n"
    "       tolvane-cli float-to-wav [OPTION]... INPUT OUTPUT\n"
    "       tolvane-cli --help | --version\n";

// The limits and defaults in this text are typed out, while the messages below build theirs from
// MostThreads and engine::MaxSampleRate. Changing a constant therefore leaves the help behind
// unless it is edited too.
const char* const Help =
    "usage: tolvane-cli wav-to-ascii [OPTION]... INPUT OUTPUT\n"
    "       tolvane-cli int-to-wav [OPTION]... INPUT OUTPUT\n"
    "       tolvane-cli float-to-wav [OPTION]... INPUT OUTPUT\n"
    "       tolvane-cli --help | --version\n"
    "\n"
    "Converts between PCM WAV files and text files of sample values, with the\n"
    "results and messages of the Tolvane window (--native reads more).\n"
    "\n"
    "  wav-to-ascii   a mono or stereo, 8-bit or 16-bit PCM WAV file to text: one\n"
    "                 line per frame, the time in seconds, then each channel's value\n"
    "  int-to-wav     text of integer values, one frame per line in one or two\n"
    "                 columns, to a 16-bit PCM WAV file\n"
    "  float-to-wav   the same with real values, rounded to the nearest integer\n"
    "\n"
    "Options, before or after the paths:\n"
    "  --rate HZ              int-to-wav, float-to-wav: the sample rate of the WAV\n"
    "                         file, a whole number from 1 to 1073741823 (default 44100)\n"
    "  --rate from-text       the rate that the whole first column tells (with\n"
    "                         --ignore-first-column): each line's time within half\n"
    "                         a frame period, or half a unit of its last digit, of\n"
    "                         its place; of the rates every line allows a common\n"
    "                         one, else the one nearest the steps over the span;\n"
    "                         said on stderr. A line that allows none is named. A\n"
    "                         rate above 1073741823 Hz cannot be written\n"
    "  --ignore-first-column  int-to-wav, float-to-wav: set each line's first column\n"
    "                         aside, as the times of a text that wav-to-ascii wrote\n"
    "  --no-size-limit        wav-to-ascii: take more than 256 MiB of samples, up to\n"
    "                         4 GiB - 1 bytes, the data size read as unsigned (an\n"
    "                         RF64 file's any size)\n"
    "  --native               wav-to-ascii: read every PCM and float WAV file\n"
    "                         exactly: 8- and 16-bit files as without it; 24- and\n"
    "                         32-bit PCM as the stored signed values (24-bit:\n"
    "                         -8388608..8388607); 32- and 64-bit float in the\n"
    "                         shortest decimal that reads back the same (nan, inf,\n"
    "                         -inf); A-law and mu-law as their 16-bit linear values;\n"
    "                         1 to 32 channels, plain, extensible or RF64;\n"
    "                         int-to-wav, float-to-wav: line 1 read whole, as many\n"
    "                         channels as it has values (after a first column set\n"
    "                         aside), 1 to 32; the samples as --bits gives them\n"
    "  --bits N               with --native: 8, 16, 24 or 32 bits (default 16); 24\n"
    "                         and 32 take values at their own resolution, wrapping\n"
    "                         to the width; 8 takes values on the 16-bit scale, as\n"
    "                         wav-to-ascii writes 8-bit files. More than 2 channels\n"
    "                         or 16 bits get the extensible header, and RF64 past\n"
    "                         4 GiB\n"
    "  --float                float-to-wav with --native: IEEE float samples of 32\n"
    "                         bits, or 64 with --bits 64, each real rounded from its\n"
    "                         digits to the nearest float of that width (as strtof\n"
    "                         and strtod round; nan, inf, -inf taken)\n"
    "  --scale FACTOR         float-to-wav: multiply each real by FACTOR before it\n"
    "                         is rounded, so that a text on a +-1 scale (sox's .dat,\n"
    "                         Audacity's sample export) comes back at 16 bits:\n"
    "                         --scale 32768\n"
    "  --clip                 int-to-wav, float-to-wav: a value outside\n"
    "                         -32768..32767 becomes the nearest end of that range,\n"
    "                         as sox makes it, instead of wrapping around\n"
    "  --table                int-to-wav, float-to-wav: read the text as a table of\n"
    "                         numbers, its form found from its first lines and\n"
    "                         held on every line: values separated by commas,\n"
    "                         semicolons, tabs or blanks; a decimal comma; values\n"
    "                         in double quotes; header rows and lines that begin\n"
    "                         with '#' or ';' passed over; UTF-8 and UTF-16 with a\n"
    "                         byte-order mark; sox's .dat, its rate (unless --rate\n"
    "                         is given), its time column set aside, its values\n"
    "                         x32768. The form is said on stderr\n"
    "  --table FORM           wav-to-ascii: write a table for spreadsheets: FORM csv\n"
    "                         (commas, a decimal point) or csv-semicolon (semicolons,\n"
    "                         a decimal comma); a header row time,left,right for\n"
    "                         stereo, else time,ch1...; the values as without it,\n"
    "                         the time without its sign blank, LF line ends; it\n"
    "                         reads back with --table --ignore-first-column --rate\n"
    "                         from-text\n"
    "  --separator SEP        with --table: the values are separated by SEP: comma,\n"
    "                         semicolon, tab or blank (any run of blanks and tabs)\n"
    "  --decimal-comma        with --table: the decimal mark is a comma\n"
    "  --threads N            convert on N threads, 1 to 256: with 1 the run does all\n"
    "                         its work itself (default: one per core, up to 4);\n"
    "                         the result is the same\n"
    "  --quiet                print nothing but failures: no warnings (progress is\n"
    "                         drawn on stderr only when it is a terminal)\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "  --                     end of the options: what follows are paths, also one\n"
    "                         that begins with \"-\"\n"
    "\n"
    "\"-\" as INPUT reads standard input, as OUTPUT writes standard output, as do\n"
    "/dev/stdin and /dev/stdout. A WAV file from a pipe is read to the end of the\n"
    "pipe when its header gives 0, 0x7FFFF000 or 0xFFFFFFFF bytes of samples (sox,\n"
    "ffmpeg). A WAV output that cannot go back to its start (a pipe, FIFO or\n"
    "socket) is written with its sizes marked unknown, 0xFFFFFFFF, as ffmpeg\n"
    "writes into a pipe; standard output redirected to a file gets the final\n"
    "header. A terminal is refused as a WAV output, and so is a pipe with --rate\n"
    "from-text, whose rate is known only at the end.\n"
    "Each option is given at most once.\n"
    "A run that converts may warn on stderr, its exit status still 0: of values\n"
    "outside -32768..32767, which wrap around (how many, the first and its line),\n"
    "and of values on line 1 that no column reads. A UTF-8 byte-order mark that\n"
    "begins a text is passed over.\n"
    "\n"
    "Exit status: 0 converted; 1 the conversion failed, and stderr has a line that\n"
    "says what failed and where, then the window's message as its last line (a\n"
    "write past a file-size limit, ulimit -f, fails as on a full disk: \"File too\n"
    "large\"); 2 bad arguments, an option given twice among them, the usage and\n"
    "\"Try 'tolvane-cli --help'.\" following; 129, 130 or 143 stopped by SIGHUP,\n"
    "SIGINT or SIGTERM at a frame boundary however the output drains (a wait for a\n"
    "stalled pipe or FIFO gives up), the last line \"Interrupted\", the output left\n"
    "with whole lines or whole frames under a zero header; a text output that did\n"
    "not take the rest of its last line within a second is said to be cut.\n";

namespace {

// Starts from a fresh Parsed, so the half-filled Request of a parse that failed never reaches the
// caller.
Parsed Bad(const std::string& problem) {
  Parsed parsed;
  parsed.problem = problem;
  return parsed;
}

// A whole number from 1 to `most`, in decimal digits only.
bool ParseWhole(const std::string& text, int64_t most, int32_t& whole) {
  // Twelve digits keep the value below 10^12, so the sum cannot overflow 64 bits before the range
  // is checked. Leading zeros count towards the length: "000000000044" reads as 44, and one more
  // zero is refused.
  if (text.empty() || text.size() > 12) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // "441" goes 4, 44, 441. A sign, blank or point has already returned false, so "+5" and "5.0"
    // are refused.
    value = value * 10 + (c - '0');
  }
  // The range is checked in 64 bits before narrowing, so `most` must itself fit in int32_t. On any
  // failure `whole` keeps what it held, which lets callers pass a Request field that has its
  // default.
  if (value < 1 || value > most) return false;
  whole = static_cast<int32_t>(value);
  return true;
}

// Both the limit and the message that names it come from here; Help spells out 256 by itself.
constexpr int MostThreads = 256;

// Whether `arg` is the option `name`, alone or as NAME=VALUE.
bool IsOption(const std::string& arg, const std::string& name) {
  // rfind from position 0 can match only at the start, which makes it a prefix test. "--rate=8000"
  // is the option "--rate", "--rates" is not, and falls through to the unknown options.
  return arg == name || arg.rfind(name + "=", 0) == 0;
}

// The value of the option `name` at args[i] into `value`: the rest of
// NAME=VALUE, or the next argument, which `i` then moves to. Each option is
// given once, and `given` tells whether it was before. False, with what is
// wrong in `problem`, when it was or no value follows.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name, bool& given,
               std::string& value, std::string& problem) {
  // Checked before any value is read, so a repeat is refused even when it gives the same value
  // again.
  if (given) {
    problem = name + " is given twice";
    return false;
  }
  // Settled before `i` moves, because afterwards args[i] is the value and no longer the option.
  const bool alone = args[i] == name;
  // `i` advances only for the form with a separate value. The next argument is taken whatever it
  // looks like, so a value may begin with "-"; in "--rate --quiet" the rate's text is "--quiet",
  // which is refused later as a rate.
  if (alone && ++i == args.size()) {
    problem = name + " needs a value";
    return false;
  }
  // The + 1 steps over the "=": for "--rate=8000" the name has 6 characters and the value starts
  // at 7. "--rate=" gives an empty value and still returns true, so callers must refuse ""
  // themselves.
  value = alone ? args[i] : args[i].substr(name.size() + 1);
  given = true;
  return true;
}

// The forms wav-to-ascii writes with --table FORM.
bool IsTableFormName(const std::string& name) { return name == "csv" || name == "csv-semicolon"; }

// The samples' width and coding of a text mode, from --bits and --float into
// `request`: what is wrong with them, or "".
std::string SampleWidth(Request& request, bool bits_given, const std::string& bits_text) {
  // Needs request.mode to be set already. The mode is checked before --native, so int-to-wav with
  // --float is told that the option is for another mode, not that --native is missing.
  if (request.floats && request.mode != engine::FloatTextToWav) return "--float is for float-to-wav";
  if ((bits_given || request.floats) && !request.native) {
    return std::string(request.floats ? "--float" : "--bits") + " needs --native";
  }
  // The default width depends on the coding and must be set before the return below, which is the
  // way out when --bits was not given.
  request.bits = request.floats ? 32 : 16;
  if (!bits_given) return "";
  // Compared as text, so "016" or "16 " is refused. An empty value from "--bits=" matches nothing
  // and is refused as well.
  const bool known = request.floats ? bits_text == "32" || bits_text == "64"
                                    : bits_text == "8" || bits_text == "16" || bits_text == "24" || bits_text == "32";
  if (!known) {
    return "unsupported width '" + bits_text + "': give " + (request.floats ? "32 or 64" : "8, 16, 24 or 32") +
           " bits";
  }
  // Cannot throw: only the few texts listed above get this far.
  request.bits = std::stoi(bits_text);
  return "";
}

}  // namespace

// `args` must not hold the program's name, since the first operand is taken as the mode.
Parsed ParseArguments(const std::vector<std::string>& args) {
  // Help and version win over everything else before "--".
  for (const auto& arg : args) {
    // After "--" even "--help" is a path. This scan does not know which arguments are values, so
    // "--rate --help" prints the help instead of taking "--help" as a rate.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return {Action::Help, {}, {}};
    if (arg == "--version") return {Action::Version, {}, {}};
  }

  Request request;
  // In order: the mode, INPUT, OUTPUT. Their number is checked only at the very end.
  std::vector<std::string> operands;
  // Kept as text because "from-text" and a number are told apart later, when it is known whether
  // --ignore-first-column was given, perhaps further along the line.
  std::string rate_text;
  // The `given` marks are apart from the values, since a value equal to the default would not show
  // that the option was used, and a mode that does not take it must still refuse it.
  bool rate_given = false;
  bool scale_given = false;
  bool separator_given = false;
  bool threads_given = false;
  std::string bits_text;
  bool bits_given = false;
  bool table_given = false;
  std::string table_form;  // what wav-to-ascii is to write, as given
  // Separate from table_given because --table alone is right for the text modes and wrong for
  // wav-to-ascii. It also tells "--table=", a form given but empty, from no form at all.
  bool table_form_given = false;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A reference to the element, not to the position: it still names the option after `i` has
    // moved on to the value.
    const std::string& arg = args[i];
    std::string problem;  // of an option's value
    // A lone "-" stands for a standard stream and an empty argument counts as an operand, so
    // neither is reported as an unknown option. options_ended comes first, so a second "--" is a
    // path.
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (IsOption(arg, "--rate")) {
      if (!TakeValue(args, i, "--rate", rate_given, rate_text, problem)) return Bad(problem);
    } else if (IsOption(arg, "--scale")) {
      std::string factor;
      if (!TakeValue(args, i, "--scale", scale_given, factor, problem)) return Bad(problem);
      const engine::RealReading reading = engine::ReadReal(factor);
      // A factor of 0 would turn every sample into 0. A blank or tab anywhere in the text is
      // refused here, whatever ReadReal makes of it.
      if (!reading.converts || reading.value == 0 || factor.find_first_of(" \t") != std::string::npos) {
        return Bad("unsupported scale '" + factor + "': give a real number other than 0, such as 32768");
      }
      request.scale = reading.value;
    } else if (IsOption(arg, "--separator")) {
      std::string name;
      if (!TakeValue(args, i, "--separator", separator_given, name, problem)) return Bad(problem);
      request.separator = name == "comma"       ? engine::TableSeparator::Comma
                          : name == "semicolon" ? engine::TableSeparator::Semicolon
                          : name == "tab"       ? engine::TableSeparator::Tab
                          : name == "blank"     ? engine::TableSeparator::Blank
                                                : engine::TableSeparator::Any;
      // Any serves as the mark of an unknown name here and of "no --separator" in the checks
      // below, so it must not be kept as a choice the user made.
      if (request.separator == engine::TableSeparator::Any) {
        return Bad("unsupported separator '" + name + "': give comma, semicolon, tab or blank");
      }
    } else if (IsOption(arg, "--table")) {
      // TakeValue does not fit here, as it would demand a value and this option may stand without
      // one.
      if (table_given) return Bad("--table is given twice");
      table_given = true;
      // wav-to-ascii's --table names the form it writes; the text modes'
      // stands alone, and what follows it may be a path. Before the mode, a
      // form's name is taken as the form.
      const bool writes = !operands.empty() ? operands[0] == "wav-to-ascii"
                                            : i + 1 < args.size() && IsTableFormName(args[i + 1]);
      // "--table csv wav-to-ascii a b" takes csv as the form; "int-to-wav --table a b" leaves a as
      // a path. "--table xml wav-to-ascii a b" takes no form, so xml becomes the first operand and
      // is reported as an unknown mode. With "=" a form is always taken.
      if (arg != "--table" || writes) {
        if (arg == "--table" && ++i == args.size()) return Bad("--table needs a form: csv or csv-semicolon");
        // "--table=" has 8 characters. The form is not checked yet, because the mode that decides
        // whether one is allowed may still follow.
        table_form = arg == "--table" ? args[i] : arg.substr(8);
        table_form_given = true;
      }
    } else if (IsOption(arg, "--threads")) {
      std::string count;
      if (!TakeValue(args, i, "--threads", threads_given, count, problem)) return Bad(problem);
      if (!ParseWhole(count, MostThreads, request.threads)) {
        return Bad("unsupported thread count '" + count + "': give a whole number from 1 to " +
                   std::to_string(MostThreads));
      }
    } else if (arg == "--ignore-first-column" || arg == "--no-size-limit" || arg == "--quiet" || arg == "--native" ||
               arg == "--clip" || arg == "--decimal-comma") {
      // The last branch takes whatever the others do not, so an option added to the condition
      // above also needs a case here, or it would set ignore_first_column. Each flag doubles as
      // its own mark of having been given, which relies on its starting false.
      bool& flag = arg == "--quiet"           ? request.quiet
                   : arg == "--decimal-comma" ? request.decimal_comma
                   : arg == "--no-size-limit" ? request.no_size_limit
                   : arg == "--native"        ? request.native
                   : arg == "--clip"          ? request.clip
                                              : request.ignore_first_column;
      if (flag) return Bad(arg + " is given twice");
      flag = true;
    } else if (IsOption(arg, "--bits")) {
      // Left as text until SampleWidth, since the widths allowed depend on --float, which may come
      // later.
      if (!TakeValue(args, i, "--bits", bits_given, bits_text, problem)) return Bad(problem);
    } else if (arg == "--float") {
      if (request.floats) return Bad("--float is given twice");
      request.floats = true;
    } else {
      // A flag with a value, such as "--quiet=1", also ends here, because flags are compared
      // whole.
      return Bad("unknown option '" + arg + "'");
    }
  }

  if (operands.empty()) return Bad("no mode given");
  const std::string& mode = operands[0];
  if (mode == "wav-to-ascii") request.mode = engine::WavToText;
  else if (mode == "int-to-wav") request.mode = engine::IntTextToWav;
  else if (mode == "float-to-wav") request.mode = engine::FloatTextToWav;
  else return Bad("unknown mode '" + mode + "': the modes are wav-to-ascii, int-to-wav and float-to-wav");

  // Options of the other modes are refused, not ignored, so that a mistaken command does not run
  // with a setting silently dropped.
  if (request.mode == engine::WavToText) {
    if (rate_given) return Bad("--rate is for int-to-wav and float-to-wav");
    if (request.ignore_first_column) return Bad("--ignore-first-column is for int-to-wav and float-to-wav");
    if (request.clip) return Bad("--clip is for int-to-wav and float-to-wav");
    if (scale_given) return Bad("--scale is for float-to-wav");
    if (bits_given) return Bad("--bits is for int-to-wav and float-to-wav");
    if (request.floats) return Bad("--float is for float-to-wav");
    if (request.separator != engine::TableSeparator::Any) return Bad("--separator is for int-to-wav and float-to-wav");
    if (request.decimal_comma) return Bad("--decimal-comma is for int-to-wav and float-to-wav");
    // Reached by "--table wav-to-ascii a b", where the mode follows --table directly and no form
    // name was seen.
    if (table_given && !table_form_given) return Bad("--table needs a form: csv or csv-semicolon");
    if (table_given) {
      // "wav-to-ascii --table in.wav out.txt" is caught here: in.wav was taken as the form, and
      // the message names it before the missing path is noticed.
      if (!IsTableFormName(table_form)) {
        return Bad("unsupported table form '" + table_form + "': give csv or csv-semicolon");
      }
      // Only two names pass the check above, so anything but csv is csv-semicolon.
      request.text_form = table_form == "csv" ? engine::LineForm::Csv : engine::LineForm::CsvSemicolon;
    }
  } else {
    if (table_form_given) {
      return Bad("--table " + table_form + " is for wav-to-ascii: " + mode +
                 " takes --table alone and finds the form in the text");
    }
    // Set only for the text modes; the two checks on --table after this block rely on it.
    request.table = table_given;
    if (const std::string problem = SampleWidth(request, bits_given, bits_text); !problem.empty()) return Bad(problem);
    if (request.no_size_limit) return Bad("--no-size-limit is for wav-to-ascii");
    // By now --float implies float-to-wav, as SampleWidth has refused it elsewhere, so the message
    // can speak of the samples alone.
    if (scale_given && request.floats) return Bad("--scale is for integer samples: --float keeps each real as it is");
    if (scale_given && request.mode != engine::FloatTextToWav) return Bad("--scale is for float-to-wav");
    // With no --rate the text is empty, and the rate_given test in the next branch keeps
    // ParseWhole from refusing it, so request.rate holds its default. With from-text that default
    // stays too, and rate_from_text is what tells the two apart.
    if (rate_text == "from-text") {
      if (!request.ignore_first_column) return Bad("--rate from-text needs --ignore-first-column");
      request.rate_from_text = true;
    } else if (rate_given && !ParseWhole(rate_text, engine::MaxSampleRate, request.rate)) {
      return Bad("unsupported rate '" + rate_text + "': give a whole number from 1 to " +
                 std::to_string(engine::MaxSampleRate) + ", or from-text");
    }
  }

  if (!request.table && request.separator != engine::TableSeparator::Any) return Bad("--separator needs --table");
  if (!request.table && request.decimal_comma) return Bad("--decimal-comma needs --table");
  // True for from-text as well as for a number.
  request.rate_given = rate_given;

  // Three operands, the mode among them. Checked last, so a wrong option is reported before a
  // missing path.
  if (operands.size() != 3) return Bad("give exactly one INPUT and one OUTPUT");
  // The paths go on as typed, "-" included; nothing here looks at whether they exist or differ.
  request.input = operands[1];
  request.output = operands[2];
  return {Action::Convert, request, {}};
}

}  // namespace cli
