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

SoundKit& kitInPlace()
{
    static SoundKit current;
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

// What the kit takes, found by trying Qt 5.15's QSoundEffect (its WAV
// decoder and its PulseAudio side, with and without a sound server) on
// files of every form: where a file outside these bounds reaches the kit,
// it is told at every event ("Error decoding source", "Failed to create
// stream"), or worse, as said beside each bound. Qt offers no way to stop
// its loader or to bound the wait for it: what would keep the program from
// ending never passes this check.
//
// The kit walks the chunks one after the other without the even padding
// RIFF asks for (a padded odd chunk before the samples failed to decode, the
// same chunk unpadded played), takes the first "fmt " chunk and ignores any
// later one, and then the first "data" chunk; the RIFF length is not read.
constexpr int MostChunks = 64;
// Shorter, its loader waited for the rest of the format for ever.
constexpr quint32 FormatBytes = 16;
// PCM only: the decoder refused float (3), A-law (6), mu-law (7), the
// ADPCMs (2, 0x11) and the extensible header (0xFFFE) even where its
// sub-format says PCM. Code 0 decoded as PCM too, but names no format.
constexpr quint16 PcmCode = 1;
// The sound server took 1 to 6 channels, 8, 16, 24 or 32 bits a sample,
// and 1 Hz up to 387,840 Hz (PulseAudio 16, its output at 44.1 kHz; the
// bound is the round 384 kHz below it); none else made a stream.
constexpr quint16 MostChannels = 6;
constexpr quint32 MostRate = 384000;
// The loader holds the samples in one QByteArray: 2^31 - 1 bytes less its
// 24-byte header and the closing zero. One byte more and its allocation
// failed, and it wrote the samples past a small block.
constexpr quint32 MostSampleBytes = 0x7FFFFFE6u;

QString damaged()
{
    return QStringLiteral("its WAV chunks are damaged");
}

QString formatProblem(const uchar* format, bool big)
{
    auto read16 = [big](const uchar* at) { return big ? qFromBigEndian<quint16>(at) : qFromLittleEndian<quint16>(at); };
    const quint16 code = read16(format);
    const quint16 channels = read16(format + 2);
    const quint32 rate = big ? qFromBigEndian<quint32>(format + 4) : qFromLittleEndian<quint32>(format + 4);
    const quint16 bits = read16(format + 14);
    if (code != PcmCode || channels < 1 || channels > MostChannels || rate < 1 || rate > MostRate ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return QStringLiteral("its sound format cannot be played");
    return QString();
}

// The samples start at start and the format was checked.
QString samplesProblem(const uchar* format, bool big, qint64 start, quint32 length, qint64 size)
{
    // Empty, the sound played for ever and was never let go.
    if (length == 0)
        return QStringLiteral("it holds no sound");
    // A file cut short (a copy or download that stopped): the loader waited
    // for the rest for ever, and the program's end waited on the loader.
    if (qint64(length) > size - start)
        return QStringLiteral("its samples run past the end of the file");
    if (length > MostSampleBytes)
        return QStringLiteral("it is too long to play");
    // A part of a frame at the end: the server refused every write, and the
    // sound never ended.
    const quint16 channels = big ? qFromBigEndian<quint16>(format + 2) : qFromLittleEndian<quint16>(format + 2);
    const quint16 bits = big ? qFromBigEndian<quint16>(format + 14) : qFromLittleEndian<quint16>(format + 14);
    if (length % (quint32(channels) * (bits / 8)) != 0)
        return damaged();
    return QString();
}

// A WAV file the kit plays: a RIFF (or big-endian RIFX) WAVE whose chunks
// hold a format before the samples, both within the bounds above. Opened
// without blocking (a pipe or device at the path is no sound file); only
// the chunk headers and the format are read, and no more chunks than a
// sound file has.
QString chunkProblem(int fd, qint64 size)
{
    char head[12];
    if (size < 12 || ::pread(fd, head, sizeof(head), 0) != ssize_t(sizeof(head)) ||
        (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RIFX", 4) != 0) ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return QStringLiteral("it is not a WAV file");
    const bool big = std::memcmp(head, "RIFX", 4) == 0;
    uchar format[FormatBytes];
    bool formatRead = false;
    // Chunks: a four-letter name and a 32-bit length.
    qint64 at = 12;
    for (int chunk = 0; chunk < MostChunks && at + 8 <= size; ++chunk) {
        uchar header[8];
        if (::pread(fd, header, sizeof(header), off_t(at)) != ssize_t(sizeof(header)))
            break;
        const quint32 length = big ? qFromBigEndian<quint32>(header + 4) : qFromLittleEndian<quint32>(header + 4);
        if (std::memcmp(header, "data", 4) == 0)
            return formatRead ? samplesProblem(format, big, at + 8, length, size) : damaged();
        if (!formatRead && std::memcmp(header, "fmt ", 4) == 0) {
            if (length < FormatBytes || ::pread(fd, format, sizeof(format), off_t(at + 8)) != ssize_t(sizeof(format)))
                return damaged();
            formatRead = true;
            const QString problem = formatProblem(format, big);
            if (!problem.isEmpty())
                return problem;
        }
        at += 8 + qint64(length);
    }
    return damaged();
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
    if (kitInPlace()) {
        kitInPlace()(path);
        return;
    }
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

void setSoundKit(SoundKit kit)
{
    kitInPlace() = std::move(kit);
}
} // namespace fxsound
