// The dialog that offers the dealer's new price after an instant deal was
// requoted: what the deal does to the open position at that price, the
// commission it pays back or costs, and the offer until its validity runs
// out. Accepting sends the same request again at the new price; cancelling
// goes through the instant controller, which owns the dialog.
#pragma once

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/breakwhait.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/workdeal.h"
#include "modules/dealing/session/idsobject.h"

#include <QDialog>

class CTevoFrame;
class CTevoFrameLabel;
class CWaitElement;
class QCloseEvent;
class QLabel;
class QTimer;
class TextBrowserNoSelection;

namespace gui {
class RequoteDialog : public QDialog
{
    Q_OBJECT
public:
    enum WindowState : int32_t {
        WS_OFFER = 0, // the new price can be accepted
        WS_SENT = 1, // accepted; the deal is on its way at the new price
        WS_EXPIRED = 2, // the offer ran out; only Cancel is left
        WS_CANCELLING = 3, // a cancel of the request went out
        WS_DISCONNECTED = 4, // the connection dropped while the deal ran
    };

    // The controller's CloseRequoteDlg() slot is what Cancel reaches; the
    // dialog does not show itself.
    RequoteDialog(QWidget* parent, CIdsObject* session, const deal_data::CDealData& deal,
                  const requote::CRequoteData& requote, bool requoteFlag, QObject* controller);
    ~RequoteDialog() override;

    // A further requote of the same request: a new price and a fresh validity.
    void UpdateParams(const deal_data::CDealData& deal, const requote::CRequoteData& requote, bool requoteFlag);
    void SetState(WindowState state);
    void SetCancelOperation();
    // A text that arrived after the offer expired, shown at the bottom.
    void SetTimeOut(const QString& text);

    WindowState state() const { return m_state; }
    const deal_data::CDealData& deal() const { return m_deal; }
    const requote::CRequoteData& requote() const { return m_requote; }
    bool requoteFlag() const { return m_requoteFlag; }
    bool priceTimerActive() const;
    bool delayTimerActive() const;
    CTevoFrame* acceptButton() const { return m_accept; }
    CTevoFrame* cancelButton() const { return m_cancel; }
    CTevoFrameLabel* priceLabel() const { return m_priceLabel; }
    QLabel* waitLabel() const { return m_waitLabel; }
    QLabel* plCaption() const { return m_plCaption; }
    QLabel* plValue() const { return m_plValue; }
    TextBrowserNoSelection* commissionCaption() const { return m_commissionCaption; }
    QLabel* commissionValue() const { return m_commissionValue; }
    TextBrowserNoSelection* rulesText() const { return m_rulesText; }
    QLabel* bottomCommission() const { return m_bottomCommission; }
    TextBrowserNoSelection* modeHint() const { return m_modeHint; }
    QLabel* timeOutIcon() const { return m_icon; }
    QLabel* timeOutText() const { return m_timeOutText; }

public slots:
    void StartOperation();
    void TimeOut(const QString& text, int nCode);
    void TimeOutPrice();
    void OnEscape();
    void CancelDelayTimeout();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controller ends the request as the Cancel button does.
    void tellControllerClosed();
    void UpdateWindowByState();
    void StartDelay();
    void StopDelay();
    void SetLabelsOperation();
    void SetButtonPrice(int rate);
    void SetSizeForComission();
    void ShowPL(float& out);
    bool CalcRetComission(QString& out, float pl, WORK_DEAL_OPEARTION kind);
    QString GetComissionText() const;
    void UpdateCommisionTextAndHint();
    void AddLink(QString& text) const;
    void AddLinkRuleLevels(QString& text) const;
    void ShowBottomComission();
    QString GetWindowTitle() const;
    QString getOperationType() const;
    QString getNameOperationButton() const;
    const CPositionNlf* livePosition() const;
    bool hasPayback() const;

    break_whait::CBreakWhaitDeal m_cancelWait;
    work_deal::CWorkDealInstant m_sender;
    requote::CRequoteData m_requote;
    deal_data::CDealData m_deal;
    CIdsObject* m_session;
    WindowState m_state = WS_OFFER;
    QTimer* m_priceTimer = nullptr;
    QWidget* m_parentWidget;
    CWaitElement* m_wait = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_plCaption = nullptr;
    QLabel* m_plValue = nullptr;
    TextBrowserNoSelection* m_commissionCaption = nullptr;
    QLabel* m_commissionValue = nullptr;
    TextBrowserNoSelection* m_rulesText = nullptr;
    CTevoFrameLabel* m_priceLabel = nullptr;
    QLabel* m_waitLabel = nullptr;
    CTevoFrame* m_accept = nullptr;
    CTevoFrame* m_cancel = nullptr;
    QLabel* m_bottomCommission = nullptr;
    TextBrowserNoSelection* m_modeHint = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_timeOutText = nullptr;
    bool m_requoteFlag;
    QObject* m_controller;
    QTimer* m_delayTimer = nullptr;
};
} // namespace gui
