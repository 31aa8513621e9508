// The main window's side of the task panel and of its skin: building the
// floating property window with the panel, the panel's part of the settings
// file, and handing the built-in skin to the window, the panel and the top
// tool bar.
#include "modules/mainwindow/mainwindow.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/quarnepropertywidget.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/taskbar.h"
#include "modules/mainwindow/toolbuttonquarne.h"

#include "modkit/settings/xmlworkdata.h"

#include <QAbstractButton>
#include <QIcon>
#include <QToolBar>
#include <QVariant>

// Builds the property window with its panel, carries the panel's settings to and from the settings
// document, and spreads the skin over the window. Run createTaskPanel before the other two if the
// panel is to take part: both test m_taskBar and pass over the panel while it is null. Holder and
// panel share the property window as parent argument and are then linked both ways, so either can
// reach the other.
void CMainWindow::createTaskPanel()
{
    m_propertyWindow = new CQuarnePropertyWidget(this, "", true);
    m_propertyWindow->resize(220, 350);
    m_propertyWindow->setWindowIcon(QIcon(":/qrn_settings.png"));
    m_taskHolder = new fxQDockWindow(m_propertyWindow, nullptr);
    new widgetForDocWindow(m_taskHolder, nullptr);
    m_taskBar = new CTaskBar(m_propertyWindow, this, true);
    m_taskBar->resize(200, 300);
    m_taskBar->setVisible(true);
    m_taskBar->setHolder(m_taskHolder);
    m_taskHolder->setContent(m_taskBar);
}

void CMainWindow::SerializeCommonParameters(int load)
{
    void* document = openSettings(true);
    if (!document)
        return;
    {
        // The inner block ends the life of root before closeSettings gets the document that root
        // was built on.
        CXMLWorkData root(m_module->CoreHandle(), document, "MainWindow", m_module->SendCallback());
        if (m_taskBar)
            m_taskBar->Serialize(&root, load);
        root.writeParameters();
    }
    closeSettings(document);
}

// Searches the whole child tree and takes the first match by object name or textKey property; null
// when there is none, which ApplySkin skips.
QAbstractButton* CMainWindow::skinnedButton(const char* key) const
{
    // The top tool bar names its buttons by the text key of their label.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->objectName() == QLatin1String(key) || button->property("textKey").toString() == QLatin1String(key))
            return button;
    }
    return nullptr;
}

void CMainWindow::ApplySkin()
{
    // Without a module, or with one that has no skin, the shared current skin is used, so skin is
    // not null below.
    const mw::CSkinTerminalData* skin = m_module ? m_module->skin() : nullptr;
    if (!skin)
        skin = &mw::CSkinTerminalData::current();
    setPalette(skin->palette());
    if (m_taskBar)
        m_taskBar->ApplySkinData();
    if (QToolBar* bar = findChild<QToolBar*>()) {
        QPalette colours = bar->palette();
        colours.setBrush(foregroundRole(), QBrush(skin->colour(mw::TB_FRONT_COLOR)));
        bar->setPalette(colours);
    }
    static const struct
    {
        const char* key;
        int element;
    } kButtons[] = {
        {"EX0053", mw::SkinDeal},  {"EX0058", mw::SkinLimits}, {"EX0060", mw::SkinCloseDeal},
        {"EX0064", mw::SkinSkins}, {"EX0081", mw::SkinExit},   {"EX0073", mw::SkinAbout},
    };
    for (const auto& entry : kButtons) {
        QAbstractButton* button = skinnedButton(entry.key);
        if (!button)
            continue;
        // Made anew for each button, so no picture carries over from the previous one.
        QPixmap picture;
        skin->getIconForType(picture, entry.element);
        if (auto* quarne = qobject_cast<mw::CToolButtonQuarne*>(button))
            quarne->setPicture(picture);
        else
            button->setIcon(QIcon(picture));
        button->setProperty("skinElement", entry.element);
        button->update();
    }
    // repaint draws at once where update only queues, so visible widgets show the new colours
    // before this returns; hidden ones are left out.
    for (QWidget* widget : findChildren<QWidget*>())
        if (widget->isVisible())
            widget->repaint();
}
