// What a sound costs the program's end and the screen, the real kit playing
// it as the terminal does. The end: a sound is played (a session begins or
// closes) and the program is told to end at once, or 1.5 s later; the time
// from then to the process's end. The screen: the first play (the kit's own
// loading included) and a second play of the same sound while the kit may
// still load the first, at a few delays; how long each call held the
// thread. Both for the longest file a notification may be (4 MB) beside a
// tenth of a second of sound, in the same run, as medians and the slowest
// of the rounds. Then what refusing a 100 MB and a 1 GB sound costs the
// call that plays it. With a sound server (PULSE_SERVER) or without.
#include "modkit/ui/sound/soundplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// The system's monotonic clock, the same in every process.
qint64 monotonicMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

QByteArray le16(quint16 value)
{
    const quint16 little = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&little), 2);
}

QByteArray le32(quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&little), 4);
}

// 16-bit stereo at 44.1 kHz, length bytes of a tone; sparse past written
// bytes (the sizes the kit refuses are never read).
bool writeWave(const QString& path, quint32 length, qint64 written)
{
    const QByteArray format = "fmt " + le32(16) + le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
    const QByteArray head = "RIFF" + le32(4 + 24 + 8 + length) + "WAVE" + format + "data" + le32(length);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    QByteArray tone(int(std::min<qint64>(written, 1 << 20)), '\0');
    for (int i = 0; i < tone.size(); ++i)
        tone[i] = char((i * 37) & 0x7f);
    for (qint64 left = written; left > 0; left -= tone.size())
        if (file.write(tone.constData(), std::min<qint64>(left, tone.size())) < 0)
            return false;
    return file.resize(head.size() + qint64(length));
}

// The child: a window, the sound, the end. Prints the monotonic time of
// the end's request.
int endChild(int argc, char** argv)
{
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int delay = std::atoi(argv[3]);
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    QTimer::singleShot(0, &app, [&] {
        fxsound::playSoundFile(1, file);
        QTimer::singleShot(delay, &app, [&] {
            std::printf("%lld\n", monotonicMs());
            std::fflush(stdout);
            window.close();
            app.quit();
        });
    });
    return app.exec();
}

// The child: the sound, and the same again after the delay; prints how
// long each call held the thread, in microseconds.
int secondChild(int argc, char** argv)
{
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int delay = std::atoi(argv[3]);
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&] {
        QElapsedTimer held;
        held.start();
        fxsound::playSoundFile(1, file);
        const qint64 first = held.nsecsElapsed() / 1000;
        QTimer::singleShot(delay, &app, [&app, &file, first] {
            QElapsedTimer again;
            again.start();
            fxsound::playSoundFile(1, file);
            std::printf("%lld %lld\n", first, again.nsecsElapsed() / 1000);
            std::fflush(stdout);
            // The end comes after both sounds loaded.
            QTimer::singleShot(1500, &app, &QApplication::quit);
        });
    });
    return app.exec();
}

// Runs a child; its numbers and the time of its end, or nothing.
QList<qint64> runChild(const char* mode, const QString& file, int delay, qint64* endedAt)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {mode, file, QString::number(delay)});
    if (!child.waitForStarted() || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    *endedAt = monotonicMs();
    QList<qint64> values;
    for (const QByteArray& word : child.readAllStandardOutput().simplified().split(' ')) {
        bool ok = false;
        values << word.toLongLong(&ok);
        if (!ok)
            return {};
    }
    return child.exitCode() == 0 ? values : QList<qint64>();
}

constexpr int Rounds = 5;

// The median and the slowest of the times.
struct Spread
{
    double median = -1;
    double slowest = -1;
};

Spread spread(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// The end over rounds, in ms after the request.
Spread endAfter(const QString& file, int delay)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        qint64 ended = 0;
        const QList<qint64> asked = runChild("--end", file, delay, &ended);
        if (asked.size() != 1)
            return {};
        times.push_back(double(ended - asked.first()));
    }
    return spread(times);
}

// The first and the second play over rounds and delays, in ms.
std::pair<Spread, Spread> plays(const QString& file)
{
    std::vector<double> first;
    std::vector<double> second;
    for (int round = 0; round < Rounds; ++round)
        for (int delay : {0, 5, 10, 20, 40}) {
            qint64 ended = 0;
            const QList<qint64> held = runChild("--second", file, delay, &ended);
            if (held.size() != 2)
                return {};
            first.push_back(held[0] / 1000.0);
            second.push_back(held[1] / 1000.0);
        }
    return {spread(first), spread(second)};
}

// The call that refuses the file, in ms, the slowest of rounds.
double refusal(const QString& file)
{
    qint64 slowest = 0;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer call;
        call.start();
        fxsound::playSoundFile(1, file);
        slowest = std::max(slowest, call.nsecsElapsed());
    }
    return slowest / 1e6;
}

const char* verdict(double value, double goal)
{
    return value >= 0 && value < goal ? "met" : "MISSED";
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && qstrcmp(argv[1], "--end") == 0)
        return endChild(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--second") == 0)
        return secondChild(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString shortSound = dir.filePath("short.wav");
    const QString longest = dir.filePath("longest.wav");
    const QString song = dir.filePath("100mb.wav");
    const QString giga = dir.filePath("1gb.wav");
    // 4 MB to the byte; 100 MB; 1 GB.
    if (!dir.isValid() || !writeWave(shortSound, 17640, 17640) || !writeWave(longest, 4194260, 4194260) ||
        !writeWave(song, 100u << 20, 100 << 20) || !writeWave(giga, 1u << 30, 1 << 20)) {
        std::printf("bench_soundplayer: cannot write the sounds\n");
        return 1;
    }
    // On a machine others share, the tenth of a second shows what the load
    // alone adds.
    for (int delay : {0, 1500}) {
        const Spread base = endAfter(shortSound, delay);
        const Spread most = endAfter(longest, delay);
        std::printf("end %d ms after the sound, at the 4 MB bound: median %.0f ms, slowest %.0f ms (goal under "
                    "1000 ms): %s; a tenth of a second of sound: median %.0f ms, slowest %.0f ms\n",
                    delay, most.median, most.slowest, verdict(most.slowest, 1000), base.median, base.slowest);
    }
    const auto base = plays(shortSound);
    const auto most = plays(longest);
    std::printf("first play at the 4 MB bound: median %.1f ms, slowest %.1f ms; a tenth of a second: median %.1f ms, "
                "slowest %.1f ms\n",
                most.first.median, most.first.slowest, base.first.median, base.first.slowest);
    std::printf("second play at the 4 MB bound: median %.1f ms, slowest %.1f ms (goal under 250 ms): %s; a tenth of "
                "a second: median %.1f ms, slowest %.1f ms\n",
                most.second.median, most.second.slowest, verdict(most.second.slowest, 250), base.second.median,
                base.second.slowest);
    for (const QString& file : {song, giga}) {
        const double ms = refusal(file);
        std::printf("%s refused in %.2f ms (goal under 250 ms): %s\n", qPrintable(QFileInfo(file).fileName()), ms,
                    verdict(ms, 250));
    }
    std::fflush(stdout);
    return 0;
}
