// The upper panel of the main window: hosts the dealing module's window
// component and keeps it fitted to the panel.
#pragma once

#include "modkit/gui/interfacewidget.h"

class CIdsData : public CInterfaceWidget
{
    Q_OBJECT

public:
    // owner: the dealing component's interface handle, or null when the
    // dealing module is not loaded (the panel then stays empty).
    CIdsData(QWidget* parent, void* owner);
    ~CIdsData() override;

    intptr_t getHandleMainWidget() override;
    intptr_t getHandleToolBarWidget() override;

    QWidget* componentHost() const { return m_componentHost; }
    QWidget* toolBarHost() const { return m_toolBarHost; }

protected:
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_componentHost = nullptr;
    QWidget* m_toolBarHost = nullptr;
};
