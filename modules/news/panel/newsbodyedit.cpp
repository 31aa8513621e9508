/*
 * Draws one headline as plain text and keeps the view in step with the arrival of its body.
 * setNews() picks the headline; updateBody(), showBodyMissed() and updateNewsText() redraw it
 * later. Each of the four holds m_lock and goes through draw(), which builds the text anew from
 * the News object and m_missed. The context menu works by command numbers:
 * createStandardContextMenu() puts one in each action and clickMenuItem() runs it. The dialog
 * places the edit, a button and a check box by hand and passes word wrap on to the edit.
 */
#include "modules/news/panel/newsbodyedit.h"

#include "modkit/module/module.h"
#include "modules/news/model/news.h"
#include "modules/news/panel/newsskin.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QMutexLocker>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCursor>

namespace {
// Falls back to the English text when there is no module object or the lookup gives an empty
// string, so a label is not left blank.
QString translated(const char* key, const char* english)
{
    const CModule* module = GetModule();
    const QString text = module ? module->tr(key) : QString();
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

// Indexed by command number: the order must stay that of the Command enum, or an entry would show
// the name of another command.
const char* const kDefaults[CFxTextEdit::COMMAND_COUNT] = {"Undo", "Redo", "Cut", "Copy", "Paste", "Clear",
                                                           "Select all"};
} // namespace

// ---- CFxTextEdit

CFxTextEdit::CFxTextEdit(QWidget* parent, const QString& text) : QTextEdit(parent)
{
    for (int i = 0; i < COMMAND_COUNT; ++i)
        m_texts[i] = QString::fromLatin1(kDefaults[i]);
    if (!text.isEmpty())
        setPlainText(text);
}

void CFxTextEdit::setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                                   const QString& paste, const QString& clear, const QString& selectAll)
{
    const QString* texts[COMMAND_COUNT] = {&undo, &redo, &cut, &copy, &paste, &clear, &selectAll};
    // The test is isNull(), not isEmpty(): an empty but non-null text is taken as given.
    for (int i = 0; i < COMMAND_COUNT; ++i)
        m_texts[i] = texts[i]->isNull() ? QString::fromLatin1(kDefaults[i]) : *texts[i];
}

// Runs the command as it comes. Whether it suits the present state is settled earlier, by the
// enabled and visible flags of the menu entries; a number outside the enum does nothing.
void CFxTextEdit::clickMenuItem(int command)
{
    switch (command) {
    case UNDO:
        undo();
        break;
    case REDO:
        redo();
        break;
    case CUT:
        cut();
        break;
    case COPY:
        copy();
        break;
    case PASTE:
        paste();
        break;
    case CLEAR:
        clear();
        break;
    case SELECT_ALL:
        selectAll();
        break;
    default:
        break;
    }
}

// The state is read once, while the menu is built, so an open menu does not follow later changes.
// The QTextEdit function of this name is not virtual, which is why contextMenuEvent() is
// overridden too.
QMenu* CFxTextEdit::createStandardContextMenu(const QPoint&)
{
    auto* menu = new QMenu(this);
    const bool readOnly = isReadOnly();
    const bool selection = textCursor().hasSelection();
    const bool empty = document()->isEmpty();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // characterCount() includes the closing paragraph separator, hence the minus one: the text
    // "News" counts 5, and a selection of 4 characters already covers it, which disables Select
    // all.
    const bool wholeSelected = selection && textCursor().selectedText().size() >= document()->characterCount() - 1;
    struct Entry
    {
        int command;
        QKeySequence keys;
        bool enabled;
        bool visible;
    };
    const Entry entries[] = {
        {UNDO, QKeySequence(Qt::CTRL + Qt::Key_Z), document()->isUndoAvailable(), !readOnly},
        {REDO, QKeySequence(Qt::CTRL + Qt::Key_Y), document()->isRedoAvailable(), !readOnly},
        {CUT, QKeySequence(Qt::CTRL + Qt::Key_X), !readOnly && selection, !readOnly},
        {COPY, QKeySequence(Qt::CTRL + Qt::Key_C), selection, true},
        {PASTE, QKeySequence(Qt::CTRL + Qt::Key_V), !readOnly && clip && clip->hasText(), !readOnly},
        {CLEAR, QKeySequence(), !readOnly && !empty, !readOnly},
        {SELECT_ALL, QKeySequence(Qt::CTRL + Qt::Key_A), !empty && !wholeSelected, true},
    };
    // Separators are added for an editable view alone. A read-only one shows just Copy and Select
    // all, with no groups to divide.
    for (const Entry& entry : entries) {
        if (entry.command == CUT && !readOnly)
            menu->addSeparator();
        if (entry.command == SELECT_ALL && !readOnly)
            menu->addSeparator();
        QAction* action = menu->addAction(m_texts[entry.command]);
        action->setData(entry.command);
        action->setShortcut(entry.keys);
        action->setEnabled(entry.enabled);
        action->setVisible(entry.visible);
        // Captured by value, because the entries array is gone by the time the action is
        // triggered.
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { clickMenuItem(command); });
    }
    return menu;
}

// popup() returns at once, while the menu is still open, so it cannot be deleted here;
// WA_DeleteOnClose frees it when it closes.
void CFxTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

namespace fx_news {

const char* const CNewsBodyEdit::NEWS_DELEMITER = "------------------------------";
const char* const CNewsBodyEdit::BODY_MISSED_KEY = "N0060";
const char* const CNewsBodyEdit::BODY_MISSED_TEXT =
    "The text of this news item could not be loaded. Open the headline again to retry.";

// ---- CNewsBodyEdit

CNewsBodyEdit::CNewsBodyEdit(const std::shared_ptr<CNewsSkin>& skin, QWidget* parent, const char* name)
    : CFxTextEdit(parent, name ? QString::fromLatin1(name) : QString()), m_skin(skin)
{
    setMouseTracking(true);
    setPopupMenuText(translated("M0053", "Undo"), translated("M0054", "Redo"), translated("C0109", "Cut"),
                     translated("C0107", "Copy"), translated("C0108", "Paste"), translated("M0264", "Clear"),
                     translated("M0177", "Select all"));
    // Read-only stops edits by the user but not draw(), which writes through a QTextCursor.
    setReadOnly(true);
    // Bodies come from the wire: never rich text, never a resource load.
    setAcceptRichText(false);
    updateSkin();
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

// A null pointer is allowed and leaves the view empty. m_missed speaks of the previous headline's
// request, so it is reset before drawing: a headline whose body is not loaded starts with the
// waiting text.
void CNewsBodyEdit::setNews(const std::shared_ptr<News>& news)
{
    QMutexLocker locker(&m_lock);
    m_news = news;
    m_missed = false;
    draw();
}

void CNewsBodyEdit::updateBody(const std::shared_ptr<News>& news)
{
    QMutexLocker locker(&m_lock);
    // A body can arrive after another headline was opened. Comparing pointers drops that notice,
    // and the null test keeps a null argument from matching an empty view.
    if (!news || news != m_news)
        return;
    draw();
    scrollToTop();
}

// Three outcomes for the headline on show: a body that is not loaded gives the missed text in
// place of the waiting one; a body loaded but not yet drawn is drawn from the top; a body already
// drawn is left alone.
void CNewsBodyEdit::showBodyMissed(const std::shared_ptr<News>& news)
{
    QMutexLocker locker(&m_lock);
    if (!news || news != m_news || !news->hasBody())
        return;
    const bool loaded = news->isBodyLoaded();
    // The body already on show stays as the trader left it (scrolled,
    // selected): a late notice about it has nothing to change.
    if (loaded && m_bodyShown)
        return;
    m_missed = !loaded;
    draw();
    if (loaded)
        scrollToTop();
}

void CNewsBodyEdit::updateNewsText()
{
    QMutexLocker locker(&m_lock);
    draw();
}

// Callers hold m_lock, which is not recursive, so nothing called from here may lock it again.
// scrollToTop() takes no lock.
void CNewsBodyEdit::draw()
{
    clear();
    // Reset before the early return: after clear() no body is on show, and only the branch that
    // inserts one sets the flag again. showBodyMissed() relies on it.
    m_bodyShown = false;
    if (!m_news)
        return;
    QTextCursor cursor(document());
    cursor.insertText(m_news->getFullTitle());
    if (m_news->hasBody() && m_news->isBodyLoaded()) {
        // Two blocks leave an empty paragraph between the title and the body.
        cursor.insertBlock();
        cursor.insertBlock();
        // A CR LF pair is one line break, not two paragraphs.
        QString body = m_news->getBody();
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        cursor.insertText(body);
        scrollToTop();
        m_bodyShown = true;
    } else if (m_news->hasBody()) {
        cursor.insertBlock();
        cursor.insertText(QString::fromLatin1(NEWS_DELEMITER));
        cursor.insertBlock();
        cursor.insertText(m_missed ? translated(BODY_MISSED_KEY, BODY_MISSED_TEXT)
                                   : translated("N0015", "Wait, loading..."));
    } else {
        cursor.insertBlock();
        cursor.insertText(QString::fromLatin1(NEWS_DELEMITER));
    }
}

// Moving the cursor to position 0 also drops the selection. The scroll bars come last because
// setTextCursor() may itself scroll to bring the cursor into view.
void CNewsBodyEdit::scrollToTop()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void CNewsBodyEdit::setWordWrap(bool on)
{
    setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

// Starts from the present palette, so the other roles keep their colours. QPalette::All gives the
// inactive and disabled states the same two colours as the active one.
void CNewsBodyEdit::updateSkin()
{
    if (!m_skin)
        return;
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Base, m_skin->bodyBackground());
    colours.setColor(QPalette::All, QPalette::Text, m_skin->bodyColor());
    setPalette(colours);
    setFont(m_skin->bodyFont().font());
}

// A step is 20 pixels whatever the font. The scroll bar keeps the value within its range, so at
// the end a further step has no effect.
void CNewsBodyEdit::nextLine()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 20);
}

void CNewsBodyEdit::prevLine()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 20);
}

// ---- CNewsBodyWidget

CNewsBodyWidget::CNewsBodyWidget(const std::shared_ptr<CNewsSkin>& skin, const std::shared_ptr<News>& news,
                                 QWidget* parent, const QString& name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      m_news(news), m_skin(skin)
{
    setObjectName(name);
    setModal(modal);
    setWindowTitle(translated("C0076", "News"));
    if (m_skin)
        setWindowIcon(QIcon(m_skin->getPixmapIcon(news && news->hasBody(), true)));
    // Children are placed by resizeEvent() without a layout, so the minimum size keeps them
    // usable: at 300 by 200 the text gets 170 pixels of height and the close button starts at x =
    // 180.
    setMinimumHeight(200);
    setMinimumWidth(300);
    m_lpEdit = new CNewsBodyEdit(skin, this);
    m_lpButtonClose = new QPushButton(translated("C0050Close", "Close"), this);
    m_lpButtonClose->resize(102, 20);
    connect(m_lpButtonClose, &QPushButton::clicked, this, &CNewsBodyWidget::clickedButton);
    m_lpCheckWrap = new QCheckBox(translated("C0087", "Word wrap"), this);
    // The width follows the translated label, so a longer translation gets a wider box.
    m_lpCheckWrap->resize(QFontMetrics(font()).horizontalAdvance(m_lpCheckWrap->text()) + 30, 20);
    connect(m_lpCheckWrap, &QCheckBox::stateChanged, this, &CNewsBodyWidget::checkChanged);
    m_lpEdit->setNews(news);
    updateProperty(skin);
}

void CNewsBodyWidget::setWordWrap(bool on)
{
    m_lpEdit->setWordWrap(on);
}

// Wrapping follows through the box's stateChanged signal and checkChanged(). Qt emits it only when
// the state really changes, so repeating the present state leaves the edit as it is.
void CNewsBodyWidget::setChecked(bool on)
{
    m_lpCheckWrap->setChecked(on);
    m_lpCheckWrap->update();
}

// A null skin keeps the one already held; the edit reads its colours and font again either way.
void CNewsBodyWidget::updateProperty(const std::shared_ptr<CNewsSkin>& skin)
{
    if (skin)
        m_skin = skin;
    m_lpEdit->updateSkin();
}

// Empties the text but leaves the edit's headline set, so its next draw() brings the text back.
void CNewsBodyWidget::clearBodyWidget()
{
    m_lpEdit->clear();
}

void CNewsBodyWidget::clickedButton()
{
    // Closing only hides: the panel keeps the window for the next headline.
    close();
}

void CNewsBodyWidget::checkChanged(int state)
{
    setWordWrap(state == Qt::Checked);
}

// The bottom 30 pixels belong to the controls. At 500 by 300 the edit takes 500 by 270, the 102
// pixel wide button runs from x = 380 to 482, and both controls start at y = 275.
void CNewsBodyWidget::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    m_lpEdit->setGeometry(0, 0, w, h - 30);
    m_lpButtonClose->move(w - 120, h - 25);
    m_lpCheckWrap->move(20, h - 25);
}

} // namespace fx_news
