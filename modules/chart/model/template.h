// Chart templates. Only the templates folder so far; "Chart module B" adds
// making and applying them.
#pragma once

#include <QString>

class CVGraphModule;

namespace Template {
// The templates folder: the main window's work folder + "/templates" in
// multi-user mode, else the shared templates folder.
QString GetDirectory(const CVGraphModule* module);
} // namespace Template
