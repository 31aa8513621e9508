// Every sound the modules name by default is in the staged sound folder, as
// a WAV file the multimedia kit plays: short, quiet, without a click, and
// each unlike the others.
#include "modkit/ui/sound/soundplayer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {
struct Wave
{
    QString problem;
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bits = 0;
    QVector<qint16> samples;
};

quint16 u16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}
quint32 u32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

Wave readWave(const QString& path)
{
    Wave wave;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        wave.problem = "cannot open";
        return wave;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        wave.problem = "no RIFF WAVE header";
        return wave;
    }
    if (u32(bytes, 4) != quint32(bytes.size() - 8)) {
        wave.problem = "RIFF length is not the file's";
        return wave;
    }
    bool haveFormat = false;
    for (int at = 12; at + 8 <= bytes.size();) {
        const QByteArray name = bytes.mid(at, 4);
        const quint32 length = u32(bytes, at + 4);
        if (length > quint32(bytes.size() - at - 8)) {
            wave.problem = "chunk past the end";
            return wave;
        }
        if (name == "fmt " && length >= 16) {
            haveFormat = true;
            wave.format = u16(bytes, at + 8);
            wave.channels = u16(bytes, at + 10);
            wave.rate = u32(bytes, at + 12);
            wave.byteRate = u32(bytes, at + 16);
            wave.blockAlign = u16(bytes, at + 20);
            wave.bits = u16(bytes, at + 22);
        } else if (name == "data") {
            if (!haveFormat) {
                wave.problem = "samples before the format";
                return wave;
            }
            for (quint32 i = 0; i + 1 < length; i += 2)
                wave.samples.append(qint16(u16(bytes, at + 8 + int(i))));
            return wave;
        }
        at += 8 + int(length) + int(length & 1);
    }
    wave.problem = "no samples";
    return wave;
}
} // namespace

class TestSounds : public QObject
{
    Q_OBJECT
private slots:
    void shippedSound_data()
    {
        QTest::addColumn<QString>("name");
        // The dealing module's nine defaults (two kinds share the loss
        // sound) and the drawing tools' alerts.
        for (const char* name : {"startQuarne.wav", "logout.wav", "GetPrice.wav", "Doing.wav", "ConfPlus.wav",
                                 "ConfMinus.wav", "ConfDeal.wav", "mail.wav", "alert.wav"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void shippedSound()
    {
        QFETCH(QString, name);
        const QString path = QStringLiteral(FX_SOUND_DIR "/") + name;
        const Wave wave = readWave(path);
        QVERIFY2(wave.problem.isEmpty(), qPrintable(wave.problem));
        // The player hands it to the kit.
        QCOMPARE(fxsound::soundFileProblem(path), QString());
        // 16-bit PCM mono at a rate every sound output takes.
        QCOMPARE(wave.format, quint16(1));
        QCOMPARE(wave.channels, quint16(1));
        QCOMPARE(wave.bits, quint16(16));
        QVERIFY2(wave.rate == 22050 || wave.rate == 44100, qPrintable(QString::number(wave.rate)));
        QCOMPARE(wave.blockAlign, quint16(2));
        QCOMPARE(wave.byteRate, wave.rate * 2);
        // Short: a sound never outlasts the event it marks.
        QVERIFY(!wave.samples.isEmpty());
        QVERIFY2(double(wave.samples.size()) / wave.rate < 0.6, qPrintable(QString::number(wave.samples.size())));
        // Quiet: the loudest sample is at -12 dBFS or below.
        int peak = 0;
        for (qint16 s : wave.samples)
            peak = qMax(peak, qAbs(int(s)));
        QVERIFY2(peak > 0, "silent");
        QVERIFY2(peak <= int(32768 * std::pow(10.0, -12.0 / 20.0)), qPrintable(QString::number(peak)));
        // No click: it fades in from silence and out to it, its first and
        // last millisecond staying below a tenth of the peak.
        const int edge = int(wave.rate / 1000);
        QVERIFY(wave.samples.size() > 2 * edge);
        for (int i = 0; i < edge; ++i) {
            QVERIFY2(qAbs(int(wave.samples[i])) <= peak / 10, qPrintable(QString::number(i)));
            QVERIFY2(qAbs(int(wave.samples[wave.samples.size() - 1 - i])) <= peak / 10, qPrintable(QString::number(i)));
        }
    }

    // Each kind of event sounds its own way: no two files hold the same samples.
    void soundsDiffer()
    {
        QSet<QByteArray> seen;
        const QStringList names = QDir(QStringLiteral(FX_SOUND_DIR)).entryList({"*.wav"}, QDir::Files);
        QCOMPARE(names.size(), 9);
        for (const QString& name : names) {
            QFile file(QStringLiteral(FX_SOUND_DIR "/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
            QVERIFY2(!seen.contains(hash), qPrintable(name));
            seen.insert(hash);
        }
    }
};

QTEST_GUILESS_MAIN(TestSounds)
#include "tst_sounds.moc"
