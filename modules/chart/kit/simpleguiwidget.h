// A module window that carries a property page: a QWidget with the page
// model, the main window's interface and a tool bar in the host's strip.
#pragma once

#include "modkit/gui/propertyhead.h"
#include "modules/chart/kit/toolbar.h"

#include <QPointer>
#include <QWidget>

class CModule;
struct PROPERTY_CHANGE;

class CSimpleGUIWidget : public QWidget, public CPropertyHead
{
    Q_OBJECT

public:
    CSimpleGUIWidget(CModule* module, void* userData, QWidget* parent, QWidget* toolHost, const char* name,
                     Qt::WindowFlags flags);
    ~CSimpleGUIWidget() override;

    virtual int Create() { return 0; }
    // Shows the window's page unless the property service shows it already.
    virtual void ShowPropertyPage();
    virtual void ApplyPropertyPage(PROPERTY_CHANGE*) {}

    void* userData() const { return m_userData; }
    void* mainWindow() const { return m_mainWindow; }
    CToolBar* toolBar() const { return m_toolBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    CModule* m_baseModule;
    void* m_userData;
    void* m_mainWindow = nullptr;
    // The host strip may go first and take the bar with it.
    QPointer<CToolBar> m_toolBar;
};
