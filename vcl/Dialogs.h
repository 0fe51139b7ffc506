// File dialogs; the backend shows them (Qt) or answers them (headless).
#pragma once

#include <string>

#include "vcl/Controls.h"

namespace vcl {

enum TOpenOption : unsigned {
  ofOverwritePrompt = 1u << 1,
  ofHideReadOnly = 1u << 2,
  ofEnableSizing = 1u << 23,
};

class TOpenDialog : public TObject {
 public:
  explicit TOpenDialog(std::string name, bool save = false) : Name(std::move(name)), IsSave(save) {}
  const std::string Name;
  const bool IsSave;
  std::string InitialDir;
  std::string Filter;  // "description|pattern|description|pattern"
  int FilterIndex = 1;
  unsigned Options = ofHideReadOnly | ofEnableSizing;
  // Added, after a dot, to a name confirmed without an extension; empty: none.
  std::string DefaultExt;
  std::string FileName;
  // True when the user confirmed a file, now in FileName.
  bool Execute();
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(std::string name) : TOpenDialog(std::move(name), true) {}
};

}  // namespace vcl
