// A save cut short (the program killed, the machine off) leaves its
// temporary file beside the file it was to replace, and nothing ever reads
// it again. A later run removes it when that file is read or saved: only a
// plain file of the saver's own naming for that very file, last changed
// before this process started, and, where the name says which process wrote
// it, only once no process of that id runs, so that neither a save of this
// run (on another thread) nor one of a second terminal of the same user is
// ever touched. Any other name, a link, a folder, stays.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace fx {

// What a name beside a file says of itself, read from what follows the
// file's own name.
struct TemporaryName
{
    bool ours = false; // one of the names the saver gives its temporaries
    qint64 writer = 0; // the id of the process that wrote it; 0 where the name does not say (earlier versions)
};

// Tells what `suffix`, what follows the file's own name, is to a saver.
using TemporaryNaming = TemporaryName (*)(const QByteArray& suffix);

// The name this process gives a new temporary of the file at `path`:
// "<path><mark>.<process id>.<six of a-z0-9>", a fresh random part at each call.
QByteArray NewTemporaryName(const QByteArray& path, const QByteArray& mark);

// Reads a suffix of the form NewTemporaryName gives under `mark`: the writer's
// process id, or 0 when the suffix is not of that form.
qint64 TemporaryWriter(const QByteArray& suffix, const QByteArray& mark);

// Removes what earlier runs left beside the file at `path` under the naming.
// The folder is looked through once a run: a temporary another running
// process leaves there later is this run's to leave alone anyway, and later
// calls only remove what that look found for the file.
void RemoveStaleTemporaries(const QByteArray& path, TemporaryNaming naming);

// When this process started, in nanoseconds since the epoch; -1 when the
// system does not say (then nothing is removed).
qint64 ProcessStartNs();

} // namespace fx
