// Why the header of a WAV input was refused, in the CLI's own words: what the
// file is, as far as its chunks tell, and how to get a file the converter takes.
#pragma once

#include <string>

namespace cli {

// True for the messages of a refused header.
bool IsHeaderMessage(const std::string& message);

// The reason for `message` about the WAV file at `path`; "" when nothing can be
// added. Reads the file anew; the sizes the converter judged come from
// ConverterState.
std::string HeaderReason(const std::string& message, const std::string& path);

// A WAV input that ends before the samples its header promises.
std::string ShortDataReason(const std::string& path);

// Bytes as text: printable ASCII as it is, anything else as \xNN.
std::string Printable(const std::string& bytes);

// A path as a shell takes it: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& path);

}  // namespace cli
