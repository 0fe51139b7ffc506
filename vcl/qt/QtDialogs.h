// The file dialogs and message boxes of the components, built as Qt dialogs.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <memory>
#include <string>

#include "vcl/Dialogs.h"

namespace vcl::qt {

// "wav files|*.wav|all files|*.*" -> "wav files (*.wav)", "all files (*.*)".
// Several patterns in one pair ("*.txt;*.dat") become "(*.txt *.dat)".
QStringList NameFilters(const std::string& filter);

// The dialog as `dialog`'s settings ask: its folder, its filters with the one
// at FilterIndex selected (0 and 1 both mean the first pair), for a save
// dialog an overwrite question only with ofOverwritePrompt, and DefaultExt
// added to a name typed without an extension. It fits the available area of
// the screen it opens on.
std::unique_ptr<QFileDialog> MakeFileDialog(const TOpenDialog& dialog, QWidget* parent);

// A modal box with the icon of `flags` (MB_ICONWARNING, MB_ICONINFORMATION...),
// the caption given and one OK button; CR LF in the text breaks lines. A
// `detail` stands below the text in smaller letters. The box is wide enough
// for its whole caption in the title bar.
std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, const std::string& caption,
                                            unsigned flags, const std::string& detail, QWidget* parent);

// The text of a box as it reads on screen: CR LF and lone CR become line feeds.
QString BoxText(const std::string& text);

}  // namespace vcl::qt
