// The name of a file the trader saves: the file dialog, then the name the
// file gets (the caller's suffix added), then the question about a file of
// that name already there.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace fx {

// Asks for the name through the dialog provider and completes it with the
// caller's rule (a suffix added). The file dialog asks only about the name
// as typed: when the completed name differs and stands for a file that is
// already there, the trader is asked whether to replace it, and No goes
// back to the dialog at that name. Empty when the trader cancelled (or the
// parent went meanwhile).
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                        const std::function<QString(const QString&)>& complete);

} // namespace fx
