// A save cut short (the program killed, the machine off) leaves its
// temporary file beside the file it was to replace, and nothing ever reads
// it again. The next run removes it when that file is read or saved: only a
// plain file of the saver's own naming for that very file, last changed
// before this process started, so that a save of this run (on another
// thread) is never touched. Any other name, a link, a folder, stays.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace fx {

// Tells whether `suffix`, what follows the file's own name, is one of the
// names a saver gives its temporary files.
using TemporaryNaming = bool (*)(const QByteArray& suffix);

// Removes what earlier runs left beside the file at `path` under the naming.
// The folder is looked through once a run (what an earlier run left cannot
// grow while this one runs, as one program writes the folder): later calls
// only remove what that look found for the file.
void RemoveStaleTemporaries(const QByteArray& path, TemporaryNaming naming);

// When this process started, in nanoseconds since the epoch; -1 when the
// system does not say (then nothing is removed).
qint64 ProcessStartNs();

} // namespace fx
