// A text file of single-byte characters, read or written through a large buffer,
// under the pending-error rules of the binary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "rtl/LineEnds.h"
#include "rtl/OsFile.h"
#include "rtl/ReadAheadBuffers.h"

namespace rtl {

// Where the characters of a text read through a TextFile come from when they
// are not the file's bytes as they stand: a layer that reads the file and
// hands on what it makes of it (a table rewritten as it is read, say).
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `size` characters into `into`, the file read through `file` as the
  // source needs; none at the end. A failure of the file comes back in
  // `error` once every character before it has been given.
  virtual Transfer Fill(OsFile& file, unsigned char* into, size_t size) = 0;
  // The same into `place`, `size` bytes or more: a source that has its
  // characters made already may swap bytes of its own that hold them in,
  // and keep the place's to make later ones in.
  virtual Transfer Fill(OsFile& file, std::vector<unsigned char>& place, size_t size) {
    return Fill(file, place.data(), size);
  }
  // The next characters where they stand, `done` as Fill's: the source's
  // own, up to `size`, in place until its next call, or those it fills
  // `into` with as Fill does.
  virtual const unsigned char* Lend(OsFile& file, unsigned char* into, size_t size, Transfer& done) {
    done = Fill(file, into, size);
    return into;
  }
  // The file was opened anew, to be read from its first byte.
  virtual void Restart() = 0;
  // The size that Size reports of a file of `file_size` bytes.
  virtual int64_t SizeOf(int64_t file_size) const { return file_size; }
};

class TextFile {
 public:
  static constexpr size_t DefaultBufferSize = 64 * 1024;

  void Assign(const std::string& path) { path_ = path; }

  // Both close the file first if it is still open; a failure leaves it closed.
  void OpenForReading();
  void Create();
  // Reads the text again from its first character. A file with a name is
  // opened anew, as OpenForReading does; a stream (OsFile.h), which cannot be
  // read twice, gives again the characters it has given so far, kept since it
  // was opened (up to MostKept: a stream read further is closed instead, and
  // reads find it not open).
  void ReadFromStart();
  static constexpr size_t MostKept = 1 << 20;
  // From here on, the open file's characters are those `source` gives as it
  // reads the file from where the file stands: reading starts anew, as if
  // the file had just been opened. ReadFromStart restarts the source; Close
  // lets it go. The source outlives its use.
  void ReadThrough(TextSource* source);
  // Writes out what an output buffer holds, then closes. On a file that is not
  // open: 103.
  void Close();

  // --- Reading. On a file not open for reading every call sets 104 and sees the
  // end of the file; a failing device sets its code and ends the file there.

  // A file with a name refills its buffer whole; a stream (OsFile.h) refills
  // it with what has come, at least one character, so that what has come is
  // read before the file waits for more. The first buffer of either holds
  // at least its first FirstCharacters characters, or all there are.
  static constexpr size_t FirstCharacters = 3;

  // The next character (0..255) without consuming it, or -1 at the end.
  int Peek() { return next_ < end_ ? text_[next_] : Underflow(); }
  // Consumes the character that Peek returned; nothing at the end.
  void Advance() {
    if (next_ < end_) ++next_;
  }
  // The unread characters already in the buffer: fast paths scan these directly
  // and then Consume what they took. Empty when only a refill can tell more.
  const unsigned char* Unread() const { return text_ + next_; }
  size_t UnreadCount() const { return end_ - next_; }
  void Consume(size_t count) { next_ += count; }
  // Characters consumed since the file was opened.
  uint64_t Consumed() const { return fetched_ - (end_ - next_); }
  // The physical line, from 1, that holds the last character consumed: LF,
  // CR LF and a lone CR each end a line. For reports: line ends are counted
  // only as the buffer is refilled, and here.
  uint64_t LineOfLastConsumed() const;
  // The physical line that holds the character at index `offset` of the
  // buffer, counted as LineOfLastConsumed counts.
  uint64_t LineAt(size_t offset) const;
  // Size of the open file in bytes (0 and an error set when not open); of a
  // stream, the characters it has given so far.
  int64_t Size();
  bool IsStream() const { return os_.IsStream(); }
  // The index in the buffer of the next character.
  size_t Offset() const { return next_; }
  // The buffers taken since the file was opened (each refill takes one, even an
  // empty one at the end): the number of the buffer being read, from 1.
  uint64_t Refills() const { return refills_; }

  // --- Reading ahead, so that other threads may look at the text before it is
  // read. ReadAhead reads the next buffer's worth from the file now and lends
  // it; the refill that would have read it takes it instead, and only then
  // reports how its read went. So the reads come in the same order, of the
  // same sizes, and each failure is met where it would have been met without.
  // Nothing is read ahead of a stream, nor after a read that failed or came
  // short. Gives the characters read, or none. How long they stay in place is
  // ReadAheadBuffers': the file passes a buffer as it refills past it and at
  // Close, and the next ReadAhead, or the next opening, releases it.
  std::span<const unsigned char> ReadAhead();
  // The buffers read ahead and not yet taken: the one ReadAhead just read is
  // taken by refill number Refills() + BuffersAhead().
  size_t BuffersAhead() const { return ahead_.Ahead(); }
  // The line ends of the buffer that refill number `refill` takes, counted
  // elsewhere (CountLineEnds of its characters alone, from no CR), so that
  // the refill after it need not count them itself.
  void GiveLineEnds(uint64_t refill, uint64_t line_ends);

  // --- Writing. On a file not open for writing every call sets 105. A failure
  // of the device is set when the buffer goes out: when it is full, at Flush and
  // at Close. The file sees buffer-sized writes whatever the sizes of the Write
  // calls; a long text goes out without being copied into the buffer.
  void Write(const char* text, size_t count) {
    if (writing_ && count <= buffer_.size() - filled_) {
      std::memcpy(buffer_.data() + filled_, text, count);
      filled_ += count;
    } else {
      WriteSlow(text, count);
    }
  }
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Writing in place: Reserve gives room for up to `count` characters, and
  // Commit, given the end of what was put there, takes them as one Write of
  // them would. When the buffer lacks the room, or the file is not open for
  // writing, the room lies aside and Commit hands it to Write, so flushes and
  // errors fall exactly where Write's would. One Commit per Reserve, before
  // any other call on the file.
  char* Reserve(size_t count) {
    if (writing_ && count <= buffer_.size() - filled_) {
      reserved_aside_ = false;
      return reinterpret_cast<char*>(buffer_.data()) + filled_;
    }
    return ReserveAside(count);
  }
  void Commit(const char* end) {
    if (!reserved_aside_) filled_ = static_cast<size_t>(end - reinterpret_cast<const char*>(buffer_.data()));
    else Write(aside_.data(), static_cast<size_t>(end - aside_.data()));
  }
  // A write that gives up waiting because a stop was asked (see OsFile.h)
  // completes the line it has begun if the output takes it, and sets Stopped,
  // else StoppedMidLine; nothing is written after it.
  void Flush();
  // Write, then Flush: a text that finds the buffer empty goes out from where
  // it stands, in the buffer-sized writes that Write and Flush would make of
  // it, without being copied into the buffer first.
  void WriteAndFlush(const char* text, size_t count);

  bool IsOpen() const { return os_.IsOpen(); }
  void SetBufferSize(size_t bytes);

 private:
  int Underflow();
  void WriteSlow(const char* text, size_t count);
  char* ReserveAside(size_t count);
  void ResetBuffer();
  void CloseFile();
  Transfer ReadInto(unsigned char* into, size_t size);
  void PutOut(const unsigned char* bytes, size_t count);

  std::string path_;
  OsFile os_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(DefaultBufferSize);
  // reading: the buffer being read, buffer_ or one read ahead
  const unsigned char* text_ = buffer_.data();
  bool reading_ = false;
  bool writing_ = false;
  size_t next_ = 0;      // reading: index of the next character
  size_t end_ = 0;       // reading: characters in the buffer
  uint64_t fetched_ = 0; // reading: characters fetched from the file so far
  uint64_t line_ends_ = 0;  // reading: line ends in the buffers before this one
  bool after_cr_ = false;   // reading: the buffer before this one ended with a CR
  size_t filled_ = 0;    // writing: characters waiting in the buffer
  std::vector<char> aside_;      // writing: room reserved when the buffer has none
  bool reserved_aside_ = false;  // writing: the last Reserve gave room in aside_
  bool in_line_ = false;   // writing: the last character written ends no line
  bool stopped_ = false;   // writing: a stop ended the writing
  std::vector<unsigned char> kept_;  // reading a stream: the buffers before this one
  bool keeping_ = false;             // reading a stream: all it gave is kept
  uint64_t refills_ = 0;             // reading: buffers taken
  uint64_t given_refill_ = 0;        // reading: the buffer whose line ends were given, or 0
  uint64_t given_line_ends_ = 0;     // reading: those line ends
  TextSource* source_ = nullptr;  // reading: where the characters come from, or null: the file
  ReadAheadBuffers ahead_;    // reading: the buffers read ahead, lent to other threads
  bool ahead_ended_ = false;  // reading: the last read ahead failed or came short
};

}  // namespace rtl
