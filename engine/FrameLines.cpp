#include "engine/FrameLines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/ConverterState.h"
#include "engine/DecimalDigits.h"
#include "engine/RunSettings.h"
#include "engine/ShortestReal.h"
#include "engine/WavBytes.h"

namespace engine {
namespace {

inline void Store(char* out, uint64_t word) { std::memcpy(out, &word, 8); }

// A tab, "-" for a negative value and the value's digits, from the lowest byte
// on, with the length of that text (at most 7) in the highest byte.
constexpr uint64_t ValueText(int value) {
  uint64_t text = '\t';
  int length = 1;
  if (value < 0) text |= uint64_t{'-'} << (8 * length++);
  int magnitude = value < 0 ? -value : value;
  int digits = 1;
  for (int rest = magnitude / 10; rest > 0; rest /= 10) ++digits;
  for (int i = digits; i-- > 0; magnitude /= 10) {
    text |= static_cast<uint64_t>('0' + magnitude % 10) << (8 * (length + i));
  }
  return text | static_cast<uint64_t>(length + digits) << 56;
}

// The text of every 16-bit value, by its bits (512 KiB): one load per value
// costs less than working its digits out.
constexpr auto ValueTexts = [] {
  std::array<uint64_t, 65536> texts{};
  for (int bits = 0; bits < 65536; ++bits) texts[bits] = ValueText(static_cast<int16_t>(bits));
  return texts;
}();

// The texts of 8-bit samples, by their byte (2 KiB): unsigned around 128 and
// scaled by 256, their 256 values side by side rather than one to a cache line
// of the table above.
constexpr auto ByteTexts = [] {
  std::array<uint64_t, 256> texts{};
  for (int byte = 0; byte < 256; ++byte) texts[byte] = ValueText((byte - 128) * 256);
  return texts;
}();

// The 16-bit linear values of A-law and mu-law bytes, as G.711's reference
// code expands them (and sox and libsndfile with it).
constexpr int ALawValue(uint8_t byte) {
  const int a = byte ^ 0x55;
  int t = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  t += segment == 0 ? 8 : 0x108;
  if (segment > 1) t <<= segment - 1;
  return (a & 0x80) != 0 ? t : -t;
}
constexpr int MuLawValue(uint8_t byte) {
  const int u = ~byte & 0xFF;
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return (u & 0x80) != 0 ? 0x84 - t : t - 0x84;
}
template <int (*Decode)(uint8_t)>
constexpr auto LawTexts = [] {
  std::array<uint64_t, 256> texts{};
  for (int byte = 0; byte < 256; ++byte) texts[byte] = ValueText(Decode(static_cast<uint8_t>(byte)));
  return texts;
}();

// The texts of the reals k/32768 for k from 0 to 32768, each in an entry of
// its own, its length in the entry's last byte: the values of a 16-bit source
// written as floats, as sox and soundfile write them, whose texts one load
// gives faster than the shortest digits' work. Made on first use, by
// PutShortestReal itself.
template <class Real>
constexpr int SixteenBitEntry = MaxRealLength<Real> > 15 ? 24 : 16;
template <class Real>
const char* SixteenBitTexts() {
  constexpr int Entry = SixteenBitEntry<Real>;
  static const std::unique_ptr<char[]> texts = [] {
    auto made = std::make_unique<char[]>(size_t{32769} * Entry);
    for (size_t k = 0; k <= 32768; ++k) {
      char text[MaxRealLength<Real> + RealStoresPast];
      const auto length = static_cast<char>(PutShortestReal(static_cast<Real>(k) / 32768, text) - text);
      std::memcpy(&made[k * Entry], text, static_cast<size_t>(length));
      made[k * Entry + Entry - 1] = length;
    }
    return made;
  }();
  return texts.get();
}

// A value's text at `out`, as one word: the 8 characters from `out` on may
// change. Returns the end of the text.
inline char* PutText(uint64_t text, char* out) {
  Store(out, text);
  return out + (text >> 56);
}

// --- The forms' characters, put over the window's line as it is made: a
// value's text, which begins with a tab, and the line end.
template <LineForm Form>
inline uint64_t Separated(uint64_t text) {
  return text ^ static_cast<uint8_t>('\t' ^ SeparatorOf(Form));
}

template <LineForm Form>
inline char* PutLineEnd(char* out) {
  if constexpr (Form == LineForm::Plain) {
    std::memcpy(out, "\r\n", 2);
    return out + 2;
  } else {
    *out = '\n';
    return out + 1;
  }
}

// A table's time field: the window's without its sign blank, its point the
// form's decimal mark. The field is stored a character early, its blank over
// the line end of the line before, which is put back; the first line of a run
// of lines (`starts_run`), which may have nothing of its own before it, and a
// time the shortcut cannot decide go through a copy.
template <LineForm Form>
[[gnu::noinline]] char* PutTableTimeCopied(double seconds, char* out) {
  char field[TimeFieldLength];
  PutTimeField(seconds, field);
  std::memcpy(out, field + 1, TimeFieldLength - 1);
  out[1] = DecimalMarkOf(Form);
  return out + TimeFieldLength - 1;
}
template <LineForm Form>
[[gnu::always_inline]] inline char* PutTableTime(double seconds, char* out, bool starts_run) {
  char* end = starts_run ? nullptr : PutTimeFieldShortcut<true>(seconds, out - 1);
  if (end == nullptr) [[unlikely]] return PutTableTimeCopied<Form>(seconds, out);
  out[-1] = '\n';
  if constexpr (DecimalMarkOf(Form) != '.') out[1] = DecimalMarkOf(Form);
  return end;
}

// The line after its time field, from the values' texts.
template <LineForm Form>
inline char* PutValues(uint64_t first, uint64_t second, int channels, char* out) {
  out = PutText(Separated<Form>(first), out);
  if (channels == 2) out = PutText(Separated<Form>(second), out);
  return PutLineEnd<Form>(out);
}

// Out of line, so that the common way calls nothing and saves no registers.
[[gnu::noinline]] char* PutFrameLineExact(double seconds, uint64_t first, uint64_t second, int channels, char* out) {
  return PutValues<LineForm::Plain>(first, second, channels, PutTimeFieldExact(seconds, out));
}

// A frame line from its values' texts: PutFrameLine's body, inline in the
// lines' loop.
template <LineForm Form = LineForm::Plain>
[[gnu::always_inline]] inline char* PutLine(double seconds, uint64_t first, uint64_t second, int channels,
                                            char* out, bool starts_run = false) {
  if constexpr (Form != LineForm::Plain) {
    return PutValues<Form>(first, second, channels, PutTableTime<Form>(seconds, out, starts_run));
  }
  char* end = PutTimeFieldShortcut<true>(seconds, out);  // the values are stored over what it overruns
  if (end == nullptr) [[unlikely]] return PutFrameLineExact(seconds, first, second, channels, out);
  return PutValues<Form>(first, second, channels, end);
}

inline uint64_t TextOf(int16_t value) { return ValueTexts[static_cast<uint16_t>(value)]; }

// One sample's text, from its bytes.
template <int Bits>
inline uint64_t SampleText(const uint8_t* bytes) {
  if constexpr (Bits == 8) {
    return ByteTexts[bytes[0]];
  } else {
    return ValueTexts[bytes[0] | bytes[1] << 8];
  }
}

template <int Channels, int Bits, LineForm Form>
char* PutLines(const uint8_t* frame, int frames, double& time, double step, char* out) {
  constexpr int FrameBytes = Channels * Bits / 8;
  double seconds = time;  // in a register: the lines' stores of char could alias a reference
  for (int j = 0; j < frames; ++j, frame += FrameBytes, seconds += step) {
    const uint64_t second = Channels == 2 ? SampleText<Bits>(frame + Bits / 8) : 0;
    out = PutLine<Form>(seconds, SampleText<Bits>(frame), second, Channels, out, j == 0);
  }
  time = seconds;
  return out;
}

// Natively, the text of one sample after its tab, from its bytes, at `out`
// (room for the longest value's text, and for the line end and the 8
// characters past it that every line may store over): its end.
static_assert(RealStoresPast <= 2 + 8, "a real's stores past its longest text stay within a line's room");
static_assert(WholeNumberReach<24> <= 8 + 2 + 8 && WholeNumberReach<32> <= 11 + 2 + 8,
              "so do a whole number's, whose longest texts are \"-8388608\" and \"-2147483648\"");
// A float sample of 32 or 64 bits, from its little-endian bytes.
template <int Bits>
inline auto RealOf(const uint8_t* b) {
  if constexpr (Bits == 32) {
    return std::bit_cast<float>(Le32(b));
  } else {
    return std::bit_cast<double>(Le64(b));
  }
}

// A real on the 16-bit grid (see OnSixteenBitGrid): -k/32768 to k/32768.
template <class Real>
inline int SixteenBitIndex(Real value) {
  return static_cast<int>(std::fabs(value) * 32768);
}

// Whether each of the `count` reals at `bytes` is k/32768 for a whole k from
// -32768 to 32768, the scaling exact: a batch of a 16-bit source's samples,
// whose texts the table gives. Most often it is every value of a file or none
// from the first, so a batch is told once, and the lines' loop of either kind
// tests nothing per value.
template <int Bits>
bool OnSixteenBitGrid(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i, bytes += Bits / 8) {
    const auto scaled = std::fabs(RealOf<Bits>(bytes)) * 32768;  // NaN, infinity and beyond 1 fail the first test
    if (!(scaled <= 32768) || scaled != static_cast<decltype(scaled)>(static_cast<int>(scaled))) return false;
  }
  return true;
}

template <SampleCoding Coding, int Bits, bool OnGrid = false>
inline char* PutSample(const uint8_t* b, [[maybe_unused]] const char* sixteen_bit_texts, char* out) {
  if constexpr (Coding == SampleCoding::ALaw) {
    return PutText(LawTexts<ALawValue>[b[0]], out);
  } else if constexpr (Coding == SampleCoding::MuLaw) {
    return PutText(LawTexts<MuLawValue>[b[0]], out);
  } else if constexpr (Coding == SampleCoding::Pcm && Bits <= 16) {
    return PutText(SampleText<Bits>(b), out);
  } else {
    *out++ = '\t';
    if constexpr (Coding == SampleCoding::Pcm) {
      // Shifted up to the top of 32 bits and back: the sign of the stored value.
      const uint32_t bits = Bits == 24 ? Le24(b) : Le32(b);
      const auto value = static_cast<int32_t>(bits << (32 - Bits)) >> (32 - Bits);
      return PutWholeNumber<Bits>(value, out);
    } else {
      using Real = decltype(RealOf<Bits>(b));
      const Real value = RealOf<Bits>(b);
      if constexpr (OnGrid) {
        constexpr int Entry = SixteenBitEntry<Real>;
        const char* entry = sixteen_bit_texts + SixteenBitIndex(value) * Entry;
        *out = '-';
        out += std::signbit(value);
        std::memcpy(out, entry, Entry);
        return out + entry[Entry - 1];
      }
      // The shortest that reads back the same, every NaN alike.
      return PutShortestReal</*SignlessNan=*/true>(value, out);
    }
  }
}

// PutSample in the form's characters: its tab the separator, a real's point
// the decimal mark.
template <SampleCoding Coding, int Bits, LineForm Form, bool OnGrid>
inline char* PutSeparatedSample(const uint8_t* b, const char* sixteen_bit_texts, char* out) {
  char* end = PutSample<Coding, Bits, OnGrid>(b, sixteen_bit_texts, out);
  if constexpr (Form != LineForm::Plain) {
    *out = SeparatorOf(Form);
    if constexpr (Coding == SampleCoding::Float && DecimalMarkOf(Form) != '.') {
      // A real has one point at most, most often its second or third character.
      char* point = std::find(out + 1, end, '.');
      if (point != end) *point = DecimalMarkOf(Form);
    }
  }
  return end;
}

template <SampleCoding Coding, int Bits, LineForm Form, bool OnGrid = false>
char* PutNativeLines(int channels, const uint8_t* frame, int frames, double& time, double step, char* out) {
  constexpr int SampleBytes = Bits / 8;
  const char* sixteen_bit_texts = nullptr;
  if constexpr (Coding == SampleCoding::Float && !OnGrid) {
    if (OnSixteenBitGrid<Bits>(frame, frames * channels)) {
      return PutNativeLines<Coding, Bits, Form, true>(channels, frame, frames, time, step, out);
    }
  } else if constexpr (OnGrid) {
    sixteen_bit_texts = SixteenBitTexts<decltype(RealOf<Bits>(frame))>();
  }
  double seconds = time;
  for (int j = 0; j < frames; ++j, seconds += step) {
    if constexpr (Form == LineForm::Plain) {
      char* end = PutTimeFieldShortcut<true>(seconds, out);  // the values are stored over what it overruns
      out = end != nullptr ? end : PutTimeFieldExact(seconds, out);
    } else {
      out = PutTableTime<Form>(seconds, out, j == 0);
    }
    for (int c = 0; c < channels; ++c, frame += SampleBytes) {
      out = PutSeparatedSample<Coding, Bits, Form, OnGrid>(frame, sixteen_bit_texts, out);
    }
    out = PutLineEnd<Form>(out);
  }
  time = seconds;
  return out;
}

template <LineForm Form>
char* PutLinesOfForm(const SampleLayout& layout, const uint8_t* bytes, int frames, double& time, double step,
                     char* out) {
  using enum SampleCoding;
  const int channels = layout.channels;
  if (layout.coding != Pcm || layout.bits > 16 || channels > 2) {
    switch (layout.coding) {
      case Pcm:
        if (layout.bits == 8) return PutNativeLines<Pcm, 8, Form>(channels, bytes, frames, time, step, out);
        if (layout.bits == 16) return PutNativeLines<Pcm, 16, Form>(channels, bytes, frames, time, step, out);
        if (layout.bits == 24) return PutNativeLines<Pcm, 24, Form>(channels, bytes, frames, time, step, out);
        return PutNativeLines<Pcm, 32, Form>(channels, bytes, frames, time, step, out);
      case Float:
        if (layout.bits == 32) return PutNativeLines<Float, 32, Form>(channels, bytes, frames, time, step, out);
        return PutNativeLines<Float, 64, Form>(channels, bytes, frames, time, step, out);
      case ALaw: return PutNativeLines<ALaw, 8, Form>(channels, bytes, frames, time, step, out);
      case MuLaw: return PutNativeLines<MuLaw, 8, Form>(channels, bytes, frames, time, step, out);
    }
  }
  const bool stereo = channels == 2;
  if (layout.bits == 16) {
    return stereo ? PutLines<2, 16, Form>(bytes, frames, time, step, out)
                  : PutLines<1, 16, Form>(bytes, frames, time, step, out);
  }
  return stereo ? PutLines<2, 8, Form>(bytes, frames, time, step, out)
                : PutLines<1, 8, Form>(bytes, frames, time, step, out);
}

}  // namespace

SampleLayout InputLayout() {
  const auto& state = ConverterState;
  SampleLayout layout{state.WavChannels, ContainerBits(state.WavBitsPerSample), state.InputSampleRate, 0};
  switch (state.WavCoding) {
    case FloatFormatTag: layout.coding = SampleCoding::Float; break;
    case ALawFormatTag: layout.coding = SampleCoding::ALaw; break;
    case MuLawFormatTag: layout.coding = SampleCoding::MuLaw; break;
    default: break;
  }
  // The window's 32768, 16384 or 8192; natively the whole frames that fit.
  layout.frames_per_chunk = static_cast<int>(ChunkSize) / FrameBytes(layout);
  layout.form = RunSettings.TextForm;
  return layout;
}

int MaxLineLength(const SampleLayout& layout) {
  int value = 6;  // "-32768"
  if (layout.coding == SampleCoding::Pcm && layout.bits == 24) value = 8;                // "-8388608"
  if (layout.coding == SampleCoding::Pcm && layout.bits == 32) value = 11;               // "-2147483648"
  if (layout.coding == SampleCoding::Float) value = layout.bits == 32 ? MaxRealLength<float> : MaxRealLength<double>;
  return TimeFieldLength + layout.channels * (1 + value) + 2;
}

char* PutFrameLine(double seconds, int16_t first, int16_t second, int channels, char* out) {
  return PutLine(seconds, TextOf(first), channels == 2 ? TextOf(second) : 0, channels, out);
}

void WriteFrameLine(double seconds, int16_t first, int16_t second, int channels) {
  auto& file = ConverterState.SampleTextFile;
  file.Commit(PutFrameLine(seconds, first, second, channels, file.Reserve(FrameLineRoom)));
}


char* PutFrameLines(const SampleLayout& layout, const uint8_t* bytes, int frames, double& time, double step,
                    char* out) {
  switch (layout.form) {
    case LineForm::Csv: return PutLinesOfForm<LineForm::Csv>(layout, bytes, frames, time, step, out);
    case LineForm::CsvSemicolon: return PutLinesOfForm<LineForm::CsvSemicolon>(layout, bytes, frames, time, step, out);
    case LineForm::Plain: break;
  }
  return PutLinesOfForm<LineForm::Plain>(layout, bytes, frames, time, step, out);
}

double TimeAfterAdditions(double time, double step, int64_t additions) {
  constexpr uint64_t Implicit = uint64_t{1} << 52;  // a significand's leading bit
  constexpr uint64_t Top = uint64_t{1} << 53;       // the next binade, in units of this one's last place
  const auto step_bits = std::bit_cast<uint64_t>(step);
  const uint64_t step_significand = (step_bits & (Implicit - 1)) | Implicit;
  while (additions > 0) {
    // time = t × u and step = (whole + fraction) × u, in units u of the last
    // place of time's binade. While a sum stays below 2^53 u it rounds to
    // t + whole, or one more when the fraction is over one half: the same
    // number of units every time. The addition that reaches the next binade,
    // and those whose fraction is exactly one half (ties go to even), are made
    // as they are.
    const auto bits = std::bit_cast<uint64_t>(time);
    const int shift = static_cast<int>(bits >> 52) - static_cast<int>(step_bits >> 52);
    uint64_t t = 0, whole = 0, fraction = 0, half = 0;
    bool alike = time >= step && shift <= 53;
    if (alike) {
      t = (bits & (Implicit - 1)) | Implicit;
      whole = step_significand >> shift;
      fraction = step_significand & ((uint64_t{1} << shift) - 1);
      half = shift > 0 ? uint64_t{1} << (shift - 1) : 0;
      alike = !(shift > 0 && fraction == half) && t + whole <= Top - 1;
    }
    if (!alike) {
      const double sum = time + step;
      if (sum == time) return time;  // step is half a unit or less, and so will every sum be
      time = sum;
      --additions;
      continue;
    }
    const uint64_t units = whole + (shift > 0 && fraction > half ? 1 : 0);
    // The sums from t + k × units for every k with t + k × units + whole below 2^53.
    const auto count = static_cast<int64_t>((Top - 1 - whole - t) / units + 1);
    const int64_t taken = std::min(count, additions);
    const uint64_t reached = t + static_cast<uint64_t>(taken) * units;  // 2^53 at most
    const uint64_t exponent = bits >> 52;
    time = std::bit_cast<double>(reached == Top ? (exponent + 1) << 52 : exponent << 52 | (reached - Implicit));
    additions -= taken;
  }
  return time;
}

char* PutPartLines(const SampleLayout& layout, int32_t index, int part, int frames, const uint8_t* bytes,
                   char* out, double& end_time) {
  // The same two divisions as on the run's own thread, so the same doubles.
  const double step = 1.0 / layout.rate;
  end_time = static_cast<double>(static_cast<int64_t>(index) * layout.frames_per_chunk) / layout.rate;
  end_time = TimeAfterAdditions(end_time, step, int64_t{part} * FramesOfPart(layout));
  return PutFrameLines(layout, bytes, frames, end_time, step, out);
}

size_t FullPartTextSize(const SampleLayout& layout) {
  return static_cast<size_t>(FramesOfPart(layout)) * MaxLineLength(layout);
}

}  // namespace engine
