// A stored file that exists but cannot be opened, read or parsed is never
// written over with defaults: it is moved aside first, under a name that says
// so, and the user is told once. Only then may defaults take its place.
#pragma once

#include <QString>

class QWidget;

namespace fx {

// Where the one log line of a moved file goes: a program with a log of its
// own (the core) names it, so that the line is written there once.
using BrokenFileLog = void (*)(const QString& line);

// Moves the file to "<path>.broken"; an older ".broken" becomes ".broken.1"
// and so on, the newest three kept. Answers the new name, or an empty text
// when the file could not be moved (the caller must then never write it).
// `why` says what was wrong; it goes to the log, once, and to the notice.
// Without `log` the line goes to the module's log.
QString SetBrokenFileAside(const QString& path, const QString& why, BrokenFileLog log = nullptr);

// A file that is there but could not be opened or read (no descriptor left,
// no permission, an input error) says nothing about its bytes: it is left
// where it is, its reader uses defaults for this run and never writes it.
// The log and the user hear of it once a run.
void TellFileLeftUnread(const QString& path, const QString& why, BrokenFileLog log = nullptr);

// True when anything stands at the path, a link that leads nowhere included.
bool PathIsTaken(const QString& path);

// Renames without ever replacing what stands at the target name and without
// following a link there; false when the name is taken or the move failed.
bool MoveWithoutReplacing(const QString& from, const QString& to);

// The names the moved files take, newest first.
QString BrokenFileName(const QString& path, int age = 0);

// How many moved files a folder keeps for one name.
constexpr int kBrokenFilesKept = 3;

// A hook that sees every notice instead of the user (tests): null returns to
// the notice on screen.
using BrokenFileNoticeHook = void (*)(const QString& path, const QString& aside, const QString& why);
void SetBrokenFileNoticeHook(BrokenFileNoticeHook hook);

// Makes this copy's notices (the told-once set, the waiting lines, the hook)
// the ones of every copy of the kit in the process: the core calls it once,
// on the screen thread, before it loads the plug-ins. Without it each copy
// keeps its own.
void ShareBrokenFileNotices();

// Where notices that no window could show (those of the close-time save) are
// kept for the next start. Notices kept there by the last run are read,
// removed, and shown as any other.
void KeepBrokenFileNoticesIn(const QString& path);

// At the close, once every file is saved: the notices still waiting for
// their box go to the console and to the kept file. Where they cannot be
// kept for the next start, a program whose window the user had before him
// (`windowShown`) shows them now, in a box that waits for him.
void KeepUnshownBrokenFileNotices(bool windowShown = false);

// As the window the user has before him is let close: the notices still
// waiting for their box (those of the save the close itself made) are shown
// now, over `owner`, in a box that waits for him, and count as told: none
// of them is kept for the next start. False when none waited (or the
// program has no screen).
bool ShowWaitingBrokenFileNotices(QWidget* owner);

// A file that is used as it is, but of which the user should know: one the
// user made read-only (this run's changes are not saved to it), or one whose
// backup serves in its place. The log and the user hear `why` once a run.
// Every notice of a file counts: the user hears of a file once a run,
// whatever the reason, and the first notice stands.
void TellFileOnce(const QString& path, const QString& why, BrokenFileLog log = nullptr);

// True when this run left the file as it was, unread (told by
// TellFileLeftUnread, or damaged and not movable aside): a writer that did
// not read the file itself (one that only writes it) leaves it alone too.
bool FileLeftUnread(const QString& path);

// A file the trader picked to read (a chart template, say) is his, wherever
// it lies, and not one of the program's settings: while the object lives,
// the readers of settings documents take that file as it is. They remove
// nothing beside it, move nothing aside, write nothing back, and tell
// nothing of it; a file they cannot read is not used.
class PickedFileRead
{
public:
    explicit PickedFileRead(const QString& path);
    ~PickedFileRead();
    PickedFileRead(const PickedFileRead&) = delete;
    PickedFileRead& operator=(const PickedFileRead&) = delete;

private:
    QString m_key;
};

// True while a PickedFileRead of the file lives, in any copy of the kit.
bool IsPickedFileRead(const QString& path);

// For a notice a caller shows itself (a box of its own): true the first time
// the run hears of the file, which then counts as told; false when the user
// has heard of it already, and the caller only logs.
bool FirstNoticeOfFile(const QString& path);

} // namespace fx
