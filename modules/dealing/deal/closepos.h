// The close dialog of request-quote mode: the first click asks the dealer
// for a price for the whole position, the offer flashes on the operation
// button with the result it would fix, a second click closes at that price,
// and the dealer's confirmation brings the close confirmation page. The
// offer shows the seconds left to take it and is withdrawn when they are up,
// a little before the dealer's own count ends.
#pragma once

#include "modules/dealing/deal/baseclosedeal.h"

class COfferClock;
class QLabel;
class QTimer;

class MyClosePos : public BaseCloseDeal
{
    Q_OBJECT
public:
    MyClosePos(CIdsObject* session, const CPositionNlf* position, QWidget* parent);

    void ShowDialog() override;
    void SetStateDeal(DealState state) override;
    void StartWaitUser(int seconds) override;
    void inicTimer() override;
    bool GetPrice() override;
    void hideWidget() override;
    void languageChange() override;

    // Sends the close at the offered price.
    void BuySellOperation();

    QLabel* rejectText() const { return m_rejectText; }
    QLabel* rejectPicture() const { return m_rejectPicture; }
    QLabel* statusLabel() const { return m_status; }
    const CPrice& offeredPrice() const { return m_offeredPrice; }
    const COfferClock* offerClock() const { return m_offerClock; }

public slots:
    void DisconnectDlS() override;
    void ChangeQuote(const CInstrument* instrument) override;
    void StartOperation() override;
    void CancelOperation() override;
    void CloseSession(int reason) override;
    void MyPositionReject(int nCode, const QString& qsErrStr, int nSubCode) override;
    void MyChangePosition(CChangePosNlf sChangePos) override;
    void TakePrice(CPrice sPrice) override;

protected:
    void PositionFollowed(const CPositionNlf* now) override;
    void ShowLiveControls(bool live) override;

private:
    // The price asked or offered is for another position than the list's:
    // it is withdrawn, and the dealer told, before anything is sent.
    void withdrawPrice();
    void hideReject();
    void showTimeLeft(int seconds);
    // The offer's time is up: it is withdrawn as an expired one.
    void offerRanOut();
    // The operation button where the offer stood takes clicks again.
    void offerPlaceReleased();
    bool offerPlaceHeld() const;
    // While a price is awaited for a pair whose feed is lost, the line
    // under the button says why; it goes with the next quote.
    void showWaitReason();
    // The dealer answered neither the close nor its cancel in time.
    void cancelWaitRanOut();

    QLabel* m_rejectText = nullptr;
    QLabel* m_rejectPicture = nullptr;
    QLabel* m_status = nullptr;
    COfferClock* m_offerClock = nullptr;
    QTimer* m_cancelWait = nullptr;
    bool m_waitReasonShown = false;
};
