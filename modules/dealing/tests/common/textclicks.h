// Where a word stands in a text view, to click on it as the trader does.
#pragma once

#include <QPoint>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace dealingtest {
// The middle of the first character of the word in the view's viewport; a
// point outside it when the word is not shown.
inline QPoint wordPoint(const QTextEdit* view, const QString& word)
{
    const QTextCursor found = view->document()->find(word);
    if (found.isNull())
        return QPoint(-1, -1);
    QTextCursor before(view->document());
    before.setPosition(found.selectionStart());
    QTextCursor after(view->document());
    after.setPosition(found.selectionStart() + 1);
    const QRect left = view->cursorRect(before);
    const QRect right = view->cursorRect(after);
    return QPoint((left.center().x() + right.center().x()) / 2, left.center().y());
}
} // namespace dealingtest
