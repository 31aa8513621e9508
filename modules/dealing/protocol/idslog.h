// Where the dealing code writes its errors. The plug-in points it at its
// "~/idsQuarne.log"; the game-mode dealer points it at its own log; unset,
// messages go nowhere. Never hand a packet body, a login or a password to it.
#pragma once

#include <QString>

class messLog;

namespace dealproto {
void SetLog(messLog* log);
messLog* Log();
void LogMessage(const QString& text, int level = 0);
} // namespace dealproto
