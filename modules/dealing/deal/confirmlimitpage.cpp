/*
 * Shows the trader which take-profit and stop-loss levels apply after a change. The constructor
 * creates the widgets, settles which position record to describe, freezes the size, and then fills
 * in the texts and the data rows. A later language change arrives through changeEvent and renews
 * the caption, title, button and link, while the data rows keep the wording they were built with.
 * The report link queues its request and closes the page as accepted.
 */
#include "modules/dealing/deal/confirmlimitpage.h"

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

using namespace dealing::pages;

namespace {
// Equal minimum and maximum sizes stop the user from resizing the page, so this must run after the
// final size has been set.
void fixSize(QDialog* dialog)
{
    dialog->setMinimumSize(dialog->size());
    dialog->setMaximumSize(dialog->size());
}

// The size asked for, grown to what the widgets need.
void resizeAtLeast(QDialog* dialog, int width, int height)
{
    // Width and height are compared separately: 480 by 240 asked for against a hint of 500 by 200
    // gives 500 by 240.
    dialog->resize(QSize(width, height).expandedTo(dialog->minimumSizeHint()));
}
} // namespace

// A null session is allowed: the page then plays no sound, finds no instrument for its data rows,
// and its report link only closes it.
CMyConfirmLimitPage::CMyConfirmLimitPage(CIdsObject* session, const CPositionNlf* position, const CChangePosNlf& change,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session), m_change(change)
{
    setObjectName(QStringLiteral("CMyConfirmLimitPage"));
    dealing::InitFormResources();
    // Must come before languageChange and ShowConfirmData, which write through the label pointers
    // created here.
    initWidgetData();
    if (position) {
        // The record is copied, so the page does not depend on the caller's pointer afterwards.
        // Only its open rate is replaced, by the rate that came with the change.
        m_position = *position;
        m_position.openRate = m_change.rate;
    } else {
        m_position = PositionOfChange(m_change);
    }
    fixSize(this);
    setWindowIcon(QIcon(QStringLiteral(":/qf_limit1.png")));
    // A virtual call made during construction reaches this class's own version, even if a subclass
    // overrides it.
    languageChange();
    ShowConfirmData();
    if (m_session)
        m_session->playSound(7);
}

void CMyConfirmLimitPage::initWidgetData()
{
    MakeWhite(this);
    m_title = MakeLabel(this, QRect(20, 15, 440, 20), 12, LeftCentred);
    m_positionLabel = MakeLabel(this, QRect(20, 45, 440, 24), 10, Left);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_positionLabel->setTextFormat(Qt::PlainText);
    m_limitsBox = MakeBox(this, QRect(18, 75, 444, 64));
    // Both rows are children of the box and use its coordinates: y 26 here lies at y 101 of the
    // page, because the box starts at 75.
    m_takeProfit = MakeLabel(m_limitsBox, QRect(2, 26, 440, 19), 10, Left);
    m_stopLoss = MakeLabel(m_limitsBox, QRect(2, 46, 440, 19), 10, Left);
    m_report = MakeReportLink(this, QRect(20, 156, 440, 16));
    connect(m_report, &QPushButton::released, this, &CMyConfirmLimitPage::StartPrint);
    m_closeButton = MakeCloseButton(this, QRect(320, 190, 140, 32));
    languageChange();
    resizeAtLeast(this, 480, 240);
    setAttribute(Qt::WA_WState_Polished);
}

void CMyConfirmLimitPage::ShowConfirmData()
{
    const CInstrument* instrument = ListedInstrument(m_session, m_position.instrumentId);
    // With no listed instrument the position and limit rows stay empty, while the title, link and
    // close button still work.
    if (!instrument)
        return;
    QString text;
    m_positionLabel->setText(createOpertionStr(text, instrument, m_position, dealing::Text("EX0277", "Bought"),
                                               dealing::Text("EX0278", "Sold"), dealing::Text("EX0279", "vs."),
                                               dealing::Text("EX0280", "at the price")));
    // A limit taken off reads as the deal's own confirmation reads it, in
    // the same words in every language: the trader sees one state, never a
    // bare name that looks like a lost value.
    if (m_change.takeProfitFlag)
        m_takeProfit->setText(dealing::Text("EX0283", "Take-profit") + QLatin1Char(' ') +
                              LevelText(m_change.takeProfit));
    else
        m_takeProfit->setText(dealing::Text("EX0256", "Take-profit not set"));
    if (m_change.stopLossFlag)
        m_stopLoss->setText(dealing::Text("EX0285", "Stop-loss") + QLatin1Char(' ') + LevelText(m_change.stopLoss));
    else
        m_stopLoss->setText(dealing::Text("EX0258", "Stop-loss limited by the account size"));
}

void CMyConfirmLimitPage::ReshowCaption()
{
    // The caption is built again from the plain title on each call, so it follows the language and
    // the host's mode at that moment.
    setWindowTitle(Caption(dealing::Text("EX0275", "Orders have been updated")));
}

// Uses the title, close button and report link without null checks, so all three must exist before
// the first call.
void CMyConfirmLimitPage::languageChange()
{
    ReshowCaption();
    m_title->setText(dealing::Text("EX0276", "Orders have been updated!"));
    m_closeButton->setText(dealing::Text("EX0287", "Close window"));
    m_report->setText(dealing::Text("EX0286", "Transactions Report"));
}

void CMyConfirmLimitPage::changeEvent(QEvent* event)
{
    // Qt does not support exceptions passing through its event delivery, so whatever is thrown
    // here ends in the log.
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
        // The base class gets the event in both cases, since QDialog and QWidget react to other
        // kinds of change themselves.
        QDialog::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmLimitPage::changeEvent>"), 0);
    }
}

void CMyConfirmLimitPage::StartPrint()
{
    try {
        // The request is only queued here, so accept runs before the receiver handles it.
        PostReportRequest(m_session);
        accept();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyConfirmLimitPage::StartPrint>"), 0);
    }
}
