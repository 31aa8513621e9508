/*
 * Places a check box inside a settings page and ties it to a flag in the start-up data. The
 * property item reserves an area on the page when constructed, and inicWidget later puts the box
 * into that area's host window. The flag is read and written through the host, so the box holds
 * only the user's pending choice until changeValue stores it.
 */
#include "modules/mainwindow/legacy/dialogs/editsuggestconvertion.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/records/propertyrecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>

CSuggestConvertionDialog::CSuggestConvertionDialog(void* owner, const CStartUpData* data, QWidget* parent,
                                                   const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_owner(owner), m_data(data)
{
    setObjectName(QString::fromLatin1(name ? name : "SuggestConvertion"));
    m_check = new QCheckBox(this);
    m_check->setGeometry(12, 5, 167, 19);
    languageChange();
    resize(minimumSizeHint().expandedTo(QSize(212, 25)));
    UpdateStartState();
}

void CSuggestConvertionDialog::languageChange()
{
    setWindowTitle(legacy::text("M0373"));
    m_check->setText(legacy::text("M0373"));
}

void CSuggestConvertionDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

void CSuggestConvertionDialog::SaveData()
{
    // The cast is needed because the host's setter takes a non-const pointer, while this widget
    // keeps a const one.
    legacy::Host().SetSuggestConvertion(const_cast<CStartUpData*>(m_data), m_check->isChecked(), false);
}

void CSuggestConvertionDialog::UpdateStartState()
{
    m_check->setChecked(legacy::Host().suggestConvertion(m_data));
}

CEditSuggestConvertion::CEditSuggestConvertion(CPropertyWork* page, CStartUpData* data, int tag, int group,
                                               const QString& name, const QString& hint)
    : COneProperty(page, tag, group, true), m_data(data)
{
    AddProperty(name, hint);
}

CEditSuggestConvertion::~CEditSuggestConvertion() = default;

int CEditSuggestConvertion::AddProperty(const QString& name, const QString& hint)
{
    // m_item is the handle inicWidget uses to find the area again; without a page nothing is
    // reserved.
    if (m_page)
        m_item = m_page->AddPropertyWidget(m_group, name.utf16(), hint.utf16(), 205, 25);
    return 0;
}

void CEditSuggestConvertion::inicWidget()
{
    m_widget = nullptr;
    PROPERTY* item = m_page ? m_page->getPropertyItem(m_group, m_item) : nullptr;
    if (!m_data || !item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    // Declared outside the try block so that the handler can delete a widget that was created but
    // not fully set up.
    CSuggestConvertionDialog* made = nullptr;
    try {
        const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
        auto* host = reinterpret_cast<QWidget*>(area->window);
        // The window word carries the host itself; only a live widget is used.
        if (!host || !QApplication::allWidgets().contains(host))
            return;
        made = new CSuggestConvertionDialog(this, m_data, host, nullptr, Qt::WindowFlags());
        made->resize(area->width, area->height);
        made->show();
        m_widget = made;
    } catch (...) {
        delete made;
        m_widget = nullptr;
    }
}

void CEditSuggestConvertion::ReInicWidget()
{
    // Only forgets the widget; deleting it is left to its parent.
    m_widget = nullptr;
}

int CEditSuggestConvertion::SetProperty()
{
    // Reloads the box from the start-up data, dropping a choice that was not applied. The pointer
    // is null before inicWidget succeeds and after the host has destroyed the widget.
    if (m_widget)
        m_widget->UpdateStartState();
    return 0;
}

void CEditSuggestConvertion::changeValue(QVariant&, stateChangeProperty& state)
{
    // Reported as unchanged on every path; the value itself is stored through the widget.
    state.changed = false;
    if (!m_data || !m_widget)
        return;
    // The flag must reach the start-up data before the parameters are saved, or the old choice
    // would be written.
    m_widget->SaveData();
    legacy::Host().SaveStartUpParameters(m_data);
}
