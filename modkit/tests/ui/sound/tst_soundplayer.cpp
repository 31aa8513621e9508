#include "modkit/ui/sound/soundplayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <dlfcn.h>

namespace {
bool multimediaLoaded()
{
    void* kit = ::dlopen(FX_MULTIMEDIA_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!kit)
        return false;
    ::dlclose(kit);
    return true;
}

// A tenth of a second of silence, 8 kHz mono 8-bit.
QByteArray silentWave()
{
    const quint32 samples = 800;
    QByteArray wave;
    const auto put32 = [&wave](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        wave.append(reinterpret_cast<const char*>(&little), 4);
    };
    const auto put16 = [&wave](quint16 value) {
        const quint16 little = qToLittleEndian(value);
        wave.append(reinterpret_cast<const char*>(&little), 2);
    };
    wave.append("RIFF");
    put32(36 + samples);
    wave.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    wave.append("data");
    put32(samples);
    wave.append(QByteArray(int(samples), char(0x80)));
    return wave;
}
} // namespace

class TestSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    // The multimedia kit costs the start a score of libraries: nothing
    // loads it until a sound really plays, and a recorder never does.
    void kitLoadedAtFirstSound()
    {
        QVERIFY(!multimediaLoaded());

        QList<QPair<int, QString>> recorded;
        fxsound::setSoundPlayer([&recorded](int element, const QString& path) { recorded.append({element, path}); });
        fxsound::playSoundFile(3, "alert.wav");
        fxsound::beep();
        QCOMPARE(recorded, (QList<QPair<int, QString>>{{3, "alert.wav"}, {fxsound::BeepElement, QString()}}));
        QVERIFY(!multimediaLoaded());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("silence.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(silentWave());
        file.close();
        fxsound::setSoundPlayer(nullptr);
        fxsound::playSoundFile(0, file.fileName());
        QVERIFY(multimediaLoaded());
        // Played again from the kit already loaded.
        fxsound::playSoundFile(0, file.fileName());
        QVERIFY(multimediaLoaded());
    }
};

QTEST_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
