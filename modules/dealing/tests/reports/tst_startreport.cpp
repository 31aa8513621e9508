// The "Transaction report" request dialog of a dealing widget logged in to
// the scripted dealer: the periods it asks for, byte for byte, the dates it
// refuses, the refusals that end its wait, and what the trader sees.
#include "modkit/testing/enterkeys.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/tests/reports/statementbytes.h"
#include "modules/dealing/window/viewreportqn.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QDateEdit>
#include <QDateTime>
#include <QMessageBox>
#include <QRadioButton>
#include <QTextEdit>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace dealingtest;
using namespace statementbytes;

namespace {
// TZ=GST0: the process's day is Greenwich's.
double dayNumber(const QDate& day, const QTime& time)
{
    // Days with the time as a fraction, 1 January 1970 being 25569. Noon on the day after gives
    // 25570.5.
    return double(QDateTime(day, time, Qt::UTC).toSecsSinceEpoch()) / 86400.0 + 25569.0;
}

// In a request of type 200 the first four bytes are the request's id. The scripted replies 198,
// 203 and 199 must carry it back.
int32_t firstWord(const QByteArray& body)
{
    dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(body.constData()), body.size());
    return in.i32();
}
} // namespace

// Each test logs a dealing widget in to the scripted dealer, opens the dialog through that widget
// and presses its buttons. The requests are read back with bodiesOf, the replies are sent through
// the dealer, and the dialog's state tells whether it still waits. All objects are made anew for
// each test and data row.
class TestStartReportDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    // Takes the modal windows that would otherwise stop the test, and lists in shown the class
    // name of each.
    std::unique_ptr<CNestedModalRunner> runner;
    std::unique_ptr<CWidgetSession> w;
    // The dialog's idea of the current day. A test may change it after init, because the source
    // installed there reads this member when called.
    QDate today;

    // The word decides the type of request: below 2 the dialog sends 157, otherwise 200. It is set
    // before the login. The returned value must be checked, as the rest of a test needs the
    // session.
    bool start(int word = 2)
    {
        w = std::make_unique<CWidgetSession>();
        w->dataWord = word;
        return w->logIn(0);
    }
    CStartReport* dialog() const { return w->widget->startReportDialog(); }
    // Opened as the trader opens it: through the dealing widget.
    void open()
    {
        // A posted event belongs to the queue, which deletes it after delivery, so it has to come
        // from new. It arrives only when the event loop runs, hence the waiting check that
        // follows.
        QCoreApplication::postEvent(w->widget.get(), new events::EventPosition(4, nullptr, nullptr));
        QTRY_VERIFY(dialog()->isVisible());
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        dealing::setSoundPlayer([](int, const QString&) {});
        runner = std::make_unique<CNestedModalRunner>();
        // A Sunday, the last day of a week that starts on Monday.
        today = QDate(2026, 12, 13);
        CStartReport::setTodaySource([this] { return today; });
    }
    void cleanup()
    {
        // The order is the reverse of init: the widget goes while the runner and the date source
        // still exist. The date source is removed afterwards because it refers to this object.
        w.reset();
        runner.reset();
        CStartReport::setTodaySource(nullptr);
        dealing::setSoundPlayer(nullptr);
        env.reset();
    }

    void periods_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QDate>("now");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QDate sunday(2026, 12, 13), monday(2026, 12, 14);
        // Today is one whole day, so the first and the last day are the same.
        QTest::newRow("today, 157") << 1 << sunday << 0 << 0 << sunday << sunday;
        QTest::newRow("today, 200") << 2 << sunday << 0 << 1 << sunday << sunday;
        QTest::newRow("last two days") << 1 << sunday << 1 << 1 << QDate(2026, 12, 12) << sunday;
        // The week starts on Monday, so on Sunday the 13th it reaches back six days to the 7th. On
        // a Monday, in the next row, it is that single day.
        QTest::newRow("this week on a Sunday") << 2 << sunday << 2 << 0 << QDate(2026, 12, 7) << sunday;
        QTest::newRow("this week on a Monday") << 1 << monday << 2 << 0 << monday << monday;
        QTest::newRow("this month") << 2 << monday << 3 << 0 << QDate(2026, 12, 1) << monday;
        // The chosen period crosses a month and ends before today, so both ends must come from the
        // date edits.
        QTest::newRow("starting from") << 1 << monday << 4 << 1 << QDate(2026, 11, 20) << QDate(2026, 12, 1);
        // The latest end allowed: today is still accepted, where wrongDates shows tomorrow
        // refused.
        QTest::newRow("starting from today to today") << 2 << monday << 4 << 0 << monday << monday;
    }
    void periods()
    {
        QFETCH(int, word);
        QFETCH(QDate, now);
        QFETCH(int, kind);
        QFETCH(int, sort);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // Set before the login and the opening of the dialog, so both see the day of this data
        // row.
        today = now;
        QVERIFY(start(word));
        open();
        dialog()->periodButton(kind)->click();
        dialog()->sortButton(sort)->click();
        dialog()->fromEdit()->setDate(first);
        dialog()->toEdit()->setDate(last);
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        const int type = word < 2 ? 157 : 200;
        QTRY_COMPARE(w->bodiesOf(type).size(), 1);
        // The request must go out in one form only, the one the word calls for.
        QCOMPARE(w->bodiesOf(word < 2 ? 200 : 157).size(), 0);
        const QByteArray sent = w->bodiesOf(type).first();
        std::vector<unsigned char> b;
        dealproto::ByteWriter out(b);
        // Only type 200 starts with an id. The test cannot know it beforehand and copies it from
        // what was sent; everything after it is compared for real.
        if (type == 200)
            out.i32(firstWord(sent));
        out.f64(dayNumber(first, QTime(0, 0)));
        // The period runs to the last second of the last day. For one day the two numbers differ
        // by 86399/86400.
        out.f64(dayNumber(last, QTime(23, 59, 59)));
        out.u8(0);
        out.u8(uint8_t(sort));
        // Compared as hex so that a failure prints readable bytes.
        QCOMPARE(sent.toHex(), toBytes(b).toHex());
        QCOMPARE(dialog()->state(), CStartReport::swWait);
        // The caption of the statement names the period as requested.
        QString period, second, sortText, dates;
        dialog()->getNameTypeSortDateOperation(period, second, sortText, dates);
        // The day comes first and is padded to two digits. The trailing space in the format makes
        // sure that the date ends there.
        QVERIFY(dates.startsWith(first.toString(QStringLiteral("dd/MM/yyyy "))));
        QVERIFY(dates.endsWith(last.toString(QStringLiteral(" dd/MM/yyyy"))));
        QCOMPARE(sortText, sort ? QStringLiteral("currency") : QStringLiteral("transaction time"));
    }

    void wrongDates_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("from after to") << QDate(2026, 12, 10) << QDate(2026, 12, 9);
        // Today is the 13th, so this end is one day too late, while the order of the two dates is
        // right.
        QTest::newRow("to after today") << QDate(2026, 12, 10) << QDate(2026, 12, 14);
    }
    void wrongDates()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QVERIFY(start());
        open();
        dialog()->periodButton(4)->click();
        dialog()->fromEdit()->setDate(from);
        dialog()->toEdit()->setDate(to);
        QString text;
        // The script must be in place before the click: the box is modal, and the click returns
        // only after it has closed.
        runner->setScript({QStringLiteral("QMessageBox"),
                           [&] {
                               if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                                   text = box->text();
                           },
                           nullptr});
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        QCOMPARE(runner->shown, QStringList{QStringLiteral("QMessageBox")});
        QCOMPARE(text, QStringLiteral("Wrong parameters!"));
        // The refusal leaves the dialog ready for other dates, and neither type of request has
        // gone out.
        QCOMPARE(dialog()->state(), CStartReport::swIdle);
        QCOMPARE(w->bodiesOf(200).size(), 0);
        QCOMPARE(w->bodiesOf(157).size(), 0);
    }

    // A refusal of the request the dialog sent ends the wait; one of the
    // other request type does not.
    void refusals_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ends");
        QTest::newRow("200 refused by the server") << 2 << "160 of 200" << true;
        // Here the dealer sends no refusal. The statement contains a pair the session does not
        // know, and the session itself reports the request as rejected.
        QTest::newRow("200 whose statement is broken") << 2 << "unknown pair" << true;
        QTest::newRow("157 refused by the server") << 1 << "160 of 157" << true;
        // The dialog waits for an answer to 200, so a refusal of 157 must leave it waiting.
        QTest::newRow("another request refused") << 2 << "160 of 157" << false;
    }
    void refusals()
    {
        QFETCH(int, word);
        QFETCH(QString, how);
        QFETCH(bool, ends);
        QVERIFY(start(word));
        open();
        dialog()->sortButton(1)->click();
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        const int type = word < 2 ? 157 : 200;
        QTRY_COMPARE(w->bodiesOf(type).size(), 1);
        // Set up after the request and before the answer, so it counts only the rejection caused
        // below.
        QSignalSpy rejects(w->session(), &CIdsObject::ServerReject);
        if (how == QLatin1String("unknown pair")) {
            const int id = firstWord(w->bodiesOf(200).first());
            // The statement has to be opened under the request's id before its data can follow.
            w->dealer->Send(RoleData, 198, Start198(id, 1, 10, 20));
            w->dealer->Send(RoleData, 203, Data203(id, {Trade("AUD", "NZD", 1)}));
        } else {
            w->dealer->Send(
                RoleDealer, 160,
                Reject(how.endsWith(QLatin1String("200")) ? 200 : 157, 21, QStringLiteral("No <b>report</b>")));
        }
        QTRY_COMPARE(rejects.size(), 1);
        // The rejection has already been seen by the session at this point, so a dialog still
        // waiting has ignored it and not merely missed it.
        if (!ends) {
            QCOMPARE(dialog()->state(), CStartReport::swWait);
            QVERIFY(runner->shown.isEmpty());
            return;
        }
        QCOMPARE(runner->shown, QStringList{QStringLiteral("CMyFormMessage")});
        // After the message the dialog stays open and idle with its button enabled, so the trader
        // can ask again.
        QCOMPARE(dialog()->state(), CStartReport::swIdle);
        QVERIFY(dialog()->buildButton()->isEnabled());
        QVERIFY(dialog()->isVisible());
    }

    // The whole road: by currency, the statement arrives in its framed form,
    // the dealing widget shows it and the dialog closes.
    void statementShown()
    {
        QVERIFY(start());
        open();
        dialog()->periodButton(0)->click();
        dialog()->sortButton(1)->click();
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        QTRY_COMPARE(w->bodiesOf(200).size(), 1);
        const int id = firstWord(w->bodiesOf(200).first());
        // The close button while waiting does nothing.
        dialog()->close();
        QVERIFY(dialog()->isVisible());
        w->dealer->Send(RoleData, 198, Start198(id, 1, 5000, 5012.5));
        w->dealer->Send(RoleData, 203, Data203(id, {Trade("EUR", "USD", 100000, 12.5), Money(-250, 1)}));
        // The statement comes as 198, then 203 with the operations, then 199 as its end, all under
        // one id. The viewer is expected only after the last.
        w->dealer->Send(RoleData, 199, Id(id));
        QTRY_VERIFY(w->widget->reportViewer() && w->widget->reportViewer()->isVisible());
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(dialog()->state(), CStartReport::swIdle);
        // Taken as plain text, so tags and character references are already resolved and ordinary
        // words can be searched for.
        const QString shown = w->widget->reportViewer()->pageView()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Total on the currency pair")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("$12.50")));
        QVERIFY(shown.contains(QStringLiteral("-$250.00")));
        // What the trader sees: the statement by type in its window.
        const QImage picture = w->widget->reportViewer()->grab().toImage();
        // Kept beside the test program for a person to look at. The test itself compares only the
        // size.
        picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/reportbytype.png"));
        QCOMPARE(picture.size(), w->widget->reportViewer()->size());
    }


    // Enter in the report request, wherever Tab put the focus (its support
    // link among the places), builds the report or cancels as its buttons
    // say; in the statement's window it opens nothing, neither a page nor
    // the spreadsheet.
    void enterOpensNoPage()
    {
        // Created before the dialog opens, so it watches for launches during the whole test.
        fxtest::CLaunchWatch launches;
        QVERIFY(start());
        open();
        // Key presses and the focus widget depend on an active window, so this is awaited before
        // the focus is read.
        dialog()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog()));
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first && first->window() == dialog());
        const int places = fxtest::tabPlaces(dialog());
        QVERIFY2(places >= 3, qPrintable(QString::number(places)));
        int built = 0;
        // Each round starts from the same widget, presses Tab a growing number of times and then
        // Enter, so Enter is tried at each place in turn.
        for (int tabs = 0; tabs < places; ++tabs) {
            // Enter on a button that cancels closes the dialog, so the next round may have to open
            // it again.
            if (!dialog()->isVisible())
                open();
            dialog()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog()));
            first->setFocus(Qt::TabFocusReason);
            fxtest::returnAfterTabs(dialog(), tabs);
            QVERIFY2(launches.nothing(), qPrintable(QStringLiteral("after %1 Tab: ").arg(tabs) + launches.told()));
            if (dialog()->state() == CStartReport::swWait) {
                ++built;
                // Ends the wait, so that the next round starts from an idle dialog.
                QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
                QCOMPARE(dialog()->state(), CStartReport::swIdle);
            }
        }
        // Without this the loop could pass although Enter never built a report.
        QVERIFY(built > 0);
        // Each build the dealer receives, once.
        QTRY_COMPARE(w->bodiesOf(200).size(), built);

        if (!dialog()->isVisible())
            open();
        const int before = built;
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        QTRY_COMPARE(w->bodiesOf(200).size(), before + 1);
        // The last id, because the earlier ones belong to requests that were cancelled in the
        // loop.
        const int id = firstWord(w->bodiesOf(200).last());
        w->dealer->Send(RoleData, 198, Start198(id, 1, 5000, 5012.5));
        w->dealer->Send(RoleData, 203, Data203(id, {Trade("EUR", "USD", 100000, 12.5), Money(-250, 1)}));
        w->dealer->Send(RoleData, 199, Id(id));
        QTRY_VERIFY(w->widget->reportViewer() && w->widget->reportViewer()->isVisible());
        // Becomes null if Enter closes and deletes the viewer. The loop below then stops, and the
        // check after it fails instead of using a dead pointer.
        QPointer<CViewReportQN> viewer = w->widget->reportViewer();
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.data()));
        QWidget* start = QApplication::focusWidget();
        QVERIFY(start && start->window() == viewer.data());
        const int stops = fxtest::tabPlaces(viewer.data());
        for (int tabs = 0; tabs < stops && viewer; ++tabs) {
            start->setFocus(Qt::TabFocusReason);
            fxtest::returnAfterTabs(viewer.data(), tabs);
            QVERIFY2(launches.nothing(), qPrintable(QStringLiteral("after %1 Tab: ").arg(tabs) + launches.told()));
        }
        // The support link still answers a click.
        QVERIFY(viewer);
        // Also shows that the watch does notice a launch, which gives the empty results above
        // their meaning.
        QTest::mouseClick(viewer->supportLink(), Qt::LeftButton);
        QCOMPARE(launches.opened.size(), 1);
    }

    // Logged in again while waiting: the same request goes out anew.
    void newLoginRepeatsTheRequest()
    {
        QVERIFY(start());
        open();
        dialog()->periodButton(3)->click();
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        QTRY_COMPARE(w->bodiesOf(200).size(), 1);
        // The signal is raised by hand in place of a second login; the dialog is still waiting for
        // its first answer.
        emit w->session()->authorizationOk();
        QTRY_COMPARE(w->bodiesOf(200).size(), 2);
        // Past the four bytes of the id the two requests are equal: same period, same order. The
        // id itself must be new, so that answers to the two can be told apart.
        QCOMPARE(w->bodiesOf(200)[1].mid(4), w->bodiesOf(200)[0].mid(4));
        QVERIFY(firstWord(w->bodiesOf(200)[1]) != firstWord(w->bodiesOf(200)[0]));
    }

    void captionOfARequest()
    {
        // Day and month have one digit each, so the caption has to pad them: 05/03/2010.
        today = QDate(2010, 3, 5);
        QVERIFY(start());
        open();
        dialog()->periodButton(0)->click();
        QTest::mouseClick(dialog()->buildButton(), Qt::LeftButton);
        QString period, second, sort, dates;
        dialog()->getNameTypeSortDateOperation(period, second, sort, dates);
        QCOMPARE(period, QStringLiteral("today"));
        // The word between the dates is written as character references, 116 for t and 111 for o,
        // while the dates stay as they are.
        QCOMPARE(dates, QStringLiteral("05/03/2010 &#116;&#111; 05/03/2010"));
    }

    // What the trader sees: the dialog's size, the date edits enabled only
    // for a chosen period, the support link in blue.
    void grab()
    {
        QVERIFY(start());
        open();
        CStartReport* d = dialog();
        QCOMPARE(d->size(), QSize(487, 308));
        // The choices on opening are the last two days, sorted by transaction time.
        QVERIFY(d->periodButton(1)->isChecked());
        QVERIFY(d->sortButton(0)->isChecked());
        QVERIFY(!d->fromEdit()->isEnabled() && !d->toEdit()->isEnabled());
        d->periodButton(4)->click();
        QVERIFY(d->fromEdit()->isEnabled() && d->toEdit()->isEnabled());
        // Going back to a fixed period must disable the edits again, not only leave them disabled
        // at the start.
        d->periodButton(2)->click();
        QVERIFY(!d->fromEdit()->isEnabled());
        const QImage picture = d->grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/startreport.png"));
        QCOMPARE(picture.size(), QSize(487, 308));
        // A point near the lower right corner, 7 pixels from the right edge and 8 from the bottom,
        // where only the background shows.
        QCOMPARE(QColor(picture.pixel(480, 300)), QColor(Qt::white));
        // Some blue ink in the link's place.
        const QRect link = d->supportLink()->geometry();
        bool blue = false;
        for (int x = link.left(); x < link.right() && !blue; ++x)
            for (int y = link.top(); y < link.bottom() && !blue; ++y) {
                const QColor c(picture.pixel(x, y));
                // The limits leave room for smoothed letter edges, and one such pixel is enough.
                // Both loops test the flag, or the next pixel would overwrite a match.
                blue = c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        QVERIFY(blue);
    }
};

QTEST_MAIN(TestStartReportDialog)
#include "tst_startreport.moc"
