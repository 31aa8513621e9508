// One stored series and its file: inserting and reading points, the read
// modes, and files that are damaged or hostile.
#include "modkit/testing/processes.h"
#include "modkit/testing/testenvironment.h"
#include "modules/historystore/sdtfile.h"
#include "modules/historystore/symbol.h"
#include "modules/historystore/tests/storetesting.h"

#include <QtTest>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <memory>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// "100,200:9,300": times, with an optional close after a colon (else the time).
std::vector<fxtrCandle> parsePoints(const QString& text)
{
    std::vector<fxtrCandle> out;
    // Skipping empty parts makes "" an empty list, so a row with nothing stored or nothing
    // inserted calls InsertData with a count of 0.
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split(':');
        const int time = pieces[0].toInt();
        // Without a colon the close equals the time, which describe relies on to print the short
        // form. "200:9" gives time 200 and close 9, while "200" gives time 200 and close 200.
        out.push_back(storetest::candle(time, pieces.size() > 1 ? pieces[1].toFloat() : float(time)));
    }
    return out;
}

// The inverse of parsePoints, so expected rows use the same notation as the input. A close equal
// to the time is left out, hence "100:100" would come back as "100". Open, high, low and volume do
// not appear, so a difference in them goes unseen here.
QString describe(const fxtrCandle* points, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << (points[i].close == float(points[i].time)
                      ? QString::number(points[i].time)
                      : QString::number(points[i].time) + ':' + QString::number(double(points[i].close)));
    return parts.join(',');
}

namePeriod period(char letter, int count)
{
    namePeriod p{};
    p.letter = letter;
    p.count = count;
    return p;
}

// Opens the EURUSD five-minute series in the folder, making its file or taking up one already
// there. The results of Create and OpenFile are dropped on purpose of use: tests where they fail
// still get a symbol and check how its later calls answer.
std::unique_ptr<CSymbol> newSeries(const QString& folder, bool readOnly = false)
{
    auto symbol = std::make_unique<CSymbol>(QStringLiteral("EURUSD"), period('I', 5), QStringLiteral("EURUSD"),
                                            QByteArray("Bid"), QStringLiteral("TOLMAR"), readOnly);
    // The views have to be in place before Create, because the header it writes lists them and the
    // point size is derived from them.
    symbol->InsertStoreViews();
    symbol->Create(folder);
    symbol->OpenFile();
    return symbol;
}

bool insert(CSymbol& symbol, const QString& points)
{
    const std::vector<fxtrCandle> list = parsePoints(points);
    // The candles go in as raw bytes, which holds as long as fxtrCandle is laid out like the
    // store's candle columns: a 4-byte time and five floats, 24 bytes in all. A change to either
    // side breaks this cast.
    return symbol.InsertData(int(list.size()), reinterpret_cast<const char*>(list.data()));
}

QString readAll(CSymbol& symbol)
{
    // Room for 1000 points; a series longer than that would be cut at its oldest 1000 without any
    // sign in the returned text.
    std::vector<fxtrCandle> buffer(1000);
    GET_SYMBOL_DATA_REQUEST request{};
    request.mode = DS_READ_OLDEST;
    // The count goes in as the capacity and comes back as the number of points read, so describe
    // must use request.count and not the buffer's size.
    request.count = int32_t(buffer.size());
    request.buffer = buffer.data();
    if (!symbol.GetData(&request))
        return QStringLiteral("failed");
    return describe(buffer.data(), request.count);
}

// A header the store writes for the EURUSD 5-minute series, with changes
// made to it by the caller.
struct HeaderBytes
{
    QByteArray bytes;
    // Builds the header by hand, not through CSymbol, so the tests check the stored format itself.
    // With no descriptions the offsets other tests patch are: 0 signature length, 256 version, 258
    // description length, 262 description count, 264 header length, 268 view count, and 269 the
    // first view.
    HeaderBytes(int descriptions, const QList<QPair<int, QByteArray>>& views)
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // QDataStream writes big-endian unless told otherwise; the file's numbers are
        // little-endian.
        out.setByteOrder(QDataStream::LittleEndian);
        // Writes a text field of fixed size: one length byte, the text, then zeros up to 255
        // bytes, so 256 in all. The text must not be longer than 255 bytes, as the length byte and
        // the padding are computed from its size.
        auto text = [&](const QByteArray& t) {
            out << quint8(t.size());
            out.writeRawData(t.constData(), t.size());
            out.writeRawData(QByteArray(255 - t.size(), '\0').constData(), 255 - t.size());
        };
        text("Component Jet Data File");
        // The description length covers the 2-byte count and two 256-byte fields per description,
        // but not its own four bytes. No descriptions give 2, one gives 514.
        out << quint16(1) << quint32(2 + 512 * descriptions) << quint16(descriptions);
        for (int i = 0; i < descriptions; ++i) {
            text("name");
            text("value");
        }
        // This length does count its own four bytes. The fixed part is 4 + 1 + 512 for two names +
        // 5 for the period + 512 for provider and quote type + 4 for the price step = 1038, and a
        // view adds 1 + 256. Five views give 2323.
        out << quint32(1038 + 257 * views.size()) << quint8(views.size());
        for (const auto& view : views) {
            out << quint8(view.first);
            text(view.second);
        }
        text("EURUSD");
        text("EURUSD");
        out << quint8('I') << qint32(5);
        text("TOLMAR");
        text("Bid");
        // By default the stream writes a float as eight bytes. Single precision keeps the price
        // step at the four bytes counted in the header length.
        out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        out << 0.0001f;
    }
};

QList<QPair<int, QByteArray>> candleViews()
{
    // Type 4 is the float column the store gives a candle series. Changing a type, a name or the
    // number of columns here makes the header one the store does not accept for this period.
    return {{4, "Open"}, {4, "High"}, {4, "Low"}, {4, "Close"}, {4, "Volume"}};
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array, so a caller that
    // compares contents should first check that it got some.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lowest descriptor number free now: with the limit there, no file
// can be opened.
int lowestFreeDescriptor()
{
    // dup returns the lowest free number, so all numbers below it are taken. If it returns 7, a
    // limit of 7 allows just 0 to 6: files already open keep working and the next open fails.
    const int probe = ::dup(0);
    ::close(probe);
    return probe;
}

// A process limit for the life of the object; a write past the file-size
// limit fails instead of raising its signal.
class ProcessLimit
{
public:
    ProcessLimit(int resource, rlim_t value) : m_resource(resource)
    {
        ::getrlimit(resource, &m_saved);
        // Ignored before the limit is lowered, so no write can meet the new limit while the signal
        // would still end the process. The write then fails with an error the code under test can
        // handle.
        m_signal = ::signal(SIGXFSZ, SIG_IGN);
        // Just the soft limit changes. Keeping the hard one lets the destructor raise the limit
        // again without privileges.
        const rlimit next{value, m_saved.rlim_max};
        ::setrlimit(resource, &next);
    }
    // Undone in reverse order: the limit goes back first, so the signal has its old effect again
    // only once writes are no longer restricted. The limit holds for the whole process, so keep
    // the object's scope short.
    ~ProcessLimit()
    {
        ::setrlimit(m_resource, &m_saved);
        ::signal(SIGXFSZ, m_signal);
    }

private:
    int m_resource;
    rlimit m_saved{};
    sighandler_t m_signal;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY returns from this helper alone: the test is marked failed, but the calling
    // function runs on. Opening for writing alone also truncates, so a second call replaces the
    // earlier contents.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// QtTest runs the private slots as tests, and a slot with a _data partner runs once per row. init
// and cleanup surround each row, so rows start with a new environment and an empty series folder
// and cannot affect one another. Most tests create a series with newSeries or plant bytes with
// writeFile, act through CSymbol, then compare the points read back or the raw file on disk.
class TestHistoryFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    // Ends in a slash, since tests append file names to it directly.
    QString folder;

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        folder = env->FilePath("data/TOLMAR/");
        QVERIFY(QDir().mkpath(folder));
    }
    void cleanup() { env.reset(); }

    void insertAndRead_data()
    {
        // The first batch is stored, the second merged into it, and the result read with the given
        // mode. The rows use mode 0 for the newest points, 1 for a time range and 2 for the
        // oldest; from and to matter to the range rows.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("expected");
        QTest::newRow("equal time replaces") << "100,200,300"
                                             << "200:9" << 2 << 0 << 0 << 10 << "100,200:9,300";
        QTest::newRow("earlier time shifts") << "100,200"
                                             << "50" << 2 << 0 << 0 << 10 << "50,100,200";
        QTest::newRow("middle time shifts the tail") << "100,300"
                                                     << "200" << 2 << 0 << 0 << 10 << "100,200,300";
        // The batch need not be sorted or free of duplicates. Time 100 comes twice, first with
        // close 100 and then 7, and the later one is kept.
        QTest::newRow("unsorted batch, later wins") << ""
                                                    << "300,100,200,100:7" << 2 << 0 << 0 << 10 << "100:7,200,300";
        // Both kinds of replacement in one batch: 100:5 replaces the last stored point, and 200:6
        // replaces a point that the same batch has just appended.
        QTest::newRow("append and replace the last") << "100"
                                                     << "100:5,200,200:6,300" << 2 << 0 << 0 << 10 << "100:5,200:6,300";
        // 300 and 400 extend the series before 150 turns up in front of stored point 200. The
        // points already appended must survive the switch to an insert in the middle.
        QTest::newRow("appends then an earlier one") << "100,200"
                                                     << "300,400,150" << 2 << 0 << 0 << 10 << "100,150,200,300,400";
        // A range starts with the last point before from, so that the value in force at that time
        // is included. From 250 thus starts at 200, and the point at 400 is left out because to is
        // exclusive.
        QTest::newRow("range: point before from, to excluded") << "100,200,300,400"
                                                               << "" << 1 << 250 << 400 << 10 << "200,300";
        // The point before is taken even when from falls exactly on a stored time: from 200 starts
        // at 100, not at 200.
        QTest::newRow("range: from on a stored time") << "100,200,300,400"
                                                      << "" << 1 << 200 << 400 << 10 << "100,200,300";
        QTest::newRow("range: from before the first") << "100,200,300,400"
                                                      << "" << 1 << 50 << 250 << 10 << "100,200";
        QTest::newRow("range: capacity bounds the read") << "100,200,300,400"
                                                         << "" << 1 << 50 << 1000 << 2 << "100,200";
        QTest::newRow("range: to before from") << "100,200,300,400"
                                               << "" << 1 << 300 << 100 << 10 << "";
        QTest::newRow("newest: count clamped to the file") << "100,200,300"
                                                           << "" << 0 << 0 << 0 << 10 << "100,200,300";
        QTest::newRow("newest two") << "100,200,300"
                                    << "" << 0 << 0 << 0 << 2 << "200,300";
        QTest::newRow("oldest two") << "100,200,300"
                                    << "" << 2 << 0 << 0 << 2 << "100,200";
        // A mode number outside the known ones is no error; it reads from the first point, up to
        // the capacity.
        QTest::newRow("other mode: from the first, clamped") << "100,200,300"
                                                             << "" << 7 << 0 << 0 << 2 << "100,200";
        QTest::newRow("negative capacity reads nothing") << "100,200"
                                                         << "" << 0 << 0 << 0 << -5 << "";
        QTest::newRow("empty series") << ""
                                      << "" << 0 << 0 << 0 << 5 << "";
    }
    void insertAndRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, inserted);
        QFETCH(int, mode);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, capacity);
        QFETCH(QString, expected);
        auto symbol = newSeries(folder);
        QVERIFY(insert(*symbol, stored));
        // In the read-only rows this batch is empty, and inserting nothing must still count as
        // success.
        QVERIFY(insert(*symbol, inserted));

        GET_SYMBOL_DATA_REQUEST count{};
        count.mode = mode;
        count.from = from;
        count.to = to;
        count.count = capacity;
        // Asked without a buffer, since GetDataCount has to answer from the file and the request's
        // fields alone.
        QVERIFY(symbol->GetDataCount(&count));

        // A guard point after the capacity shows that nothing is written past it.
        std::vector<fxtrCandle> buffer(size_t(qMax(capacity, 0)) + 1, storetest::candle(-1));
        GET_SYMBOL_DATA_REQUEST request{};
        request.mode = mode;
        request.from = from;
        request.to = to;
        request.count = capacity;
        request.buffer = buffer.data();
        QVERIFY(symbol->GetData(&request));
        QCOMPARE(describe(buffer.data(), request.count), expected);
        QCOMPARE(buffer.back().time, -1);
        // The two counts are compared for modes 0 and 2 with a capacity of zero or more. With
        // three points stored, mode 0 and capacity 10, both must be 3.
        if (mode != 7 && capacity >= 0 && mode != 1)
            QCOMPARE(count.count, request.count);
    }

    void newFileHoldsOnlyTheHeader()
    {
        auto symbol = newSeries(folder);
        const QString path = symbol->File()->Path();
        QCOMPARE(symbol->GetDataPointCount(), 0);
        // 262 bytes up to the end of the description length, 2 for the description count, and 2323
        // for the rest of the header with five views: 2587 in all.
        QCOMPARE(QFileInfo(path).size(), qint64(262 + 2 + 2323));
        QVERIFY(insert(*symbol, "100"));
        QCOMPARE(symbol->GetDataPointCount(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The first insert adds four zero bytes after the header and then the 24-byte point.
        // Points therefore begin at 2591, not at 2587 where a new file ends, and the point count
        // has to be 0 for the shorter file.
        QCOMPARE(bytes.size(), 2591 + 24);
        QCOMPARE(bytes.mid(2587, 4), QByteArray(4, '\0'));
        QCOMPARE(qFromLittleEndian<int32_t>(bytes.constData() + 2591), 100);
    }

    void partialLastPointIsIgnored()
    {
        // The temporary symbol is gone at the end of this statement; it serves to make the file
        // and learn its path.
        const QString path = newSeries(folder)->File()->Path();
        {
            auto symbol = newSeries(folder);
            QVERIFY(insert(*symbol, "100,200,300"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Ten bytes are less than one point. After the start at 2591 the file holds 72 + 10 = 82
        // bytes, and 82 / 24 rounds down to 3 points.
        file.write(QByteArray(10, '\x7f'));
        file.close();
        auto symbol = std::make_unique<CSymbol>(path, false);
        QVERIFY(symbol->LoadProperties());
        QVERIFY(symbol->OpenFile());
        QCOMPARE(symbol->GetDataPointCount(), 3);
        // The new point has to start where the third one ends and cover the ten stray bytes.
        // Appended at the file's end instead, it would be out of step with the 24-byte grid.
        QVERIFY(insert(*symbol, "400"));
        QCOMPARE(readAll(*symbol), QStringLiteral("100,200,300,400"));
    }

    void reopenedSeriesKeepsItsPoints()
    {
        const QString path = newSeries(folder)->File()->Path();
        {
            auto symbol = newSeries(folder);
            QVERIFY(insert(*symbol, "100,200"));
        }
        // Creating the same series again rewrites its header in place.
        auto again = newSeries(folder);
        QCOMPARE(readAll(*again), QStringLiteral("100,200"));
        QVERIFY(!QFileInfo::exists(path + ".old"));
    }

    void fileThatDoesNotFitIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A description block moves all that follows by 512 bytes, so the store's own header,
        // which has none, cannot be written over this one in place.
        QTest::newRow("with a description block") << HeaderBytes(1, candleViews()).bytes + QByteArray(48, '\1');
        HeaderBytes version(0, candleViews());
        // Low byte of the little-endian version number.
        version.bytes[256] = 2;
        QTest::newRow("version 2") << version.bytes;
        HeaderBytes signature(0, candleViews());
        // Byte 0 is the length, so this changes the first letter and leaves the length right.
        signature.bytes[1] = 'X';
        QTest::newRow("foreign signature") << signature.bytes;
        // Names, column count and file size all match the store's; the column type is the one
        // difference.
        QTest::newRow("other columns")
            << HeaderBytes(0, {{5, "Open"}, {5, "High"}, {5, "Low"}, {5, "Close"}, {5, "Volume"}}).bytes;
    }
    void fileThatDoesNotFitIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        const QString path = folder + "EURUSD_I5_Bid.cjd";
        writeFile(path, bytes);
        // Create finds the planted file, moves it to the .old name and starts a new series at the
        // same path.
        auto symbol = newSeries(folder);
        QCOMPARE(symbol->File()->Path(), path);
        // The old bytes are never rewritten: they are kept whole beside the new series.
        QFile old(path + ".old");
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), bytes);
        QVERIFY(insert(*symbol, "100"));
        QCOMPARE(readAll(*symbol), QStringLiteral("100"));
    }

    // The one write that replaces a whole file (an insert before the last
    // point) leaves the old file whole when it fails or the program dies
    // part-way; the series goes on from the old points.
    void failedRewriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("disk full while writing") << "full";
        QTest::newRow("no temporary file (as in a read-only folder)") << "notemp";
        QTest::newRow("crash while writing") << "crash";
    }
    void failedRewriteKeepsTheOldFile()
    {
        QFETCH(QString, failure);
        auto symbol = newSeries(folder);
        QVERIFY(insert(*symbol, "100,200,300,400"));
        const QString path = symbol->File()->Path();
        const QByteArray before = fileBytes(path);
        QVERIFY(!before.isEmpty());
        if (failure == "crash") {
            // The child inherits the open series and does the insert in its own process, so its
            // limit and its death leave the test process untouched.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // Killed by the system when the new file passes the limit.
                ::signal(SIGXFSZ, SIG_DFL);
                // Four points make 2591 + 96 = 2687 bytes, so the limit is 2657. The rewrite with
                // five points needs 2711 and is stopped part-way.
                const rlimit size{rlim_t(before.size() - 30), rlim_t(before.size() - 30)};
                ::setrlimit(RLIMIT_FSIZE, &size);
                // 150 lies before the last point, which forces a rewrite of the whole file. If the
                // child survives it, _exit(0) ends it without running the test's cleanup, and the
                // signal check below fails.
                insert(*symbol, "150");
                ::_exit(0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGXFSZ);
            // What it left names it, so that a later run can tell it is gone.
            const QString writer = QFileInfo(path).fileName() + QString(".new.held.%1.").arg(child);
            const QStringList left = QDir(folder).entryList({writer + "*"}, QDir::Files | QDir::Hidden);
            QCOMPARE(left.size(), 1);
            // The name ends in a random part of six characters, the same form the names in
            // staleReplacementsGo_data have.
            QCOMPARE(left.first().size(), writer.size() + 6);
        } else {
            // The size limit stops the write of the new file, as a full disk would. The descriptor
            // limit stops it from being opened at all, while the series file, already open, can
            // still be read.
            ProcessLimit limit(failure == "full" ? RLIMIT_FSIZE : RLIMIT_NOFILE,
                               failure == "full" ? rlim_t(before.size() - 30) : rlim_t(lowestFreeDescriptor()));
            // The limit ends with this block, so the checks below run under normal conditions.
            QVERIFY(!insert(*symbol, "150"));
        }
        QCOMPARE(fileBytes(path), before);
        if (failure != "crash")
            QCOMPARE(readAll(*symbol), QStringLiteral("100,200,300,400"));
        // what a crash leaves beside the file is no series and no obstacle
        auto again = std::make_unique<CSymbol>(path, false);
        QVERIFY(again->LoadProperties());
        QVERIFY(again->OpenFile());
        QCOMPARE(readAll(*again), QStringLiteral("100,200,300,400"));
        // The same insert that failed now has to succeed, whatever the earlier attempt left in the
        // folder.
        QVERIFY(insert(*again, "150"));
        QCOMPARE(readAll(*again), QStringLiteral("100,150,200,300,400"));
    }

    void staleReplacementsGo_data()
    {
        // {dead}, {live} and {self} in a name are replaced with process ids when the row runs.
        // earlier means the file's time lies before this run, and removed is whether opening the
        // series deletes it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("removed");
        QTest::newRow("an earlier run's") << "EURUSD_I5_Bid.cjd.new.held.{dead}.x7k2m0"
                                          << "file" << true << true;
        // Process ids are reused. The name carries this process's id, but the file is older than
        // the run and nobody holds it, so its writer is gone.
        QTest::newRow("an earlier process that had this run's id") << "EURUSD_I5_Bid.cjd.new.held.{self}.x7k2m0"
                                                                   << "file" << true << true;
        QTest::newRow("another terminal's, still running") << "EURUSD_I5_Bid.cjd.new.held.{live}.x7k2m0"
                                                           << "held file" << true << false;
        // Differs from the row with this run's id above just in its age: a new file may belong to
        // a rewrite now going on in another thread.
        QTest::newRow("this run's, on another thread") << "EURUSD_I5_Bid.cjd.new.held.{self}.x7k2m0"
                                                       << "file" << false << false;
        QTest::newRow("a writer's odd random part") << "EURUSD_I5_Bid.cjd.new.held.{dead}.X7K2M0"
                                                    << "file" << true << false;
        QTest::newRow("an earlier version's, of a gone writer") << "EURUSD_I5_Bid.cjd.new.{dead}.x7k2m0"
                                                                << "file" << true << true;
        // Names without "held" have no lock to go by, so the process id decides: this file is not
        // locked, yet it stays while a process with that id runs. For the same reason the next
        // row, with this process's own id, stays despite its age.
        QTest::newRow("an earlier version's, still running") << "EURUSD_I5_Bid.cjd.new.{live}.x7k2m0"
                                                             << "file" << true << false;
        QTest::newRow("an earlier version's, named with this run's id") << "EURUSD_I5_Bid.cjd.new.{self}.x7k2m0"
                                                                        << "file" << true << false;
        QTest::newRow("first name") << "EURUSD_I5_Bid.cjd.new" << "file" << true << true;
        QTest::newRow("a later name") << "EURUSD_I5_Bid.cjd.new1" << "file" << true << true;
        QTest::newRow("the last name") << "EURUSD_I5_Bid.cjd.new99" << "file" << true << true;
        QTest::newRow("this run's own") << "EURUSD_I5_Bid.cjd.new" << "file" << false << false;
        // The numbered names run from .new1 to .new99, without a leading zero, so new100 and new01
        // belong to someone else.
        QTest::newRow("beyond the names") << "EURUSD_I5_Bid.cjd.new100" << "file" << true << false;
        QTest::newRow("a number no replacement takes") << "EURUSD_I5_Bid.cjd.new01" << "file" << true << false;
        QTest::newRow("another word") << "EURUSD_I5_Bid.cjd.newer" << "file" << true << false;
        QTest::newRow("another series") << "GBPUSD_I5_Bid.cjd.new" << "file" << true << false;
        QTest::newRow("a kept file") << "EURUSD_I5_Bid.cjd.old" << "file" << true << false;
        QTest::newRow("a link") << "EURUSD_I5_Bid.cjd.new" << "link" << true << false;
    }
    // A rewrite cut by a kill leaves its next version beside the series
    // file, and nothing reads it: a later run removes it when it opens the
    // series. Only a plain file of the rewrite's own names for that series,
    // from before the run, whose writer is gone, goes: a second terminal of
    // the user's may be rewriting the same series.
    void staleReplacementsGo()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, earlier);
        QFETCH(bool, removed);
        // Has to stay in scope until the series has been opened, or the id put in for {live} would
        // name a dead process.
        fxtest::LiveProcess live;
        QVERIFY(live.pid() > 0);
        name.replace("{dead}", QString::number(fxtest::DeadProcessId()));
        name.replace("{live}", QString::number(live.pid()));
        name.replace("{self}", QString::number(::getpid()));
        const QString path = folder + "EURUSD_I5_Bid.cjd";
        // A valid header without points, so that LoadProperties and OpenFile succeed and the open
        // gets as far as clearing up.
        writeFile(path, HeaderBytes(0, candleViews()).bytes);
        const QString planted = folder + name;
        if (kind == "link") {
            writeFile(folder + "notes.txt", "user's");
            QVERIFY(QFile::link(folder + "notes.txt", planted));
        } else {
            writeFile(planted, "cut rewrite");
        }
        // Held as a writer in the middle of its rewrite holds its next version.
        QFile holder(planted);
        if (kind == "held file") {
            QVERIFY(holder.open(QIODevice::ReadOnly));
            // An flock lock belongs to the open file, not to the process, so a second open in this
            // same process meets it just as another terminal's would.
            QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
        }
        if (earlier) {
            const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
            // The time is set after the writing, which would renew it. AT_SYMLINK_NOFOLLOW ages
            // the link itself and not the file it leads to.
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(planted).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
        CSymbol symbol(path, false);
        QVERIFY(symbol.LoadProperties());
        QVERIFY(symbol.OpenFile());
        // exists follows a link, so isSymLink is asked as well: a link counts as present whatever
        // has become of its target.
        QCOMPARE(QFileInfo(planted).isSymLink() || QFileInfo::exists(planted), !removed);
        if (kind == "link")
            QCOMPARE(fileBytes(folder + "notes.txt"), QByteArray("user's"));
    }

    // A new file whose header cannot reach the disk is not left cut in place.
    void newFileOnAFullDiskIsNotLeftCut()
    {
        const QString path = folder + "EURUSD_I5_Bid.cjd";
        {
            // 100 bytes end inside the 256-byte signature field, so the 2587-byte header cannot be
            // written whole.
            ProcessLimit limit(RLIMIT_FSIZE, 100);
            auto symbol = newSeries(folder);
            QVERIFY(!insert(*symbol, "100"));
        }
        // at most the empty file the open leaves, never a cut header
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        // The limit is lifted by now, and creating the series again has to work from whatever the
        // failed attempt left, an empty file or none.
        auto symbol = newSeries(folder);
        QVERIFY(insert(*symbol, "100"));
        QCOMPARE(readAll(*symbol), QStringLiteral("100"));
    }

    void hostileHeadersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = HeaderBytes(0, candleViews()).bytes;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated header") << good.left(100);
        // Cuts the header in the name of the second view, which starts at 526 and ends at 783; the
        // 24 bytes added when the file is written do not fill the gap.
        QTest::newRow("truncated views") << good.left(600);
        QByteArray version = good;
        version[256] = 2;
        QTest::newRow("version 2") << version;
        QByteArray signature = good;
        // The signature text is intact and 23 bytes long; its length byte now says 22.
        signature[0] = 22;
        QTest::newRow("signature length") << signature;
        QTest::newRow("huge description count")
            << HeaderBytes(0, candleViews()).bytes.left(258) + QByteArray::fromHex("02fcff01ffff");
        QByteArray length = good;
        // Without descriptions the length must be 2, for the count field alone.
        length[258] = 3;
        QTest::newRow("description length disagrees") << length;
        QByteArray headerLength = good;
        // 2324 in place of the 2323 that five views call for.
        headerLength[264] = char(headerLength[264] + 1);
        QTest::newRow("header length disagrees") << headerLength;
        QByteArray views = good;
        // 255 views would need 65535 bytes, far more than the file has.
        views[268] = char(255);
        QTest::newRow("view count past the end") << views;
        QTest::newRow("unknown column type")
            << HeaderBytes(0, {{9, "Open"}, {4, "High"}, {4, "Low"}, {4, "Close"}, {4, "Volume"}}).bytes;
        // The header is consistent in itself, with lengths for two views. It is refused because
        // its period is five minutes, and tick columns do not belong to that.
        QTest::newRow("tick columns for a candle series") << HeaderBytes(0, {{4, "Value"}, {4, "Volume"}}).bytes;
    }
    void hostileHeadersAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = folder + "EURUSD_I5_Bid.cjd";
        // The 24 zero bytes are the size of one point, so a reader cannot refuse these files
        // merely for ending at the header.
        writeFile(path, bytes + QByteArray(24, '\0'));
        if (bytes.isEmpty())
            writeFile(path, QByteArray());
        CSymbol symbol(path, false);
        QVERIFY(!symbol.LoadProperties());
    }

    void goodHeaderLoads()
    {
        const QString path = folder + "EURUSD_I5_Bid.cjd";
        writeFile(path, HeaderBytes(0, candleViews()).bytes);
        CSymbol symbol(path, false);
        QVERIFY(symbol.LoadProperties());
        QCOMPARE(symbol.Name(), QStringLiteral("EURUSD"));
        QCOMPARE(symbol.QuoteType(), QByteArray("Bid"));
        QCOMPARE(symbol.Period().count, 5);
        // A 4-byte time and five 4-byte floats.
        QCOMPARE(symbol.GetDataPointSize(), 24);
    }

    void dailyPeriodCountReadsAsZero()
    {
        auto symbol = std::make_unique<CSymbol>(QStringLiteral("EURUSD"), period('D', 7), QStringLiteral("EURUSD"),
                                                QByteArray("Bid"), QStringLiteral("TOLMAR"), false);
        symbol->InsertStoreViews();
        QVERIFY(symbol->Create(folder));
        // The count of 7 has no part in a daily file name, where a five-minute series has "I5".
        // Loading the file gives a count of 0, so the 7 does not survive the round trip.
        QCOMPARE(QFileInfo(symbol->File()->Path()).fileName(), QStringLiteral("EURUSD_D_Bid.cjd"));
        CSymbol loaded(symbol->File()->Path(), false);
        QVERIFY(loaded.LoadProperties());
        QCOMPARE(loaded.Period().letter, 'D');
        QCOMPARE(loaded.Period().count, 0);
    }

    void fileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("quoteType");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "EURUSD" << QByteArray("Bid") << "EURUSD_I5_Bid.cjd";
        QTest::newRow("slash") << "EUR/USD" << QByteArray("Bid") << "EUR%2FUSD_I5_Bid.cjd";
        // The dot is encoded just at the start of the name. The later dots may stay, because with
        // the slashes encoded they can no longer form a path.
        QTest::newRow("parent folder") << "../../x" << QByteArray("Bid") << "%2E.%2F..%2Fx_I5_Bid.cjd";
        QTest::newRow("backslash and control") << "a\\b\x01" << QByteArray("Bid") << "a%5Cb%01_I5_Bid.cjd";
        QTest::newRow("quote type with slash") << "EURUSD" << QByteArray("../Bid") << "EURUSD_I5_..%2FBid.cjd";
        // The percent sign is encoded too; otherwise a name with "%2F" in it would share a file
        // with a name that has a slash there.
        QTest::newRow("percent") << "A%B" << QByteArray("Bid") << "A%25B_I5_Bid.cjd";
    }
    void fileNamesStayInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, quoteType);
        QFETCH(QString, fileName);
        CSymbol symbol(name, period('I', 5), name, quoteType, QStringLiteral("TOLMAR"), false);
        symbol.InsertStoreViews();
        QVERIFY(symbol.Create(folder));
        const QFileInfo info(symbol.File()->Path());
        QCOMPARE(info.fileName(), fileName);
        QCOMPARE(info.absoluteDir(), QDir(folder));
        QVERIFY(info.exists());
        // The header keeps the name itself.
        CSymbol loaded(info.filePath(), false);
        QVERIFY(loaded.LoadProperties());
        // The original name comes from the header and is never decoded from the file name.
        QCOMPARE(loaded.Name(), name);
    }

    // Whatever stands at a series path in place of a plain file is kept
    // aside as itself; the open never waits on it and nothing is made or
    // written through a link, inside the data folder or outside it.
    void strangerAtTheSeriesPathIsKeptAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type"); // what the kept name holds afterwards
        QTest::newRow("named pipe") << "pipe" << int(S_IFIFO);
        QTest::newRow("link leading nowhere, outside") << "dangling" << int(S_IFLNK);
        QTest::newRow("link to a file outside") << "outside" << int(S_IFLNK);
        QTest::newRow("link to a device") << "device" << int(S_IFLNK);
        QTest::newRow("folder") << "folder" << int(S_IFDIR);
    }
    void strangerAtTheSeriesPathIsKeptAside()
    {
        QFETCH(QString, kind);
        QFETCH(int, type);
        const QString path = folder + "EURUSD_I5_Bid.cjd";
        // Created just for the "outside" row. In the other rows its absence at the end shows that
        // nothing was made through a link.
        const QString outside = env->FilePath("elsewhere/target.cjd");
        QVERIFY(QDir().mkpath(env->FilePath("elsewhere")));
        const QByteArray outsideBytes("the user's own file");
        const QByteArray name = QFile::encodeName(path);
        if (kind == "pipe")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/null", path));
        else
            QVERIFY(QFile::link(outside, path));
        if (kind == "outside")
            writeFile(outside, outsideBytes);

        // The store works on the screen thread: an open that waits on the
        // pipe would hold the program for good. It runs here on its own
        // thread so that the test can see the wait and end it.
        std::promise<QString> done;
        // Shared, because the result is read more than once: get on a plain future would leave it
        // without a state, and the worker's release still asks for it afterwards.
        std::shared_future<QString> result = done.get_future().share();
        const auto finished = [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        struct Worker
        {
            std::thread thread;
            std::function<void()> release;
            // Runs on a failed check too, since the test macros return from the function. A thread
            // still joinable when destroyed would end the program, and joining before release
            // could wait forever on the pipe. The worker is declared after done, result and
            // finished, so they outlive the thread.
            ~Worker()
            {
                release();
                thread.join();
            }
        } worker{std::thread([this, &done] {
                     auto symbol = newSeries(folder);
                     done.set_value(insert(*symbol, "100") ? readAll(*symbol) : QStringLiteral("not written"));
                 }),
                 // An open that waits on the pipe ends once a writer comes and goes.
                 [&] {
                     for (int i = 0; i < 1000 && !finished(); ++i) {
                         // Without a reader, a non-blocking open of a pipe for writing fails at
                         // once, so this loop cannot hang itself. Once a reader waits, the open
                         // succeeds and lets it go on. 1000 turns of 10 ms bound the loop to about
                         // ten seconds.
                         const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                         if (fd >= 0)
                             ::close(fd);
                         result.wait_for(std::chrono::milliseconds(10));
                     }
                 }};
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 20000);
        QCOMPARE(result.get(), QStringLiteral("100"));

        struct stat kept;
        // lstat looks at the kept name itself. stat would follow a link and report its target, or
        // fail on the one leading nowhere.
        QCOMPARE(::lstat(QFile::encodeName(path + ".old").constData(), &kept), 0);
        QCOMPARE(int(kept.st_mode & S_IFMT), type);
        struct stat fresh;
        QCOMPARE(::lstat(name.constData(), &fresh), 0);
        QVERIFY(S_ISREG(fresh.st_mode));
        if (kind == "outside")
            QCOMPARE(fileBytes(outside), outsideBytes);
        else
            QVERIFY(!QFileInfo::exists(outside));
    }

    void readOnlySeriesIgnoresInserts()
    {
        {
            auto writable = newSeries(folder);
            QVERIFY(insert(*writable, "100"));
        }
        auto symbol = newSeries(folder, true);
        // Inserting into a read-only series answers true and stores nothing, so the return value
        // does not tell a caller that the points were dropped.
        QVERIFY(insert(*symbol, "50,200"));
        QCOMPARE(readAll(*symbol), QStringLiteral("100"));
    }

    void seriesWithoutFileReportsFailure()
    {
        // A folder that cannot be made: its parent is a file.
        writeFile(env->FilePath("blocker"), "x");
        auto symbol = newSeries(env->FilePath("blocker/TOLMAR/"));
        // File() is there to ask even though Create failed; it is just not open.
        QVERIFY(!symbol->File()->IsOpen());
        QVERIFY(!insert(*symbol, "100"));
        std::vector<fxtrCandle> buffer(4);
        GET_SYMBOL_DATA_REQUEST request{};
        request.mode = DS_READ_NEWEST;
        request.count = 4;
        request.buffer = buffer.data();
        QVERIFY(!symbol->GetData(&request));
        // On failure the count is set to 0, not left at the capacity of 4, so a caller that goes
        // by the count alone reads nothing from the buffer.
        QCOMPARE(request.count, 0);
        QVERIFY(!symbol->GetDataCount(&request));
    }
};

// The test class with its Q_OBJECT is declared in this source file, so the moc output has to be
// included below it for the program to link.
QTEST_MAIN(TestHistoryFile)
#include "tst_historyfile.moc"
