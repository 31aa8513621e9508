#include "modkit/ui/sound/soundplayer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cstdio>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool multimediaLoaded()
{
    void* kit = ::dlopen(FX_MULTIMEDIA_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!kit)
        return false;
    ::dlclose(kit);
    return true;
}

QByteArray le32(quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&little), 4);
}

QByteArray formatChunk()
{
    // PCM, mono, 8000 Hz, 8000 bytes a second, 1 byte a frame, 8 bits.
    return "fmt " + le32(16) + QByteArray::fromHex("01000100401f0000401f000001000800");
}

QByteArray le16(quint16 value)
{
    const quint16 little = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&little), 2);
}

// A format chunk: code, channels, rate and bits, the byte rate and frame
// size that follow from them, and what an extended header adds.
QByteArray formatChunk(quint16 code, quint16 channels, quint32 rate, quint16 bits,
                       const QByteArray& extension = QByteArray())
{
    const quint16 frame = quint16(channels * ((bits + 7) / 8));
    const QByteArray body = le16(code) + le16(channels) + le32(rate) + le32(rate * frame) + le16(frame) + le16(bits) +
        (extension.isNull() ? QByteArray() : le16(quint16(extension.size())) + extension);
    return "fmt " + le32(quint32(body.size())) + body;
}

// The extension of the extensible header: valid bits, channel mask and the
// sub-format, whose first two bytes are the format code.
QByteArray extensible(quint16 bits, quint16 code)
{
    return le16(bits) + le32(0) + le16(code) + QByteArray::fromHex("000000001000800000aa00389b71");
}

// A RIFF WAVE of the chunks; its data chunk says dataLength and holds held
// bytes of silence.
QByteArray wave(const QByteArray& chunks, quint32 dataLength, int held)
{
    const QByteArray body = "WAVE" + chunks + "data" + le32(dataLength) + QByteArray(held, '\0');
    return "RIFF" + le32(quint32(body.size())) + body;
}

// Two tenths of a second of 16-bit mono at 44.1 kHz, held whole or not.
QByteArray cutWave(quint32 dataLength, int held)
{
    return wave(formatChunk(1, 1, 44100, 16), dataLength, held);
}

QByteArray be16(quint16 value)
{
    const quint16 big = qToBigEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&big), 2);
}

QByteArray be32(quint32 value)
{
    const quint32 big = qToBigEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&big), 4);
}

// RIFX: 16-bit mono PCM at 8 kHz, every number big-endian.
QByteArray bigEndianWave()
{
    const QByteArray body = "WAVEfmt " + be32(16) + be16(1) + be16(1) + be32(8000) + be32(16000) + be16(2) + be16(16) +
        "data" + be32(800) + QByteArray(800, '\0');
    return "RIFX" + be32(quint32(body.size())) + body;
}

// A file whose header says it holds length bytes of samples and that holds
// them: sparse, so that gigabytes cost nothing.
bool writeLongWave(const QString& path, quint32 length)
{
    QFile file(path);
    const QByteArray head = wave(formatChunk(1, 1, 8000, 8), length, 0);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
        file.resize(head.size() + qint64(length));
}

// A tenth of a second of silence, 8 kHz mono 8-bit, after a chunk of
// notes as long as a recorder's.
QByteArray silentWave()
{
    const QByteArray notes = "LIST" + le32(10000) + QByteArray(10000, 'n');
    const QByteArray data = "data" + le32(800) + QByteArray(800, char(0x80));
    const QByteArray body = "WAVE" + notes + formatChunk() + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the kit reads of a copy it was handed, or why it should not: a copy
// others may read or write, or a link, is no copy of the program's own.
QByteArray readCopy(const QString& copy)
{
    struct stat file;
    struct stat folder;
    if (::lstat(QFile::encodeName(copy).constData(), &file) != 0 || !S_ISREG(file.st_mode) ||
        (file.st_mode & 077) != 0 || ::stat(QFile::encodeName(QFileInfo(copy).path()).constData(), &folder) != 0 ||
        (folder.st_mode & 077) != 0)
        return QByteArrayLiteral("not a private copy");
    QFile in(copy);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArrayLiteral("not readable");
}

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Sound file")))
        g_warnings << text;
    else if (g_previous)
        g_previous(type, context, text);
}

// The child run of goodFileReachesTheKit and soundLogTakesEverySound, as the
// program runs: a file played and the beep in the event loop, which then
// ends; the file played again after it, as a session closed with the
// program sounds, and the application goes at once. Its own process: the
// kit, once loaded, stays, and the sound log is read from the environment
// once. Tells on its output whether the kit was loaded and how many files
// were refused.
int playAndQuit(int argc, char** argv)
{
    const QString file = QString::fromLocal8Bit(argv[2]);
    int code = 0;
    {
        QApplication app(argc, argv);
        g_previous = qInstallMessageHandler(recordWarnings);
        QTimer::singleShot(0, &app, [&app, file] {
            fxsound::playSoundFile(1, file);
            fxsound::beep();
            app.quit();
        });
        code = app.exec();
        fxsound::playSoundFile(2, file);
        std::printf("kit %d, refused %d\n", int(multimediaLoaded()), int(g_warnings.size()));
        std::fflush(stdout);
    }
    return code;
}

// Runs the child on the file; its verdict, or why there is none. The child
// has a temporary folder of its own, which it leaves as it found it: empty.
QString childRun(const QString& file, const QString& soundLog = QString())
{
    QTemporaryDir temp;
    QTemporaryDir runtime;
    if (!temp.isValid() || !runtime.isValid())
        return QStringLiteral("no temporary folder");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!soundLog.isEmpty())
        environment.insert(QStringLiteral("FX_SOUND_LOG"), soundLog);
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--play-and-quit"), file});
    if (!child.waitForStarted())
        return QStringLiteral("not started");
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("the program did not end after its last sound");
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("ended with %1").arg(child.exitCode());
    const QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed() +
        (left.isEmpty() ? QString() : QStringLiteral(", left in the temporary folder: ") + left.join(' '));
}

// Everything in the folder, hidden entries and links included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The child run of the tests of the copies' folder, as a program whose sound
// is still loading: the file played to a kit that names the copy it was
// handed on the output and holds it until the input ends. Then the kit
// lets it go and the program ends as it does.
int holdCopy(int argc, char** argv)
{
    const QString file = QString::fromLocal8Bit(argv[2]);
    QCoreApplication app(argc, argv);
    fxsound::setSoundKit([](const QString& copy) {
        std::printf("%s\n", qPrintable(copy));
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    });
    fxsound::playSoundFile(1, file);
    return 0;
}

// Starts a child holding a copy of the sound, its temporary folder the one
// given; the copy it holds, or empty.
QString startHolder(QProcess& child, const QString& sound, const QString& temporary)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-copy"), sound});
    if (!child.waitForStarted())
        return QString();
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60000))
            return QString();
    }
    return QString::fromLocal8Bit(child.readLine()).trimmed();
}

// Its input closed, the child lets its copy go and ends as the program
// does; whether it ended well.
bool endHolder(QProcess& child)
{
    child.closeWriteChannel();
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}
} // namespace

class TestSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_warnings.clear();
        g_previous = qInstallMessageHandler(recordWarnings);
    }
    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        fxsound::setSoundPlayer(nullptr);
        fxsound::setSoundKit(nullptr);
    }

    // The multimedia kit costs the start a score of libraries: nothing
    // loads it until a sound really plays, and a recorder never does.
    void recorderTakesEverySound()
    {
        QVERIFY(!multimediaLoaded());
        QList<QPair<int, QString>> recorded;
        fxsound::setSoundPlayer([&recorded](int element, const QString& path) { recorded.append({element, path}); });
        fxsound::playSoundFile(3, "alert.wav");
        fxsound::beep();
        QCOMPARE(recorded, (QList<QPair<int, QString>>{{3, "alert.wav"}, {fxsound::BeepElement, QString()}}));
        QVERIFY(!multimediaLoaded());
        QVERIFY(g_warnings.isEmpty());
    }

    // A file the trader chose that cannot play stays silent; it is named
    // once however many events it belongs to, and the kit is not troubled.
    void unplayableFileToldOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray fmt = formatChunk();
        QTest::newRow("missing") << "gone.wav" << QByteArray() << "there is no such file";
        QTest::newRow("folder") << "folder.wav" << QByteArray() << "it is not a plain file";
        QTest::newRow("pipe") << "pipe.wav" << QByteArray() << "it is not a plain file";
        QTest::newRow("empty") << "empty.wav" << QByteArray("") << "it is not a WAV file";
        QTest::newRow("text") << "text.wav" << QByteArray("not a sound at all") << "it is not a WAV file";
        QTest::newRow("other RIFF") << "avi.wav" << QByteArray("RIFF\x04\0\0\0AVI ", 12) << "it is not a WAV file";
        QTest::newRow("no samples") << "nodata.wav" << QByteArray("RIFF" + le32(28) + "WAVE" + fmt)
                                    << "its WAV chunks are damaged";
        QTest::newRow("samples before the format")
            << "order.wav" << QByteArray("RIFF" + le32(40) + "WAVE" + "data" + le32(4) + "abcd" + fmt)
            << "its WAV chunks are damaged";
        QTest::newRow("chunk longer than the file")
            << "long.wav" << QByteArray("RIFF" + le32(28) + "WAVE" + "LIST" + le32(0xfffffff0u) + fmt)
            << "its WAV chunks are damaged";
        QTest::newRow("chunks without end")
            << "chunks.wav"
            << QByteArray("RIFF" + le32(4 + 100 * 8) + "WAVE" + QByteArray("JUNK" + le32(0)).repeated(100))
            << "its WAV chunks are damaged";

        // A copy or download cut short, and the lengths a recorder leaves
        // when it writes to a pipe: the kit waited for the rest for ever.
        const QString past = QStringLiteral("its samples run past the end of the file");
        QTest::newRow("cut short by 2 bytes") << "cut2.wav" << cutWave(17640, 17638) << past;
        QTest::newRow("cut to half") << "half.wav" << cutWave(17640, 8820) << past;
        QTest::newRow("cut before the samples") << "nosamples.wav" << cutWave(17640, 0) << past;
        QTest::newRow("length 0x7FFFFFFF") << "7fffffff.wav" << cutWave(0x7FFFFFFFu, 17640) << past;
        QTest::newRow("length 0x80000000") << "80000000.wav" << cutWave(0x80000000u, 17640) << past;
        QTest::newRow("length 0xFFFFFFFF") << "ffffffff.wav" << cutWave(0xFFFFFFFFu, 17640) << past;
        // Held whole, but longer than a notification needs: the kit would
        // read it all before the program could end (sparse files).
        const QString tooLong = QStringLiteral("it is too long to play");
        QTest::newRow("0x7FFFFFE6 bytes held") << "long-7fffffe6.wav" << QByteArray() << tooLong;
        QTest::newRow("0x7FFFFFE7 bytes held") << "long-7fffffe7.wav" << QByteArray() << tooLong;
        QTest::newRow("0xFFFFFFFF bytes held") << "long-ffffffff.wav" << QByteArray() << tooLong;
        QTest::newRow("a gigabyte held") << "long-40000000.wav" << QByteArray() << tooLong;
        // A notification's bounds: 30 seconds, a file of 4 MB.
        QTest::newRow("a frame past 30 seconds")
            << "31s.wav" << wave(formatChunk(1, 1, 8000, 8), 30 * 8000 + 1, 30 * 8000 + 1) << tooLong;
        QTest::newRow("30 seconds and a frame, 6 channels of 32 bits")
            << "31s-six32.wav" << wave(formatChunk(1, 6, 1000, 32), 30 * 24000 + 24, 30 * 24000 + 24) << tooLong;
        QTest::newRow("a byte past 4 MB")
            << "4mb.wav" << wave(formatChunk(1, 1, 384000, 8), 4194261, 4194261) << tooLong;
        QTest::newRow("no samples") << "empty-data.wav" << cutWave(0, 0) << "it holds no sound";
        QTest::newRow("samples end within a frame") << "frame.wav" << cutWave(801, 801) << "its WAV chunks are damaged";
        QTest::newRow("format shorter than 16 bytes")
            << "shortfmt.wav" << wave("fmt " + le32(14) + formatChunk(1, 1, 8000, 16).mid(8, 14), 800, 800)
            << "its WAV chunks are damaged";
        // The kit reads chunks without the padding byte of an odd one.
        QTest::newRow("odd chunk padded before the samples")
            << "padded.wav" << wave(formatChunk(1, 1, 8000, 16) + "JUNK" + le32(3) + QByteArray("abc\0", 4), 800, 800)
            << "its WAV chunks are damaged";

        // Only PCM of the sizes the kit takes.
        const QString format = QStringLiteral("its sound format cannot be played");
        QTest::newRow("float") << "float.wav" << wave(formatChunk(3, 1, 8000, 32), 800, 800) << format;
        QTest::newRow("mu-law") << "mulaw.wav" << wave(formatChunk(7, 1, 8000, 8), 800, 800) << format;
        QTest::newRow("A-law") << "alaw.wav" << wave(formatChunk(6, 1, 8000, 8), 800, 800) << format;
        QTest::newRow("MS ADPCM") << "adpcm.wav" << wave(formatChunk(2, 1, 8000, 4, QByteArray(32, '\0')), 800, 800)
                                  << format;
        QTest::newRow("IMA ADPCM") << "ima.wav" << wave(formatChunk(0x11, 1, 8000, 4, le16(505)), 800, 800) << format;
        QTest::newRow("extensible float")
            << "extfloat.wav" << wave(formatChunk(0xFFFE, 1, 8000, 32, extensible(32, 3)), 800, 800) << format;
        // The kit refused even this one.
        QTest::newRow("extensible PCM") << "extpcm.wav"
                                        << wave(formatChunk(0xFFFE, 1, 8000, 16, extensible(16, 1)), 800, 800)
                                        << format;
        QTest::newRow("no format code") << "code0.wav" << wave(formatChunk(0, 1, 8000, 16), 800, 800) << format;
        QTest::newRow("12 bits") << "12bits.wav" << wave(formatChunk(1, 1, 8000, 12), 800, 800) << format;
        QTest::newRow("64 bits") << "64bits.wav" << wave(formatChunk(1, 1, 8000, 64), 800, 800) << format;
        QTest::newRow("no channel") << "nochannel.wav" << wave(formatChunk(1, 0, 8000, 16), 800, 800) << format;
        QTest::newRow("7 channels") << "7channels.wav" << wave(formatChunk(1, 7, 8000, 16), 1400, 1400) << format;
        QTest::newRow("rate 0") << "rate0.wav" << wave(formatChunk(1, 1, 0, 16), 800, 800) << format;
        QTest::newRow("rate 384001") << "rate384001.wav" << wave(formatChunk(1, 1, 384001, 16), 800, 800) << format;
        // The kit takes the first format, whatever follows.
        QTest::newRow("float first, PCM after")
            << "twoformats.wav" << wave(formatChunk(3, 1, 8000, 32) + formatChunk(1, 1, 8000, 16), 800, 800) << format;
    }
    void unplayableFileToldOnce()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        if (name == "folder.wav")
            QVERIFY(QDir().mkdir(path));
        else if (name == "pipe.wav")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (name.startsWith("long-"))
            QVERIFY(writeLongWave(path, name.mid(5, 8).toUInt(nullptr, 16)));
        else if (!bytes.isNull())
            QVERIFY(writeFile(path, bytes));

        int reached = 0;
        fxsound::setSoundKit([&reached](const QString&) { ++reached; });
        for (int event = 0; event < 3; ++event)
            fxsound::playSoundFile(5, path);
        QCOMPARE(g_warnings, QStringList{QStringLiteral("Sound file \"%1\" not played: %2").arg(path, reason)});
        QCOMPARE(reached, 0);
        QVERIFY(!multimediaLoaded());
    }

    // What the kit plays reaches it at every event, and nothing is told.
    void playableFileReachesTheKit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("8 bits mono") << "mono8.wav" << wave(formatChunk(1, 1, 8000, 8), 801, 801);
        QTest::newRow("16 bits stereo") << "stereo16.wav" << wave(formatChunk(1, 2, 44100, 16), 800, 800);
        QTest::newRow("24 bits, 6 channels") << "six24.wav" << wave(formatChunk(1, 6, 48000, 24), 1800, 1800);
        QTest::newRow("32 bits at 384 kHz") << "fast32.wav" << wave(formatChunk(1, 1, 384000, 32), 800, 800);
        QTest::newRow("big-endian") << "rifx.wav" << bigEndianWave();
        QTest::newRow("format with its extension size")
            << "fmt18.wav" << wave(formatChunk(1, 1, 8000, 16, QByteArray("")), 800, 800);
        QTest::newRow("notes between format and samples")
            << "notes.wav" << wave(formatChunk(1, 1, 8000, 16) + "LIST" + le32(4) + "INFO", 800, 800);
        QTest::newRow("odd chunk as the kit reads it")
            << "odd.wav" << wave(formatChunk(1, 1, 8000, 16) + "JUNK" + le32(3) + "abc", 800, 800);
        QTest::newRow("a later format ignored")
            << "later.wav" << wave(formatChunk(1, 1, 8000, 16) + formatChunk(3, 1, 8000, 32), 800, 800);
        QTest::newRow("fewer samples than the file holds")
            << "fewer.wav" << wave(formatChunk(1, 1, 8000, 16), 400, 800);
        QTest::newRow("30 seconds") << "30s.wav" << wave(formatChunk(1, 1, 8000, 8), 30 * 8000, 30 * 8000);
        QTest::newRow("30 seconds, 6 channels of 32 bits")
            << "30s-six32.wav" << wave(formatChunk(1, 6, 1000, 32), 30 * 24000, 30 * 24000);
        // 4 MB to the byte: 16-bit stereo at 44.1 kHz, 23.8 seconds.
        QTest::newRow("4 MB") << "4mb.wav" << wave(formatChunk(1, 2, 44100, 16), 4194260, 4194260);
    }
    void playableFileReachesTheKit()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, bytes));
        QList<QByteArray> reached;
        fxsound::setSoundKit([&reached](const QString& file) { reached << readCopy(file); });
        for (int event = 0; event < 3; ++event)
            fxsound::playSoundFile(5, path);
        QCOMPARE(reached, (QList<QByteArray>{bytes, bytes, bytes}));
        QVERIFY(g_warnings.isEmpty());
    }

    // The kit reads the copy it was handed, as the kit does, after the
    // check: a file cut, grown or swapped meanwhile does not reach it. The
    // copy, of the program's own, is for its owner only and gone once the
    // kit is done with it.
    void fileChangedAfterTheCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("grown") << "grown";
        QTest::newRow("rewritten") << "rewritten";
        QTest::newRow("swapped for a pipe") << "pipe";
        QTest::newRow("swapped for a link to another sound") << "link";
        QTest::newRow("removed") << "removed";
    }
    void fileChangedAfterTheCheck()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("alert.wav");
        const QByteArray checked = cutWave(17640, 17640);
        const QByteArray other = wave(formatChunk(1, 1, 8000, 8), 801, 801);
        QVERIFY(writeFile(path, checked));
        QVERIFY(writeFile(dir.filePath("other.wav"), other));
        QByteArray read;
        QString copy;
        bool changed = false;
        fxsound::setSoundKit([&](const QString& file) {
            copy = file;
            if (change == "cut")
                changed = QFile::resize(path, 100);
            else if (change == "grown")
                changed = writeFile(path, checked + QByteArray(1 << 20, '\x7f'));
            else if (change == "rewritten")
                changed = writeFile(path, other);
            else if (change == "pipe")
                changed = QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
            else if (change == "link")
                changed = QFile::remove(path) && QFile::link(dir.filePath("other.wav"), path);
            else
                changed = QFile::remove(path);
            read = readCopy(file);
        });
        fxsound::playSoundFile(5, path);
        QVERIFY(changed);
        QCOMPARE(read, checked);
        QVERIFY(g_warnings.isEmpty());
        QVERIFY(!copy.startsWith(dir.path()));
        QVERIFY(!QFileInfo::exists(copy));
    }

    // A cleaner of the temporary folder removes the copies' folder between
    // two plays, and something else may take its name: the next plays are
    // handed a private copy all the same, in a new folder of the program's
    // own, and what has the old name now is given nothing.
    void folderGoneBetweenPlays_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("removed") << "removed";
        QTest::newRow("removed, a folder open to all made at its name") << "open folder";
        QTest::newRow("removed, a link to another folder put at its name") << "link";
    }
    void folderGoneBetweenPlays()
    {
        QFETCH(QString, after);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("alert.wav");
        const QByteArray bytes = silentWave();
        QVERIFY(writeFile(path, bytes));
        QStringList handed;
        QList<QByteArray> read;
        fxsound::setSoundKit([&](const QString& file) {
            handed << file;
            read << readCopy(file);
        });
        fxsound::playSoundFile(5, path);
        QCOMPARE(handed.size(), 1);
        const QString folder = QFileInfo(handed.first()).path();
        QVERIFY(QDir(folder).removeRecursively());
        if (after == "open folder") {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        } else if (after == "link") {
            QVERIFY(QDir().mkdir(dir.filePath("other")));
            QVERIFY(QFile::link(dir.filePath("other"), folder));
        }
        fxsound::playSoundFile(5, path);
        fxsound::playSoundFile(5, path);
        const bool linked = QFileInfo(folder).isSymLink();
        const QStringList given = entries(folder);
        if (linked)
            QFile::remove(folder);
        else
            QDir(folder).removeRecursively();
        QCOMPARE(read, (QList<QByteArray>{bytes, bytes, bytes}));
        QVERIFY(g_warnings.isEmpty());
        QVERIFY(QFileInfo(handed.last()).path() != folder);
        QCOMPARE(given, QStringList());
        QCOMPARE(linked, after == "link");
    }

    // The copies' folder removed from outside and its name taken by a link
    // to a folder of the trader's while a sound still loads: as the program
    // lets the copy go and ends, nothing of the trader's is removed.
    void endLeavesWhatTookTheFolderName()
    {
        QTemporaryDir temporary;
        QTemporaryDir trader;
        QVERIFY(temporary.isValid() && trader.isValid());
        const QString sound = trader.filePath("alert.wav");
        QVERIFY(writeFile(sound, silentWave()));
        QProcess holder;
        const QString copy = startHolder(holder, sound, temporary.path());
        QVERIFY(!copy.isEmpty());
        const QString folder = QFileInfo(copy).path();
        QVERIFY(QDir(folder).removeRecursively());
        const QString name = QFileInfo(copy).fileName();
        QVERIFY(writeFile(trader.filePath(name), "the trader's"));
        QVERIFY(QFile::link(trader.path(), folder));
        QVERIFY(endHolder(holder));
        QStringList kept{QStringLiteral("alert.wav"), name};
        kept.sort();
        QCOMPARE(entries(trader.path()), kept);
        QCOMPARE(entries(temporary.path()), QStringList{QFileInfo(folder).fileName()});
    }

    // Each run's copies are in a folder of its own in the temporary folder.
    // A run killed or crashed leaves its folder, and its copies where no
    // sound server took them: the next program's sound removes them. Only
    // those: a running program's copies, another user's, and whatever else
    // has such a name stay.
    void leftFoldersOfEndedPrograms_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("removed");
        QTest::newRow("copies of a killed program") << "killed" << true;
        QTest::newRow("copies of a running program") << "running" << false;
        QTest::newRow("copies of a killed program of another user") << "other user" << false;
        QTest::newRow("copies of a killed program, the folder open to others") << "open" << false;
        QTest::newRow("a link to the copies of a killed program") << "link" << false;
        QTest::newRow("a folder of the name without a lock") << "no lock" << false;
        QTest::newRow("a file of the name") << "file" << false;
    }
    void leftFoldersOfEndedPrograms()
    {
        QFETCH(QString, left);
        QFETCH(bool, removed);
        if (left == "other user" && ::geteuid() != 0)
            QSKIP("a folder of another user's can be made only by root");
        QTemporaryDir temporary;
        QTemporaryDir elsewhere;
        QVERIFY(temporary.isValid() && elsewhere.isValid());
        const QString sound = elsewhere.filePath("alert.wav");
        QVERIFY(writeFile(sound, silentWave()));

        QProcess holder;
        QString folder;
        // A copy that stays where it is unless its folder is removed.
        QString copy;
        if (left == "file" || left == "no lock") {
            folder = temporary.filePath("fxsound-Ab12Cd");
            copy = folder + "/1.wav";
            if (left == "file") {
                QVERIFY(writeFile(folder, "notes"));
                copy = folder;
            } else {
                QVERIFY(QDir().mkdir(folder));
                QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
                QVERIFY(writeFile(copy, silentWave()));
            }
        } else {
            copy = startHolder(holder, sound, temporary.path());
            QVERIFY(!copy.isEmpty());
            folder = QFileInfo(copy).path();
            if (left != "running") {
                holder.kill();
                QVERIFY(holder.waitForFinished());
            }
            if (left == "other user") {
                for (const QString& entry : entries(folder))
                    QCOMPARE(::lchown(QFile::encodeName(folder + '/' + entry).constData(), 65534, 65534), 0);
                QCOMPARE(::lchown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            } else if (left == "open") {
                QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            } else if (left == "link") {
                const QString moved = elsewhere.filePath("moved");
                QVERIFY(QDir().rename(folder, moved));
                QVERIFY(QFile::link(moved, folder));
                copy = moved + '/' + QFileInfo(copy).fileName();
            }
        }
        QVERIFY(QFileInfo::exists(copy));

        // The next program's first sound.
        QProcess next;
        QVERIFY(!startHolder(next, sound, temporary.path()).isEmpty());
        QVERIFY(endHolder(next));
        QCOMPARE(entries(temporary.path()), removed ? QStringList() : QStringList{QFileInfo(folder).fileName()});
        QCOMPARE(QFileInfo::exists(copy), !removed);
        if (left == "running") {
            QVERIFY(endHolder(holder));
            QCOMPARE(entries(temporary.path()), QStringList());
        }
    }

    // No file chosen is nothing to play and nothing to tell.
    void emptyPathSilent()
    {
        fxsound::playSoundFile(2, QString());
        QVERIFY(g_warnings.isEmpty());
        QVERIFY(!multimediaLoaded());
    }

    // A good file goes to the kit, loaded at that first sound. A session
    // closed with the program plays its sound just before the end: the
    // program still ends, the longest sound it takes too, and the copy the
    // kit played is gone.
    void goodFileReachesTheKit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a tenth of a second") << silentWave();
        QTest::newRow("4 MB") << wave(formatChunk(1, 2, 44100, 16), 4194260, 4194260);
    }
    void goodFileReachesTheKit()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("bye.wav");
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(childRun(path), QStringLiteral("kit 1, refused 0"));
    }

    // A file that would keep the kit from ever ending, played as the
    // program plays it just before it ends: told once, and the program ends.
    void unplayableFileLetsTheProgramEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut short by 2 bytes") << cutWave(17640, 17638);
        QTest::newRow("cut before the samples") << cutWave(17640, 0);
        QTest::newRow("length 0x80000000") << cutWave(0x80000000u, 17640);
        QTest::newRow("format shorter than 16 bytes")
            << wave("fmt " + le32(14) + formatChunk(1, 1, 8000, 16).mid(8, 14), 800, 800);
        // Whole, but the kit would read it for seconds (sparse).
        QTest::newRow("a gigabyte held") << QByteArray();
    }
    void unplayableFileLetsTheProgramEnd()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.wav");
        if (bytes.isNull())
            QVERIFY(writeLongWave(path, 0x40000000u));
        else
            QVERIFY(writeFile(path, bytes));
        QCOMPARE(childRun(path), QStringLiteral("kit 0, refused 1"));
    }

    // With a sound log named, every sound is a line of it and none plays:
    // the sounds of a whole terminal can be followed without a sound device.
    void soundLogTakesEverySound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone.wav");
        const QString log = dir.filePath("sounds.log");
        QCOMPARE(childRun(path, log), QStringLiteral("kit 0, refused 0"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("1 %1\n-1 \n2 %1\n").arg(path));
    }

    // A pipe nobody reads or a folder at the log's name takes no line, and
    // no sound waits on it: the program goes on and ends.
    void soundLogThatIsNoFile_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("pipe without a reader") << true;
        QTest::newRow("folder") << false;
    }
    void soundLogThatIsNoFile()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString log = dir.filePath("sounds.log");
        if (pipe)
            QVERIFY(::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
        else
            QVERIFY(QDir(dir.path()).mkdir("sounds.log"));
        QCOMPARE(childRun(dir.filePath("gone.wav"), log), QStringLiteral("kit 0, refused 0"));
        QCOMPARE(QFileInfo(log).isDir(), !pipe);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--play-and-quit") == 0)
        return playAndQuit(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold-copy") == 0)
        return holdCopy(argc, argv);
    QApplication app(argc, argv);
    TestSoundPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soundplayer.moc"
