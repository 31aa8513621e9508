/*
 * Carries settings between a series and the items of its property page. A row's constructor calls
 * AddProperty, which adds the item and keeps its index in m_item; later calls reach the item by
 * group and index. Plain rows write through a pointer into the caller's data or call the series,
 * so that target must outlive the row. Widget rows get their form only in inicWidget, once the
 * page holds a host area, and until then changeValue does nothing. Rows over an int32_t variable
 * compare before they write, so applying the same value again leaves state.changed alone.
 */
#include "modules/quotes/series/seriesrows.h"

#include "modules/quotes/series/baseindicator.h"
#include "modules/quotes/series/dependentindicator.h"
#include "modules/quotes/ui/controllen.h"
#include "modules/quotes/ui/ownersymbol.h"
#include "modules/quotes/ui/tickdataproperty.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"

#include <QApplication>
#include <QDateTime>

namespace {
// The pointer leads into the string's own buffer and is good only while that string lives
// unchanged. Callers pass it straight to the page within one call and keep nothing.
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}

// The host area the property service wrote into a widget item, when it is a
// live widget of this process.
QWidget* hostArea(CPropertyWork* page, int group, int item, QSize& size)
{
    // A negative item means there is no page item to look up.
    if (!page || item < 0)
        return nullptr;
    const PROPERTY* record = page->getPropertyItem(group, item);
    if (!record || record->type != PROPERTY_WIDGET || !record->value)
        return nullptr;
    const auto* value = static_cast<const PROPERTY_WIDGET_VALUE*>(record->value);
    auto* widget = reinterpret_cast<QWidget*>(value->window);
    // The stored window is only compared as an address with the widgets Qt currently knows.
    // Nothing reads through it before that, so a handle of a closed window or of another process
    // ends here.
    if (!widget || !QApplication::allWidgets().contains(widget))
        return nullptr;
    // Filled only on success. Callers start with a default QSize, which is invalid, and test it
    // before resizing, so a record with width or height 0 leaves the form at its own size.
    size = QSize(value->width, value->height);
    return widget;
}
} // namespace

// ---- change symbol ----------------------------------------------------------

CListOwnerProperty::CListOwnerProperty(CPropertyWork* page, int tag, int group, bool notify, CSeriesHost* host,
                                       const QString& current, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_host(host), m_name(current)
{
    // Called from a constructor, the virtual AddProperty is this class's version; an override in a
    // further derived class would not run here.
    AddProperty(name, hint);
}

// The QPointer turns null when the chooser is destroyed elsewhere, for instance with its parent,
// so this delete cannot hit it twice.
CListOwnerProperty::~CListOwnerProperty()
{
    delete m_widget.data();
}

int CListOwnerProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), 205, 50);
    return m_item;
}

// The passed value is not used: the chooser itself holds the answer. Since state is left
// untouched, the owner has to ask changedMark() and chosen() after applying.
void CListOwnerProperty::changeValue(QVariant&, stateChangeProperty&)
{
    if (!m_widget)
        return;
    m_widget->GetData(m_mark, m_name);
    m_widget->ClearEnabled();
}

// Works without a chooser too: the name is kept in m_name, and the next inicWidget builds the
// chooser with it.
void CListOwnerProperty::ReCreateListName(const QString& name)
{
    m_name = name;
    m_mark = false;
    if (m_widget)
        m_widget->ReCreateListName(name);
}

// May run repeatedly: the old chooser goes first, and if no host area is found the row is left
// without one.
void CListOwnerProperty::inicWidget()
{
    delete m_widget.data();
    m_widget = nullptr;
    QSize size;
    QWidget* area = hostArea(m_page, m_group, m_item, size);
    if (!area)
        return;
    // The callback captures the host rather than this row, because ReInicWidget can let go of a
    // chooser that then lives on without the row. The host has to outlive the chooser.
    CSeriesHost* host = m_host;
    m_widget = new COwnerSymbol(
        m_name, [host] { return host ? host->instrumentNames() : QStringList(); },
        host ? host->tr("Tra0058") : QStringLiteral("Enable change symbol"), area);
    if (size.isValid() && !size.isEmpty())
        m_widget->resize(size);
    m_widget->show();
}

// Lets go of the chooser without deleting it. The mark is cleared so that a choice made there is
// not reported later; the name stays for the next chooser.
void CListOwnerProperty::ReInicWidget()
{
    m_widget = nullptr;
    m_mark = false;
}

// ---- coded list -------------------------------------------------------------

CIntListToListProperty::CIntListToListProperty(CPropertyWork* page, int tag, int group, bool notify,
                                               const QStringList& names, const std::vector<int>& codes,
                                               int32_t* variable, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_names(names), m_codes(codes), m_variable(variable)
{
    AddProperty(name, hint);
}

// With codes {2, 5, 9} a variable of 5 gives entry 1. A code not in the list gives entry 0 while
// the variable keeps its value; of equal codes the first one wins.
int CIntListToListProperty::indexOfCurrent() const
{
    for (size_t i = 0; i < m_codes.size(); ++i)
        if (m_codes[i] == *m_variable)
            return int(i);
    return 0;
}

int CIntListToListProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_names, indexOfCurrent());
    return m_item;
}

int CIntListToListProperty::SetProperty()
{
    if (m_item >= 0)
        m_page->SetPropertyMessage(m_group, m_item, QVariant(indexOfCurrent()));
    return 0;
}

// The page returns a list index, which is turned back into a code: with codes {2, 5, 9} index 2
// stores 9. An unreadable or out-of-range index changes nothing.
void CIntListToListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!ok || index < 0 || index >= int(m_codes.size()))
        return;
    if (m_codes[size_t(index)] != *m_variable) {
        *m_variable = m_codes[size_t(index)];
        // Without m_notify the new code is still stored, but the caller is not told through state.
        if (m_notify)
            state.changed = true;
    }
}

// ---- first date -------------------------------------------------------------

CDateTimeProperty::CDateTimeProperty(CPropertyWork* page, int tag, int group, CDependetIndicator* series,
                                     const QString& name, const QString& hint)
    : COneProperty(page, tag, group, true), m_series(series)
{
    AddProperty(name, hint);
}

// The limit is kept in seconds since the epoch and shown in UTC, so 3600 reads 01:00 whatever the
// machine's time zone is.
int CDateTimeProperty::AddProperty(const QString& name, const QString& hint)
{
    coreLimitTimeForData limits;
    m_series->getLimitDate(&limits);
    m_item = m_page->AddPropertyDateTimeItem(m_group, units(name), units(hint),
                                             QDateTime::fromSecsSinceEpoch(limits.first, Qt::UTC));
    return m_item;
}

int CDateTimeProperty::SetProperty()
{
    coreLimitTimeForData limits;
    m_series->getLimitDate(&limits);
    if (m_item >= 0)
        m_page->SetProperty(m_group, m_item, QVariant(QDateTime::fromSecsSinceEpoch(limits.first, Qt::UTC)));
    return 0;
}

// Differs from SetProperty only in the page call used. Both ask the series afresh, so neither
// shows a remembered limit.
int CDateTimeProperty::RefreshProperty()
{
    coreLimitTimeForData limits;
    m_series->getLimitDate(&limits);
    if (m_item >= 0)
        m_page->SetPropertyMessage(m_group, m_item, QVariant(QDateTime::fromSecsSinceEpoch(limits.first, Qt::UTC)));
    return 0;
}

// The series is the one to store and act on a new start, so state stays untouched. The end limit
// is read just before and handed back unchanged.
void CDateTimeProperty::changeValue(QVariant& value, stateChangeProperty&)
{
    const QDateTime moment = value.toDateTime();
    if (!moment.isValid())
        return;
    coreLimitTimeForData limits;
    m_series->getLimitDate(&limits);
    const qint64 seconds = moment.toSecsSinceEpoch();
    // The comparison is done in 64 bits and the range is checked before the cast, so the narrowing
    // to int32_t loses nothing. An unchanged start does not reach the series.
    if (seconds != limits.first && seconds > 0 && seconds < INT32_MAX)
        m_series->changeLimitData(int32_t(seconds), limits.second, true, true);
}

// ---- time frame -------------------------------------------------------------

CTimeFrameListProperty::CTimeFrameListProperty(CPropertyWork* page, int tag, int group, bool notify,
                                               const QStringList& names, CDependetIndicator* series,
                                               const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_names(names), m_series(series)
{
    AddProperty(name, hint);
}

int CTimeFrameListProperty::AddProperty(const QString& name, const QString& hint)
{
    // m_index remembers the entry last shown; changeValue measures a new choice against it.
    m_index = m_series->GetCurrentNameIndexTimeFrame(nullptr);
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_names, m_index);
    return m_item;
}

int CTimeFrameListProperty::SetProperty()
{
    m_index = m_series->GetCurrentNameIndexTimeFrame(nullptr);
    if (m_item >= 0)
        m_page->SetProperty(m_group, m_item, QVariant(m_index));
    return 0;
}

void CTimeFrameListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    // The bound is the series' own period list, not m_names, because the index is handed to the
    // series.
    if (!ok || index < 0 || index >= int(m_series->periods().size()) || index == m_index)
        return;
    // Stored before the series is called, so if that call led back here with the same index, the
    // check above would stop it.
    m_index = index;
    m_series->ChangeNameIndexTimeFrame(index, true);
    // Raised whether or not m_notify is set, unlike in the coded list.
    state.changed = true;
}

// The new names are kept even when the row has no item. With one, the list is replaced before the
// index is set, because the index counts in the new list.
void CTimeFrameListProperty::RecreateProperty(const QStringList& names, int count)
{
    m_names = names;
    if (m_item < 0)
        return;
    m_page->ChangePropertyListItem(m_item, m_group, names, count);
    m_index = m_series->GetCurrentNameIndexTimeFrame(nullptr);
    m_page->SetPropertyMessage(m_group, m_item, QVariant(m_index));
}

// ---- colour word ------------------------------------------------------------

CColorWordProperty::CColorWordProperty(CPropertyWork* page, int tag, int group, bool notify, int32_t* variable,
                                       const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_variable(variable)
{
    AddProperty(name, hint);
}

// QColor built from a QRgb ignores the alpha byte, so the upper byte of the word has no effect on
// the colour shown.
int CColorWordProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyColorItem(m_group, units(name), units(hint), QColor(QRgb(*m_variable)));
    return m_item;
}

int CColorWordProperty::SetProperty()
{
    if (m_item >= 0)
        m_page->SetProperty(m_group, m_item, QVariant(QColor(QRgb(*m_variable))));
    return 0;
}

void CColorWordProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    // A value that does not convert to a colour is read as text: "#ff8000" ends up as 0xFF8000.
    // Text Qt cannot read gives an invalid colour, and the variable keeps its value.
    const QColor colour = value.canConvert<QColor>() ? value.value<QColor>() : QColor(value.toString());
    if (!colour.isValid())
        return;
    // Colour words hold plain RGB values.
    const int32_t rgb = int32_t(colour.rgb() & 0xFFFFFFu);
    // The whole word is compared, so one with its upper byte set differs from the same colour
    // without it and is rewritten.
    if (rgb != *m_variable) {
        *m_variable = rgb;
        if (m_notify)
            state.changed = true;
    }
}

// ---- candle field -----------------------------------------------------------

CFieldListProperty::CFieldListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& names,
                                       int32_t* variable, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_names(names), m_variable(variable)
{
    AddProperty(name, hint);
}

// A value outside 0..3 is shown as entry 0; the variable itself is not corrected here.
int CFieldListProperty::shownIndex() const
{
    return *m_variable >= 0 && *m_variable <= 3 ? *m_variable : 0;
}

int CFieldListProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_names, shownIndex());
    return m_item;
}

int CFieldListProperty::SetProperty()
{
    if (m_item >= 0)
        m_page->SetProperty(m_group, m_item, QVariant(shownIndex()));
    return 0;
}

// An unreadable or out-of-range choice is stored as field 0 instead of being ignored, and a change
// is reported whatever m_notify says.
void CFieldListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    bool ok = false;
    int field = value.toInt(&ok);
    if (!ok || field < 0 || field > 3)
        field = 0;
    if (field != *m_variable) {
        *m_variable = field;
        state.changed = true;
    }
}

// ---- pen style --------------------------------------------------------------

CTypeLineListProperty::CTypeLineListProperty(CPropertyWork* page, int tag, int group, bool notify,
                                             const QStringList& names, int32_t* variable, const QString& name,
                                             const QString& hint)
    : COneProperty(page, tag, group, notify), m_names(names), m_variable(variable)
{
    AddProperty(name, hint);
}

// Styles count from 1 and list entries from 0, so style 3 is shown as entry 2. A value such as 0
// falls back to the first entry.
int CTypeLineListProperty::shownIndex() const
{
    return *m_variable >= 1 && *m_variable <= 6 ? *m_variable - 1 : 0;
}

int CTypeLineListProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_names, shownIndex());
    return m_item;
}

int CTypeLineListProperty::SetProperty()
{
    if (m_item >= 0)
        m_page->SetProperty(m_group, m_item, QVariant(shownIndex()));
    return 0;
}

void CTypeLineListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    // Five pen styles are offered: solid to dash-dot-dot.
    if (!ok || index < 0 || index > 4)
        return;
    // The reverse of shownIndex: entry 2 is stored as style 3.
    const int32_t style = index + 1;
    if (style != *m_variable) {
        *m_variable = style;
        state.changed = true;
    }
}

// ---- candle count -----------------------------------------------------------

CEditControlLen::CEditControlLen(CPropertyWork* page, int* count, int tag, int group, const QString& name,
                                 const QString& hint)
    : COneProperty(page, tag, group, true), m_count(count)
{
    AddProperty(name, hint);
}

CEditControlLen::~CEditControlLen()
{
    // The form may outlive the row in its host: it must not call back.
    delete m_widget;
}

int CEditControlLen::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), 205, 50);
    return m_item;
}

void CEditControlLen::inicWidget()
{
    delete m_widget;
    m_widget = nullptr;
    QSize size;
    QWidget* area = hostArea(m_page, m_group, m_item, size);
    if (!area)
        return;
    // Kept in a local until it is fully set up. If its constructor throws, it is still null and
    // the delete in the handler does nothing.
    CMyControlLen* form = nullptr;
    try {
        // The module is looked up at each call, and without one the key itself serves as the text.
        auto translate = [](const char* key) {
            CModule* module = GetModule();
            return module ? module->tr(key) : QString::fromLatin1(key);
        };
        // The callback lets the form clear m_widget, so the row does not hold on to a form that is
        // gone. Without a count the form starts at 1000.
        form = new CMyControlLen([this] { m_widget = nullptr; }, m_count ? *m_count : 1000, translate,
                                 &CMyControlLen::standardAsk, area);
        if (size.isValid() && !size.isEmpty())
            form->resize(size);
        // Comes after the resize, so the width ends at 201 however wide the host area is.
        form->setFixedWidth(201);
        form->show();
        m_widget = form;
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <CEditControlLen::inicWidget>");
        delete form;
        m_widget = nullptr;
    }
}

void CEditControlLen::changeValue(QVariant&, stateChangeProperty& state)
{
    if (!m_widget || !m_count)
        return;
    const int result = m_widget->GetResult();
    // Tested before the lower bound, which the negative code for all data would otherwise fail.
    if (result == CMyControlLen::AllData) {
        *m_count = CMyControlLen::AllData;
        if (m_notify)
            state.changed = true;
        return;
    }
    // Fewer than a thousand candles are not offered: the form shows the
    // smallest count again and nothing changes.
    if (result < 1000) {
        m_widget->SetData(1000);
        return;
    }
    if (result != *m_count) {
        *m_count = result;
        if (m_notify)
            state.changed = true;
    }
}

// ---- tick data --------------------------------------------------------------

CTypeTickData::CTypeTickData(CPropertyWork* page, int tag, int group, CDependetIndicator* series, const QString& name,
                             const QString& hint)
    : COneProperty(page, tag, group, true), m_series(series)
{
    AddProperty(name, hint);
}

// The form's callback writes to this row, so the form is deleted here, while m_widget still
// exists.
CTypeTickData::~CTypeTickData()
{
    delete m_widget;
}

int CTypeTickData::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), 215, 75);
    return m_item;
}

void CTypeTickData::inicWidget()
{
    delete m_widget;
    m_widget = nullptr;
    QSize size;
    QWidget* area = hostArea(m_page, m_group, m_item, size);
    if (!area)
        return;
    // As in the candle-count row, m_widget is set last, so a throw on the way leaves no half-built
    // form behind it.
    CTickDataProperty* widget = nullptr;
    try {
        widget = new CTickDataProperty([this] { m_widget = nullptr; }, area);
        if (size.isValid() && !size.isEmpty())
            widget->resize(size);
        widget->show();
        m_widget = widget;
    } catch (...) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Unknown throw in <CTypeTickData::inicWidget>");
        delete widget;
        m_widget = nullptr;
    }
}

void CTypeTickData::changeValue(QVariant&, stateChangeProperty&)
{
    if (!m_widget || !m_series)
        return;
    // A time of 0 means no usable moment: if GetData leaves both values as they are, the series is
    // not called.
    int32_t type = -1;
    int32_t time = 0;
    m_widget->GetData(type, time);
    // A moment that could not be converted changes nothing.
    if (time > 0)
        m_series->ChangeLimitDataForTick(type, time);
}

// ---- save as default --------------------------------------------------------

namespace quotefeed {

// The row passes itself as the owner the kit's row calls back. CStartParamOwner stands first among
// the bases and is therefore already built at that point; m_series is set only afterwards.
CDefaultProperty::CDefaultProperty(CPropertyWork* page, int tag, int group, CBaseIndicator* series)
    : ::CDefaultProperty(page, tag, group, this, "C0035SetAsDef"), m_series(series)
{
}

// Reached through the owner interface; without a series it does nothing.
void CDefaultProperty::saveStartParam()
{
    if (m_series)
        m_series->saveStartParam();
}

} // namespace quotefeed
