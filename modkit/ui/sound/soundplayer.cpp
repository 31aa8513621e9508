#include "modkit/ui/sound/soundplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <QtEndian>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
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
// What a notification needs, and what the kit loads in a moment. The kit
// reads the whole file before it plays and Qt gives no way to stop it: the
// program's end waits for that load, and so does a second play of the same
// sound on the screen's thread. Its loader took about 10 ms a megabyte on a
// busy machine (100 MB, a ten-minute song, held the screen close to a
// second and a gigabyte the end for 14 s): a file of at most 4 MB loads in
// well under the wait the end allows it (LoadingMs above). Thirty seconds is
// longer than any alert needs; 4 MB holds 23 s of CD sound.
constexpr qint64 MostFileBytes = 4 * 1024 * 1024;
constexpr quint32 MostSeconds = 30;

QString damaged()
{
    return QStringLiteral("its WAV chunks are damaged");
}

QString tooLong()
{
    return QStringLiteral("it is too long to play");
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
    const quint16 channels = big ? qFromBigEndian<quint16>(format + 2) : qFromLittleEndian<quint16>(format + 2);
    const quint32 rate = big ? qFromBigEndian<quint32>(format + 4) : qFromLittleEndian<quint32>(format + 4);
    const quint16 bits = big ? qFromBigEndian<quint16>(format + 14) : qFromLittleEndian<quint16>(format + 14);
    const quint64 frameBytes = quint64(channels) * (bits / 8);
    if (length > quint64(MostSeconds) * rate * frameBytes)
        return tooLong();
    // A part of a frame at the end: the server refused every write, and the
    // sound never ended.
    if (length % frameBytes != 0)
        return damaged();
    return QString();
}

// A WAV file the kit plays: a RIFF (or big-endian RIFX) WAVE whose chunks
// hold a format before the samples, both within the bounds above. No more
// chunks are walked than a sound file has.
QString chunkProblem(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (size < 12 || (std::memcmp(data, "RIFF", 4) != 0 && std::memcmp(data, "RIFX", 4) != 0) ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return QStringLiteral("it is not a WAV file");
    const bool big = std::memcmp(data, "RIFX", 4) == 0;
    const uchar* format = nullptr;
    // Chunks: a four-letter name and a 32-bit length.
    qint64 at = 12;
    for (int chunk = 0; chunk < MostChunks && at + 8 <= size; ++chunk) {
        const uchar* header = data + at;
        const quint32 length = big ? qFromBigEndian<quint32>(header + 4) : qFromLittleEndian<quint32>(header + 4);
        if (std::memcmp(header, "data", 4) == 0)
            return format ? samplesProblem(format, big, at + 8, length, size) : damaged();
        if (!format && std::memcmp(header, "fmt ", 4) == 0) {
            if (length < FormatBytes || at + 8 + qint64(FormatBytes) > size)
                return damaged();
            format = header + 8;
            const QString problem = formatProblem(format, big);
            if (!problem.isEmpty())
                return problem;
        }
        at += 8 + qint64(length);
    }
    return damaged();
}

// Reads the file the trader chose once, whole, into bytes: what is checked
// is what the kit gets, whatever happens to the file afterwards. Opened
// without blocking (a pipe or device at the path is no sound file), and
// read no further than a notification's bound, however the file grows.
QString readSound(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return ::access(name.constData(), F_OK) == 0 ? QStringLiteral("it cannot be read")
                                                     : QStringLiteral("there is no such file");
    QString problem;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = QStringLiteral("it is not a plain file");
    } else if (qint64(info.st_size) > MostFileBytes) {
        problem = tooLong();
    } else {
        // One byte past its size tells a file that grew meanwhile.
        bytes.resize(int(qint64(info.st_size)) + 1);
        qint64 held = 0;
        while (held < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + held, size_t(bytes.size() - held));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                problem = QStringLiteral("it cannot be read");
                break;
            }
            if (got == 0)
                break;
            held += got;
        }
        bytes.resize(int(held));
    }
    ::close(fd);
    if (problem.isEmpty())
        problem = chunkProblem(bytes);
    if (!problem.isEmpty())
        bytes.clear();
    return problem;
}

} // namespace

QString soundFileProblem(const QString& path)
{
    QByteArray bytes;
    return readSound(path, bytes);
}

namespace {

// The program's own folders of copies are "fxsound-" and six characters in
// the temporary folder. Each holds a lock file that its program keeps
// locked for as long as it runs: a folder whose lock can be taken is left
// by a program that is gone (killed, crashed), whose copies nobody removes
// otherwise. A lock tells it where a process number would not: the number
// of a program that is gone is soon another's.
constexpr char FolderPrefix[] = "fxsound-";
constexpr int FolderNameLength = int(sizeof(FolderPrefix)) - 1 + 6;
constexpr char LockName[] = ".lock";
// The lock is taken under this name and then given its own, so that a
// program looking for left folders meanwhile never finds it free.
constexpr char LockMaking[] = ".lock-making";

// Removes every entry of the folder but folders; a link is removed, never
// followed. The folder is read through a handle of its own, from its start.
void emptyFolder(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// The folder at name in the temporary folder, when it is one a program of
// this user made for its copies and that program is gone, is removed with
// its copies. Anything else of the name is left as it is: a link, a file,
// another user's folder, a folder others may enter, one without a lock
// file (being made just now), and one whose lock a running program holds.
void removeIfLeft(int temporary, const char* name)
{
    const int folder = ::openat(temporary, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat info;
    if (::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0) {
        const int lock = ::openat(folder, LockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat locked;
        if (lock >= 0 && ::fstat(lock, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == info.st_uid &&
            ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            emptyFolder(folder);
            // Removed by its name only while the name is still this folder.
            struct stat now;
            if (::fstatat(temporary, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == info.st_dev &&
                now.st_ino == info.st_ino)
                ::unlinkat(temporary, name, AT_REMOVEDIR);
        }
        if (lock >= 0)
            ::close(lock);
    }
    ::close(folder);
}

void removeLeftFolders(const QString& temporary)
{
    const int top = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return;
    QList<QByteArray> names;
    const int listing = ::openat(top, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* entry = ::readdir(entries)) {
            if (int(qstrlen(entry->d_name)) == FolderNameLength &&
                qstrncmp(entry->d_name, FolderPrefix, sizeof(FolderPrefix) - 1) == 0)
                names << QByteArray(entry->d_name);
        }
        ::closedir(entries);
    } else if (listing >= 0) {
        ::close(listing);
    }
    for (const QByteArray& name : qAsConst(names))
        removeIfLeft(top, name.constData());
    ::close(top);
}

// The folder of this program's copies, readable by its owner only, locked
// while it is in use. It is reached through its own handle: should it be
// removed from outside (a cleaner of the temporary folder) and its name
// taken by something else, a link among them, nothing is written to or
// removed from what has the name now.
class CopyFolder
{
public:
    CopyFolder() = default;
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;
    ~CopyFolder() { remove(); }

    // A new folder in place of any other; the folders of programs that are
    // gone go first.
    bool make()
    {
        remove();
        const QString temporary = QDir::tempPath();
        removeLeftFolders(temporary);
        QByteArray name = QFile::encodeName(temporary + QLatin1Char('/') + QLatin1String(FolderPrefix) +
                                            QLatin1String("XXXXXX"));
        if (!::mkdtemp(name.data()))
            return false;
        m_folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info;
        if (m_folder < 0 || ::fstat(m_folder, &info) != 0) {
            if (m_folder >= 0)
                ::close(m_folder);
            m_folder = -1;
            ::rmdir(name.constData());
            return false;
        }
        m_device = info.st_dev;
        m_node = info.st_ino;
        m_path = QFile::decodeName(name);
        // Where the lock cannot be taken (a file system without locks), the
        // folder goes without one: it plays as well, and is left at a kill
        // as a folder whose program no one can tell is gone.
        m_lock = ::openat(m_folder, LockMaking, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_lock >= 0 && (::flock(m_lock, LOCK_EX | LOCK_NB) != 0 ||
                            ::renameat(m_folder, LockMaking, m_folder, LockName) != 0)) {
            ::unlinkat(m_folder, LockMaking, 0);
            ::close(m_lock);
            m_lock = -1;
        }
        return true;
    }

    // Whether its name still leads to it.
    bool stands() const
    {
        struct stat now;
        return m_folder >= 0 && ::lstat(QFile::encodeName(m_path).constData(), &now) == 0 &&
            S_ISDIR(now.st_mode) && now.st_dev == m_device && now.st_ino == m_node;
    }

    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // Created here, never found: a file at the name is not taken.
    bool write(const QString& name, const QByteArray& bytes) const
    {
        const QByteArray file = QFile::encodeName(name);
        const int fd = ::openat(m_folder, file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        qint64 written = 0;
        while (written < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            written += put;
        }
        const bool whole = ::close(fd) == 0 && written == bytes.size();
        if (!whole)
            ::unlinkat(m_folder, file.constData(), 0);
        return whole;
    }

    void unlink(const QString& name) const
    {
        if (m_folder >= 0)
            ::unlinkat(m_folder, QFile::encodeName(name).constData(), 0);
    }

    // Its copies and its lock go, and the folder itself while its name
    // still leads to it.
    void remove()
    {
        if (m_folder < 0)
            return;
        emptyFolder(m_folder);
        if (stands())
            ::rmdir(QFile::encodeName(m_path).constData());
        if (m_lock >= 0)
            ::close(m_lock);
        ::close(m_folder);
        m_lock = -1;
        m_folder = -1;
        m_path.clear();
    }

private:
    QString m_path;
    int m_folder = -1;
    int m_lock = -1;
    dev_t m_device = 0;
    ino_t m_node = 0;
};

// The kit opens the file by its name in its loader thread, some time after
// it is handed over: the trader's file, cut, grown or swapped by then,
// would reach it unchecked (a cut one kept the program from ever ending).
// The kit gets a copy of the bytes checked instead: a file of the program's
// own, in a folder of its own in the temporary folder, both readable by
// their owner only. The kit keeps every sound it loaded by its name: a file
// played again with the same bytes gets the same name, so that it is loaded
// once, and a changed one a new name, so that it is loaded anew (the bytes
// are compared, as hashing them cost the screen several times as much). A
// copy is removed once no play still needs it: the kit loaded it, failed
// to, or let the sound go (without a sound server the kit never loads, and
// holds its sounds to the end); and at the end, with its folder. A folder
// removed from outside is made again at the next play.
class Copies
{
public:
    Copies() { qAddPostRoutine(&atEnd); }
    ~Copies()
    {
        qRemovePostRoutine(&atEnd);
        removeAll();
    }

    // The copy of the file's bytes, held for one more play until released;
    // empty when no copy could be made.
    QString hold(const QString& path, const QByteArray& bytes)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_folder.stands() && !renew())
                return QString();
            Chosen& chosen = m_chosen[path];
            if (chosen.name.isEmpty() || chosen.bytes != bytes) {
                chosen.bytes = bytes;
                chosen.name = QString::number(++m_made) + QStringLiteral(".wav");
            }
            const QString copy = m_folder.filePath(chosen.name);
            int& holders = m_holders[copy];
            if (holders > 0 || m_folder.write(chosen.name, bytes)) {
                ++holders;
                return copy;
            }
            m_holders.remove(copy);
            m_chosen.remove(path);
            // A folder removed meanwhile is made again, once; any other
            // failure stays one.
            if (m_folder.stands())
                break;
        }
        return QString();
    }

    void release(const QString& file)
    {
        const auto held = m_holders.find(file);
        if (held == m_holders.end() || --held.value() > 0)
            return;
        m_holders.erase(held);
        m_folder.unlink(QFileInfo(file).fileName());
    }

    // Plays still watched are let go: their copies go with the folder.
    void removeAll()
    {
        delete m_watchers.data();
        m_holders.clear();
        m_chosen.clear();
        m_folder.remove();
    }

    // What watches the kit's plays lives as long as the copies: a plug-in
    // holding this copy of the player leaves no watcher behind.
    QObject* watchers()
    {
        if (!m_watchers)
            m_watchers = new QObject;
        return m_watchers.data();
    }

private:
    static void atEnd();

    // The copies went with the old folder: plays still watched release
    // nothing of the new one.
    bool renew()
    {
        m_holders.clear();
        m_chosen.clear();
        return m_folder.make();
    }

    // The last bytes played of each file and their copy's name.
    struct Chosen
    {
        QByteArray bytes;
        QString name;
    };

    CopyFolder m_folder;
    QHash<QString, Chosen> m_chosen;
    quint64 m_made = 0;
    QHash<QString, int> m_holders;
    QPointer<QObject> m_watchers;
};

Copies& copies()
{
    static Copies store;
    return store;
}

// The end lets a sound handed over just now load first, then the copies go.
void Copies::atEnd()
{
    letLastSoundLoad();
    copies().removeAll();
}

// Watches one play of a copy: the kit's QSoundEffect (the child of the
// QSound the kit's play made) says when its sound is loaded, and goes when
// the sound was played or the application goes.
class KitPlayWatch : public QObject
{
    Q_OBJECT
public:
    KitPlayWatch(QObject* effect, const QString& file) : QObject(copies().watchers()), m_effect(effect), m_file(file)
    {
        QObject::connect(effect, SIGNAL(statusChanged()), this, SLOT(statusChanged()));
        QObject::connect(effect, &QObject::destroyed, this, &KitPlayWatch::done);
        statusChanged();
    }

private slots:
    void statusChanged()
    {
        // QSoundEffect::Loading; Ready or Error: the file is read no more.
        if (m_effect && m_effect->property("status").toInt() != 1)
            done();
    }

private:
    void done()
    {
        if (m_file.isEmpty())
            return;
        copies().release(m_file);
        m_file.clear();
        deleteLater();
    }

    QPointer<QObject> m_effect;
    QString m_file;
};

// The kit's QSoundEffect that plays the file, made just now by the kit's
// play: the newest child of the application that plays it.
QObject* kitEffectOf(const QString& file)
{
    if (!qApp)
        return nullptr;
    const QUrl source = QUrl::fromLocalFile(file);
    const QObjectList& sounds = qApp->children();
    for (auto sound = sounds.crbegin(); sound != sounds.crend(); ++sound) {
        if (qstrcmp((*sound)->metaObject()->className(), "QSound") != 0)
            continue;
        for (QObject* effect : (*sound)->children())
            if (qstrcmp(effect->metaObject()->className(), "QSoundEffect") == 0 &&
                effect->property("source").toUrl() == source)
                return effect;
        return nullptr;
    }
    return nullptr;
}

// A file that cannot play is named once, not at every event it belongs to;
// once it plays it may be named again should it break later.
bool tellOnce(const QString& path, const QString& problem)
{
    static QSet<QString> told;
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
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString problem = readSound(path, bytes);
    QString copy;
    if (problem.isEmpty()) {
        copy = copies().hold(path, bytes);
        if (copy.isEmpty())
            problem = QStringLiteral("no copy of it can be made in the temporary folder");
    }
    if (!tellOnce(path, problem))
        return;
    if (kitInPlace()) {
        kitInPlace()(copy);
        copies().release(copy);
        return;
    }
    // Looked up once: a machine without the kit stays silent, as one
    // without a sound device does.
    static const PlayFunction play = loadPlayFunction();
    if (!play) {
        copies().release(copy);
        return;
    }
    static LastSoundGuard guard;
    play(copy);
    lastPlay.start();
    // A play the kit did not make as it does is not watched: its copy stays
    // to the end.
    if (QObject* effect = kitEffectOf(copy))
        new KitPlayWatch(effect, copy);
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

#include "soundplayer.moc"
