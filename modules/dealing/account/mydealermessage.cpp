#include "modules/dealing/account/mydealermessage.h"

#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/widgets/servertextdocument.h"
#include "modules/dealing/widgets/servertextprobe.h"

#include "modkit/ui/desktophelpers.h"

#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

namespace {
// The grey rule between two messages.
const QString Separator =
    QStringLiteral("<font size=\"-1\" color=\"#9a9a9a\">---------------------------------------</font>");

// The window keeps the newest messages up to these bounds.
const int MaxKeptMessages = 50;
const int MaxKeptCharacters = 65536;
// As many messages wait for their turn as the window keeps: an older one
// would be taken out again as those behind it go in.
const int MostWaiting = MaxKeptMessages;

QFont viewFont()
{
    return dealing::FormFont(QStringLiteral("Courier New"), 10);
}

// Makes an empty block with no format of its own at the very top of the
// document and leaves the cursor in it; the block that was first keeps its
// formats.
void openBlockAtTop(QTextCursor& cursor)
{
    cursor.movePosition(QTextCursor::Start);
    const QTextBlockFormat block = cursor.blockFormat();
    const QTextCharFormat characters = cursor.blockCharFormat();
    cursor.insertBlock(block, characters);
    cursor.movePosition(QTextCursor::Start);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
}
} // namespace

CMyDealerMessage::CMyDealerMessage(CIdsObject* session, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_notify(parent)
{
    setObjectName(QStringLiteral("CMyDealerMessage"));
    // The window forgets a closed one; the next message makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    dealing::pages::MakeWhite(this);
    setWindowIcon(QIcon(QStringLiteral(":/zezedev.png")));
    m_view = new QTextBrowser(this);
    CServerTextDocument::installOn(m_view);
    m_view->setGeometry(5, 5, 495, 205);
    m_view->setOpenLinks(false);
    m_view->setFrameShape(QFrame::Box);
    m_view->setFrameShadow(QFrame::Plain);
    m_view->setLineWidth(1);
    // The scroll bar stays: one that came and went as a text's lines grew
    // or shrank past the view's height would have the view lay every
    // message out again each time, several times for one change of the
    // window's width.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setFont(viewFont());
    dealing::WarmServerTextProbe({m_view->font()});
    // The view is never narrower than a message's lines were measured at.
    setMinimumWidth(m_view->minimumWidth() + 10);
    m_close = new QPushButton(this);
    m_close->setGeometry(267, 256, 121, 25);
    m_view->document()->setUndoRedoEnabled(false);
    languageChange();
    resize(QSize(667, 286).expandedTo(minimumSizeHint()));
    // A hidden window hears of its size only as it shows: the view takes its
    // width now, so that the first text is laid out once, at that width.
    placeChildren();
    AddMessage(text);
    if (session)
        session->playSound(9);
    m_view->setReadOnly(true);
    // Enter closes the window: the dealer's links answer the mouse only.
    KeepLinksOffEnter(m_view);
    connect(m_close, &QPushButton::released, this, &CMyDealerMessage::accept);
    connect(m_view, &QTextBrowser::anchorClicked, this, &CMyDealerMessage::MyLinkClicked);
}

CMyDealerMessage::~CMyDealerMessage()
{
    try {
        leaveWaiting();
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

void CMyDealerMessage::WarmUp()
{
    dealing::WarmServerTextProbe({viewFont(), QApplication::font()});
}

// Messages of one burst come in one event: each takes its own turn of the
// event loop, in order, so that the screen waits for one probe and lays one
// message out a turn however many come. However many come, the newest wait:
// a flood costs the window no more than the messages it can keep.
void CMyDealerMessage::AddMessage(const QString& text)
{
    m_waiting.append(text);
    while (m_waiting.size() > MostWaiting) {
        const QString dropped = m_waiting.takeFirst();
        LogNotShown(dropped);
        emit messageNotShown(dropped);
    }
    if (!m_turnTaken)
        showWaiting();
}

// Every message logged here is forgotten as well, so that the dealer's
// resend of it is shown: the line says "yet", and stays true when it is.
void CMyDealerMessage::LogNotShown(const QString& text)
{
    dealproto::LogMessage(QStringLiteral("Dealer message not shown yet: ") + text.left(200), 0);
}

QStringList CMyDealerMessage::takeWaiting()
{
    QStringList waiting;
    waiting.swap(m_waiting);
    return waiting;
}

// What still waits when the window goes, and nobody took, is logged.
void CMyDealerMessage::leaveWaiting()
{
    for (const QString& text : takeWaiting())
        LogNotShown(text);
}

void CMyDealerMessage::showWaiting()
{
    if (m_waiting.isEmpty())
        return;
    keep(m_waiting.takeFirst());
    m_turnTaken = true;
    QTimer::singleShot(0, this, [this] {
        dealing::Guarded("CMyDealerMessage::showWaiting", [this] {
            m_turnTaken = false;
            showWaiting();
        });
    });
}

// Each message is read once, on its own, and goes in once, on top, above a
// grey rule: the messages shown already are never read or laid out again.
// Each goes in as read on its own, so whatever markup a message leaves open
// ends with it and never reaches the older ones. The oldest leave the window
// once the bounds are passed; the newest always stays.
void CMyDealerMessage::keep(const QString& text)
{
    qint64 cost = 0;
    const QTextDocumentFragment fragment = dealing::ServerFragmentFor(m_view, text, &cost);
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    if (!m_messages.isEmpty()) {
        // The rule and the new message each in a block of their own, where
        // the dealer's markup had the rule between two line breaks, so that
        // no message's paragraph or open markup runs into it.
        openBlockAtTop(cursor);
        cursor.insertFragment(QTextDocumentFragment::fromHtml(Separator));
        openBlockAtTop(cursor);
    }
    cursor.insertFragment(fragment);
    // The oldest are taken out apart: in the same edit, the change would
    // run from the top to the bottom, and all would be laid out again.
    cursor.endEditBlock();
    // The view's own cursor went along with the words put in before it: it
    // goes back to the top, where the newest message begins.
    m_view->moveCursor(QTextCursor::Start);
    m_messages << text;
    m_ends << cursor;
    m_costs << cost;
    m_keptCharacters += text.size();
    m_keptCost += cost;
    // The view lays every message kept out again as it is widened or
    // narrowed, several times over as its scroll bar comes and goes: what
    // one layout of those kept costs the probe, together, stays within half
    // the budget, so that laying them all out again costs about what one
    // text may.
    const qint64 mostCost = qint64(dealing::ServerTextLayoutBudget()) * 500;
    while (m_messages.size() > 1 && (m_messages.size() > MaxKeptMessages || m_keptCharacters > MaxKeptCharacters ||
                                     m_keptCost > mostCost)) {
        dealproto::LogMessage(QStringLiteral("Oldest dealer message no longer shown: ") + m_messages.first().left(200),
                              0);
        // The oldest stands at the bottom: all that follows the end of the
        // next one goes, the rule between them with it.
        QTextCursor oldest = m_ends.at(1);
        oldest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
        m_keptCharacters -= m_messages.first().size();
        m_keptCost -= m_costs.first();
        m_messages.removeFirst();
        m_ends.removeFirst();
        m_costs.removeFirst();
    }
}

void CMyDealerMessage::MyLinkClicked(const QUrl& link)
{
    dealing::Guarded("CMyDealerMessage::MyLinkClicked", [&] { dealing::OpenServerLink(link); });
}

void CMyDealerMessage::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0245", "Information for clients")));
}

void CMyDealerMessage::languageChange()
{
    ReshowCaption();
    m_close->setText(dealing::Text("EX0390", "Close window"));
}

void CMyDealerMessage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CMyDealerMessage::languageChange", [this] { languageChange(); });
    QDialog::changeEvent(event);
}

void CMyDealerMessage::resizeEvent(QResizeEvent* event)
{
    dealing::Guarded("CMyDealerMessage::resizeEvent", [this] { placeChildren(); });
    QDialog::resizeEvent(event);
}

void CMyDealerMessage::placeChildren()
{
    m_view->setGeometry(5, 5, width() - 10, height() - 40);
    m_close->move(width() - m_close->width() - 5, height() - 30);
}

void CMyDealerMessage::SendMessageForClose()
{
    dealing::SendClosingNotice(m_notify, events::DealerMessageClosed);
}

// The parent takes what still waits as it hears of the closing; a closed
// window puts nothing more in.
void CMyDealerMessage::accept()
{
    dealing::Guarded("CMyDealerMessage::accept", [this] {
        SendMessageForClose();
        leaveWaiting();
    });
    QDialog::accept();
}

void CMyDealerMessage::reject()
{
    dealing::Guarded("CMyDealerMessage::reject", [this] {
        SendMessageForClose();
        leaveWaiting();
    });
    QDialog::reject();
}
