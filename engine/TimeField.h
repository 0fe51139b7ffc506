// The time field's slower ways, which PutTimeField falls back on and is held to
// by the tests and benchmarks. All three write the same 23 characters for every
// double.
#pragma once

namespace engine {

// The extended-precision steps themselves (x87 arithmetic, big integers for
// powers of ten beyond 10^27): the reference, and the way for zero,
// subnormals, magnitudes from 2^65 on and non-finite values.
char* PutTimeFieldReference(double seconds, char* out);

// The same steps on integers, each rounding mirrored exactly; for magnitudes
// in [2^-64, 2^65), else the reference. PutTimeField's way when its shortcut
// cannot decide.
char* PutTimeFieldStepwise(double seconds, char* out);

}  // namespace engine
