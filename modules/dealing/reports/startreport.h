// The "Transaction report" request of a dealing window: the trader asks
// the server for today's statement, the dialog waits (busy in the
// window's registry, so no other dealing dialog opens meanwhile) and has the
// dealing window show the statement when it has arrived.
#pragma once

#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QDate>
#include <QDialog>
#include <QMetaObject>

#include <vector>

class CIdsObject;
class CXMLWorkData;
class QLabel;
class QPushButton;

class CStartReport : public QDialog
{
    Q_OBJECT
public:
    enum StateWork { swIdle = 0, swWait = 1 };

    // The parent is the dealing window that shows the statement.
    CStartReport(CIdsObject* session, QWidget* parent);
    ~CStartReport() override;

    void ShowDialog();
    void hideWidget();
    void SetState(StateWork state);
    StateWork state() const { return m_state; }
    // The statement's period as day numbers (days since 30 Dec 1899, the
    // fraction the time of day): today from 00:00:00 to 23:59:59.
    void GetDateForPascal(double& from, double& to);
    // The texts of the last request, for the statement's caption.
    void getNameTypeSortDateOperation(QString& period, QString& second, QString& sort, QString& dates) const;
    void ReshowCaption();
    virtual void languageChange();
    void ReadSerializeData(CXMLWorkData* node);
    void WriteSerializeData(CXMLWorkData* node);

    const CStateNoModalWidget& registryEntry() const { return m_entry; }
    QPushButton* buildButton() const { return m_build; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void StartReport();
    void CancelReport();

protected slots:
    void SreportCatch(int kind);
    void ReportReject(int code, const QString& text, int packetType);
    void ReInitDeal();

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
    QLabel* m_heading = nullptr;
    QLabel* m_waiting = nullptr;
    QPushButton* m_build = nullptr;
    QPushButton* m_cancel = nullptr;
    QDate m_first;
    QDate m_last;
    bool m_firstShow = true;
    std::vector<QMetaObject::Connection> m_connections;
};
