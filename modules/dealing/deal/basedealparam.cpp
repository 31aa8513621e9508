/*
 * Sorts a deal by what it does to the live position in its instrument, looks up the program's main
 * window, and gives deal dialogs their shared behaviour. One state value rules the dialog: Escape
 * and the close button end it in DS_IDLE and do nothing otherwise. The first show places the
 * window and later ones leave it where it is. The awaited-answer note is a label made on first
 * need, and its being hidden or not is also the flag that answerAwaited reads.
 */
#include "modules/dealing/deal/basedealparam.h"

#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

#include "modkit/records/coremessages.h"
#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QShortcut>

#include <cfloat>
#include <cmath>

const QPoint idsDialogStartPosition(0, 0);

int getTypeWorkOperation(const CIdsObject* session, const CInstrument* instrument, float lot)
{
    if (!session || !instrument)
        return WDO_NONE;
    const CPositionNlf* position = nullptr;
    for (const CPositionNlf& p : session->getDataPos().live()) {
        if (p.isLive() && p.instrumentId == instrument->id()) {
            position = &p;
            break;
        }
    }
    if (!position)
        return WDO_OPEN;
    // The stored amount becomes lots: 250000 / 10000 = 25.0, and / 100 = 0.25 lots. Both sides are
    // rounded to three decimals so that they can be compared.
    const float held = float(roundFloat(roundFloat(double(position->amount) / 10000.0, 1) / 100.0, 3));
    const float deal = float(roundFloat(double(lot), 3));
    if ((held > 0 && deal > 0) || (held < 0 && deal < 0))
        return WDO_INCREASE;
    const float a = std::fabs(deal);
    const float b = std::fabs(held);
    // With +0.25 lots held, a deal of -0.25 closes, -0.10 decreases and -0.40 reverses. The
    // relative tolerance keeps float noise from turning a close into one of the other two.
    if (a == b || std::fabs(b - a) <= std::max(a, b) * FLT_EPSILON)
        return WDO_CLOSE;
    return b > a ? WDO_DECREASE : WDO_REVERSE;
}

namespace dealing {
QWidget* MainWindowWidget()
{
    IDealingHost* host = Host();
    if (!host || !host->MainWindowInterface() || !host->SendCallback())
        return nullptr;
    intptr_t window = 0;
    // The callback writes the handle through the address it is given; window starts at 0, so a
    // callback that writes nothing yields null.
    host->SendCallback()(host->MainWindowInterface(), MWI_GET_MAINWINDOW_HANDLE, reinterpret_cast<FX_WPARAM>(&window),
                         0);
    auto* widget = reinterpret_cast<QWidget*>(window);
    // The handle is compared by address with Qt's own list before anyone uses it as a widget.
    if (!widget || !QApplication::allWidgets().contains(widget))
        return nullptr;
    return widget;
}
} // namespace dealing

BaseDealParam::BaseDealParam(CIdsObject* session, const CPositionNlf*, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session)
{
    // Qt 5 adds the dialog's own hints to these; only the two stay.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The shortcut takes the key before QDialog's own Escape handling, which would reject without
    // looking at the deal state.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &BaseDealParam::OnEscape);
}

void BaseDealParam::ShowDialog()
{
    if (m_firstShow) {
        m_firstShow = false;
        if (!MoveWidgetToAnotherCenter(this, dealing::MainWindowWidget(), idsDialogStartPosition))
            move(idsDialogStartPosition);
    }
    show();
}

void BaseDealParam::OnEscape()
{
    try {
        if (m_dealState == DS_IDLE)
            reject();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDealParam::OnEscape>"), 0);
    }
}

void BaseDealParam::closeEvent(QCloseEvent* event)
{
    try {
        if (m_dealState != DS_IDLE) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDealParam::closeEvent>"), 0);
    }
}

void BaseDealParam::ShowAnswerAwaited(bool on)
{
    if (!on) {
        if (m_awaitNote)
            m_awaitNote->hide();
        return;
    }
    if (!m_awaitNote) {
        m_awaitNote = new QLabel(this);
        m_awaitNote->setWordWrap(true);
        m_awaitNote->setAutoFillBackground(true);
        QPalette palette = m_awaitNote->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        m_awaitNote->setPalette(palette);
    }
    m_awaitNote->setText(dealing::Text("EX0392W",
                                       "The connection with the server was lost or the trade was asked to be "
                                       "cancelled while it was processed. Waiting for the dealer's answer."));
    // Over whatever note the layout has at the bottom: this one matters more.
    m_awaitNote->setGeometry(10, height() - 36, width() - 20, 32);
    m_awaitNote->raise();
    m_awaitNote->show();
}

bool BaseDealParam::answerAwaited() const
{
    // isHidden tells whether the note itself was hidden, so the answer stays true while the whole
    // dialog is out of sight.
    return m_awaitNote && !m_awaitNote->isHidden();
}
