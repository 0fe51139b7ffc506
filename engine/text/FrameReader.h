// A whole frame read at once where all of it has short forms: it equals
// TokenReader::ReadFrameByTokens, or consumes nothing and the frame goes to
// the tokens. Proved by FrameReadAtOnceEndsAsReadByTokens, and the search of a
// piece of text for such frames (FindShortFrames, for the workers) by
// FramesFoundAreWhatReadingGives (tests/engine/sample_text_reader_test.cpp),
// for the window's forms and for every other (--native's widths and channels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/TokenReader.h"
#include "rtl/IoError.h"
#include "rtl/TextFile.h"

namespace engine {

class FrameReader {
 public:
  // For frames of `form` in `file`, from its read position.
  FrameReader(rtl::TextFile& file, const FrameForm& form);

  // The frame at the read position, at once, where all of it has the short
  // forms that fast number parsers take: the first column if it is set aside,
  // then each channel's value, none outside -32768..32767, the values line 1
  // has beyond those, and the line end, all on one line lying in the buffer. It ends exactly where ReadFrameByTokens ends,
  // with the same values; for anything else, and while an error is pending,
  // it returns false and consumes nothing. No error is set either way.
  bool Read(int32_t* values) {
    if (rtl::PendingIoError.code != 0) return false;
    const unsigned char* const start = file_.Unread();
    const unsigned char* const stop = read_(start, start + file_.UnreadCount(), values, *this);
    if (stop == nullptr) return false;
    file_.Consume(static_cast<size_t>(stop - start));
    return true;
  }
  // The same for the forms the window does not read (FrameForm::Short):
  // every value whole, as ReadFrameByTokens gives it, each of a form that a
  // token shortcut takes and none that wraps.
  bool ReadWide(int64_t* values) {
    if (rtl::PendingIoError.code != 0) return false;
    const unsigned char* const start = file_.Unread();
    const unsigned char* const stop = read_wide_(start, start + file_.UnreadCount(), values, *this);
    if (stop == nullptr) return false;
    file_.Consume(static_cast<size_t>(stop - start));
    return true;
  }

  // Of the frame Read took last, when its form keeps the time: the value of
  // its first column, and the index in the buffer where that began.
  double Time() const { return time_; }
  size_t TimeAt() const { return time_at_; }

  rtl::TextFile& File() const { return file_; }

 private:
  // The frame from `start`, the buffer's unread characters ending at `end`:
  // where it ends, or nullptr. The time goes to the reader.
  using ReadAtOnce = const unsigned char* (*)(const unsigned char* start, const unsigned char* end, int32_t* values,
                                              FrameReader& reader);
  template <int Channels, bool FirstColumn, bool Integers, bool KeepsTime>
  static const unsigned char* ReadFrameAtOnce(const unsigned char* start, const unsigned char* end, int32_t* values,
                                              FrameReader& reader);
  static ReadAtOnce ReaderFor(const FrameForm& form);
  using ReadWideAtOnce = const unsigned char* (*)(const unsigned char* start, const unsigned char* end,
                                                  int64_t* values, FrameReader& reader);
  template <ValueKind Kind, bool FirstColumn, bool KeepsTime>
  static const unsigned char* ReadWideFrameAtOnce(const unsigned char* start, const unsigned char* end,
                                                  int64_t* values, FrameReader& reader);
  static ReadWideAtOnce WideReaderFor(const FrameForm& form);

  rtl::TextFile& file_;
  const FrameForm form_;
  const ReadAtOnce read_;  // of the window's forms
  const ReadWideAtOnce read_wide_;  // of the others
  const int extra_;  // FrameForm::ExtraValues
  const ptrdiff_t common_reach_;  // where the common frame is looked for (CommonReachFor)
  const ptrdiff_t wide_common_reach_;  // the same of the others (WideCommonReachFor)
  double time_ = 0;
  size_t time_at_ = 0;
};

// A frame that FrameReader would read at once, found in a piece of text.
struct ShortFrame {
  uint32_t start;  // its first token, an index in the piece
  uint32_t end;    // after its line end
  int16_t values[2];  // of the window's forms; of the others in FoundFrames
  // Its start is where the separators after the frame before it end, so that
  // AtEndOfText there would say false and stop here.
  bool follows;
  double time;  // its first column's value, when the form keeps it
};

// The frames of a piece of text, and of a form not the window's, their values
// (FrameReader::ReadWide), the channels of each frame in turn.
struct FoundFrames {
  std::vector<ShortFrame> frames;
  std::vector<int64_t> values;
};

// The frames a FrameReader would read at once in a piece of text, were the
// piece the file's buffer (`form` being theirs): found from its start and from after every line
// end, at the first token that follows (a frame read at once may pass line
// ends; the search goes on after it). Where the text is read at one of these
// starts, the frame found there is exactly what reading it gives, at once or,
// near the piece's end where the reader may leave it, token by token. Reads
// the piece's `count` characters and nothing after them, and touches nothing
// but its arguments, so it may run on any thread.
using ShortFrameFinder = void (*)(const unsigned char* text, size_t count, const FrameForm& form, FoundFrames& found);
ShortFrameFinder ShortFrameFinderFor(const FrameForm& form);

}  // namespace engine
