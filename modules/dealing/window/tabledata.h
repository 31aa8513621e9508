// The quote table inside the position form: the host of the quote-table
// module's window, which goes into the main area; the tool-bar area stays
// hidden.
#pragma once

#include "modkit/gui/interfacewidget.h"

class CTableData : public CInterfaceWidget
{
    Q_OBJECT
public:
    // The owner is the quote-table component's interface handle (null: an
    // empty area).
    CTableData(QWidget* parent, void* owner);
    ~CTableData() override;

    intptr_t getHandleMainWidget() override;
    intptr_t getHandleToolBarWidget() override;
    QWidget* mainArea() const { return m_mainArea; }
    QWidget* toolBarArea() const { return m_toolBarArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_mainArea;
    QWidget* m_toolBarArea;
};
