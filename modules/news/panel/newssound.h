// The news sound goes through one player, so that tests can record it
// instead of playing it.
#pragma once

#include <QString>

#include <functional>

namespace fx_news {
// Gets the path of the sound file, or an empty path for the desktop beep.
using NewsSoundPlayer = std::function<void(const QString& path)>;
// Plays the file (QSound) unless a recorder was installed.
void playNewsSound(const QString& path);
// The desktop beep, through the same player.
void beepNews();
// Null restores the real player.
void setNewsSoundPlayer(NewsSoundPlayer player);
} // namespace fx_news
