// The go-to-date dialog: a date, a time of day and whether the choice is
// kept for the next opening.
#pragma once

#include "modules/chart/module/finddatedata.h"

#include <QDate>
#include <QDialog>
#include <QTime>

#include <memory>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTimeEdit;

class DateTimeDlg : public QDialog
{
public:
    explicit DateTimeDlg(QWidget* parent);
    ~DateTimeDlg() override;

    // With useTime false the time editor is disabled and keeps its first value.
    void SetData(const GraphModule::CFindDateData& data, bool useTime);
    // The dialog's own record, valid while the dialog lives.
    const GraphModule::CFindDateData& GetData();

    void SetDate(const QDate& date);
    QDate Date() const;
    void SetTime(const QTime& time);
    QTime Time() const;
    void SetChecked(bool on);
    bool IsChecked() const;
    void SetTimeEnable(bool on);

    QDateEdit* dateEdit() const { return m_pDate; }
    QTimeEdit* timeEdit() const { return m_pTime; }
    QCheckBox* keepBox() const { return m_pKeep; }

private:
    std::unique_ptr<GraphModule::CFindDateData> m_pData;
    QLabel* m_pDateLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QFrame* m_pLine = nullptr;
    QTimeEdit* m_pTime = nullptr;
    QDateEdit* m_pDate = nullptr;
    QCheckBox* m_pKeep = nullptr;
};
