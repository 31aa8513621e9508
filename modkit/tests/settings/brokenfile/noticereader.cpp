// A plug-in with its own copy of the kit, finding a settings file it cannot
// read, as each plug-in that reads transport.cfg does at a start.
#include "modkit/records/corerecords.h"
#include "modkit/settings/brokenfile.h"

#include <QString>

namespace {
void quiet(const QString&) {}
} // namespace

FX_EXPORT void FixtureTellLeftUnread(const char* path)
{
    fx::TellFileLeftUnread(QString::fromUtf8(path), QStringLiteral("could not be read: Permission denied"), &quiet);
}

// As a reader of a damaged file whose folder the user may not write: the
// file cannot be moved aside and stays for the next reader.
FX_EXPORT void FixtureSetAside(const char* path)
{
    fx::SetBrokenFileAside(QString::fromUtf8(path), QStringLiteral("holds nothing but NUL bytes"), &quiet);
}
