// A server text's layout measured in a worker before it reaches a window:
// an ordinary message is shown with its markup; a text whose layout runs
// past any budget is shown as its plain words under a line that says so,
// and the window is not held for it; while that worker still runs, the next
// text is shown as its words at once, and those words are cheap to lay
// out; a worker still running when its window closes, or when the program
// ends, ends without a crash and frees its document. The probe's width is
// the dearest, the window lays its messages out once a width and takes a
// burst one message a turn, and the first text of a fresh program on a busy
// machine keeps its markup. Every step the screen does with a text is
// measured, the fonts are loaded before the first text, the window's kept
// messages are bounded by what laying them out costs, and as many messages
// wait for their turn as the window keeps, none lost unlogged.
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/account/nfadialogs.h"
#include "modules/dealing/tests/common/dealinglog.h"
#include "modules/dealing/widgets/fxtextbrowser.h"
#include "modules/dealing/widgets/servertextdocument.h"
#include "modules/dealing/widgets/servertextprobe.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QThread>
#include <QtTest>

#include <QTextLayout>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const char* const EndWhileProbing = "--end-while-probing";
const char* const FirstText = "--first-text";
const char* const WarmFirst = "--warm-first";
// Long enough for any probe of an ordinary message on a loaded machine.
constexpr int GenerousBudget = 60000;
constexpr int Bound = 60000;

// A hook that holds the worker inside its probe until the test lets it go:
// a layout that takes longer than any budget.
QSemaphore g_entered;
QSemaphore g_gate;
std::atomic<bool> g_held{false};

void holdTheWorker(dealing::ServerLayoutStep step, const QString&, qreal)
{
    if (step != dealing::ServerLayoutStep::Reading)
        return;
    g_held = true;
    g_entered.release();
    g_gate.acquire();
    g_held = false;
}

void letTheWorkerGo()
{
    g_gate.release();
}

// A hook that holds the worker at one step only: that step of the
// screen's work on the text takes longer than any budget.
std::atomic<dealing::ServerLayoutStep> g_dearStep{dealing::ServerLayoutStep::Reading};
std::atomic<int> g_dearWidth{0};

void holdAtTheDearStep(dealing::ServerLayoutStep step, const QString&, qreal width)
{
    if (step != g_dearStep || (step == dealing::ServerLayoutStep::LayingOut && qRound(width) != g_dearWidth))
        return;
    g_entered.release();
    g_gate.acquire();
}

// A hook that makes each layout at a maximised window's width take at least
// this long.
std::atomic<int> g_maximisedMs{0};

void slowWhenMaximised(dealing::ServerLayoutStep step, const QString&, qreal width)
{
    if (step == dealing::ServerLayoutStep::LayingOut && qRound(width) == 1600)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_maximisedMs.load()));
}

// A hook that notes every step the worker takes, with its font's family;
// armed, it holds the worker once after a text or warm-up ended, before it
// takes up the next.
struct Step
{
    dealing::ServerLayoutStep step;
    QString family;
};
std::mutex g_stepsMutex;
std::vector<Step> g_steps;
std::atomic<bool> g_holdAfterEnd{false};

void noteSteps(dealing::ServerLayoutStep step, const QString& family, qreal)
{
    {
        const std::lock_guard<std::mutex> lock(g_stepsMutex);
        g_steps.push_back({step, family});
    }
    if (step == dealing::ServerLayoutStep::Ended && g_holdAfterEnd.exchange(false)) {
        g_entered.release();
        g_gate.acquire();
    }
}

std::vector<Step> stepsNoted()
{
    const std::lock_guard<std::mutex> lock(g_stepsMutex);
    return g_steps;
}

// The families warmed before the first text was read.
QStringList warmedBeforeTheFirstText(const std::vector<Step>& steps)
{
    QStringList warmed;
    for (const Step& step : steps) {
        if (step.step == dealing::ServerLayoutStep::Reading)
            return warmed;
        if (step.step == dealing::ServerLayoutStep::Warming)
            warmed << step.family;
    }
    return warmed;
}

const QString Ordinary =
    QStringLiteral("<p><b>Margin call</b> on <a href=\"https://127.0.0.1/margin\">your account</a>:</p>"
                   "<table border=1 cellpadding=2><tr><th>Pair</th><th>Lots</th></tr>"
                   "<tr><td>EURUSD</td><td>1.5</td></tr></table><ul><li>Friday 22:00</li><li>Sunday 21:00</li></ul>");

struct Markup
{
    bool table = false;
    bool list = false;
    bool link = false;
    bool bold = false;
};

Markup markupIn(QTextDocument* document)
{
    Markup found;
    for (QTextFrame* frame : document->rootFrame()->childFrames())
        found.table = found.table || qobject_cast<QTextTable*>(frame);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        found.list = found.list || block.textList();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            found.link = found.link || format.isAnchor();
            found.bold = found.bold || format.fontWeight() > QFont::Normal;
        }
    }
    return found;
}

bool anyMarkup(QTextDocument* document)
{
    const Markup found = markupIn(document);
    return found.table || found.list || found.link || found.bold;
}

QTextBrowser* viewOf(QDialog* window)
{
    if (auto* message = qobject_cast<CMyDealerMessage*>(window))
        return message->view();
    return static_cast<CNFABlocked*>(window)->view();
}

QDialog* windowOf(const QString& kind, const QString& text)
{
    if (kind == QLatin1String("dealer message"))
        return new CMyDealerMessage(nullptr, text, nullptr);
    return new CNFABlocked(nullptr, text, nullptr);
}

// Ordinary messages of the scripts and markup the dealers write.
QStringList firstTexts()
{
    return {Ordinary,
            QStringLiteral("<p><b>保证金通知</b>：您的账户低于"
                           "保证金要求。</p><table border=1><tr><td>欧元美元"
                           "</td><td>1.5</td></tr></table>"),
            QStringLiteral("<p><b>تنبيه الهامش</b> "
                           "حسابك <a href=\"https://127.0.0.1/x\">תנאי"
                           "ם</a></p>"),
            QStringLiteral("<h2>Holiday hours</h2><p><i>Friday</i> <b>22:00</b>, &euro; <u>Sunday</u></p>")};
}

// A fresh program as a terminal starts: the dealing window is made (which
// has the worker start), the session logs in, and the dealer's first
// message comes. It prints how the message was shown.
int firstText(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int which = QByteArray(argv[2]).toInt();
    // The test builds run the text classes several times slower than the
    // program does (the thread sanitizer's several times more): the budget
    // grows as they slow, and stays well short of what loading the fonts
    // takes there.
#if defined(__SANITIZE_THREAD__)
    const int slower = 16;
#else
    const int slower = 4;
#endif
    dealing::SetServerTextLayoutBudget(slower * dealing::DefaultServerTextLayoutBudget);
    CMyDealerMessage::WarmUp();
    // The login takes its time; the worker's start ends within it.
    if (!QTest::qWaitFor([] { return dealing::ServerTextProbeWarm(); }, Bound))
        return 3;
    CMyDealerMessage window(nullptr, firstTexts().value(which), nullptr);
    QTextDocument* document = window.view()->document();
    const bool words = document->toPlainText().contains(dealing::FormattingLeftOutLine());
    std::printf("%s\n", words || !anyMarkup(document) ? "as words" : "with markup");
    std::fflush(stdout);
    return 0;
}

// Keeps every core busy while it lives.
class BusyMachine
{
public:
    BusyMachine()
    {
        for (int i = 0; i < qMax(2, QThread::idealThreadCount()); ++i)
            m_threads.emplace_back([this] {
                unsigned spun = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spun = spun * 1664525u + 1013904223u;
                m_spun += spun;
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned> m_spun{0};
    std::vector<std::thread> m_threads;
};

// The lines the text classes break a document into at that width.
int linesAt(QTextDocument& document, qreal width)
{
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

// Lists nested that deep, an item with a word at each level, a long word
// in the innermost.
QString nestedLists(int depth, int wordLength)
{
    QString text;
    for (int level = 1; level <= depth; ++level)
        text += QStringLiteral("<ul><li>level %1").arg(level);
    text += QLatin1Char(' ') + QString(wordLength, QLatin1Char('x'));
    for (int level = 1; level <= depth; ++level)
        text += QStringLiteral("</li></ul>");
    return text + QStringLiteral("after");
}

// A fresh program as a terminal starts, the dealer's first message coming
// right after the dealing window is made: it prints the families the worker
// loaded before it read the text, one a line, then the view's and the
// program's own.
int warmFirst(int argc, char** argv)
{
    QApplication app(argc, argv);
    dealing::SetServerLayoutProbeHook(&noteSteps);
    CMyDealerMessage::WarmUp();
    CMyDealerMessage window(nullptr, Ordinary, nullptr);
    if (!dealing::WaitForServerLayoutProbe(Bound))
        return 3;
    for (const QString& family : warmedBeforeTheFirstText(stepsNoted()))
        std::printf("warmed %s\n", qPrintable(family));
    std::printf("view %s\napplication %s\n", qPrintable(window.view()->font().family()),
                qPrintable(QApplication::font().family()));
    std::fflush(stdout);
    return 0;
}

// The program's end while a worker is held inside its probe: the window
// shows the text as its words, the program ends, and the worker is let go
// only as the application goes. It prints how many probe documents are
// left once the application is gone.
int endWhileProbing(int argc, char** argv)
{
    {
        QApplication app(argc, argv);
        dealing::SetServerTextLayoutBudget(1);
        dealing::SetServerLayoutProbeHook(&holdTheWorker);
        auto* window = new CMyDealerMessage(nullptr, Ordinary, nullptr);
        window->show();
        if (!g_entered.tryAcquire(1, Bound) ||
            !window->view()->toPlainText().startsWith(dealing::FormattingLeftOutLine()))
            return 3;
        // Runs before the wait for the worker: routines added later run first.
        qAddPostRoutine(&letTheWorkerGo);
        delete window;
    }
    std::printf("documents left %d\n", dealing::ServerLayoutDocumentsAlive());
    std::fflush(stdout);
    return 0;
}
} // namespace

class TestServerTextProbe : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment env;

private slots:
    void initTestCase()
    {
        QVERIFY(env.IsValid());
        dealing::SetServerTextLayoutBudget(GenerousBudget);
    }

    void cleanup()
    {
        // A worker held, or about to be, is let go.
        dealing::SetServerLayoutProbeHook(nullptr);
        letTheWorkerGo();
        QVERIFY(dealing::WaitForServerLayoutProbe(Bound));
        dealing::SetServerTextLayoutBudget(GenerousBudget);
        g_entered.acquire(g_entered.available());
        g_gate.acquire(g_gate.available());
        g_holdAfterEnd = false;
        const std::lock_guard<std::mutex> lock(g_stepsMutex);
        g_steps.clear();
    }

    // The words a text is shown as when its layout runs over: its lines as
    // the text classes would break them, its characters as they read.
    void wordsOfTheTree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::newRow("paragraphs and breaks")
            << QStringLiteral("<b>Margin</b>   call\n now<p>second <i>line</i></p>third<br>fourth<br><br>sixth")
            << QStringLiteral("Margin call now\nsecond line\nthird\nfourth\n\nsixth");
        QTest::newRow("headings, rules, centring")
            << QStringLiteral("<h3>Notice</h3>text<hr>after<center>centred</center><div>a<div>b</div></div>")
            << QStringLiteral("Notice\ntext\nafter\ncentred\na\nb");
        QTest::newRow("lists") << QStringLiteral("Hours:<ul><li>Friday 22:00<li>Sunday 21:00</ul><ol><li>one</ol>")
                               << QStringLiteral("Hours:\nFriday 22:00\nSunday 21:00\none");
        QTest::newRow("table") << QStringLiteral("<table><tr><th>Pair<th>Lots<tr><td>EURUSD<td>1.5</table>end")
                               << QStringLiteral("Pair\tLots\nEURUSD\t1.5\nend");
        QTest::newRow("preformatted") << QStringLiteral("Rates:<pre>\nEUR  1.2345\n\n\tUSD</pre>after")
                                      << QStringLiteral("Rates:\nEUR  1.2345\n\n\tUSD\nafter");
        QTest::newRow("references")
            << QStringLiteral("<b>1 &lt; 2 &amp; 3 &gt; 2</b> &quot;x&quot; &euro;&#8364; &nbsp;&eacute; &#150;")
            << QStringLiteral("1 < 2 & 3 > 2 \"x\" \u20ac\u20ac \u00a0\u00e9 \u2013");
        QTest::newRow("attributes hold no words")
            << QStringLiteral("<a href=\"https://127.0.0.1/?a=1&amp;b=2\" title=\"x>y\">link</a> "
                              "<font color=red size=+1>red</font>")
            << QStringLiteral("link red");
        QTest::newRow("a long unbroken word in a narrow table") << QStringLiteral("<table width=1><tr><td>") +
                QString(500, QLatin1Char('x')) << QString(500, QLatin1Char('x'));
    }
    void wordsOfTheTree()
    {
        QFETCH(QString, text);
        QFETCH(QString, words);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QCOMPARE(rewritten.refused, QString());
        QCOMPARE(dealing::ServerMarkupWords(rewritten.markup), words);
    }

    // An ordinary message passes the probe and is shown with its markup, in
    // each window that shows server text.
    void ordinaryMessageShownWithItsMarkup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dealer message") << QStringLiteral("dealer message");
        QTest::newRow("blocked account") << QStringLiteral("blocked account");
    }
    void ordinaryMessageShownWithItsMarkup()
    {
        QFETCH(QString, kind);
        QScopedPointer<QDialog> window(windowOf(kind, Ordinary));
        QTextDocument* document = viewOf(window.data())->document();
        const Markup found = markupIn(document);
        QVERIFY(found.table);
        QVERIFY(found.list);
        QVERIFY(found.link);
        QVERIFY(found.bold);
        QVERIFY(!document->toPlainText().contains(dealing::FormattingLeftOutLine()));
        QCOMPARE(dealing::ServerLayoutDocumentsAlive(), 0);
    }

    // A text whose layout does not end within the budget is shown as its
    // words at once, under the line; the window does not wait for the
    // worker, which is still inside its probe. While it runs, the next text
    // is shown as its words too, without a probe of its own; once it has
    // ended, its document is freed and texts are shown with their markup
    // again.
    void textOverTheBudgetShownAsItsWords()
    {
        dealing::SetServerTextLayoutBudget(1);
        dealing::SetServerLayoutProbeHook(&holdTheWorker);
        CMyDealerMessage window(nullptr, Ordinary, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window is shown while the worker is still held.
        QVERIFY(g_entered.tryAcquire(1, Bound));
        QVERIFY(g_held);
        QTextDocument* document = window.view()->document();
        QString shown = document->toPlainText();
        QVERIFY2(shown.startsWith(dealing::FormattingLeftOutLine() + QLatin1Char('\n')), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Margin call on your account:\nPair\tLots\nEURUSD\t1.5\nFriday 22:00")),
                 qPrintable(shown));
        QVERIFY(!shown.contains(QLatin1Char('<')));
        QVERIFY(!anyMarkup(document));
        QCOMPARE(dealing::ServerLayoutDocumentsAlive(), 1);
        QVERIFY(!window.grab().isNull());

        // The next one, while the worker is held still: no second worker.
        dealing::SetServerTextLayoutBudget(GenerousBudget);
        window.AddMessage(QStringLiteral("<b>Second</b> notice"));
        QVERIFY(g_held);
        QCOMPARE(g_entered.available(), 0);
        shown = document->toPlainText();
        QVERIFY2(shown.startsWith(dealing::FormattingLeftOutLine() + QStringLiteral("\nSecond notice\n")),
                 qPrintable(shown));
        QVERIFY(!anyMarkup(document));

        // Let go, it ends and frees its document; the next text has its
        // markup again.
        dealing::SetServerLayoutProbeHook(nullptr);
        letTheWorkerGo();
        QVERIFY(dealing::WaitForServerLayoutProbe(Bound));
        QCOMPARE(dealing::ServerLayoutDocumentsAlive(), 0);
        window.AddMessage(QStringLiteral("<b>Third</b> notice"));
        QTRY_VERIFY(document->toPlainText().startsWith(QStringLiteral("Third notice\n")));
        QVERIFY(markupIn(document).bold);
    }

    // While an abandoned probe still runs, the next text is not queued
    // behind it: it is answered at once, without a probe of its own,
    // however long the budget.
    void nextTextNotQueuedBehindAnAbandonedProbe()
    {
        const dealing::ServerTextLayout layout;
        dealing::SetServerTextLayoutBudget(1);
        dealing::SetServerLayoutProbeHook(&holdTheWorker);
        QCOMPARE(dealing::ProbeServerLayout(dealing::RewriteServerMarkup(Ordinary).markup, layout),
                 dealing::ServerLayoutProbe::OverBudget);
        QVERIFY(g_entered.tryAcquire(1, Bound));
        dealing::SetServerTextLayoutBudget(10000);
        QCOMPARE(dealing::ProbeServerLayout(QStringLiteral("<b>Second</b> notice"), layout),
                 dealing::ServerLayoutProbe::Busy);
        QVERIFY(g_held);
        QCOMPARE(g_entered.available(), 0);
    }

    // A text shown as its words after its layout ran over is cheap to lay
    // out at every width: its lines in one block, and no run of letters
    // longer than the text classes break cheaply, whatever the markup held
    // them in. Its words are all there, in order.
    void wordsPastTheBudgetAreCheap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long word") << QStringLiteral("<b>Notice</b> ") + QString(40000, QLatin1Char('x'));
        QTest::newRow("a long word in a link")
            << QStringLiteral("<a href=\"https://127.0.0.1/x\">") + QString(40000, QLatin1Char('y')) +
                   QStringLiteral("</a> end");
        QTest::newRow("a long word in nested lists") << nestedLists(13, 32700);
        QTest::newRow("Chinese in tables")
            << QStringLiteral("<table><tr><td><table><tr><td>") + QString(20000, QChar(0x4fdd)) +
                   QStringLiteral("</td></tr></table></td></tr></table>");
        QString lines = QStringLiteral("<i>many</i><pre>");
        for (int i = 0; i < 3000; ++i)
            lines += QStringLiteral("line\n");
        QTest::newRow("many lines") << lines + QStringLiteral("</pre>end");
    }
    void wordsPastTheBudgetAreCheap()
    {
        QFETCH(QString, text);
        dealing::SetServerTextLayoutBudget(1);
        dealing::SetServerLayoutProbeHook(&holdTheWorker);
        CMyDealerMessage window(nullptr, text, nullptr);
        QVERIFY(g_entered.tryAcquire(1, Bound));
        QTextDocument* document = window.view()->document();
        QCOMPARE(document->blockCount(), 2);
        QCOMPARE(document->firstBlock().text(), dealing::FormattingLeftOutLine());
        QVERIFY(!anyMarkup(document));
        const QString shown = document->lastBlock().text();
        int run = 0;
        int longest = 0;
        for (const QChar c : shown) {
            run = c.isSpace() || c == QChar(0x200b) ? 0 : run + 1;
            longest = qMax(longest, run);
        }
        QVERIFY2(longest <= 256, qPrintable(QString::number(longest)));
        QString words = dealing::ServerMarkupWords(dealing::RewriteServerMarkup(text).markup);
        words.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        QCOMPARE(QString(shown).remove(QChar(0x200b)), words);
    }

    // The probe lays a text out where its lines are the most: nested lists
    // leave the innermost items room at the narrowest width, so a long word
    // there takes as many lines as at any wider width the window is given,
    // and no fewer. The lists' items are all kept, none deeper than the
    // views have room for.
    void narrowestWidthIsTheDearest_data()
    {
        QTest::addColumn<int>("depth");
        for (const int depth : {5, 6, 8, 13, 20, 30, 38})
            QTest::newRow(qPrintable(QStringLiteral("%1 levels").arg(depth))) << depth;
    }
    void narrowestWidthIsTheDearest()
    {
        QFETCH(int, depth);
        const QString text = nestedLists(depth, 1500);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QCOMPARE(rewritten.refused, QString());
        CMyDealerMessage window(nullptr, QString(), nullptr);
        const dealing::ServerTextLayout layout = dealing::ServerTextLayoutOf(window.view());
        CServerTextDocument document(nullptr);
        document.setDefaultFont(layout.font);
        document.setDefaultTextOption(layout.option);
        document.setDocumentMargin(layout.margin);
        document.setIndentWidth(layout.indentWidth);
        document.setHtml(rewritten.markup);
        int items = 0;
        int deepest = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (QTextList* list = block.textList()) {
                ++items;
                deepest = qMax(deepest, list->format().indent());
            }
        }
        QCOMPARE(items, depth);
        QVERIFY2(deepest <= dealing::MaxServerListNesting, qPrintable(QString::number(deepest)));
        // The lists closed, what follows them stands outside every one.
        QCOMPARE(document.lastBlock().text(), QStringLiteral("after"));
        QVERIFY(!document.lastBlock().textList());
        QVERIFY(document.toPlainText().contains(QStringLiteral("level %1 ").arg(depth) + QString(1500, QLatin1Char('x'))));
        const int atTheProbe = linesAt(document, layout.width);
        for (const qreal width : {layout.width + 1, layout.width + 8, 272.0, 370.0, 667.0, 1600.0})
            QVERIFY2(linesAt(document, width) <= atTheProbe,
                     qPrintable(QStringLiteral("%1 lines at %2, %3 at the probe's width")
                                    .arg(linesAt(document, width))
                                    .arg(width)
                                    .arg(atTheProbe)));
    }

    // Messages that come in one event take a turn of the event loop each,
    // in order: the screen waits for one probe and lays one message out a
    // turn. As many wait as the window keeps: the oldest past them are
    // logged and told at once, never shown, and the window ends with the
    // newest, each with its markup.
    void burstTakesATurnAMessage()
    {
        const dealingtest::CDealingLog log("probe.log");
        auto message = [](int i) { return QStringLiteral("<b>Message %1</b> text").arg(i); };
        const int count = 60;
        QScopedPointer<CMyDealerMessage> window(new CMyDealerMessage(nullptr, message(1), nullptr));
        QSignalSpy notShown(window.data(), &CMyDealerMessage::messageNotShown);
        for (int i = 2; i <= count; ++i)
            window->AddMessage(message(i));
        QCOMPARE(window->messages(), QStringList{message(1)});
        QCOMPARE(window->waitingMessages(), 50);
        const int first = count - 49;
        QCOMPARE(notShown.count(), first - 2);
        const QString logged = log.text();
        for (int i = 2; i < first; ++i) {
            QCOMPARE(notShown.at(i - 2).at(0).toString(), message(i));
            QVERIFY2(logged.contains(QStringLiteral("Dealer message not shown yet: ") + message(i) + QLatin1Char('\n')),
                     qPrintable(logged));
        }
        QElapsedTimer clock;
        clock.start();
        QString newest = message(1);
        int next = first;
        int turns = 0;
        while (window->waitingMessages() > 0 && clock.elapsed() < Bound) {
            QCoreApplication::processEvents();
            ++turns;
            // One at most a turn, in order.
            if (window->messages().last() != newest) {
                QCOMPARE(window->messages().last(), message(next));
                newest = message(next++);
            }
        }
        QCOMPARE(window->messages().last(), message(count));
        QVERIFY(turns >= 50);
        QStringList kept;
        for (int i = first; i <= count; ++i)
            kept << message(i);
        QCOMPARE(window->messages(), kept);
        QCOMPARE(window->waitingMessages(), 0);
        QTextDocument* document = window->view()->document();
        QVERIFY(document->toPlainText().startsWith(QStringLiteral("Message %1 text\n").arg(count)));
        QVERIFY(!document->toPlainText().contains(dealing::FormattingLeftOutLine()));
        QVERIFY(markupIn(document).bold);
        QCOMPARE(notShown.count(), first - 2);
    }

    // A window closed, or deleted, while messages of a burst still wait for
    // their turn, with nobody to take them: each is logged, none is put in
    // a window no longer shown.
    void windowGoesMidBurst_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("closed") << true;
        QTest::newRow("deleted") << false;
    }
    void windowGoesMidBurst()
    {
        QFETCH(bool, closed);
        const dealingtest::CDealingLog log("probe.log");
        auto message = [](int i) { return QStringLiteral("<b>Notice %1</b> of three").arg(i); };
        QPointer<CMyDealerMessage> window = new CMyDealerMessage(nullptr, message(1), nullptr);
        window->show();
        window->AddMessage(message(2));
        window->AddMessage(message(3));
        QCOMPARE(window->waitingMessages(), 2);
        if (closed) {
            window->closeButton()->click();
            QCOMPARE(window->waitingMessages(), 0);
            QCOMPARE(window->messages(), QStringList{message(1)});
            QTRY_VERIFY(window.isNull());
        } else {
            delete window.data();
        }
        const QString logged = log.text();
        QVERIFY(!logged.contains(message(1)));
        for (int i = 2; i <= 3; ++i)
            QVERIFY2(logged.contains(QStringLiteral("Dealer message not shown yet: ") + message(i)), qPrintable(logged));
    }

    // Whatever step of the screen's work on a text is dear (reading it,
    // copying it into the view's document, laying it out a little wider
    // than the narrowest width, at the narrowest, or maximised), the text
    // is shown as its words: the probe does each of them, within the budget.
    void everyStepOfTheScreensWorkIsMeasured_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("width");
        QTest::newRow("read") << int(dealing::ServerLayoutStep::Reading) << 0;
        QTest::newRow("copied") << int(dealing::ServerLayoutStep::Copying) << 0;
        QTest::newRow("laid out at 256 px") << int(dealing::ServerLayoutStep::LayingOut) << 256;
        QTest::newRow("laid out at 240 px") << int(dealing::ServerLayoutStep::LayingOut) << 240;
        QTest::newRow("laid out at 1600 px") << int(dealing::ServerLayoutStep::LayingOut) << 1600;
    }
    void everyStepOfTheScreensWorkIsMeasured()
    {
        QFETCH(int, step);
        QFETCH(int, width);
        // The view's fonts are loaded before the hook holds a layout.
        CMyDealerMessage::WarmUp();
        QTRY_VERIFY_WITH_TIMEOUT(dealing::ServerTextProbeWarm(), Bound);
        // Long enough for the steps that are not dear, on a loaded machine.
        dealing::SetServerTextLayoutBudget(2000);
        g_dearStep = dealing::ServerLayoutStep(step);
        g_dearWidth = width;
        dealing::SetServerLayoutProbeHook(&holdAtTheDearStep);
        CMyDealerMessage window(nullptr, Ordinary, nullptr);
        QTextDocument* document = window.view()->document();
        QVERIFY2(document->toPlainText().startsWith(dealing::FormattingLeftOutLine()),
                 qPrintable(document->toPlainText()));
        QVERIFY(!anyMarkup(document));
        QVERIFY(g_entered.tryAcquire(1, 0));
    }

    // The window keeps no more messages than laying them all out again at a
    // maximised window's width costs half the budget: each here takes the
    // probe at least 30 % of the budget there, so that any two cost more,
    // and only the newest stays.
    void keptMessagesBoundedByTheirCost()
    {
        const int budget = 2000;
        dealing::SetServerTextLayoutBudget(budget);
        g_maximisedMs = budget * 3 / 10;
        dealing::SetServerLayoutProbeHook(&slowWhenMaximised);
        auto message = [](int i) { return QStringLiteral("<b>Dear</b> notice %1").arg(i); };
        CMyDealerMessage window(nullptr, message(1), nullptr);
        for (int i = 2; i <= 4; ++i)
            window.AddMessage(message(i));
        QTRY_COMPARE_WITH_TIMEOUT(window.waitingMessages(), 0, Bound);
        QTextDocument* document = window.view()->document();
        QVERIFY(!document->toPlainText().contains(dealing::FormattingLeftOutLine()));
        QCOMPARE(window.messages(), QStringList{message(4)});
        QVERIFY(document->toPlainText().startsWith(QStringLiteral("Dear notice 4")));
        QVERIFY(!document->toPlainText().contains(QStringLiteral("notice 1")));
    }

    // The first text of a fresh program, coming right after the dealing
    // window is made, is read only once the worker loaded the view's fonts
    // and the program's.
    void fontsLoadedBeforeTheFirstText()
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QCoreApplication::applicationFilePath(), {QLatin1String(WarmFirst)});
        QVERIFY(program.waitForStarted(Bound));
        QVERIFY(program.waitForFinished(Bound));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(said));
        const QStringList lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split(QLatin1Char('\n'));
        QStringList warmed;
        QString view;
        QString application;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("warmed ")))
                warmed << line.mid(7);
            else if (line.startsWith(QLatin1String("view ")))
                view = line.mid(5);
            else if (line.startsWith(QLatin1String("application ")))
                application = line.mid(12);
        }
        QVERIFY2(!view.isEmpty() && !application.isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(warmed.contains(view), qPrintable(warmed.join(QLatin1Char('|'))));
        QVERIFY2(warmed.contains(application), qPrintable(warmed.join(QLatin1Char('|'))));
    }

    // A text handed over while a warm-up still waits for the worker to take
    // it up goes after it: that warm-up's fonts are loaded all the same, as
    // its families are taken as warm from then on.
    void textHandedBeforeTheWarmUpIsTakenUp()
    {
        const dealing::ServerTextLayout layout;
        dealing::SetServerLayoutProbeHook(&noteSteps);
        g_holdAfterEnd = true;
        QCOMPARE(dealing::ProbeServerLayout(QStringLiteral("<b>First</b> notice"), layout),
                 dealing::ServerLayoutProbe::Passed);
        // The worker is held before it takes up what comes next.
        QVERIFY(g_entered.tryAcquire(1, Bound));
        const QString family = QStringLiteral("Warmed After A Text %1").arg(QCoreApplication::applicationPid());
        dealing::WarmServerTextProbe({QFont(family)});
        QVERIFY(!dealing::ServerTextProbeWarm());
        dealing::SetServerTextLayoutBudget(1);
        QCOMPARE(dealing::ProbeServerLayout(QStringLiteral("<b>Second</b> notice"), layout),
                 dealing::ServerLayoutProbe::OverBudget);
        letTheWorkerGo();
        // Once the text ended, so had the warm-up before it.
        QVERIFY(dealing::WaitForServerLayoutProbe(Bound));
        bool warmed = false;
        bool secondReadAfter = false;
        for (const Step& step : stepsNoted()) {
            warmed = warmed || (step.step == dealing::ServerLayoutStep::Warming && step.family == family);
            secondReadAfter = secondReadAfter || (warmed && step.step == dealing::ServerLayoutStep::Reading);
        }
        QVERIFY(warmed);
        QVERIFY(secondReadAfter);
        QVERIFY(dealing::ServerTextProbeWarm());
    }

    // The dealer's window lays its messages out once for each change of its
    // width: a scroll bar that came and went as the messages grew taller or
    // shorter than the view would have it lay them all out again each time.
    void windowLaysOutOnceAWidth()
    {
        QString text = QStringLiteral("<b>Notice</b>");
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral(" <i>line</i> %1 of the notice, long enough to wrap in a narrow window").arg(i);
        CMyDealerMessage window(nullptr, text, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct Resizes : QObject
        {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                count += event->type() == QEvent::Resize;
                return false;
            }
        } resizes;
        window.view()->viewport()->installEventFilter(&resizes);
        // Maximised, the notice fits in the view; narrowed again, it does
        // not.
        for (const QSize size : {QSize(1600, 1000), QSize(window.minimumWidth(), 286), QSize(667, 286)}) {
            resizes.count = 0;
            window.resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(resizes.count, 1);
        }
    }

    // The first text of a fresh program, on a machine whose every core is
    // busy, is shown with its markup: the worker's start and its fonts are
    // no text's to pay.
    void firstTextOfAFreshProgramOnABusyMachine_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("table, list and link") << 0;
        QTest::newRow("Chinese") << 1;
        QTest::newRow("right to left") << 2;
        QTest::newRow("heading") << 3;
    }
    void firstTextOfAFreshProgramOnABusyMachine()
    {
        QFETCH(int, which);
        const BusyMachine busy;
        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QCoreApplication::applicationFilePath(), {QLatin1String(FirstText), QString::number(which)});
        QVERIFY(program.waitForStarted(Bound));
        QVERIFY(program.waitForFinished(Bound));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(said));
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), QStringLiteral("with markup"));
    }

    // A worker still running when its window closes goes on alone, ends,
    // and frees its document.
    void workerOutlivesItsWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dealer message") << QStringLiteral("dealer message");
        QTest::newRow("blocked account") << QStringLiteral("blocked account");
    }
    void workerOutlivesItsWindow()
    {
        QFETCH(QString, kind);
        dealing::SetServerTextLayoutBudget(1);
        dealing::SetServerLayoutProbeHook(&holdTheWorker);
        QPointer<QDialog> window = windowOf(kind, Ordinary);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(g_entered.tryAcquire(1, Bound));
        QVERIFY(viewOf(window)->toPlainText().startsWith(dealing::FormattingLeftOutLine()));
        window->close();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(dealing::ServerLayoutDocumentsAlive(), 1);
        dealing::SetServerLayoutProbeHook(nullptr);
        letTheWorkerGo();
        QVERIFY(dealing::WaitForServerLayoutProbe(Bound));
        QCOMPARE(dealing::ServerLayoutDocumentsAlive(), 0);
    }

    // The program ends while a worker is inside its probe: it ends in order,
    // without a crash, and no probe document is left.
    void workerRunningAtTheProgramsEnd()
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QCoreApplication::applicationFilePath(), {QLatin1String(EndWhileProbing)});
        QVERIFY(program.waitForStarted(Bound));
        QVERIFY(program.waitForFinished(Bound));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(said));
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), QStringLiteral("documents left 0"));
        QVERIFY2(!said.contains(QStringLiteral("QThread")), qPrintable(said));
    }

    // A long text is shown from its top: the line saying its formatting was
    // left out, and the first of its words, are what the trader sees first.
    void longTextShownFromItsTop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("overBudget");
        QTest::newRow("dealer message, shown as words") << QStringLiteral("dealer message") << true;
        QTest::newRow("dealer message, with its markup") << QStringLiteral("dealer message") << false;
        QTest::newRow("blocked account, shown as words") << QStringLiteral("blocked account") << true;
        QTest::newRow("blocked account, with its markup") << QStringLiteral("blocked account") << false;
    }
    void longTextShownFromItsTop()
    {
        QFETCH(QString, kind);
        QFETCH(bool, overBudget);
        if (overBudget) {
            dealing::SetServerTextLayoutBudget(1);
            dealing::SetServerLayoutProbeHook(&holdTheWorker);
        }
        QString text = QStringLiteral("<b>First</b> line");
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("<br>line %1").arg(i);
        QScopedPointer<QDialog> window(windowOf(kind, text));
        if (auto* blocked = qobject_cast<CNFABlocked*>(window.data()))
            blocked->clickedLabelOk();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QTextBrowser* view = viewOf(window.data());
        QVERIFY(view->isVisible());
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        const QString top = overBudget ? dealing::FormattingLeftOutLine() : QStringLiteral("First line");
        const QString firstBlock = view->cursorForPosition(QPoint(5, 5)).block().text();
        QCOMPARE(firstBlock.section(QChar(QChar::LineSeparator), 0, 0), top);
    }

    // The dealer message window never gets narrower than its texts were
    // measured at: dragged as narrow as it goes, the view's lines are at
    // least as wide as the probe's, scroll bar shown or not.
    void viewNeverNarrowerThanTheProbe()
    {
        CMyDealerMessage window(nullptr, QString(4000, QLatin1Char('w')), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(40, 200);
        QTRY_VERIFY(window.view()->verticalScrollBar()->isVisible());
        QVERIFY2(window.view()->viewport()->width() >= dealing::NarrowestServerTextWidth,
                 qPrintable(QString::number(window.view()->viewport()->width())));
        QVERIFY(window.view()->geometry().right() < window.width());
        QVERIFY(window.closeButton()->geometry().left() >= 0);
    }

    // What the trader sees: an ordinary message with its table, list and
    // link; a text over the budget as its words under the line.
    void shownWindows()
    {
        CMyDealerMessage ordinary(nullptr, Ordinary, nullptr);
        ordinary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ordinary));
        const QImage withMarkup = ordinary.grab().toImage();
        withMarkup.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("probe-ordinary.png")));

        dealing::SetServerTextLayoutBudget(1);
        dealing::SetServerLayoutProbeHook(&holdTheWorker);
        CMyDealerMessage over(nullptr, Ordinary, nullptr);
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        const QImage asWords = over.grab().toImage();
        asWords.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("probe-words.png")));
        QCOMPARE(asWords.size(), withMarkup.size());
        // The table's frame and the link's colour are in the one, not in
        // the other.
        auto bluish = [](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    count += c.blue() > 150 && c.red() < 100 && c.green() < 100;
                }
            return count;
        };
        QVERIFY(bluish(withMarkup) > 20);
        QCOMPARE(bluish(asWords), 0);
        QVERIFY(withMarkup != asWords);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], EndWhileProbing) == 0)
        return endWhileProbing(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], FirstText) == 0)
        return firstText(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], WarmFirst) == 0)
        return warmFirst(argc, argv);
    QApplication app(argc, argv);
    TestServerTextProbe test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servertextprobe.moc"
