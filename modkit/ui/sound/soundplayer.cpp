#include "modkit/ui/sound/soundplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>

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
// application go while that thread still works on it, the kit's cache waits
// at exit for a thread that needs the application that is gone, and the
// program never ends (a session closed with the program plays its sound
// just then). A sound handed over that recently is let load first: the
// wait runs as the application goes, or as the plug-in holding this copy
// of the player is unloaded, whichever comes first.
constexpr int LoadingMs = 300;
QElapsedTimer lastPlay;

void letLastSoundLoad()
{
    if (!lastPlay.isValid())
        return;
    const qint64 left = LoadingMs - lastPlay.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

struct LastSoundGuard
{
    LastSoundGuard() { qAddPostRoutine(&letLastSoundLoad); }
    ~LastSoundGuard()
    {
        qRemovePostRoutine(&letLastSoundLoad);
        letLastSoundLoad();
    }
};

// A WAV file the kit can decode at all: a RIFF (or big-endian RIFX) WAVE
// whose chunks hold a format before the samples. Opened without blocking (a
// pipe or device at the path is no sound file); only the chunk headers are
// read, and no more of them than a sound file has.
QString chunkProblem(int fd, qint64 size)
{
    char head[12];
    if (size < 12 || ::pread(fd, head, sizeof(head), 0) != ssize_t(sizeof(head)) ||
        (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RIFX", 4) != 0) ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return QStringLiteral("it is not a WAV file");
    const bool big = std::memcmp(head, "RIFX", 4) == 0;
    bool format = false;
    // Chunks: a four-letter name and a 32-bit length, padded to even.
    qint64 at = 12;
    for (int chunk = 0; chunk < 64 && at + 8 <= size; ++chunk) {
        uchar header[8];
        if (::pread(fd, header, sizeof(header), off_t(at)) != ssize_t(sizeof(header)))
            break;
        const quint32 length = big ? qFromBigEndian<quint32>(header + 4) : qFromLittleEndian<quint32>(header + 4);
        // The samples may run to the end of the file whatever their length
        // says (a recorder that never went back to write it).
        if (std::memcmp(header, "data", 4) == 0)
            return format ? QString() : QStringLiteral("its WAV chunks are damaged");
        if (std::memcmp(header, "fmt ", 4) == 0)
            format = length >= 16;
        at += 8 + qint64(length) + (length & 1);
    }
    return QStringLiteral("its WAV chunks are damaged");
}

} // namespace

QString soundFileProblem(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ::access(name.constData(), F_OK) == 0 ? QStringLiteral("it cannot be read")
                                                      : QStringLiteral("there is no such file");
    struct stat info;
    const QString problem = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? chunkProblem(fd, qint64(info.st_size))
                                                                            : QStringLiteral("it is not a plain file");
    ::close(fd);
    return problem;
}

namespace {

// A file that cannot play is named once, not at every event it belongs to;
// once it plays it may be named again should it break later.
bool playable(const QString& path)
{
    static QSet<QString> told;
    const QString problem = soundFileProblem(path);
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
    static LastSoundGuard guard;
    play(path);
    lastPlay.start();
}

// FX_SOUND_LOG names a file that takes every sound as a line, "element
// path", in place of playing it: the sounds of a whole terminal, in a test
// or on a machine without a sound server, can be followed there.
QString soundLog()
{
    static const QString log = qEnvironmentVariable("FX_SOUND_LOG");
    return log;
}

// Opened without blocking and written only when a plain file: a pipe with
// no reader or a folder at the name takes no line, and no sound waits on it.
void writeToLog(int element, const QString& path)
{
    const QByteArray name = QFile::encodeName(soundLog());
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const QByteArray line = QByteArray::number(element) + ' ' + path.toUtf8() + '\n';
        ssize_t written = 0;
        do
            written = ::write(fd, line.constData(), size_t(line.size()));
        while (written < 0 && errno == EINTR);
    }
    ::close(fd);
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
