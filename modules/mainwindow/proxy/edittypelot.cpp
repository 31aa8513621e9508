/*
 * Connects the proxy form to the settings page. AddProperty() reserves a Widget item; once a host
 * has written that item's area into the page, inicWidget() creates the form there from the stored
 * setting. On apply, changeValue() reads the form back into CProxyData, which does the saving.
 */
#include "modules/mainwindow/proxy/edittypelot.h"

#include "modules/mainwindow/proxy/proxydata.h"
#include "modules/mainwindow/proxy/proxyform.h"

#include "modkit/module/module.h"
#include "modkit/records/propertyrecords.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

CEditTypeLot::CEditTypeLot(CPropertyWork* page, CProxyData* data, int tag, int group, const QString& name,
                           const QString& hint)
    : COneProperty(page, tag, group, true), m_data(data)
{
    AddProperty(name, hint);
}

CEditTypeLot::~CEditTypeLot()
{
    // The form belongs to the area and can outlive this object, so its way back is cut.
    if (m_form)
        m_form->setOwner(nullptr);
}

int CEditTypeLot::AddProperty(const QString& name, const QString& hint)
{
    // Without a page the index is -1, which makes inicWidget() stop early.
    m_item = m_page ? m_page->AddPropertyWidget(m_group, name.utf16(), hint.utf16(), Width, Height) : -1;
    return 0;
}

void CEditTypeLot::ReInicWidget()
{
    m_form = nullptr;
}

void CEditTypeLot::inicWidget()
{
    // The previous form dies with its old area.
    if (m_form)
        m_form->setOwner(nullptr);
    m_form = nullptr;
    const PROPERTY* item = m_page && m_item >= 0 ? m_page->getPropertyItem(m_group, m_item) : nullptr;
    if (!m_data || !item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
    // The word is the service's: only a widget this application still has is taken.
    auto* container = reinterpret_cast<QWidget*>(area->window);
    if (!container || !QApplication::allWidgets().contains(container))
        return;
    CMyPropertyProxy* form = nullptr;
    try {
        mwiProxyState values;
        // Not GiveProxyInfo(): that one answers empty in game mode, and an apply would then store
        // the blanks.
        m_data->storedInfo(values);
        form = new CMyPropertyProxy(this, values, container);
        std::memset(&values, 0, sizeof(values));
        form->resize(area->width, area->height);
        form->show();
        m_form = form;
    } catch (...) {
        // m_form is set only after show(), so a form that failed halfway is reachable just through
        // this local pointer.
        delete form;
        m_form = nullptr;
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CEditTypeLot::inicWidget");
    }
}

void CEditTypeLot::changeValue(QVariant&, stateChangeProperty& state)
{
    // Stays false because the values go straight into CProxyData; applyProperty() detects a change
    // by comparing the setting before and after.
    state.changed = false;
    if (!m_data || !m_form)
        return;
    mwiProxyState edited;
    m_form->GetData(edited);
    m_data->WriteProxyInfo(edited);
    std::memset(&edited, 0, sizeof(edited));
}
