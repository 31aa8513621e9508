// The page that tells the trader a deal was executed: the deal, the price
// asked for, the limits in force, the position it leaves, the commission
// charged or paid back, and a link to the transactions report. Callers
// build it on the stack and run it modally; while open it follows only the
// dealer's position lists, whose position in the deal's instrument it names.
#pragma once

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/positions.h"

#include <QDialog>

class CIdsObject;
class LabelAction;
class QGroupBox;
class QLabel;
class QPushButton;
namespace deal_data {
class CDealData;
}

using CurrentConfOperation = int32_t;

class CMyConfirmDealPage : public QDialog
{
    Q_OBJECT
public:
    // The position before is the live position in the deal's instrument as
    // it was before the confirmation, or null; the request is null when the
    // caller has none. Neither is kept beyond the constructor, the request
    // excepted (not owned).
    CMyConfirmDealPage(CIdsObject* session, CurrentConfOperation kind, const CPositionNlf* positionBefore,
                       const CChangePosNlf& change, WORK_DEAL_OPEARTION operation, QWidget* parent,
                       deal_data::CDealData* request);

    virtual void languageChange();
    void ReshowCaption();
    static void MovingUpWidget(QWidget** widgets, int dy);

    const CPositionNlf& positionAfter() const { return m_positionAfter; }
    CurrentConfOperation kind() const { return m_kind; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* dealLabel() const { return m_deal; }
    QLabel* requestPriceLabel() const { return m_requestPrice; }
    QLabel* takeProfitLabel() const { return m_takeProfit; }
    QLabel* stopLossLabel() const { return m_stopLoss; }
    QLabel* positionHeaderLabel() const { return m_positionHeader; }
    QLabel* positionLabel() const { return m_position; }
    QLabel* commissionLabel() const { return m_commission; }
    QLabel* paybackLabel() const { return m_payback; }
    QGroupBox* limitsBox() const { return m_limitsBox; }
    QGroupBox* positionBox() const { return m_positionBox; }
    LabelAction* reportLink() const { return m_report; }
    QPushButton* closeButton() const { return m_closeButton; }

protected slots:
    void StartPrint();
    // A position list arrived while the page stands.
    void TakeDealerPosition();

protected:
    void changeEvent(QEvent* event) override;

private:
    void initWidgetData();
    void ShowConfirmData();
    void ShowPosition();

    CIdsObject* m_session;
    CChangePosNlf m_change;
    CPositionNlf m_positionAfter;
    CurrentConfOperation m_kind;
    WORK_DEAL_OPEARTION m_operation;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_commission = nullptr;
    QLabel* m_deal = nullptr;
    QGroupBox* m_limitsBox = nullptr;
    QLabel* m_takeProfit = nullptr;
    QLabel* m_stopLoss = nullptr;
    QLabel* m_limitsHeader = nullptr;
    QGroupBox* m_positionBox = nullptr;
    QLabel* m_positionHeader = nullptr;
    QLabel* m_position = nullptr;
    LabelAction* m_report = nullptr;
    QLabel* m_payback = nullptr;
    deal_data::CDealData* m_request;
    QLabel* m_requestPrice = nullptr;
};
