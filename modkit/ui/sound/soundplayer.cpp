#include "modkit/ui/sound/soundplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The kit reads a file in a loader thread of its own. Should the
// application end while that thread still works on it, the kit's cache
// waits at exit for a thread that needs the application that is gone, and
// the program never ends (a session closed with the program plays its
// sound just then). A sound handed over that recently is let load first,
// within a bound.
constexpr int LoadingMs = 300;

QElapsedTimer& lastPlay()
{
    static QElapsedTimer timer;
    return timer;
}

void letLastSoundLoad()
{
    if (!lastPlay().isValid())
        return;
    const qint64 left = LoadingMs - lastPlay().elapsed();
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A WAV file the kit can decode at all: a RIFF (or big-endian RIFX) WAVE
// whose chunks hold a format before the samples. Read without blocking (a
// pipe or device at the path is no sound file) and within a bound, so a
// huge or endless file is never read whole.
QString problemWith(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ::access(QFile::encodeName(path).constData(), F_OK) == 0 ? QStringLiteral("it cannot be read")
                                                                         : QStringLiteral("there is no such file");
    struct stat info;
    QByteArray head;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        head.resize(4096);
        const ssize_t got = ::read(fd, head.data(), size_t(head.size()));
        head.resize(got > 0 ? int(got) : 0);
    } else {
        ::close(fd);
        return QStringLiteral("it is not a plain file");
    }
    ::close(fd);
    if (head.size() < 12 || (!head.startsWith("RIFF") && !head.startsWith("RIFX")) || head.mid(8, 4) != "WAVE")
        return QStringLiteral("it is not a WAV file");
    const bool big = head.startsWith("RIFX");
    bool format = false;
    // Chunks: a four-letter name and a 32-bit length, padded to even.
    qint64 at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray name = head.mid(int(at), 4);
        const uchar* field = reinterpret_cast<const uchar*>(head.constData() + at + 4);
        const quint32 length = big ? qFromBigEndian<quint32>(field) : qFromLittleEndian<quint32>(field);
        if (name == "fmt ")
            format = length >= 16;
        else if (name == "data")
            return format && length > 0 ? QString() : QStringLiteral("its WAV chunks are damaged");
        at += 8 + qint64(length) + (length & 1);
    }
    return QStringLiteral("its WAV chunks are damaged");
}

// A file that cannot play is named once, not at every event it belongs to;
// once it plays it may be named again should it break later.
bool playable(const QString& path)
{
    static QSet<QString> told;
    const QString problem = problemWith(path);
    if (problem.isEmpty()) {
        told.remove(path);
        return true;
    }
    if (!told.contains(path)) {
        told.insert(path);
        qWarning("Sound file \"%s\" not played: %s", qUtf8Printable(path), qUtf8Printable(problem));
    }
    return false;
}

void playThroughKit(const QString& path)
{
    // No file chosen: nothing to play and nothing to tell.
    if (path.isEmpty() || !playable(path))
        return;
    // Looked up once: a machine without the kit stays silent, as one
    // without a sound device does.
    static const PlayFunction play = loadPlayFunction();
    if (!play)
        return;
    // The hook goes with this copy of the player: a plug-in unloaded before
    // the application ends leaves nothing behind that calls into it.
    static QObject hook;
    static const bool hooked = QCoreApplication::instance()
                               && QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &hook,
                                                   &letLastSoundLoad);
    Q_UNUSED(hooked);
    play(path);
    lastPlay().start();
}

// FX_SOUND_LOG names a file that takes every sound as a line, "element
// path", in place of playing it: the sounds of a whole terminal, in a test
// or on a machine without a sound server, can be followed there.
QString soundLog()
{
    static const QString log = qEnvironmentVariable("FX_SOUND_LOG");
    return log;
}

void writeToLog(int element, const QString& path)
{
    QFile log(soundLog());
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QString::number(element).toUtf8() + ' ' + path.toUtf8() + '\n');
}
} // namespace

void playSoundFile(int element, const QString& path)
{
    if (player()) {
        player()(element, path);
        return;
    }
    if (!soundLog().isEmpty()) {
        writeToLog(element, path);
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
    if (!soundLog().isEmpty()) {
        writeToLog(BeepElement, QString());
        return;
    }
    QApplication::beep();
}

void setSoundPlayer(SoundPlayer function)
{
    player() = std::move(function);
}
} // namespace fxsound
