// A failure put into words: the line under a run's message that says what
// failed and where. Both front ends show the same words; the terminal's name
// files by the paths given, and may point to its options.
#pragma once

#include <string>
#include <vector>

#include "engine/Failure.h"
#include "engine/RunNotes.h"

namespace engine {

enum class Audience : uint8_t {
  Terminal,  // tolvane-cli: files by their paths, its options named
  Window,    // the window's box: files by their names
};

// "" when there is nothing to add to the message.
std::string Explain(const Failure& failure, Audience audience);

// What a run that succeeded noticed, a sentence each; none for a clean run.
std::vector<std::string> Warnings(const RunNotes& notes, Audience audience);
// What a run that succeeded took from its text that no option gave, such as
// the rate the first column told: "" when nothing.
std::string Told(const RunNotes& notes, Audience audience);

// The form a text read as a table was found in: "read as a table: ...".
std::string TableFormWords(const TableForm& form);

// Bytes as text: printable ASCII as it is, anything else as \xNN.
std::string Printable(const std::string& bytes);

// A path as a shell takes it: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& path);

}  // namespace engine
