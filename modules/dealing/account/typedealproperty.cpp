#include "modules/dealing/account/typedealproperty.h"

#include "modkit/gui/deferreddelete.h"
#include "modkit/records/propertyrecords.h"
#include "modules/dealing/deal/propertydeal.h"

#include <QApplication>
#include <QWidget>

namespace {
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}
} // namespace

QWidget* dealing::PropertyItemArea(CPropertyWork* page, int group, int item)
{
    if (!page || item < 0)
        return nullptr;
    const PROPERTY* record = page->getPropertyItem(group, item);
    if (!record || record->type != PROPERTY_WIDGET || !record->value)
        return nullptr;
    // The word is the service's: only a widget this application still has is taken.
    auto* area = reinterpret_cast<QWidget*>(static_cast<const PROPERTY_WIDGET_VALUE*>(record->value)->window);
    if (!area || !QApplication::allWidgets().contains(area))
        return nullptr;
    return area;
}

QSize dealing::PropertyItemSize(CPropertyWork* page, int group, int item, const QSize& fallback)
{
    const PROPERTY* record = page && item >= 0 ? page->getPropertyItem(group, item) : nullptr;
    if (!record || record->type != PROPERTY_WIDGET || !record->value)
        return fallback;
    const auto* block = static_cast<const PROPERTY_WIDGET_VALUE*>(record->value);
    return QSize(qMax(0, block->width), qMax(0, block->height));
}

CTypeDealProperty::CTypeDealProperty(CIdsObject* session, CPropertyWork* page, int tag, int group,
                                     market_ranges::CMarketRanges& ranges, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, false), m_session(session), m_ranges(ranges)
{
    AddProperty(name, hint);
}

CTypeDealProperty::~CTypeDealProperty()
{
    fx::DeleteWhenNoModalRuns(m_editor.data());
}

int CTypeDealProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), Width, Height);
    return m_item;
}

// The editor keeps a copy of the ranges it was made with and does not take
// new ones afterwards, so showing other ranges means a new editor.
void CTypeDealProperty::showRanges()
{
    QWidget* area = dealing::PropertyItemArea(m_page, m_group, m_item);
    fx::DeleteWhenNoModalRuns(m_editor.data());
    m_editor.clear();
    if (!area)
        return;
    m_editor = new CPropertyDeal(m_ranges, area);
    m_editor->setObjectName(QStringLiteral("TypeDealEditor"));
    // The editor takes its whole area, as the other editors do: its range
    // buttons lie below the list, beyond the height it would take itself.
    m_editor->setFixedSize(dealing::PropertyItemSize(m_page, m_group, m_item, QSize(Width, Height)));
    m_editor->show();
}

void CTypeDealProperty::inicWidget()
{
    showRanges();
}

void CTypeDealProperty::ReInicWidget()
{
    showRanges();
}

int CTypeDealProperty::SetProperty()
{
    showRanges();
    return 0;
}

// The page's word for a Widget item carries no value: the editor holds it.
void CTypeDealProperty::changeValue(QVariant&, stateChangeProperty& state)
{
    if (!m_editor)
        return;
    const market_ranges::CMarketRanges chosen = m_editor->ranges;
    if (chosen.dealType != m_ranges.dealType || chosen.marketRange != m_ranges.marketRange)
        state.changed = state.changed || m_notify;
    m_ranges.dealType = chosen.dealType;
    m_ranges.marketRange = chosen.marketRange;
}
