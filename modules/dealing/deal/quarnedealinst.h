// The "Make a trade" dialog in instant execution: the main button shows the
// current price and sends the deal at once through the instant controller,
// within the price range the trader accepts (or at any price). The
// controller follows the dealer's answers; the dialog waits, takes the
// outcome and closes after an execution.
//
// A deal that went out is never sent again by the dialog: when the dealer
// connection comes back while it waits, the dialog gives up waiting and
// tells the trader to check the trading report.
#pragma once

#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/rangespin.h"
#include "modules/dealing/session/idsobject.h"

class CTevoFrameLabel;
class QMouseEvent;
class QPaintEvent;
class ExInstantClient;
class QRadioButton;

namespace gui {
class CFxButtonGroup;
}

class CMyQuarneDealInst : public BaseDeal
{
    Q_OBJECT
public:
    // The controller is not owned and may be shared with other dialogs.
    CMyQuarneDealInst(CIdsObject* session, const CPositionNlf* position, ExInstantClient* controller, QWidget* parent);
    ~CMyQuarneDealInst() override;

    void ShowDialog() override;
    void inicTimer() override {}
    void StartWaitUser(int) override {}
    void GetPrice() override;
    void SetStateDeal(DealState state) override;
    void hideWidget() override;
    void PrepareRtForDeal() override;
    void ShowHideLabelPosition() override;
    void ShowCommisionInfo(bool show, WORK_DEAL_OPEARTION kind) override;
    QString& getNameOpeartionButton(QString& name) override;
    void ResizeWidget() override;
    void languageChange() override;

    // The ranges take effect only while the dialog is hidden.
    void ChangeDealType(const market_ranges::CMarketRanges& ranges);
    void DisablePriceButton();
    QString GetOperationByItem() const;
    void SetMarketRangeGeometry(bool withPosition);
    void GetLimitDataInst(idsLimit& takeProfit, idsLimit& stopLoss) const;
    void GetLimitDataDigit(const CInstrument* instrument, idsLimit& takeProfit, idsLimit& stopLoss) const;
    void UpdateComissionText(WORK_DEAL_OPEARTION kind);

    ExInstantClient* controller() const { return m_controller; }
    gui::CFxButtonGroup* rangeBox() const { return m_rangeBox; }
    QRadioButton* rangeRadio() const { return m_rangeRadio; }
    CRangeSpin* rangeSpin() const { return m_rangeSpin; }
    QRadioButton* anyPriceRadio() const { return m_anyPrice; }
    CTevoFrameLabel* sentPriceLabel() const { return m_sentPrice; }

public slots:
    // The dealer connection is back while a deal waits: the deal is not sent
    // again; its outcome is for the trading report to tell.
    void ReInitDeal() override;
    void MyChangePosition(const CChangePosNlf&) override {}
    void MyPositionReject(int, const QString&, int) override {}
    void MyPositionReject(const CReject&) override {}
    void StartOperation() override;
    void TakePrice(const CPrice&) override {}
    void ChangeQuote(const CInstrument* instrument) override;
    void CancelOperation() override;
    void CloseSession(int reason) override;
    void DisconnectDlS() override;
    void ActivateSource(int index) override;
    void SelectSourceIntr(const QString& text) override;
    void setShowLimit(bool on) override;
    void PriceTypeChanged(bool unused);
    void TimeOut();
    void MyChangePositionClient(const CChangePosNlf& change);
    void MyPositionRejectClient(const CReject& reject);

private slots:
    void RequoteDialog();

private:
    void connectController(bool on);
    bool hasPositionOnWorkInstrument() const;
    // The main button shows the current price and is enabled; false (and
    // the button untouched) when there is no price.
    bool ShowCurrentPrice();

    gui::CFxButtonGroup* m_rangeBox = nullptr;
    QRadioButton* m_rangeRadio = nullptr;
    CRangeSpin* m_rangeSpin = nullptr;
    QRadioButton* m_anyPrice = nullptr;
    CTevoFrameLabel* m_sentPrice = nullptr;
    ExInstantClient* m_controller;
    bool m_controllerConnected = false;
};

// A yellow notice with a link after its text; a press on the link emits
// released(). No dialog shows one yet.
class CMyYellowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CMyYellowWidget(QWidget* parent);
    void SetTexts(const QString& message, const QString& link);
    const QString& message() const { return m_message; }
    const QString& linkText() const { return m_link; }
    // Where the link was last drawn; empty (x2 below x1) before that.
    QRect linkRect() const { return QRect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2)); }

signals:
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool onLink(int x) const { return m_x2 >= m_x1 && x >= m_x1 && x <= m_x2 + 1; }

    QString m_message;
    QString m_link;
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = -1;
    int m_y2 = 0;
};
