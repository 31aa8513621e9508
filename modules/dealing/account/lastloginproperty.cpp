/*
 * Puts the remember-login editor into an item of the settings page and carries its flag to the
 * owner. The constructor reserves the item, build creates the widget once the page has an area for
 * it, and changeValue writes the flag back. The switch is held by reference, so that write changes
 * the owner's variable directly, and the owner must outlive this object.
 */
#include "modules/dealing/account/lastloginproperty.h"

#include "modkit/gui/deferreddelete.h"
#include "modules/dealing/account/lastloginwidget.h"
#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/idsproperty.h"

#include <QCheckBox>
#include <QPushButton>

namespace {
// The pointer leads into the string's own buffer, so it is good only while that string lives
// unchanged.
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}
} // namespace

CLastLoginProperty::CLastLoginProperty(CPropertyWork* page, int tag, int group, CIdsObject* session,
                                       CIdsProperty* settings, bool& remember, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, false), m_session(session), m_settings(settings), m_remember(remember),
      m_name(name)
{
    // Called from a constructor, this virtual call runs this class's version even when a subclass
    // is being built.
    AddProperty(name, hint);
}

CLastLoginProperty::~CLastLoginProperty()
{
    fx::DeleteWhenNoModalRuns(m_editor.data());
}

int CLastLoginProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), Width, Height);
    return m_item;
}

CLastLoginWidget* CLastLoginProperty::editor() const
{
    // The cast holds because build alone sets m_editor, and to this type.
    return static_cast<CLastLoginWidget*>(m_editor.data());
}

QCheckBox* CLastLoginProperty::checkBox() const
{
    return m_editor ? editor()->checkBox() : nullptr;
}

QPushButton* CLastLoginProperty::clearButton() const
{
    return m_editor ? editor()->clearButton() : nullptr;
}

void CLastLoginProperty::build()
{
    QWidget* area = dealing::PropertyItemArea(m_page, m_group, m_item);
    // Repeated calls keep an editor that already sits in the current area; a different area gets a
    // new one.
    if (!area || (m_editor && m_editor->parentWidget() == area))
        return;
    fx::DeleteWhenNoModalRuns(m_editor.data());
    m_editor.clear();
    auto* widget = new CLastLoginWidget(m_remember, area);
    m_editor = widget;
    widget->setFixedSize(dealing::PropertyItemSize(m_page, m_group, m_item, QSize(Width, Height)));
    // A child added to a parent already on screen stays hidden until it is shown.
    widget->show();
}

void CLastLoginProperty::inicWidget()
{
    build();
    ReInicWidget();
}

// A fresh start from the saved switch: an edit the page dropped is not kept.
void CLastLoginProperty::ReInicWidget()
{
    if (m_editor)
        editor()->setParamLastLogin(m_remember);
}

int CLastLoginProperty::SetProperty()
{
    ReInicWidget();
    return 0;
}

void CLastLoginProperty::changeValue(QVariant&, stateChangeProperty& state)
{
    if (!m_editor)
        return;
    const bool remember = editor()->remember();
    // The flag is only ever raised, so a change reported earlier through the same state survives.
    // Without m_notify the new value is stored but not reported.
    if (remember != m_remember)
        state.changed = state.changed || m_notify;
    m_remember = remember;
}
