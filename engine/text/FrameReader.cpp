#include "engine/text/FrameReader.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/RunNotes.h"
#include "engine/text/Lexis.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/ShortForms.h"
#include "engine/text/Swar.h"
#include "rtl/IoError.h"

namespace engine {
namespace {

// --- The frame as the common writers make it, checked for the whole of its
// values at once from the marks of 16 characters (CharacterClasses).

// Past the line end `at` characters after `s` as the common writers end a
// line, an LF or a CR LF; nullptr for anything else (a CR alone is left to the
// short forms). The offset stays apart from the base, as the frames count it:
// added first, it cost the 24-bit search an instruction a frame.
[[gnu::always_inline]] inline const unsigned char* PastCommonLineEnd(const unsigned char* s, int at = 0) {
  if (s[at] == '\n') return s + at + 1;
  if (s[at] == '\r' && s[at + 1] == '\n') return s + at + 2;
  return nullptr;
}

// The characters it reads from its start: those of the frame and some after it.
constexpr ptrdiff_t CommonFrameReach = 40;

// The values of a frame as the common writers put them: each an optional minus
// and 1 to 5 digits, one blank or tab before each but the first (and before
// the first too when `AfterSeparator`, `s` then at that separator), an LF or a
// CR LF right after the last. Their end, after it, and the values; nullptr for
// any other line. What it takes, the short forms take alike: a separator
// followed by another character 0..32 leaves no digit where a value must begin.
template <int Channels, bool AfterSeparator>
[[gnu::always_inline]] inline const unsigned char* CommonValues(const unsigned char* s, int32_t* values) {
  const CharacterClasses marks(s);
  int at = 0;
  uint64_t digits[2] = {0, 0};
  uint32_t negative[2] = {0, 0};
  for (int channel = 0; channel < Channels; ++channel) {
    if (AfterSeparator || channel > 0) {
      if ((marks.blanks >> at & 1) == 0) return nullptr;
      ++at;
    }
    negative[channel] = marks.minus >> at & 1;
    const int first = at + static_cast<int>(negative[channel]);
    const int length = std::countr_zero(~marks.digits >> first);
    if (static_cast<unsigned>(length - 1) > 4) return nullptr;
    at = first + length;
    digits[channel] = AlignedDigits(Load8(s + first), length);
  }
  uint32_t magnitudes[2];
  TwoDigitsValues(digits[0], digits[1], magnitudes);
  for (int channel = 0; channel < Channels; ++channel) {
    values[channel] = static_cast<int32_t>((magnitudes[channel] ^ -negative[channel]) + negative[channel]);
    if (Wraps::Outside(values[channel])) return nullptr;
  }
  // The line end, LF or CR LF; a CR alone is left to the short forms.
  if (marks.line_feeds >> at & 1) return s + at + 1;
  if (s[at] == '\r' && s[at + 1] == '\n') return s + at + 2;
  return nullptr;
}

// The characters that must remain for the common frame to be looked for. It
// ends its line after the channels, so on a line 1 of more values it is a line
// whose count the tokens note: there it is held to a reach no buffer has.
// Chosen once a run, so that each frame makes the one comparison.
constexpr ptrdiff_t CommonReachFor(int extra) { return extra == 0 ? CommonFrameReach : PTRDIFF_MAX; }

// The common frame from its first token `s`, CommonFrameReach characters being
// readable there; nullptr for any other, which the short forms take instead.
template <int Channels, bool FirstColumn, bool KeepsTime>
[[gnu::always_inline]] inline const unsigned char* CommonFrame(const unsigned char* s, int32_t* values, double& time) {
  if constexpr (FirstColumn) {
    const int length = WrittenTimeFieldLength(s);
    if (length == 0) return nullptr;
    const unsigned char* const stop = CommonValues<Channels, true>(s + length, values);
    if constexpr (KeepsTime) {
      if (stop != nullptr) time = WrittenTimeFieldValue(s, length);
    }
    return stop;
  }
  return CommonValues<Channels, false>(s, values);
}

// Through the line end as SkipToNextLine goes from `s`, after a frame's last
// value, past the `extra` values line 1 also has: it and the character after
// a CR must be in the buffer. Most often an LF or a CR LF follows the last
// value.
[[gnu::always_inline]] inline const unsigned char* ThroughLineEnd(const unsigned char* s, const unsigned char* end,
                                                                int extra) {
  if (extra == 0 && end - s >= 2) [[likely]] {
    if (const unsigned char* const past = PastCommonLineEnd(s)) return past;
  }
  s = PassExtraValues(s, end, extra);
  if (s == nullptr || end - s < 2) return nullptr;
  return s + LineEndLength(s);
}

// A frame of short forms other than the common one, token by token, from its
// first token: see FrameFrom.
template <int Channels, bool FirstColumn, bool Integers, bool KeepsTime>
[[gnu::always_inline]] inline const unsigned char* ShortFormsFrame(const unsigned char* s, const unsigned char* end,
                                                                 int extra, int32_t* values, double& time) {
  if constexpr (FirstColumn) {
    s = KeepsTime ? ShortTime(s, end, time) : ShortFirstColumn(s, end);
    if (s == nullptr) return nullptr;
  }
  for (int channel = 0; channel < Channels; ++channel) {
    if (FirstColumn || channel > 0) s = SkipSeparatorsAfterToken(s, end);
    if constexpr (Integers) {
      s = ShortInteger(s, end, values[channel]);
      if (s == nullptr) return nullptr;
    } else {
      double real = 0;
      s = ShortReal(s, end, real);
      if (s == nullptr) return nullptr;
      values[channel] = RoundedLow32(real);  // below 10^7: it always converts
    }
    if (Wraps::Outside(values[channel])) return nullptr;  // noted with its line by the tokens
  }
  return ThroughLineEnd(s, end, extra);
}

// Out of the workers' search loop, which then keeps what the common frame
// needs in registers.
template <int Channels, bool FirstColumn, bool Integers, bool KeepsTime>
[[gnu::noinline]] const unsigned char* ShortFormsFrameOutOfLine(const unsigned char* s, const unsigned char* end,
                                                                int extra, int32_t* values, double& time) {
  return ShortFormsFrame<Channels, FirstColumn, Integers, KeepsTime>(s, end, extra, values, time);
}

// A frame whose tokens all have short forms, its line end and the character
// after it lying before `end`, from its first token `s`: its end, after the
// line end, and its values; nullptr for any other frame (`values` may then be
// changed). The common frame where `common_reach` (CommonReachFor) characters
// remain, else the short forms, which `FormsOutOfLine` reads out of line.
template <int Channels, bool FirstColumn, bool Integers, bool KeepsTime, bool FormsOutOfLine = false>
[[gnu::always_inline]] inline const unsigned char* FrameFrom(const unsigned char* s, const unsigned char* end,
                                                           int extra, ptrdiff_t common_reach, int32_t* values,
                                                           double& time) {
  if (end - s >= common_reach) [[likely]] {
    if (const unsigned char* stop = CommonFrame<Channels, FirstColumn, KeepsTime>(s, values, time)) return stop;
  }
  if constexpr (FormsOutOfLine) {
    int32_t other[2] = {0, 0};  // apart, so that `values` need not live in memory
    double other_time = 0;
    const unsigned char* const stop =
        ShortFormsFrameOutOfLine<Channels, FirstColumn, Integers, KeepsTime>(s, end, extra, other, other_time);
    values[0] = other[0];
    values[1] = other[1];
    time = other_time;
    return stop;
  }
  return ShortFormsFrame<Channels, FirstColumn, Integers, KeepsTime>(s, end, extra, values, time);
}

// --- The forms the window does not read: any width and channel count, each
// value by its token shortcut.

// A value of `form` at `s` as ReadFrameByTokens reads it: its end, or nullptr
// for a token that no shortcut takes or a value that wraps (noted with its
// line by the tokens).
template <ValueKind Kind>
[[gnu::always_inline]] inline const unsigned char* WideValue(const unsigned char* s, const unsigned char* end,
                                                           const FrameForm& form, int64_t& value) {
  if constexpr (Kind == ValueKind::Float32) {
    float real = 0;
    s = ShortFloat(s, end, real);
    value = std::bit_cast<uint32_t>(real);
    return s;
  } else if constexpr (Kind == ValueKind::Float64) {
    double real = 0;
    s = ShortFloat(s, end, real);
    value = static_cast<int64_t>(std::bit_cast<uint64_t>(real));
    return s;
  } else if constexpr (Kind == ValueKind::Integer) {
    int32_t integer = 0;
    const unsigned char* const stop = IntegerShortcut(s, end, integer);
    value = integer;
    return stop == nullptr || form.Wraps(value) ? nullptr : stop;
  } else {
    double real = 0;
    const unsigned char* const stop = RealShortcut(s, end, real);
    if (stop == nullptr || !(std::fabs(real) < RoundingLimit)) return nullptr;  // the tokens tell why
    value = RoundedWhole(real);
    // On the 16-bit scale a value is its low 32 bits, as the window keeps it.
    if (form.bits <= 16) value = static_cast<int32_t>(value);
    return form.Wraps(value) ? nullptr : stop;
  }
}

// The characters the common wide frame reads from its start: its time field
// (at most 24) and 32 more.
constexpr ptrdiff_t CommonWideFrameReach = 64;

// The marks of the 32 characters at `s` that the common wide frame takes its
// values from (CharacterClasses).
struct WideFrameMarks {
  uint32_t digits;
  uint32_t minus;
  uint32_t blanks;

  [[gnu::always_inline]] explicit WideFrameMarks(const unsigned char* s) {
    const CharacterClasses low(s);
    const CharacterClasses high(s + 16);
    digits = low.digits | high.digits << 16;
    minus = low.minus | high.minus << 16;
    blanks = low.blanks | high.blanks << 16;
  }
};

// Two integers of the common wide frame of which one has 9 or 10 digits, as
// wav-to-ascii --native writes those of 32 bits: as CommonWideValues, the
// last 8 digits of each going with the other channel's, the first one or two
// as MediumInteger takes them, within the 32 bits the grammar holds. Out of
// line, so that the search for frames of 24 bits keeps its registers.
template <bool AfterSeparator>
[[gnu::noinline]] const unsigned char* CommonLongValues(const unsigned char* s, const FrameForm& form,
                                                        int64_t* values) {
  const WideFrameMarks marks(s);
  int at = 0;
  uint64_t digits[2] = {0, 0};
  uint32_t leading[2] = {0, 0};  // the digits before the last 8
  uint32_t negative[2] = {0, 0};
  for (int channel = 0; channel < 2; ++channel) {
    if (AfterSeparator || channel > 0) {
      if ((marks.blanks >> at & 1) == 0) return nullptr;
      ++at;
    }
    negative[channel] = marks.minus >> at & 1;
    const int first = at + static_cast<int>(negative[channel]);
    const int length = std::countr_zero(~marks.digits >> first);
    if (static_cast<unsigned>(length - 1) > 9) return nullptr;
    at = first + length;
    const int lead = length > 8 ? length - 8 : 0;
    if (lead != 0) leading[channel] = lead == 1 ? s[first] - '0' : (s[first] - '0') * 10 + (s[first + 1] - '0');
    digits[channel] = AlignedDigits(Load8(s + first + lead), length - lead);
  }
  uint32_t magnitudes[2];
  TwoDigitsValues(digits[0], digits[1], magnitudes);
  for (int channel = 0; channel < 2; ++channel) {
    const uint64_t magnitude = uint64_t{leading[channel]} * 100000000 + magnitudes[channel];
    if (magnitude > 2147483647u + negative[channel]) return nullptr;  // the grammar tells why
    values[channel] = negative[channel] != 0 ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (form.Wraps(values[channel])) return nullptr;
  }
  return PastCommonLineEnd(s, at);
}

// Two integers of the common wide frame, as wav-to-ascii --native writes
// those of 24 bits: as CommonValues takes values of up to 5 digits, values of
// up to 8 from the marks of 32 characters, none that wraps; those of 9 or 10
// digits, of 32 bits, as CommonLongValues takes them.
template <bool AfterSeparator>
[[gnu::always_inline]] inline const unsigned char* CommonWideValues(const unsigned char* s, const FrameForm& form,
                                                                  int64_t* values) {
  const WideFrameMarks marks(s);
  int at = 0;
  uint64_t digits[2] = {0, 0};
  uint32_t negative[2] = {0, 0};
  for (int channel = 0; channel < 2; ++channel) {
    if (AfterSeparator || channel > 0) {
      if ((marks.blanks >> at & 1) == 0) return nullptr;
      ++at;
    }
    negative[channel] = marks.minus >> at & 1;
    const int first = at + static_cast<int>(negative[channel]);
    const int length = std::countr_zero(~marks.digits >> first);
    if (static_cast<unsigned>(length - 1) > 7) {
      return length == 9 || length == 10 ? CommonLongValues<AfterSeparator>(s, form, values) : nullptr;
    }
    at = first + length;
    digits[channel] = AlignedDigits(Load8(s + first), length);
  }
  uint32_t magnitudes[2];
  TwoDigitsValues(digits[0], digits[1], magnitudes);
  for (int channel = 0; channel < 2; ++channel) {
    values[channel] = static_cast<int32_t>((magnitudes[channel] ^ -negative[channel]) + negative[channel]);
    if (form.Wraps(values[channel])) return nullptr;
  }
  return PastCommonLineEnd(s, at);
}

// The characters the common float frame reads from its start: its time
// field (at most 24), the marks of 48 more, and 8 past the last of those
// that its values may hold.
constexpr ptrdiff_t CommonFloatFrameReach = 80;

// The characters that must remain for the common frame of a form the window
// does not read to be looked for: only integers and floats of two channels on
// lines of no more values have one. Chosen once a run, as CommonReachFor.
constexpr ptrdiff_t WideCommonReachFor(ValueKind kind, int channels, int extra) {
  if (channels != 2 || extra != 0 || kind == ValueKind::Real) return PTRDIFF_MAX;
  return kind == ValueKind::Integer ? CommonWideFrameReach : CommonFloatFrameReach;
}

// Two floats of the common float frame, as to_chars writes the shortest
// forms of most samples: each an optional minus, digits, a point and digits,
// 19 digits at most, a blank or tab before each and the line end after, from
// the marks of 48 characters. Of that form ScanShortDecimal gives the same
// ShortDecimal, and the value is NearestFloat's, as ShortFloat's is; nullptr
// for any other, or where NearestFloat leaves the value to the grammar.
template <typename Float, bool AfterSeparator>
[[gnu::always_inline]] inline const unsigned char* CommonFloatValues(const unsigned char* s, int64_t* values) {
  const CharacterClasses low(s);
  const CharacterClasses middle(s + 16);
  const CharacterClasses high(s + 32);
  const uint64_t digit_marks = low.digits | uint64_t{middle.digits} << 16 | uint64_t{high.digits} << 32;
  const uint64_t minus = low.minus | uint64_t{middle.minus} << 16 | uint64_t{high.minus} << 32;
  const uint64_t blanks = low.blanks | uint64_t{middle.blanks} << 16 | uint64_t{high.blanks} << 32;
  int at = 0;
  for (int channel = 0; channel < 2; ++channel) {
    if (AfterSeparator || channel > 0) {
      if ((blanks >> at & 1) == 0) return nullptr;
      ++at;
    }
    ShortDecimal read;
    read.negative = (minus >> at & 1) != 0;
    const int first = at + static_cast<int>(read.negative);
    // Past the 48 marks none is a digit, so a run cut there ends at no point
    // or line end.
    const int whole = std::countr_zero(~digit_marks >> first);
    const int point = first + whole;
    if (whole == 0 || s[point] != '.') return nullptr;
    const int fraction = std::countr_zero(~digit_marks >> (point + 1));
    if (fraction == 0 || whole + fraction > 19) return nullptr;
    at = point + 1 + fraction;
    read.digits = JoinedDigitsValue(s + first, whole, whole + fraction);
    read.exponent = -fraction;
    Float value = 0;
    if (!NearestFloat(read, value)) return nullptr;
    if constexpr (sizeof(Float) == sizeof(float)) {
      values[channel] = std::bit_cast<uint32_t>(value);
    } else {
      values[channel] = static_cast<int64_t>(std::bit_cast<uint64_t>(value));
    }
  }
  return PastCommonLineEnd(s, at);
}

// A frame of a form the window does not read, from its first token `s`, all
// of it and the character after its line end lying before `end`: its end,
// after the line end, and its values; nullptr for any other (`values` may
// then be changed). The common frame where `common_reach`
// (WideCommonReachFor) characters remain, else the token shortcuts.
template <ValueKind Kind, bool FirstColumn, bool KeepsTime>
[[gnu::always_inline]] inline const unsigned char* WideFrameFrom(const unsigned char* s, const unsigned char* end,
                                                               const FrameForm& form, int extra,
                                                               ptrdiff_t common_reach, int64_t* values,
                                                               double& time) {
  if constexpr (Kind == ValueKind::Integer) {
    // The common frame of two channels first, as the window's is.
    if (end - s >= common_reach) [[likely]] {
      const int length = FirstColumn ? WrittenTimeFieldLength(s) : 0;
      if (!FirstColumn || length != 0) {
        if (const unsigned char* stop = CommonWideValues<FirstColumn>(s + length, form, values)) {
          if constexpr (KeepsTime) time = WrittenTimeFieldValue(s, length);
          return stop;
        }
      }
    }
  }
  if constexpr (Kind == ValueKind::Float32 || Kind == ValueKind::Float64) {
    using Float = std::conditional_t<Kind == ValueKind::Float32, float, double>;
    if (end - s >= common_reach) [[likely]] {
      const int length = FirstColumn ? WrittenTimeFieldLength(s) : 0;
      if (!FirstColumn || length != 0) {
        if (const unsigned char* stop = CommonFloatValues<Float, FirstColumn>(s + length, values)) {
          if constexpr (KeepsTime) time = WrittenTimeFieldValue(s, length);
          return stop;
        }
      }
    }
  }
  if constexpr (FirstColumn) {
    s = KeepsTime ? ShortTime(s, end, time) : ShortFirstColumn(s, end);
    if (s == nullptr) return nullptr;
  }
  for (int channel = 0; channel < form.channels; ++channel) {
    if (FirstColumn || channel > 0) s = SkipSeparatorsAfterToken(s, end);
    s = WideValue<Kind>(s, end, form, values[channel]);
    if (s == nullptr) return nullptr;
  }
  return ThroughLineEnd(s, end, extra);
}

// The frames of a piece of text of a form the window does not read; the same
// search as FindShortFrames.
template <ValueKind Kind, bool FirstColumn, bool KeepsTime>
void FindWideFrames(const unsigned char* text, size_t count, const FrameForm& form, FoundFrames& found) {
  found.frames.clear();
  found.values.clear();
  const int extra = form.ExtraValues();
  const ptrdiff_t common_reach = WideCommonReachFor(Kind, form.channels, extra);
  const auto channels = static_cast<size_t>(form.channels);
  const unsigned char* const end = text + count;
  const unsigned char* p = text;
  bool follows = false;
  for (;;) {
    const unsigned char* s = SkipSeparatorsInBuffer(p, end);
    if (s == end || *s == EndOfDataChar) return;
    const size_t at = found.values.size();
    found.values.resize(at + channels);
    double time = 0;
    if (const unsigned char* stop =
            WideFrameFrom<Kind, FirstColumn, KeepsTime>(s, end, form, extra, common_reach, found.values.data() + at,
                                                        time)) {
      found.frames.push_back({static_cast<uint32_t>(s - text), static_cast<uint32_t>(stop - text), {0, 0}, follows,
                              time});
      p = stop;
      follows = true;
      continue;
    }
    found.values.resize(at);
    s = LineRestEnd(s, end);
    if (s == end || *s == EndOfDataChar) return;
    p = s + 1;
    follows = false;
  }
}

// The short frames of a piece of text; see ShortFrameFinderFor. From a frame
// read at once the search goes on after it; from anything else, after the next
// line end.
template <int Channels, bool FirstColumn, bool Integers, bool KeepsTime>
void FindShortFrames(const unsigned char* text, size_t count, const FrameForm& form, FoundFrames& found) {
  std::vector<ShortFrame>& frames = found.frames;
  const int extra = form.ExtraValues();
  const ptrdiff_t common_reach = CommonReachFor(extra);
  frames.clear();
  const unsigned char* const end = text + count;
  const unsigned char* p = text;
  bool follows = false;
  for (;;) {
    const unsigned char* s = SkipSeparatorsInBuffer(p, end);
    if (s == end || *s == EndOfDataChar) return;
    int32_t values[2] = {0, 0};
    double time = 0;
    if (const unsigned char* stop =
            FrameFrom<Channels, FirstColumn, Integers, KeepsTime, true>(s, end, extra, common_reach, values, time)) {
      // Within -32768..32767: no short frame has a value that wraps.
      frames.push_back({static_cast<uint32_t>(s - text), static_cast<uint32_t>(stop - text),
                        {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1])}, follows, time});
      p = stop;
      follows = true;
      continue;
    }
    // The next search starts after the line end's first character; an LF
    // after a CR is a separator.
    s = LineRestEnd(s, end);
    if (s == end || *s == EndOfDataChar) return;
    p = s + 1;
    follows = false;
  }
}

}  // namespace

template <int Channels, bool FirstColumn, bool Integers, bool KeepsTime>
const unsigned char* FrameReader::ReadFrameAtOnce(const unsigned char* start, const unsigned char* end,
                                                  int32_t* values, FrameReader& reader) {
  const unsigned char* const first = SkipSeparatorsInBuffer(start, end);
  double time = 0;
  const unsigned char* const stop =
      FrameFrom<Channels, FirstColumn, Integers, KeepsTime>(first, end, reader.extra_, reader.common_reach_, values,
                                                            time);
  if constexpr (KeepsTime) {
    reader.time_ = time;
    reader.time_at_ = reader.file_.Offset() + static_cast<size_t>(first - start);
  }
  return stop;
}

template <ValueKind Kind, bool FirstColumn, bool KeepsTime>
const unsigned char* FrameReader::ReadWideFrameAtOnce(const unsigned char* start, const unsigned char* end,
                                                      int64_t* values, FrameReader& reader) {
  const unsigned char* const first = SkipSeparatorsInBuffer(start, end);
  double time = 0;
  const unsigned char* const stop =
      WideFrameFrom<Kind, FirstColumn, KeepsTime>(first, end, reader.form_, reader.extra_, reader.wide_common_reach_,
                                                  values, time);
  if constexpr (KeepsTime) {
    reader.time_ = time;
    reader.time_at_ = reader.file_.Offset() + static_cast<size_t>(first - start);
  }
  return stop;
}

FrameReader::FrameReader(rtl::TextFile& file, const FrameForm& form)
    : file_(file),
      form_(form),
      read_(ReaderFor(form)),
      read_wide_(WideReaderFor(form)),
      extra_(form.ExtraValues()),
      common_reach_(CommonReachFor(extra_)),
      wide_common_reach_(WideCommonReachFor(KindOf(form), form.channels, extra_)) {}

// The instances, by channels, first column set aside, integers and time kept;
// a time is kept only of a first column.
#define TOLVANE_FRAME_FORMS(F)                                                                          \
  {{{{F<1, false, false, false>, F<1, false, false, false>}, {F<1, false, true, false>, F<1, false, true, false>}}, \
    {{F<1, true, false, false>, F<1, true, false, true>}, {F<1, true, true, false>, F<1, true, true, true>}}},     \
   {{{F<2, false, false, false>, F<2, false, false, false>}, {F<2, false, true, false>, F<2, false, true, false>}}, \
    {{F<2, true, false, false>, F<2, true, false, true>}, {F<2, true, true, false>, F<2, true, true, true>}}}}

FrameReader::ReadAtOnce FrameReader::ReaderFor(const FrameForm& form) {
  static constexpr ReadAtOnce Readers[2][2][2][2] = TOLVANE_FRAME_FORMS(ReadFrameAtOnce);
  return Readers[form.channels == 2][form.first_column_set_aside][form.integers][form.time_kept];
}

// The instances of the other forms, by the kind of value, first column set
// aside and time kept.
#define TOLVANE_WIDE_FORMS(F, Kind) {{F<Kind, false, false>, F<Kind, false, false>}, {F<Kind, true, false>, F<Kind, true, true>}}
#define TOLVANE_WIDE_KINDS(F)                                                                 \
  {TOLVANE_WIDE_FORMS(F, ValueKind::Integer), TOLVANE_WIDE_FORMS(F, ValueKind::Real),      \
   TOLVANE_WIDE_FORMS(F, ValueKind::Float32), TOLVANE_WIDE_FORMS(F, ValueKind::Float64)}

FrameReader::ReadWideAtOnce FrameReader::WideReaderFor(const FrameForm& form) {
  static constexpr ReadWideAtOnce Readers[4][2][2] = TOLVANE_WIDE_KINDS(ReadWideFrameAtOnce);
  return Readers[static_cast<int>(KindOf(form))][form.first_column_set_aside][form.time_kept];
}

ShortFrameFinder ShortFrameFinderFor(const FrameForm& form) {
  if (!form.Short()) {
    static constexpr ShortFrameFinder Finders[4][2][2] = TOLVANE_WIDE_KINDS(FindWideFrames);
    return Finders[static_cast<int>(KindOf(form))][form.first_column_set_aside][form.time_kept];
  }
  static constexpr ShortFrameFinder Finders[2][2][2][2] = TOLVANE_FRAME_FORMS(FindShortFrames);
  return Finders[form.channels == 2][form.first_column_set_aside][form.integers][form.time_kept];
}

#undef TOLVANE_WIDE_KINDS
#undef TOLVANE_WIDE_FORMS
#undef TOLVANE_FRAME_FORMS

}  // namespace engine
