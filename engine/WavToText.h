// "wav to ascii".
#pragma once

namespace engine {

// One whole run, from the opening to the closing sequence.
void ConvertWavToText();

}  // namespace engine
