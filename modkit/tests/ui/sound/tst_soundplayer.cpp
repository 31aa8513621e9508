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

// Runs the child on the file; its verdict, or why there is none.
QString childRun(const QString& file, const QString& soundLog = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!soundLog.isEmpty())
        environment.insert(QStringLiteral("FX_SOUND_LOG"), soundLog);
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
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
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
            << "chunks.wav" << QByteArray("RIFF" + le32(4 + 100 * 8) + "WAVE" + QByteArray("JUNK" + le32(0)).repeated(100))
            << "its WAV chunks are damaged";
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
        else if (!bytes.isNull())
            QVERIFY(writeFile(path, bytes));

        for (int event = 0; event < 3; ++event)
            fxsound::playSoundFile(5, path);
        QCOMPARE(g_warnings, QStringList{QStringLiteral("Sound file \"%1\" not played: %2").arg(path, reason)});
        QVERIFY(!multimediaLoaded());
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
    // program still ends.
    void goodFileReachesTheKit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bye.wav");
        QVERIFY(writeFile(path, silentWave()));
        QCOMPARE(childRun(path), QStringLiteral("kit 1, refused 0"));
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
    QApplication app(argc, argv);
    TestSoundPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soundplayer.moc"
