#include "modules/dealing/deal/moneyfield.h"

#include "modules/dealing/deal/amounttext.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QEvent>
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

CMoneyField::CMoneyField(double top, QWidget* parent) : MyQLineEdit(parent)
{
    // No cents: a decimal mark is refused, and what follows it with it.
    m_validator = new MyDoubleValidator(0.0, top, 0, this);
    m_validator->setLocale(locale());
    setValidator(m_validator);
    // The arrows step limits, not balances.
    setStepping(false);
    connect(this, &QLineEdit::textChanged, this, &CMoneyField::takeText);
    connect(this, &QLineEdit::editingFinished, m_validator, [this] { m_validator->endRun(); });
    connect(this, &MyQLineEdit::focusLeft, m_validator, [this] { m_validator->endRun(); });
    connect(m_validator, &MyDoubleValidator::refused, this, &CMoneyField::noteRefusal);
    connect(m_validator, &MyDoubleValidator::runRefused, this, &CMoneyField::noteRun);
    connect(m_validator, &MyDoubleValidator::retyped, this, &CMoneyField::forget);
}

void CMoneyField::changeEvent(QEvent* event)
{
    try {
        // The field reads what it shows: in the locale it shows it in.
        if (event->type() == QEvent::LocaleChange)
            m_validator->setLocale(locale());
        MyQLineEdit::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMoneyField::changeEvent>"));
    }
}

void CMoneyField::setAmountText(const QString& text)
{
    forget();
    m_setting = true;
    m_validator->setProgramText(true);
    setText(text);
    m_validator->setProgramText(false);
    m_setting = false;
}

bool CMoneyField::readAmount(double* value) const
{
    return amounttext::readMoney(text(), m_validator->locale(), 0, value);
}

bool CMoneyField::hasUntold() const
{
    return !m_refused.isEmpty() || !m_validator->notTaken().isEmpty();
}

void CMoneyField::forget()
{
    m_refused.clear();
    m_aboveTop = false;
    m_validator->forgetNotTaken();
    // The note at the field named what is past now.
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

void CMoneyField::takeText(const QString& text)
{
    try {
        m_validator->setTaken(text);
        // The trader cleared the field: what was refused in it is gone too.
        if (text.trimmed().isEmpty())
            forget();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMoneyField::takeText>"));
    }
}

QString CMoneyField::formSentence() const
{
    return dealing::Text("EXM001", "An amount is whole dollars, with %1 only between groups of three digits.")
        .arg(groupMarksName(m_validator->locale().groupSeparator()));
}

QString CMoneyField::topSentence() const
{
    return dealing::Text("EXM002", "An amount is at most %1.")
        .arg(m_validator->locale().toString(m_validator->top(), 'f', 0));
}

void CMoneyField::noteRefusal(const QString& added, bool aboveTop)
{
    try {
        if (m_setting)
            return;
        const QString key = added.trimmed().isEmpty() ? added : added.trimmed();
        if (!key.isEmpty() && !m_refused.contains(key))
            m_refused << key;
        m_aboveTop = m_aboveTop || aboveTop;
        showNote(key, aboveTop);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMoneyField::noteRefusal>"));
    }
}

void CMoneyField::noteRun(const QString& run, bool aboveTop)
{
    try {
        if (m_setting)
            return;
        m_aboveTop = m_aboveTop || aboveTop;
        showNote(run, aboveTop);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMoneyField::noteRun>"));
    }
}

void CMoneyField::showNote(const QString& key, bool aboveTop)
{
    QString note = aboveTop ? topSentence() : formSentence();
    if (!key.isEmpty())
        note = dealing::Text("EXW022", "Not taken: %1.").arg(quoted(key)) + QLatin1Char(' ') + note;
    // Shown once the line edit has finished with the keystroke.
    QPointer<CMoneyField> field(this);
    QTimer::singleShot(0, this, [field, note] {
        if (field && field->isVisible())
            QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), note, field);
    });
}

bool CMoneyField::tell(CIdsObject* session, QWidget* parent, const QString& field, const QString& text)
{
    // The terminal's own word about the trader's input: no server spoke,
    // and there is nothing for client support in it.
    CMyFormMessage form(session, FMS_NOTICE, 0, text, field, parent);
    form.link()->hide();
    dealing::runModal(form);
    return true;
}

bool CMoneyField::refuseUnusable(CIdsObject* session, QWidget* parent, const QString& field)
{
    m_validator->endRun();
    const QString text = this->text().trimmed();
    const QString nothingSent = dealing::Text("EXL008", "Nothing was sent.");
    if (hasUntold()) {
        QStringList sentences;
        if (!m_refused.isEmpty()) {
            QStringList keys;
            for (const QString& key : qAsConst(m_refused))
                keys << quoted(key);
            sentences
                << dealing::Text("EXL003", "%1: %2 could not be taken.").arg(field, keys.join(QStringLiteral(", ")));
        }
        for (const MyDoubleValidator::NotTaken& run : m_validator->notTaken()) {
            if (sentences.isEmpty())
                sentences << dealing::Text("EXL015", "%1: of %2 as typed, %3 was not taken.")
                                 .arg(field, quoted(run.asTyped), quoted(run.run));
            else
                sentences << dealing::Text("EXL016", "Of %1 as typed, %2 was not taken.")
                                 .arg(quoted(run.asTyped), quoted(run.run));
        }
        if (text.isEmpty())
            sentences << dealing::Text("EXL004", "The field is empty.");
        else
            sentences << dealing::Text("EXL005", "It reads %1.").arg(quoted(text));
        sentences << formSentence();
        if (m_aboveTop)
            sentences << topSentence();
        sentences << nothingSent;
        forget();
        return tell(session, parent, field, sentences.join(QLatin1Char(' ')));
    }
    double value = 0;
    if (!text.isEmpty() && !readAmount(&value))
        return tell(session, parent, field,
                    dealing::Text("EXL011", "%1: %2 cannot be read as an amount.").arg(field, quoted(text)) +
                        QLatin1Char(' ') + formSentence() + QLatin1Char(' ') + nothingSent);
    return false;
}
