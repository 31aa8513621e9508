#include "modkit/ui/sound/soundplayer.h"

#include <QApplication>
#include <QSound>

namespace fxsound {
namespace {
SoundPlayer& player()
{
    static SoundPlayer current;
    return current;
}
} // namespace

void playSoundFile(int element, const QString& path)
{
    if (player()) {
        player()(element, path);
        return;
    }
    QSound::play(path);
}

void beep()
{
    if (player()) {
        player()(BeepElement, QString());
        return;
    }
    QApplication::beep();
}

void setSoundPlayer(SoundPlayer function)
{
    player() = std::move(function);
}
} // namespace fxsound
