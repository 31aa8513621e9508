// The "Transaction report" request of a dealing window: the trader chooses
// the period and the sort order and asks the server for the statement; the
// dialog waits (busy in the window's registry, so no other dealing dialog
// opens meanwhile) and has the dealing window show the statement when it
// has arrived.
#pragma once

#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QDate>
#include <QDialog>
#include <QMetaObject>

#include <functional>
#include <vector>

class CIdsObject;
class CWaitElement;
class CXMLWorkData;
class LabelAction;
class QAbstractButton;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CStartReport : public QDialog
{
    Q_OBJECT
public:
    enum StateWork { swIdle = 0, swWait = 1 };
    enum PeriodKind { pkToday = 0, pkTwoDays = 1, pkWeek = 2, pkMonth = 3, pkChosen = 4 };

    // The parent is the dealing window that shows the statement.
    CStartReport(CIdsObject* session, QWidget* parent);
    ~CStartReport() override;

    // The day the periods count from; tests choose it.
    static void setTodaySource(std::function<QDate()> source);
    static QDate today();

    virtual void ShowDialog();
    virtual void hideWidget();
    void SetState(StateWork state);
    StateWork state() const { return m_state; }
    int GetTypeReport() const;
    int GetSortOrder() const;
    int GetTypeOperation() const { return 0; }
    // The chosen period as day numbers (days since 30 Dec 1899, the
    // fraction the time of day): its first day from 00:00:00 to its last
    // day at 23:59:59.
    void GetDateForPascal(double& from, double& to);
    bool IsDataShowCorrect() const;
    // The texts of the last request, for the statement's caption.
    void getNameTypeSortDateOperation(QString& period, QString& second, QString& sort, QString& dates) const;
    void ReshowCaption();
    void ApplySkinData();
    virtual void languageChange();
    void ReadSerializeData(CXMLWorkData* node);
    void WriteSerializeData(CXMLWorkData* node);

    const CStateNoModalWidget& registryEntry() const { return m_entry; }
    QPushButton* buildButton() const { return m_build; }
    QPushButton* cancelButton() const { return m_cancel; }
    QRadioButton* periodButton(int kind) const { return m_period[kind]; }
    QRadioButton* sortButton(int order) const { return order ? m_byCurrency : m_byTime; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    LabelAction* supportLink() const { return m_help; }

public slots:
    void StartReport();
    void CancelReport();

protected slots:
    void SreportCatch(int kind);
    void ReportReject(int code, const QString& text, int packetType);
    void ReInitDeal();
    void TimeGroupReleased(QAbstractButton* button);
    void HelpReportPressed();

protected:
    void customEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void initWidgetData();
    void connectSession();
    void disconnectSession();

    CIdsObject* m_session;
    CStateNoModalWidget m_entry;
    StateWork m_state = swIdle;
    int m_kind = pkToday;
    // The request type of the last request (157 or 200): only its refusal
    // concerns the dialog.
    int m_sentType = 0;
    QLabel* m_heading = nullptr;
    QGroupBox* m_periodBox = nullptr;
    QButtonGroup* m_periodGroup = nullptr;
    QRadioButton* m_period[5] = {};
    QDateEdit* m_from = nullptr;
    QLabel* m_toLabel = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_sortHeading = nullptr;
    QGroupBox* m_sortBox = nullptr;
    QButtonGroup* m_sortGroup = nullptr;
    QRadioButton* m_byCurrency = nullptr;
    QRadioButton* m_byTime = nullptr;
    LabelAction* m_help = nullptr;
    QLabel* m_waiting = nullptr;
    CWaitElement* m_wait = nullptr;
    QPushButton* m_build = nullptr;
    QPushButton* m_cancel = nullptr;
    QDate m_first;
    QDate m_last;
    bool m_firstShow = true;
    std::vector<QMetaObject::Connection> m_connections;
};
