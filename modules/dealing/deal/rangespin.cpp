#include "modules/dealing/deal/rangespin.h"

#include "modules/dealing/deal/amounttext.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

CRangeSpin::CRangeSpin(QWidget* parent) : QSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &CRangeSpin::takeText);
    // Keys may reach the line edit without passing the box.
    lineEdit()->installEventFilter(this);
}

void CRangeSpin::takeText(const QString& text)
{
    m_lastTaken = text;
    // The trader cleared the box: what was refused in it is gone too.
    if (text.trimmed().isEmpty())
        forgetRefused();
}

void CRangeSpin::forgetRefused() const
{
    m_refused.clear();
    m_notTaken.clear();
    m_inRun = false;
    m_startedAnew = false;
    // The note at the box named what is past now.
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

void CRangeSpin::noteKey(const QKeyEvent* event)
{
    m_keyText.clear();
    m_keyValidated = false;
    m_keyPaste = event->matches(QKeySequence::Paste);
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    if (!(event->modifiers() & commands) && text.size() == 1 && text.at(0).isPrint())
        m_keyText = text;
    // Moving the cursor (or stepping) ends the run of keys not taken: what
    // is typed then is meant where it goes.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_inRun = false;
        break;
    default:
        break;
    }
}

void CRangeSpin::keyPressEvent(QKeyEvent* event)
{
    try {
        noteKey(event);
        QSpinBox::keyPressEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CRangeSpin::keyPressEvent>"));
    }
    m_keyText.clear();
    m_keyPaste = false;
}

bool CRangeSpin::eventFilter(QObject* watched, QEvent* event)
{
    try {
        if (watched == lineEdit()) {
            if (event->type() == QEvent::KeyPress) {
                noteKey(static_cast<QKeyEvent*>(event));
            } else if (event->type() == QEvent::KeyRelease) {
                m_keyText.clear();
                m_keyPaste = false;
            } else if (event->type() == QEvent::MouseButtonPress) {
                // A click puts the cursor where the trader means to type.
                m_inRun = false;
            }
        }
        return QSpinBox::eventFilter(watched, event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CRangeSpin::eventFilter>"));
        return false;
    }
}

void CRangeSpin::focusOutEvent(QFocusEvent* event)
{
    m_inRun = false;
    QSpinBox::focusOutEvent(event);
}

QValidator::State CRangeSpin::validate(QString& input, int& pos) const
{
    const amounttext::Edit edit = amounttext::editBetween(m_lastTaken, input);
    const bool removes = edit.head + edit.tail < m_lastTaken.size();
    const bool unchanged = edit.inserted.isEmpty() && !removes;
    const bool typing = !m_keyText.isEmpty() || m_keyPaste;
    // Typing over all the box held: what was refused in it is past, as when
    // the trader clears it.
    const QString typed = m_keyPaste ? QGuiApplication::clipboard()->text() : m_keyText;
    const bool retyping = typing && !m_keyValidated && amounttext::replacesWhole(m_lastTaken, input, typed);
    m_keyValidated = m_keyValidated || typing;
    // After a refused key, what is typed on (or pasted) goes with it.
    if (m_inRun && !unchanged) {
        if (!retyping && !removes && typing && !m_notTaken.isEmpty()) {
            NotTaken& last = m_notTaken.last();
            last.run += edit.inserted;
            last.asTyped = (m_runBase.left(m_runAt) + last.run + m_runBase.mid(m_runAt)).trimmed();
            showNote(last.run);
            return QValidator::Invalid;
        }
        m_inRun = false;
    }
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid && retyping && !m_startedAnew)
        forgetRefused();
    if (state != QValidator::Invalid && !unchanged)
        m_startedAnew = false;
    if (state != QValidator::Invalid || !typing || unchanged)
        return state;
    const bool key = !m_keyPaste && !removes && edit.inserted == m_keyText;
    // A key refused after digits: what follows it would be decimals or a
    // power of ten, never more whole points.
    if (key && amounttext::holdsDigits(m_lastTaken)) {
        m_inRun = true;
        m_runBase = m_lastTaken;
        m_runAt = edit.head;
        m_notTaken.append(
            {edit.inserted, (m_runBase.left(m_runAt) + edit.inserted + m_runBase.mid(m_runAt)).trimmed()});
        showNote(edit.inserted);
        return QValidator::Invalid;
    }
    // A key is named as typed; a paste whole.
    const QString added = key ? edit.inserted : input.trimmed();
    // Typed over all the box holds, it is the first key of a new range:
    // told with what follows it, never what went before.
    if (retyping) {
        forgetRefused();
        m_startedAnew = true;
    }
    if (!added.isEmpty() && !m_refused.contains(added))
        m_refused << added;
    showNote(added);
    return QValidator::Invalid;
}

QString CRangeSpin::formSentence() const
{
    return dealing::Text("EXR001", "A market range is a whole number of points from %1 to %2.")
        .arg(locale().toString(minimum()), locale().toString(maximum()));
}

void CRangeSpin::showNote(const QString& key) const
{
    QString note = formSentence();
    if (!key.isEmpty())
        note = dealing::Text("EXW022", "Not taken: %1.").arg(quoted(key)) + QLatin1Char(' ') + note;
    // Shown once the line edit has finished with the keystroke.
    QPointer<CRangeSpin> box(const_cast<CRangeSpin*>(this));
    QTimer::singleShot(0, box, [box, note] {
        if (box && box->isVisible())
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), note, box);
    });
}

bool CRangeSpin::refuseUntold(CIdsObject* session, QWidget* parent, const QString& field)
{
    m_inRun = false;
    if (!hasUntold())
        return false;
    // The box shows what it reads: a text it holds below its least (the
    // whole points left of a refused key) is no range.
    setValue(value());
    QStringList sentences;
    if (!m_refused.isEmpty()) {
        QStringList keys;
        for (const QString& key : qAsConst(m_refused))
            keys << quoted(key);
        sentences << dealing::Text("EXL003", "%1: %2 could not be taken.").arg(field, keys.join(QStringLiteral(", ")));
    }
    for (const NotTaken& run : qAsConst(m_notTaken)) {
        if (sentences.isEmpty())
            sentences << dealing::Text("EXL015", "%1: of %2 as typed, %3 was not taken.")
                             .arg(field, quoted(run.asTyped), quoted(run.run));
        else
            sentences << dealing::Text("EXL016", "Of %1 as typed, %2 was not taken.")
                             .arg(quoted(run.asTyped), quoted(run.run));
    }
    sentences << dealing::Text("EXL005", "It reads %1.").arg(quoted(locale().toString(value())));
    sentences << formSentence() << dealing::Text("EXL008", "Nothing was sent.");
    m_refused.clear();
    m_notTaken.clear();
    // The terminal's own word about the trader's input: no server spoke,
    // and there is nothing for client support in it.
    CMyFormMessage form(session, FMS_NOTICE, 0, sentences.join(QLatin1Char(' ')), field, parent);
    form.link()->hide();
    dealing::runModal(form);
    return true;
}
