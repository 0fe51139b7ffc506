/*
 * Keeps a single pending conversion failure: each note overwrites it with a verdict and the
 * reader's position, and taking it empties the slot.
 */
#include "engine/FailureDetail.h"

#include <utility>

#include "engine/ConverterState.h"

namespace engine {
namespace {

BadValue noted;

}  // namespace

void NoteBadToken(const unsigned char* head, size_t kept, uint64_t length, Verdict verdict) {
  auto& text = ConverterState.SampleTextFile;
  // Clears what an untaken note left, such as `value`, which this function never sets.
  noted = {};
  noted.verdict = verdict;
  noted.head.assign(reinterpret_cast<const char*>(head), kept);
  noted.length = length;
  noted.end = text.Consumed();
  noted.line = text.LineOfLastConsumed();
}

void NoteRealTooLarge(double value) {
  auto& text = ConverterState.SampleTextFile;
  noted = {};
  noted.verdict = Verdict::TooLargeForSample;
  noted.value = value;
  noted.end = text.Consumed();
  noted.line = text.LineOfLastConsumed();
}

// A second take without a new note returns a default BadValue.
BadValue TakeBadValue() { return std::exchange(noted, {}); }

}  // namespace engine
