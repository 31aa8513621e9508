/*
 * Backs one money field for a limit: a line edit with its validator and two arrow buttons, plus
 * the sentences that tell the trader which of his keys were not taken. Typed text passes the
 * validator first; a changed text then reaches changeValue, which moves an amount outside the
 * bounds to the nearer one and otherwise has the owner test the limit. Refused keys are kept by
 * the typing tracker and amounts moved to a bound in m_untoldChange, until tellRefusal tells them
 * or setLimitValue drops them. Before sending, refuseUnusable settles whether the field may be
 * used.
 */
#include "modules/dealing/deal/limitwidget.h"

#include "modkit/text/helpers.h"
#include "modkit/ui/typingrun.h"
#include "modules/dealing/deal/amounttext.h"
#include "modules/dealing/deal/dealbaseresources.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A separator as the trader sees it named.
QString separatorName(QChar c)
{
    // A blank in quotes would show the trader nothing he could recognise, so any kind of space is
    // given in words.
    if (c.isSpace())
        return dealing::Text("EXW025", "a blank");
    // The apostrophe on the keyboard groups as well as the typographic one.
    if (c == QChar(0x2019))
        return quoted(QStringLiteral("'"));
    return quoted(QString(c));
}
} // namespace

QString groupMarksName(QChar group)
{
    // Without this case a locale that groups by a space would read "a blank or a blank".
    if (group.isSpace())
        return separatorName(group);
    return dealing::Text("EXL017", "%1 or a blank").arg(separatorName(group));
}

QString limitText(double value, const QLocale& locale)
{
    // The text has no group marks and always two decimals: 1234.5 becomes "1234.50", or "1234,50"
    // where the decimal point is a comma.
    QString text = QString::number(roundFloat(value, 2), 'f', 2);
    if (locale.decimalPoint() != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

MyDoubleValidator::MyDoubleValidator(double bottom, double top, int decimals, QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setNotation(QDoubleValidator::StandardNotation);
}

// The base class check is replaced, not extended: the form, the decimals and the top are tested
// here, the bottom is not. Both input and pos may be rewritten, and the line edit takes them over
// as they are on return.
QValidator::State MyDoubleValidator::validate(QString& input, int& pos) const
{
    // Blanks around an amount are none of it, but for one typed after its
    // digits while it may group the next three: "5 000" typed key by key
    // reads 5000 here as in the amount boxes.
    QString plain;
    QString kept = input.trimmed();
    const amounttext::Shape shape = amounttext::shapeOfMoney(kept, locale(), decimals(), &plain);
    const QChar blank = amounttext::blankAfterDigits(input);
    QString withBlank;
    // The blank is kept only if the amount with it could still become a well-formed one. The state
    // returned below is that of the text without the blank.
    if (!blank.isNull() &&
        amounttext::shapeOfMoney(kept + blank, locale(), decimals(), &withBlank) != amounttext::Shape::Bad)
        kept += blank;
    if (kept != input) {
        int lead = 0;
        while (lead < input.size() && input.at(lead).isSpace())
            ++lead;
        // The cursor moves left by the blanks cut in front of it: "  12" with the cursor at 4
        // becomes "12" with the cursor at 2. A cursor inside those blanks lands at 0.
        pos = qBound(0, pos - lead, kept.size());
        input = kept;
    }
    // An amount above the top is refused like a malformed one, so the key that would exceed it
    // never enters the field.
    if (shape == amounttext::Shape::Bad || QLocale::c().toDouble(plain) > top())
        return Invalid;
    return shape == amounttext::Shape::Good ? Acceptable : Intermediate;
}

// Tells apart the two reasons for which validate gives the same Invalid: only a well-formed amount
// can be above the top, everything else failed by its form.
bool MyDoubleValidator::aboveTop(const QString& text) const
{
    QString plain;
    return amounttext::shapeOfMoney(text.trimmed(), locale(), decimals(), &plain) == amounttext::Shape::Good &&
        QLocale::c().toDouble(plain) > top();
}

// Builds the notice in a fixed order: single refused keys together, then one sentence for each
// refused run, then what the field reads now, and last the reasons, each given once however many
// refusals share it.
QStringList notTakenSentences(const QString& field, const QList<CTypingRun::Refusal>& refusals, const QString& reads,
                              const QString& form, const QString& top, const MyDoubleValidator* validator)
{
    QStringList sentences;
    QStringList keys;
    for (const CTypingRun::Refusal& refusal : refusals) {
        // A refused blank stays as it is, since trimming would leave nothing to name. A key
        // refused twice is listed once: "x", "y", "x" gives "x", "y".
        const QString key = refusal.run.trimmed().isEmpty() ? refusal.run : refusal.run.trimmed();
        if (!refusal.isRun && !key.isEmpty() && !keys.contains(quoted(key)))
            keys << quoted(key);
    }
    if (!keys.isEmpty())
        sentences << dealing::Text("EXL003", "%1: %2 could not be taken.").arg(field, keys.join(QStringLiteral(", ")));
    for (const CTypingRun::Refusal& refusal : refusals) {
        if (!refusal.isRun)
            continue;
        // The field is named only in the first sentence, so a run that follows the listed keys or
        // another run uses the wording without it.
        if (sentences.isEmpty())
            sentences << dealing::Text("EXL015", "%1: of %2 as typed, %3 was not taken.")
                             .arg(field, quoted(refusal.asTyped()), quoted(refusal.run));
        else
            sentences << dealing::Text("EXL016", "Of %1 as typed, %2 was not taken.")
                             .arg(quoted(refusal.asTyped()), quoted(refusal.run));
    }
    if (reads.isEmpty())
        sentences << dealing::Text("EXL004", "The field is empty.");
    else
        sentences << dealing::Text("EXL005", "It reads %1.").arg(quoted(reads));
    // Why it was not taken: the form, the top, or both.
    bool byForm = false;
    bool byTop = false;
    // The conditional picks which flag is set. With a top of 10000000, a refused 99999999 sets
    // byTop and 12x sets byForm. Without a validator each refusal counts as one of form.
    for (const CTypingRun::Refusal& refusal : refusals)
        (validator && validator->aboveTop(refusal.candidate) ? byTop : byForm) = true;
    if (byForm)
        sentences << form;
    if (byTop)
        sentences << top;
    return sentences;
}

QString noticeAgain(const QString& told, HeldFigure held)
{
    // The field may read just what the trader meant ("250,00" after a
    // refused "."): a change as small as a digit typed again is enough.
    const QString what = held == HeldFigure::Range
        ? dealing::Text("EXL019", "Change the range to send it: one digit deleted and typed again is enough.")
        : dealing::Text("EXL018", "Change the amount to send it: one digit deleted and typed again is enough.");
    return told + QLatin1Char(' ') + what;
}

MyQLineEdit::MyQLineEdit(QWidget* parent) : QLineEdit(parent)
{
}

void MyQLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Qt does not support exceptions thrown through its event handling, so they are logged and
    // stopped here, as in the other handlers and slots below that catch.
    try {
        if (m_stepping && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            // A text that is no amount is not stepped from 0: it stays for
            // the trader to mend.
            double value = 0;
            if (!amounttext::readMoney(text(), locale(), 2, &value))
                return;
            const double step = event->key() == Qt::Key_Up ? 1.0 : -1.0;
            // setText emits textChanged before stepped goes out, so an owning widget has already
            // applied its bounds: with a maximum of 100, Up from 99.50 writes 100.50 and
            // changeValue turns it into 100.00.
            setText(limitText(value + step, locale()));
            emit stepped();
            return;
        }
        QLineEdit::keyPressEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <MyQLineEdit::keyPressEvent>"));
    }
}

void MyQLineEdit::focusOutEvent(QFocusEvent* event)
{
    try {
        // The base class emits editingFinished only for a text the validator accepts. focusLeft
        // follows in either case, so that leaving a half-typed amount is noticed too.
        QLineEdit::focusOutEvent(event);
        emit focusLeft();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <MyQLineEdit::focusOutEvent>"));
    }
}

CMyLimitWidget::CMyLimitWidget(WidgetType type, ProfitOrLossType kind, QWidget* owner, QWidget* parent)
    : QWidget(parent), m_widgetType(type), m_profitOrLoss(kind), m_owner(owner)
{
    dealing::ensureDealBaseResources();
    setGeometry(11, 18, 160, 20);
    m_limitEdit = new MyQLineEdit(this);
    m_limitEdit->setGeometry(1, 1, 92, 18);
    // Without a module the line edit keeps its own font family.
    const QString family = GetModule() ? GetModule()->getFont(font::DealingDialogs) : m_limitEdit->font().family();
    m_limitEdit->setFont(CFxIdsFont(family, 10).font());
    // This top refuses keys and is the one topSentence names. The maximum from setMinMaxValue is a
    // separate limit, which moves the amount instead of refusing it.
    m_validator = new MyDoubleValidator(0.0, 10000000.0, 2, m_limitEdit);
    // The validator and readValue must read by the same locale, or a text accepted while typing
    // could be read differently afterwards.
    m_validator->setLocale(m_limitEdit->locale());
    m_limitEdit->setValidator(m_validator);

    m_upButton = new QPushButton(this);
    m_upButton->setGeometry(92, 0, 15, 10);
    m_upButton->setIcon(QIcon(QStringLiteral(":/arrow_up.png")));
    // The buttons must not take the focus: a click on an arrow would otherwise count as leaving
    // the field and bring up the notice of refused keys.
    m_upButton->setFocusPolicy(Qt::NoFocus);
    m_upButton->setAutoRepeat(true);
    m_downButton = new QPushButton(this);
    m_downButton->setGeometry(92, 10, 15, 10);
    m_downButton->setIcon(QIcon(QStringLiteral(":/arrow_down.png")));
    m_downButton->setFocusPolicy(Qt::NoFocus);
    m_downButton->setAutoRepeat(true);

    connect(m_upButton, &QPushButton::clicked, this, &CMyLimitWidget::increaseLimit);
    connect(m_downButton, &QPushButton::clicked, this, &CMyLimitWidget::decreaseLimit);
    // textChanged also fires for texts set by the program, so values from setLimitValue and the
    // arrows are held to the bounds as well as typed ones.
    connect(m_limitEdit, &QLineEdit::textChanged, this, &CMyLimitWidget::changeValue);
    connect(m_limitEdit, &QLineEdit::editingFinished, this, &CMyLimitWidget::leaveEdit);
    // Leaving the field with an acceptable text runs leaveEdit twice, once for each signal, so
    // changeToTell may come again if the first was not answered by telling.
    connect(m_limitEdit, &MyQLineEdit::focusLeft, this, &CMyLimitWidget::leaveEdit);
    // changeValue uses the tracker, so no text may be set in the field before this line.
    m_typing = new CTypingRun(m_limitEdit);
    // A value stepped to by key is the trader's, as one the arrows set.
    connect(m_limitEdit, &MyQLineEdit::stepped, m_typing, &CTypingRun::stepped);
    connect(m_typing, &CTypingRun::refused, this, &CMyLimitWidget::noteRefusal);
    // A typed amount put at a bound belongs to the opening of its dialog too.
    connect(m_typing, &CTypingRun::windowClosed, this, &CMyLimitWidget::forgetUntoldChange);
}

void CMyLimitWidget::changeEvent(QEvent* event)
{
    try {
        // The field reads what it shows: in the locale it shows it in.
        if (event->type() == QEvent::LocaleChange)
            m_validator->setLocale(m_limitEdit->locale());
        QWidget::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::changeEvent>"));
    }
}

void CMyLimitWidget::setMinMaxValue(double minimum, double maximum)
{
    // The bounds apply from the next change of the text; an amount already in the field is not
    // moved here.
    m_minValue = minimum;
    m_maxValue = maximum;
}

// A value outside the bounds ends at the nearer one without a notice, since the text set here does
// not count as typed.
void CMyLimitWidget::setLimitValue(double value)
{
    // Another amount than the one typed: what was refused in it is past.
    m_untoldChange.clear();
    m_typing->forget();
    showValue(value);
}

void CMyLimitWidget::showValue(double value)
{
    // While the flag is set, noteRefusal shows no note, as the text is the program's.
    m_setting = true;
    m_limitEdit->setText(limitText(value, m_limitEdit->locale()));
    m_setting = false;
}

bool CMyLimitWidget::readValue(double* value) const
{
    return amounttext::readMoney(m_limitEdit->text(), m_limitEdit->locale(), 2, value);
}

double CMyLimitWidget::currentValue() const
{
    // An unreadable text gives 0 here, the same as a typed 0; readValue tells the two apart.
    double value = 0;
    return readValue(&value) ? value : 0.0;
}

void CMyLimitWidget::changeValue(const QString& text)
{
    try {
        // The program emptied the field: what was refused in it is gone too.
        // The trader's own clearing the tracker keeps, for his undo.
        if (text.trimmed().isEmpty() && !m_limitEdit->isModified() && !m_typing->restoring())
            forgetRefused();
        // The trader's own keys (the program's texts and the arrows leave
        // the field unmodified).
        const bool typing = m_limitEdit->isModified();
        if (typing)
            m_untoldChange.clear();
        double value = 0;
        // A text not yet an amount is the trader's to finish: never moved
        // to a bound as if it were 0.
        if (!readValue(&value)) {
            TestLimitData();
            return;
        }
        const bool above = value > m_maxValue;
        if (!above && !(value < m_minValue)) {
            TestLimitData();
            return;
        }
        // With bounds 0 and 100, typing 250 leaves 100.00 in the field and keeps a notice that
        // "250" was above the largest allowed.
        const double bound = above ? m_maxValue : m_minValue;
        // A typed amount put at a bound is told before it is used.
        if (typing) {
            const QLocale locale = m_limitEdit->locale();
            m_untoldChange = (above ? dealing::Text("EXL013", "%1 is above the largest allowed: it was set to %2.")
                                    : dealing::Text("EXL014", "%1 is below the smallest allowed: it was set to %2."))
                                 .arg(quoted(text.trimmed()), limitText(bound, locale));
        }
        // Setting the bound calls this method again with an amount inside the bounds, and that
        // call has the owner test it. By then the field is unmodified, so the notice just stored
        // is not cleared.
        showValue(bound);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::changeValue>"));
    }
}

void CMyLimitWidget::increaseLimit()
{
    try {
        double value = 0;
        // An unreadable text is left to the trader rather than replaced by a step from 0.
        if (!readValue(&value))
            return;
        // Stepping makes a new amount, so refusals not yet told are dropped with the old one.
        setLimitValue(value + 1.0);
        TestLimitData();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::increaseLimit>"));
    }
}

void CMyLimitWidget::decreaseLimit()
{
    try {
        double value = 0;
        if (!readValue(&value))
            return;
        // A step below the minimum is put back to it by changeValue, inside this call.
        setLimitValue(value - 1.0);
        TestLimitData();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::decreaseLimit>"));
    }
}

// Gives null for a type or kind outside the known ranges and for an owner that is no ILimitOwner,
// so callers must check. The type test relies on the order of the enumerators from LW_DEAL to
// LW_WIZARD.
ILimitOwner* CMyLimitWidget::limitOwner() const
{
    if (m_widgetType < LW_DEAL || m_widgetType > LW_WIZARD)
        return nullptr;
    if (m_profitOrLoss != PL_PROFIT && m_profitOrLoss != PL_LOSS)
        return nullptr;
    // QWidget and ILimitOwner are unrelated bases of the owner, so only a dynamic cast can get
    // from one to the other.
    return dynamic_cast<ILimitOwner*>(m_owner);
}

void CMyLimitWidget::TestLimitData()
{
    if (ILimitOwner* owner = limitOwner())
        owner->testLimitValue(m_profitOrLoss, false);
}

void CMyLimitWidget::checkMinVal()
{
    try {
        ILimitOwner* owner = limitOwner();
        double value = 0;
        if (!owner || !readValue(&value))
            return;
        // The owner's minimum only raises the amount: with 10 as the least, 7.50 becomes 10.00 and
        // 12.00 stays. setLimitValue still holds the result to the widget's own maximum.
        const float least = owner->getMinLimits(m_profitOrLoss == PL_PROFIT ? 0 : 1);
        if (double(least) > value)
            setLimitValue(least);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::checkMinVal>"));
    }
}

bool CMyLimitWidget::valueIsValid(const QString& text)
{
    double value = 0;
    // Only the lower bound is tested, and an amount equal to it is valid.
    return amounttext::readMoney(text, m_limitEdit->locale(), 2, &value) && !(value < m_minValue);
}

QString CMyLimitWidget::formSentence() const
{
    const QLocale locale = m_limitEdit->locale();
    return dealing::Text("EXL001",
                         "A limit is an amount of money, with %1 only between groups of three digits and "
                         "%2 before at most two decimals.")
        .arg(groupMarksName(locale.groupSeparator()), separatorName(locale.decimalPoint()));
}

QString CMyLimitWidget::topSentence() const
{
    // Unlike the amounts in the field, this one is written with the locale's group marks, such as
    // 10,000,000.00.
    return dealing::Text("EXL002", "A limit is at most %1.")
        .arg(m_limitEdit->locale().toString(m_validator->top(), 'f', 2));
}

bool CMyLimitWidget::hasUntold() const
{
    return m_typing->hasRefusals() || !m_untoldChange.isEmpty();
}

void CMyLimitWidget::noteRefusal()
{
    try {
        if (m_setting)
            return;
        // last() needs a refusal in the list, so this may run only in answer to the tracker's
        // signal.
        const CTypingRun::Refusal& refusal = m_typing->refusals().last();
        showNote(refusal.run, m_validator->aboveTop(refusal.candidate));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::noteRefusal>"));
    }
}

void CMyLimitWidget::forgetRefused()
{
    m_typing->forget();
    // The note at the field named what is past now.
    CTypingRun::hideNote(m_limitEdit);
}

void CMyLimitWidget::showNote(const QString& key, bool aboveTop)
{
    QString note = aboveTop ? topSentence() : formSentence();
    const QString shown = key.trimmed().isEmpty() ? key : key.trimmed();
    // An empty key leaves just the reason in the note.
    if (!shown.isEmpty())
        note = dealing::Text("EXW022", "Not taken: %1.").arg(quoted(shown)) + QLatin1Char(' ') + note;
    CTypingRun::showNote(m_limitEdit, note);
}

void CMyLimitWidget::leaveEdit()
{
    try {
        m_typing->endRun();
        // Nothing is cleared here: the refusal stays untold, and blocks sending, until tellRefusal
        // has told it.
        if (hasUntold())
            emit changeToTell();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitWidget::leaveEdit>"));
    }
}

bool CMyLimitWidget::tell(CIdsObject* session, QWidget* parent, const QString& field, const QString& text)
{
    dealing::TellOwnNotice(session, parent, field, text);
    // The constant true lets refuseUnusable tell and refuse in one return statement.
    return true;
}

bool CMyLimitWidget::tellRefusal(CIdsObject* session, QWidget* parent, const QString& field)
{
    if (!hasUntold())
        return false;
    QString told;
    const QList<CTypingRun::Refusal> refusals = m_typing->refusals();
    if (!refusals.isEmpty()) {
        told = notTakenSentences(field, refusals, m_limitEdit->text().trimmed(), formSentence(), topSentence(),
                                 m_validator)
                   .join(QLatin1Char(' '));
    }
    if (!m_untoldChange.isEmpty()) {
        // The refusal sentences come before the field's name is needed again; a moved amount told
        // alone has to name the field itself.
        if (!told.isEmpty())
            told += QLatin1Char(' ');
        else
            told = field + QStringLiteral(": ");
        told += m_untoldChange;
    }
    // Cleared before the notice is shown: if the notice takes the focus, leaveEdit runs and would
    // find the same change still untold.
    m_untoldChange.clear();
    // What the field reads now is made of part of what the trader typed:
    // it is not his to send until he changes it.
    if (!refusals.isEmpty())
        m_typing->told(told);
    return tell(session, parent, field, told);
}

QString CMyLimitWidget::unreadableNote() const
{
    // An empty result means that the text can be read. The empty field is handled first, to ask
    // for an amount instead of calling nothing unreadable.
    const QString text = m_limitEdit->text().trimmed();
    if (text.isEmpty())
        return dealing::Text("EXL006", "Type an amount.");
    double value = 0;
    if (readValue(&value))
        return QString();
    return dealing::Text("EXL007", "%1 cannot be read.").arg(quoted(text)) + QLatin1Char(' ') + formSentence();
}

// True means a notice was shown and the caller must not send. The order matters: untold refusals
// come first, because the field may hold a readable amount that the trader did not mean.
bool CMyLimitWidget::refuseUnusable(CIdsObject* session, QWidget* parent, const QString& field,
                                    const QString& offChoice)
{
    if (tellRefusal(session, parent, field))
        return true;
    // The refusal was told but the text has not been changed since, so a second press repeats the
    // notice with a hint how to go on.
    if (m_typing->awaitsChange())
        return tell(session, parent, field, noticeAgain(m_typing->toldNotice()));
    const QString nothingSent = dealing::Text("EXL008", "Nothing was sent.");
    const QString toRemove = dealing::Text("EXL009", "To remove the limit, choose %1.").arg(quoted(offChoice));
    const QString text = m_limitEdit->text().trimmed();
    double value = 0;
    if (text.isEmpty())
        return tell(session, parent, field,
                    dealing::Text("EXL010", "%1: no amount is typed.").arg(field) + QLatin1Char(' ') + nothingSent +
                        QLatin1Char(' ') + toRemove);
    if (!readValue(&value))
        return tell(session, parent, field,
                    dealing::Text("EXL011", "%1: %2 cannot be read as an amount.").arg(field, quoted(text)) +
                        QLatin1Char(' ') + formSentence() + QLatin1Char(' ') + nothingSent);
    // 0 on the wire is no limit at all.
    if (roundFloat(value, 2) <= 0.0)
        return tell(session, parent, field,
                    dealing::Text("EXL012", "%1: an amount of %2 sets no limit.").arg(field, quoted(text)) + QLatin1Char(' ') +
                        nothingSent + QLatin1Char(' ') + toRemove);
    // Only a readable amount above 0 after rounding to two decimals gets here. The owner's minimum
    // is not tested in this method.
    return false;
}
