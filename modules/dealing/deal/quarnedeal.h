// The deal dialog of request-quote mode: the main button asks the dealer
// for a price, the offer flashes on the button, a second press deals at that
// price; the confirmation opens its page and closes the dialog. The offer
// shows the seconds left to take it and is withdrawn when they are up, a
// little before the dealer's own count ends; it also ends by confirmation,
// cancel, reject, lost connection, end of session or hiding the dialog.
#pragma once

#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/workdeal.h"

class COfferClock;
class QLabel;
class QTimer;

class CMyQuarneDeal : public BaseDeal
{
    Q_OBJECT
public:
    CMyQuarneDeal(CIdsObject* session, const CPositionNlf* position, QWidget* parent);

    void languageChange() override;
    void ShowDialog() override;
    void inicTimer() override;
    void StartWaitUser(int seconds) override;
    void GetPrice() override;
    void SetStateDeal(DealState state) override;
    void hideWidget() override;
    void ShowHideLabelPosition() override;
    void SetCommentOperation() override;
    void ShowCommisionInfo(bool show, WORK_DEAL_OPEARTION kind) override;

    // Sends the deal at the offered price.
    void BuyOperation();

    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* expiredNote() const { return m_expiredNote; }
    QLabel* noteIcon() const { return m_noteIcon; }
    const COfferClock* offerClock() const { return m_offerClock; }

public slots:
    void StartOperation() override;
    void MyChangePosition(const CChangePosNlf& change) override;
    void MyPositionReject(int nCode, const QString& qsErrStr, int nSubCode) override;
    // Instant-execution rejects do not concern this dialog.
    void MyPositionReject(const CReject&) override {}
    void TakePrice(const CPrice& price) override;
    void ChangeQuote(const CInstrument* instrument) override;
    void CancelOperation() override;
    void CloseSession(int reason) override;
    void DisconnectDlS() override;
    void setShowLimit(bool on) override;

protected:
    void followPositionList() override;

private:
    void showOfferTerms();
    // The operation's kind against the open position, with the current inputs.
    int currentKind() const;
    void setRejectConnected(bool on);
    void showTimeLeft(int seconds);
    void placeStatusLabel();
    // The offer's time is up: it is withdrawn as an expired one.
    void offerRanOut();
    // The main button where the offer stood takes clicks again.
    void offerPlaceReleased();
    bool offerPlaceHeld() const;
    // The dealer answered neither the deal nor its cancel in time.
    void cancelWaitRanOut();

    work_deal::CWorkDeal m_sender;
    QTimer* m_cancelWait = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_expiredNote = nullptr;
    QLabel* m_noteIcon = nullptr;
    bool m_rejectConnected = false;
    COfferClock* m_offerClock = nullptr;
    // The note under the button in the trader's language, kept so that a
    // quote's update need not fetch it.
    QString m_chargedText;
};
