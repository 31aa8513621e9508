#include "modules/dealing/deal/qspinbox.h"

#include "modkit/ui/typingrun.h"
#include "modules/dealing/deal/amounttext.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/protocol/idslog.h"

#include "modules/dealing/dealinghost.h"

#include <QLineEdit>
#include <QList>
#include <QLocale>
#include <QSignalBlocker>
#include <QStringList>

#include <limits>

int RoundByStep(int value, int step)
{
    // A zero step leaves the value; INT_MIN by -1 has no remainder to take.
    if (step == 0 || step == -1)
        return value;
    return value - value % step;
}

CQspinbox::CQspinbox(QWidget* parent) : QSpinBox(parent), m_typing(new CTypingRun(lineEdit(), this))
{
    setFont(CFxIdsFont::sized(font(), 8));
    m_roundedValue = value();
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &CQspinbox::DValueChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &CQspinbox::editingFinished);
    connect(lineEdit(), &QLineEdit::textChanged, this, &CQspinbox::textIsChanged);
    connect(m_typing, &CTypingRun::refused, this, &CQspinbox::showRefusal);
    // Its dialog closed: what the trader typed at that opening is past.
    connect(m_typing, &CTypingRun::windowClosed, this, &CQspinbox::forgetUntoldChange);
    // Home, End, a click past the text, Shift+End: within the figure, so a
    // digit typed there goes into the amount, not after its currency.
    connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, &CQspinbox::keepWithinFigure);
    connect(lineEdit(), &QLineEdit::selectionChanged, this, &CQspinbox::keepWithinFigure);
}

void CQspinbox::keepWithinFigure()
{
    try {
        QLineEdit* edit = lineEdit();
        const QString text = edit->text();
        if ((prefix().isEmpty() && suffix().isEmpty()) || !text.startsWith(prefix()) || !text.endsWith(suffix()))
            return;
        const int first = prefix().size();
        const int last = text.size() - suffix().size();
        if (last < first)
            return;
        const int cursor = edit->cursorPosition();
        int anchor = cursor;
        if (edit->hasSelectedText()) {
            const int start = edit->selectionStart();
            anchor = cursor == start ? start + edit->selectedText().size() : start;
        }
        const int keptCursor = qBound(first, cursor, last);
        const int keptAnchor = qBound(first, anchor, last);
        if (keptCursor == cursor && keptAnchor == anchor)
            return;
        // As the spin box keeps the cursor out of its prefix and suffix.
        const QSignalBlocker blocker(edit);
        if (keptAnchor == keptCursor)
            edit->setCursorPosition(keptCursor);
        else
            edit->setSelection(keptAnchor, keptCursor - keptAnchor);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::keepWithinFigure>"));
    }
}

void CQspinbox::forgetUntoldChange()
{
    m_untold = false;
    m_untoldRefused.clear();
    m_untoldDropped.clear();
    m_untoldDroppedFrom.clear();
}

void CQspinbox::setData(int value)
{
    if (m_busy || m_edited)
        return;
    m_busy = true;
    value = qBound(minimum(), value, maximum());
    value = RoundByStep(value, singleStep());
    const int before = this->value();
    ChangeValue(value, true, m_roundedValue);
    // Another amount of the program's replaces the one the trader typed,
    // and what he was still to be told of it. The same amount again (a
    // page echoing the box's own change) leaves that to be told.
    if (this->value() != before) {
        forgetUntoldChange();
        // The box shows the program's amount now, none of the trader's
        // (its text is set with the edit's signals blocked).
        m_typing->forget();
    }
    m_busy = false;
    m_typedValue = m_roundedValue;
    m_traderAmount = false;
}

namespace {
using amounttext::Shape;
using amounttext::shapeOf;

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString stripped(const QString& text, const QString& prefix, const QString& suffix)
{
    QString body = text;
    if (!prefix.isEmpty() && body.startsWith(prefix))
        body.remove(0, prefix.size());
    if (!suffix.isEmpty() && body.endsWith(suffix))
        body.chop(suffix.size());
    return body;
}
} // namespace

namespace {
// At most ten digits (shapeOf's bound): always within a qint64.
qint64 wholeAmount(const QString& text, const QLocale& locale, bool* ok)
{
    QString digits;
    bool read = shapeOf(text.trimmed(), locale.groupSeparator(), &digits) == Shape::Good;
    const qint64 value = read ? digits.toLongLong(&read) : 0;
    if (ok)
        *ok = read;
    return read ? value : 0;
}

int toInt(qint64 value)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

} // namespace

int CQspinbox::readAmount(const QString& text, const QLocale& locale, bool* ok)
{
    return toInt(wholeAmount(text, locale, ok));
}

int CQspinbox::typedAmount(bool* ok) const
{
    return readAmount(cleanText(), locale(), ok);
}

int CQspinbox::valueFromText(const QString& text) const
{
    QString body = text;
    if (!prefix().isEmpty() && body.startsWith(prefix()))
        body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix()))
        body.chop(suffix().size());
    bool ok = false;
    const int amount = readAmount(body, locale(), &ok);
    return ok ? amount : value();
}

// Qt's own repair drops group separators wherever they stand, which makes
// "5,00000" of "5,000.00": an amount is never repaired, it is told.
void CQspinbox::fixup(QString&) const {}

QValidator::State CQspinbox::validate(QString& input, int& pos) const
{
    const QString body = stripped(input, prefix(), suffix());
    // A pasted amount may bring blanks and its currency along.
    const QLocale locale = this->locale();
    QString number = body.trimmed();
    const QString unit = m_unit.isEmpty() ? suffix().trimmed() : m_unit;
    if (!unit.isEmpty() && number.endsWith(unit, Qt::CaseInsensitive))
        number = number.left(number.size() - unit.size()).trimmed();
    QString digits;
    const Shape shape = shapeOf(number, locale.groupSeparator(), &digits);
    if (shape == Shape::Bad)
        return QValidator::Invalid;
    // A blank typed after the digits may group the next three ("5 000"
    // typed key by key): kept while it can, and read without.
    const QChar blank = amounttext::blankAfterDigits(body);
    QString withBlank;
    if (!blank.isNull() && number == body.trimmed() &&
        shapeOf(number + blank, locale.groupSeparator(), &withBlank) != Shape::Bad)
        number += blank;
    if (number != body) {
        input = prefix() + number + suffix();
        pos = prefix().size() + number.size();
    }
    if (shape == Shape::Incomplete)
        return QValidator::Intermediate;
    bool ok = false;
    const int amount = digits.toInt(&ok);
    if (!ok || amount < minimum() || amount > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void CQspinbox::showRefusal()
{
    const QString added = m_typing->refusals().last().run;
    const QLocale locale = this->locale();
    QString separator(locale.groupSeparator());
    // The marks that group digits: the locale's own (the apostrophe on the
    // keyboard for a typographic one), and a blank everywhere.
    if (separator.at(0).isSpace())
        separator = dealing::Text("EXW025", "a blank");
    else if (separator.at(0) == QChar(0x2019))
        separator = dealing::Text("EXL017", "%1 or a blank").arg(quoted(QStringLiteral("'")));
    else
        separator = dealing::Text("EXL017", "%1 or a blank").arg(quoted(separator));
    QString note = dealing::Text("EXW021", "A trade size is a whole number, with %1 only between groups of three "
                                           "digits.")
                       .arg(separator);
    if (!added.isEmpty())
        note = dealing::Text("EXW022", "Not taken: %1.").arg(quoted(added)) + QLatin1Char(' ') + note;
    CTypingRun::showNote(this, note);
}

void CQspinbox::noteChange(qint64 typed, int result, ChangeReason why)
{
    m_untold = true;
    m_untoldTyped = typed;
    m_untoldResult = result;
    m_untoldWhy = why;
}

void CQspinbox::settleAt(int value, ChangeReason why)
{
    // The trader's own number, also when the box changed it already, or
    // changed it and told him (the figure it set then is none he typed).
    const qint64 typed = m_untold ? m_untoldTyped : m_traderTyped;
    const bool busy = m_busy;
    m_busy = true;
    value = RoundByStep(qBound(minimum(), value, maximum()), singleStep());
    ChangeValue(value, true, m_roundedValue);
    m_busy = busy;
    m_typedValue = m_roundedValue;
    // An amount of the program's own, which the trader neither typed nor
    // saw, is not his to be told of.
    if (m_traderAmount && this->value() != typed)
        noteChange(typed, this->value(), why);
}

QString CQspinbox::takeUntoldChange()
{
    if (!hasUntoldChange())
        return QString();
    const QLocale locale = this->locale();
    // What the box read of the text, unless the text could not be read at
    // all: the sentence of the change names it then.
    const bool unreadable = m_untold && m_untoldWhy == Unreadable;
    const QString reads = locale.toString(m_untold ? m_untoldTyped : value());
    QStringList told;
    const bool refused = !m_untoldRefused.isEmpty() || !m_untoldDropped.isEmpty();
    if (!m_untoldRefused.isEmpty()) {
        QStringList keys;
        for (const QString& key : qAsConst(m_untoldRefused))
            keys << quoted(key);
        const QString list = keys.join(QStringLiteral(", "));
        if (unreadable || !m_untoldDropped.isEmpty())
            told << dealing::Text("EXW029", "A trade size is a whole number, and %1 could not be taken.").arg(list);
        else
            told << dealing::Text("EXW023", "A trade size is a whole number, and %1 could not be taken: it reads %2.")
                        .arg(list, reads);
        m_untoldRefused.clear();
    }
    if (!m_untoldDropped.isEmpty()) {
        if (unreadable)
            told << dealing::Text("EXW028", "A trade size is a whole number: of %1 as typed, %2 was not taken.")
                        .arg(quoted(m_untoldDroppedFrom), quoted(m_untoldDropped));
        else
            told << dealing::Text("EXW027", "A trade size is a whole number: of %1 as typed, %2 was not taken: it "
                                            "reads %3.")
                        .arg(quoted(m_untoldDroppedFrom), quoted(m_untoldDropped), reads);
        m_untoldDropped.clear();
        m_untoldDroppedFrom.clear();
    }
    if (m_untold) {
        m_untold = false;
        told << changeSentence();
    }
    const QString notice = told.join(QLatin1Char(' '));
    // What the box holds is made of part of what the trader typed: it is
    // not his to use until he changes it.
    if (refused)
        m_typing->told(notice);
    return notice;
}

QString CQspinbox::changeSentence() const
{
    // The numbers as the box reads them.
    const QLocale locale = this->locale();
    const QString typed = locale.toString(m_untoldTyped);
    const QString result = locale.toString(m_untoldResult);
    switch (m_untoldWhy) {
    case BelowMinimum:
        return dealing::Text("EXW002", "The trade size %1 is below the smallest allowed, %2: it was set to %3.")
            .arg(typed, locale.toString(minimum()), result);
    case AboveMaximum:
        return dealing::Text("EXW003", "The trade size %1 is above the largest allowed, %2: it was set to %3.")
            .arg(typed, locale.toString(maximum()), result);
    case OffStep:
        return dealing::Text("EXW004", "The trade size %1 is not a multiple of %2: it was set to %3.")
            .arg(typed, locale.toString(singleStep()), result);
    case Unreadable:
        return dealing::Text("EXW024", "The trade size %1 cannot be read as a whole number: it was set to %2.")
            .arg(quoted(m_untoldText), result);
    case ToFreeLimit:
        break;
    }
    return dealing::Text("EXW005", "The trade size %1 is more than the free deposit allows: it was set to %2.")
        .arg(typed, result);
}

bool CQspinbox::tellUntoldChange(CIdsObject* session, QWidget* parent)
{
    if (!hasUntoldChange())
        return false;
    tell(session, parent, takeUntoldChange());
    return true;
}

bool CQspinbox::refuseAtPress(CIdsObject* session, QWidget* parent)
{
    // Keys not taken that the box has not settled yet (an undo brought
    // them back while it kept the focus): settled as leaving would.
    if (m_typing->hasRefusals())
        editingFinished();
    if (tellUntoldChange(session, parent))
        return true;
    if (!m_typing->awaitsChange())
        return false;
    tell(session, parent, noticeAgain(m_typing->toldNotice()));
    return true;
}

void CQspinbox::tell(CIdsObject* session, QWidget* parent, const QString& text)
{
    dealing::TellOwnNotice(session, parent, dealing::Text("EXW026", "Trade size"), text);
}

bool CQspinbox::IsValueValid() const
{
    const int step = singleStep();
    return m_currentValue != 0 && (step == 0 || m_currentValue % step == 0);
}

void CQspinbox::ChangeValue(int nExValue, bool bEnableChange, int& nResult)
{
    nResult = RoundByStep(nExValue, singleStep());
    if (bEnableChange) {
        setValue(nResult);
        // What the box holds (kept within its range) is what is reported.
        nResult = value();
    }
}

void CQspinbox::DValueChanged(int value)
{
    m_currentValue = value;
}

void CQspinbox::textIsChanged(const QString& changed)
{
    try {
        Q_UNUSED(changed);
        if (m_busy)
            return;
        m_edited = true;
        m_traderAmount = true;
        m_busy = true;
        bool ok = false;
        const qint64 number = wholeAmount(cleanText(), locale(), &ok);
        if (ok)
            m_currentValue = toInt(number);
        m_typedValue = ok ? number : 0;
        m_traderTyped = m_typedValue;
        m_typedText = cleanText().trimmed();
        m_typedReadable = ok || m_typedText.isEmpty();
        // A new amount typed: what the box changed before is past.
        forgetUntoldChange();
        ChangeValue(toInt(m_typedValue), false, m_roundedValue);
        m_busy = false;
        emit changeSpinText(m_roundedValue);
    } catch (...) {
        m_busy = false;
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::textIsChanged>"));
    }
}

void CQspinbox::editingFinished()
{
    try {
        if (m_busy)
            return;
        const bool typing = m_edited;
        m_edited = false;
        m_busy = true;
        // What the trader typed decides, however he left the box: Enter
        // makes the spin box report its last accepted value first, leaving
        // the focus does not.
        if (typing && m_typedReadable && !m_typedText.isEmpty())
            m_currentValue = toInt(m_typedValue);
        if (m_typedValue < minimum())
            m_currentValue = minimum();
        m_currentValue = RoundByStep(m_currentValue, singleStep());
        ChangeValue(m_currentValue, true, m_roundedValue);
        // The trader is told of any other amount than the one he typed
        // before it is dealt: the dialog refuses the next press until then.
        const int shown = value();
        bool tell = false;
        if (typing && !m_typedReadable) {
            noteChange(0, shown, Unreadable);
            m_untoldText = m_typedText;
            tell = true;
        } else if (typing && shown != m_typedValue) {
            const ChangeReason why = m_typedValue < minimum() ? BelowMinimum
                : m_typedValue > maximum()                    ? AboveMaximum
                                                              : OffStep;
            noteChange(m_typedValue, shown, why);
            tell = true;
        }
        // Keys the box refused are told with what it reads instead: the
        // last run with the amount as typed, all else by itself.
        const QList<CTypingRun::Refusal> refusals = m_typing->refusals();
        for (int i = 0; i < refusals.size(); ++i) {
            const CTypingRun::Refusal& refusal = refusals.at(i);
            bool last = refusal.isRun;
            for (int j = i + 1; last && j < refusals.size(); ++j)
                last = !refusals.at(j).isRun;
            if (last) {
                m_untoldDropped = refusal.run;
                m_untoldDroppedFrom = stripped(refusal.asTyped(), prefix(), suffix()).trimmed();
            } else if (!refusal.run.isEmpty() && !m_untoldRefused.contains(refusal.run)) {
                m_untoldRefused << refusal.run;
            }
        }
        if (!refusals.isEmpty()) {
            // Told from here now; the text they were typed into stays
            // marked with them, for an undo that brings it back.
            m_typing->takenOver();
            tell = true;
        }
        m_settling = typing;
        emit changeSpinText(m_roundedValue);
        m_settling = false;
        m_busy = false;
        // A change the page made while he typed (a limit it follows) is
        // told as he leaves the box too.
        if (tell || hasUntoldChange())
            emit changeToTell();
    } catch (...) {
        m_busy = false;
        m_settling = false;
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::editingFinished>"));
    }
}

void CQspinbox::stepBy(int steps)
{
    const int before = value();
    QSpinBox::stepBy(steps);
    // The amount the trader stepped to is his, whatever he typed before it:
    // told at the press, not held after.
    if (value() != before)
        m_typing->stepped();
    m_typedValue = m_currentValue;
    m_traderTyped = m_currentValue;
    editingFinished();
    // From a text it could not read (emptied) the box does not step: it
    // puts the amount it held back, which brings what that amount had not
    // taken, to be told at the press as an undo's would be, whatever the
    // trader edits in it first.
    m_typing->boxStepped();
}
