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
// The file is read once and the kit plays a private copy of the bytes that
// were checked. A file that cannot play stays silent and is named once on
// the console.
void playSoundFile(int element, const QString& path);
// Why the file cannot play (missing, not a plain file, not a WAV file the
// kit plays: damaged, cut short, too long for a notification, of another
// format), or empty when it can. Reads the file, of a few MB at most, once.
QString soundFileProblem(const QString& path);
// The desktop beep (QApplication::beep) unless a recorder was installed.
void beep();
// Null restores the real player.
void setSoundPlayer(SoundPlayer player);
// Takes what the check lets through to the multimedia kit, in place of the
// kit: a test counts and reads there what would reach it, the private copy,
// which is removed once the call returns. Null restores the kit.
using SoundKit = std::function<void(const QString& path)>;
void setSoundKit(SoundKit kit);
} // namespace fxsound
