/*
 * Words the outcome of a run in English, as text for the terminal or for the window. A failure
 * goes to Explain, which visits the variant and hands the alternative it holds to a helper; that
 * helper picks its sentence by the operation, verdict or check recorded there. The notes of a run
 * go to Warnings, which asks about each note and words the ones that are set, and to Told, for a
 * rate taken from the text; TableFormWords tells how a table was read. The audience decides how a
 * file is named and which remedy is offered. These functions work from their arguments alone and
 * hand back new strings, so they can be called in any order; an empty string means that there is
 * nothing to say.
 */
#include "engine/Explain.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/ConverterState.h"
#include "engine/WavBytes.h"

namespace engine {
namespace {

using rtl::IoOp;

// Callers pass both forms whole, since the plural is not derived. Zero takes the plural: "0
// bytes", "1 byte", "2 bytes".
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How the audience knows a file: the terminal by the path it gave, the
// window by the file's name (a device by its path: "full" says nothing).
std::string Named(const std::string& path, Audience audience) {
  // rfind from position 0 can match only at the start, so this asks whether the path begins with
  // "/dev/". For the window "/home/a/take.wav" becomes "take.wav", while "/dev/full" stays whole.
  if (audience == Audience::Terminal || path.rfind("/dev/", 0) == 0) return path;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A value of the text as the reader took it, quoted: printable ASCII as it is,
// other bytes as \xNN, a long one shortened.
std::string Quoted(const std::string& token, bool cut) {
  // Escaped before it is measured, so the limit counts characters shown and not bytes of the
  // token: a byte such as 0xFF takes four of them.
  std::string text = Printable(token);
  if (text.size() > 40) {
    // 37 characters and three dots make 40, so a shortened text is as long as the longest one
    // shown whole.
    text = text.substr(0, 37) + "...";
  } else if (cut) {
    // Reached only when the text was short enough, so that a token which is both long and cut gets
    // its dots once.
    text += "...";  // only the token's start was kept
  }
  return "'" + text + "'";
}

// A real as short as it reads back.
std::string Shortest(double value) {
  // Without a precision, to_chars writes the fewest digits that read back as the same double. That
  // takes at most 24 characters, so 32 leave room and the error code needs no test.
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Codes from rtl::ReadPastEnd to rtl::HeldByWriter give an empty string, for which the callers
// have words of their own; other codes are taken as errno values. A new rtl code outside that
// range would be given the system's text for an unrelated error. The text of strerror is copied at
// once into the returned string, since a later call may overwrite it.
std::string SystemReason(int32_t code) {
  return code < rtl::ReadPastEnd || code > rtl::HeldByWriter ? std::strerror(code) : "";
}

// The operation that failed chooses the sentence, and within it the codes that deserve words of
// their own are tested before the system's reason is used. The order matters: for an rtl code
// `system` is empty, and the sentence would end after its colon.
std::string ExplainFile(const FileFailure& failure, Audience audience) {
  const rtl::IoFailure& io = failure.io;
  const std::string name = Named(io.path, audience);
  const std::string file = failure.role == FileRole::Input    ? "the input " + name
                           : failure.role == FileRole::Output ? "the output " + name
                                                              : name;
  const std::string system = SystemReason(io.code);
  // For the operations that need an open file and have no tests of single codes: seeking, the size
  // query, truncating and closing. There an empty system reason is told as a file that is not
  // open.
  const std::string or_closed = system.empty() ? "it is not open" : system;
  switch (io.op) {
    case IoOp::Open:
      // The system's text for ENXIO speaks of a device or address, which would tell the user
      // little about the path given.
      if (io.code == ENXIO) return "cannot open " + file + ": it is no regular file";
      if (io.code == rtl::HeldByWriter) return "cannot open " + file + ": another program is writing it";
      return "cannot open " + file + ": " + system;
    case IoOp::Create:
      if (io.code == rtl::SharingViolation) {
        return "cannot create " + file + ": it is open for reading (it is the input, or another program reads it)";
      }
      if (io.code == rtl::HeldByWriter) return "cannot create " + file + ": another program is writing it";
      return "cannot create " + file + ": " + system;
    case IoOp::Reopen:
      if (io.code == rtl::HeldByWriter) return "cannot reopen " + file + " to write its header: another program is writing it";
      return "cannot reopen " + file + " to write its header: " + system;
    case IoOp::Read:
      if (io.code == rtl::NotOpenForInput || io.code == rtl::FileNotOpen) {
        return "cannot read " + file + ": it could not be opened again";
      }
      return "cannot read " + file + ": " + system;
    case IoOp::Write:
      if (io.code == rtl::ShortWrite) return "cannot write " + file + ": the device took only part of the data";
      if (io.code == rtl::NotOpenForOutput || io.code == rtl::FileNotOpen) {
        return "cannot write " + file + ": it is not open";
      }
      return "cannot write " + file + ": " + system;
    case IoOp::Seek:
      return "cannot move within " + file + ": " + or_closed;
    case IoOp::Query:
      return "cannot get the size of " + file + ": " + or_closed;
    case IoOp::Truncate:
      return "cannot cut " + file + " back to whole frames: " + or_closed;
    case IoOp::Close:
      return "cannot close " + file + ": " + or_closed;
    case IoOp::None:
      break;
  }
  return "";
}

// --- A text in a form that tolvane-cli --table reads: what the reader met,
// and the command that reads it.

std::string TableCommand(const RunCommand& run) {
  // Rebuilds a command from the settings of the run and adds --table. Options that stand at their
  // default are left out, so the command shows just what the user needs to type.
  std::string said = std::string("tolvane-cli ") + (run.mode == IntTextToWav ? "int-to-wav" : "float-to-wav") +
                     " --table";
  // A rate taken from the text goes before a number, and a rate of 0 means that none was given, so
  // that --rate is left out.
  if (run.rate_from_text) said += " --rate from-text";
  else if (run.rate != 0) said += " --rate " + std::to_string(run.rate);
  if (run.ignore_first_column) said += " --ignore-first-column";
  if (run.native) said += " --native";
  // The width is named only where it differs from what --native means by itself here, 16 bits for
  // whole numbers and 32 for floats: 24-bit integers give "--native --bits 24", 32-bit floats
  // "--native --float".
  if (run.native && run.bits != (run.floats ? 32 : 16)) said += " --bits " + std::to_string(run.bits);
  if (run.floats) said += " --float";
  // Written with Shortest, so that the pasted command gives back the same double and not a rounded
  // neighbour.
  if (run.scale != 1) said += " --scale " + Shortest(run.scale);
  if (run.clip) said += " --clip";
  // A path that begins with '-' is no option past "--".
  if (run.input.rfind('-', 0) == 0 || run.output.rfind('-', 0) == 0) said += " --";
  return said + " " + ShellWord(run.input) + " " + ShellWord(run.output);
}

// "line 1 is a header row: 'time,left,right', and the values are separated by commas".
std::string TableMetWords(const TableForm& form) {
  // Each trait found becomes one part, and the parts are joined at the end. UTF-8 with a
  // byte-order mark is not mentioned here, unlike in TableFormWords.
  std::vector<std::string> parts;
  if (form.coding == TextCoding::Utf16Le || form.coding == TextCoding::Utf16Be) {
    parts.push_back(std::string("the text is UTF-16 ") + (form.coding == TextCoding::Utf16Le ? "LE" : "BE") +
                    (form.utf16_marked ? ", with a byte-order mark" : ", without a byte-order mark"));
  }
  // In sox's form the comment lines are not named as well, since the words about the .dat form
  // stand in their place.
  if (form.sox) {
    parts.push_back("the text is sox's .dat: " + std::to_string(form.sox_rate) + " Hz, " +
                    Count(static_cast<uint64_t>(form.sox_channels), "channel", "channels") + " after a time column");
  } else if (form.comment_lines > 0) {
    parts.push_back("line " + std::to_string(form.comment_line) + " is a comment: " + Quoted(form.comment, false));
  }
  if (form.header_rows > 0) {
    parts.push_back("line " + std::to_string(form.header_line) + " is a header row: " + Quoted(form.header, false));
  }
  // Gathered apart from `parts`, so that "the values are" is said once for up to three traits.
  std::vector<std::string> values;
  if (form.quoted) values.push_back("in double quotes");
  if (form.separator == TableSeparator::Comma) values.push_back("separated by commas");
  if (form.separator == TableSeparator::Semicolon) values.push_back("separated by semicolons");
  if (form.decimal_comma) values.push_back("written with a decimal comma");
  for (size_t i = 0; i < values.size(); ++i) {
    // The first trait opens a new part and the later ones are added to it, so parts.back() is the
    // part about the values. Three traits read "the values are in double quotes, separated by
    // semicolons and written with a decimal comma".
    if (i == 0) parts.push_back("the values are " + values[0]);
    else parts.back() += (i + 1 == values.size() ? " and " : ", ") + values[i];
  }
  std::string said;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Two parts are joined as "A, and B", three as "A, B, and C". The comma before "and" keeps
    // this joint apart from the plain "and" within the part about the values.
    said += (i == 0 ? "" : i + 1 == parts.size() ? ", and " : ", ") + parts[i];
  }
  return said;
}

// The command is given to both audiences, since it is typed in a terminal either way. The terminal
// also gets the path in front, whole as it was given; the window gets no name.
std::string ExplainTableMet(const TableMet& met, const std::string& path, Audience audience) {
  return (audience == Audience::Terminal ? path + ": " : std::string()) + TableMetWords(met.form) + "; " +
         TableCommand(met.run) + " reads it";
}

std::string ExplainValue(const BadValue& bad, Audience audience) {
  // A recognised table outranks the verdict on the single value: the value failed because of the
  // table's form, and the command that reads the form helps more than words about one token.
  if (bad.table.met) return ExplainTableMet(bad.table, bad.path, audience);
  const std::string where =
      (audience == Audience::Terminal ? bad.path + " " : std::string()) + "line " + std::to_string(bad.line) + ": ";
  // `head` holds the start of the token and `length` its full length, so a greater length means
  // that characters are missing from the quotation.
  const std::string quoted = Quoted(bad.head, bad.length > bad.head.size());
  switch (bad.verdict) {
    case Verdict::TooLargeForSample: {
      char value[40];
      // The number is shown instead of the token, in six significant digits: 2^63 appears as
      // 9.22337e+18.
      std::snprintf(value, sizeof value, "%g", bad.value);
      return where + value + " is too large for a sample (2^63 or more once rounded)";
    }
    case Verdict::OutsideInt32:
      return where + quoted + " lies outside -2147483648..2147483647";
    case Verdict::Beyond32Bits:
      return where + quoted + " needs more than 32 bits";
    case Verdict::NotAnInteger:
      // The same verdict has two remedies. A time in the first column calls for setting that
      // column aside, while a real number elsewhere calls for the floating point conversion.
      if (bad.time_field) {
        return where + quoted + " is a time, not a sample value: " +
               (audience == Audience::Terminal ? "set the first column aside with --ignore-first-column"
                                               : "tick \"Ignore first column of text file\" to set the first column aside");
      }
      return where + quoted + " is not an integer" +
             (audience == Audience::Terminal ? " (float-to-wav reads reals)" : " (the floating point mode reads reals)");
    case Verdict::BeyondDouble:
      return where + quoted + " is beyond the largest double";
    case Verdict::BeyondFloat:
      return where + quoted + " is beyond the largest 32-bit float";
    // Leaves the switch for the sentence after it, which thus also serves a verdict that has no
    // case. With no default label, a compiler can warn when an enumerator is added and not
    // handled.
    case Verdict::NotANumber:
      break;
  }
  return where + quoted + " is not a number";
}

std::string ExplainFirstLine(const RefusedFirstLine& refused, Audience audience) {
  if (refused.table.met) return ExplainTableMet(refused.table, refused.path, audience);
  const std::string name = Named(refused.path, audience);
  switch (refused.why) {
    case RefusedFirstLine::TooLong: {
      // MaxTextLength is 255, so a length of 200 is told as "200" and one of 255 as "255 or more".
      const std::string length = refused.length >= MaxTextLength ? std::to_string(refused.length) + " or more"
                                                                 : std::to_string(refused.length);
      return name + " line 1 has " + length + " characters; 127 at most are taken";
    }
    case RefusedFirstLine::Empty:
      return name + (refused.file_empty ? " is empty" : " line 1 is empty");
    case RefusedFirstLine::NothingAfterFirstColumn:
      break;
  }
  return name + " line 1 (" + Quoted(refused.text, false) + ") has nothing after its first column; " +
         (audience == Audience::Terminal ? "without --ignore-first-column it is read as values"
                                         : "with the first column it is read as values");
}

// --- Refused WAV headers: what the file is, and how to get one the converter takes.

std::string TagName(uint16_t tag) {
  switch (tag) {
    case PcmFormatTag: return "PCM";
    case 2: return "Microsoft ADPCM";
    case FloatFormatTag: return "IEEE float";
    case ALawFormatTag: return "A-law";
    case MuLawFormatTag: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x31: return "GSM 6.10";
    case 0x55: return "MPEG layer 3";
  }
  // Tags without a name are shown as four hexadecimal digits. A 16-bit tag makes 17 characters at
  // most, which fit in 24 with the closing zero.
  char text[24];
  std::snprintf(text, sizeof text, "format tag 0x%04X", tag);
  return text;
}

// "WAVE_FORMAT_EXTENSIBLE, PCM, 2 channels, 24 bits, 48000 Hz".
std::string Format(const WavDescription& facts) {
  // An extensible fmt chunk holds its sub-format in bytes 24 to 39, so a chunk shorter than 40
  // bytes has none that could be named. For the extensible tag Fmt() must not be null; callers
  // make sure that there is a fmt chunk before they come here.
  std::string kind = facts.tag == ExtensibleFormatTag
                         ? "WAVE_FORMAT_EXTENSIBLE, " +
                               (facts.Fmt()->size >= 40 ? TagName(facts.sub_tag) : "sub-format unknown")
                         : TagName(facts.tag);
  return kind + ", " + Count(facts.channels, "channel", "channels") + ", " + std::to_string(facts.bits) +
         " bits, " + std::to_string(facts.rate) + " Hz";
}

// The coding of the samples: the sub-format's in the extensible form.
uint16_t Coding(const WavDescription& facts) {
  return facts.tag == ExtensibleFormatTag ? facts.sub_tag : facts.tag;
}

// Whether sox decodes the samples, so that it can write a file the converter takes.
bool SoxDecodes(const WavDescription& facts) {
  // An extensible file is judged by its sub-format. MPEG layer 3, which TagName can name, is not
  // in the list, so such a file is described without a sox command.
  const uint16_t tag = Coding(facts);
  return tag == PcmFormatTag || tag == FloatFormatTag || tag == 2 || tag == ALawFormatTag || tag == MuLawFormatTag ||
         tag == 0x11 || tag == 0x31;
}

// Next to the input: "take.wav" gives "take-pcm.wav".
std::string PcmName(const std::string& path) {
  std::string stem = path;
  const size_t slash = stem.rfind('/');
  const size_t dot = stem.rfind('.');
  // A dot counts only after the last slash, or a folder's dot would cut the path: "/a.b/take"
  // gives "/a.b/take-pcm.wav", not "/a-pcm.wav".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
  return stem + "-pcm.wav";
}

// Whether tolvane-cli --native reads the file's format exactly.
bool NativeReads(const WavDescription& facts) {
  const bool extensible = facts.tag == ExtensibleFormatTag;
  const WavChunk* fmt = facts.Fmt();
  // The null test stands before the first use of fmt->size and guards it. RF64 is accepted here
  // though the ordinary conversion refuses it, which is why NotWav can offer --native for such a
  // file. Every condition must hold, since the hint promises an exact conversion.
  return (facts.magic == "RIFF" || facts.magic == "RF64") && fmt != nullptr && (!extensible || fmt->size >= 40) &&
         IsNativeCoding(Coding(facts)) && NativeReadsBits(Coding(facts), facts.bits, extensible) &&
         facts.channels >= 1 && facts.channels <= MaxNativeChannels && facts.rate >= 1 && facts.rate <= 0x7FFFFFFF;
}

// A sox command line that writes, next to the input, a file the converter
// takes, and what it loses on the way: ", which dithers it to 16 of its 24
// bits".
std::string SoxCommand(const std::string& path, const WavDescription& facts) {
  // For 24-bit PCM in 6 channels the result is "sox take.wav -b 16 -c 2 take-pcm.wav, which
  // dithers it to 16 of its 24 bits and mixes its 6 channels into 2". The options stand after the
  // input because sox applies format options to the file that follows them.
  const bool pcm = Coding(facts) == PcmFormatTag;
  std::string options;
  // PCM of 8 or 16 bits keeps its width and needs no option. Anything else is brought to 16 bits,
  // including codings such as A-law, for which no loss is named below.
  if (!pcm || (facts.bits != 8 && facts.bits != 16)) options += " -b 16";
  if (facts.channels > 2) options += " -c 2";
  std::string losses;
  if (Coding(facts) == FloatFormatTag) losses = "dithers it to 16 bits";
  if (pcm && facts.bits > 16) losses = "dithers it to 16 of its " + std::to_string(facts.bits) + " bits";
  // The channel loss can stand alone or follow the one about bits, hence the "and" that appears
  // only when something stands before it.
  if (facts.channels > 2) {
    losses += (losses.empty() ? "" : " and ") + std::string("mixes its ") + std::to_string(facts.channels) +
              " channels into 2";
  }
  // Stands before the input's name, since it tells sox the type of the input and not of the
  // output.
  const std::string type = facts.wave64 ? " -t w64" : "";
  return "sox" + type + " " + ShellWord(path) + options + " " + ShellWord(PcmName(path)) +
         (losses.empty() ? "" : ", which " + losses);
}

// The same with ffmpeg, for a file that sox does not read: 16-bit PCM in the
// plain header, nothing but the samples.
std::string FfmpegCommand(const std::string& path, const WavDescription& facts) {
  return "ffmpeg -i " + ShellWord(path) + (facts.channels > 2 ? " -ac 2" : "") + " -bitexact " +
         ShellWord(PcmName(path));
}

// The chunks from index `from` up to `to`, not included: "'LIST' (974 bytes), 'bext' (602 bytes)".
std::string ChunkList(const WavDescription& facts, int from, int to) {
  // Takes indexes into facts.chunks, which must exist from `from` up to to - 1. An empty range
  // gives an empty string, so DataPlace asks first whether any chunk lies between.
  std::string list;
  for (int i = from; i < to; ++i) {
    const WavChunk& chunk = facts.chunks[static_cast<size_t>(i)];
    list += (list.empty() ? "'" : ", '") + Printable(chunk.id) + "' (" + Count(chunk.size, "byte", "bytes") + ")";
  }
  return list;
}

// Say is the entry: it goes by the failed check to the function that words that group, and these
// share WithHint and EndsInside. `refused` is a reference, so the object must not outlive the
// refusal; Explain builds it and calls Say in one expression. Inside the struct the member Coding
// hides the free function of that name, so the free one cannot be called there by its plain name.
struct HeaderWords {
  const RefusedHeader& refused;
  Audience audience;
  std::string name;

  const WavDescription& facts() const { return refused.file; }

  // The commands go with the paths as given, whoever reads them: for a
  // format that --native reads (`native`, where the refusal is of the
  // format), tolvane-cli's first; sox's, with what it loses.
  std::string WithHint(const std::string& said, bool native = false) const {
    std::string hinted = said;
    // From here on `native` means that the command is really offered: the caller must have asked
    // for it and the format must pass NativeReads. It also decides whether the sox command opens
    // with "or".
    native = native && NativeReads(facts());
    if (native) {
      hinted += "; tolvane-cli wav-to-ascii --native " + ShellWord(refused.path) + " " + ShellWord(refused.output) +
                " converts it exactly";
    }
    // Without a sox command the text may still carry the native one, added above.
    if (!SoxDecodes(facts())) return hinted;
    return hinted + (native ? "; or convert it with: " : "; convert it with: ") + SoxCommand(refused.path, facts());
  }

  std::string EndsInside() const {
    return name + " ends after " + Count(static_cast<uint64_t>(facts().size), "byte", "bytes") + ", inside its header";
  }

  std::string NotWav() const {
    const auto& f = facts();
    // From here the tests go from the first bytes onwards, as each needs the bytes of the one
    // before. With fewer than 4 bytes there is no magic to quote.
    if (f.size < 4) return EndsInside();
    if (f.magic == "RIFX") return name + " is a big-endian RIFX file; the converter reads RIFF files";
    if (f.magic == "RF64") return WithHint(name + " is an RF64 file; the converter reads RIFF files", true);
    // RIFX, RF64 and Wave64 are tested before the general answer for a magic other than RIFF,
    // which would otherwise call them no WAV file. Without a fmt chunk there is no format to
    // describe, so this case comes before the next, which calls Format.
    if (f.wave64 && f.fmt < 0) return name + " is a Sony Wave64 file; the converter reads RIFF files";
    if (f.wave64) return WithHint(name + ": Sony Wave64, " + Format(f) + "; the converter reads RIFF files");
    if (f.magic != "RIFF") return name + " begins with '" + Printable(f.magic) + "', not 'RIFF': no WAV file";
    // 'RIFF', the size, 'WAVE' and the first chunk's id take 4 bytes each, 16 together. A shorter
    // file lacks one of the tags that were checked.
    if (f.size < 16) return EndsInside();
    if (f.form != "WAVE") return name + " is a RIFF '" + Printable(f.form) + "' file, not WAVE";
    if (f.fmt < 0) return name + " has no fmt chunk";
    // `fmt` and `data` are indexes of chunks, negative where there is none. Without the first test
    // a file with no data chunk would pass as one whose fmt chunk comes after it.
    if (f.data >= 0 && f.fmt > f.data) {
      // sox looks for the data chunk only after the fmt chunk; ffmpeg reads it.
      return name + ": its fmt chunk stands at byte " + std::to_string(f.Fmt()->at) +
             ", after the data chunk, and the converter needs it before; convert it with: " +
             FfmpegCommand(refused.path, f);
    }
    // The chunks before it are walked over where their headers are well formed.
    return WithHint(name + ": " + ChunkList(f, 0, f.fmt) +
                    " stands before the fmt chunk, in chunk headers that do not lead to it");
  }

  std::string Coding() const {
    const auto& f = facts();
    const std::string described = name + ": " + Format(f);
    // By the check that failed, so that the sentence names the field at fault; the checks without
    // a case concern the format as a whole.
    switch (refused.check) {
      case HeaderCheck::Channels:
        if (f.channels == 0) return name + ": its fmt chunk gives 0 channels";
        return WithHint(described, true);
      case HeaderCheck::SampleRate:
        // The rate is given as the unsigned number in the header. 3000000000 is told with the
        // limit that it passes, while 0 needs no more words. No command is offered here, since the
        // stated rate itself is unusable.
        return name + ": its fmt chunk gives the sample rate " + std::to_string(f.rate) +
               (f.rate == 0 ? "" : ", more than 2147483647");
      case HeaderCheck::BitsPerSample:
        return WithHint(described, true);
      default:
        // For PCM the tag is accepted, so the description alone would look like a file that the
        // converter takes. The odd chunk size is the reason and must be said.
        if (f.tag == PcmFormatTag && f.Fmt()->size != 16 && f.Fmt()->size != 18) {
          return WithHint(described + ", in a fmt chunk of " + std::to_string(f.Fmt()->size) +
                              " bytes (16 or 18 taken)",
                          true);
        }
        return WithHint(described, true);
    }
  }

  std::string DataPlace() const {
    const auto& f = facts();
    if (f.data < 0) {
      return name + " has no data chunk; it ends after " + Count(static_cast<uint64_t>(f.size), "byte", "bytes");
    }
    std::string said = name + ": its data chunk starts at byte " + std::to_string(f.Data()->at);
    // Only when chunks lie between the two: with fmt at index 0 and data at 1 there are none.
    // Without a fmt chunk the index is negative and the list starts at the first chunk.
    if (f.fmt + 1 < f.data) said += ", after " + ChunkList(f, f.fmt + 1, f.data);
    // Reached only where the chunk headers do not lead to it: the byte search failed.
    const WavChunk* fmt = f.Fmt();
    // Without a fmt chunk the search is told as starting at 36, where the data tag stands in the
    // plain header: 12 bytes up to 'WAVE', 8 of chunk header and 16 of fmt fields.
    const int64_t search_start = fmt == nullptr ? 36 : DataTagSearchStart(fmt->at, fmt->size);
    said += "; the chunk headers before it do not lead there, and the converter looks for 'data' up to byte " +
            std::to_string(LastDataTagOffset(search_start));
    return WithHint(said);
  }

  std::string Size() const {
    const auto& f = facts();
    // 8 bytes hold the chunk's id and size. A file that ends within them has no whole size field,
    // so no size is quoted.
    if (f.data >= 0 && f.size < f.Data()->at + 8) return EndsInside();  // the size was judged on the bytes there are
    const uint64_t data_bytes = refused.data_size;
    const bool negative = data_bytes > 0x7FFFFFFF;  // as a signed 32-bit field
    // Under the limit the header's size is taken as signed, so 3000000000 counts as -1294967296.
    // It is told here as too large, with its unsigned number; further down it would be told as too
    // few bytes.
    if (refused.check == HeaderCheck::DataTooLarge || (refused.size_limited && negative)) {
      return name + ": " + Count(data_bytes, "byte", "bytes") + " of samples, more than " +
             std::to_string(MaxDataSize) + " (256 MiB)" +
             (audience == Audience::Terminal ? "; --no-size-limit converts it" : "");
    }
    if (data_bytes == 0) return name + ": its data chunk is empty";
    // The converter's own minimum: the size, doubled for 16-bit, must pass the channel count.
    const int shift = refused.bits == 16 ? 1 : 0;
    // 16-bit stereo needs 2 bytes and 16-bit mono 1, while 8-bit stereo needs 3 and 8-bit mono 2.
    const uint32_t needed = (static_cast<uint32_t>(refused.channels) >> shift) + 1;
    return name + ": " + Count(data_bytes, "byte", "bytes") + " of " + std::to_string(refused.bits) + "-bit " +
           (refused.channels == 2 ? "stereo" : "mono") + " samples; at least " + std::to_string(needed) +
           " are needed";
  }

  std::string Say() const {
    const auto& f = facts();
    // These four checks are answered before f.readable is asked. The others depend on the
    // description of the file, and without it they give an empty string.
    switch (refused.check) {
      case HeaderCheck::DataSize:
      case HeaderCheck::DataTooLarge:
      case HeaderCheck::TooFewSamples:
        return Size();
      case HeaderCheck::EndsInHeader:
        return EndsInside();
      default:
        break;
    }
    if (!f.readable) return "";
    if (refused.check == HeaderCheck::RiffTag || refused.check == HeaderCheck::WaveFmtTags) return NotWav();
    // 8 bytes of chunk header and 16 of fields make 24. Past this test there is a fmt chunk with
    // its basic fields, on which Coding relies when it uses Fmt() without a test. DataPlace is
    // reached earlier and tests for itself.
    if (refused.check == HeaderCheck::DataTagPlace) return DataPlace();
    // A file that ends inside its fmt fields was judged on the bytes it has.
    if (f.fmt < 0 || f.size < f.Fmt()->at + 24) return EndsInside();
    return Coding();
  }
};

// Times as the text gives them (15 significant digits), rates to 7.
std::string Number(double value, int digits = 15) {
  // 15 significant digits survive the way from decimal text to double and back, so a time written
  // as 0.1 is shown as 0.1 and not with the tail of its binary value.
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::string ExplainRate(const RateNotTold& f, Audience audience) {
  const std::string give = "; give it with --rate HZ";
  std::string said = "the rate cannot be told from the first column of " + Named(f.path, audience) + ": ";
  const std::string span = "its " + std::to_string(f.lines) + " lines span " + Number(f.first) + " to " +
                           Number(f.last) + " s, ";
  switch (f.why) {
    case RateNotTold::OneLine:
      return said + "the text has one line" + give;
    case RateNotTold::NotGrowing:
      return said + "the times of its first and last lines, " + Number(f.first) + " and " + Number(f.last) +
             ", do not grow" + give;
    case RateNotTold::AboveLargest:
      // No --rate could be given for it: a WAV header holds no larger rate here.
      return said + span + "which gives " + Number(f.rate) + " Hz, and a rate above " +
             std::to_string(MaxSampleRate) + " Hz cannot be written into a WAV file";
    case RateNotTold::NoWholeRate:
      return said + span + "which gives no rate from 1 to " + std::to_string(MaxSampleRate) + " Hz" + give;
    case RateNotTold::OffItsPlace:
      break;
  }
  // The steps over the span before rounding, where they are not whole to 7 digits.
  const std::string unrounded = Number(f.suggested, 7);
  // A rate of 44100 suggested as 44099.98 is followed by "(44099.98 before rounding)". With
  // 44100.0004 both texts are "44100", and the bracket is left out.
  const std::string before = unrounded == Number(f.rate) ? "" : " (" + unrounded + " before rounding)";
  // The lines before the faulty one narrow the rate to `least` up to `greatest`. A greatest above
  // MaxSampleRate is told as no upper bound; otherwise it is one rate or a range, as in "from
  // 47990 to 48010 Hz".
  const std::string allowed = f.greatest > MaxSampleRate ? "from " + std::to_string(f.least) + " Hz up"
                              : f.greatest == f.least   ? std::to_string(f.least) + " Hz"
                                : "from " + std::to_string(f.least) + " to " + std::to_string(f.greatest) + " Hz";
  return said + span + "which suggests " + Number(f.rate) + " Hz" + before + ", but line " + std::to_string(f.line) +
         "'s time, " + Number(f.time) + ", lies off its place at every whole rate the lines before it allow, " +
         allowed + give;
}

// The words serve as English, with an "s" added by ReadingWords, and as the values of --separator
// in ChoosingOption. Changing one changes the option that users are told to type.
const char* SeparatorWord(TableSeparator separator) {
  switch (separator) {
    case TableSeparator::Comma: return "comma";
    case TableSeparator::Semicolon: return "semicolon";
    case TableSeparator::Tab: return "tab";
    default: return "blank";
  }
}

// One reading of an ambiguous line, "2 values separated by commas (1 and 5)".
std::string ReadingWords(const RefusedTable& f, int i) {
  std::string said = Count(static_cast<uint64_t>(f.counts[i]), "value", "values");
  // A single value has no separator to name, so only its decimal comma can tell this reading from
  // the other.
  if (f.counts[i] > 1) {
    said += f.separator[i] == TableSeparator::Blank ? " separated by blanks"
                                                     : std::string(" separated by ") + SeparatorWord(f.separator[i]) + "s";
  }
  if (f.decimal_comma[i]) said += " with a decimal comma";
  return said + " (" + f.reading[i] + ")";
}

// The option that chooses a reading.
std::string ChoosingOption(const RefusedTable& f, int i) {
  std::string option;
  // One value with a decimal comma is chosen by --decimal-comma alone. Two values with decimal
  // commas between semicolons need "--separator semicolon --decimal-comma". One value without a
  // decimal comma still names the separator, so that the option is not empty.
  if (f.counts[i] > 1 || !f.decimal_comma[i]) option = std::string("--separator ") + SeparatorWord(f.separator[i]);
  if (f.decimal_comma[i]) option += std::string(option.empty() ? "" : " ") + "--decimal-comma";
  return option;
}

// `values` has two meanings by the reason: the number of values on the line where counts differ,
// and the number of the cell where one is empty.
std::string ExplainTable(const RefusedTable& f, Audience audience) {
  const std::string where = "line " + std::to_string(f.line) + " of " + Named(f.path, audience);
  switch (f.why) {
    case RefusedTable::Ambiguous: {
      std::string said = where + " ('" + Printable(f.text) + "') reads as a table two ways: as " + ReadingWords(f, 0) +
                         ", or as " + ReadingWords(f, 1);
      // The window is told of the two readings without a remedy, since the options belong to the
      // command line.
      if (audience == Audience::Terminal) {
        said += "; give " + ChoosingOption(f, 0) + " or " + ChoosingOption(f, 1) +
                " (--separator comma|semicolon|tab|blank, --decimal-comma)";
      }
      return said;
    }
    case RefusedTable::CountDiffers:
      return where + " has " + Count(static_cast<uint64_t>(f.values), "value", "values") + " ('" + Printable(f.text) +
             "'), where line " + std::to_string(f.first_line) + ", the first line of values, has " +
             std::to_string(f.expected) + ": a table has as many values on every line";
    case RefusedTable::EmptyCell:
      return where + " has nothing in cell " + std::to_string(f.values) + " ('" + Printable(f.text) + "')";
  }
  return "";
}

std::string ExplainInterruption(const Interrupted& stop, Audience audience) {
  const std::string name = Named(stop.path, audience);
  // What became of the output is asked first: a file never opened or created cannot be said to end
  // with a line or to hold frames. After that the mode decides, and the cut last line comes before
  // the general answer for text.
  if (stop.output == Interrupted::FifoNeverOpened) {
    return name + " is a FIFO that no one read: it was never opened, and nothing was written";
  }
  if (stop.output == Interrupted::NotCreated) return "the stop came before " + name + " was created: nothing was written";
  if (stop.mode == WavToText && stop.last_line_cut) return name + " did not take the rest of its last line";
  if (stop.mode == WavToText) return name + " ends with the last whole line";
  return name + " holds whole frames under a zero header and is no finished WAV file";
}

}  // namespace

// std::visit needs a call for each alternative of Failure, so a new alternative does not compile
// until Words can take it. NoDetail gives an empty string, and some helpers can too, so callers
// must be ready for an answer without words.
std::string Explain(const Failure& failure, Audience audience) {
  struct Words {
    Audience audience;
    std::string operator()(const NoDetail&) const { return ""; }
    std::string operator()(const FileFailure& f) const { return ExplainFile(f, audience); }
    std::string operator()(const SamplesCutShort& f) const {
      std::string said = Named(f.path, audience) + " ends before the " + Count(f.promised, "byte", "bytes") +
                         " of samples its header promises";
      return said + " (the file is " + Count(static_cast<uint64_t>(f.file_size), "byte", "bytes") + " long)";
    }
    std::string operator()(const BadValue& f) const { return ExplainValue(f, audience); }
    std::string operator()(const RefusedHeader& f) const {
      // The temporary refers to `f`, which lives through the visit, and its string is returned by
      // value, so nothing refers to the failure afterwards.
      return HeaderWords{f, audience, Named(f.path, audience)}.Say();
    }
    std::string operator()(const RefusedFirstLine& f) const { return ExplainFirstLine(f, audience); }
    std::string operator()(const TooManySamples& f) const {
      return "the output " + Named(f.path, audience) + " would pass " + std::to_string(f.limit) +
             " bytes, the most that a WAV file's 32-bit sizes describe";
    }
    std::string operator()(const OutputCannotSeek& f) const {
      const std::string name = Named(f.path, audience);
      switch (f.why) {
        case OutputCannotSeek::Terminal:
          return name + " is a terminal, which shows text: a WAV file goes into a file or a pipe";
        case OutputCannotSeek::RateLast:
          return name + " cannot take this WAV file: the rate that the first column tells is known only after "
                        "the last line, and a pipe or FIFO cannot go back to the header; give a file name or a rate";
        case OutputCannotSeek::NoWayBack: break;
      }
      return name +
             " cannot take a WAV file: its header is completed last, at its start, and standard output, a pipe, "
             "FIFO, terminal or socket cannot go back there; give a file name";
    }
    std::string operator()(const RateNotTold& f) const { return ExplainRate(f, audience); }
    std::string operator()(const Interrupted& f) const { return ExplainInterruption(f, audience); }
    std::string operator()(const RefusedTable& f) const { return ExplainTable(f, audience); }
  };
  return std::visit(Words{audience}, failure);
}

namespace {

// "the third", or "value 11" past the tenth.
std::string Ordinal(int n) {
  static const char* const words[] = {"first", "second", "third", "fourth", "fifth",
                                      "sixth", "seventh", "eighth", "ninth", "tenth"};
  // Counted from 1. The test keeps the index within the ten words.
  return n >= 1 && n <= 10 ? std::string("the ") + words[n - 1] : "value " + std::to_string(n);
}

// `bits` must lie within 1 to 63: with 0 the shift below would be by 64, which is undefined, and
// with 64 `half` would no longer be a positive int64_t.
std::string WrapWarning(const Wraps& wraps) {
  // What the low `bits` bits keep, as two's complement.
  const int shift = 64 - wraps.bits;
  // For 40000 at 16 bits the shift is 48: to the left it drops the high bits, and back to the
  // right it spreads bit 15 as the sign, which gives 40000 - 65536 = -25536. The left shift is
  // done unsigned so that bits pushed out do no harm; the right one must be signed to carry the
  // sign.
  const int64_t kept = static_cast<int64_t>(static_cast<uint64_t>(wraps.first) << shift) >> shift;
  const int64_t half = int64_t{1} << (wraps.bits - 1);
  const std::string range = std::to_string(-half) + ".." + std::to_string(half - 1);
  const std::string first = std::to_string(wraps.first) + " on line " + std::to_string(wraps.first_line);
  const std::string became = "became " + std::to_string(kept);
  if (wraps.count == 1) return "a value lay outside " + range + " and wrapped around: " + first + " " + became;
  return std::to_string(wraps.count) + " values lay outside " + range + " and wrapped around; the first, " + first +
         ", " + became;
}

std::string ClipWarning(const Wraps& clips) {
  const int64_t half = int64_t{1} << (clips.bits - 1);
  const std::string range = std::to_string(-half) + ".." + std::to_string(half - 1);
  const std::string first = std::to_string(clips.first) + " on line " + std::to_string(clips.first_line);
  // The value is known to lie outside the range, so its sign alone tells which end it went to: at
  // 16 bits 40000 became 32767 and -40000 became -32768.
  const std::string became = "became " + std::to_string(clips.first < 0 ? -half : half - 1);
  if (clips.count == 1) return "a value lay outside " + range + " and was clipped: " + first + " " + became;
  return std::to_string(clips.count) + " values lay outside " + range + " and were clipped to its ends; the first, " +
         first + ", " + became;
}

std::string LineOneWarning(const LineOneValues& line, Audience audience) {
  // `used` counts from the start of the line and includes a first column set aside, so used + 1 is
  // the place of the first ignored value. With 5 values and 3 unused the text says "the third to
  // the fifth are ignored". Warnings calls this only when something is unused.
  const int used = line.values - line.Unused();
  const int unused = line.Unused();
  std::string said = "line 1 has " + std::to_string(line.values) + " values; ";
  if (line.first_column_set_aside) said += "the first is set aside and ";
  said += unused == 1 ? Ordinal(used + 1) + " is ignored" : Ordinal(used + 1) + " to " + Ordinal(line.values) + " are ignored";
  // The question makes sense only while the first column is still read as values; a time column
  // there would push a wanted value past the end.
  if (!line.first_column_set_aside && audience == Audience::Terminal) {
    said += "; is the first a time column? try --ignore-first-column";
  }
  return said;
}

// The way to set the first column aside, in each front end's words.
std::string SetFirstColumnAside(Audience audience) {
  return audience == Audience::Terminal ? "try --ignore-first-column"
                                        : "tick \"Ignore first column of text file\"";
}

std::string TimeLikeWarning(const TimeLikeColumn& column, Audience audience) {
  return "the first column looks like times (" + Printable(column.first) + ", " + Printable(column.second) +
         ", ...); is it a time column? " + SetFirstColumnAside(audience);
}

std::string UnitScaleWarning(Audience audience) {
  return std::string("every value lies within -1..1, as on the \u00b11 scale of sox or Audacity; they round to -1, 0 or 1 "
                     "here; ") +
         (audience == Audience::Terminal ? "try --scale 32768" : "tolvane-cli float-to-wav --scale 32768 reads them at 16 bits");
}

const char* OrdinalSuffix(int n) {
  // 11, 12 and 13 are tested on the last two digits before the last digit is looked at: 11th and
  // 112th, but 21st and 102nd.
  if (n % 100 >= 11 && n % 100 <= 13) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::string LineCountWarning(const LineCounts& lines, int line_one_values) {
  const auto values = [](int n) { return std::to_string(n) + (n == 1 ? " value" : " values"); };
  std::string said = "line " + std::to_string(lines.first_line) + " has " + values(lines.first_values) +
                     " where line 1 has " + std::to_string(line_one_values) + "; ";
  // A short line and a long one have different effects. After a short one the frames no longer
  // begin where lines begin, hence "from there on"; a long one loses its own surplus, as in "the
  // values past the 2nd are skipped".
  said += lines.first_values < line_one_values
              ? "from there on each frame takes its values across the line end"
              : "the values past the " + std::to_string(line_one_values) + OrdinalSuffix(line_one_values) +
                    " are skipped";
  // A count of 1 is the line just named, so the bracket appears only when there are more.
  if (lines.count > 1) said += " (" + std::to_string(lines.count) + " lines like it)";
  return said;
}

std::string FallWarning(const FirstColumnFall& fall) {
  // Shortest and not Number, since two times that differ beyond the 15th digit would otherwise be
  // printed alike and the fall would look like no fall.
  return "the first column set aside does not rise (line " + std::to_string(fall.line) + ": " + Shortest(fall.value) +
         " after " + Shortest(fall.before) + "); is it a time column?";
}

}  // namespace

// Tells how a table was read, where TableMetWords explains a text that was not read as one. A
// typical answer is "read as a table: ';'-separated, decimal comma, 1 header row passed over, 2
// channels".
std::string TableFormWords(const TableForm& form) {
  std::vector<std::string> parts;
  // Used for the two UTF-16 codings only; the UTF-8 form is named just where it has a mark.
  const char* const unmarked = form.utf16_marked ? "" : " without a byte-order mark";
  if (form.coding == TextCoding::Utf16Le) parts.push_back(std::string("UTF-16 LE") + unmarked);
  if (form.coding == TextCoding::Utf16Be) parts.push_back(std::string("UTF-16 BE") + unmarked);
  if (form.coding == TextCoding::Utf8Mark) parts.push_back("UTF-8 with a byte-order mark");
  if (form.sox) {
    std::string sox = "sox's .dat";
    if (form.rate > 0) sox += " at " + std::to_string(form.rate) + " Hz";
    if (form.time_dropped) sox += ", its time column set aside";
    parts.push_back(sox);
  }
  switch (form.separator) {
    case TableSeparator::Comma: parts.push_back("','-separated"); break;
    case TableSeparator::Semicolon: parts.push_back("';'-separated"); break;
    case TableSeparator::Tab: parts.push_back("tab-separated"); break;
    default: parts.push_back("blank-separated"); break;
  }
  if (form.decimal_comma) parts.push_back("decimal comma");
  if (form.quoted) parts.push_back("quoted values");
  if (form.header_rows > 0) parts.push_back(Count(form.header_rows, "header row", "header rows") + " passed over");
  if (form.comment_lines > 0) parts.push_back(Count(form.comment_lines, "comment line", "comment lines") + " passed over");
  if (form.scale != 1) parts.push_back("values x" + Number(form.scale));
  // Added without a condition, as the separator is, so the list after the colon is never empty.
  parts.push_back(Count(static_cast<uint64_t>(form.channels), "channel", "channels"));
  std::string said = "read as a table:";
  for (size_t i = 0; i < parts.size(); ++i) said += (i == 0 ? " " : ", ") + parts[i];
  return said;
}

std::string Told(const RunNotes& notes, Audience audience) {
  // A rate of 0 means that the text told none, and the other fields are then not looked at.
  if (notes.told.rate == 0) return "";
  return "rate " + std::to_string(notes.told.rate) + " Hz, told by the first column of " +
         Named(notes.told.path, audience) +
         " (" + std::to_string(notes.told.lines) + " lines from line " + std::to_string(notes.told.first_line) + ")";
}

// The order here is the order in which the user reads the warnings. Each condition is also what
// its helper relies on: WrapWarning and ClipWarning describe a first value, which exists only with
// a count above 0.
std::vector<std::string> Warnings(const RunNotes& notes, Audience audience) {
  std::vector<std::string> said;
  if (notes.time_like.noticed) said.push_back(TimeLikeWarning(notes.time_like, audience));
  if (notes.first_column_fall.noticed) said.push_back(FallWarning(notes.first_column_fall));
  if (notes.unit_scale.Noticed()) said.push_back(UnitScaleWarning(audience));
  if (notes.line_counts.count > 0) said.push_back(LineCountWarning(notes.line_counts, notes.line_one.values));
  if (notes.line_one.Unused() > 0) said.push_back(LineOneWarning(notes.line_one, audience));
  if (notes.wraps.count > 0) said.push_back(WrapWarning(notes.wraps));
  if (notes.clips.count > 0) said.push_back(ClipWarning(notes.clips));
  return said;
}

std::string Printable(const std::string& bytes) {
  std::string text;
  // Taken as unsigned char because a byte from 0x80 up would be negative in a signed char and
  // print as FFFFFF80 instead of 80. UTF-8 letters are escaped byte by byte, two bytes as
  // \xC3\xA9. A backslash passes unchanged, so the result is for showing and cannot be turned back
  // into the bytes.
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      // An escape is four characters and the closing zero.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

std::string ShellWord(const std::string& path) {
  // An empty path must be quoted as '', or the word would vanish from the command and the next one
  // take its place.
  bool plain = !path.empty();
  for (unsigned char c : path) {
    // The characters listed stand for themselves in a POSIX shell; any other, such as a space or
    // "$", has the whole path quoted. A leading '-' passes as plain, since quotes would not stop a
    // program from taking it as an option; TableCommand puts "--" before such paths.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("_./+-:,=@%").find(static_cast<char>(c)) != std::string_view::npos;
    plain = plain && ok;
  }
  if (plain) return path;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the path closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace engine
