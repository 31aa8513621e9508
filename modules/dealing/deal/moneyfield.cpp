/*
 * Implements a whole-number amount field on top of a validator, which decides what text is
 * acceptable, and a typing tracker, which keeps the refusals. Each refusal reaches noteRefusal for
 * a note at the field, while text changes reach takeText, which drops old refusals once the
 * program empties the field. The sending dialog calls refuseUnusable first and sends only if it
 * returns false, after checking for an empty field itself.
 */
#include "modules/dealing/deal/moneyfield.h"

#include "modules/dealing/deal/amounttext.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"

#include <QEvent>
#include <QLocale>
#include <QStringList>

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
    m_typing = new CTypingRun(this);
    connect(this, &QLineEdit::textChanged, this, &CMoneyField::takeText);
    connect(m_typing, &CTypingRun::refused, this, &CMoneyField::noteRefusal);
}

void CMoneyField::changeEvent(QEvent* event)
{
    // Nothing may be thrown out of a Qt event handler, so exceptions end here in the log; the
    // slots below do the same.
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
    // The flag keeps noteRefusal quiet if setText itself causes a refusal, since such text did not
    // come from the trader.
    m_setting = true;
    setText(text);
    m_setting = false;
}

bool CMoneyField::readAmount(double* value) const
{
    // Reads with the validator's locale and no decimals, so the text is judged by the same marks
    // it was typed under.
    return amounttext::readMoney(text(), m_validator->locale(), 0, value);
}

bool CMoneyField::hasUntold() const
{
    return m_typing->hasRefusals();
}

void CMoneyField::forget()
{
    m_typing->forget();
    // The note at the field named what is past now.
    CTypingRun::hideNote(this);
}

void CMoneyField::takeText(const QString& text)
{
    try {
        // The program emptied the field: what was refused in it is gone too.
        // The trader's own clearing the tracker keeps, for his undo.
        if (text.trimmed().isEmpty() && !isModified() && !m_typing->restoring())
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
    // The top is written without decimals and normally with the locale's grouping: 1000000 reads
    // 1,000,000 in US English.
    return dealing::Text("EXM002", "An amount is at most %1.")
        .arg(m_validator->locale().toString(m_validator->top(), 'f', 0));
}

void CMoneyField::noteRefusal()
{
    try {
        if (m_setting)
            return;
        const CTypingRun::Refusal& refusal = m_typing->refusals().last();
        // A run of blanks alone stays untrimmed, so the note can still quote it; trimmed, it would
        // be empty and go unnamed.
        const QString key = refusal.run.trimmed().isEmpty() ? refusal.run : refusal.run.trimmed();
        // The whole candidate decides the reason, not the key: with a top of 1000, a candidate of
        // 5000 gets the top sentence and 5e gets the form sentence.
        QString note = m_validator->aboveTop(refusal.candidate) ? topSentence() : formSentence();
        if (!key.isEmpty())
            note = dealing::Text("EXW022", "Not taken: %1.").arg(quoted(key)) + QLatin1Char(' ') + note;
        CTypingRun::showNote(this, note);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMoneyField::noteRefusal>"));
    }
}

// Returns true in every case, so refuseUnusable can show a notice and report the press as stopped
// in one statement.
bool CMoneyField::tell(CIdsObject* session, QWidget* parent, const QString& field, const QString& text)
{
    dealing::TellOwnNotice(session, parent, field, text);
    return true;
}

bool CMoneyField::refuseUnusable(CIdsObject* session, QWidget* parent, const QString& field)
{
    m_typing->endRun();
    const QString text = this->text().trimmed();
    const QString nothingSent = dealing::Text("EXL008", "Nothing was sent.");
    // The order matters: untold refusals come first, then a notice already given for text that has
    // not changed, and unreadable text last. Readable text can still be short of what was typed,
    // so reading it first would not be enough.
    if (hasUntold()) {
        QStringList sentences =
            notTakenSentences(field, m_typing->refusals(), text, formSentence(), topSentence(), m_validator);
        sentences << nothingSent;
        const QString notice = sentences.join(QLatin1Char(' '));
        // The note at the field named what the notice tells now.
        CTypingRun::hideNote(this);
        // The notice is stored before it is shown, and a later press takes it from toldNotice to
        // repeat it through noticeAgain.
        m_typing->told(notice);
        return tell(session, parent, field, notice);
    }
    if (m_typing->awaitsChange())
        return tell(session, parent, field, noticeAgain(m_typing->toldNotice()));
    double value = 0;
    // Empty text skips the reading and ends in false, the same result as a good amount.
    if (!text.isEmpty() && !readAmount(&value))
        return tell(session, parent, field,
                    dealing::Text("EXL011", "%1: %2 cannot be read as an amount.").arg(field, quoted(text)) +
                        QLatin1Char(' ') + formSentence() + QLatin1Char(' ') + nothingSent);
    return false;
}
