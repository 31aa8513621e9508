// The page after a limit change: which take-profit and stop-loss now apply
// to the position, with a link to the transactions report. Callers build it
// on the stack and run it modally.
#pragma once

#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/positions.h"

#include <QDialog>

class CIdsObject;
class LabelAction;
class QGroupBox;
class QLabel;
class QPushButton;

class CMyConfirmLimitPage : public QDialog
{
    Q_OBJECT
public:
    // The position as the limit dialog found it in the session's list, or null.
    CMyConfirmLimitPage(CIdsObject* session, const CPositionNlf* position, const CChangePosNlf& change,
                        QWidget* parent);

    virtual void languageChange();
    void ReshowCaption();

    const CPositionNlf& position() const { return m_position; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* positionLabel() const { return m_positionLabel; }
    QLabel* takeProfitLabel() const { return m_takeProfit; }
    QLabel* stopLossLabel() const { return m_stopLoss; }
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
    QPushButton* m_closeButton = nullptr;
    QGroupBox* m_limitsBox = nullptr;
    QLabel* m_takeProfit = nullptr;
    QLabel* m_stopLoss = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_positionLabel = nullptr;
    LabelAction* m_report = nullptr;
};
