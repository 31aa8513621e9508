#include "modules/dealing/account/mydealermessage.h"

#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/widgets/servertextdocument.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QUrl>

namespace {
const QString Separator =
    QStringLiteral("<br><font size=\"-1\" color=\"#9a9a9a\">---------------------------------------</font><br>");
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
    m_messages << text;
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
    m_messages << text;
    showMessages();
}

// Newest first, each message with the dealer's own markup, under the grey
// rule.
void CMyDealerMessage::showMessages()
{
    QString html;
    for (int i = m_messages.size() - 1; i >= 0; --i) {
        if (i != m_messages.size() - 1)
            html += Separator;
        html += dealing::ServerHtml(m_messages.at(i));
    }
    m_view->setHtml(html);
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
