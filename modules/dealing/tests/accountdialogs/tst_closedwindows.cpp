// The windows that tell the trader what the server did to the account, on a
// dealing widget logged in to the scripted dealer: the summaries of the
// positions closed before the login, one window per position closed while
// the session works, and the dealer's messages.
#include "modkit/module/messlog.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/account/deadforlife.h"
#include "modules/dealing/account/mydeaddeal.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/textclicks.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
const int EurUsd = 1;
const int UsdChf = 0;
const QColor Profit(0x07, 0xbe, 0x14);
const QColor Loss(0xff, 0, 0);

wire::Position closed(int instrument, int number, int takeProfit, int stopLoss, double result, double payback,
                      int amount = 20000)
{
    wire::Position p;
    p.instrumentId = uint8_t(instrument);
    p.amount = amount;
    p.openRate = 13456;
    p.digits = 4;
    p.closedByTakeProfit = uint8_t(takeProfit);
    p.closedByStopLoss = uint8_t(stopLoss);
    p.deadNumber = number;
    p.closeResult = result;
    p.commission = payback;
    p.openTime = number;
    return p;
}

QByteArray list209(const std::vector<wire::Position>& positions)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    for (const wire::Position& p : positions)
        wire::WritePosition(w, 209, p);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

QByteArray utf16(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Whether a pixel near the colour lies in the rectangle (text is smoothed).
bool hasInk(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x)
        for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y) {
            const QColor c(image.pixel(x, y));
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                qAbs(c.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}
} // namespace

class TestClosedWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<messLog> log;
    std::unique_ptr<CWidgetSession> w;
    QList<int> sounds;
    QList<QUrl> opened;

    bool start(const QByteArray& positions = QByteArray(), int mode = 0)
    {
        w = std::make_unique<CWidgetSession>();
        w->host->mode = mode;
        w->loginPositions = positions;
        return w->logIn(0);
    }
    QList<int32_t> acknowledged() const
    {
        QList<int32_t> ids;
        for (const QByteArray& body : w->bodiesOf(155)) {
            dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(body.constData()), body.size());
            ids << in.i32();
        }
        return ids;
    }
    QString logText() const
    {
        QFile file(log->fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QList<CDeadForLife*> orderWindows() const
    {
        QList<CDeadForLife*> out;
        for (int i = 0; i < w->widget->deadWidgets().count(); ++i)
            if (auto* d = qobject_cast<CDeadForLife*>(w->widget->deadWidgets().at(i)))
                out << d;
        return out;
    }
    void closesLater(const std::vector<wire::Position>& positions)
    {
        QSignalSpy rebound(w->session(), SIGNAL(RebindInstrument()));
        w->dealer->Send(RoleData, 209, list209(positions));
        QVERIFY(rebound.wait(5000));
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        log = std::make_unique<messLog>("Vur", "closedwindows.log", 3);
        log->setNameFile(QDir::current().filePath("closedwindows.log"));
        dealproto::SetLog(log.get());
        sounds.clear();
        opened.clear();
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }
    void cleanup()
    {
        w.reset();
        DesktopLauncher::desktopOpener() = nullptr;
        dealing::setSoundPlayer(nullptr);
        dealproto::SetLog(nullptr);
        log.reset();
        env.reset();
    }

    // Closed at the login: a profit limit, a loss limit on a pair the
    // session does not list, a margin call.
    void summariesAtLogin()
    {
        QVERIFY(start(list209({closed(EurUsd, 31, 1, 0, 12.5, 2.5), closed(9, 32, 0, 1, -7, 0),
                               closed(UsdChf, 33, 0, 0, -40, 2.5, -25000)})));
        CMyDeadDeal* limits = w->widget->deadDealDialog();
        CMyDeadDealMarginCall* margin = w->widget->marginCallDialog();
        QVERIFY(limits && margin);
        QVERIFY(limits->isVisible() && margin->isVisible());
        // Executed limits first.
        const QList<CMyDeadDeal*> order = w->widget->findChildren<CMyDeadDeal*>();
        QCOMPARE(order.first(), limits);
        // The row of the pair the session does not know is left out, logged;
        // the others stay.
        // A profit limit's commission is not paid back: no payback row.
        QCOMPARE(limits->tree()->topLevelItemCount(), 1);
        QCOMPARE(limits->tree()->topLevelItem(0)->text(0), QStringLiteral("Bought"));
        QCOMPARE(limits->tree()->topLevelItem(0)->text(5), QStringLiteral("+$12.50"));
        QVERIFY(logText().contains(QStringLiteral("Error code in <COnePosition::COnePosition>")));
        QCOMPARE(margin->tree()->topLevelItemCount(), 2);
        QCOMPARE(margin->tree()->topLevelItem(0)->text(0), QStringLiteral("Sold"));
        QCOMPARE(margin->tree()->topLevelItem(0)->text(1), QStringLiteral("25,000"));
        QCOMPARE(margin->tree()->topLevelItem(1)->text(2), QStringLiteral("Commission payback"));
        QCOMPARE(margin->tree()->topLevelItem(1)->text(5), QStringLiteral("$2.50"));
        QCOMPARE(margin->tree()->topLevelItem(0)->text(5), QStringLiteral("-$40.00"));
        // One sound per summary; each shown summary acknowledges every id.
        QCOMPARE(sounds.count(3), 2);
        QTRY_COMPARE(acknowledged(), (QList<int32_t>{31, 32, 33, 31, 32, 33}));

        // What the trader sees.
        QCOMPARE(limits->size(), QSize(600, 290));
        const QImage picture = limits->grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/executedlimits.png"));
        margin->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/margincall.png"));
        QTreeWidget* tree = limits->tree();
        const QRect profitCell =
            tree->visualItemRect(tree->topLevelItem(0))
                .intersected(QRect(tree->header()->sectionViewportPosition(5), 0, tree->columnWidth(5), 10000))
                .translated(tree->viewport()->mapTo(limits, QPoint(0, 0)));
        QVERIFY(hasInk(picture, profitCell, Profit));
        QVERIFY(!hasInk(picture, profitCell, Loss));
        const QImage marginPicture = margin->grab().toImage();
        QTreeWidget* marginTree = margin->tree();
        const QRect lossCell = marginTree->visualItemRect(marginTree->topLevelItem(0))
                                   .intersected(QRect(marginTree->header()->sectionViewportPosition(5), 0,
                                                      marginTree->columnWidth(5), 10000))
                                   .translated(marginTree->viewport()->mapTo(margin, QPoint(0, 0)));
        QVERIFY(hasInk(marginPicture, lossCell, Loss));
        QVERIFY(hasInk(picture, limits->reportLink()->geometry(), QColor(Qt::blue)));

        // The report link asks for the statement and closes the summary.
        QPointer<CMyDeadDeal> guard(limits);
        QTest::mouseClick(limits->reportLink(), Qt::LeftButton);
        QTRY_VERIFY(w->widget->startReportDialog()->isVisible());
        QTRY_VERIFY(guard.isNull() || !guard->isVisible());
        QVERIFY(!w->widget->deadDealDialog());
    }

    // A press on a row selects it; one beside the rows lets the selection go.
    void pressBesideTheRowsClearsSelection()
    {
        QVERIFY(start(list209({closed(EurUsd, 31, 1, 0, 12.5, 0)})));
        CMyDeadDeal* limits = w->widget->deadDealDialog();
        QVERIFY(limits);
        QTreeWidget* tree = limits->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        const QRect row = tree->visualItemRect(tree->topLevelItem(0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(tree->selectedItems().size(), 1);
        const QPoint beside(row.center().x(), tree->viewport()->height() - 5);
        QVERIFY(!tree->itemAt(beside));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, beside);
        QVERIFY(tree->selectedItems().isEmpty());
        QCOMPARE(limits->tree()->itemRect(tree->topLevelItem(0), 5),
                 QRect(tree->header()->sectionViewportPosition(5), row.top(), tree->columnWidth(5), row.height()));
    }

    // The result of a closed position and its payback row keep the profit
    // or loss colour on a selected row as on the others.
    void resultColoursOnSelectedRows_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("columns"); // with ink of the colour
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("selected");
        for (bool selected : {false, true}) {
            const char* state = selected ? "selected" : "not selected";
            QTest::addRow("profit, %s", state) << "limits" << 0 << QList<int>{5} << Profit << selected;
            QTest::addRow("payback, %s", state) << "margin" << 1 << QList<int>{2, 5} << Profit << selected;
            QTest::addRow("loss, %s", state) << "margin" << 0 << QList<int>{5} << Loss << selected;
        }
    }
    void resultColoursOnSelectedRows()
    {
        QFETCH(QString, summary);
        QFETCH(int, row);
        QFETCH(QList<int>, columns);
        QFETCH(QColor, colour);
        QFETCH(bool, selected);
        QVERIFY(start(list209({closed(EurUsd, 31, 1, 0, 12.5, 2.5), closed(UsdChf, 33, 0, 0, -40, 2.5)})));
        CMyDeadDeal* dialog =
            summary == QLatin1String("limits") ? w->widget->deadDealDialog() : w->widget->marginCallDialog();
        QVERIFY(dialog && dialog->isVisible());
        CDeadPositionTree* tree = dialog->tree();
        QTreeWidgetItem* item = tree->topLevelItem(row);
        QVERIFY(item);
        if (selected)
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        QCOMPARE(item->isSelected(), selected);
        const QImage picture = tree->viewport()->grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/summaryrow-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        for (int column : columns) {
            const QRect cell = tree->itemRect(item, column);
            QVERIFY2(hasInk(picture, cell, colour), qPrintable(QStringLiteral("column %1").arg(column)));
        }
        // The other words of a selected row are in the selection's text colour.
        if (selected && row == 0)
            QVERIFY(hasInk(picture, tree->itemRect(item, 2), tree->palette().color(QPalette::HighlightedText)));
    }

    // A server whose data position list completes the login (no begin and
    // end marks): the same list also rebinds the positions at once, which
    // must not report the closed ones again in windows of their own.
    void summariesOnceWhenTheListCompletesTheLogin()
    {
        w = std::make_unique<CWidgetSession>();
        w->phases = false;
        w->loginPositions = list209({closed(EurUsd, 31, 1, 0, 12.5, 0), closed(UsdChf, 33, 0, 0, -40, 0)});
        QSignalSpy rebound(w->session(), SIGNAL(RebindInstrument()));
        QVERIFY(w->logIn(0));
        QCOMPARE(rebound.count(), 1);
        QVERIFY(w->widget->deadDealDialog() && w->widget->marginCallDialog());
        QCOMPARE(orderWindows().size(), 0);
        QVERIFY(w->session()->getDataPos().dead().empty());
        // Every request goes out on the data connection in order: once the
        // refresh is there, so is every acknowledgement sent before it.
        w->session()->RefreshDataServer();
        QTRY_COMPARE(w->bodiesOf(33).size(), 1);
        QCOMPARE(acknowledged(), (QList<int32_t>{31, 33, 31, 33}));
    }

    void orderWindowTexts_data()
    {
        QTest::addColumn<int>("takeProfit");
        QTest::addColumn<int>("stopLoss");
        QTest::addColumn<double>("result");
        QTest::addColumn<double>("payback");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("money");
        QTest::addColumn<int>("sound");
        QTest::newRow("profit limit") << 1 << 0 << 12.5 << 0.0 << "The profit limit has been reached"
                                      << "Order executed"
                                      << "+$12.50" << 5;
        QTest::newRow("loss limit, payback") << 0 << 1 << -3.0 << 1.25 << "The loss limit has been reached"
                                             << "Order executed"
                                             << "-$3.00" << 6;
        QTest::newRow("forced, zero result") << 0 << 0 << 0.0 << 0.0 << "This position has been forced to close"
                                             << "Losses have exceeded the account size"
                                             << "$0.00" << 6;
    }
    void orderWindowTexts()
    {
        QFETCH(int, takeProfit);
        QFETCH(int, stopLoss);
        QFETCH(double, result);
        QFETCH(double, payback);
        QFETCH(QString, reason);
        QFETCH(QString, caption);
        QFETCH(QString, money);
        QFETCH(int, sound);
        QVERIFY(start());
        sounds.clear();
        closesLater({closed(EurUsd, 41, takeProfit, stopLoss, result, payback)});
        QCOMPARE(orderWindows().size(), 1);
        CDeadForLife* dialog = orderWindows().first();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->reasonLabel()->text(), reason);
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(dialog->resultLabel()->text(), money);
        QCOMPARE(sounds, QList<int>{sound});
        QTRY_COMPARE(acknowledged(), QList<int32_t>{41});
        QCOMPARE(dialog->commissionLabel()->isVisible(), payback != 0);
        QCOMPARE(dialog->commissionCaptionLabel()->isVisible(), payback != 0);
        if (payback != 0) {
            QCOMPARE(dialog->commissionLabel()->text(), QStringLiteral("+$1.25"));
            // Both amounts right of the wider caption.
            QCOMPARE(dialog->commissionLabel()->x(), dialog->resultLabel()->x());
            QVERIFY(dialog->commissionLabel()->x() > dialog->commissionCaptionLabel()->geometry().right());
        }
        QCOMPARE(dialog->size(), QSize(435, 230));
        const QImage picture = dialog->grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/executedorder-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(hasInk(picture, dialog->resultLabel()->geometry(), result > 0 ? Profit : Loss));
        // The text lines are whole: each row is as tall as its font, and no
        // letter runs into its last pixel row.
        for (const QLabel* line : {dialog->reasonLabel(), dialog->dealLabel()}) {
            QVERIFY2(line->height() >= line->fontMetrics().height(), qPrintable(line->text()));
            const QRect g = line->geometry();
            QVERIFY2(hasInk(picture, g, Qt::black), qPrintable(line->text()));
            QVERIFY2(!hasInk(picture, QRect(g.left(), g.bottom(), g.width(), 1), Qt::black), qPrintable(line->text()));
        }
        if (payback != 0)
            QVERIFY(hasInk(picture, dialog->commissionLabel()->geometry(), Profit));

        // The same closed position again opens nothing more.
        closesLater({closed(EurUsd, 41, takeProfit, stopLoss, result, payback)});
        QCOMPARE(orderWindows().size(), 1);
        closesLater({closed(EurUsd, 42, 1, 0, 1, 0)});
        QCOMPARE(orderWindows().size(), 2);
        // The session's stop closes them all.
        QList<QPointer<CDeadForLife>> windows;
        for (CDeadForLife* d : orderWindows())
            windows << d;
        w->session()->StopIdsSession(tctServer);
        for (const QPointer<CDeadForLife>& d : windows)
            QTRY_VERIFY(d.isNull() || !d->isVisible());
        QCOMPARE(w->widget->deadWidgets().count(), 0);
    }

    // A commission payback is shown only where the dealer paid one. The
    // record of a closed position carries its commission whatever the
    // result; the dealer pays it back for a close at a loss or at no
    // result, never for one at a profit. The window of an order closed
    // while the session works and the summary of those closed before the
    // login alike.
    void paybackOnlyWhereTheDealerPaidIt_data()
    {
        QTest::addColumn<int>("takeProfit");
        QTest::addColumn<int>("stopLoss");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("paid");
        QTest::newRow("margin call at a profit") << 0 << 0 << 12.5 << false;
        QTest::newRow("margin call at a loss") << 0 << 0 << -40.0 << true;
        QTest::newRow("margin call at no result") << 0 << 0 << 0.0 << true;
        QTest::newRow("profit limit") << 1 << 0 << 12.5 << false;
        QTest::newRow("loss limit") << 0 << 1 << -3.0 << true;
    }
    void paybackOnlyWhereTheDealerPaidIt()
    {
        QFETCH(int, takeProfit);
        QFETCH(int, stopLoss);
        QFETCH(double, result);
        QFETCH(bool, paid);
        QVERIFY(start(list209({closed(EurUsd, 31, takeProfit, stopLoss, result, 4.0)})));
        CMyDeadDeal* summary =
            takeProfit || stopLoss ? w->widget->deadDealDialog() : w->widget->marginCallDialog();
        QVERIFY(summary && summary->isVisible());
        QCOMPARE(summary->tree()->topLevelItemCount(), paid ? 2 : 1);
        if (paid) {
            QCOMPARE(summary->tree()->topLevelItem(1)->text(2), QStringLiteral("Commission payback"));
            QCOMPARE(summary->tree()->topLevelItem(1)->text(5), QStringLiteral("$4.00"));
        }

        closesLater({closed(EurUsd, 41, takeProfit, stopLoss, result, 4.0)});
        QCOMPARE(orderWindows().size(), 1);
        CDeadForLife* dialog = orderWindows().first();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->commissionCaptionLabel()->isVisible(), paid);
        QCOMPARE(dialog->commissionLabel()->isVisible(), paid);
        if (paid)
            QCOMPARE(dialog->commissionLabel()->text(), QStringLiteral("+$4.00"));
        // What the trader sees on the payback's line, under the result.
        const QImage picture = dialog->grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/payback-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        const QRect line(0, 110, dialog->width(), 24);
        QCOMPARE(hasInk(picture, line, Profit), paid);
        QCOMPARE(hasInk(picture, line, Qt::black), paid);
    }

    // Enter in the window of an executed order closes it, as it closes
    // every other notice; the report opens only when its link is chosen.
    void enterClosesOrderWindow_data()
    {
        QTest::addColumn<int>("takeProfit");
        QTest::addColumn<int>("stopLoss");
        QTest::newRow("profit limit") << 1 << 0;
        QTest::newRow("loss limit") << 0 << 1;
    }
    void enterClosesOrderWindow()
    {
        QFETCH(int, takeProfit);
        QFETCH(int, stopLoss);
        QVERIFY(start());
        closesLater({closed(EurUsd, 51, takeProfit, stopLoss, 4.0, 0)});
        QCOMPARE(orderWindows().size(), 1);
        QPointer<CDeadForLife> dialog = orderWindows().first();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->window(), static_cast<QWidget*>(dialog.data()));
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
        QCOMPARE(w->widget->deadWidgets().count(), 0);
        // A report asked for would come as a posted event: let them all in.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        CStartReport* report = w->widget->startReportDialog();
        QVERIFY(!report || !report->isVisible());
    }

    void dealerMessages()
    {
        QVERIFY(start(QByteArray(), 1));
        w->dealer->Send(RoleData, 47, utf16(QStringLiteral("First news")));
        QTRY_VERIFY(w->widget->dealerMessageDialog());
        CMyDealerMessage* window = w->widget->dealerMessageDialog();
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("GAME MODE! ")));
        const QString marked = QStringLiteral("<b>Bold</b> <a href=\"file:/etc/passwd\">local</a> and "
                                              "<a href=\"https://127.0.0.1/news\">news</a>");
        w->dealer->Send(RoleData, 47, utf16(marked));
        QTRY_COMPARE(window->messages().size(), 2);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The dealer's markup is shown, not its tags; the newest first.
        const QString shown = window->view()->toPlainText();
        QCOMPARE(shown, QStringLiteral("Bold local and news\n---------------------------------------\nFirst news"));
        // A click on a link opens it when it is the web's or mail's, and the
        // messages stay; any other address opens nothing.
        QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, {}, wordPoint(window->view(), "local"));
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, {}, wordPoint(window->view(), "news"));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/news"))});
        QCOMPARE(window->view()->toPlainText(), shown);

        window->resize(800, 400);
        QCOMPARE(window->view()->geometry(), QRect(5, 5, 790, 360));
        QCOMPARE(window->closeButton()->pos(), QPoint(674, 370));
        window->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/dealermessages.png"));

        QPointer<CMyDealerMessage> guard(window);
        QTest::mouseClick(window->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
        w->dealer->Send(RoleData, 47, utf16(QStringLiteral("Third")));
        QTRY_VERIFY(w->widget->dealerMessageDialog());
        QCOMPARE(w->widget->dealerMessageDialog()->messages(), QStringList{QStringLiteral("Third")});
        QCOMPARE(w->widget->dealerMessageDialog()->view()->toPlainText(), QStringLiteral("Third"));
    }
};

QTEST_MAIN(TestClosedWindows)
#include "tst_closedwindows.moc"
