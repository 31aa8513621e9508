// The proxy connection test: first the proxy itself within the deadline,
// then every module that answers the test request tries its own servers
// through the proxy and lists one row per connection.
#pragma once

#include "modkit/records/corerecords.h"

#include <QDialog>
#include <QTreeWidgetItem>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// One tried connection of a module.
class CTestRecord : public QTreeWidgetItem
{
public:
    CTestRecord(QTreeWidget* list, const mwiOneTestConnections& row);
    const mwiOneTestConnections& row() const { return m_row; }

private:
    mwiOneTestConnections m_row;
};

class CMyProxyTest : public QDialog
{
public:
    enum ProxyStateEnum { CheckingProxy = 0, AskingModules = 1, Finished = 2 };
    static constexpr int kStartEvent = 65014;

    // values: plain texts; deadline in seconds. The interfaces to ask are
    // taken now: ones registered later are not asked.
    CMyProxyTest(QWidget* parent, const mwiProxyState& values, int deadline);
    ~CMyProxyTest() override;

    // Starts the test once the dialog runs, and runs it through the dialog
    // provider. The toolkit's exec() is virtual: the provider's run of the
    // dialog comes back here, and that inner call is the modal loop itself.
    int exec() override;
    // The test itself (started by the posted event).
    void DoTest();

    int state() const { return m_state; }
    int interfaceCount() const { return int(m_handles.size()); }
    QTreeWidget* resultList() const { return m_list; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* pictureLabel() const { return m_picture; }
    bool stopRequested() const { return m_stop; }

public slots:
    void reject() override;

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Moves the window so that its Close stands over no button of the
    // window below: the test may close by itself, and a click meant for
    // Close a moment late would land there (on the page's Apply, saving the
    // proxy just found dead).
    void keepCloseOffButtonsBelow();
    void ChangeStateWork(ProxyStateEnum state);
    // Close while the test runs: no further module is asked and the try
    // under way ends.
    void requestStop();
    void CreateListInterface();
    void freeMemo();

    mwiProxyState m_values;
    int m_deadline;
    std::vector<void*> m_handles;
    ProxyStateEnum m_state = CheckingProxy;
    bool m_stop = false;
    bool m_running = false;
    QLabel* m_address = nullptr;
    QLabel* m_picture = nullptr;
    QTreeWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_close = nullptr;
};
