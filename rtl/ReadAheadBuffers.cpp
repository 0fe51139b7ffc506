/*
 * Moves each buffer from placed to ahead, taken, passed and free, then back to placed. Each step
 * moves the vector, which hands over its heap storage, so a lent pointer stays valid until
 * release. Nothing here locks, so calls on one object must not overlap.
 */
#include "rtl/ReadAheadBuffers.h"

#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_ASAN 1
#endif
#endif

#if defined(TOLVANE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace rtl {

namespace {

#if defined(TOLVANE_ASAN)
// Released places wait this many behind the newest before one is reused, so
// that the few just released stay poisoned while a stray look could come.
constexpr size_t KeptPoisoned = 2;
void Poison(std::vector<unsigned char>& bytes) { ASAN_POISON_MEMORY_REGION(bytes.data(), bytes.size()); }
void Unpoison(std::vector<unsigned char>& bytes) { ASAN_UNPOISON_MEMORY_REGION(bytes.data(), bytes.size()); }
#else
constexpr size_t KeptPoisoned = 0;
void Poison(std::vector<unsigned char>&) {}
void Unpoison(std::vector<unsigned char>&) {}
#endif

}  // namespace

ReadAheadBuffers::~ReadAheadBuffers() {
  // The poison must be lifted while the vectors still own their storage, before they free it.
  for (Buffer& buffer : free_) Unpoison(buffer.bytes);
}

void ReadAheadBuffers::Release(Buffer&& buffer) {
  Poison(buffer.bytes);
  free_.push_back(std::move(buffer));
}

unsigned char* ReadAheadBuffers::Place(size_t size) {
  for (Buffer& buffer : passed_) Release(std::move(buffer));
  passed_.clear();
  // A place never lent is used again first. With KeptPoisoned 2, a third released buffer is needed
  // before the oldest is reused; with 0, one is enough.
  if (placed_.bytes.empty() && free_.size() > KeptPoisoned) {
    placed_ = std::move(free_.front());
    free_.pop_front();
    Unpoison(placed_.bytes);
  }
  // Resizing may write or copy bytes, so it follows Unpoison.
  placed_.bytes.resize(size);
  return placed_.bytes.data();
}

std::span<const unsigned char> ReadAheadBuffers::Lend(Transfer done) {
  placed_.done = done;
  ahead_.push_back(std::move(placed_));
  // Leaves the bytes empty, which Place tests.
  placed_ = {};
  return {ahead_.back().bytes.data(), done.count};
}

const unsigned char* ReadAheadBuffers::TakeOldest(Transfer& done) {
  PassTaken();
  // At least one buffer must be ahead: front of an empty deque is undefined.
  taken_ = std::move(ahead_.front());
  ahead_.pop_front();
  done = taken_.done;
  return taken_.bytes.data();
}

void ReadAheadBuffers::PassTaken() {
  if (taken_.bytes.empty()) return;
  passed_.push_back(std::move(taken_));
  taken_ = {};
}

void ReadAheadBuffers::PassAll() {
  PassTaken();
  for (Buffer& buffer : ahead_) passed_.push_back(std::move(buffer));
  ahead_.clear();
}

void ReadAheadBuffers::ReleaseAll() {
  PassAll();
  // Only free buffers are ever poisoned; passed ones need no lifting.
  for (Buffer& buffer : free_) Unpoison(buffer.bytes);
  free_.clear();
  passed_.clear();
  placed_ = {};
}

}  // namespace rtl
