// Notification sounds of every module go through one player, so that tests
// can record them instead of playing them. A library of its own, linked by
// the modules that sound; the multimedia kit is loaded at the first sound.
#pragma once

#include <QString>

#include <functional>

namespace fxsound {
// The desktop beep reaches a recorder as this element with an empty path.
constexpr int BeepElement = -1;
using SoundPlayer = std::function<void(int element, const QString& path)>;
// Plays the file (QSound) unless a recorder was installed, or the
// environment's FX_SOUND_LOG names a file that takes it as a line instead.
// A file that cannot play stays silent and is named once on the console.
void playSoundFile(int element, const QString& path);
// Why the file cannot play (missing, not a plain file, not a WAV file the
// kit decodes), or empty when it can. Reads only the file's chunk headers.
QString soundFileProblem(const QString& path);
// The desktop beep (QApplication::beep) unless a recorder was installed.
void beep();
// Null restores the real player.
void setSoundPlayer(SoundPlayer player);
} // namespace fxsound
