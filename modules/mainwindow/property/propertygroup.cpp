/*
 * Builds and runs the editors of one settings group. The constructor sets up the box and its
 * layout, then turns the group's records into editors, which the box owns through m_items and
 * deletes in clearListGroup(). Collecting values and applying the skin are passed on to the
 * editors in record order. The page view finds a box by its group index and an editor through
 * findProperty().
 */
#include "modules/mainwindow/property/propertygroup.h"

#include "modules/mainwindow/property/numbereditors.h"
#include "modules/mainwindow/property/propertyeditors.h"
#include "modules/mainwindow/property/propertypage.h"

#include "modkit/records/propertyrecords.h"

#include <QLayout>
#include <QVBoxLayout>

// Leaves the record and view pointers null: IsEnable() then answers false, the identity tests fail
// and createListProperty() builds nothing.
CPropertyGroup::CPropertyGroup() = default;

CPropertyGroup::CPropertyGroup(PROPERTY_GROUP* group, CPropertyPage* view, const QString& name)
    : QGroupBox(view ? view->container() : nullptr), m_group(group), m_view(view)
{
    QPalette colours = palette();
    // The three colour groups are set alike, so these shades stay white when the window loses
    // focus or the group is disabled.
    for (QPalette::ColorGroup part : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(part, QPalette::Dark, Qt::white);
        colours.setColor(part, QPalette::Light, Qt::white);
    }
    setPalette(colours);
    setFlat(true);
    setObjectName(name);
    // Has to exist before the editors are built: CPropertyItem::addToGroup() adds nothing to a box
    // without a layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 0, 0, 0);
    setFixedWidth(240);
    setTitle(name);
    // The destructor does not run when a constructor throws, and the editors' base gives them no
    // QObject parent, so those already built are deleted here.
    try {
        createListProperty();
    } catch (...) {
        clearListGroup();
        throw;
    }
    setEnabled(IsEnable());
}

CPropertyGroup::~CPropertyGroup()
{
    clearListGroup();
}

CPropertyItem* CPropertyGroup::createItem(PROPERTY* item)
{
    if (!item)
        return nullptr;
    switch (item->type) {
    case PROPERTY_INT:
        return new CPropertyIntItem(this, item);
    case PROPERTY_DOUBLE:
        return new CPropertyDoubleItem(this, item);
    case PROPERTY_STRING:
        return new CPropertyTextItem(this, item);
    case PROPERTY_COLOR:
        return new CPropertyColorItem(this, item);
    case PROPERTY_FONT:
        return new CPropertyFontItem(this, item);
    case PROPERTY_LIST:
        return new CPropertyListItem(this, item);
    case PROPERTY_DATETIME:
        return new CPropertyDateTimeItem(this, item);
    case PROPERTY_BOOLEAN:
        return new CPropertyBoolItem(this, item);
    case PROPERTY_WIDGET:
        return new CPropertyUserWidget(this, item);
    default:
        return nullptr;
    }
}

void CPropertyGroup::createListProperty()
{
    if (!m_group || !m_group->properties.items)
        return;
    // Records without an editor are skipped, so positions can differ: of three records with an
    // unknown type in the middle, the third one's editor is m_items[1].
    for (int i = 0; i < m_group->properties.count; ++i)
        if (CPropertyItem* editor = createItem(m_group->properties.items[i]))
            m_items.push_back(editor);
}

void CPropertyGroup::clearListGroup()
{
    for (CPropertyItem* editor : m_items)
        delete editor;
    m_items.clear();
}

void CPropertyGroup::GetItem()
{
    for (CPropertyItem* editor : m_items)
        editor->GetItem();
}

void CPropertyGroup::ApplySkinData()
{
    for (CPropertyItem* editor : m_items)
        if (editor)
            editor->ApplySkinData();
}

void CPropertyGroup::Recreate(const PROPERTY_GROUP* group)
{
    if (!group)
        return;
    setEnabled(group->enabled != 0);
    // IsEnable() reads the record and not the box, so without this line IsAllGroupsDisabled()
    // would go by the old flag.
    if (m_group)
        m_group->enabled = group->enabled;
}

bool CPropertyGroup::isIdenticalGroup(const PROPERTY* item) const
{
    return m_group && item && item->groupIndex == m_group->groupIndex;
}

bool CPropertyGroup::isIdenticalGroups(const PROPERTY_GROUP* group) const
{
    return m_group && group && group->groupIndex == m_group->groupIndex;
}

bool CPropertyGroup::IsEnable() const
{
    return m_group && m_group->enabled != 0;
}

CPropertyItem* CPropertyGroup::findProperty(const PROPERTY* item) const
{
    for (CPropertyItem* editor : m_items)
        if (editor->isIdenticalProperty(item))
            return editor;
    return nullptr;
}

QSize CPropertyGroup::sizeHint() const
{
    // CPropertyPage::createListGroup() adds up these heights to size the scrolled page.
    return layout() ? layout()->totalSizeHint() : QWidget::sizeHint();
}
