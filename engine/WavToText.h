// "wav to ascii".
#pragma once

namespace tolvane {

// One whole run, from the opening to the closing sequence.
void ConvertWavToText();

}  // namespace tolvane
