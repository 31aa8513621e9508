// The quote table inside the dealing window after the terminal is closed and
// started again in the same per-user folder: the staged program as a process,
// offscreen, with a driver that notes the table's layout. The first start
// shows the table whole; the second, which reads back the instruments that a
// session in game mode saved with the dealing window, shows it the same way:
// no scroll bars, every row and the whole price column on view.
#include "modkit/testing/staging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using fxtest::copyTree;
using fxtest::install;

namespace {
const QStringList Instruments = {"EUR/USD", "GBP/USD", "USD/JPY", "USD/CHF", "AUD/USD", "USD/CAD",
                                 "EUR/GBP", "EUR/JPY", "EUR/CHF", "GBP/JPY", "GBP/CHF"};
} // namespace

class TestTableSecondStart : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    int run()
    {
        return fxtest::runStagedTerminal(dir.path());
    }
    // The driver's notes of one start (1 or 2).
    QList<QByteArray> notes(int start) const
    {
        QFile file(dir.path() + "/work/tabledriver.txt");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> all = file.readAll().split('\n');
        QList<QByteArray> lines;
        int seen = 0;
        for (const QByteArray& line : all) {
            if (line.startsWith("shown "))
                ++seen;
            if (seen == start && !line.isEmpty())
                lines << line;
        }
        return lines;
    }
    static QByteArray line(const QList<QByteArray>& lines, const QByteArray& head)
    {
        for (const QByteArray& line : lines)
            if (line.startsWith(head))
                return line;
        return QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString root = dir.path() + "/root";
        QVERIFY(QDir().mkpath(root + "/bin") && QDir().mkpath(dir.path() + "/home") &&
                QDir().mkpath(dir.path() + "/work"));
        QVERIFY(copyTree(QStringLiteral(FX_STAGED_SHARE), root + "/share/apps/quarneforex"));
        QVERIFY(copyTree(QStringLiteral(FX_STAGED_MODULES), root + "/lib/quarneforex"));
        QVERIFY(install(qEnvironmentVariable("FX_CORE_BINARY"), root + "/bin/tradeterm"));
        QVERIFY(install(qEnvironmentVariable("FX_FIXTURE_DIR") + "/libfxfix_tabledriver.so",
                        root + "/lib/quarneforex/libfxfix_tabledriver.so"));
    }

    void secondStartShowsTheTableAsTheFirst()
    {
        QCOMPARE(run(), 0);
        const QList<QByteArray> first = notes(1);
        QVERIFY2(line(first, "bars ") == "bars 0 0", first.join('\n').constData());
        QVERIFY2(first.contains("on view"), first.join('\n').constData());

        // The instruments a game-mode session lists are saved with the
        // dealing window's table when the terminal closes; outside game mode
        // nothing lists them, so they are written into the saved state here.
        const QString path = dir.path() + "/home/.quarneforex/etc/mainWindow.vsd";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray state = file.readAll();
        file.close();
        const int dealing = state.indexOf("<IDSQUARNE>");
        const int table = state.indexOf("<Table", dealing);
        const int header = state.indexOf("<Header>", table);
        const int count = state.indexOf("numRows=\"1\"", table);
        QVERIFY2(dealing >= 0 && table > dealing && header > table && count > table && count < header,
                 state.constData());
        QByteArray rows;
        for (const QString& name : Instruments)
            rows += "<Row ExName=\"" + name.toUtf8() + "\" Name=\"" + name.toUtf8() + "\" Post=\"TOLMAR\"></Row>\n";
        state.insert(header, rows);
        state.replace(count, 11, "numRows=\"" + QByteArray::number(Instruments.size() + 1) + "\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(state), qint64(state.size()));
        file.close();

        QCOMPARE(run(), 0);
        const QList<QByteArray> second = notes(2);
        const QByteArray both = first.join('\n') + "\n----\n" + second.join('\n');
        QCOMPARE(line(second, "rows ").count(' '), Instruments.size());
        QVERIFY2(line(second, "bars ") == "bars 0 0", both.constData());
        QVERIFY2(second.contains("on view"), both.constData());
        // The table, its hosts, its columns, font and visible area are those
        // of the first start.
        for (const QByteArray& head : {QByteArray("columns"), QByteArray("font "), QByteArray("viewport ")})
            QVERIFY2(line(second, head) == line(first, head), both.constData());
        QByteArrayList firstGeometry, secondGeometry;
        for (const QByteArray& l : first)
            if (l.startsWith("geometry "))
                firstGeometry << l;
        for (const QByteArray& l : second)
            if (l.startsWith("geometry "))
                secondGeometry << l;
        QVERIFY2(!firstGeometry.isEmpty() && firstGeometry == secondGeometry, both.constData());
    }
};

QTEST_MAIN(TestTableSecondStart)
#include "tst_tablesecondstart.moc"
