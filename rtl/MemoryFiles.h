// Contents held in memory under a path, so that tests of what reads files need
// no file system. While contents are held, an open for reading of exactly that
// path, binary or text, reads them and asks the system nothing. What is read
// behaves as a regular file of that size (whole reads, Seek, Size; a text read
// ahead), or as a stream if asked (read forward only, as standard input from
// a pipe, each read given at most `piece` bytes if asked, as a pipe gives what
// has come); faults injected (FaultInjection.h) hit its calls as a file's. While
// open it keeps writers of the path away. A create or a reopen for update of
// the path goes to the system as ever. An open file keeps what it opened
// though the path is held anew or let go.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace rtl::memory_files {

enum class Kind { RegularFile, Stream };

void Hold(const std::string& path, std::string contents, Kind kind = Kind::RegularFile, size_t piece = 0);
// Lets the contents of one path go, or all.
void Forget(const std::string& path);
void ForgetAll();

// For the file layer's opens: what is held under `path`, or null. Each open
// file holds a share of the contents, so more than one share tells that the
// path is open for reading.
struct Held {
  std::shared_ptr<const std::string> contents;
  Kind kind = Kind::RegularFile;
  size_t piece = 0;  // the most one read gives, 0: any
};
const Held* Find(const std::string& path);

}  // namespace rtl::memory_files
