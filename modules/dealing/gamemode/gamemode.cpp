/*
 * Keeps the game-mode login password and the splash hook in function-local statics, so each is
 * built on first use. Loading restores the default first and replaces it only with an accepted
 * character, so every early return and a refused value leave the default. Callers share a
 * reference to the one stored value, which a later load or reset changes under them.
 */
#include "modules/dealing/gamemode/gamemode.h"

#include "modkit/settings/inifiles.h"
#include "modules/dealing/protocol/idslog.h"

#include <QFile>

namespace dealing {
namespace {
QByteArray& password()
{
    static QByteArray value(1, DefaultGameModePassword);
    return value;
}

SplashHook& splashHook()
{
    static SplashHook hook;
    return hook;
}

bool acceptable(const char* value)
{
    // Takes one character from 0x21 to 0x7e: "a" passes, while "ab", a blank and an empty value do
    // not.
    return value[0] > 0x20 && value[0] < 0x7f && value[1] == 0;
}
} // namespace

const QByteArray& LoadGameModePassword(const QString& transportCfgPath)
{
    ResetGameModePassword();
    if (transportCfgPath.isEmpty() || !QFile::exists(transportCfgPath))
        return password();
    inifiles file(QFile::encodeName(transportCfgPath).constData(), false);
    if (!file.paramIsExist("Dealing", "GameModePassword"))
        return password();
    char value[256] = {};
    const char fallback[2] = {DefaultGameModePassword, 0};
    file.ReadString("Dealing", "GameModePassword", fallback, value, sizeof(value));
    if (acceptable(value))
        password() = QByteArray(value, 1);
    else // the value itself stays out of the log
        dealproto::LogMessage(QStringLiteral("Bad game-mode password in <transport.cfg>, the default is used"), 0);
    return password();
}

const QByteArray& GameModePassword()
{
    return password();
}

void ResetGameModePassword()
{
    password() = QByteArray(1, DefaultGameModePassword);
}

void setSplashHook(SplashHook hook)
{
    splashHook() = std::move(hook);
}

void reportSplash(const SplashReport& report)
{
    if (splashHook())
        splashHook()(report);
}

} // namespace dealing
