/*
 * Turns a click on a link into a signal for the owner: the base class is kept from following links
 * itself, so the click arrives as anchorClicked, may open the web browser, and goes on as
 * LinkClicked.
 */
#include "modules/dealing/widgets/textbrowsernoselection.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/idslog.h"

TextBrowserNoSelection::TextBrowserNoSelection(QWidget* parent) : QTextBrowser(parent)
{
    setWordWrapMode(QTextOption::WordWrap);
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextBrowser::anchorClicked, this, &TextBrowserNoSelection::MyLinkClicked);
}

void TextBrowserNoSelection::MyLinkClicked(const QUrl& link)
{
    try {
        // A throw from OpenBrowser skips the signal below as well.
        if (m_openLinks)
            OpenBrowser(link.toString());
        emit LinkClicked(link);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <TextBrowserNoSelection::MyLinkClicked>"), 0);
    }
}
