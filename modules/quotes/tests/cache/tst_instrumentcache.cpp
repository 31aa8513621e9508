// The instrument table and its cache file: what is written at the end, what
// a later start reads back, and files that lie about their contents.
#include "modkit/module/module.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/instrumentcache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <sys/resource.h>

#include <csignal>

#include <cmath>
#include <cstring>
#include <limits>

// There is no module in these tests, so code that asks for it here gets null.
CModule* GetModule()
{
    return nullptr;
}

using quotes::deepHist;
using quotes::listNodes;
using quotes::nodeList;

namespace {
// One node record as the tests want it on disk, including records that contradict themselves. The
// defaults make a valid one, so each test changes just the field it is about. The tag's length of
// 10 takes in the terminating zero of its nine letters.
struct Node
{
    QByteArray tag = QByteArray("nodeKeltu", 10);
    QByteArray name;
    QByteArray type = "Middle";
    double precision = 4;
    // A value of zero or more is written as the count whatever periods holds, which lets a record
    // promise periods that do not follow.
    int32_t declaredPeriods = -1; // -1: the number of periods given
    QList<namePeriod> periods;
    bool terminated = true;
};

// Fixes the byte order on disk to little-endian, whatever the machine. The caller must have sized
// the array to hold four bytes from offset.
void putInt(QByteArray& bytes, int offset, int32_t value)
{
    qToLittleEndian<qint32>(value, reinterpret_cast<uchar*>(bytes.data() + offset));
}

// The file opens with a 614-byte record: the tag at 0, its terminating zero included, and the
// number of nodes at 530. The count is taken as given, so it may disagree with the groups appended
// after it.
QByteArray header(int32_t count, const QByteArray& tag = QByteArray("listNode", 9))
{
    QByteArray bytes(614, '\0');
    std::memcpy(bytes.data(), tag.constData(), size_t(tag.size()));
    putInt(bytes, 530, count);
    return bytes;
}

// A node takes 614 bytes plus 9 for each period. Its fields are the tag at 0, the name at 12, the
// type at 267, the precision at 522 and the period count at 530. With the two default periods of
// middle() that makes 614 + 18 = 632 bytes.
QByteArray group(const Node& node)
{
    QByteArray bytes(614, '\0');
    std::memcpy(bytes.data(), node.tag.constData(), size_t(node.tag.size()));
    if (node.terminated) {
        std::memcpy(bytes.data() + 12, node.name.constData(), size_t(qMin(node.name.size(), 254)));
    } else {
        // Fills the name field to its last byte, 12 to 266, so no zero stands before the type at
        // 267.
        std::memset(bytes.data() + 12, 'Q', 255);
    }
    std::memcpy(bytes.data() + 267, node.type.constData(), size_t(node.type.size()));
    // The double is moved as raw bits so that its byte order can be fixed like that of the
    // integers.
    quint64 bits = 0;
    std::memcpy(&bits, &node.precision, sizeof(bits));
    qToLittleEndian<quint64>(bits, reinterpret_cast<uchar*>(bytes.data() + 522));
    putInt(bytes, 530, node.declaredPeriods >= 0 ? node.declaredPeriods : node.periods.size());
    for (const namePeriod& period : node.periods) {
        // A period record is packed without padding: the letter at 0, then two 32-bit numbers at 1
        // and 5.
        QByteArray record(9, '\0');
        record[0] = period.letter;
        putInt(record, 1, period.count);
        putInt(record, 5, period.second);
        bytes += record;
    }
    return bytes;
}

// A valid node with a five-minute and a day period, so that a reader has period records to step
// over before the next node.
Node middle(const char* name, QList<namePeriod> periods = {{'I', 5, 0}, {'D', 0, 0}})
{
    Node node;
    node.name = name;
    node.periods = periods;
    return node;
}

// Names come in the list's own order, so a test that compares them directly also checks the order.
QStringList names(listNodes& list)
{
    QStringList out;
    list.forEach([&out](nodeList& node) { out << QString::fromLatin1(node.name()); });
    return out;
}

coreNameInstrument identity(const char* name, const char* type, char letter, int count)
{
    coreNameInstrument out;
    // Zeroing first terminates the name and leaves the fields not set below at zero.
    std::memset(&out, 0, sizeof(out));
    for (int i = 0; name[i]; ++i)
        out.name[i] = static_cast<unsigned short>(name[i]);
    std::strcpy(out.symbol, type);
    out.period.letter = letter;
    out.period.count = count;
    return out;
}
} // namespace

class TestInstrumentCache : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    QTemporaryDir* dir = nullptr;
    QString path;

    void writeFile(const QByteArray& bytes)
    {
        // The file is closed when this returns, so the bytes are written out before a list opens
        // the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        // Runs before every test and every data row, so each starts in an empty directory with no
        // cache left by another.
        env = new fxtest::TestEnvironment();
        dir = new QTemporaryDir();
        path = dir->filePath("trNode.dat");
    }

    void cleanup()
    {
        delete dir;
        delete env;
    }

    void listedNodesSurviveARestart()
    {
        {
            // The inner scope matters: destroying the list is what writes the file, and the second
            // list must be built after that.
            listNodes list(nullptr, path);
            auto* eur = list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "x", 5, nodeList::Listed));
            list.addNode(new nodeList(nullptr, "OLDONE", "Middle", "x", 2, nodeList::NotListed));
            list.addNode(new nodeList(nullptr, "GBPUSD", "Middle", "x", 4, nodeList::Listed));
            deepHist fiveMinutes(time_period('I', 5, 0), 0);
            deepHist days(time_period('D', 0, 0), 0);
            eur->addInterval(fiveMinutes);
            eur->addInterval(days);
            list.sortNodes();
        }
        listNodes again(nullptr, path);
        // OLDONE was not listed when the first list ended, so it is missing here.
        QCOMPARE(names(again), (QStringList{"EURUSD", "GBPUSD"}));
        QCOMPARE(again.getPrices("eurusd", 'M'), 5);
        // Nodes read from the cache start as not listed, although they were listed when saved.
        // Both stay that way here because no list of instruments arrives.
        QCOMPARE(again.getCountForType(nodeList::NotListed), 2);
        const coreNameInstrument fiveMinutes = identity("EURUSD", "Middle", 'I', 5);
        // Periods are saved along with their node; the ten-minute one below was not added and must
        // not be found.
        QVERIFY(again.findNodePeriod(&fiveMinutes));
        const coreNameInstrument tenMinutes = identity("EURUSD", "Middle", 'I', 10);
        QVERIFY(!again.findNodePeriod(&tenMinutes));
    }

    // A save that the disk cannot take whole leaves the previous file as it
    // was: here the process may write fewer bytes than the new list needs,
    // and all of them fit in the save file's buffer, so only its last flush
    // fails.
    void failedSaveKeepsThePreviousFile()
    {
        {
            listNodes list(nullptr, path);
            list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "x", 5, nodeList::Listed));
        }
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::ReadOnly));
        const QByteArray before = previous.readAll();
        previous.close();
        QVERIFY(!before.isEmpty());
        {
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            // Going over the file size limit raises this signal, which would end the process by
            // default. Ignored, it lets the write fail with an error that the save can report.
            const auto signal = ::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered; keeping the hard one lets the process raise it again
            // afterwards. The previous file is 1228 bytes, a header and one node, so the limit is
            // 1244, while twenty nodes and a header need 21 * 614 = 12894.
            const rlimit small{rlim_t(before.size() + 16), saved.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
            bool written = true;
            {
                // This list must also end while the limit is in force, since its destructor may
                // save once more.
                listNodes list(nullptr, path);
                for (int i = 0; i < 20; ++i)
                    list.addNode(new nodeList(nullptr, qPrintable(QString("PAIR%1").arg(i)), "Middle", "x", 4,
                                              nodeList::Listed));
                written = list.writeToFile();
            }
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, signal);
            // Checked after the limit and the signal are restored: a failing QVERIFY leaves the
            // function at once and would carry the limit into later tests.
            QVERIFY(!written);
        }
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        listNodes again(nullptr, path);
        QCOMPARE(names(again), QStringList{"EURUSD"});
    }

    // The cache is the program's own plain file: whatever else stands at its
    // path (a pipe, a link) is neither waited on, read through nor written
    // through, and nothing is made where a link leads.
    void nonFileAtCachePathIsLeftAlone_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"pipe", "link to a file elsewhere", "link that leads nowhere"})
            QTest::newRow(form) << QString(form);
    }
    void nonFileAtCachePathIsLeftAlone()
    {
        QFETCH(QString, form);
        const QString elsewhere = dir->filePath("elsewhere.dat");
        QByteArray outside;
        {
            // A valid cache is made at the other path, so reading through the link would show up
            // as EURUSD in the list.
            listNodes list(nullptr, elsewhere);
            list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "x", 5, nodeList::Listed));
        }
        QFile written(elsewhere);
        QVERIFY(written.open(QIODevice::ReadOnly));
        outside = written.readAll();
        written.close();
        if (form == "pipe") {
            // Opening a pipe for reading normally waits for a writer. There is none here, so a
            // list that did so would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            if (form == "link that leads nowhere")
                QVERIFY(QFile::remove(elsewhere));
            QVERIFY(QFile::link(elsewhere, path));
        }
        {
            listNodes list(nullptr, path);
            // The list must start empty in all three forms, even where the link leads to a
            // readable cache.
            QCOMPARE(names(list), QStringList());
            list.addNode(new nodeList(nullptr, "GBPUSD", "Middle", "x", 4, nodeList::Listed));
            QVERIFY(!list.writeToFile());
        }
        if (form == "pipe") {
            struct stat info;
            // lstat looks at the path itself, so a pipe replaced by a regular file would be
            // noticed.
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
        } else {
            QVERIFY(QFileInfo(path).isSymLink());
        }
        if (form == "link that leads nowhere") {
            // Checked after the list is gone, so this covers the save in its destructor as well as
            // the explicit one.
            QVERIFY(!QFileInfo::exists(elsewhere));
        } else if (form == "link to a file elsewhere") {
            QFile again(elsewhere);
            QVERIFY(again.open(QIODevice::ReadOnly));
            QCOMPARE(again.readAll(), outside);
        }
    }

    // Bytes the format leaves open are written as zero, not as whatever
    // memory held.
    void unusedBytesAreZero()
    {
        {
            listNodes list(nullptr, path);
            list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "x", 5, nodeList::Listed));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // One node without periods gives two records of 614 bytes. The checks below cover the gaps
        // between their fields: 9 to 529 lies between the header's tag and its count, and 534 to
        // 613 follows the count.
        QCOMPARE(bytes.size(), 614 * 2);
        QCOMPARE(bytes.mid(9, 521), QByteArray(521, '\0'));
        QCOMPARE(bytes.mid(534, 80), QByteArray(80, '\0'));
        QCOMPARE(bytes.mid(614 + 10, 2), QByteArray(2, '\0'));
        // The name field starts at 12 and EURUSD with its terminator takes 7 bytes, which leaves
        // 248 up to the type at 267.
        QCOMPARE(bytes.mid(614 + 12 + 7, 248), QByteArray(248, '\0'));
        QCOMPARE(bytes.mid(614 + 534, 80), QByteArray(80, '\0'));
    }

    void fileLeftAloneWithoutListedNodes()
    {
        // With no listed node there is nothing to save, and the old content must survive even
        // though it is not a valid cache.
        writeFile("previous content");
        {
            listNodes list(nullptr, path);
            list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "x", 5, nodeList::NotListed));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("previous content"));
    }

    void overlongPathIsRefused()
    {
        // The file name alone has 260 characters. The list drops such a path when it is built and
        // then works without a file, so its end writes nothing.
        const QString longPath = dir->path() + "/" + QString(260, 'p');
        {
            listNodes list(nullptr, longPath);
            QVERIFY(list.path().isEmpty());
            list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "x", 5, nodeList::Listed));
        }
        QVERIFY(!QFile::exists(longPath));
    }

    void readsWhatTheFileHolds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("precision"); // of the first node

        QTest::newRow("two nodes") << header(2) + group(middle("EURUSD")) + group(middle("USDJPY"))
                                   << QStringList{"EURUSD", "USDJPY"} << 4;
        // The Bid node is left out, but its period records must still be stepped over for USDJPY
        // to be found.
        Node bid = middle("EURUSD");
        bid.type = "Bid";
        QTest::newRow("only Middle nodes")
            << header(2) + group(bid) + group(middle("USDJPY")) << QStringList{"USDJPY"} << 4;
        QTest::newRow("header tag in another case")
            << header(1, QByteArray("ListNode", 9)) + group(middle("EURUSD")) << QStringList() << 4;
        Node fraction = middle("EURUSD");
        // The fraction is cut off, not rounded: 5.9 gives 5.
        fraction.precision = 5.9;
        QTest::newRow("precision truncated") << header(1) + group(fraction) << QStringList{"EURUSD"} << 5;
        Node huge = middle("EURUSD");
        // Infinity has no integer value, so the node is kept with the default of 4 digits.
        huge.precision = std::numeric_limits<double>::infinity();
        QTest::newRow("precision not a number of digits") << header(1) + group(huge) << QStringList{"EURUSD"} << 4;
        Node wrongTag = middle("GBPUSD");
        wrongTag.tag = QByteArray("nodeKeltX", 10);
        wrongTag.periods.clear(); // its period records would not be skipped
        QTest::newRow("node with a wrong tag is dropped")
            << header(2) + group(wrongTag) + group(middle("USDJPY")) << QStringList{"USDJPY"} << 4;
        QTest::newRow("empty") << QByteArray() << QStringList() << 4;
        QTest::newRow("count of zero") << header(0) + group(middle("EURUSD")) << QStringList() << 4;
        // The count is no more than an upper bound: reading ends with the file, and the node
        // already read is kept.
        QTest::newRow("huge node count") << header(0x7fffffff) + group(middle("EURUSD")) << QStringList{"EURUSD"} << 4;
        Node hugePeriods = middle("GBPUSD");
        // Far more periods are promised than the file holds, so this node is dropped while the one
        // before it stays.
        hugePeriods.declaredPeriods = 0x7fffffff;
        QTest::newRow("huge period count")
            << header(2) + group(middle("EURUSD")) + group(hugePeriods) << QStringList{"EURUSD"} << 4;
        QTest::newRow("truncated node record")
            << header(2) + group(middle("EURUSD")) + group(middle("GBPUSD")).left(300) << QStringList{"EURUSD"} << 4;
        // Cutting 4 bytes leaves the last period with 5 of its 9. The whole node goes, not just
        // that period.
        QTest::newRow("truncated period records")
            << header(2) + group(middle("EURUSD")) + group(middle("GBPUSD")).chopped(4) << QStringList{"EURUSD"} << 4;
        QTest::newRow("truncated header") << header(1).left(600) << QStringList() << 4;
        Node unterminated = middle("");
        unterminated.terminated = false;
        // The reader ends the name itself at 254 characters, keeping the last byte of the 255 for
        // the terminator.
        QTest::newRow("name without terminator")
            << header(1) + group(unterminated) << QStringList{QString(254, 'Q')} << 4;
        // Names are compared without regard to case, so the second is a duplicate and the first
        // spelling stays.
        QTest::newRow("same instrument twice")
            << header(2) + group(middle("EURUSD")) + group(middle("eurusd")) << QStringList{"EURUSD"} << 4;
    }

    void readsWhatTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(int, precision);
        writeFile(bytes);
        listNodes list(nullptr, path);
        QStringList found = names(list);
        // Both sides are sorted because these rows check which nodes are read, not their order.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(found, expected);
        // Rows that expect no nodes still carry a precision, which is not looked at.
        if (!expected.isEmpty()) {
            int first = -1;
            list.forEach([&first](nodeList& node) {
                if (first < 0)
                    first = node.precision;
            });
            QCOMPARE(first, precision);
        }
        // Whatever the file held, nothing read from it counts as listed yet.
        QCOMPARE(list.getCountForType(nodeList::Listed), 0);
    }

    // Adding a period that is already there adds no entry but swaps times with it. The stored time
    // goes 0, 9, 11, while b comes back with 0 and c with 9.
    void periodsAddedOnce()
    {
        nodeList node(nullptr, "EURUSD", "Middle", "", 4, nodeList::Listed);
        deepHist a(time_period('I', 5, 0), 7);
        QVERIFY(node.addInterval(a)); // stored as a copy, without the time
        deepHist b(time_period('I', 5, 0), 9);
        QVERIFY(node.addInterval(b));
        QCOMPARE(b.time(), 0);
        deepHist c(time_period('I', 5, 0), 11);
        node.addInterval(c);
        QCOMPARE(c.time(), 9); // the times are exchanged
        deepHist day1(time_period('D', 1, 0), 0);
        deepHist day2(time_period('D', 2, 0), 0);
        node.addInterval(day1);
        node.addInterval(day2);
        // The two day periods count as one although their counts differ, so with the five-minute
        // period there are two.
        QCOMPARE(int(node.periods().size()), 2);
        for (int count = 1; count <= 120; ++count) {
            deepHist minutes(time_period('I', 1000 + count, 0), 0);
            node.addInterval(minutes);
        }
        // A node holds at most 100 periods: 98 of the 120 distinct ones join the two already
        // there, and the rest leave the size unchanged.
        QCOMPARE(int(node.periods().size()), 100);
    }

    void lookUps()
    {
        listNodes list(nullptr);
        list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "", 5, nodeList::Listed));
        QCOMPARE(list.getPrices("EURUSD", 'M'), 5);
        // The price type is part of the look-up: the instrument exists as Middle only, so asking
        // for 'B' gives the default of 4, as an unknown name does.
        QCOMPARE(list.getPrices("EURUSD", 'B'), 4);
        QCOMPARE(list.getPrices("XAUUSD", 'M'), 4);
        fxtrElstData data;
        // Here 1 means not found and 0 found, again without regard to case.
        QCOMPARE(list.getElstData("XAUUSD", 'M', data), 1);
        QCOMPARE(list.getElstData("eurusd", 'M', data), 0);
    }

    void sortedByMajorPairs()
    {
        listNodes list(nullptr);
        // The server names the majors by their currency: "EUR" is EUR/USD, "JPY" USD/JPY.
        list.addNode(new nodeList(nullptr, "GOLD", "Middle", "", 2, nodeList::Listed));
        // The nodes are added in the reverse of the expected order, so the test fails if sorting
        // does nothing.
        list.addNode(new nodeList(nullptr, "JPY", "Middle", "", 2, nodeList::Listed));
        list.addNode(new nodeList(nullptr, "EUR", "Middle", "", 4, nodeList::Listed));
        list.sortNodes();
        QCOMPARE(names(list), (QStringList{"EUR", "JPY", "GOLD"}));
    }

    void dayValuesFollowTicks()
    {
        listNodes list(nullptr);
        list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "", 4, nodeList::Listed));
        const double price = 1.25, value = 2;
        // No day values yet: ticks only set the last tick.
        list.upDateAll("EURUSD", 'M', &price, &value, 1800000000);
        fxtrElstData data;
        list.getElstData("EURUSD", 'M', data);
        QCOMPARE(data.dayStart, 0);
        fxtrElstData day = {};
        // Even an all-zero record counts as day values having arrived; from here on ticks build
        // the day.
        list.upDateElstData("EURUSD", 'M', &day);
        const int32_t t0 = 1800000000; // a Friday, 08:00 UTC
        list.upDateAll("EURUSD", 'M', &price, &value, t0);
        const double higher = 1.30, same = 1.30, lower = 1.20;
        list.upDateAll("EURUSD", 'M', &higher, &value, t0 + 60);
        list.upDateAll("EURUSD", 'M', &same, &value, t0 + 120);
        list.upDateAll("EURUSD", 'M', &lower, &value, t0 + 180);
        list.getElstData("EURUSD", 'M', data);
        // The first tick after that opens the day, giving it both its start and its opening price.
        QCOMPARE(data.dayStart, t0);
        QCOMPARE(data.open, 1.25f);
        QCOMPARE(data.high, 1.30f);
        // A tick equal to the high moves its time on: 1.30 came at t0 + 60 and again at t0 + 120.
        QCOMPARE(data.timeHigh, t0 + 120);
        QCOMPARE(data.low, 1.20f);
        QCOMPARE(data.timeLow, t0 + 180);
        // Four ticks of 2 each; the one sent before the day values is not counted, or this would
        // be 10.
        QCOMPARE(data.volume, 8.0f);
    }

    void disconnectionDropsLiveData()
    {
        listNodes list(nullptr);
        nodeList* node = list.addNode(new nodeList(nullptr, "EURUSD", "Middle", "", 4, nodeList::Listed));
        nodeList* other = list.addNode(new nodeList(nullptr, "USDJPY", "Middle", "", 2, nodeList::Listed));
        // One node is subscribed and the other is not, to show that the change of status reaches
        // just the first.
        node->subscribeStatus = 1;
        const double price = 1.25, value = 1;
        list.upDateAll("EURUSD", 'M', &price, &value, 1800000000);
        QVERIFY(node->hasLastTick());
        list.changeSubscribeStatus(2, true);
        QCOMPARE(node->subscribeStatus, 2);
        // A node that was not subscribed stays at 0 instead of taking the new status.
        QCOMPARE(other->subscribeStatus, 0);
        // The last tick goes with the connection, so an old price is not taken for a live one.
        QVERIFY(!node->hasLastTick());
        list.changeSubscribeStatus(0, false);
        QCOMPARE(node->subscribeStatus, 0);
    }
};

QTEST_MAIN(TestInstrumentCache)
#include "tst_instrumentcache.moc"
