#include "modules/dealing/deal/rangespin.h"

#include "modkit/ui/typingrun.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

CRangeSpin::CRangeSpin(QWidget* parent) : QSpinBox(parent), m_typing(new CTypingRun(lineEdit(), this))
{
    connect(m_typing, &CTypingRun::refused, this, &CRangeSpin::noteRefusal);
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &CRangeSpin::valueSet);
}

bool CRangeSpin::event(QEvent* event)
{
    try {
        ++m_inEvent;
        const bool done = QSpinBox::event(event);
        --m_inEvent;
        return done;
    } catch (...) {
        m_inEvent = 0;
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CRangeSpin::event>"));
        return true;
    }
}

void CRangeSpin::stepBy(int steps)
{
    const int before = value();
    QSpinBox::stepBy(steps);
    // From a text it could not read the box does not step: it puts the
    // figure it held back, which brings what that figure had not taken.
    m_typing->boxStepped();
    // The range the trader stepped to is his, whatever he typed before it.
    if (value() != before)
        m_typing->stepped();
}

void CRangeSpin::valueSet()
{
    try {
        // The trader's keys, steps and leaving the box come as its events,
        // his edits from the menu leave the text modified, and his undo
        // may bring back the text the box was given; any other new value
        // is the program's, put in place of his text.
        if (m_inEvent == 0 && !lineEdit()->isModified() && !m_typing->restoring())
            m_typing->forget();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CRangeSpin::valueSet>"));
    }
}

bool CRangeSpin::hasUntold() const
{
    return m_typing->hasRefusals();
}

void CRangeSpin::noteRefusal()
{
    try {
        const QString key = m_typing->refusals().last().run;
        QString note = formSentence();
        if (!key.isEmpty())
            note = dealing::Text("EXW022", "Not taken: %1.").arg(quoted(key)) + QLatin1Char(' ') + note;
        CTypingRun::showNote(this, note);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CRangeSpin::noteRefusal>"));
    }
}

QString CRangeSpin::formSentence() const
{
    return dealing::Text("EXR001", "A market range is a whole number of points from %1 to %2.")
        .arg(locale().toString(minimum()), locale().toString(maximum()));
}

bool CRangeSpin::refuseUntold(CIdsObject* session, QWidget* parent, const QString& field)
{
    m_typing->endRun();
    QString notice;
    if (hasUntold()) {
        // The box shows what it reads: a text it holds below its least (the
        // whole points left of a refused key) is no range. The box's own
        // settling, with what it has to tell still to be told.
        ++m_inEvent;
        setValue(value());
        --m_inEvent;
        // Its sentence names its top too.
        const QString reads = locale().toString(value());
        QStringList sentences =
            notTakenSentences(field, m_typing->refusals(), reads, formSentence(), QString(), nullptr);
        // Emptied and left, the box put back the figure it held last, which
        // followed the deletions: none the trader typed as his range.
        const QString readsSentence = dealing::Text("EXL005", "It reads %1.").arg(quoted(reads));
        if (m_typing->putBackByBox() && sentences.contains(readsSentence))
            sentences.replace(sentences.indexOf(readsSentence),
                              dealing::Text("EXR002", "The box was left empty and put back the last figure it "
                                                      "held, %1.")
                                  .arg(quoted(reads)));
        sentences << dealing::Text("EXL008", "Nothing was sent.");
        notice = sentences.join(QLatin1Char(' '));
        // What the box reads is made of part of what the trader typed: not
        // his to send until he changes it.
        m_typing->told(notice);
    } else if (m_typing->awaitsChange()) {
        notice = noticeAgain(m_typing->toldNotice(), HeldFigure::Range);
    } else {
        return false;
    }
    dealing::TellOwnNotice(session, parent, field, notice);
    return true;
}
