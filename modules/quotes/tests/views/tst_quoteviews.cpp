// The quote module's small windows under the offscreen platform: the
// status-bar indicator with a stand-in status-bar service, the transport
// report, the candle-count form with its all-data question, and the symbol
// chooser.
#include "modkit/testing/scripteddialogs.h"
#include "modules/quotes/ui/controllen.h"
#include "modules/quotes/ui/ownersymbol.h"
#include "modules/quotes/ui/reporttransport.h"
#include "modules/quotes/ui/showinfoinstatusbar.h"

#include <QLineEdit>
#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {
// The status-bar service: every field is a real widget; the messages are kept.
struct StatusBarStandIn
{
    // Only the address of this member is used: the tests pass it to InitData as the bar handle.
    int handle = 0;
    QList<int> messages;
    std::vector<std::unique_ptr<QWidget>> fields;
    // Before the main window is built a field is only recorded: its id is
    // given, its widget comes with the bar.
    bool built = true;
    // Numbering starts at 1, so no text field ever gets the id 0.
    int nextId = 1;
    QList<int> textIds;

    // Answers the messages the way the indicator expects: wparam carries the address of a record,
    // and the reply is written back into that record. The return value is 0 in each case, so a
    // caller learns of success only from the id and window fields.
    int receive(int message, FX_WPARAM wparam)
    {
        // Each message is logged before it is handled, so a test can count deletions even though
        // those leave the widgets in place.
        messages << message;
        if (message == MSB_DELETE_TEXT)
            textIds.removeAll(reinterpret_cast<msb_text*>(wparam)->id);
        if (message == MSB_ADD_TEXT) {
            auto* record = reinterpret_cast<msb_text*>(wparam);
            // The id is given before the check of built. An early field therefore has an id that a
            // later MSB_DELETE_TEXT can name, while its window stays as the caller set it.
            record->id = nextId++;
            textIds << record->id;
            if (!built)
                return 0;
            fields.emplace_back(new QLabel());
            fields.back()->resize(record->width, 20);
            record->window = reinterpret_cast<intptr_t>(fields.back().get());
        } else if (message == MSB_ADD_PROGRESS) {
            auto* record = reinterpret_cast<msb_progress*>(wparam);
            auto* bar = new QProgressBar();
            bar->setMaximum(record->maximum);
            bar->setValue(record->value);
            fields.emplace_back(bar);
            record->window = reinterpret_cast<intptr_t>(fields.back().get());
        }
        return 0;
    }
    CShowInfoInStatusBar::Send send()
    {
        return [this](void*, int message, FX_WPARAM wparam, FX_LPARAM) { return receive(message, wparam); };
    }
};

// The record is initialised first and then five fields are overwritten; a test that needs another
// field, such as jobs, sets it on the returned copy.
quotes::reportData report(int32_t from, int32_t to, int32_t last, int requested, int received)
{
    quotes::reportData out;
    quotes::inicReportData(&out);
    out.from = from;
    out.to = to;
    out.lastTime = last;
    out.requestedCount = requested;
    out.received = received;
    return out;
}

// Samples one pixel at half the height but at the fixed column 8, not at half the width. The
// widget must therefore be at least nine pixels wide.
QColor centre(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return QColor(image.pixel(8, image.height() / 2));
}

// These serve as identities: only their addresses are handed over, to tell the bound client from a
// foreign one.
int owner = 0;
int client = 0;
int other = 0;
} // namespace

// Each slot builds its own widgets, so the order of the tests does not matter. A slot whose name
// ends in _data supplies the rows for the slot of the same name without that ending, which then
// runs once per row.
class TestQuoteViews : public QObject
{
    Q_OBJECT

private slots:
    void iconShowsTheStateAndTheStatusText()
    {
        StatusBarStandIn bar;
        CShowInfoInStatusBar indicator(bar.send(), [] { return false; });
        indicator.InitData(&owner, &bar.handle);
        QVERIFY(indicator.iconLabel());
        indicator.showInStatusStr(true, QStringLiteral("RT server connected"));
        indicator.showInStatusStr(true, QStringLiteral("RT server connected, 3 jobs"));
        // Two calls with the same state count as one picture change; the second call only replaces
        // the tooltip text.
        QCOMPARE(indicator.pictureChanges(), 1);
        QCOMPARE(indicator.iconLabel()->toolTip(), QStringLiteral("RT server connected, 3 jobs"));
        QVERIFY(centre(indicator.iconLabel()).green() > 150);
        indicator.showInStatusStr(false, QStringLiteral("RT server disconnect"));
        QCOMPARE(indicator.pictureChanges(), 2);
        QVERIFY(centre(indicator.iconLabel()).red() > 150);
    }

    // The icon's field is asked for at the start, when the bar only records
    // it, and again once the main window is built: one field stays, the
    // icon's, not an empty one beside it.
    void oneIconFieldAcrossTheMainWindowBuild()
    {
        StatusBarStandIn bar;
        bar.built = false;
        CShowInfoInStatusBar indicator(bar.send(), [] { return false; });
        indicator.InitData(&owner, &bar.handle);
        QVERIFY(!indicator.iconLabel());
        bar.built = true;
        indicator.createIconConnectData();
        QVERIFY(indicator.iconLabel());
        // The list holds ids added minus ids deleted. A size of 1 means that the early field was
        // given up if a new one was asked for; the repeated call below must keep that balance too.
        QCOMPARE(bar.textIds.size(), 1);
        indicator.createIconConnectData();
        QCOMPARE(bar.textIds.size(), 1);
    }

    // The stop flag is already set before InitData, so the connected state sent here must not
    // reach the picture.
    void stoppedModuleShowsNothing()
    {
        StatusBarStandIn bar;
        bool stopped = true;
        CShowInfoInStatusBar indicator(bar.send(), [&stopped] { return stopped; });
        indicator.InitData(&owner, &bar.handle);
        indicator.showInStatusStr(true, QStringLiteral("up"));
        QCOMPARE(indicator.pictureChanges(), 0);
    }

    void progressFollowsTheBoundClientOnly_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // The range spans three days, 259200 seconds, and the expected maximum is 172800. With the
        // last time 3600 seconds after the start, the expected value is 3780.
        QTest::newRow("by time") << 1000000 << 1000000 + 86400 * 3 << 86400 * 2 << 3600 + 180;
        // With both ends of the range at 0 the bar counts records instead: 500 requested gives the
        // maximum and 120 received the value. The last time of 3600 plays no part.
        QTest::newRow("by records") << 0 << 0 << 500 << 120;
    }
    void progressFollowsTheBoundClientOnly()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        StatusBarStandIn bar;
        CShowInfoInStatusBar indicator(bar.send(), [] { return false; });
        indicator.InitData(&owner, &bar.handle);
        // This call binds the indicator to client; the updates and releases below are judged
        // against that address.
        indicator.InitHistData(&client, report(from, to, from + 3600, 500, 120), false);
        QVERIFY(indicator.progressShown());
        QTEST(indicator.progressBar()->maximum(), "maximum");
        QTEST(indicator.progressBar()->value(), "value");

        // An update from another client must be dropped whole, so the text field is still empty
        // afterwards.
        indicator.UpdateProgressBarData(&other, QStringLiteral("foreign"), report(from, to, from, 1, 1));
        QVERIFY(indicator.textLabel()->text().isEmpty());
        indicator.UpdateProgressBarData(&client, QStringLiteral("Data transfer..."),
                                        report(from, to, from + 7200, 500, 130));
        QCOMPARE(indicator.textLabel()->text(), QStringLiteral("Data transfer..."));

        // A release by a foreign client is ignored while the second argument is false. With true
        // it takes the progress display down whoever asks.
        indicator.ReleaseHistData(&other, false);
        QVERIFY(indicator.progressShown());
        indicator.ReleaseHistData(&other, true);
        QVERIFY(!indicator.progressShown());
        // One text field and one progress field are deleted. The icon has a text field of its own,
        // and a count of 2 would mean that it went as well.
        QCOMPARE(bar.messages.count(MSB_DELETE_TEXT), 1);
        QCOMPARE(bar.messages.count(MSB_DELETE_PROGRESS), 1);
    }

    void reportListsConnectionEvents()
    {
        CReportTransport dialog;
        dialog.setWindowState(Qt::WindowNoState);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Transport report"));
        QVERIFY(dialog.width() >= 428 && dialog.height() >= 177);
        dialog.addConnectionEvent(true, QStringLiteral("RT server connected"));
        dialog.addConnectionEvent(false, QStringLiteral("RT server disconnect"));
        // The label shows the state of the latest event, whereas textQuest gathers the texts of
        // both events.
        QCOMPARE(dialog.sConnect->text(), QStringLiteral("No connect"));
        QVERIFY(dialog.textQuest->text().contains(QStringLiteral("RT server connected")));
        QVERIFY(dialog.textQuest->text().contains(QStringLiteral("RT server disconnect")));
        const QImage picture = dialog.grab().toImage();
        QVERIFY(!picture.isNull());
        // The request field's box is drawn where it belongs.
        QVERIFY(dialog.textQuest->geometry() == QRect(10, 100, 320, 40));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("buttonOk"))->isDefault());
    }

    // A report whose from and to are both 0 makes the dialog measure records: 400 requested
    // becomes the maximum and 100 received the position. The queue length comes from jobs.
    void reportCountsRecordsWithoutATimeRange()
    {
        CReportTransport dialog;
        quotes::reportData data = report(0, 0, 0, 400, 100);
        data.jobs = 2;
        dialog.setParameter(&data, true);
        dialog.setProgressBarValue(&data);
        QVERIFY(dialog.countsRecords());
        QCOMPARE(dialog.progressBar1->maximum(), 400);
        QCOMPARE(dialog.progressBar1->value(), 100);
        QCOMPARE(dialog.sLenQueue->text(), QStringLiteral("2"));
    }

    void candleCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("all");
        QTest::newRow("last entry") << 25000 << 25000 << 4 << false;
        // One above the largest entry falls back to 1000 at index 0 and is not cut down to 25000.
        QTest::newRow("above the list") << 25001 << 1000 << 0 << false;
        // A count inside the range but not in the list is kept as the value, while the combo box
        // rests on its first entry.
        QTest::newRow("not in the list") << 2000 << 2000 << 0 << false;
        // The count -1 stands for all data: the box is checked, the combo box is disabled, and
        // value still reports 1000.
        QTest::newRow("all data") << -1 << 1000 << 0 << true;
    }
    void candleCounts()
    {
        QFETCH(int, count);
        QFETCH(bool, all);
        CMyControlLen form(nullptr, count, nullptr, nullptr);
        QTEST(form.value(), "value");
        QTEST(form.comboData->currentIndex(), "index");
        QCOMPARE(form.checkAllCandle->isChecked(), all);
        QCOMPARE(form.comboData->isEnabled(), !all);
        // GetResult reads the controls, not value. For the row with 2000 the two can therefore
        // differ.
        QCOMPARE(form.GetResult(), all ? -1 : form.GetResultFromCombo());
        form.resize(201, 50);
        QVERIFY(!form.grab().isNull());
    }

    // The count is picked from the list, never typed: keys only look for an
    // entry, so a decimal mark can never join digits into another count.
    void candleCountTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        // Four locales times three texts give twelve rows. They mix locales that use a point with
        // locales that use a comma as the decimal mark.
        for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"})
            for (const char* typed : {"1.5", "1,5", "2 5"})
                QTest::addRow("%s: %s", locale, typed) << QString(locale) << QString(typed);
    }
    void candleCountTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        // The default locale is changed only while the form is built, then set back to C so that
        // the following rows and tests do not inherit it.
        QLocale::setDefault(QLocale(locale));
        CMyControlLen form(nullptr, 3000, nullptr, nullptr);
        QLocale::setDefault(QLocale::c());
        QVERIFY(!form.comboData->isEditable());
        QVERIFY(!form.comboData->lineEdit());
        QTest::keyClicks(form.comboData, typed);
        const int result = form.GetResult();
        // Whichever entry the keys land on, the result must be one of the listed counts and must
        // match the text on display, digit for digit.
        QVERIFY2(std::find(std::begin(CMyControlLen::kCounts), std::end(CMyControlLen::kCounts), result) !=
                     std::end(CMyControlLen::kCounts),
                 qPrintable(QString::number(result)));
        QCOMPARE(form.comboData->currentText(), QString::number(result));
    }

    // All data is asked for with the standard Yes and No buttons; No leaves
    // the form as it was.
    void allDataIsAskedFirst()
    {
        fxtest::CScriptedDialogs dialogs;
        CMyControlLen form(nullptr, 5000, nullptr, &CMyControlLen::standardAsk);
        // The answer has to be queued before the click, because the question is opened and
        // answered inside click().
        dialogs.queueBox(fxtest::CScriptedDialogs::press(QMessageBox::No));
        form.checkAllCandle->click();
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes()[0].buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        QVERIFY(!form.checkAllCandle->isChecked());
        // Index 2 is the entry for 5000 that the form started with, so No has changed neither the
        // selection nor the enabled state.
        QCOMPARE(form.comboData->currentIndex(), 2);
        QVERIFY(form.comboData->isEnabled());

        dialogs.queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Yes));
        form.checkAllCandle->click();
        QVERIFY(form.checkAllCandle->isChecked());
        QCOMPARE(form.GetResult(), -1);
    }

    // The callback is run by the destructor, so the inner scope ends the form's life before the
    // flag is checked.
    void formTellsItsRowWhenItGoes()
    {
        bool told = false;
        {
            CMyControlLen form([&told] { told = true; }, 3000, nullptr, nullptr);
        }
        QVERIFY(told);
    }

    void symbolChooserListsOtherNamesOnce()
    {
        COwnerSymbol chooser(
            QStringLiteral("EUR"),
            [] {
                return QStringList{"EUR", "JPY", "CHF", "JPY"};
            },
            QStringLiteral("Enable change symbol"));
        // Four names shrink to two: EUR is the current symbol and is left out, and the second JPY
        // is dropped. The order of first appearance is kept, so JPY leads.
        QCOMPARE(chooser.nameCombo()->count(), 2);
        QCOMPARE(chooser.nameCombo()->itemText(0), QStringLiteral("JPY"));
        QVERIFY(!chooser.nameCombo()->isEnabled());
        QVERIFY(chooser.width() >= 170 && chooser.height() >= 96);
        chooser.enableBox()->setChecked(true);
        QVERIFY(chooser.nameCombo()->isEnabled());
        bool mark = false;
        QString name;
        chooser.GetData(mark, name);
        QVERIFY(mark);
        QCOMPARE(name, QStringLiteral("JPY"));
        // ClearEnabled resets the mark that GetData reports but leaves the box checked, so the
        // mark and the visible state of the box are separate things.
        chooser.ClearEnabled();
        chooser.GetData(mark, name);
        QVERIFY(!mark);
        QVERIFY(chooser.enableBox()->isChecked());
        QVERIFY(!chooser.grab().isNull());
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc include below is required
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestQuoteViews)
#include "tst_quoteviews.moc"
