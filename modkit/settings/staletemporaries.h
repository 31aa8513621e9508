// A save cut short (the program killed, the machine off) leaves its
// temporary file beside the file it was to replace, and nothing ever reads
// it again. A later run removes it when that file is read or saved: only a
// plain file of the saver's own naming for that very file, last changed
// before this process started, and only once its writer is known gone, so
// that neither a save of this run (on another thread) nor one of a second
// terminal of the same user is ever touched. Any other name, a link, a
// folder, stays.
//
// The writer is known gone by the lock it holds on its temporary from the
// creation until the rename: a lock held on the file itself answers for
// every process that shares the file system, in any process namespace
// (a sandboxed terminal, a container) and, where the file system keeps
// locks for its clients, on any machine. A process id answers only for the
// reader's own namespace, so the names of earlier versions, which carry no
// lock, go only when they are also older than any save can take.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

namespace fx {

// What a name beside a file says of itself, read from what follows the
// file's own name.
struct TemporaryName
{
    bool ours = false; // one of the names the saver gives its temporaries
    bool held = false; // of the naming whose writer holds a lock on it while it runs
    qint64 writer = 0; // the id of the process that wrote it, in its own namespace; 0 where the name does not say
};

// Tells what `suffix`, what follows the file's own name, is to a saver.
using TemporaryNaming = TemporaryName (*)(const QByteArray& suffix);

// The name this process gives a new temporary of the file at `path`:
// "<path><mark>.held.<process id>.<six of a-z0-9>", a fresh random part at
// each call. The id only tells a person which process wrote it.
QByteArray NewTemporaryName(const QByteArray& path, const QByteArray& mark);

// Reads a suffix of the forms writers give under `mark`: NewTemporaryName's
// (held), and the earlier "<mark>.<process id>.<six>" that named the writer
// without a lock. Anything else is not ours.
TemporaryName ReadTemporaryName(const QByteArray& suffix, const QByteArray& mark);

// Creates a new temporary of the file at `path` under `mark`: exclusively,
// never through a link, with `mode`, and locked for this writer. The lock
// lasts while a descriptor of this open is open (a duplicate shares it):
// keep one open until the temporary is renamed over the file or removed,
// or a later run may take the writer for gone. Answers the descriptor and
// the name, or -1 with the errno in `error`.
int CreateHeldTemporary(const QByteArray& path, const QByteArray& mark, mode_t mode, QByteArray* name, int* error);

// How long a temporary of the earlier naming must have stood untouched
// before it may be taken for a gone writer's: every save writes its whole
// file within seconds, and none takes a day.
constexpr qint64 kUnheldTemporaryAgeNs = 24LL * 3600 * 1000000000;

// Removes what earlier runs left beside the file at `path` under the naming.
// The folder is looked through once a run: a temporary another running
// process leaves there later is this run's to leave alone anyway, and later
// calls only remove what that look found for the file.
void RemoveStaleTemporaries(const QByteArray& path, TemporaryNaming naming);

// When this process started, in nanoseconds since the epoch; -1 when the
// system does not say (then nothing is removed).
qint64 ProcessStartNs();

} // namespace fx
