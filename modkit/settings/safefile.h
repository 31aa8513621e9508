// Reading and writing the files the user's folder holds, so that a save cut
// half-way (a full disk, a quota, the program killed) never loses the
// previous version, and a reader never blocks on, or reads without end from,
// whatever stands at a path in place of a file.
//
// Reading: the path is opened without blocking and the descriptor is checked
// to be a plain file before a byte is read. Writing: a temporary file beside
// the file is written, synced and renamed over it; until the rename the old
// file stays as it was.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace fx {

// What a link at the path means. Settings files and documents may be links
// to a plain file of the user's (dotfile managers keep them so): such a link
// is read through and saved through, and stays a link. Data files the
// program alone makes refuse every link.
enum class LinkRule { Refuse, FollowToPlainFile };

// What a read found at the path.
enum class ReadOutcome {
    Read,         // a plain file, its bytes read
    Nothing,      // nothing at the path
    NotPlainFile, // a link (where refused, dangling, or to a non-file), a folder, a pipe, a device: to be kept aside as itself
    TooLarge,     // a plain file beyond the caller's bound
    Unreadable,   // there, but it could not be opened or read: left in place
};

struct FileRead
{
    ReadOutcome outcome = ReadOutcome::Nothing;
    QByteArray bytes; // Read only
    QString why;      // for the log and the notice when not Read ("is no plain file", "could not be read: ...")
    int error = 0;    // the errno of an Unreadable outcome
};

// Whether a read also removes what a save of the file (SaveFile) cut short
// in an earlier run left beside it. Only a reader of a file this program
// saves clears them: a folder the program only reads (one the user picked,
// shipped files, pictures) keeps every name it holds.
enum class CutSaves { Clear, Leave };

// Reads the whole file at the path, at most maxSize bytes.
FileRead ReadFileSafely(const QString& path, qint64 maxSize, LinkRule links, CutSaves cutSaves);

// The same look and open, for callers that stream a large file: on Read the
// file is open for reading (it owns the descriptor) and nothing has been read
// yet; `size` is what fstat said. Any other outcome leaves `file` closed.
struct FileOpen
{
    ReadOutcome outcome = ReadOutcome::Nothing;
    QString why;
    int error = 0;
    qint64 size = 0;
};
FileOpen OpenFileSafely(const QString& path, LinkRule links, CutSaves cutSaves, QFile& file);

// What opening a text log to add lines to it found at the path.
enum class AppendOutcome {
    Opened,       // a plain file, open for appending (made when nothing stood there)
    NotPlainFile, // a link (of any kind), a folder, a pipe, a device: left as it is
    Unopenable,   // nothing could be opened there (no folder, no permission): left as it is
};

struct FileAppend
{
    AppendOutcome outcome = AppendOutcome::Unopenable;
    QString why;   // for the console when not Opened
    int error = 0; // the errno of an Unopenable outcome
};

// Opens the plain file at the path to append to it, or makes it (with the
// usual mode) where nothing stands. A log is never written through a link:
// the open neither follows one nor waits on a pipe, and the descriptor is
// checked to be a plain file. On Opened `file` owns the descriptor; any other
// outcome leaves `file` closed.
FileAppend OpenForAppendSafely(const QString& path, QFile& file);

// Runs between the look at a path and its open, in every read and append
// open above (tests put something else at the path there, as another user
// could); null runs nothing.
using LookOpenSeam = void (*)(const QByteArray& path);
void SetLookOpenSeam(LookOpenSeam seam);

// What a save did.
enum class SaveOutcome {
    Saved,        // the new bytes stand at the path (or at a link's target)
    ReadOnly,     // the file is there and the user may not write it: left as it is
    NotPlainFile, // something other than a plain file (or a link to one) stands there: not written over
    Failed,       // the write failed; the previous file stays untouched
};

struct FileSave
{
    SaveOutcome outcome = SaveOutcome::Failed;
    QString why;     // the reason, for the log, when not Saved
    QString written; // the file that received the bytes: the path, or the target of a link at it
};

// Writes the bytes to the path through a temporary file beside the file it
// replaces (created exclusively, never through a link, with the replaced
// file's mode, or the usual mode for a new file), synced, then renamed over
// it, and the folder synced. A link to a plain file (where the rule allows)
// has its target replaced that way, in the target's folder; the link stays.
// On any failure the temporary file is removed and the old file is as it was.
// The temporary ("<name>.tmp.held.<id>.<random>") is locked by this writer
// until the rename: what a save cut short left there is removed by a later
// save or read of the file once nobody holds it, never while its writer
// runs, in whatever process namespace or on whatever machine.
FileSave SaveFile(const QString& path, const QByteArray& bytes, LinkRule links);

// What the user is told (once) of a save that failed: the previous version
// is what the next start reads.
QString SaveFailedNotice(const QString& why);

// True when a plain file (or a link's plain target, where the rule allows
// links) stands at the path and a save would leave it alone as read-only:
// the user may not write it, or it has no write permission for anyone.
bool FileIsReadOnly(const QString& path, LinkRule links);

} // namespace fx
