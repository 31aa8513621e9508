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

#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlockFormat>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>

namespace {
// The grey rule between two messages. It stands in a block of its own, where
// the dealer's markup had it between two line breaks, so that no message's
// paragraph or open markup runs into it.
const QString Separator =
    QStringLiteral("<font size=\"-1\" color=\"#9a9a9a\">---------------------------------------</font>");

// The window keeps the newest messages up to these bounds: each new message
// lays all of them out again.
const int MaxKeptMessages = 50;
const int MaxKeptCharacters = 65536;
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
    m_view->setFont(dealing::FormFont(QStringLiteral("Courier New"), 10));
    m_close = new QPushButton(this);
    m_close->setGeometry(267, 256, 121, 25);
    keep(text);
    showMessages();
    languageChange();
    resize(QSize(667, 286).expandedTo(minimumSizeHint()));
    if (session)
        session->playSound(9);
    m_view->setReadOnly(true);
    connect(m_close, &QPushButton::released, this, &CMyDealerMessage::accept);
    connect(m_view, &QTextBrowser::anchorClicked, this, &CMyDealerMessage::MyLinkClicked);
}

void CMyDealerMessage::AddMessage(const QString& text)
{
    keep(text);
    showMessages();
}

// Each message is read once, on its own. The oldest leave the window once
// the bounds are passed; the newest always stays.
void CMyDealerMessage::keep(const QString& text)
{
    m_messages << text;
    m_fragments << dealing::ServerFragment(text);
    m_keptCharacters += text.size();
    while (m_messages.size() > 1 && (m_messages.size() > MaxKeptMessages || m_keptCharacters > MaxKeptCharacters)) {
        dealproto::LogMessage(QStringLiteral("Oldest dealer message no longer shown: ") + m_messages.first().left(200),
                              0);
        m_keptCharacters -= m_messages.first().size();
        m_messages.removeFirst();
        m_fragments.removeFirst();
    }
}

// Newest first, each message with the dealer's own markup, under the grey
// rule. Each goes in as read on its own: whatever markup a message leaves
// open ends with it and never reaches the older ones.
void CMyDealerMessage::showMessages()
{
    m_view->clear();
    m_view->document()->setUndoRedoEnabled(false);
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    const QTextDocumentFragment rule = QTextDocumentFragment::fromHtml(Separator);
    for (int i = m_fragments.size() - 1; i >= 0; --i) {
        if (i != m_fragments.size() - 1) {
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            cursor.insertFragment(rule);
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        cursor.insertFragment(m_fragments.at(i));
    }
    cursor.endEditBlock();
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
    dealing::Guarded("CMyDealerMessage::resizeEvent", [this] {
        m_view->setGeometry(5, 5, width() - 10, height() - 40);
        m_close->move(width() - m_close->width() - 5, height() - 30);
    });
    QDialog::resizeEvent(event);
}

void CMyDealerMessage::SendMessageForClose()
{
    dealing::SendClosingNotice(m_notify, events::DealerMessageClosed);
}

void CMyDealerMessage::accept()
{
    dealing::Guarded("CMyDealerMessage::accept", [this] { SendMessageForClose(); });
    QDialog::accept();
}

void CMyDealerMessage::reject()
{
    dealing::Guarded("CMyDealerMessage::reject", [this] { SendMessageForClose(); });
    QDialog::reject();
}
