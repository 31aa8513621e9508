// The close dialog of instant execution: the operation button shows the
// current price of the position's instrument, one click closes the whole
// position at that price within the accepted range (or at any price)
// through the dealing widget's instant controller, which follows the
// dealer's execution, requotes and refusals and shows their outcome.
#pragma once

#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/rangespin.h"
#include "modules/dealing/deal/reject.h"

class CTevoFrameLabel;
class ExInstantClient;
class QRadioButton;
namespace gui {
class CFxButtonGroup;
}
namespace market_ranges {
class CMarketRanges;
}

class QuarneCloseInst : public BaseCloseDeal
{
    Q_OBJECT
public:
    // The controller is the dealing widget's; not owned.
    QuarneCloseInst(CIdsObject* session, const CPositionNlf* position, ExInstantClient* controller, QWidget* parent);

    void ShowDialog() override;
    void SetStateDeal(DealState state) override;
    void StartWaitUser(int seconds) override;
    void inicTimer() override;
    // False, with the dialog left idle, when the controller took no request.
    bool GetPrice() override;
    void hideWidget() override;
    void getNameOpeartionButton(QString& name) override;

    // The range controls follow the session's deal-type record, also while
    // the dialog is open.
    void ChangeDealType(const market_ranges::CMarketRanges& ranges);
    void DisablePriceButton();
    void SetMarketRangeGeometry();
    // Prices the operation button from the instrument's last quote.
    void PrepareRtForDeal();

    ExInstantClient* controller() const { return m_controller; }
    gui::CFxButtonGroup* rangeBox() const { return m_rangeBox; }
    QRadioButton* rangeRadio() const { return m_rangeRadio; }
    CRangeSpin* rangeSpin() const { return m_rangeSpin; }
    QRadioButton* anyPriceRadio() const { return m_anyPrice; }
    CTevoFrameLabel* sentPriceLabel() const { return m_sentPrice; }

public slots:
    void DisconnectDlS() override;
    void ChangeQuote(const CInstrument* instrument) override;
    void StartOperation() override;
    void CancelOperation() override;
    void CloseSession(int reason) override;
    void MyPositionReject(int code, const QString& text, int requestType) override;
    void MyPositionRejectClient(CReject reject);
    void MyChangePosition(CChangePosNlf change) override;
    void MyChangePositionClient(CChangePosNlf change);
    void TakePrice(CPrice price) override;
    void PriceTypeChanged(bool checked = false);
    void TimeOut();

private slots:
    void RequoteDialog();

protected:
    bool RequestAgainOnReconnect() const override { return false; }
    // The instant request is out from the press until its answer.
    bool CloseOut() const override { return m_dealState != DS_IDLE; }
    void PositionFollowed(const CPositionNlf* now) override;
    void ShowLiveControls(bool live) override;

private:
    void connectController(bool on);

    ExInstantClient* m_controller;
    gui::CFxButtonGroup* m_rangeBox = nullptr;
    QRadioButton* m_rangeRadio = nullptr;
    CRangeSpin* m_rangeSpin = nullptr;
    QRadioButton* m_anyPrice = nullptr;
    CTevoFrameLabel* m_sentPrice = nullptr;
    bool m_controllerConnected = false;
};
