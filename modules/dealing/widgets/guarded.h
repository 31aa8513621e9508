// Nothing may cross the event loop: the dealing window's slots, event
// handlers and paints run their body through Guarded, which logs what it
// catches under the handler's name and goes on.
#pragma once

#include "modules/dealing/protocol/idslog.h"

#include <QString>

namespace dealing {
template <typename Body> void Guarded(const char* where, Body&& body)
{
    try {
        body();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <") + QLatin1String(where) + QLatin1Char('>'), 0);
    }
}
} // namespace dealing
