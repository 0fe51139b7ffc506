// A text read as a table (tolvane-cli --table): its form found from its first
// lines, then every line rewritten into the form the plain reader reads, one
// line of values a line, its values separated by a tab, decimal commas as
// points, quotes, header rows and comment lines gone, UTF-16 as characters.
// The plain reader then reads the rewritten text, so every value is read by
// the one grammar; lines are kept one for one after the first line of values,
// so a physical line of the rewritten text is that of the original less the
// lines before its first line of values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Failure.h"
#include "engine/RunNotes.h"
#include "engine/TableForm.h"

namespace engine {

// The ±1 scale of sox's .dat at 16 bits.
constexpr double SoxDatScale = 32768;

// The form found, and what the rewriting met.
struct TableText {
  TableForm form;
  std::string text;  // rewritten
  Failure refused;   // NoDetail when the text was rewritten whole
};

// `raw`, the whole text as read, read as a table under `choice`; the time
// column of sox's .dat is dropped unless `first_column_set_aside` (the plain
// reader then sets it aside). `path` names the text in a refusal.
TableText ReadTable(std::string_view raw, const TableChoice& choice, bool first_column_set_aside,
                    const std::string& path);

// A line of the rewritten text as a physical line of the original, in what a
// failure or the notes name.
void ToPhysicalLines(Failure& failure, uint64_t lines_before);
void ToPhysicalLines(RunNotes& notes, uint64_t lines_before);

}  // namespace engine
