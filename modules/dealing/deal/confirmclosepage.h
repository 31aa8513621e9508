// The page after a close: the closing deal, the profit or loss it fixed and
// the commission paid back, with a link to the transactions report. An
// answer that carries no result (148, 178) shows the closing deal without a
// result line. Callers build it on the stack and run it modally.
#pragma once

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

class CMyConfirmClosePage : public QDialog
{
    Q_OBJECT
public:
    // The request is null unless the caller has one (not owned).
    CMyConfirmClosePage(CIdsObject* session, const CChangePosNlf& change, QWidget* parent,
                        deal_data::CDealData* request);

    virtual void languageChange();
    void ReshowCaption();
    // Puts the two values right of the wider caption.
    void setPosResQuote();

    float result() const { return m_result; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* closedLabel() const { return m_closed; }
    QLabel* requestPriceLabel() const { return m_requestPrice; }
    QGroupBox* resultBox() const { return m_resultBox; }
    QLabel* resultCaption() const { return m_resultCaption; }
    QLabel* resultValue() const { return m_resultValue; }
    QLabel* paybackCaption() const { return m_paybackCaption; }
    QLabel* paybackValue() const { return m_paybackValue; }
    LabelAction* reportLink() const { return m_report; }
    QPushButton* closeButton() const { return m_closeButton; }

protected slots:
    void StartPrint();

protected:
    void changeEvent(QEvent* event) override;

private:
    void initWidgetData();
    void ShowConfirmData();

    CIdsObject* m_session;
    CChangePosNlf m_change;
    CPositionNlf m_position;
    float m_result;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_closed = nullptr;
    QLabel* m_title = nullptr;
    QGroupBox* m_resultBox = nullptr;
    QLabel* m_resultCaption = nullptr;
    QLabel* m_resultValue = nullptr;
    QLabel* m_paybackCaption = nullptr;
    QLabel* m_paybackValue = nullptr;
    LabelAction* m_report = nullptr;
    deal_data::CDealData* m_request;
    QLabel* m_requestPrice = nullptr;
};
