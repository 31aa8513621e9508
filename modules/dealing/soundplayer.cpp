/*
 * Sounds go to a replaceable function kept in one static object; while it is empty, QSound plays
 * the file instead.
 */
#include "modules/dealing/soundplayer.h"

#include <QSound>

namespace dealing {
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

void setSoundPlayer(SoundPlayer function)
{
    player() = std::move(function);
}
} // namespace dealing
