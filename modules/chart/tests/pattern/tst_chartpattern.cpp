// Chart-pattern lines: the record readers, the type names and the test feed.
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/dialogs/autochartistdialog.h"
#include "modules/chart/render/patternfeed.h"
#include "modules/chart/render/patternrecord.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <clocale>
#include <cstring>
#include <vector>

// Checks how a comma-separated pattern line becomes a packed chart record, how a test feed turns a
// file of such lines into drawable series, and how the pattern list dialog returns the chosen
// names. Nearly all cases start from one complete sample line and damage a single field of it, so
// an expected value can be traced back to its position in that line. Two readers are compared on
// the same text: the packed record and the feed's own record, which treat empty fields
// differently. The dialog cases queue a script first and then run the dialog, because the clicks
// have to happen inside its modal loop.
class CModule;
CModule* GetModule()
{
    // No module object exists in this test, so a caller asking for one gets null.
    return nullptr;
}

namespace {
// A complete line: 31 fields.
QString line(const QString& name = QStringLiteral("Pennant"), const QString& kind = QStringLiteral("Continuation"))
{
    // Positions matter to the tests below, counted from 1: 5 is the name, 6 the kind, 7 to 9 the
    // integers, 10 to 15 the numbers, 16 and 17 the start and end times, 18 and 19 their prices.
    // Then come the resistance times 20 and 21, support times 22 and 23, resistance prices 24 and
    // 25, support prices 26 and 27, and the prediction's prices and times 28 to 31.
    return QStringLiteral("12345,EURUSD,60,Forex,%1,%2,3,2,1,0.5,1.5,2.5,3.5,4.5,1.2345,"
                          "2010-3-15 14:30:0,2010-3-18 10:0:0,1.3650,1.3710,"
                          "2010-3-15 14:30:0,2010-3-17 9:0:0,2010-3-15 18:0:0,2010-3-17 20:0:0,"
                          "1.3720,1.3695,1.3600,1.3660,1.3750,1.3800,2010-3-19 0:0:0,2010-3-22 0:0:0")
        .arg(name, kind);
}

// The records are packed: a field is read into a value before a comparison binds it.
template <typename T> T value(T field)
{
    return field;
}

// The field number counts from 1 and must exist in the text, as the list is indexed without a
// check. Passing an empty value keeps both commas, so the line still has the same number of
// positions.
QString replaceField(const QString& text, int field, const QString& value)
{
    QStringList fields = text.split(QLatin1Char(','));
    fields[field - 1] = value;
    return fields.join(QLatin1Char(','));
}
} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. A failed comparison returns from the slot at once, so anything that must be restored has to
// be restored before the first check.
class TestChartPattern : public QObject
{
    Q_OBJECT

private slots:
    void typeNames()
    {
        QCOMPARE(CAutoChartistDataPointEx::TypeToString(9), QStringLiteral("Inverse Head and Shoulders"));
        QCOMPARE(CAutoChartistDataPointEx::TypeToString(0), QStringLiteral("Triangle"));
        // Numbers outside the table on either side give an empty name instead of reading past it.
        QVERIFY(CAutoChartistDataPointEx::TypeToString(16).isEmpty());
        QVERIFY(CAutoChartistDataPointEx::TypeToString(-1).isEmpty());
        QCOMPARE(CAutoChartistDataPointEx::GetPatternType(CAutoChartistDataPointEx(line())), CAutoChartistDataPoint::Pennant);
        // Names match by exact case, and an unknown one falls back to Triangle, which is also type
        // 0. The result alone therefore can't tell an unknown name from a real triangle.
        QCOMPARE(CAutoChartistDataPointEx::GetPatternType(CAutoChartistDataPointEx(line("pennant"))),
                 CAutoChartistDataPoint::Triangle);
        QCOMPARE(CAutoChartistDataPointEx::GetPatternType(CAutoChartistDataPointEx(line("Wedge"))),
                 CAutoChartistDataPoint::Triangle);
    }

    void recordReader()
    {
        const CAutoChartistDataPointEx record(line());
        QCOMPARE(value(record.time), 0);
        QCOMPARE(value(record.value), 0.0f);
        QCOMPARE(value(record.id), quint64(12345));
        // Continuation, the default kind in the sample line, is stored as 0 and Reversal as 1.
        QCOMPARE(value(record.kind), 0);
        QCOMPARE(value(CAutoChartistDataPoint(line("Pennant", "Reversal")).kind), 1);
        QCOMPARE(value(record.integerA), 3);
        QCOMPARE(value(record.integerB), 2);
        QCOMPARE(value(record.integerC), 1);
        QCOMPARE(value(record.numbers[5]), 1.2345);
        // Times are read as UTC seconds: 2010-3-15 14:30:0 is day 14683 since 1970, so 14683 *
        // 86400 + 52200 = 1268663400.
        QCOMPARE(value(record.startTime), 1268663400);
        QCOMPARE(value(record.endTime), 1268906400);
        QCOMPARE(value(record.startPrice), 1.3650);
        QCOMPARE(value(record.resistancePrice2), 1.3695);
        QCOMPARE(value(record.supportPrice1), 1.3600);
        QCOMPARE(value(record.predictionPriceTo), 1.3800);
        QCOMPARE(value(record.predictionTimeTo), 1269216000);
        QCOMPARE(record.texts[0], QStringLiteral("EURUSD"));
        QCOMPARE(record.texts[3], QStringLiteral("Pennant"));
        // The record sits in a data-point array as its 172 bytes.
        const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<const CAutoChartistDataPoint*>(&record));
        int32_t start = 0;
        // Copying avoids a misaligned read, since the packed layout gives no alignment: the double
        // at offset 116 below isn't on a multiple of 8. The fixed offsets also catch a reordered
        // or padded struct, which comparisons by member name would miss.
        std::memcpy(&start, bytes + 76, 4);
        QCOMPARE(start, 1268663400);
        double resistance = 0;
        std::memcpy(&resistance, bytes + 116, 8);
        QCOMPARE(resistance, 1.3720);
    }

    // Numbers are read in the C form whatever the locale says.
    void commaLocale()
    {
        const char* saved = std::setlocale(LC_NUMERIC, nullptr);
        // The text is copied because a later setlocale call may overwrite the string that the
        // pointer refers to.
        const QByteArray keep = saved ? QByteArray(saved) : QByteArray("C");
        // The second locale is tried only if the first isn't installed; with neither, the C
        // library's locale stays unchanged and the Qt default set below is the one difference.
        const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German));
        const CAutoChartistDataPoint record(line());
        // A reader that took the comma as decimal point would go wrong here; the expected result
        // stops at the delimiter and gives 1.2345.
        char field[] = "1.2345,2";
        const double read = my::atof(field, ",");
        // Both locales go back before the comparisons, since a failing one leaves the slot early
        // and the following tests would inherit the German settings.
        QLocale::setDefault(before);
        std::setlocale(LC_NUMERIC, keep.constData());
        QCOMPARE(value(record.numbers[5]), 1.2345);
        QCOMPARE(read, 1.2345);
        if (!comma)
            qInfo("no comma locale installed: read under the Qt default only");
    }

    // The record reader drops empty fields, so later fields shift; the
    // feed's record keeps positions.
    void emptyField()
    {
        // Field 30 is emptied and a 32nd is appended, so 31 non-empty fields remain and the line
        // is still long enough once the empty one is dropped. March 22 then moves into position 30
        // and the added March 25 into position 31.
        const QString line30 = replaceField(line(), 30, QString()) + QStringLiteral(",2010-3-25 0:0:0");
        const CAutoChartistDataPointEx record(line30);
        QCOMPARE(value(record.predictionTimeFrom), 1269216000); // field 31 read as field 30
        QCOMPARE(value(record.predictionTimeTo), 1269475200);
        QCOMPARE(value(record.id), quint64(12345));

        const AutoChartistRecord kept(line30);
        QVERIFY(kept.predictionFrom.text.isEmpty());
        QCOMPARE(kept.predictionTo.text, QStringLiteral("2010-3-22 0:0:0"));
        // An empty integer in the middle reads as 0 and its neighbours stay in place, giving 3, 0,
        // 1.
        const AutoChartistRecord middle(replaceField(line(), 8, QString()));
        QCOMPARE(middle.integers[0], 3);
        QCOMPARE(middle.integers[1], 0);
        QCOMPARE(middle.integers[2], 1);
        QCOMPARE(middle.texts[3], QStringLiteral("Pennant"));
        QCOMPARE(middle.start.text, QStringLiteral("2010-3-15 14:30:0"));
        // A record built on its own keeps the date as text with -1 for the time; the feed test
        // sees real seconds after the feed has processed its records.
        QCOMPARE(middle.start.time, -1);
    }

    // Lines the readers cannot take leave a record as it was.
    void badLines_data()
    {
        // Each row breaks one thing in an otherwise good line: the field count, the calendar, the
        // date format, a price or an integer. "1.37x" requires the whole field to be a number, not
        // just its beginning.
        QTest::addColumn<QString>("text");
        const QStringList fields = line().split(QLatin1Char(','));
        QTest::newRow("20 fields") << QStringList(fields.mid(0, 20)).join(QLatin1Char(','));
        QTest::newRow("empty line") << QString();
        QTest::newRow("impossible date") << replaceField(line(), 16, QStringLiteral("2010-13-45 99:0:0"));
        QTest::newRow("time not matching") << replaceField(line(), 20, QStringLiteral("15.03.2010"));
        QTest::newRow("price not a number") << replaceField(line(), 18, QStringLiteral("abc"));
        QTest::newRow("number with trailing text") << replaceField(line(), 24, QStringLiteral("1.37x"));
        QTest::newRow("integer not a number") << replaceField(line(), 7, QStringLiteral("three"));
    }
    void badLines()
    {
        QFETCH(QString, text);
        CAutoChartistDataPointEx record(line());
        // The cast to the base narrows the snapshot to the 172 packed bytes. Comparing all of them
        // also exposes a reader that stored some fields before it met the bad one.
        const QByteArray before(reinterpret_cast<const char*>(static_cast<CAutoChartistDataPoint*>(&record)), 172);
        record << text;
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(static_cast<CAutoChartistDataPoint*>(&record)), 172), before);
        QCOMPARE(record.texts[3], QStringLiteral("Pennant"));
        CAutoChartistDataPoint plain(line());
        const QByteArray plainBefore(reinterpret_cast<const char*>(&plain), 172);
        plain << text;
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&plain), 172), plainBefore);
        AutoChartistRecord kept(line());
        kept << text;
        // The feed's record is held to a result in just these two cases; for the other rows the
        // test only requires that reading the line returns.
        if (QTest::currentDataTag() == QLatin1String("price not a number")
            || QTest::currentDataTag() == QLatin1String("20 fields"))
            QCOMPARE(value(kept.startPrice), 1.3650);
    }

    void feed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("patterns.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write((line() + "\n" + line("Rectangle", "Reversal") + "\n" + line("Flag") + "\n").toLatin1());
        file.close();
        AutoChartistTest test;
        // A missing file leaves the feed empty, and the same object can then be initialised again
        // with a real path.
        test.Init(dir.filePath(QStringLiteral("missing.csv")));
        QCOMPARE(int(test.records().size()), 0);
        test.Init(path);
        QCOMPARE(int(test.records().size()), 3);
        test.Start();
        QCOMPARE(test.seriesCount(), 3);

        coreNameInstrument wanted;
        std::memset(&wanted, 0xAB, sizeof(wanted)); // what follows the name is not compared
        const QString name = QStringLiteral("Rectangle");
        // The + 1 copies the terminating null too. Without it the name would run on into the 0xAB
        // filler and match no record.
        std::memcpy(wanted.name, name.utf16(), size_t(name.size() + 1) * 2);
        fxDataPointArray* series = test.CreateInstrument(wanted);
        QVERIFY(series);
        // Each of the six points takes 8 bytes, a 32-bit time followed by a float, which is how
        // the loop below steps through them.
        QCOMPARE(series->pointCount, 6);
        QCOMPARE(series->columnCount, 2);
        QCOMPARE(series->pointSize, 8);
        QCOMPARE(QByteArray(series->instrument.symbol), QByteArray("Bid"));
        QCOMPARE(series->instrument.period.letter, 'D');
        QCOMPARE(QByteArray(series->columns[1].name), QByteArray("VALUE"));
        // Pattern start, resistance 1, support 1, resistance 2, support 2, pattern end.
        const int32_t times[6] = {1268663400, 1268663400, 1268676000, 1268816400, 1268856000, 1268906400};
        // The points go by time, not by field order: resistance 2 (field 25) comes after support 1
        // (field 26), because 17 March 9:00 is later than 15 March 18:00.
        const float values[6] = {1.3650f, 1.3720f, 1.3600f, 1.3695f, 1.3660f, 1.3710f};
        const auto* points = static_cast<const unsigned char*>(series->points);
        for (int i = 0; i < 6; ++i) {
            int32_t time = 0;
            float value = 0;
            std::memcpy(&time, points + 8 * i, 4);
            std::memcpy(&value, points + 8 * i + 4, 4);
            QCOMPARE(time, times[i]);
            QCOMPARE(value, values[i]);
        }
        QCOMPARE(test.records()[1].resistance2.time, 1268816400);
        // One letter short of a loaded name, so a prefix match would wrongly find Pennant. The
        // copied null ends the name ahead of the letters left over from "Rectangle".
        const QString none = QStringLiteral("Pennan");
        std::memcpy(wanted.name, none.utf16(), size_t(none.size() + 1) * 2);
        QVERIFY(!test.CreateInstrument(wanted));
    }

    // The pattern list dialog, run as the program runs it.
    void listDialog_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("nullItems");
        QTest::newRow("three names") << 3 << false;
        QTest::newRow("empty list") << 0 << false;
        // A count of 2 with no array behind it must give no rows, so the pointer has to be checked
        // before the count is used.
        QTest::newRow("null list") << 2 << true;
    }
    void listDialog()
    {
        QFETCH(int, count);
        QFETCH(bool, nullItems);
        std::vector<INDICATOR_DESCRIPTION> items(3);
        // The zero fill terminates the names, because the copies below leave out the null.
        std::memset(static_cast<void*>(items.data()), 0, items.size() * sizeof(INDICATOR_DESCRIPTION));
        const QString names[3] = {QStringLiteral("Flag"), QStringLiteral("Pennant"), QStringLiteral("Rectangle")};
        for (int i = 0; i < 3; ++i)
            std::memcpy(items[size_t(i)].name, names[i].utf16(), size_t(names[i].size()) * 2);
        INDICATOR_DESCRIPTION_LIST list{count, nullItems ? nullptr : items.data()};
        CAutoChartistDialog dialog(nullptr, &list);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Pattern..."));
        QCOMPARE(dialog.nameList()->headerItem()->text(0), QStringLiteral("Name"));
        const int rows = nullItems ? 0 : count;
        QCOMPARE(dialog.nameList()->topLevelItemCount(), rows);

        fxtest::CScriptedDialogs dialogs;
        // Inside the dialog's own loop: click A, B, then A again, then OK.
        dialogs.queueDialogAction([rows](QDialog& shown) {
            // The zero timer is set before exec but fires once the dialog's loop is running, so
            // the clicks reach a dialog that is already shown.
            QTimer::singleShot(0, &shown, [&shown, rows] {
                auto* self = static_cast<CAutoChartistDialog*>(&shown);
                QTreeWidget* names = self->nameList();
                names->show();
                auto click = [names](int row) {
                    QTreeWidgetItem* item = names->topLevelItem(row);
                    const QRect at = names->visualItemRect(item);
                    QTest::mouseClick(names->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
                };
                // Clicks toggle rows without clearing the others: Flag goes on, Pennant goes on,
                // Flag goes off, and Pennant alone remains. With no rows there is nothing to
                // click, and OK must still accept with an empty selection.
                if (rows == 3) {
                    click(0);
                    click(1);
                    click(0);
                }
                for (QPushButton* button : shown.findChildren<QPushButton*>())
                    if (button->text() == QLatin1String("OK"))
                        button->click();
            });
            // Keeps a stuck dialog from blocking the run: after ten seconds it is rejected, and
            // the check for Accepted fails.
            QTimer::singleShot(10000, &shown, &QDialog::reject);
            return shown.exec();
        });
        // The queued action runs within this call, so it has to be queued beforehand.
        QCOMPARE(fx::Dialogs().execDialog(dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedNames(), rows == 3 ? QStringList{QStringLiteral("Pennant")} : QStringList());
    }

    void listDialogDoubleClick()
    {
        std::vector<INDICATOR_DESCRIPTION> items(1);
        std::memset(static_cast<void*>(items.data()), 0, sizeof(INDICATOR_DESCRIPTION));
        const QString name = QStringLiteral("Flag");
        std::memcpy(items[0].name, name.utf16(), size_t(name.size()) * 2);
        INDICATOR_DESCRIPTION_LIST list{1, items.data()};
        CAutoChartistDialog dialog(nullptr, &list);
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueDialogAction([](QDialog& shown) {
            QTimer::singleShot(0, &shown, [&shown] {
                QTreeWidget* names = static_cast<CAutoChartistDialog*>(&shown)->nameList();
                const QRect at = names->visualItemRect(names->topLevelItem(0));
                // A double click follows a first click on the same row.
                QTest::mouseClick(names->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
                QTest::mouseDClick(names->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
            });
            // Bounded: a dialog the double click did not close is rejected.
            QTimer::singleShot(10000, &shown, &QDialog::reject);
            return shown.exec();
        });
        // No button is pressed in this script, so Accepted can come only from the clicks on the
        // row.
        QCOMPARE(fx::Dialogs().execDialog(dialog), int(QDialog::Accepted));
        // The dialog is grabbed as the user sees it.
        const QImage picture = dialog.grab().toImage();
        // The picture lands in the working directory for viewing; the test itself depends on the
        // width alone.
        picture.save(QDir::current().absoluteFilePath(QStringLiteral("chartpatterndialog.png")));
        QVERIFY(picture.width() > 50);
    }
};

// Widgets need the application object that this main creates. The moc output is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestChartPattern)
#include "tst_chartpattern.moc"
