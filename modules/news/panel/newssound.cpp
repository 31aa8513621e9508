/*
 * Hands a sound path, or an empty path for a beep, to the installed function, and falls back to Qt
 * while that function is empty.
 */
#include "modules/news/panel/newssound.h"

#include <QApplication>
#include <QSound>

namespace fx_news {
namespace {
NewsSoundPlayer& player()
{
    static NewsSoundPlayer current;
    return current;
}
} // namespace

void playNewsSound(const QString& path)
{
    if (player()) {
        player()(path);
        return;
    }
    QSound::play(path);
}

void beepNews()
{
    if (player()) {
        player()(QString());
        return;
    }
    QApplication::beep();
}

void setNewsSoundPlayer(NewsSoundPlayer function)
{
    player() = std::move(function);
}
} // namespace fx_news
