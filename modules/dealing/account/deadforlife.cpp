/*
 * Shows one closed position in a notice of fixed size that deletes itself when closed. The
 * constructor builds the labels, fills in the texts and then fixes the size. Being shown reports
 * the position's closing number to the session. The button, the title bar's close box and the end
 * of the session all lead to accept() or reject(), which notify the parent once before the dialog
 * goes. A language change refills the texts, and a skin change colours the link again.
 */
#include "modules/dealing/account/deadforlife.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/account/mydeaddeal.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

// Works on its own copy of the position, because the texts are made again from it at each language
// change.
CDeadForLife::CDeadForLife(CIdsObject* session, const CPositionNlf& position, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_notify(parent), m_session(session), m_position(position)
{
    setObjectName(QStringLiteral("CDeadForLife"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Neither limit flag set means a forced closing. This has to be known before languageChange(),
    // as the caption depends on it.
    m_forced = position.closedByTakeProfit == 0 && position.closedByStopLoss == 0;
    initWidgetData();
    if (m_session)
        connect(m_session, &CIdsObject::StopSession, this, &CDeadForLife::CloseSession);
    // CreateShowData() returns early for a position without an instrument and would not hide this
    // caption.
    m_commissionCaption->hide();
    languageChange();
    CreateShowData(true);
    setFixedSize(size());
    ApplySkinData();
}

void CDeadForLife::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    using dealing::pages::MakeLabel;
    m_reason = MakeLabel(this, QRect(10, 20, 415, 20), 12, dealing::pages::Left);
    m_deal = MakeLabel(this, QRect(10, 55, 415, 16), 10, dealing::pages::Left);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_deal->setTextFormat(Qt::PlainText);
    m_resultCaption = MakeLabel(this, QRect(10, 85, 181, 25), 11, dealing::pages::Left, QColor(), true);
    m_result = MakeLabel(this, QRect(209, 85, 222, 25), 11, dealing::pages::Left, QColor(), true);
    m_commissionCaption = MakeLabel(this, QRect(10, 110, 415, 30), 11, dealing::pages::Left, QColor(), true);
    m_commissionCaption->setWordWrap(true);
    // Starts at 510, beyond the 435 the window asks for; setPosResQuote() brings it beside its
    // caption once there is a payback to show. It takes the profit colour whatever the result,
    // since a payback is added to the account.
    m_commission = MakeLabel(this, QRect(510, 110, 100, 30), 11, dealing::pages::Left,
                             m_session ? m_session->GetColorProfitLoss(true) : QColor(), true);
    // Each line as tall as its font: the corrected sizes outgrow the rows
    // drawn for them, and a row too low cuts the line's letters.
    for (QLabel* line : {m_reason, m_deal, m_resultCaption, m_result})
        line->resize(line->width(), std::max(line->height(), line->fontMetrics().height() + 2));
    m_report = dealing::pages::MakeReportLink(this, QRect(10, 140, 415, 32));
    m_close = new QPushButton(this);
    m_close->setGeometry(275, 180, 140, 32);
    // Enter closes it, as it closes every other notice: the link, the first
    // button in the tab order, would otherwise become the default and open
    // the report.
    m_close->setDefault(true);
    resize(QSize(435, 230).expandedTo(minimumSizeHint()));
    connect(m_close, &QPushButton::released, this, &CDeadForLife::CloseButton);
    connect(m_report, &QPushButton::released, this, &CDeadForLife::StartPrint);
}

bool CDeadForLife::itIsMyClosePosition(const CPositionNlf& position) const
{
    return position.deadNumber == m_position.deadNumber;
}

// A forced position without an instrument gets the ordinary caption, as its reason line stays
// empty too.
void CDeadForLife::ReshowCaption()
{
    if (m_forced && m_position.instrument)
        setWindowTitle(dealing::Text("EX0418", "Losses have exceeded the account size"));
    else
        setWindowTitle(dealing::pages::Caption(dealing::Text("EX0347", "Order executed")));
}

// Covers only the texts that do not depend on the deal; changeEvent() calls CreateShowData() for
// the others.
void CDeadForLife::languageChange()
{
    ReshowCaption();
    m_report->setText(dealing::Text("EX0357", "Transactions Report"));
    m_close->setText(dealing::Text("EX0358", "Close window"));
}

void CDeadForLife::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CDeadForLife::languageChange", [this] {
            languageChange();
            CreateShowData();
        });
    QDialog::changeEvent(event);
}

// A position without an instrument shows its caption, link and button only.
void CDeadForLife::CreateShowData(bool withSound)
{
    if (!m_position.instrument)
        return;
    // The profit flag is tested first, so it decides if both flags are set. With profit 0 and loss
    // 1 the position is not forced and the loss limit is named; with both 0 it is the forced
    // closing.
    if (m_position.closedByTakeProfit == 1)
        m_reason->setText(dealing::Text("EX0348", "The profit limit has been reached"));
    else if (!m_forced)
        m_reason->setText(dealing::Text("EX0349", "The loss limit has been reached"));
    else
        m_reason->setText(dealing::Text("EX0419", "This position has been forced to close"));
    QString first, second;
    m_position.instrument->GetFullTwoName(first, second);
    m_deal->setText(
        (dealing::IsBought(m_position) ? dealing::Text("EX0350", "Bought") : dealing::Text("EX0351", "Sold")) +
        QLatin1Char(' ') + dealing::AmountText(m_position) + QLatin1Char(' ') + first + QLatin1Char(' ') +
        dealing::Text("EX0352", "vs.") + QLatin1Char(' ') + second + QStringLiteral("  ") +
        dealing::ClosedAtPriceText(m_position));
    const float result = float(m_position.closeResult);
    // A result of exactly 0 counts as a loss in the caption, the sound and the colour alike.
    const bool profit = result > 0;
    m_resultCaption->setText(profit ? dealing::Text("EX0354", "Profit") : dealing::Text("EX0355", "Loss"));
    m_result->setText(dealing::ClosedResultText(result));
    // Needed before the early return below, so that the result stands beside its caption when no
    // payback is shown.
    setPosResQuote();
    if (m_session) {
        if (withSound)
            m_session->playSound(profit ? 5 : 6);
        dealing::pages::SetTextColor(m_result, m_session->GetColorProfitLoss(profit));
    }
    const float payback = float(m_position.commission);
    // Hides both labels, because an earlier call may have left them visible.
    if (!dealing::PaybackPaid(m_position)) {
        m_commissionCaption->hide();
        m_commission->hide();
        return;
    }
    m_commissionCaption->setText(dealing::Text("EX0356", "Commission payback"));
    m_commission->setText(QLatin1Char('+') + dealing::PaybackText(payback));
    // Laid out a second time because the payback caption has its text only now and may be the
    // wider one.
    setPosResQuote();
    m_commissionCaption->show();
    m_commission->show();
}

// Both amounts stand right of the wider of the two captions.
void CDeadForLife::setPosResQuote()
{
    const int result = QFontMetrics(m_resultCaption->font()).horizontalAdvance(m_resultCaption->text());
    const int payback = QFontMetrics(m_commissionCaption->font()).horizontalAdvance(m_commissionCaption->text());
    // With captions 60 and 140 pixels wide, w is 145: both amounts start at 175 and end at 325,
    // inside the 435 of the window. Measuring the texts keeps the amounts aligned in any language.
    const int w = qMax(result, payback) + 5;
    m_resultCaption->setGeometry(10, 85, w, 25);
    m_result->setGeometry(w + 30, 85, 150, 25);
    m_commissionCaption->setGeometry(10, 110, w, 20);
    m_commission->setGeometry(w + 30, 110, 150, 24);
}

void CDeadForLife::ApplySkinData()
{
    m_report->SetForegroundColor(Qt::blue);
}

// The parent receives this dialog's address while the dialog still exists. It must not use the
// address afterwards, because the dialog deletes itself on closing.
void CDeadForLife::SendMessageForClose()
{
    if (!m_notify)
        return;
    events::EvCloseDeadLife notice(this);
    QCoreApplication::sendEvent(m_notify, &notice);
}

void CDeadForLife::accept()
{
    if (!m_closing) {
        // Set before the notice is sent, so that a handler that closes the dialog again does not
        // cause a second notice. The notice goes out before the base class hides the dialog and
        // starts its deletion.
        m_closing = true;
        dealing::Guarded("CDeadForLife::accept", [this] { SendMessageForClose(); });
    }
    QDialog::accept();
}

// Qt comes here for Escape and for the title bar's close box. The flag is shared with accept(), so
// whichever runs first sends the only notice.
void CDeadForLife::reject()
{
    if (!m_closing) {
        m_closing = true;
        dealing::Guarded("CDeadForLife::reject", [this] { SendMessageForClose(); });
    }
    QDialog::reject();
}

void CDeadForLife::CloseButton()
{
    accept();
}

// The session ended: the window closes as if the trader closed it.
void CDeadForLife::CloseSession(int)
{
    dealing::Guarded("CDeadForLife::CloseSession", [this] {
        // A dialog not on screen is left alone, and the parent hears nothing of it.
        if (isVisible())
            reject();
    });
}

void CDeadForLife::showEvent(QShowEvent* event)
{
    dealing::Guarded("CDeadForLife::showEvent", [&] {
        // A spontaneous show comes from the window system, such as restoring a minimised window,
        // and is not reported again. A closing number of 0 is not reported either.
        if (!event->spontaneous() && m_session && m_position.deadNumber != 0)
            m_session->CloseDeadPosition(m_position.deadNumber);
    });
    QDialog::showEvent(event);
}

// Asks for the report through the session and leaves the dialog open.
void CDeadForLife::StartPrint()
{
    dealing::Guarded("CDeadForLife::StartPrint", [this] { dealing::pages::PostReportRequest(m_session); });
}

void CDeadForLife::customEvent(QEvent* event)
{
    dealing::Guarded("CDeadForLife::customEvent", [&] {
        // The types are compared as integers because the skin notice is an application event, not
        // one of Qt's named types.
        if (int(event->type()) == events::SkinChanged)
            ApplySkinData();
    });
}
