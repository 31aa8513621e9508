#include "modules/dealing/deal/qspinbox.h"

#include "modules/dealing/deal/amounttext.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/wizard/labelaction.h"

#include "modules/dealing/dealinghost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QToolTip>

#include <limits>

int RoundByStep(int value, int step)
{
    // A zero step leaves the value; INT_MIN by -1 has no remainder to take.
    if (step == 0 || step == -1)
        return value;
    return value - value % step;
}

CQspinbox::CQspinbox(QWidget* parent) : QSpinBox(parent)
{
    setFont(CFxIdsFont::sized(font(), 8));
    m_roundedValue = value();
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &CQspinbox::DValueChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &CQspinbox::editingFinished);
    connect(lineEdit(), &QLineEdit::textChanged, this, &CQspinbox::textIsChanged);
    // Keys may reach the line edit without passing the box.
    lineEdit()->installEventFilter(this);
}

void CQspinbox::noteKey(const QKeyEvent* event)
{
    m_keyText.clear();
    m_keyValidated = false;
    m_keyPaste = event->matches(QKeySequence::Paste);
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    if (!(event->modifiers() & commands) && text.size() == 1 && text.at(0).isPrint())
        m_keyText = text;
    // Moving the cursor ends the decimals: what is typed then is meant
    // where it goes.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        endDecimals();
        break;
    default:
        break;
    }
}

void CQspinbox::keyPressEvent(QKeyEvent* event)
{
    try {
        noteKey(event);
        QSpinBox::keyPressEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::keyPressEvent>"));
    }
    m_keyText.clear();
    m_keyPaste = false;
}

bool CQspinbox::eventFilter(QObject* watched, QEvent* event)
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
                endDecimals();
            }
        }
        return QSpinBox::eventFilter(watched, event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CQspinbox::eventFilter>"));
        return false;
    }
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
        m_untold = false;
        m_untoldRefused.clear();
        m_untoldDropped.clear();
        m_untoldDroppedFrom.clear();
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

// A mark that separates decimals in one convention or the other.
bool isDecimalMark(const QString& key, const QLocale& locale)
{
    return key.size() == 1 &&
           (key[0] == QLatin1Char('.') || key[0] == QLatin1Char(',') || key[0] == locale.decimalPoint());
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
    // What this change would do to the last text the box took: the
    // characters it puts in at head, and how many it takes out.
    const amounttext::Edit edit = amounttext::editBetween(m_lastTaken, input);
    const int head = edit.head;
    const QString& inserted = edit.inserted;
    const bool removes = edit.head + edit.tail < m_lastTaken.size();
    const bool unchanged = inserted.isEmpty() && !removes;
    // Typing over all the box held: what was refused in it is past, as when
    // the trader clears it.
    const bool typing = !m_busy && (!m_keyText.isEmpty() || m_keyPaste);
    const bool retyping =
        typing && !m_keyValidated &&
        amounttext::replacesWhole(stripped(m_lastTaken, prefix(), suffix()), body,
                                  m_keyPaste ? QGuiApplication::clipboard()->text() : m_keyText);
    m_keyValidated = m_keyValidated || typing;
    // After a refused decimal separator (or a key refused after digits),
    // what is typed on (or pasted) is more decimals or an exponent's digits.
    // Text the box sets itself ends them.
    if (m_inDecimals && !unchanged) {
        if (!retyping && !removes && !m_busy && (!m_keyText.isEmpty() || m_keyPaste)) {
            m_dropped += inserted;
            showRefusal(m_dropped);
            return QValidator::Invalid;
        }
        endDecimals();
    }
    // A pasted amount may bring blanks and its currency along.
    const QLocale locale = this->locale();
    QString number = body.trimmed();
    const QString unit = m_unit.isEmpty() ? suffix().trimmed() : m_unit;
    if (!unit.isEmpty() && number.endsWith(unit, Qt::CaseInsensitive))
        number = number.left(number.size() - unit.size()).trimmed();
    QString digits;
    const Shape shape = shapeOf(number, locale.groupSeparator(), &digits);
    // A blank typed after the digits may group the next three ("5 000"
    // typed key by key): kept while it can, and read without.
    const QChar blank = amounttext::blankAfterDigits(body);
    QString withBlank;
    if (!blank.isNull() && number == body.trimmed() &&
        shapeOf(number + blank, locale.groupSeparator(), &withBlank) != Shape::Bad)
        number += blank;
    if (shape == Shape::Bad) {
        // A key is named as typed; a paste (or any other change) whole, as
        // it would have made the amount.
        const bool key = !m_keyText.isEmpty() && !removes && inserted == m_keyText;
        if (key &&
            (isDecimalMark(inserted, locale) || amounttext::holdsDigits(stripped(m_lastTaken, prefix(), suffix())))) {
            // Decimals (or an exponent's digits) typed from here on are
            // dropped with the key.
            if (!m_dropped.isEmpty() && !m_refused.contains(m_dropped))
                m_refused << m_dropped;
            m_inDecimals = true;
            m_dropped = inserted;
            m_droppedBase = stripped(m_lastTaken, prefix(), suffix());
            m_droppedAt = qBound(0, head - prefix().size(), m_droppedBase.size());
            showRefusal(m_dropped);
            return QValidator::Invalid;
        }
        const QString added = key ? inserted : number;
        // Typed over all the box holds, it is the first key of a new
        // amount: told with what follows it, never what went before.
        if (retyping) {
            forgetRefused();
            m_startedAnew = true;
        }
        if (!added.isEmpty() && !m_refused.contains(added))
            m_refused << added;
        showRefusal(added);
        return QValidator::Invalid;
    }
    if (number != body) {
        input = prefix() + number + suffix();
        pos = prefix().size() + number.size();
    }
    m_lastTaken = input;
    // Emptied by the trader: what was refused in it is past, as in the
    // limit fields, and what he types next is a new amount.
    const bool emptied = !m_busy && removes && number.trimmed().isEmpty();
    if ((retyping && !m_startedAnew) || emptied)
        forgetRefused();
    if (!unchanged)
        m_startedAnew = false;
    if (shape == Shape::Incomplete)
        return QValidator::Intermediate;
    bool ok = false;
    const int amount = digits.toInt(&ok);
    if (!ok || amount < minimum() || amount > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void CQspinbox::forgetRefused() const
{
    m_refused.clear();
    m_dropped.clear();
    m_droppedBase.clear();
    endDecimals();
    m_startedAnew = false;
    // The note at the box named what is past now.
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

void CQspinbox::showRefusal(const QString& added) const
{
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
    // Shown once the line edit has finished with the keystroke.
    QPointer<CQspinbox> box(const_cast<CQspinbox*>(this));
    QTimer::singleShot(0, box, [box, note] {
        if (box && box->isVisible())
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), note, box);
    });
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
    // The trader's own number, also when the box changed it already.
    const qint64 typed = m_untold ? m_untoldTyped : m_typedValue;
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
    return told.join(QLatin1Char(' '));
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
    // The terminal's own word about the trader's input: no server spoke,
    // and there is nothing for client support in it.
    CMyFormMessage form(session, FMS_NOTICE, 0, takeUntoldChange(), dealing::Text("EXW026", "Trade size"), parent);
    form.link()->hide();
    dealing::runModal(form);
    return true;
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
        m_typedText = cleanText().trimmed();
        m_typedReadable = ok || m_typedText.isEmpty();
        // A new amount typed: what the box changed before is past.
        m_untold = false;
        m_untoldRefused.clear();
        m_untoldDropped.clear();
        m_untoldDroppedFrom.clear();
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
        endDecimals();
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
        // Keys the box refused are told with what it reads instead.
        if (!m_refused.isEmpty()) {
            for (const QString& key : qAsConst(m_refused))
                if (!m_untoldRefused.contains(key))
                    m_untoldRefused << key;
            m_refused.clear();
            tell = true;
        }
        if (!m_dropped.isEmpty()) {
            m_untoldDropped = m_dropped;
            m_untoldDroppedFrom =
                (m_droppedBase.left(m_droppedAt) + m_dropped + m_droppedBase.mid(m_droppedAt)).trimmed();
            m_dropped.clear();
            m_droppedBase.clear();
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
    QSpinBox::stepBy(steps);
    m_typedValue = m_currentValue;
    editingFinished();
}
