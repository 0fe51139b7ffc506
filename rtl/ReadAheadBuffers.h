// Buffers of a file read before their turn and lent to other threads, which
// look at them while the file reads on.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

#include "rtl/OsFile.h"

namespace rtl {

// A buffer is read into the place that Place gives and lent by Lend; the file
// takes the buffers in the order they were lent (TakeOldest) and reads each in
// its turn. The file passes a buffer when it takes the next one, reads a
// buffer for itself (PassTaken), or gives up all it was lent (PassAll). A
// buffer lent stays where it is, unchanged, until it has been passed and then
// a later Place or a ReleaseAll releases it: only then may its place be read
// into again or go. So whoever holds the span that Lend gave may look at it
// until the file, having passed that buffer, reads ahead again or starts anew.
//
// The check: under AddressSanitizer a released buffer is poisoned, and kept
// aside a while before its place is read into again, so that a look at it
// after its release is reported where it happens.
class ReadAheadBuffers {
 public:
  ReadAheadBuffers() = default;
  ReadAheadBuffers(const ReadAheadBuffers&) = delete;
  ReadAheadBuffers& operator=(const ReadAheadBuffers&) = delete;
  ~ReadAheadBuffers();

  // A place of `size` bytes to read the next buffer into, lent by the Lend
  // that follows. The buffers passed are released first, and one may be reused.
  unsigned char* Place(size_t size);
  // The place that Place gave, as its bytes: a reader may swap in bytes of
  // its own that hold what it read, at least as many, and keep these.
  std::vector<unsigned char>& Placed() { return placed_.bytes; }
  // Lends the place that Place gave, holding the `done.count` bytes its read
  // gave, as the newest buffer ahead; keeps the read's outcome for its turn.
  std::span<const unsigned char> Lend(Transfer done);
  // The buffers lent and not taken yet.
  size_t Ahead() const { return ahead_.size(); }
  // The oldest buffer ahead, its turn come: its bytes, and its read's outcome
  // in `done`. It stays lent; the buffer taken before it is passed.
  const unsigned char* TakeOldest(Transfer& done);
  // The file reads its next buffer itself: the buffer taken last is passed.
  void PassTaken();
  // The file will take none of them (it is closed): every buffer is passed,
  // and each stays in place until released.
  void PassAll();
  // No one looks at any buffer lent any more (the file opens anew): all are
  // released, and their places go.
  void ReleaseAll();

 private:
  struct Buffer {
    std::vector<unsigned char> bytes;
    Transfer done;
  };
  void Release(Buffer&& buffer);

  Buffer placed_;             // given by Place, not lent yet
  std::deque<Buffer> ahead_;  // lent, not taken yet, oldest first
  Buffer taken_;              // lent, the one the file reads now (no bytes: none)
  std::vector<Buffer> passed_;  // lent and passed, not released yet
  std::deque<Buffer> free_;     // released: places to read into again, oldest first
};

}  // namespace rtl
