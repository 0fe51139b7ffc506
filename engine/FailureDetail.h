// The value of the text that did not convert, noted by the reader where it
// sets 106, until the run takes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Failure.h"

namespace engine {

// Called where a value sets 106, with the read position just past it.
void NoteBadToken(const unsigned char* head, size_t kept, uint64_t length, Verdict verdict);
void NoteRealTooLarge(double value);

// The value noted last; its path and column are the caller's to fill.
BadValue TakeBadValue();

}  // namespace engine
