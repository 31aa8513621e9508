#include "modules/dealing/account/soundproperty.h"

#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/idsproperty.h"

#include <QCheckBox>
#include <QListWidget>
#include <QVBoxLayout>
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
    delete m_editor.data();
}

int CSoundProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), Width, Height);
    return m_item;
}

QCheckBox* CSoundProperty::checkBox() const
{
    return m_editor ? m_editor->findChild<QCheckBox*>() : nullptr;
}

QListWidget* CSoundProperty::list() const
{
    return m_editor ? m_editor->findChild<QListWidget*>() : nullptr;
}

void CSoundProperty::build()
{
    QWidget* area = dealing::PropertyItemArea(m_page, m_group, m_item);
    if (!area || (m_editor && m_editor->parentWidget() == area))
        return;
    delete m_editor.data();
    m_editor = new QWidget(area);
    m_editor->setObjectName(QStringLiteral("SoundEditor"));
    m_editor->setFixedSize(dealing::PropertyItemSize(m_page, m_group, m_item, QSize(Width, Height)));
    auto* layout = new QVBoxLayout(m_editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QCheckBox(m_name, m_editor));
    auto* events = new QListWidget(m_editor);
    events->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(events);
    m_editor->show();
}

void CSoundProperty::fill()
{
    if (!m_settings)
        return;
    if (QCheckBox* box = checkBox())
        box->setChecked(m_settings->sounds.enabledSounds);
    QListWidget* events = list();
    if (!events)
        return;
    events->clear();
    for (const CSoundItem& sound : m_settings->sounds.items) {
        auto* row = new QListWidgetItem(sound.title, events);
        row->setToolTip(sound.path);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState(sound.enabled ? Qt::Checked : Qt::Unchecked);
    }
}

void CSoundProperty::inicWidget()
{
    build();
    fill();
}

void CSoundProperty::ReInicWidget()
{
    fill();
}

int CSoundProperty::SetProperty()
{
    fill();
    return 0;
}

// The list's rows are the sound list's items in order; a list the settings
// outgrew since it was filled is left alone rather than matched by guess.
void CSoundProperty::changeValue(QVariant&, stateChangeProperty& state)
{
    QCheckBox* box = checkBox();
    QListWidget* events = list();
    if (!m_settings || !box || !events)
        return;
    std::vector<CSoundItem>& items = m_settings->sounds.items;
    bool changed = box->isChecked() != m_settings->sounds.enabledSounds;
    m_settings->sounds.enabledSounds = box->isChecked();
    if (events->count() == int(items.size()))
        for (int i = 0; i < events->count(); ++i) {
            const bool on = events->item(i)->checkState() == Qt::Checked;
            changed = changed || on != items[size_t(i)].enabled;
            items[size_t(i)].enabled = on;
        }
    if (changed)
        state.changed = state.changed || m_notify;
}
