#include "modules/dealing/account/soundproperty.h"

#include "modkit/gui/deferreddelete.h"
#include "modules/dealing/account/propertysound.h"
#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/idsproperty.h"

#include <QCheckBox>
#include <QWidget>

namespace {
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}
} // namespace

CSoundProperty::CSoundProperty(CPropertyWork* page, int tag, int group, CIdsObject* session, CIdsProperty* settings,
                               const QString& name, const QString& hint)
    : COneProperty(page, tag, group, false), m_session(session), m_settings(settings), m_name(name)
{
    AddProperty(name, hint);
}

CSoundProperty::~CSoundProperty()
{
    fx::DeleteWhenNoModalRuns(m_editor.data());
}

int CSoundProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), Width, Height);
    return m_item;
}

CPropertySound* CSoundProperty::editor() const
{
    return static_cast<CPropertySound*>(m_editor.data());
}

QCheckBox* CSoundProperty::checkBox() const
{
    return m_editor ? editor()->masterBox() : nullptr;
}

void CSoundProperty::build(bool fresh)
{
    QWidget* area = dealing::PropertyItemArea(m_page, m_group, m_item);
    if (!area || !m_settings || (!fresh && m_editor && m_editor->parentWidget() == area))
        return;
    // The old editor may be running its file chooser right now (the page is
    // dropped or shown again when the session stops): it goes once that
    // has returned.
    fx::DeleteWhenNoModalRuns(m_editor.data());
    m_editor.clear();
    auto* widget = new CPropertySound(m_settings->sounds, area);
    m_editor = widget;
    widget->setFixedSize(dealing::PropertyItemSize(m_page, m_group, m_item, QSize(Width, Height)));
    widget->show();
}

void CSoundProperty::inicWidget()
{
    build(false);
}

void CSoundProperty::ReInicWidget()
{
    if (m_editor)
        build(true);
}

int CSoundProperty::SetProperty()
{
    ReInicWidget();
    return 0;
}

// The editor's copy replaces the saved list only when it still has the
// same kinds in the same order; a list the settings outgrew since is left
// alone rather than matched by guess.
void CSoundProperty::changeValue(QVariant&, stateChangeProperty& state)
{
    if (!m_settings || !m_editor)
        return;
    const CListSound& edited = editor()->list();
    CListSound& saved = m_settings->sounds;
    if (edited.items.size() != saved.items.size())
        return;
    bool changed = edited.enabledSounds != saved.enabledSounds;
    saved.enabledSounds = edited.enabledSounds;
    for (size_t i = 0; i < saved.items.size(); ++i) {
        CSoundItem& item = saved.items[i];
        const CSoundItem& from = edited.items[i];
        if (from.element != item.element)
            continue;
        changed = changed || from.enabled != item.enabled || from.path != item.path;
        item.enabled = from.enabled;
        item.path = from.path;
    }
    if (changed)
        state.changed = state.changed || m_notify;
}
