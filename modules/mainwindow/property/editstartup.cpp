/*
 * Places the start-up form into a widget area of a property page and carries its choices to the
 * start-up parameters. The constructor reserves the area, inicWidget creates a form inside it,
 * SetProperty refreshes that form and changeValue makes it save. Item and form point at each
 * other, and either may die first: the form reports its end through ReInicWidget, and the item
 * clears the form's owner before letting go of it.
 */
#include "modules/mainwindow/property/editstartup.h"

#include "modules/mainwindow/property/myformstartup.h"

#include "modkit/module/module.h"
#include "modkit/records/propertyrecords.h"

#include <QApplication>
#include <QWidget>

CEditStartUp::CEditStartUp(CPropertyWork* page, CStartUpParameters* data, int tag, int group, const QString& name,
                           const QString& hint)
    : COneProperty(page, tag, group, true), m_data(data)
{
    AddProperty(name, hint);
}

CEditStartUp::~CEditStartUp()
{
    // The form is a child of the area's widget, not owned here, so it may outlive this item; its
    // destructor would then call a dead owner.
    if (m_form)
        m_form->setOwner(nullptr);
}

int CEditStartUp::AddProperty(const QString& name, const QString& hint)
{
    // Without a page the index is -1, which inicWidget takes as no area. The return value is 0
    // either way.
    m_item = m_page ? m_page->AddPropertyWidget(m_group, name.utf16(), hint.utf16(), Width, Height) : -1;
    return 0;
}

void CEditStartUp::ReInicWidget()
{
    m_form = nullptr;
}

int CEditStartUp::SetProperty()
{
    if (m_form)
        m_form->UpdateStartState();
    return 0;
}

void CEditStartUp::inicWidget()
{
    // The previous form dies with its old area.
    if (m_form)
        m_form->setOwner(nullptr);
    // Its owner is cleared first; otherwise the old form's late destructor would call ReInicWidget
    // and wipe the pointer to the new form.
    m_form = nullptr;
    const PROPERTY* item = m_page && m_item >= 0 ? m_page->getPropertyItem(m_group, m_item) : nullptr;
    if (!m_data || !item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
    // The word is the service's: only a widget this application still has is taken.
    auto* container = reinterpret_cast<QWidget*>(area->window);
    // The list lookup only compares addresses, so a stale pointer is rejected without being
    // dereferenced.
    if (!container || !QApplication::allWidgets().contains(container))
        return;
    CMyFormStartUp* form = nullptr;
    try {
        form = new CMyFormStartUp(this, m_data, container);
        form->resize(area->width, area->height);
        form->show();
        m_form = form;
    } catch (...) {
        // Still null if the constructor threw, and then delete does nothing.
        delete form;
        m_form = nullptr;
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CEditStartUp::inicWidget");
    }
}

void CEditStartUp::changeValue(QVariant&, stateChangeProperty& state)
{
    state.changed = false;
    // Into memory only: the owner of the page writes the parameters once.
    if (m_data && m_form)
        m_form->SaveData();
}
