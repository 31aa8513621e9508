/*
 * Reads numbers out of typed text and tells the user which keys a number field refused. The
 * validators rate text with a group mark Invalid; CTypingRun reports refusals, and CRefusedKeys
 * turns each report into a refused() signal and a note. guard() wraps the validator it finds, so
 * the field needs its own set first.
 */
#include "modkit/ui/refusedkeys.h"

#include "modkit/ui/typingrun.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>

namespace refusedkeys {
namespace {
bool readWhole(const QString& text, double* value)
{
    // In a German locale "1.234" would read as 1234 with groups allowed; with them rejected it
    // falls through to the C form, 1.234.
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
    // isSpace() also catches a plain blank typed where the locale groups with a no-break space.
    for (const QChar c : text)
        if (c == group || c.isSpace())
            return true;
    return false;
}

bool readHead(const QString& text, double* value, QString* rest)
{
    const QString trimmed = text.trimmed();
    // Longest head first, so that "12.5kg" gives 12.5 and "kg" rather than stopping at 1.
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
    // A line edit does not own its validator: the wrapper becomes its child, and the inner one
    // stays with its owner.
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
    // A copy is rated, so the typed text stays as it is. Where the mark is a comma, "1.234,5"
    // becomes "1,234,5" and its two marks refuse it.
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
    : QObject(edit), m_typing(new CTypingRun(edit, keyTarget)), m_target(keyTarget ? keyTarget : edit)
{
    connect(m_typing, &CTypingRun::refused, this, [this] { note(m_typing->refusals().last().run); });
}

QStringList CRefusedKeys::notTaken() const
{
    QStringList all;
    for (const CTypingRun::Refusal& refusal : m_typing->refusals())
        all << refusal.run;
    // Typing refusals come first, whatever the order in time.
    return all + m_told;
}

void CRefusedKeys::clear()
{
    m_typing->forget();
    m_told.clear();
}

void CRefusedKeys::tell(const QString& what)
{
    m_told << what;
    note(what);
}

void CRefusedKeys::note(const QString& what)
{
    QString text =
        QCoreApplication::translate("CRefusedKeys", "Not taken: %1.").arg(QLatin1Char('"') + what + QLatin1Char('"'));
    if (!m_form.isEmpty())
        text += QLatin1Char(' ') + m_form;
    // Set before the signal, so that a slot finds lastNote() current; m_target is checked after
    // it, as a slot may delete the widget.
    m_lastNote = text;
    emit refused(what);
    if (m_target)
        CTypingRun::showNote(m_target, text);
}
