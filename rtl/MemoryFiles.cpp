#include "rtl/MemoryFiles.h"

#include <map>
#include <utility>

namespace rtl::memory_files {
namespace {

// Never destroyed, as the open readers of OsFile.cpp: files in static storage
// may still close during exit.
std::map<std::string, Held>& Contents() {
  static auto* held = new std::map<std::string, Held>;
  return *held;
}

}  // namespace

void Hold(const std::string& path, std::string contents, Kind kind, size_t piece) {
  Held& held = Contents()[path];
  held.contents = std::make_shared<const std::string>(std::move(contents));
  held.kind = kind;
  held.piece = piece;
}

void Forget(const std::string& path) { Contents().erase(path); }

void ForgetAll() { Contents().clear(); }

const Held* Find(const std::string& path) {
  auto& contents = Contents();
  if (contents.empty()) return nullptr;
  const auto it = contents.find(path);
  return it != contents.end() ? &it->second : nullptr;
}

}  // namespace rtl::memory_files
