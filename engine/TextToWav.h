// "ascii (integer) to wav" and "ascii (floating point) to wav".
#pragma once

namespace engine {

// One whole run each, from the opening to the closing sequence.
void ConvertIntTextToWav();
void ConvertFloatTextToWav();

}  // namespace engine
