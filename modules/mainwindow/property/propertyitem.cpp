/*
 * Holds what the settings editors share: the name and hint taken from the record, the test for the
 * same item, guarded access to the value block and adding widgets to the box.
 */
#include "modules/mainwindow/property/propertyitem.h"

#include "modules/mainwindow/property/propertygroup.h"

#include "modkit/records/propertyrecords.h"
#include "modkit/text/unicodestring.h"

#include <QLayout>

CPropertyItem::CPropertyItem(CPropertyGroup* group, PROPERTY* item) : m_group(group), m_item(item)
{
    if (item) {
        m_name = fromUnicodeField(item->name, PROPERTY_NAME_UNITS);
        m_hint = fromUnicodeField(item->hint, PROPERTY_TEXT_UNITS);
    }
}

CPropertyItem::~CPropertyItem() = default;

void CPropertyItem::Recreate(PROPERTY*) {}

int CPropertyItem::isIdenticalProperty(const PROPERTY* item) const
{
    // Compares type and position but not the value, so a record from another copy of the page
    // still finds its editor.
    return m_item && item && m_item->type == item->type && m_item->groupIndex == item->groupIndex &&
            m_item->itemIndex == item->itemIndex
        ? 1
        : 0;
}

void* CPropertyItem::block(unsigned type) const
{
    // The type is checked first because the result is untyped and the caller has to cast it.
    return carries(m_item, type) ? m_item->value : nullptr;
}

bool CPropertyItem::carries(const PROPERTY* item, unsigned type)
{
    return item && item->value && item->type == type;
}

void CPropertyItem::addToGroup(QWidget* widget) const
{
    if (m_group && m_group->layout())
        m_group->layout()->addWidget(widget);
}
