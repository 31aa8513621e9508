// Text the dealing server writes for the trader (dealer messages, the
// blocked-account text) may carry markup and links. It is shown as rich
// text in a document that fetches nothing the text names: no picture or
// style sheet, neither from the net nor from a local file; pictures stay
// blank. Its links open only through the desktop's web and mail opener.
#pragma once

#include <QString>
#include <QTextDocument>

class QTextEdit;
class QUrl;

class CServerTextDocument : public QTextDocument
{
public:
    explicit CServerTextDocument(QObject* parent);

    // Gives the view a document of this kind, owned by the view.
    static void installOn(QTextEdit* view);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

namespace dealing {
// The server's text as the view shows it: markup as it stands, plain text
// with its line breaks.
QString ServerHtml(const QString& text);
// Opens a link of a server text: web and mail addresses only.
void OpenServerLink(const QUrl& link);
} // namespace dealing
