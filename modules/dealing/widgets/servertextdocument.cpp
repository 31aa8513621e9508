#include "modules/dealing/widgets/servertextdocument.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/idslog.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QUrl>
#include <QVector>

#include <utility>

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

namespace {
// The deepest run of table tags opened and not closed yet, read from the
// text as it stands (comments skipped). A first look only: it spares the
// parse of a plainly deep text, and the parsed frames decide the rest.
int openTableRun(const QString& text)
{
    const int size = text.size();
    int depth = 0;
    int deepest = 0;
    for (int i = 0; i < size; ++i) {
        if (text.at(i) != QLatin1Char('<'))
            continue;
        int at = i + 1;
        while (at < size && text.at(at).isSpace())
            ++at;
        if (text.midRef(at, 3) == QLatin1String("!--")) {
            const int end = text.indexOf(QLatin1String("-->"), at + 3);
            if (end < 0)
                break;
            i = end + 2;
            continue;
        }
        const bool closing = at < size && text.at(at) == QLatin1Char('/');
        if (closing)
            ++at;
        if (text.midRef(at, 5).compare(QLatin1String("table"), Qt::CaseInsensitive) != 0 ||
            (at + 5 < size && text.at(at + 5).isLetterOrNumber()))
            continue;
        if (closing)
            depth = qMax(0, depth - 1);
        else
            deepest = qMax(deepest, ++depth);
    }
    return deepest;
}

// Whether frames (the tables) nest deeper than the bound in the document.
bool framesNestDeeper(QTextFrame* root, int bound)
{
    QVector<std::pair<QTextFrame*, int>> open{{root, 0}};
    while (!open.isEmpty()) {
        const std::pair<QTextFrame*, int> frame = open.takeLast();
        if (frame.second > bound)
            return true;
        for (QTextFrame* child : frame.first->childFrames())
            open.append({child, frame.second + 1});
    }
    return false;
}
} // namespace

QTextDocumentFragment dealing::ServerFragment(const QString& text)
{
    if (Qt::mightBeRichText(text)) {
        if (openTableRun(text) <= MaxServerTableNesting) {
            // Read into a document of its own: it is never laid out, and the
            // markup is measured as the text classes understood it.
            CServerTextDocument parsed(nullptr);
            parsed.setHtml(text);
            if (!framesNestDeeper(parsed.rootFrame(), MaxServerTableNesting))
                return QTextDocumentFragment(&parsed);
        }
        dealproto::LogMessage(QStringLiteral("Server text shown as plain text: its tables nest deeper than %1 levels")
                                  .arg(MaxServerTableNesting),
                              0);
    }
    return QTextDocumentFragment::fromPlainText(text);
}

void dealing::ShowServerText(QTextEdit* view, const QString& text)
{
    view->clear();
    view->document()->setUndoRedoEnabled(false);
    QTextCursor(view->document()).insertFragment(ServerFragment(text));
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
