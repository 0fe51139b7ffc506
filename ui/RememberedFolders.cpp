#include "ui/RememberedFolders.h"

namespace tolvane {

bool RememberFolders = true;

void LoadRememberedFolders() {}

void SaveRememberedFolders() {}

}  // namespace tolvane
