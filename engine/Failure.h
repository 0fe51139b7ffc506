// Why a run failed, as facts: made once where the failure is found, handed to
// the view with the message, and put into words by Explain. The engine never
// looks at a failure again after it has shown it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/ConversionMode.h"
#include "engine/TableForm.h"
#include "engine/WavDescription.h"
#include "rtl/IoError.h"

namespace engine {

// Whose file failed: an output may have the input's name.
enum class FileRole : uint8_t { Input, Output, Other };

// A file operation failed.
struct FileFailure {
  rtl::IoFailure io;
  FileRole role = FileRole::Other;

  bool operator==(const FileFailure&) const = default;
};

// The sample data of a WAV input ended before the size its header gives.
struct SamplesCutShort {
  std::string path;
  uint64_t promised = 0;  // bytes of samples
  int64_t file_size = 0;

  bool operator==(const SamplesCutShort&) const = default;
};

// tolvane-cli's rate where no --rate is given, the window's first.
constexpr int32_t DefaultRate = 44100;

// A text mode's run as tolvane-cli would be given it: the window's run too,
// with its choices as the options that make them.
struct RunCommand {
  ConversionMode mode = IntTextToWav;
  std::string input;
  std::string output;
  int32_t rate = 0;  // --rate, or 0 without it
  bool rate_from_text = false;
  bool ignore_first_column = false;
  bool native = false;
  int bits = 16;
  bool floats = false;
  double scale = 1;
  bool clip = false;

  bool operator==(const RunCommand&) const = default;
};

// A text that the plain reader refused in a form that tolvane-cli --table
// reads: what the table finder found in the first lines the reader held,
// which --table reads whole in the run's mode, and the run, to repeat with
// --table. `met` is false for every other text.
struct TableMet {
  bool met = false;
  TableForm form;
  RunCommand run;

  bool operator==(const TableMet&) const = default;
};

// What the scanner that refused a value found it to be.
enum class Verdict : uint8_t {
  NotANumber,         // no number of the grammar read
  NotAnInteger,       // a real, where an integer is read
  OutsideInt32,       // a decimal integer outside -2147483648..2147483647
  Beyond32Bits,       // a hexadecimal integer of more than 32 bits
  BeyondDouble,       // a real beyond the largest double
  BeyondFloat,        // a real beyond the largest 32-bit float (tolvane-cli --native --float)
  TooLargeForSample,  // a real that rounds to 2^63 or more in magnitude
};

// How much of a token that does not convert is kept for its report.
constexpr size_t BadTokenHeadLength = 64;

// A value of the text that does not convert.
struct BadValue {
  Verdict verdict = Verdict::NotANumber;
  std::string head;         // the token's first BadTokenHeadLength characters (none for TooLargeForSample)
  uint64_t length = 0;      // the whole token's length
  uint64_t end = 0;         // characters of the text consumed, the token's last one included
  uint64_t line = 0;        // the physical line that holds it, from 1
  double value = 0;         // TooLargeForSample: the real
  bool first_column = false;  // the first column, set aside
  bool time_field = false;    // a frame's first value, shaped as the time field we or numpy write
  std::string path;
  TableMet table;

  bool operator==(const BadValue&) const = default;
};

// Each check of the strict WAV header reader, in the order they are made.
enum class HeaderCheck : uint8_t {
  RiffTag,         // bytes 0-3 "RIFF"
  WaveFmtTags,     // bytes 8-11 "WAVE", then a fmt chunk at 12 or reached over the chunks before it
  FmtSize,         // 16, 18, or 40 and more
  FormatTag,       // PCM's, or the extensible form's with a fmt size of 40 or more
  Channels,        // 1 or 2
  SampleRate,      // positive
  BitsPerSample,   // 8 or 16
  ExtensionSize,   // 22 or more in the extensible form
  SubFormat,       // PCM's in the extensible form
  DataTagPlace,    // the data tag within reach of the fmt fields
  DataSize,        // not 0 (nor negative, under the size limit)
  DataTooLarge,    // within the size limit
  TooFewSamples,   // the size, doubled for 16-bit, above the channel count
  EndsInHeader,    // the file ends (or a read fails) among the header's fields
};

// A WAV header the strict reader refused.
struct RefusedHeader {
  HeaderCheck check = HeaderCheck::RiffTag;
  std::vector<uint8_t> bytes;  // the field as read
  int64_t offset = 0;          // where the field starts
  // As the strict reader took them; the data size as judged (a negative one
  // as its 32 bits).
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint64_t data_size = 0;
  bool size_limited = true;
  WavDescription file;
  std::string path;
  std::string output;  // the text the run was to write

  bool operator==(const RefusedHeader&) const = default;
};

// Line 1 of a text refused.
struct RefusedFirstLine {
  enum Why : uint8_t { TooLong, Empty, NothingAfterFirstColumn };
  Why why = TooLong;
  std::string text;     // its first 255 characters
  size_t length = 0;    // of that text: 255 means "255 or more"
  bool file_empty = false;
  std::string path;
  TableMet table;

  bool operator==(const RefusedFirstLine&) const = default;
};

// The output would pass the largest file a WAV header describes.
struct TooManySamples {
  int64_t limit = 0;  // bytes
  std::string path;

  bool operator==(const TooManySamples&) const = default;
};

// A WAV output that cannot be written: its header is completed last, at its
// start, and the output (standard output, a pipe, FIFO, terminal or socket)
// cannot go back there. Refused before anything is written to it.
struct OutputCannotSeek {
  enum Why : uint8_t {
    NoWayBack,  // the window's runs write no WAV file but one they can go back over
    Terminal,   // tolvane-cli: a terminal shows text, no WAV file
    RateLast,   // tolvane-cli --rate from-text: the rate is known only after the last line
  };
  Why why = NoWayBack;
  std::string path;

  bool operator==(const OutputCannotSeek&) const = default;
};

// The first column told no rate (tolvane-cli --rate from-text).
struct RateNotTold {
  enum Why : uint8_t {
    OneLine,       // one line: no step
    NotGrowing,    // the last time is not after the first
    AboveLargest,  // the rate lies above the largest a header holds
    NoWholeRate,   // below 1 Hz
    OffItsPlace,   // a line's time allows none of the rates the lines before it allow
  };
  Why why = OneLine;
  uint64_t lines = 0;     // frames read
  double first = 0;       // the first and last times
  double last = 0;
  double suggested = 0;   // the steps over the span, in Hz
  double rate = 0;        // that, rounded
  uint64_t line = 0;      // OffItsPlace: the physical line, its time, and the whole rates
  double time = 0;        // the lines before it allowed
  int64_t least = 0;
  int64_t greatest = 0;
  std::string path;

  bool operator==(const RateNotTold&) const = default;
};

// A text read as a table that could not be: its form not told by its first
// lines, or a line that does not hold it.
struct RefusedTable {
  enum Why : uint8_t {
    Ambiguous,     // two readings of the first lines differ
    CountDiffers,  // a line's count of values is not the first line's
    EmptyCell,     // a line has a cell with nothing in it
  };
  Why why = Ambiguous;
  uint64_t line = 0;        // the physical line
  std::string text;         // its first 255 characters
  int values = 0;           // CountDiffers: the line's; EmptyCell: the cell, from 1
  int expected = 0;         // CountDiffers: the first line of values' count
  uint64_t first_line = 0;  // CountDiffers: that line
  // Ambiguous: the two readings, each its separator, decimal mark, and the
  // line's values as it reads them.
  TableSeparator separator[2] = {TableSeparator::Comma, TableSeparator::Blank};
  bool decimal_comma[2] = {false, false};
  std::string reading[2];
  int counts[2] = {0, 0};
  std::string path;

  bool operator==(const RefusedTable&) const = default;
};

// Stopped from outside at a frame boundary.
struct Interrupted {
  // What the output holds: what the run wrote, or nothing: the stop came
  // before the output was created, or while it waited for a FIFO's reader.
  enum Output : uint8_t { Written, NotCreated, FifoNeverOpened };

  ConversionMode mode = WavToText;
  std::string path;  // the output
  bool last_line_cut = false;  // a stalled text output did not take the rest of its last line
  Output output = Written;

  bool operator==(const Interrupted&) const = default;
};

// A read or write that gave up waiting because a stop was asked.
inline bool GaveUpForStop(const rtl::IoFailure& io) {
  return io.code == rtl::Stopped || io.code == rtl::StoppedMidLine;
}

// A stop met before the output was open: its create, when it failed with
// `create`, gave up waiting for a FIFO's reader, or the run never came to it.
inline Interrupted StoppedBeforeOutput(ConversionMode mode, const std::string& path, const rtl::IoFailure& create = {}) {
  const bool waited = create.code == rtl::Stopped && create.op == rtl::IoOp::Create;
  return {mode, path, false, waited ? Interrupted::FifoNeverOpened : Interrupted::NotCreated};
}

// Nothing more to tell than the message (no file chosen).
using NoDetail = std::monostate;

using Failure =
    std::variant<NoDetail, FileFailure, SamplesCutShort, BadValue, RefusedHeader, RefusedFirstLine, TooManySamples,
                 OutputCannotSeek, RateNotTold, Interrupted, RefusedTable>;

}  // namespace engine
