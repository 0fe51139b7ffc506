// A text read as a table as it comes (tolvane-cli --table): the layer under
// the plain reader's file (rtl::TextFile::ReadThrough) that gives the text
// rewritten as TableText.h says, buffer by buffer, so that a table is read in
// the memory and, near enough, the time of the plain text it becomes, and a
// stream converts as it comes.
//
// Its form is found from its first lines (Begin), which are kept while they
// are looked at; the rest is cut into pieces of whole lines as it is read,
// each rewritten ahead on a worker where the text is a file with a name and
// the cores are many (the lines after the first line of values are rewritten
// each on its own), and handed on in order, lent rather than copied where a
// piece fits the buffer it goes to. A line that does not hold the form ends
// the text before it: the read that would give it fails with
// rtl::SourceRefused, and Refused() says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Failure.h"
#include "engine/TableForm.h"
#include "engine/WorkerRing.h"
#include "engine/text/TableText.h"
#include "rtl/TextFile.h"

namespace engine {

class TableSource final : public rtl::TextSource {
 public:
  // A table read under `choice` (see ReadTable), named `path`; a file with a
  // name is rewritten on up to `threads` threads, the run's own among them,
  // its common lines by `kernel`.
  TableSource(const TableChoice& choice, bool first_column_set_aside, const std::string& path, int threads,
              TableLineKernel kernel = WidestTableLineKernel());
  ~TableSource() override;
  TableSource(const TableSource&) = delete;
  TableSource& operator=(const TableSource&) = delete;

  // Reads the first lines of `file`, open at its start, finds the form, and
  // rewrites the text through its first line of values, to be handed on
  // first. False when the form cannot be told, or a line before that point
  // does not hold it (Refused()); a failure of the file is left pending.
  bool Begin(rtl::TextFile& file);
  // The form found, with what the lines handed on so far showed.
  const TableForm& Form() const { return form_; }
  // Why the text was refused, or NoDetail.
  Failure Refused() const;
  // The rest of the text, read through `file` and rewritten to no purpose
  // but its counts and its refusal, if a later line has one: for a run that
  // failed before the end of its text.
  void ReadToEnd(rtl::TextFile& file);

  rtl::Transfer Fill(rtl::OsFile& file, unsigned char* into, size_t size) override;
  // A piece rewritten whole that fits in `place` is swapped in, not copied.
  rtl::Transfer Fill(rtl::OsFile& file, std::vector<unsigned char>& place, size_t size) override;
  // A piece rewritten whole that fits in `size` is lent where it stands.
  const unsigned char* Lend(rtl::OsFile& file, unsigned char* into, size_t size, rtl::Transfer& done) override;
  void Restart() override;
  // Of a text that gave nothing, 0, as the plain reader's empty file.
  int64_t SizeOf(int64_t file_size) const override;

 private:
  using RawRead = std::function<rtl::Transfer(unsigned char*, size_t)>;
  struct Slot {
    std::vector<char> text;  // whole lines
    size_t text_size = 0;
    std::vector<unsigned char> out;
    TableLineState state;    // at its start, then at its end
    TablePiece piece;
  };

  void Reset();
  // The next piece of whole lines into `slot`, read through `read` `size`
  // bytes at a time.
  void ReadPiece(const RawRead& read, Slot& slot, size_t size);
  // Rewrites `slot` here and now, its output kept to be handed on first.
  void RewriteHere(Slot& slot);
  void TopUp(const RawRead& read, size_t size, bool stream);
  // The raw reads of the file through the head kept by Begin.
  RawRead ReaderOf(rtl::OsFile& file);
  // The oldest piece taken in and its counts added; false when it comes
  // after the end and is let go.
  bool Take();
  // The oldest piece, taken, swapped whole into `to` and let go, if it is
  // ready to go and fits in `size`; `done` its count.
  bool HandWhole(rtl::OsFile& file, size_t size, std::vector<unsigned char>& to, rtl::Transfer& done);
  void Add(const Slot& slot);
  rtl::Transfer Ending();

  const TableChoice choice_;
  const TableLineKernel kernel_;
  const bool first_column_set_aside_;
  const std::string path_;
  Failure form_refused_;     // the form could not be told
  TableForm found_;          // as found, before the lines
  TableRule rule_;
  TableForm form_;
  TextCharacters characters_{TextCoding::Plain, true};
  size_t mark_left_ = 0;     // bytes of the byte-order mark still to pass over
  std::string head_;         // the first bytes, read before the rest
  size_t head_at_ = 0;
  std::vector<char> carry_;  // a line begun, at the end of the last piece
  std::vector<unsigned char> units_;  // UTF-16 as read
  std::string decoded_;
  bool raw_done_ = false;
  int32_t raw_error_ = 0;
  bool error_given_ = false;
  TableLineState state_;     // after the pieces taken
  TableLineState next_state_;  // at the start of the next piece, once known
  bool next_known_ = true;
  uint64_t lines_ = 0;       // physical lines of the pieces taken
  std::optional<RefusedTable> refused_;
  bool refusal_given_ = false;
  bool stopped_ = false;     // refused, or the data ended: nothing more is handed on
  bool gave_any_ = false;
  std::vector<char> first_out_;  // rewritten by Begin
  size_t first_at_ = 0;
  size_t given_ = 0;         // of the oldest piece
  bool taken_ = false;       // the oldest piece is being handed on
  std::vector<unsigned char> lent_;  // the piece lent last, in place until the next lending
  std::vector<Slot> slots_;
  WorkerRing ring_;          // last: its workers use the slots
};

}  // namespace engine
