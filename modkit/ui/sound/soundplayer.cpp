#include "modkit/ui/sound/soundplayer.h"

#include <QApplication>

#include <dlfcn.h>

namespace fxsound {
namespace {
SoundPlayer& player()
{
    static SoundPlayer current;
    return current;
}

// The multimedia kit brings the sound server's client and a score of codec
// libraries with it: linked, they were loaded before the main window could
// show. It is loaded when the first sound plays; its play function is the
// kit's exported QSound::play(const QString&).
using PlayFunction = void (*)(const QString&);

PlayFunction loadPlayFunction()
{
    void* kit = ::dlopen(FX_MULTIMEDIA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!kit)
        return nullptr;
    return reinterpret_cast<PlayFunction>(::dlsym(kit, "_ZN6QSound4playERK7QString"));
}

void playThroughKit(const QString& path)
{
    // Looked up once: a machine without the kit stays silent, as one
    // without a sound device does.
    static const PlayFunction play = loadPlayFunction();
    if (play)
        play(path);
}
} // namespace

void playSoundFile(int element, const QString& path)
{
    if (player()) {
        player()(element, path);
        return;
    }
    playThroughKit(path);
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
