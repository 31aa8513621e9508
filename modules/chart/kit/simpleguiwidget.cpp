#include "modules/chart/kit/simpleguiwidget.h"

#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/kit/toolbar.h"

#include <QResizeEvent>

CSimpleGUIWidget::CSimpleGUIWidget(CModule* module, void* userData, QWidget* parent, QWidget* toolHost,
                                   const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_baseModule(module), m_userData(userData)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setMouseTracking(true);
    if (module)
        m_mainWindow = module->getInterface(iface::MainWindow, QString(), iface::OwnerTolmar);
    // Without a host strip the bar stays a hidden child of the window: it
    // would cover the window if it showed itself.
    m_toolBar = new CToolBar(toolHost ? toolHost : this, 0, 0);
    if (!toolHost) {
        m_toolBar->SetShowEnable(0);
        m_toolBar->hide();
    }
}

CSimpleGUIWidget::~CSimpleGUIWidget()
{
    delete m_toolBar.data();
}

void CSimpleGUIWidget::ShowPropertyPage()
{
    if (!m_baseModule || !m_baseModule->SendCallback() || !m_mainWindow)
        return;
    int32_t shown = 0;
    m_baseModule->SendCallback()(m_mainWindow, PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page()),
                                 reinterpret_cast<FX_LPARAM>(&shown));
    if (!shown)
        m_baseModule->SendCallback()(m_mainWindow, PROPERTY_SHOW_PAGE, reinterpret_cast<FX_WPARAM>(&page()), 0);
}

void CSimpleGUIWidget::resizeEvent(QResizeEvent* event)
{
    if (m_toolBar)
        m_toolBar->OnResize();
    QWidget::resizeEvent(event);
}

void CSimpleGUIWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A hidden bar sees no mouse: the window tells it where the mouse is.
    if (m_toolBar)
        m_toolBar->mouseMoveEvent(event);
    QWidget::mouseMoveEvent(event);
}
