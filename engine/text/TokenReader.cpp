// Tokens are scanned where they lie in the text file's buffer and may run on
// through any number of refills: a scan carries its state across them, so a
// token of any length is read whole without being copied.
#include "engine/text/TokenReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/ConverterState.h"
#include "engine/text/NumberGrammar.h"
#include "engine/text/ShortForms.h"

namespace engine {
namespace {

// Skips separators across line ends. False when the data ends first; a
// character 26 is then left unread.
bool SkipSeparators(rtl::TextFile& file) {
  for (;;) {
    const unsigned char* p = file.Unread();
    const size_t n = file.UnreadCount();
    size_t i = 0;
    while (i < n && IsSeparator(p[i])) ++i;
    file.Consume(i);
    if (i < n) return p[i] != EndOfDataChar;
    const int c = file.Peek();  // refills the buffer
    if (c < 0 || c == EndOfDataChar) return false;
  }
}

// The first characters of the token being read and its whole length, for the
// report of one that does not convert.
struct TokenHead {
  unsigned char text[BadTokenHeadLength];
  size_t kept = 0;
  uint64_t length = 0;

  void Keep(const unsigned char* piece, size_t count) {
    const size_t take = std::min(count, BadTokenHeadLength - kept);
    std::memcpy(text + kept, piece, take);
    kept += take;
    length += count;
  }
};

// Feeds the token at the read position to `scan`, piece by piece as the buffer
// holds it, and consumes it; the character that ends it stays unread.
template <typename Scan>
void FeedToken(rtl::TextFile& file, Scan& scan, TokenHead& head) {
  for (;;) {
    const unsigned char* p = file.Unread();
    const unsigned char* end = p + file.UnreadCount();
    const unsigned char* stop = scan.Feed(p, end);
    head.Keep(p, static_cast<size_t>(stop - p));
    file.Consume(static_cast<size_t>(stop - p));
    if (stop < end || file.Peek() <= Separator) return;  // the end of the file (-1) too
  }
}

}  // namespace

// The general way: a token of any form and length from the read position,
// carried across refills, by the grammar of `Scan`; one that does not convert
// sets 106 and is noted for the report.
template <typename Scan, typename Value>
[[gnu::noinline]] Value TokenReader::ReadToken() {
  if (!SkipSeparators(file_)) return 0;
  Scan scan;
  TokenHead head;
  FeedToken(file_, scan, head);
  Value value = 0;
  if (!scan.Finish(value)) {
    rtl::ReportIo(rtl::InvalidNumber);
    NoteBadToken(head.text, head.kept, head.length, scan.Refusal());
    return 0;
  }
  return value;
}

int32_t TokenReader::ReadInteger() {
  // The common token in the buffer as it is; anything else goes the general
  // way, from the same position.
  const unsigned char* const start = file_.Unread();
  const unsigned char* const end = start + file_.UnreadCount();
  int32_t value = 0;
  if (const unsigned char* stop = ShortInteger(SkipSeparatorsInBuffer(start, end), end, value)) {
    file_.Consume(static_cast<size_t>(stop - start));
    return value;
  }
  return ReadToken<IntegerScan, int32_t>();
}

double TokenReader::ReadReal() {
  const unsigned char* const start = file_.Unread();
  const unsigned char* const end = start + file_.UnreadCount();
  double value = 0;
  if (const unsigned char* stop = ShortReal(SkipSeparatorsInBuffer(start, end), end, value)) {
    file_.Consume(static_cast<size_t>(stop - start));
    return value;
  }
  return ReadToken<RealScan, double>();
}

void TokenReader::SkipFirstColumn() {
  // Judged where it lies, the value not built: a token that surely converts
  // is passed over. Anything else is read in full.
  const unsigned char* const start = file_.Unread();
  const unsigned char* const end = start + file_.UnreadCount();
  if (const unsigned char* stop = ShortFirstColumn(SkipSeparatorsInBuffer(start, end), end)) {
    file_.Consume(static_cast<size_t>(stop - start));
    return;
  }
  ReadReal();
}

int32_t TokenReader::RoundToSample(double value) {
  if (!(std::fabs(value) < RoundingLimit)) {
    rtl::ReportIo(rtl::InvalidNumber);
    noted_ = {};
    noted_.verdict = Verdict::TooLargeForSample;
    noted_.value = value;
    noted_.end = file_.Consumed();
    noted_.line = file_.LineOfLastConsumed();
    return 0;
  }
  return RoundedLow32(value);
}

void TokenReader::SkipToNextLine() {
  for (;;) {
    const unsigned char* p = file_.Unread();
    const size_t n = file_.UnreadCount();
    size_t i = 0;
    while (i < n && !BeginsLineEnd(p[i]) && p[i] != EndOfDataChar) ++i;
    if (i < n) {
      if (p[i] == EndOfDataChar) {
        file_.Consume(i);
        return;
      }
      // The character after a CR may lie in the next buffer.
      const bool cr = p[i] == '\r';
      file_.Consume(i + 1);
      if (cr && file_.Peek() == '\n') file_.Advance();
      return;
    }
    file_.Consume(n);
    if (file_.Peek() < 0) return;
  }
}

bool TokenReader::AtEndOfText() { return !SkipSeparators(file_); }

std::optional<TokenFailure> TokenReader::ReadFrameByTokens(const FrameForm& form, int32_t* values,
                                                           FrameNotes& notes) {
  const auto line = [this] { return file_.LineOfLastConsumed(); };
  if (form.first_column_set_aside) {
    if (form.time_kept) {
      const double time = ReadReal();
      if (notes.rate != nullptr) notes.rate->Note(time, line);
    } else {
      SkipFirstColumn();
    }
    if (rtl::IoFailure io = rtl::TakeIoFailure()) return TokenFailure{true, std::move(io)};
  }
  for (int channel = 0; channel < form.channels; ++channel) {
    if (channel > 0) {
      if (rtl::IoFailure io = rtl::TakeIoFailure()) return TokenFailure{false, std::move(io)};
    }
    values[channel] = form.integers ? ReadInteger() : RoundToSample(ReadReal());
    if (Wraps::Outside(values[channel])) notes.wraps.Note(values[channel], line);
  }
  SkipToNextLine();
  if (rtl::IoFailure io = rtl::TakeIoFailure()) return TokenFailure{false, std::move(io)};
  return std::nullopt;
}

void TokenReader::NoteBadToken(const unsigned char* head, size_t kept, uint64_t length, Verdict verdict) {
  noted_ = {};
  noted_.verdict = verdict;
  noted_.head.assign(reinterpret_cast<const char*>(head), kept);
  noted_.length = length;
  noted_.end = file_.Consumed();
  noted_.line = file_.LineOfLastConsumed();
}

BadValue TokenReader::TakeBadValue() { return std::exchange(noted_, {}); }

namespace {

TokenReader& StateReader() {
  static TokenReader reader(ConverterState.SampleTextFile);
  return reader;
}

}  // namespace

int32_t ReadIntegerField() { return StateReader().ReadInteger(); }
double ReadRealField() { return StateReader().ReadReal(); }
void SkipFirstColumnField() { StateReader().SkipFirstColumn(); }
void SkipToNextLine() { StateReader().SkipToNextLine(); }
bool AtEndOfText() { return StateReader().AtEndOfText(); }
int32_t RoundRealToInt32(double value) { return StateReader().RoundToSample(value); }
BadValue TakeBadValue() { return StateReader().TakeBadValue(); }

}  // namespace engine
