// A stored file that exists but cannot be opened, read or parsed is never
// written over with defaults: it is moved aside first, under a name that says
// so, and the user is told once. Only then may defaults take its place.
#pragma once

#include <QString>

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

// The names the moved files take, newest first.
QString BrokenFileName(const QString& path, int age = 0);

// How many moved files a folder keeps for one name.
constexpr int kBrokenFilesKept = 3;

// A hook that sees every notice instead of the user (tests): null returns to
// the notice on screen.
using BrokenFileNoticeHook = void (*)(const QString& path, const QString& aside, const QString& why);
void SetBrokenFileNoticeHook(BrokenFileNoticeHook hook);

} // namespace fx
