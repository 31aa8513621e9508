// Game mode and competition mode of the dealing module: the game-mode
// password setting, and the splash shown while the core switches modes.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

namespace dealing {

// The password of the game-mode login: "transport.cfg", section "Dealing",
// key "GameModePassword" (read, never written). One printable character
// that is not a blank, since the game-mode dealer splits its login text at
// blanks; any other value is logged (without itself) and the default used.
constexpr char DefaultGameModePassword = 'g';
const QByteArray& LoadGameModePassword(const QString& transportCfgPath);
const QByteArray& GameModePassword();
void ResetGameModePassword();

// What the game-mode splash showed: its message, alignment, colour and a
// grab of itself. Tests install a hook; without one nothing is reported.
struct SplashReport
{
    QString message;
    int alignment = 0;
    QColor color;
    QImage picture;
};
using SplashHook = std::function<void(const SplashReport&)>;
void setSplashHook(SplashHook hook);
void reportSplash(const SplashReport& report);

} // namespace dealing
