// Notification sounds go through one player, so that tests can record them
// instead of playing them.
#pragma once

#include <QString>

#include <functional>

namespace dealing {
using SoundPlayer = std::function<void(int element, const QString& path)>;
// Plays the file (QSound) unless a recorder was installed.
void playSoundFile(int element, const QString& path);
// Null restores the real player.
void setSoundPlayer(SoundPlayer player);
} // namespace dealing
