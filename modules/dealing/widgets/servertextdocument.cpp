#include "modules/dealing/widgets/servertextdocument.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/idslog.h"

#include <QImage>
#include <QTextEdit>
#include <QUrl>

CServerTextDocument::CServerTextDocument(QObject* parent) : QTextDocument(parent) {}

void CServerTextDocument::installOn(QTextEdit* view)
{
    auto* document = new CServerTextDocument(view);
    document->setDefaultFont(view->font());
    view->setDocument(document);
}

// Every answer is a value, never an empty one: for an empty answer the text
// classes would read a file of that name themselves.
QVariant CServerTextDocument::loadResource(int type, const QUrl& name)
{
    dealproto::LogMessage(QStringLiteral("Resource of a server text not loaded: ") +
                              name.toString(QUrl::RemoveUserInfo).left(200),
                          0);
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString(QLatin1String(""));
    return QByteArray("");
}

QString dealing::ServerHtml(const QString& text)
{
    if (Qt::mightBeRichText(text))
        return text;
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

void dealing::OpenServerLink(const QUrl& link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        OpenBrowser(link.toString());
    else
        dealproto::LogMessage(QStringLiteral("Link of a server text refused: ") +
                                  link.toString(QUrl::RemoveUserInfo).left(200),
                              0);
}
