// The statement window: its page, title and look, saving the page as an HTML
// file and printing it.
#include "modkit/gui/toolbutton.h"
#include "modkit/testing/printtofile.h"
#include "modkit/testing/fxtestfiles.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/tests/reports/statementbytes.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/tests/reportviewer/viewerfixture.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <QtTest>

using namespace dealingtest;

namespace {
const QString Head = QStringLiteral("<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><META "
                                    "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style "
                                    "type=\"text/css\">td.corrData {mso-number-format:\"@\"}</style></head><body>");

QString units(std::initializer_list<ushort> list)
{
    QString text;
    for (ushort unit : list)
        text += QChar(unit);
    return text;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A statement of the wide form, by type (182) or by time (181): trades on
// two pairs in turns of fifty, some with a limit, deposits and withdrawals,
// other operations.
void fillStatement(CReportData& report, int type, int trades, int money, int others)
{
    using namespace statementbytes;
    std::vector<Op> ops;
    const char* const pairs[2][2] = {{"EUR", "USD"}, {"USD", "CHF"}};
    for (int k = 0; k < trades; ++k) {
        Op op =
            Trade(pairs[k / 50 % 2][0], pairs[k / 50 % 2][1], 1000.0 * (k % 9 + 1), ((k * 37) % 200 - 100) / 4.0, 0.5);
        op.description = QStringLiteral("Position %1 <b>&amp;</b>").arg(100000 + k);
        if (k % 7 == 0)
            op.takeProfit = 1.3;
        op.time = 46000 + k / 1440.0;
        ops.push_back(op);
    }
    for (int k = 0; k < money; ++k)
        ops.push_back(Money(k % 2 ? -250 : 500));
    for (int k = 0; k < others; ++k)
        ops.push_back(Money(0, 2, QStringLiteral("Note %1").arg(k)));
    const size_t perPacket = 400;
    const int packets = std::max(1, int((ops.size() + perPacket - 1) / perPacket));
    for (int n = 0; n < packets; ++n) {
        const auto from = ops.begin() + std::min(ops.size(), n * perPacket);
        const auto to = ops.begin() + std::min(ops.size(), (n + 1) * perPacket);
        const CIdsStreamPacket packet = Packet(type, WideBody(n + 1, packets, std::vector<Op>(from, to)));
        if (type == 181)
            report.InitPacketTime_W(packet);
        else
            report.InitPacketType_W(packet);
    }
}

const QString HeadGround = QStringLiteral("#d9ebef");

// What the trader reads, in order: each text outside the tables, and each
// table row as its ground and the texts of its cells.
QStringList documentCells(const QTextDocument& document)
{
    QStringList lines;
    for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            lines << QStringLiteral("table");
            for (int row = 0; row < table->rows(); ++row) {
                QString line;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    if (cell.row() != row || cell.column() != column)
                        continue;
                    if (line.isEmpty()) {
                        const QBrush ground = cell.format().background();
                        line = ground.style() == Qt::NoBrush ? QStringLiteral("none") : ground.color().name();
                    }
                    QTextCursor cursor = cell.firstCursorPosition();
                    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    line += QLatin1Char('|') + cursor.selectedText();
                }
                lines << line;
            }
        } else if (it.currentBlock().isValid() && !it.currentBlock().text().isEmpty()) {
            lines << it.currentBlock().text();
        }
    }
    return lines;
}

int tableRows(const QTextDocument& document)
{
    int rows = 0;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            rows += table->rows();
    return rows;
}

int pdfPages(const QString& path)
{
    const QByteArray bytes = readAll(path);
    return bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") + bytes.count("/Type /Page>");
}
} // namespace

class TestReportViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> logged;

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn("demo"));
        FillStatement(*logged, 5000, 4986.5);
    }
    void cleanup()
    {
        logged.reset();
        env.reset();
        dealing::setSoundPlayer(nullptr);
        DesktopLauncher::printerChooser() = nullptr;
    }

    // A statement of 5,000 trades is laid out once: widening and narrowing
    // the window moves the view over the page, and the page printed or
    // saved afterwards is the one shown before.
    void resizeLaysNothingOutAgain()
    {
        using namespace statementbytes;
        CReportData& report = logged->session->reports();
        const int packets = 10;
        for (int n = 1; n <= packets; ++n) {
            std::vector<Op> ops;
            for (int i = 0; i < 500; ++i)
                ops.push_back(Trade(i % 2 ? "EUR" : "USD", i % 2 ? "USD" : "CHF", 1000 * (i + 1), i - 250.5, 0.5));
            report.InitPacketType_W(Packet(182, WideBody(n, packets, ops)));
        }
        QVERIFY(report.isReadyReport());
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QTextDocument* document = viewer.pageView()->document();
        const QString before = document->toHtml();
        const QString savedBefore = env->Path() + QStringLiteral("/before.html");
        QVERIFY(viewer.SaveDataToFile(savedBefore));
        QVERIFY(readAll(savedBefore).count("<tr") > 5000);
        const QSizeF size = document->documentLayout()->documentSize();
        QSignalSpy layouts(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
        for (int width : {1400, 820, 1200, 900}) {
            viewer.resize(width, 600);
            QCoreApplication::processEvents();
            QCOMPARE(viewer.pageView()->width(), width - 10);
        }
        // A layout still finishing in the background may report its height;
        // none is made for another width.
        int relayouts = 0;
        for (const QList<QVariant>& layout : layouts)
            relayouts += layout.first().toSizeF().width() != size.width();
        QCOMPARE(relayouts, 0);
        QCOMPARE(document->documentLayout()->documentSize().width(), size.width());
        QCOMPARE(document->toHtml(), before);
        const QString path = env->Path() + QStringLiteral("/after.html");
        QVERIFY(viewer.SaveDataToFile(path));
        QVERIFY(readAll(path) == readAll(savedBefore));
    }

    void viewHoldsTheCellsOfThePage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("trades");
        QTest::addColumn<int>("money");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("screens");
        QTest::addColumn<QString>("secondStart");
        const QString table = QStringLiteral("table");
        QTest::newRow("by type, one screen") << 182 << 12 << 2 << 1 << 1 << QString();
        QTest::newRow("by time, one screen") << 181 << 12 << 2 << 1 << 1 << QString();
        QTest::newRow("by time, empty") << 181 << 0 << 0 << 0 << 1 << QString();
        QTest::newRow("by type, cut among the trades") << 182 << 2100 << 4 << 2 << 3 << table;
        QTest::newRow("by type, cut among the deposits") << 182 << 940 << 40 << 1 << 2 << table;
        QTest::newRow("by type, cut among the other operations") << 182 << 20 << 2 << 1100 << 2 << table;
        // The other operations' first row would start the second screen:
        // their table goes there whole, under its caption.
        QTest::newRow("by type, cut before a table") << 182 << 0 << 995 << 5 << 2 << "Other transactions:";
        QTest::newRow("by time, cut") << 181 << 1500 << 10 << 10 << 2 << table;
    }
    // Shown a screen at a time, the page still gives the trader every text
    // of every cell once, in the page's order and on the page's grounds;
    // a screen that continues a table starts with its column heads, and no
    // screen holds more rows than a screen takes.
    void viewHoldsTheCellsOfThePage()
    {
        QFETCH(int, type);
        QFETCH(int, trades);
        QFETCH(int, money);
        QFETCH(int, others);
        QFETCH(int, screens);
        QFETCH(QString, secondStart);
        fillStatement(logged->session->reports(), type, trades, money, others);
        QVERIFY(logged->session->reports().isReadyReport());
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        QCOMPARE(viewer.screenCount(), screens);
        QCOMPARE(viewer.currentScreen(), 0);
        QTextDocument whole;
        whole.setHtml(viewer.page());
        const QStringList expected = documentCells(whole);
        QVERIFY(expected.size() >= 4);

        QStringList shown;
        for (int screen = 0; screen < screens; ++screen) {
            viewer.ShowScreen(screen);
            QCOMPARE(viewer.currentScreen(), screen);
            const QTextDocument& document = *viewer.pageView()->document();
            QStringList lines = documentCells(document);
            if (screen == 1)
                QCOMPARE(lines.value(0), secondStart);
            if (screen > 0 && lines.value(0) == QStringLiteral("table")) {
                lines.removeFirst();
                QStringList heads;
                while (!lines.isEmpty() && lines.first().startsWith(HeadGround))
                    heads << lines.takeFirst();
                const int table = shown.lastIndexOf(QStringLiteral("table"));
                QVERIFY(table >= 0);
                QCOMPARE(heads, shown.mid(table + 1, heads.size()));
                QVERIFY(!heads.isEmpty());
            }
            QVERIFY2(tableRows(document) <= CViewReportQN::RowsPerScreen + 2 * 3,
                     qPrintable(QString::number(tableRows(document))));
            shown += lines;
        }
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown, expected);
    }

    // Several screens: the bar under the view turns them, shows where the
    // trader is, and never goes past either end; a statement of one screen
    // hides the bar and gives the view its room again.
    void screensTurned()
    {
        fillStatement(logged->session->reports(), 182, 2100, 4, 2);
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // The page's own size, which the test platform's screen is too small
        // to open with.
        viewer.resize(1000, 540);
        QTRY_COMPARE(viewer.size(), QSize(1000, 540));
        QCOMPARE(viewer.screenCount(), 3);
        QVERIFY(viewer.screenBar()->isVisible());
        QCOMPARE(viewer.pageView()->geometry(), QRect(5, 43, 990, 467));
        QCOMPARE(viewer.screenBar()->geometry(), QRect(5, 510, 990, 28));
        QCOMPARE(viewer.screenLabel()->text(), QStringLiteral("1 / 3"));
        QVERIFY(!viewer.previousScreenButton()->isEnabled());
        QVERIFY(viewer.nextScreenButton()->isEnabled());
        // The arrows and the screen number show in the bar.
        const QImage picture = viewer.grab().toImage();
        picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/reportscreens.png"));
        int marked = 0;
        for (int x = 5; x < 5 + 154; ++x)
            for (int y = 513; y < 535; ++y)
                marked += picture.pixelColor(x, y).lightness() < 128;
        QVERIFY2(marked > 20, qPrintable(QString::number(marked)));
        const QString first = viewer.pageView()->toPlainText();
        QVERIFY(first.contains(QStringLiteral("Position 100000 <b>&amp;</b>")));
        QVERIFY(!first.contains(QStringLiteral("Position 102099")));

        QTest::mouseClick(viewer.nextScreenButton(), Qt::LeftButton);
        QCOMPARE(viewer.currentScreen(), 1);
        QCOMPARE(viewer.screenLabel()->text(), QStringLiteral("2 / 3"));
        QVERIFY(viewer.previousScreenButton()->isEnabled());
        QTest::mouseClick(viewer.nextScreenButton(), Qt::LeftButton);
        QCOMPARE(viewer.screenLabel()->text(), QStringLiteral("3 / 3"));
        QVERIFY(!viewer.nextScreenButton()->isEnabled());
        QVERIFY(viewer.pageView()->toPlainText().contains(QStringLiteral("Position 102099")));
        viewer.ShowScreen(3);
        viewer.ShowScreen(-1);
        QCOMPARE(viewer.currentScreen(), 2);
        QTest::mouseClick(viewer.previousScreenButton(), Qt::LeftButton);
        QCOMPARE(viewer.currentScreen(), 1);

        viewer.resize(1200, 700);
        QTRY_COMPARE(viewer.pageView()->size(), QSize(1190, 627));
        QCOMPARE(viewer.screenBar()->geometry(), QRect(5, 670, 1190, 28));

        // A new statement starts at its first screen.
        logged->session->reports().clearData();
        fillStatement(logged->session->reports(), 182, 3, 1, 1);
        viewer.InitData();
        QCOMPARE(viewer.screenCount(), 1);
        QCOMPARE(viewer.currentScreen(), 0);
        QVERIFY(!viewer.screenBar()->isVisible());
        QCOMPARE(viewer.pageView()->size(), QSize(1190, 655));
        QVERIFY(viewer.pageView()->toPlainText().contains(QStringLiteral("Position 100002")));
    }

    void printAndSaveTakeTheWholePage_data()
    {
        QTest::addColumn<int>("trades");
        QTest::addColumn<int>("screens");
        QTest::newRow("one screen") << 30 << 1;
        QTest::newRow("two screens") << 1100 << 2;
    }
    // Whatever screen is shown, printing and saving take the page whole, to
    // the byte as the view gave it when it held the whole page.
    void printAndSaveTakeTheWholePage()
    {
        QFETCH(int, trades);
        QFETCH(int, screens);
        fillStatement(logged->session->reports(), 182, trades, 4, 2);
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        QCOMPARE(viewer.screenCount(), screens);
        QTextEdit whole;
        whole.setReadOnly(true);
        whole.setLineWrapMode(QTextEdit::FixedPixelWidth);
        whole.setLineWrapColumnOrWidth(CViewReportQN::PageWidth);
        whole.setHtml(viewer.page());
        const QString printed = whole.document()->toHtml();
        const QByteArray saved = whole.document()->toHtml(QByteArrayLiteral("utf-8")).toUtf8();
        QVERIFY(saved.contains("Position 100000 &lt;b&gt;&amp;amp;&lt;/b&gt;"));
        QVERIFY(saved.contains(QStringLiteral("Position %1").arg(100000 + trades - 1).toUtf8()));

        QPrinter reference(QPrinter::ScreenResolution);
        reference.setOutputFormat(QPrinter::PdfFormat);
        reference.setOutputFileName(env->Path() + QStringLiteral("/reference.pdf"));
        const int pages = printReportTo(reference, printed, QPrinter::Landscape, true);
        QVERIFY(pages >= 1);
        QCOMPARE(pdfPages(env->Path() + QStringLiteral("/reference.pdf")), pages);

        for (int screen : {screens - 1, 0}) {
            viewer.ShowScreen(screen);
            QCOMPARE(viewer.PageHtml(), printed);
            const QString path = env->Path() + QStringLiteral("/saved%1.html").arg(screen);
            QVERIFY(viewer.SaveDataToFile(path));
            QVERIFY(readAll(path) == saved);
            const QString pdf = env->Path() + QStringLiteral("/printed%1.pdf").arg(screen);
            DesktopLauncher::printerChooser() = [&pdf](QPrinter& printer, QWidget*) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                return true;
            };
            QTest::mouseClick(viewer.printButton(), Qt::LeftButton);
            QCOMPARE(pdfPages(pdf), pdfPages(env->Path() + QStringLiteral("/reference.pdf")));
        }
        QCOMPARE(viewer.currentScreen(), 0);
    }

    void viewHoldsThePageAsParsed_data()
    {
        QTest::addColumn<QString>("description");
        QTest::newRow("ordinary") << "Position 100001";
        QTest::newRow("markup") << "<b>x</b> & \"y\" 'z' &amp; &#65; &#x41;";
        QTest::newRow("spaces") << units({' ', ' ', 't', 0x09, 'w', 0x0a, 'o', 0x0d, 0xa0, 'n', 0x3000, ' '});
        QTest::newRow("controls and the Windows-1252 range")
            << units({0x01, 'a', 0x7f, 0x80, 0x85, 0x92, 0x9f, 0xa1, 'b'});
        QTest::newRow("beyond Latin-1") << units({0x41f, 0x43e, 0x20ac, '5', 0xd83d, 0xde00, 0xfeff, 0xffff});
        QTest::newRow("lone surrogate halves") << units({'a', 0xd83d, ' ', 0xde00, 'b'});
    }
    // The view parses a shorter text than the page; the document it holds,
    // and so what is printed and saved, is the one the page itself gives.
    void viewHoldsThePageAsParsed()
    {
        QFETCH(QString, description);
        using namespace statementbytes;
        Op trade = Trade("EUR", "USD", 1000, 12.5, 0.5);
        trade.description = description;
        const Op deposit = Money(250, 1, description);
        const Op other = Money(0, 2, description + QStringLiteral(" other"));
        logged->session->reports().InitPacketType_W(Packet(182, WideBody(1, 1, {trade, deposit, other})));
        logged->host->texts.insert(QStringLiteral("EX0323"), description);
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        QString references;
        reporttext::AppendReferences(references, description);
        QVERIFY(viewer.page().count(references) >= 3);
        QTextDocument* shown = viewer.pageView()->document();
        QTextDocument parsed;
        parsed.setDefaultFont(shown->defaultFont());
        parsed.setDefaultTextOption(shown->defaultTextOption());
        parsed.setHtml(viewer.page());
        QCOMPARE(shown->toHtml(), parsed.toHtml());
    }

    void pageAndTitle_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("normal") << 0 << "Transaction report";
        QTest::newRow("game mode") << 1 << "GAME MODE! Transaction report";
    }
    // The page is the fixed head, the session's statement head with the
    // account and both balances, and the end of the document.
    void pageAndTitle()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        logged->host->mode = mode;
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        QCOMPARE(viewer.windowTitle(), title);
        QVERIFY(viewer.page().isEmpty());
        viewer.InitData();
        const QString page = viewer.page();
        QVERIFY2(page.startsWith(Head), qPrintable(page.left(300)));
        QVERIFY(page.endsWith(QLatin1String("</html>")));
        QString head;
        logged->session->CreateHeadInfo(head, false);
        logged->session->reports().CreateTableHtml(head, *logged->session->Instruments(),
                                                   logged->session->getDataPos());
        QVERIFY(head.contains(QLatin1String("</table>")));
        QCOMPARE(page, Head + head + QStringLiteral("</html>"));
        const QString shown = viewer.pageView()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Numéro du compte €")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("5,000.00")));
        QVERIFY(shown.contains(QStringLiteral("4,986.50")));
        QVERIFY(viewer.pageView()->isReadOnly());
    }

    // Every request builds the page again from the statement the session
    // holds then.
    void refilledOnRequest()
    {
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        QVERIFY(viewer.pageView()->toPlainText().contains(QStringLiteral("4,986.50")));
        logged->session->reports().endBalance = 7123.25;
        viewer.InitData();
        QVERIFY(viewer.pageView()->toPlainText().contains(QStringLiteral("7,123.25")));
        QVERIFY(!viewer.pageView()->toPlainText().contains(QStringLiteral("4,986.50")));
    }

    void openedByTheDealingWidget_data()
    {
        QTest::addColumn<int>("requests");
        QTest::newRow("first request") << 1;
        QTest::newRow("second request") << 2;
    }
    // The dealing widget's request shows the statement the session holds
    // then, in a new window as in the one already open.
    void openedByTheDealingWidget()
    {
        QFETCH(int, requests);
        logged.reset();
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.session()->reports().startBalance = 5000;
        QPointer<CViewReportQN> first;
        for (int request = 1; request <= requests; ++request) {
            s.session()->reports().endBalance = request == 1 ? 4986.5 : 7123.25;
            s.widget->ShowReportMessage(0);
            if (!first)
                first = s.widget->reportViewer();
        }
        CViewReportQN* viewer = s.widget->reportViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer, first.data());
        QVERIFY(viewer->isVisible());
        QString head;
        s.session()->CreateHeadInfo(head, false);
        s.session()->reports().CreateTableHtml(head, *s.session()->Instruments(), s.session()->getDataPos());
        QCOMPARE(viewer->page(), Head + head + QStringLiteral("</html>"));
        const QString shown = viewer->pageView()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("5,000.00")), qPrintable(shown));
        QVERIFY(shown.contains(requests == 1 ? QStringLiteral("4,986.50") : QStringLiteral("7,123.25")));
    }

    // The heading as the trader reads it: the period's dates joined by the
    // translated "to", the account, and the balances with the translated
    // currency sign; no character reference shows raw.
    void headingReadsOnce()
    {
        logged.reset();
        CWidgetSession s;
        s.host->texts.insert(QStringLiteral("EX0314"), QStringLiteral("bis"));
        s.host->texts.insert(QStringLiteral("EX0043"), QStringLiteral("€"));
        QVERIFY(s.logIn(0));
        s.session()->reports().startBalance = 5000;
        s.session()->reports().endBalance = 4986.5;
        // The dialog starts on "last two days".
        s.widget->startReportDialog()->StartReport();
        s.widget->ShowReportMessage(0);
        CViewReportQN* viewer = s.widget->reportViewer();
        QVERIFY(viewer);
        const QString shown = viewer->pageView()->toPlainText();
        const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY2(shown.contains(QStringLiteral("Transaction report starting from ") + yesterday +
                                QStringLiteral(" bis ") + day),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("&#")), qPrintable(shown));
        QString account;
        s.session()->GetNameUserDepo(account);
        QVERIFY(!account.isEmpty());
        QVERIFY(shown.contains(QStringLiteral("Account number :")));
        QVERIFY2(shown.contains(account), qPrintable(account));
        QVERIFY2(shown.contains(QStringLiteral("€")), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("$")));
        s.widget->startReportDialog()->hide();
    }

    // Closing tells the opener at once and only hides the window.
    void closingTellsOpener()
    {
        COpener opener;
        QPointer<CTestViewer> viewer = new CTestViewer(logged->session.get(), &opener, env->Path());
        viewer->InitData();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QVERIFY(viewer->close());
        QCOMPARE(opener.closings, 1);
        QVERIFY(viewer);
        QVERIFY(!viewer->isVisible());
        delete viewer;
    }

    void layoutAndGrab()
    {
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // The page's own size: the test platform's 800 x 600 screen does
        // not hold it, so the window first opened smaller (the first size on
        // screens that do and do not: tst_reportviewerscreen).
        viewer.resize(1000, 540);
        QTRY_COMPARE(viewer.size(), QSize(1000, 540));
        QCOMPARE(viewer.topBar()->geometry(), QRect(-2, 0, 1004, 40));
        QCOMPARE(viewer.pageView()->geometry(), QRect(5, 43, 990, 495));
        QCOMPARE(viewer.printButton()->geometry(), QRect(2, 1, 200, 36));
        QCOMPARE(viewer.saveButton()->geometry(), QRect(210, 1, 200, 36));
        QCOMPARE(viewer.exportButton()->geometry(), QRect(420, 1, 200, 36));
        QCOMPARE(viewer.supportLink()->text(), QStringLiteral("Contact Client Support"));
        QCOMPARE(viewer.supportLink()->geometry().right(), 1000 - 20 - 1);
        QCOMPARE(viewer.supportLink()->y(), 12);

        // Larger: the bar grows, the buttons stay, the link follows the edge.
        viewer.resize(1200, 700);
        QTRY_COMPARE(viewer.topBar()->width(), 1204);
        QCOMPARE(viewer.pageView()->size(), QSize(1190, 655));
        QCOMPARE(viewer.exportButton()->pos(), QPoint(420, 1));
        QCOMPARE(viewer.supportLink()->geometry().right(), 1200 - 20 - 1);

        const QImage picture = viewer.grab().toImage();
        QCOMPARE(picture.pixelColor(700, 36), QColor(170, 170, 170));
        // Right of the page's fixed width: the view's white ground.
        QCOMPARE(picture.pixelColor(1100, 300), QColor(Qt::white));
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "stmt"
                                      << "stmt.html";
        QTest::newRow("capitals") << "STMT.HTML"
                                  << "STMT.HTML.html";
        QTest::newRow("inside the name") << "a.html.old"
                                         << "a.html.old";
        QTest::newRow("extension") << "b.html"
                                   << "b.html";
    }
    // The page is written in UTF-8 whatever the locale's codec.
    void saveAs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTextCodec* locale = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueFileName(env->Path() + "/" + typed);
        QVERIFY(QMetaObject::invokeMethod(&viewer, "SaveAs"));
        QTextCodec::setCodecForLocale(locale);
        QCOMPARE(dialogs.fileQuestions(), 1);
        QVERIFY(dialogs.boxes().isEmpty());
        const QByteArray bytes = readAll(env->Path() + "/" + written);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(bytes.contains(QStringLiteral("Numéro du compte €").toUtf8()));
        QVERIFY(bytes.contains("charset=utf-8"));
        QVERIFY(QDir(env->Path()).entryList({"*.html*", "*.HTML*"}, QDir::Files).size() == 1);
    }

    // A name typed without ".html" over a report of that name: the trader
    // is asked about the file that will be written before anything is, and
    // No keeps it (back to the dialog, which the trader then cancels).
    void saveOverAnOlderReport_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // to the question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("bare name, No") << "keep" << int(QMessageBox::No) << true << false;
        QTest::newRow("bare name, box closed") << "keep" << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("bare name, Yes") << "keep" << int(QMessageBox::Yes) << true << true;
        // The file dialog itself asks about the name as typed.
        QTest::newRow("whole name") << "keep.html" << 0 << false << true;
    }
    void saveOverAnOlderReport()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        const QString kept = here.filePath("keep.html");
        const QByteArray before("<html>last month's statement</html>");
        {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueFileName(here.filePath(typed));
        if (answer == int(QMessageBox::Cancel))
            dialogs.queueBox(fxtest::CScriptedDialogs::close());
        else if (answer)
            dialogs.queueBox(fxtest::CScriptedDialogs::press(QMessageBox::StandardButton(answer)));
        QVERIFY(QMetaObject::invokeMethod(&viewer, "SaveAs"));
        if (asked) {
            QCOMPARE(dialogs.boxes().size(), 1);
            QVERIFY2(dialogs.boxes()[0].text.startsWith("keep.html already exists."),
                     qPrintable(dialogs.boxes()[0].text));
            QCOMPARE(dialogs.boxes()[0].buttons.size(), 2);
        } else {
            QVERIFY(dialogs.boxes().isEmpty());
        }
        // Not replaced: the dialog again, at the completed name.
        QCOMPARE(dialogs.fileQuestions(), replaced ? 1 : 2);
        const QByteArray now = readAll(kept);
        if (replaced)
            QVERIFY(now.contains("charset=utf-8"));
        else
            QCOMPARE(now, before);
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"keep.html"});
    }

    // The proposal is a time-stamped name in the user's folder; a cancelled
    // dialog writes nothing.
    void saveCancelled()
    {
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        fxtest::CScriptedDialogs dialogs;
        QVERIFY(QMetaObject::invokeMethod(&viewer, "SaveAs"));
        QCOMPARE(dialogs.fileQuestions(), 1);
        QVERIFY(QDir(env->Path()).entryList({"*.html"}, QDir::Files).isEmpty());
        QVERIFY(dialogs.boxes().isEmpty());
    }

    void saveFails_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder of that name") << "taken.html";
        QTest::newRow("inside a file") << "plain.txt/stmt.html";
        QTest::newRow("missing folder") << "nowhere/stmt.html";
    }
    // A file that cannot be written shows the error box naming it and
    // leaves what was there.
    void saveFails()
    {
        QFETCH(QString, target);
        QVERIFY(QDir(env->Path()).mkdir("taken.html"));
        QFile plain(env->Path() + "/plain.txt");
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("kept") == 4);
        plain.close();
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueFileName(env->Path() + "/" + target);
        QVERIFY(QMetaObject::invokeMethod(&viewer, "SaveAs"));
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("Error"));
        QVERIFY(dialogs.boxes()[0].text.contains(QFileInfo(target).fileName()));
        QCOMPARE(readAll(env->Path() + "/plain.txt"), QByteArray("kept"));
    }

    // Printing hands the page to the printer chosen through the seam, in
    // landscape.
    void printsLandscape()
    {
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        const QString pdf = env->Path() + "/report.pdf";
        int asked = 0;
        DesktopLauncher::printerChooser() = [&](QPrinter& printer, QWidget* parent) {
            ++asked;
            [&] { QCOMPARE(parent, static_cast<QWidget*>(&viewer)); }();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QTest::mouseClick(viewer.printButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        const QByteArray bytes = readAll(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        const int at = bytes.indexOf("/MediaBox [");
        QVERIFY(at > 0);
        const QByteArray box = bytes.mid(at + 11, bytes.indexOf(']', at) - at - 11).simplified();
        const QList<QByteArray> corners = box.split(' ');
        QCOMPARE(corners.size(), 4);
        QVERIFY2(corners[2].toDouble() > corners[3].toDouble(), box.constData());
    }

    // Printed to a PDF file on a full disk: the trader is told once, no cut
    // file is left under the name or beside it, and a file being replaced
    // keeps its bytes. With room again the whole report is written.
    void printToFileOnAFullDisk_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("a new file") << false;
        QTest::newRow("over an older file") << true;
    }
    void printToFileOnAFullDisk()
    {
        QFETCH(bool, older);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        viewer.InitData();
        fxtest::printToFileOnAFullDisk(here.filePath("report.pdf"),
                                       older ? QByteArray("%PDF-1.4 last month's statement") : QByteArray(), 4096,
                                       [&viewer] { QTest::mouseClick(viewer.printButton(), Qt::LeftButton); });
    }

    // The support link opens the support address as mail, never as a page.
    void supportLink()
    {
        COpener opener;
        CTestViewer viewer(logged->session.get(), &opener, env->Path());
        QList<QUrl> opened;
        auto previous = DesktopLauncher::desktopOpener();
        DesktopLauncher::desktopOpener() = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        viewer.show();
        QTest::mouseClick(viewer.supportLink(), Qt::LeftButton);
        DesktopLauncher::desktopOpener() = previous;
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:support@example.com"))});
    }
};

QTEST_MAIN(TestReportViewer)
#include "tst_reportviewer.moc"
