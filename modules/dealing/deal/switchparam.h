// The small modal dialog that asks the dealer for another execution mode or
// price range and waits for the answer. However it ends, it tells the
// dealing window through a posted event, which the window handles once the
// dialog's own loop has returned.
#pragma once

#include "modules/dealing/deal/reject.h"
#include "modules/dealing/model/userinfo.h"

#include <QDialog>
#include <QEvent>
#include <QString>

class CIdsObject;
class CWaitElement;
class QLabel;
class QTimer;

namespace events {
enum SwitchType {
    Switched = 60616,
    SwitchFailed = 60617,
    SwitchRefused = 60618,
    SwitchEnded = 60619,
    SwitchDealType = 60620
};

// The two texts of the message box the dealing window shows for it.
class SwitchedEvent : public QEvent
{
public:
    SwitchedEvent(int type, const QString& caption, const QString& message)
        : QEvent(QEvent::Type(type)), caption(caption), message(message)
    {
    }
    QString caption;
    QString message;
};
} // namespace events

namespace switc_param {

class CSwitchparam : public QDialog
{
    Q_OBJECT
public:
    CSwitchparam(CIdsObject* session, const market_ranges::CMarketRanges& current,
                 const market_ranges::CMarketRanges& requested, QWidget* parent);
    ~CSwitchparam() override;

    void StartChange();

    QLabel* textLabel() const { return m_text; }
    QLabel* animationLabel() const { return m_animation; }
    QTimer* timeoutTimer() const { return m_timer; }
    const market_ranges::CMarketRanges& requestedRanges() const { return m_requested; }

public slots:
    void ChangedTypeDeal(const market_ranges::CMarketRanges& ranges);
    void MyPositionReject(const CReject& reject);
    void closeTimer();
    void WndStopSession(int reason);
    void DisconnectDlS();
    void OnEscape();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Stops the wait, posts the ending's event and closes the dialog.
    void finish(QEvent* event);

    CIdsObject* m_session;
    market_ranges::CMarketRanges m_current;
    market_ranges::CMarketRanges m_requested;
    CWaitElement* m_wait;
    QLabel* m_text;
    QLabel* m_animation;
    QTimer* m_timer;
    QWidget* m_receiver;
    // One ending only, whatever the ending itself sets off.
    bool m_ended = false;
};

} // namespace switc_param
