// What the two close dialogs share (request-quote and instant execution):
// the position chosen, what closing it yields now, the commission that a
// close pays back, the operation and Cancel buttons, the wait animation, the
// delay that holds Cancel back after a request, the reaction to the
// session's reconnects, stops and not-working-time notices, the place in the
// workspace, the skin and the caption. How a price or the close itself is
// asked for and how the server's answers are taken is the subclass's part.
#pragma once

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/prices.h"
#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QString>

#include <vector>

class CInstrument;
class CTevoFrame;
class CXMLWorkData;
class QLabel;
class QPushButton;
class QTimer;
class TextBrowserNoSelection;

class BaseCloseDeal : public BaseDealParam
{
    Q_OBJECT
public:
    BaseCloseDeal(CIdsObject* session, const CPositionNlf* position, QWidget* parent);
    ~BaseCloseDeal() override;

    // Connects the session and shows the dialog; subclasses call it last.
    void ShowDialog() override;
    void ForgetSessionData() override
    {
        BaseDealParam::ForgetSessionData();
        m_dealData.InitData();
    }
    // Lists the session's positions again with this one selected (the
    // first one when it is not listed); nothing without positions.
    void SetPositionData(const CPositionNlf* position);
    // The trader options may have switched the commission payback.
    void UpdateByUserInfo();

    // The instrument of the selected position and, in out, a copy of the
    // session's live position of it; null when there is none.
    CInstrument* GetWorkInstrument(CPositionNlf& out) const;
    void ChangeQuoteRes(const CInstrument* unused, float& result);

    virtual void SetStateDeal(DealState state);
    virtual void StartWaitUser(int seconds) = 0;
    // Called whenever the dialog leaves a price offer.
    virtual void inicTimer() = 0;
    // False when nothing was asked for.
    virtual bool GetPrice() = 0;
    // Undoes what ShowDialog connected; runs whenever the dialog hides.
    virtual void hideWidget();
    virtual void getNameOpeartionButton(QString& name);

    void CreateTextBackComm(bool useGiven, double result);
    // The payback line: the amount as shown, or hidden when empty.
    void ShowPayback(const QString& amount);
    bool ChangeCommission(QString& text, bool useGiven, double result) const;
    void UpdateCommisionTextAndHint();
    QString GetComissionText() const;
    QString& AddLink(QString& text) const;
    QString& AddLinkRuleLevels(QString& text) const;
    void setPosResQuote();
    void setTextAgree(int flashing, const QString& text);
    void StartDelay();
    void StopDelay();
    void ReadSerializeData(CXMLWorkData* node);
    void WriteSerializeData(CXMLWorkData* node);
    void ApplySkinData();
    void ReshowCaption();
    virtual void languageChange();

    // The lot the close deals, signed (positive buys): the opposite of the
    // work position's amount.
    float closeAmount() const { return m_closeAmount; }
    const CStateNoModalWidget& noModalEntry() const { return m_noModal; }
    const std::vector<int>& instrumentIds() const { return m_instrumentIds; }
    int selectedIndex() const { return m_selected; }
    const deal_data::CDealData& dealData() const { return m_dealData; }
    // The position list no longer holds the position this dialog was opened
    // on: it says so and offers only to close the window.
    bool positionGone() const { return m_positionGone; }

    QLabel* headingLabel() const { return m_heading; }
    QLabel* positionLabel() const { return m_positionText; }
    QLabel* resultCaption() const { return m_resultCaption; }
    QLabel* resultAmount() const { return m_resultAmount; }
    TextBrowserNoSelection* commissionText() const { return m_commissionText; }
    QLabel* paybackAmount() const { return m_paybackAmount; }
    TextBrowserNoSelection* paybackHint() const { return m_paybackHint; }
    CTevoFrame* operationButton() const { return m_operationButton; }
    QLabel* waitPicture() const { return m_waitPicture; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QTimer* delayTimer() const { return m_delayTimer; }

public slots:
    void CancelDelayTimeout();
    virtual void ChangeQuote(const CInstrument* instrument) = 0;
    virtual void StartOperation() = 0;
    virtual void MyPositionReject(int code, const QString& text, int requestType) = 0;
    virtual void MyChangePosition(CChangePosNlf change) = 0;
    virtual void DisconnectDlS() = 0;
    virtual void CancelOperation() = 0;
    virtual void CloseSession(int reason) = 0;
    virtual void TakePrice(CPrice price) = 0;
    void MessNotWorkingTime(const QString& text, int code);
    void ReInitDeal();
    // A new position list: the dialog shows the position as it is now.
    void FollowList();

protected:
    // Whether a dealer reconnect while the dialog waits asks again. An
    // instant close must not: the server may have executed the first
    // request, and a second one would deal twice.
    virtual bool RequestAgainOnReconnect() const { return true; }
    // The form for a request whose outcome the lost connection hid; the
    // trading report tells the trader what became of it.
    void ShowLostConnectionForm();
    void computeCloseAmount();
    // Before a press sends anything: true, with the trader told and nothing
    // to be sent, when the position is gone or its amount is not the one
    // the trader last had in front of him at a press (what it was, what it
    // is now). The next press then closes the position as now shown.
    bool RefuseChangedPosition();
    // The position is gone: the dialog says so and offers only Close.
    void ShowPositionGone();
    // The position line and the press base as the list holds them now, the
    // dialog live again; called whenever the dialog is opened.
    void TakeListAtOpening();
    // Whether a close of this dialog is out and its answer awaited: a list
    // that comes meanwhile may be its own outcome.
    virtual bool CloseOut() const { return m_dealState == DS_PROCESSING; }
    // The list changed the position the dialog shows (now) or dropped it
    // (null): the subclass brings what its press would send in line.
    virtual void PositionFollowed(const CPositionNlf* now) = 0;
    // The subclass's own controls for a live position, or hidden for a gone one.
    virtual void ShowLiveControls(bool live) { (void)live; }
    QString PositionLine(const CPositionNlf& position) const;
    const CPositionNlf& pressBase() const { return m_pressBase; }
    void customEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    CStateNoModalWidget m_noModal;
    std::vector<int> m_instrumentIds;
    int m_selected = -1;
    float m_closeAmount = 0;
    deal_data::CDealData m_dealData;

    QLabel* m_heading = nullptr;
    QLabel* m_positionText = nullptr;
    QLabel* m_resultCaption = nullptr;
    QLabel* m_resultAmount = nullptr;
    TextBrowserNoSelection* m_commissionText = nullptr;
    QLabel* m_paybackAmount = nullptr;
    TextBrowserNoSelection* m_paybackHint = nullptr;
    CTevoFrame* m_operationButton = nullptr;
    QLabel* m_waitPicture = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_delayTimer = nullptr;

private:
    void createListPosition(const CPositionNlf* position);
    void connectSession(bool on);
    void showPositionLine(const CPositionNlf& position);
    bool m_connected = false;
    bool m_positionGone = false;
    // The position as the trader had it at the opening or at the last press
    // refused for a change.
    CPositionNlf m_pressBase;
};
