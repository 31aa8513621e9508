#include "modules/dealing/widgets/servertextprobe.h"

#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/widgets/servertextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace {
std::atomic<int> g_budget{dealing::DefaultServerTextLayoutBudget};
std::atomic<int> g_documentsAlive{0};
std::atomic<dealing::ServerLayoutProbeHook> g_hook{nullptr};

// One probe: what the worker lays out, and how it ended. The screen's
// thread and the worker share it; the worker owns all else it uses.
struct Job
{
    QString markup;
    // The font as written out: the worker makes a font of its own of it,
    // as the text classes keep what they found of a font (its engines, from
    // the thread's own cache) in the font itself, and a font shared with the
    // screen's thread, or freed there, would share or free them there.
    QString font;
    QTextOption option;
    qreal margin = 0;
    qreal indentWidth = 0;
    qreal width = 0;
    // A warm-up: the fonts, as written out, whose engines and fallbacks the
    // worker loads before any text comes; no text of its own.
    QStringList warmFonts;
    bool warm = false; // read by the screen's thread only
    // Set once the screen gave up on it, or the program ends: the worker
    // stops at its next step.
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool started = false; // by the mutex
    bool done = false; // by the mutex
    bool threw = false; // by the mutex
    qint64 microseconds = 0; // by the mutex: its last layout's time, at a maximised window's width
};

// Words of the scripts a server text usually holds, in the faces the text
// classes choose for markup: each loads its fonts in the worker.
const char* const WarmUpMarkup =
    "<p>Margin call <b>bold</b> <i>italic</i> <b><i>both</i></b> <u>under</u> <s>struck</s> <sup>1</sup>"
    "<sub>2</sub> <a href=\"https://127.0.0.1/\">link</a> 1.2345 &euro; &#163; &#165; &#8470; &#10003;</p>"
    "<h1>Heading</h1><h3>Heading</h3><pre>EURUSD 1.2345</pre><font size=\"+2\">large</font>"
    "<font size=\"-1\">small</font><ul><li>item</li></ul><ol><li>item</li></ol>"
    "<table border=\"1\"><tr><th>Pair</th><td>Lots</td></tr></table>"
    "<p>\xd0\x9c\xd0\xb0\xd1\x80\xd0\xb6\xd0\xb0 \xce\xa0\xce\xb5\xcf\x81\xce\xb9 "
    "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 "
    "\xe4\xbf\x9d\xe8\xaf\x81\xe9\x87\x91 \xe3\x81\x82\xe3\x82\xa2 \xed\x95\x9c\xea\xb8\x80 "
    "\xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1 \xe0\xa4\xa8\xe0\xa4\xae "
    "<b>\xd0\x9c\xd0\xb0 \xe4\xbf\x9d\xe8\xaf\x81 \xd8\xb3\xd9\x84</b></p>";


// The worker's document: fetches nothing, and counts itself.
class ProbeDocument : public CServerTextDocument
{
public:
    ProbeDocument() : CServerTextDocument(nullptr) { ++g_documentsAlive; }
    ~ProbeDocument() override { --g_documentsAlive; }
};

// The width of a server text's view in a maximised window.
constexpr qreal MaximisedWidth = 1600;

// The test's hook, when one is set: the step, the family of the font it is
// done in, and the width laid out at.
void step(dealing::ServerLayoutStep what, const QFont* font = nullptr, qreal width = 0)
{
    if (const dealing::ServerLayoutProbeHook hook = g_hook.load())
        hook(what, font ? font->family() : QString(), width);
}

void setUp(QTextDocument& document, const QFont& font, const Job& job)
{
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(font);
    document.setDefaultTextOption(job.option);
    document.setDocumentMargin(job.margin);
    document.setIndentWidth(job.indentWidth);
}

// Laid out block by block, so that an abandoned probe stops at the next
// block of the text's main flow (a table is laid out whole, as one step).
void layOutAt(QTextDocument& document, qreal width, const Job& job)
{
    if (g_hook.load()) {
        const QFont font = document.defaultFont();
        step(dealing::ServerLayoutStep::LayingOut, &font, width);
    }
    document.setTextWidth(width);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid() && !job.abandoned; block = block.next())
        layout->blockBoundingRect(block);
    if (!job.abandoned)
        layout->documentSize();
}

// Whatever the screen will do with the text, as it does it: the markup read
// into a document, copied out of it and into the view's, laid out at the
// width it opens with, again as its scroll bar shows, and again as the
// window is maximised. Here the first two are done at the narrowest width a
// view can take (and a little wider first), where lines are the most, and
// the last at the width of a maximised window, where tables inside tables
// cost the view about as much again.
void layOut(Job& job)
{
    QFont font;
    font.fromString(job.font);
    ProbeDocument parsed;
    setUp(parsed, font, job);
    step(dealing::ServerLayoutStep::Reading, &font);
    if (job.abandoned)
        return;
    parsed.setHtml(job.markup);
    if (job.abandoned)
        return;
    step(dealing::ServerLayoutStep::Copying, &font);
    const QTextDocumentFragment copied(&parsed);
    ProbeDocument shown;
    setUp(shown, font, job);
    QTextCursor(&shown).insertFragment(copied);
    if (job.abandoned)
        return;
    layOutAt(shown, job.width + 16, job);
    if (!job.abandoned)
        layOutAt(shown, job.width, job);
    if (job.abandoned)
        return;
    QElapsedTimer clock;
    clock.start();
    layOutAt(shown, MaximisedWidth, job);
    const std::lock_guard<std::mutex> lock(job.mutex);
    job.microseconds = clock.nsecsElapsed() / 1000;
}

// The fonts a view shows server text in, and those the text classes fall
// back on for the usual scripts, each loaded in the worker: fonts are kept
// by thread, and a text should not pay for them within its budget.
void warmUp(const Job& job)
{
    for (const QString& written : job.warmFonts) {
        if (job.abandoned)
            return;
        QFont font;
        font.fromString(written);
        step(dealing::ServerLayoutStep::Warming, &font);
        ProbeDocument document;
        setUp(document, font, job);
        document.setHtml(QString::fromUtf8(WarmUpMarkup));
        layOutAt(document, job.width, job);
    }
}

void work(const std::shared_ptr<Job>& job)
{
    {
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->started = true;
        job->ended.notify_all();
    }
    bool threw = false;
    try {
        if (job->warmFonts.isEmpty())
            layOut(*job);
        else
            warmUp(*job);
    } catch (...) {
        // Told by the screen's thread, which reads the outcome.
        threw = true;
    }
    {
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->done = true;
        job->threw = threw;
        job->ended.notify_all();
    }
    step(dealing::ServerLayoutStep::Ended);
}

// Whether the worker took the job up within the time.
bool startedWithin(Job& job, qint64 milliseconds)
{
    std::unique_lock<std::mutex> lock(job.mutex);
    return job.ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&job] { return job.started || job.done; });
}

bool doneWithin(Job& job, int milliseconds)
{
    std::unique_lock<std::mutex> lock(job.mutex);
    if (milliseconds < 0) {
        job.ended.wait(lock, [&job] { return job.done; });
        return true;
    }
    return job.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&job] { return job.done; });
}

void waitAtTheEnd();

// The one worker, on the screen's thread's side: a thread that lays out one
// text at a time, kept for the next (it keeps what it found of the fonts).
// It is stopped and waited for as the application goes, or as the plug-in
// holding this copy is unloaded, whichever comes first: it runs the text
// classes and this plug-in's code.
class Prober
{
public:
    Prober() { qAddPostRoutine(&waitAtTheEnd); }
    ~Prober()
    {
        qRemovePostRoutine(&waitAtTheEnd);
        end();
    }
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    dealing::ServerLayoutProbe probe(const QString& markup, const dealing::ServerTextLayout& layout,
                                     qint64* microseconds)
    {
        if (m_thread && m_thread->isFinished()) {
            dealproto::LogMessage(QStringLiteral("Unknown throw in <ServerTextProbe>"), 0);
            end();
        }
        // A text waits behind a warm-up, never behind another text.
        if (m_job && !m_job->warm && !doneWithin(*m_job, 0))
            return dealing::ServerLayoutProbe::Busy;
        if (m_job && !m_job->warm)
            told();
        auto job = std::make_shared<Job>();
        job->markup = markup;
        job->font = layout.font.toString();
        job->option = layout.option;
        job->margin = layout.margin;
        job->indentWidth = layout.indentWidth;
        job->width = layout.width;
        hand(job);
        // The budget runs from when the worker takes the text up: a warm-up
        // still running, or a worker slow to wake on a busy machine, is
        // waited for apart, up to twice the budget.
        const int budget = dealing::ServerTextLayoutBudget();
        if (!startedWithin(*job, 2 * qint64(budget)) || !doneWithin(*job, budget)) {
            job->abandoned = true;
            return dealing::ServerLayoutProbe::OverBudget;
        }
        const std::lock_guard<std::mutex> lock(job->mutex);
        if (microseconds)
            *microseconds = job->microseconds;
        return job->threw ? dealing::ServerLayoutProbe::Failed : dealing::ServerLayoutProbe::Passed;
    }

    // Has the worker start and load those fonts, unless a text's layout
    // runs or they were loaded already; does not wait.
    void warm(const QList<QFont>& fonts, qreal width)
    {
        if (m_thread && m_thread->isFinished())
            return;
        if (m_job && !doneWithin(*m_job, 0))
            return;
        // A face loaded serves every size of it: one warm-up a family.
        QStringList written;
        QStringList families;
        for (const QFont& font : fonts) {
            if (!m_warmFamilies.count(font.family()) && !families.contains(font.family())) {
                families << font.family();
                written << font.toString();
            }
        }
        if (written.isEmpty())
            return;
        if (m_job && !m_job->warm)
            told();
        auto job = std::make_shared<Job>();
        job->warm = true;
        job->warmFonts = written;
        job->width = width;
        for (const QString& family : qAsConst(families))
            m_warmFamilies.insert(family);
        m_warming = job;
        hand(job);
    }

    // True unless a warm-up still runs.
    bool warmed()
    {
        if (m_warming && doneWithin(*m_warming, 0))
            m_warming.reset();
        return !m_warming;
    }

    // Waits for the last text's layout, stopped at its next step, at most
    // the given time; true when none runs any more.
    bool wait(int milliseconds)
    {
        if (!m_job)
            return true;
        m_job->abandoned = true;
        if (!doneWithin(*m_job, milliseconds))
            return false;
        told();
        return true;
    }

    // Stops the worker and waits for it.
    void end()
    {
        if (!m_thread)
            return;
        for (const std::shared_ptr<Job>& job : {m_job, m_warming})
            if (job)
                job->abandoned = true;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_stopping = false;
        // A text or warm-up handed over but never ended has ended now.
        for (const std::shared_ptr<Job>& job : {m_job, m_warming}) {
            if (job) {
                const std::lock_guard<std::mutex> lock(job->mutex);
                job->done = true;
            }
        }
        m_warming.reset();
        m_next.clear();
        told();
    }

private:
    void hand(const std::shared_ptr<Job>& job)
    {
        m_job = job;
        if (!m_thread) {
            m_thread = QThread::create([this] { serve(); });
            m_thread->setObjectName(QStringLiteral("ServerTextProbe"));
            m_thread->start(QThread::LowPriority);
        }
        {
            // A text handed while a warm-up still waits to be taken up goes
            // after it: the families of that warm-up are taken as warm, and
            // the text waits for it as for one that runs. Nothing else is
            // handed over before the last one handed was taken up.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_next.push_back(job);
        }
        m_wake.notify_one();
    }

    // The worker's loop. Should it fail outside a layout, it ends, and the
    // next text starts another.
    void serve()
    {
        try {
            for (;;) {
                std::shared_ptr<Job> job;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_stopping || !m_next.empty(); });
                    if (m_stopping)
                        return;
                    job = std::move(m_next.front());
                    m_next.pop_front();
                }
                work(job);
            }
        } catch (...) {
            // Told, and another started, by the next text's probe.
        }
    }

    // Forgets the last text's layout, once ended, telling how it failed.
    void told()
    {
        if (!m_job)
            return;
        bool threw = false;
        {
            const std::lock_guard<std::mutex> lock(m_job->mutex);
            threw = m_job->done && m_job->threw;
        }
        if (threw)
            dealproto::LogMessage(QStringLiteral("Unknown throw in <ServerTextProbe>"), 0);
        m_job.reset();
    }

    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job; // the last text or warm-up handed over, by the screen's thread
    std::shared_ptr<Job> m_warming; // the last warm-up handed over, until seen ended, by the screen's thread
    std::set<QString> m_warmFamilies; // the font families a warm-up was handed, by the screen's thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_next; // handed over, not yet taken up, oldest first, by the mutex
    bool m_stopping = false; // by the mutex
};

Prober& prober()
{
    static Prober one;
    return one;
}

void waitAtTheEnd()
{
    prober().end();
}

void logShownAsWords(const QString& why)
{
    dealproto::LogMessage(QStringLiteral("Server text shown as its plain words: ") + why, 0);
}

// Markup as the rewrite writes it: each element opened and closed in order,
// every character of the words escaped, no other reference but numbers.
bool isLineElement(const QStringRef& name)
{
    static const char* const names[] = {"p",      "h1",  "h2", "h3", "h4", "h5", "h6",    "div",
                                        "center", "pre", "hr", "ul", "ol", "li", "table", "tr"};
    for (const char* known : names)
        if (name == QLatin1String(known))
            return true;
    return false;
}

QChar referenceAt(const QString& markup, int& i)
{
    const int end = markup.indexOf(QLatin1Char(';'), i);
    if (end < 0) {
        ++i;
        return QLatin1Char('&');
    }
    const QStringRef name = markup.midRef(i + 1, end - i - 1);
    i = end + 1;
    if (name == QLatin1String("amp"))
        return QLatin1Char('&');
    if (name == QLatin1String("lt"))
        return QLatin1Char('<');
    if (name == QLatin1String("gt"))
        return QLatin1Char('>');
    if (name == QLatin1String("quot"))
        return QLatin1Char('"');
    if (name.startsWith(QLatin1Char('#'))) {
        bool read = false;
        const uint code = name.mid(1).toUInt(&read);
        if (read && code > 0 && code < 0x10000)
            return QChar(ushort(code));
    }
    return QChar(QChar::ReplacementCharacter);
}

bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

// Plain words cost the text classes little, but for two forms: each line
// of a text is a block of its own, and a packet of empty lines costs them
// as much as thirty packets of words; and they break a line inside a word
// only after looking for its end, so that a word the length of a packet
// costs them its length again for every line it fills. A text of that many
// lines keeps them as line breaks inside one block, which look the same.
// The words of a text whose layout ran over also get an invisible break in
// every run of letters that long; a text shown as it stands keeps its
// characters as they are.
constexpr int ManyLines = 512;
constexpr int LongestUnbrokenRun = 256;

bool breaksLine(const QString& text, int i)
{
    const ushort c = text.at(i).unicode();
    return c == '\n' || (c == '\r' && (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))) ||
        c == QChar::ParagraphSeparator;
}

// The text to show as plain words at the cost of words; the text itself,
// unless it has those forms or its lines are to be kept in one block anyway.
QString cheapToLayOut(const QString& text, bool oneBlock, bool breakRuns)
{
    int lines = 0;
    int run = 0;
    bool longRun = false;
    for (int i = 0; i < text.size(); ++i) {
        lines += breaksLine(text, i);
        run = text.at(i).isSpace() ? 0 : run + 1;
        longRun = longRun || (breakRuns && run > LongestUnbrokenRun);
    }
    oneBlock = oneBlock || lines > ManyLines;
    if (!oneBlock && !longRun)
        return text;
    QString shown;
    shown.reserve(text.size() + text.size() / LongestUnbrokenRun);
    run = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (oneBlock && breaksLine(text, i)) {
            shown += QChar(QChar::LineSeparator);
            run = 0;
            continue;
        }
        if (oneBlock && c == QLatin1Char('\r'))
            continue; // of a "\r\n"
        if (c.isSpace()) {
            run = 0;
        } else if (++run > LongestUnbrokenRun && breakRuns && !c.isLowSurrogate()) {
            shown += QChar(0x200b);
            run = 1;
        }
        shown += c;
    }
    return shown;
}

QTextDocumentFragment plainFragment(const QString& text)
{
    return QTextDocumentFragment::fromPlainText(cheapToLayOut(text, false, false));
}
} // namespace

// The lists written deepest leave their items room at the narrowest width,
// as the probe's premise asks: its width is the dearest.
static_assert(dealing::NarrowestServerTextWidth - 2 * 4 - dealing::MaxServerListNesting * 40 >= 24,
              "room for a letter inside the deepest list at the narrowest width");

int dealing::ServerTextLayoutBudget()
{
    return g_budget.load();
}

void dealing::SetServerTextLayoutBudget(int milliseconds)
{
    g_budget = qMax(0, milliseconds);
}

dealing::ServerTextLayout dealing::ServerTextLayoutOf(const QTextEdit* view)
{
    const QTextDocument* document = view->document();
    ServerTextLayout layout;
    layout.font = document->defaultFont();
    layout.option = document->defaultTextOption();
    layout.margin = document->documentMargin();
    layout.indentWidth = document->indentWidth();
    layout.width = NarrowestServerTextWidth;
    return layout;
}

dealing::ServerLayoutProbe dealing::ProbeServerLayout(const QString& markup, const ServerTextLayout& layout,
                                                     qint64* microseconds)
{
    return prober().probe(markup, layout, microseconds);
}

void dealing::WarmServerTextProbe(const QList<QFont>& fonts)
{
    prober().warm(fonts, NarrowestServerTextWidth);
}

bool dealing::ServerTextProbeWarm()
{
    return prober().warmed();
}

QString dealing::ServerMarkupWords(const QString& markup)
{
    QString words;
    words.reserve(markup.size());
    int lineStart = 0; // where the last line begins in the words
    int preformatted = 0;
    bool cellsInRow = false;
    bool space = false; // a space is due before the next word
    auto endLine = [&](bool always) {
        while (words.size() > lineStart && words.at(words.size() - 1) == QLatin1Char(' '))
            words.chop(1);
        if (always || words.size() > lineStart) {
            words += QLatin1Char('\n');
            lineStart = words.size();
        }
        space = false;
    };
    auto add = [&](QChar c) {
        if (preformatted > 0) {
            if (c == QLatin1Char('\n')) {
                endLine(true);
                return;
            }
            words += c;
            return;
        }
        if (isSpace(c)) {
            space = words.size() > lineStart;
            return;
        }
        if (space)
            words += QLatin1Char(' ');
        space = false;
        words += c;
    };
    for (int i = 0; i < markup.size();) {
        const QChar c = markup.at(i);
        if (c == QLatin1Char('&')) {
            add(referenceAt(markup, i));
            continue;
        }
        if (c != QLatin1Char('<')) {
            add(c);
            ++i;
            continue;
        }
        // Attribute values hold no '>' unescaped.
        int end = markup.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            end = markup.size();
        const bool closing = i + 1 < markup.size() && markup.at(i + 1) == QLatin1Char('/');
        const int nameStart = i + (closing ? 2 : 1);
        int nameEnd = nameStart;
        while (nameEnd < end && !isSpace(markup.at(nameEnd)))
            ++nameEnd;
        const QStringRef name = markup.midRef(nameStart, nameEnd - nameStart);
        i = end + 1;
        if (name == QLatin1String("br")) {
            endLine(true);
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (!closing && cellsInRow && words.size() > lineStart)
                words += QLatin1Char('\t');
            cellsInRow = true;
            space = false;
        } else if (isLineElement(name)) {
            if (name == QLatin1String("tr"))
                cellsInRow = false;
            endLine(false);
            if (name == QLatin1String("pre")) {
                preformatted += closing ? -1 : 1;
                // The line break written after the opening tag is no line
                // of the words.
                if (!closing && i < markup.size() && markup.at(i) == QLatin1Char('\n'))
                    ++i;
            }
        }
    }
    endLine(false);
    if (words.endsWith(QLatin1Char('\n')))
        words.chop(1);
    return words;
}

QString dealing::FormattingLeftOutLine()
{
    return dealing::Text("EXS001", "This message is shown without its formatting: it took too long to lay out.");
}

namespace {
QTextDocumentFragment wordsFragment(const QString& markup)
{
    QTextDocument shown;
    shown.setUndoRedoEnabled(false);
    QTextCursor cursor(&shown);
    QTextCharFormat note;
    note.setFontItalic(true);
    cursor.insertText(dealing::FormattingLeftOutLine(), note);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // Its lines in one block, however many they are.
    cursor.insertText(cheapToLayOut(dealing::ServerMarkupWords(markup), true, true), QTextCharFormat());
    return QTextDocumentFragment(&shown);
}
} // namespace

QTextDocumentFragment dealing::ServerFragmentFor(const QTextEdit* view, const QString& text, qint64* microseconds)
{
    if (microseconds)
        *microseconds = 0;
    if (!Qt::mightBeRichText(text))
        return plainFragment(text);
    const ServerMarkup rewritten = RewriteServerMarkup(text);
    if (!rewritten.refused.isEmpty()) {
        dealproto::LogMessage(QStringLiteral("Server text shown as plain text: ") + rewritten.refused, 0);
        return plainFragment(text);
    }
    switch (ProbeServerLayout(rewritten.markup, ServerTextLayoutOf(view), microseconds)) {
    case ServerLayoutProbe::Passed: {
        CServerTextDocument parsed(nullptr);
        parsed.setHtml(rewritten.markup);
        return QTextDocumentFragment(&parsed);
    }
    case ServerLayoutProbe::OverBudget:
        logShownAsWords(QStringLiteral("its layout took longer than %1 ms").arg(ServerTextLayoutBudget()));
        break;
    case ServerLayoutProbe::Busy:
        logShownAsWords(QStringLiteral("the layout of an earlier text still runs"));
        break;
    case ServerLayoutProbe::Failed:
        logShownAsWords(QStringLiteral("its layout failed"));
        break;
    }
    return wordsFragment(rewritten.markup);
}

void dealing::KeepServerTextWidth(QTextEdit* view)
{
    // Room for the frame at its widest and the vertical scroll bar.
    const int around = 2 * qMax(view->frameWidth(), 4) +
        qMax(view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view),
             view->verticalScrollBar()->sizeHint().width());
    view->setMinimumWidth(qMax(view->minimumWidth(), NarrowestServerTextWidth + around));
}

bool dealing::WaitForServerLayoutProbe(int milliseconds)
{
    return prober().wait(milliseconds);
}

int dealing::ServerLayoutDocumentsAlive()
{
    return g_documentsAlive.load();
}

void dealing::SetServerLayoutProbeHook(ServerLayoutProbeHook hook)
{
    g_hook = hook;
}
