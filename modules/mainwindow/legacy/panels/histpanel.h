// The history tool bar of the sheet layout, and the procedure that has the
// quote history of the series a set of objects uses requested again over a
// range the user chooses.
#pragma once

#include <QToolBar>

class QMainWindow;
class QToolButton;
struct coreListObjectSystem;

class CHistPanel : public QToolBar
{
    Q_OBJECT

public:
    CHistPanel(QMainWindow* mainWindow, const char* name);

    void testEnablePanel();
    int getCountDpa(coreListObjectSystem& objects);
    void getHistData(coreListObjectSystem& objects, const QString& title);

    QToolButton* componentButton() const { return m_component; }
    QToolButton* sheetButton() const { return m_sheet; }

public slots:
    void allDataInComponent() {}
    void allComponent() {}

private:
    QMainWindow* m_mainWindow;
    QToolButton* m_component = nullptr;
    QToolButton* m_sheet = nullptr;
};
