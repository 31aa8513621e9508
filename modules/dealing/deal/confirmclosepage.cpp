/*
 * Builds and fills the page shown once a close is confirmed. The constructor does nearly all the
 * work in a fixed order: it creates the widgets, derives the position from the change, freezes the
 * size, then has ShowConfirmData write the deal, result and payback and play the matching sound.
 * The change and the request are not read again after that. Two things can still happen: a
 * language switch renews the fixed texts, and the report link posts its request and closes the
 * page.
 */
#include "modules/dealing/deal/confirmclosepage.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

using namespace dealing::pages;

namespace {
// Equal minimum and maximum sizes stop the user from resizing. The current size is taken, so
// initWidgetData must have resized the dialog first.
void fixSize(QDialog* dialog)
{
    dialog->setMinimumSize(dialog->size());
    dialog->setMaximumSize(dialog->size());
}

// The size asked for, grown to what the widgets need.
void resizeAtLeast(QDialog* dialog, int width, int height)
{
    // expandedTo takes the larger value for each side: a hint of 500 by 200 turns a request for
    // 480 by 245 into 500 by 245. A dialog without a layout has an invalid hint of -1 by -1, which
    // leaves the request unchanged.
    dialog->resize(QSize(width, height).expandedTo(dialog->minimumSizeHint()));
}
} // namespace

CMyConfirmClosePage::CMyConfirmClosePage(CIdsObject* session, const CChangePosNlf& change, QWidget* parent,
                                         deal_data::CDealData* request)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                  Qt::WindowCloseButtonHint),
      m_session(session), m_change(change), m_result(float(change.result)), m_request(request)
{
    setObjectName(QStringLiteral("CMyConfirmClosePage"));
    dealing::InitFormResources();
    initWidgetData();
    // ShowConfirmData finds the instrument by this position's id, so the position must be set
    // before that call.
    m_position = PositionOfChange(m_change);
    fixSize(this);
    setWindowIcon(QIcon(QStringLiteral(":/qf_deal1.png")));
    // Hidden from the start because ShowConfirmData returns early when the instrument is not
    // listed; these labels then stay out of sight.
    m_resultValue->hide();
    m_paybackCaption->hide();
    m_paybackValue->hide();
    if (m_session)
        SetTextColor(m_paybackValue, m_session->GetColorProfitLoss(true));
    languageChange();
    ShowConfirmData();
}

void CMyConfirmClosePage::initWidgetData()
{
    MakeWhite(this);
    const QColor black(0, 0, 0);
    m_title = MakeLabel(this, QRect(20, 15, 440, 20), 12, LeftCentred);
    m_closed = MakeLabel(this, QRect(20, 45, 440, 24), 10, Left, black);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_closed->setTextFormat(Qt::PlainText);
    m_requestPrice = MakeLabel(this, QRect(20, 65, 460, 44), 10, Left, black);
    m_resultBox = MakeBox(this, QRect(18, 95, 444, 35));
    m_resultCaption = MakeLabel(m_resultBox, QRect(2, 14, 260, 23), 11, Left, QColor(), true);
    m_resultValue = MakeLabel(m_resultBox, QRect(270, 14, 156, 23), 11, Left, black, true);
    m_paybackCaption = MakeLabel(this, QRect(20, 132, 440, 23), 11, Left, QColor(), true);
    m_paybackValue = MakeLabel(this, QRect(270, 132, 156, 23), 11, Left, black, true);
    m_report = MakeReportLink(this, QRect(20, 160, 440, 16));
    connect(m_report, &QPushButton::released, this, &CMyConfirmClosePage::StartPrint);
    m_closeButton = MakeCloseButton(this, QRect(320, 195, 140, 32));
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    // Writes to the title, the close button and the report link, so it must follow their creation.
    // Though virtual, it runs this class's version while the constructor is active.
    languageChange();
    resizeAtLeast(this, 480, 245);
    setAttribute(Qt::WA_WState_Polished);
}

void CMyConfirmClosePage::ShowConfirmData()
{
    const CInstrument* instrument = ListedInstrument(m_session, m_position.instrumentId);
    if (!instrument)
        return;
    QString text;
    m_closed->setText(createOpertionStr(text, instrument, m_position, dealing::Text("EX0266", "Bought"),
                                        dealing::Text("EX0267", "Sold"), dealing::Text("EX0268", "vs."),
                                        dealing::Text("EX0269", "at the price")));
    if (m_request) {
        m_requestPrice->setText(RequestPriceText(*m_request, *instrument));
        m_requestPrice->show();
    } else {
        m_requestPrice->hide();
    }
    if (!m_change.longForm) {
        // Only 180 and 191 carry the close's result: a 148 or 178 answer
        // does not, and a figure the dealer never gave must not read as a
        // loss of 0. The line is left out (the report holds what was
        // booked), and the page sounds as a plain confirmation, not as a loss.
        m_resultCaption->clear();
        m_resultValue->clear();
        m_resultValue->hide();
        m_resultBox->hide();
        m_session->playSound(7);
    } else {
        QString money;
        GetDecimalValueMoney(money, double(m_result), 2, dealing::moneyPosition(), dealing::glDollar());
        // Only a result above 0 gets the plus sign, the profit colour and sound 5. Both 0 and
        // -12.5 take the other branch, with sound 6 and the loss colour.
        if (m_result > 0) {
            m_resultCaption->setText(dealing::Text("EX0270", "Profit"));
            m_resultValue->setText(QLatin1Char('+') + money);
            m_session->playSound(5);
            SetTextColor(m_resultValue, m_session->GetColorProfitLoss(true));
        } else {
            m_resultCaption->setText(dealing::Text("EX0271", "Loss"));
            m_resultValue->setText(money);
            m_session->playSound(6);
            SetTextColor(m_resultValue, m_session->GetColorProfitLoss(false));
        }
        setPosResQuote();
        m_resultValue->show();
    }
    // The sign is dropped, so a payback of -3 and one of 3 read the same; 0 hides the line.
    const double payback = std::fabs(m_change.commissionPayback);
    if (payback > 0) {
        m_paybackCaption->setText(dealing::Text("EX0272", "Commission payback"));
        m_paybackValue->setText(QLatin1Char('+') + MoneyText(payback));
        SetTextColor(m_paybackValue, m_session->GetColorProfitLoss(true));
        // The payback caption has its text only now and may be the wider one, so the columns are
        // measured again.
        setPosResQuote();
        m_paybackCaption->show();
        m_paybackValue->show();
    } else {
        m_paybackCaption->hide();
        m_paybackValue->hide();
    }
}

void CMyConfirmClosePage::setPosResQuote()
{
    // The wider caption sets both columns. Text widths of 60 and 150 give 65 and 155, so a is 155
    // and the values start at 185 and 205. The result labels use the box's coordinates and the box
    // starts at 18, which puts the two values at 203 and 205 on the page.
    const int result = QFontMetrics(m_resultCaption->font()).horizontalAdvance(m_resultCaption->text()) + 5;
    const int payback = QFontMetrics(m_paybackCaption->font()).horizontalAdvance(m_paybackCaption->text()) + 5;
    const int a = std::max(result, payback);
    m_resultCaption->setGeometry(2, 14, a, 23);
    m_resultValue->setGeometry(a + 30, 14, 156, 23);
    m_paybackCaption->setGeometry(20, 130, a, 23);
    m_paybackValue->setGeometry(a + 50, 130, 156, 23);
}

void CMyConfirmClosePage::ReshowCaption()
{
    setWindowTitle(Caption(dealing::Text("EX0264", "Position is closed")));
}

void CMyConfirmClosePage::languageChange()
{
    // ShowConfirmData is not run again from here: it would replay its sound.
    ReshowCaption();
    m_title->setText(dealing::Text("EX0265", "Position is closed"));
    m_closeButton->setText(dealing::Text("EX0274", "Close window"));
    m_report->setText(dealing::Text("EX0273", "Transactions report"));
}

void CMyConfirmClosePage::changeEvent(QEvent* event)
{
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
        QDialog::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmClosePage::changeEvent>"), 0);
    }
}

void CMyConfirmClosePage::StartPrint()
{
    // The page closes only after the request is posted; if posting throws, the error is logged and
    // the page stays open.
    try {
        PostReportRequest(m_session);
        accept();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmClosePage::StartPrint>"), 0);
    }
}
