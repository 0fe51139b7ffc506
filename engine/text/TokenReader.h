// The plain path of the text modes: a sample text's numbers read token by
// token from the file it is given, each short form taken where it lies
// (ShortForms.h) and every other token through the grammar (NumberGrammar.h),
// carried across refills. Every faster tier falls back to it and is proved
// equal to it: FrameReader by FrameReadAtOnceEndsAsReadByTokens, FrameWorkers
// by FramesFoundAreWhatReadingGives (tests/engine/sample_text_reader_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/ColumnRate.h"
#include "engine/Failure.h"
#include "engine/RunNotes.h"
#include "engine/text/Lexis.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace engine {

// What every frame of a run is made of, fixed by line 1 and the mode.
struct FrameForm {
  int channels = 1;                     // values after the first column: 1 or 2 (--native: up to 32)
  bool first_column_set_aside = false;  // a first column comes before them and is no sample
  bool integers = true;                 // "ascii (integer) to wav"; else reals, rounded
  bool time_kept = false;               // the first column's value is wanted: a rate told by it
  int line_values = 1;                  // the values of line 1, which every line should have
  double scale = 1;                     // each real is multiplied by it before it is rounded
  bool clip = false;                    // values outside the width's range become its nearest end
  // Of those, the ones after the channels', skipped on every line.
  int ExtraValues() const {
    const int used = channels + (first_column_set_aside ? 1 : 0);
    return line_values > used ? line_values - used : 0;
  }
  // The samples' width (tolvane-cli --native --bits): 16 and 8 take values on
  // the 16-bit scale, 24 and 32 at their own resolution; with `floats`, 32 or
  // 64 and each real rounded from its digits to a float of that width.
  int bits = 16;
  bool floats = false;

  // The window's forms, which the faster tiers read; any other is read by tokens.
  bool Short() const { return channels <= 2 && bits == 16 && !floats; }
  // Whether `value`, an integer read or a real rounded, is kept otherwise
  // than it is: outside the width's range (on the 16-bit scale, 8 and 16 bits).
  bool Wraps(int64_t value) const {
    if (floats) return false;
    if (bits <= 16) return Wraps::Outside(static_cast<int32_t>(value));
    const int64_t half = int64_t{1} << (bits - 1);
    return value < -half || value >= half;
  }
  // The nearest end of the width's range to `value`, which Wraps.
  int64_t Clipped(int64_t value) const {
    const int64_t half = int64_t{1} << ((bits < 16 ? 16 : bits) - 1);
    return value < 0 ? -half : half - 1;
  }
};

// How a value of a form is read, and what of it a sample keeps.
enum class ValueKind : uint8_t { Integer, Real, Float32, Float64 };
inline ValueKind KindOf(const FrameForm& form) {
  if (form.floats) return form.bits == 32 ? ValueKind::Float32 : ValueKind::Float64;
  return form.integers ? ValueKind::Integer : ValueKind::Real;
}

// What a run notes of its frames as they are read: the values that wrap, the
// lines whose count of values differs from line 1's, the times of a rate told
// by the first column (when it has one). While `probing`, the first frames
// also show the first column's shape and, with `unit_scale` open, whether
// the reals lie on a +-1 scale.
struct FrameNotes {
  Wraps wraps;
  Wraps clips;
  LineCounts line_counts;
  ColumnRate* rate = nullptr;
  bool probing = false;
  bool unit_scale_open = false;
  UnitScale unit_scale;
  TimeLikeColumn time_like;
  FirstColumnFall first_column_fall;
  // Of the probe: frames read, the first column's values so far.
  static constexpr int ShapeFrames = 8;  // the first column's shape is judged from these
  int probed = 0;
  double first_values[ShapeFrames] = {};
  double last_first_column = 0;
};

// A frame that could not be read: the token that failed, and the failure
// taken from the pending record.
struct TokenFailure {
  bool first_column = false;
  rtl::IoFailure io;
};

// Consumes the line end that begins at the read position of `file`: an LF, a
// CR, and the LF after a CR, which may lie in the next buffer.
inline void ConsumeLineEnd(rtl::TextFile& file) {
  const bool cr = file.Peek() == '\r';
  file.Advance();
  if (cr && file.Peek() == '\n') file.Advance();
}

class TokenReader {
 public:
  explicit TokenReader(rtl::TextFile& file) : file_(file) {}

  // The next number; crosses line ends. The data ends at the end of the file
  // or at a character 26. A token is the whole run of characters above 32,
  // however long. A token that does not convert sets 106, is noted (see
  // TakeBadValue) and leaves the position just after it (the value returned
  // is then unused); the end of the data gives 0, no error. A real beyond the
  // largest double does not convert; a real of more digits than the extended
  // range holds is taken by its leading digits.
  int32_t ReadInteger();
  double ReadReal();
  // A real value as the floating-point mode's sample value: rounded to
  // nearest, ties to even. Sets 106 and notes it when the rounded magnitude
  // is 2^63 or more.
  int32_t RoundToSample(double value) { return static_cast<int32_t>(RoundToWhole(value)); }
  // The same, the whole rounded integer.
  int64_t RoundToWhole(double value);
  // The same for `value` times `scale`, the product in extended precision.
  int32_t RoundScaledToSample(double value, double scale) {
    return static_cast<int32_t>(RoundScaledToWhole(value, scale));
  }
  int64_t RoundScaledToWhole(double value, double scale);
  // The next real as an IEEE float sample of `bits` bits, 32 or 64: its bit
  // pattern, the value rounded from the token's own digits (FloatScan).
  int64_t ReadFloatBits(int bits);
  // The discarded first column: the same outcome as ReadReal (the position
  // after the token, or 106 when it does not convert), but where checking the
  // token decides that, its value is not computed.
  void SkipFirstColumn();
  // Through the next line end; at the end of the data it stops there.
  void SkipToNextLine();
  // Skips the separators that follow; true when the data ends there (nothing
  // left, or a character 26 next, which stays unread).
  bool AtEndOfText();

  // The plain path of a frame: the first column if it is set aside (its value
  // noted for the rate when kept), each channel's value, then through the
  // line end, the pending error examined after the first column, after the
  // first value of two, and at the end. Values that wrap are noted with their
  // line, and so is each line the frame ends whose count of values is not
  // line 1's. The failure of the token that failed, if one did.
  std::optional<TokenFailure> ReadFrameByTokens(const FrameForm& form, int64_t* values, FrameNotes& notes);
  // The same for the window's forms (FrameForm::Short), each value's low 32 bits.
  std::optional<TokenFailure> ReadFrameByTokens(const FrameForm& form, int32_t* values, FrameNotes& notes);

  // The value noted last as not converting, with the characters consumed
  // through it and its line; its path and column are the caller's to fill.
  BadValue TakeBadValue();

  rtl::TextFile& File() const { return file_; }

 private:
  template <typename Scan, typename Value>
  Value ReadToken();
  // The next token by `shortcut` (ShortForms.h) where that takes it as the
  // buffer holds it, else by ReadToken from the same position.
  template <typename Scan, typename Value, typename Shortcut>
  Value ReadTokenBy(Shortcut shortcut);
  // The next real as the nearest `Float`, by ShortFloat where it can.
  template <typename Float>
  Float ReadFloat();
  // Counting the values of each line a frame reads from: passes the
  // separators before its next token, and true when that token is on a line
  // after the one of `on_line` values, which it then ends.
  bool PassToToken(const FrameForm& form, int& on_line, FrameNotes& notes);
  // Through the line end, counting the values skipped on the way, and ends
  // that line.
  void SkipRestOfLine(const FrameForm& form, int on_line, FrameNotes& notes);
  void EndLine(const FrameForm& form, int on_line, FrameNotes& notes);
  // The first column's value in the first frames, for its shape.
  void ProbeFirstColumn(double value, bool set_aside, const unsigned char* written, size_t length,
                        FrameNotes& notes);
  void NoteBadToken(const unsigned char* head, size_t kept, uint64_t length, Verdict verdict);
  void NoteTooLarge(double value);

  rtl::TextFile& file_;
  BadValue noted_;
  // Of the last real read by the grammar's scan, which a refill may have cut:
  // the unit of its last written digit.
  double unit_of_long_real_ = 0;
};

// The system's own routines on ConverterState.SampleTextFile, each one call of
// the one TokenReader kept for it.
int32_t ReadIntegerField();
double ReadRealField();
void SkipFirstColumnField();
void SkipToNextLine();
bool AtEndOfText();
int32_t RoundRealToInt32(double value);
BadValue TakeBadValue();

}  // namespace engine
