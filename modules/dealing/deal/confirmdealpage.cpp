/*
 * Shows an executed deal together with the position it leaves. The constructor first works out
 * that position by adding the change to the one held before and rounding as the dealer does,
 * because the texts written by ShowConfirmData are built from it. It then trims the layout for an
 * opening deal and fixes the size. From then on, each RebindInstrument signal replaces the
 * computed position with the one in the session's live list and rewrites only the position line.
 */
#include "modules/dealing/deal/confirmdealpage.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

using namespace dealing::pages;

namespace {
// Height taken out of the page when the position box is hidden: the widgets below it move up by
// this much and the dialog shrinks by the same.
const int OpenShift = 53;

// The dealer books a changed position at its average rate rounded half away
// from zero to the instrument's price digits. The values summed here are
// whole numbers, so a rate exactly half way stays half way until it is
// rounded.
int64_t DealerRoundedSumValue(int64_t sumValue, int64_t amount, int digits)
{
    // A zero amount has no average rate and would divide by zero. It returns the sum unchanged, as
    // do a zero sum and digits outside 0 to 10.
    if (amount == 0 || sumValue == 0 || digits < 0 || digits > 10)
        return sumValue;
    const long double scale = std::pow(10.0L, digits);
    // The sum has the opposite sign to the amount, hence the minus. One unit at 1.2345 and one at
    // 1.2346 give a sum of -24691 for amount 2; with 4 digits that is 12345.5 points, rounded to
    // 12346. The next line turns this back into a sum of -24692.
    const long double points = std::round(-static_cast<long double>(sumValue) * scale / (10000.0L * amount));
    const long double rounded = std::round(-points * 10000.0L * amount / scale);
    // Converting a non-finite or too large value to int64_t is undefined, so the unrounded sum is
    // returned. The bound lies a little under the type's limit of about 9.22e18.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.0e18L)
        return sumValue;
    return static_cast<int64_t>(rounded);
}
} // namespace

CMyConfirmDealPage::CMyConfirmDealPage(CIdsObject* session, CurrentConfOperation kind,
                                       const CPositionNlf* positionBefore, const CChangePosNlf& change,
                                       WORK_DEAL_OPEARTION operation, QWidget* parent, deal_data::CDealData* request)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                  Qt::WindowCloseButtonHint),
      m_session(session), m_change(change), m_kind(kind), m_operation(operation), m_request(request)
{
    setObjectName(QStringLiteral("CMyConfirmDealPage"));
    dealing::InitFormResources();
    initWidgetData();
    // Amounts and sums are added as signed numbers, so the same lines serve a larger, smaller or
    // reversed position: 3 before and a change of -5 leave -2. With no position before, the deal
    // itself is the position.
    if (positionBefore) {
        m_positionAfter = *positionBefore;
        m_positionAfter.openRate = m_change.rate;
        m_positionAfter.amount += m_change.amount;
        m_positionAfter.sumValue += m_change.sumValue;
        const CInstrument* instrument = ListedInstrument(m_session, m_positionAfter.instrumentId);
        // Rounding comes after the addition, since it needs the final amount. An unlisted
        // instrument leaves the position's own digits to round by.
        m_positionAfter.sumValue = DealerRoundedSumValue(m_positionAfter.sumValue, m_positionAfter.amount,
                                                         instrument ? instrument->digits() : m_positionAfter.digits);
    } else {
        m_positionAfter = PositionOfChange(m_change);
    }
    setWindowIcon(QIcon(QStringLiteral(":/idqpict.png")));
    languageChange();
    ShowConfirmData();
    if (m_session)
        m_session->playSound(7);
    // The null ends the list for MovingUpWidget. The close button goes from y 325 to 272 and the
    // page height from 425 to 372; this must precede the size limits below, which freeze the
    // result.
    if (m_operation == WDO_OPEN) {
        m_positionBox->hide();
        QWidget* moved[] = {m_commission, m_report, m_closeButton, nullptr};
        MovingUpWidget(moved, OpenShift);
        resize(width(), height() - OpenShift);
    }
    setMinimumSize(size());
    setMaximumSize(size());
    // The refresh that follows the deal brings the dealer's own book: from
    // then on the page names the position as the dealer holds it.
    if (m_session)
        connect(m_session, &CIdsObject::RebindInstrument, this, &CMyConfirmDealPage::TakeDealerPosition);
}

void CMyConfirmDealPage::TakeDealerPosition()
{
    try {
        // If the list holds no live position in this instrument, the page shows this fresh one,
        // which keeps only the id and the digits. Otherwise the first live match replaces it
        // whole, including the sum computed in the constructor.
        CPositionNlf held;
        held.instrumentId = m_positionAfter.instrumentId;
        held.digits = m_positionAfter.digits;
        for (const CPositionNlf& position : m_session->getDataPos().live()) {
            if (position.isLive() && position.instrumentId == m_positionAfter.instrumentId) {
                held = position;
                break;
            }
        }
        m_positionAfter = held;
        ShowPosition();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmDealPage::TakeDealerPosition>"), 0);
    }
}

void CMyConfirmDealPage::ShowPosition()
{
    const CInstrument* instrument = ListedInstrument(m_session, m_positionAfter.instrumentId);
    // The label keeps its last text when the instrument is not listed.
    if (!instrument)
        return;
    QString text;
    m_position->setText(createOpertionStr(text, instrument, m_positionAfter, dealing::Text("EX0253", "Bought"),
                                          dealing::Text("EX0254", "Sold"), dealing::Text("EX0250", "vs."),
                                          dealing::Text("EX0251", "at the price")));
}

void CMyConfirmDealPage::MovingUpWidget(QWidget** widgets, int dy)
{
    // The array must end with a null pointer, as it carries no count; a null array moves nothing.
    // A positive dy moves widgets up.
    for (; widgets && *widgets; ++widgets)
        (*widgets)->move((*widgets)->x(), (*widgets)->y() - dy);
}

void CMyConfirmDealPage::initWidgetData()
{
    MakeWhite(this);
    const QColor black(0, 0, 0);
    m_title = MakeLabel(this, QRect(30, 25, 460, 40), 12, LeftCentred);
    m_deal = MakeLabel(this, QRect(30, 65, 460, 44), 10, Left, black);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_deal->setTextFormat(Qt::PlainText);
    m_requestPrice = MakeLabel(this, QRect(30, 85, 460, 44), 10, Left, black);
    m_payback = MakeLabel(this, QRect(30, 105, 460, 25), 10, Left, black);
    m_limitsBox = MakeBox(this, QRect(28, 130, 464, 84));
    m_limitsHeader = MakeLabel(m_limitsBox, QRect(12, 14, 460, 37), 10, Left);
    m_takeProfit = MakeLabel(m_limitsBox, QRect(12, 36, 460, 39), 10, Left, black);
    m_stopLoss = MakeLabel(m_limitsBox, QRect(12, 55, 460, 39), 10, Left, black);
    m_positionBox = MakeBox(this, QRect(28, 205, 464, 63));
    m_positionHeader = MakeLabel(m_positionBox, QRect(12, 14, 460, 37), 10, Left);
    m_position = MakeLabel(m_positionBox, QRect(12, 32, 460, 51), 10, Left, black);
    m_position->setTextFormat(Qt::PlainText);
    m_commission = MakeLabel(this, QRect(30, 265, 460, 30), 10, Left);
    m_commission->setTextFormat(Qt::PlainText);
    m_report = MakeReportLink(this, QRect(30, 285, 460, 40));
    connect(m_report, &QPushButton::released, this, &CMyConfirmDealPage::StartPrint);
    m_closeButton = MakeCloseButton(this, QRect(330, 325, 160, 52));
    // Sets texts on labels, the button and the link, so all of them must exist by now.
    languageChange();
    resize(535, 425);
    setAttribute(Qt::WA_WState_Polished);
}

void CMyConfirmDealPage::ShowConfirmData()
{
    const CInstrument* instrument = ListedInstrument(m_session, m_positionAfter.instrumentId);
    if (!instrument)
        return;
    QString text;
    // Built from the change alone, so this line names the deal's own amount and rate, while
    // ShowPosition names the whole position after it.
    const CPositionNlf deal = PositionOfChange(m_change);
    m_deal->setText(createOpertionStr(text, instrument, deal, dealing::Text("EX0248", "BUY"),
                                      dealing::Text("EX0249", "SELL"), dealing::Text("EX0250", "vs."),
                                      dealing::Text("EX0251", "at the price")));
    ShowPosition();
    if (m_request) {
        m_requestPrice->setText(RequestPriceText(*m_request, *instrument));
        m_requestPrice->show();
    } else {
        m_requestPrice->hide();
    }
    // The flag decides, not the level, so a level of 0 is not taken for an unset limit; the
    // stop-loss below works the same way.
    if (m_change.takeProfitFlag)
        m_takeProfit->setText(dealing::Text("EX0257", "Take-profit limited by") + QLatin1Char(' ') +
                              LevelText(m_change.takeProfit));
    else
        m_takeProfit->setText(dealing::Text("EX0256", "Take-profit not set"));
    if (m_change.stopLossFlag)
        m_stopLoss->setText(dealing::Text("EX0259", "Stop-loss limited by") + QLatin1Char(' ') +
                            LevelText(m_change.stopLoss));
    else
        m_stopLoss->setText(dealing::Text("EX0258", "Stop-loss limited by the account size"));

    const CUserInfoEx& user = m_session->userInfo();
    // The change selects which of the user's two rates applies. It is doubled for the three
    // operations whose commission line is shown: a rate of 2.5 is given as 5.
    double rate = m_change.commissionKind ? user.commission2 : user.commission;
    if (m_operation == WDO_INCREASE || m_operation == WDO_REVERSE || m_operation == WDO_OPEN)
        rate *= 2;
    const double payback = std::fabs(m_change.commissionPayback);
    bool commission = false;
    bool paid = false;
    // Opening or increasing shows the commission, closing or decreasing shows a non-zero payback,
    // and a reversal can show both. Other operations show neither.
    switch (m_operation) {
    case WDO_INCREASE:
    case WDO_OPEN:
        commission = true;
        break;
    case WDO_CLOSE:
    case WDO_DECREASE:
        paid = payback > 0;
        break;
    case WDO_REVERSE:
        commission = true;
        paid = payback > 0;
        break;
    default:
        break;
    }
    m_commission->setVisible(commission);
    m_payback->setVisible(paid);
    QString first;
    QString second;
    instrument->GetFullTwoName(first, second);
    // The string still holds the deal's text from above, so it is emptied before the commission
    // text is made in it.
    text.clear();
    CreateStrComission(text, dealing::Text("EX0260", "Commission for this trade is"),
                       dealing::Text("EX0261", "for every"), rate, 1000);
    m_commission->setText(text + QLatin1Char(' ') + first);
    m_payback->setText(dealing::Text("EX0450", "Commission payback") + QLatin1Char(' ') + MoneyText(payback));
}

void CMyConfirmDealPage::ReshowCaption()
{
    setWindowTitle(Caption(dealing::Text("EX0246", "Trade confirmation")));
}

void CMyConfirmDealPage::languageChange()
{
    // Renews the fixed texts only; the deal, limit and commission lines are written by
    // ShowConfirmData, and the position line by ShowPosition.
    ReshowCaption();
    m_title->setText(dealing::Text("EX0247", "Trade confirmed!"));
    m_positionHeader->setText(dealing::Text("EX0252", "Your updated position is:"));
    m_limitsHeader->setText(dealing::Text("EX0255", " "));
    m_closeButton->setText(dealing::Text("EX0263", "Close window"));
    m_report->setText(dealing::Text("EX0262", "Transactions report"));
}

void CMyConfirmDealPage::changeEvent(QEvent* event)
{
    // Qt does not support exceptions leaving an event handler, so they are caught and logged here.
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
        QDialog::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmDealPage::changeEvent>"), 0);
    }
}

void CMyConfirmDealPage::StartPrint()
{
    // accept ends the modal run, and is reached only if posting the request did not throw.
    try {
        PostReportRequest(m_session);
        accept();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmDealPage::StartPrint>"), 0);
    }
}
