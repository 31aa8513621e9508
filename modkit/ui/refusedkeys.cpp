#include "modkit/ui/refusedkeys.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolTip>

namespace refusedkeys {
namespace {
bool holdsDigits(const QString& text)
{
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

bool readWhole(const QString& text, double* value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    double read = locale.toDouble(text, &ok);
    if (!ok)
        read = QLocale::c().toDouble(text, &ok);
    if (ok && value)
        *value = read;
    return ok;
}
} // namespace

bool holdsGroupMark(const QString& text, const QLocale& locale)
{
    const QChar group = locale.groupSeparator();
    for (const QChar c : text)
        if (c == group || c.isSpace())
            return true;
    return false;
}

bool readHead(const QString& text, double* value, QString* rest)
{
    const QString trimmed = text.trimmed();
    for (int size = trimmed.size(); size > 0; --size) {
        if (readWhole(trimmed.left(size), value)) {
            if (rest)
                *rest = trimmed.mid(size);
            return true;
        }
    }
    if (rest)
        *rest = trimmed;
    return false;
}
CRefusedKeys* guard(QLineEdit* edit, QWidget* keyTarget)
{
    if (!edit)
        return nullptr;
    if (const QValidator* inner = edit->validator())
        edit->setValidator(new CGroupFreeValidator(inner, edit));
    return new CRefusedKeys(edit, keyTarget);
}

CRefusedKeys* guardSpinBox(QAbstractSpinBox* box)
{
    return box ? guard(box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly), box) : nullptr;
}
} // namespace refusedkeys

CGroupFreeValidator::CGroupFreeValidator(const QValidator* inner, QObject* parent) : QValidator(parent), m_inner(inner)
{
    setLocale(inner->locale());
}

QValidator::State CGroupFreeValidator::validate(QString& input, int& pos) const
{
    if (refusedkeys::holdsGroupMark(input, locale()))
        return Invalid;
    return m_inner ? m_inner->validate(input, pos) : Acceptable;
}

void CGroupFreeValidator::fixup(QString& input) const
{
    if (m_inner)
        m_inner->fixup(input);
}

CNumberValidator::CNumberValidator(QObject* parent) : QDoubleValidator(parent)
{
}

CNumberValidator::CNumberValidator(double bottom, double top, int decimals, QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

QValidator::State CNumberValidator::validate(QString& input, int& pos) const
{
    const QChar point = locale().decimalPoint();
    QString rated = input;
    // "." is read as the decimal mark in every locale (the C form).
    if (point != QLatin1Char('.'))
        rated.replace(QLatin1Char('.'), point);
    if (rated.count(point) > 1 || refusedkeys::holdsGroupMark(rated, locale()))
        return Invalid;
    int at = pos;
    return QDoubleValidator::validate(rated, at);
}

CRefusedKeys::CRefusedKeys(QLineEdit* edit, QWidget* keyTarget)
    : QObject(edit), m_edit(edit), m_target(keyTarget ? keyTarget : edit), m_editObject(edit),
      m_targetObject(m_target.data())
{
    m_target->installEventFilter(this);
    if (m_target != m_edit)
        m_edit->installEventFilter(this);
    // Any change the run did not make (a deletion from the menu, a value
    // set by the program) ends it: what comes next is meant where it goes.
    connect(edit, &QLineEdit::textChanged, this, [this] { m_inRun = false; });
}

bool CRefusedKeys::refuses(const QString& inserted) const
{
    const QValidator* validator = m_edit->validator();
    if (!validator)
        return false;
    QString text = m_edit->text();
    int at = m_edit->cursorPosition();
    if (m_edit->hasSelectedText()) {
        at = m_edit->selectionStart();
        text.remove(at, m_edit->selectedText().size());
    }
    text.insert(at, inserted);
    at += inserted.size();
    return validator->validate(text, at) == QValidator::Invalid;
}

bool CRefusedKeys::keyPress(const QKeyEvent* key)
{
    if (key->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text();
        if (m_inRun) {
            m_notTaken.last() += pasted;
            note(m_notTaken.last());
            return true;
        }
        if (pasted.isEmpty() || !refuses(pasted))
            return false;
        // A paste is taken whole or not at all: named whole.
        tell(pasted);
        return true;
    }
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString typed = key->text();
    if (!(key->modifiers() & commands) && typed.size() == 1 && typed.at(0).isPrint()) {
        if (m_inRun) {
            m_notTaken.last() += typed;
            note(m_notTaken.last());
            return true;
        }
        if (!refuses(typed))
            return false;
        // After digits, what follows a refused key would be decimals or a
        // power of ten, never more whole digits: the run is not taken.
        m_inRun = refusedkeys::holdsDigits(m_edit->text());
        tell(typed);
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        break;
    default:
        // A deletion, a cursor move, a step or Enter: typing goes on anew.
        m_inRun = false;
        break;
    }
    return false;
}

bool CRefusedKeys::eventFilter(QObject* watched, QEvent* event)
{
    try {
        // The edit being destroyed is sent a last focus-out while it is no
        // longer a line edit; nothing of it may be asked then.
        if (watched != m_editObject && watched != m_targetObject)
            return false;
        if (!qobject_cast<QLineEdit*>(m_editObject)) {
            m_inRun = false;
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            if (m_edit->isReadOnly() || !m_edit->isEnabled())
                return false;
            return keyPress(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::FocusOut:
            m_inRun = false;
            break;
        default:
            break;
        }
    } catch (...) {
        m_inRun = false;
    }
    return false;
}

void CRefusedKeys::tell(const QString& what)
{
    m_notTaken << what;
    note(what);
}

void CRefusedKeys::note(const QString& what)
{
    QString text =
        QCoreApplication::translate("CRefusedKeys", "Not taken: %1.").arg(QLatin1Char('"') + what + QLatin1Char('"'));
    if (!m_form.isEmpty())
        text += QLatin1Char(' ') + m_form;
    m_lastNote = text;
    emit refused(what);
    // Shown once the field has finished with the keystroke.
    QPointer<QWidget> field(m_target);
    QTimer::singleShot(0, this, [field, text] {
        if (field && field->isVisible())
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field);
    });
}
