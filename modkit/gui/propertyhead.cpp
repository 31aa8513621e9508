/*
 * Keeps one property page as plain C records: a page holds an array of groups, and each group
 * holds an array of pointers to property records with a separate value block. The page owns this
 * memory and releases it with free, so what is stored in it must come from malloc, calloc or
 * realloc. Builders fill a temporary record on the stack and hand it to addProperty, which stores
 * a deep copy. Reading and writing a value goes through a short-lived typed view made for the
 * record's type. Copying a page frees the old groups first and then duplicates the whole tree.
 */
#include "modkit/gui/propertyhead.h"
#include "modkit/text/unicodestring.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Numbers the pages of this module's copy of the kit.
int32_t g_nextPageId = 0;

// Reads at most the given number of units from a fixed-size text field.
QString textOf(const unsigned short* text, int units)
{
    return fromUnicodeField(text, units);
}

// A builder's record: zeroed, its texts, type and group.
PROPERTY makeRecord(uint32_t type, int group, const unsigned short* name, const unsigned short* hint)
{
    PROPERTY record;
    std::memset(&record, 0, sizeof(record));
    record.type = type;
    record.groupIndex = group;
    copyPropertyText(record.name, PROPERTY_NAME_UNITS, textOf(name, PROPERTY_NAME_UNITS), PROPERTY_NAME_UNITS - 1);
    // The hint is held to the length of a name, PROPERTY_NAME_UNITS - 1 units, rather than to the
    // size of its own field.
    copyPropertyText(record.hint, PROPERTY_TEXT_UNITS, textOf(hint, PROPERTY_NAME_UNITS), PROPERTY_NAME_UNITS - 1);
    return record;
}

// Frees from the inside out: a list's entry table hangs on the value block and the value block on
// the record, so each pointer is read before its holder goes. Null is accepted, because a copied
// page may have empty slots.
void freeItem(PROPERTY* item)
{
    if (!item)
        return;
    if (item->type == PROPERTY_LIST && item->value) {
        auto* list = static_cast<PROPERTY_LIST_VALUE*>(item->value);
        std::free(list->entries);
    }
    std::free(item->value);
    std::free(item);
}
} // namespace

// Takes a new page number. The two copying constructors don't come through here and carry the
// number of their source instead.
CPropertyHead::CPropertyHead()
{
    std::memset(&m_page, 0, sizeof(m_page));
    m_page.pageId = g_nextPageId++;
}

// The delegated constructor assigns the number first, and ReInicDatePage then keeps it while it
// fills in the texts.
CPropertyHead::CPropertyHead(const unsigned short* name, const unsigned short* description,
                             const unsigned short* caption, const CORE_OBJECT_SYSTEM& owner)
    : CPropertyHead()
{
    ReInicDatePage(textOf(name, PROPERTY_NAME_UNITS), textOf(description, PROPERTY_TEXT_UNITS),
                   textOf(caption, PROPERTY_TEXT_UNITS), owner);
}

CPropertyHead::CPropertyHead(const PROPERTY_PAGE& source)
{
    // CopyPage begins by freeing the present groups, so the group pointer must be null before it
    // runs.
    std::memset(&m_page, 0, sizeof(m_page));
    CopyPage(source);
}

CPropertyHead::CPropertyHead(const CPropertyHead& source)
{
    std::memset(&m_page, 0, sizeof(m_page));
    CopyPage(source.m_page);
}

CPropertyHead& CPropertyHead::operator=(const PROPERTY_PAGE& source)
{
    // Copying a page onto itself would free the groups that are about to be read.
    if (&source != &m_page)
        CopyPage(source);
    return *this;
}

CPropertyHead& CPropertyHead::operator=(const CPropertyHead& source)
{
    return *this = source.m_page;
}

CPropertyHead::~CPropertyHead()
{
    freeMemoAllGroup();
}

// Empties the page and gives it new texts and a new owner, but the same number, which is also
// returned. The groups are freed before the record is zeroed, since zeroing loses the only pointer
// to them.
int CPropertyHead::ReInicDatePage(const QString& name, const QString& description, const QString& caption,
                                  const CORE_OBJECT_SYSTEM& owner)
{
    const int32_t pageId = m_page.pageId;
    freeMemoAllGroup();
    std::memset(&m_page, 0, sizeof(m_page));
    copyPropertyText(m_page.name, PROPERTY_NAME_UNITS, name, PROPERTY_NAME_UNITS - 1);
    copyPropertyText(m_page.description, PROPERTY_TEXT_UNITS, description, PROPERTY_TEXT_UNITS - 1);
    copyPropertyText(m_page.caption, PROPERTY_TEXT_UNITS, caption, PROPERTY_TEXT_UNITS - 1);
    m_page.owner = owner;
    m_page.pageId = pageId;
    return pageId;
}

void CPropertyHead::ReNameDatePage(const QString& name)
{
    copyPropertyText(m_page.name, PROPERTY_NAME_UNITS, name, PROPERTY_NAME_UNITS - 1);
}

void CPropertyHead::getInterface(CORE_OBJECT_SYSTEM& owner) const
{
    owner = m_page.owner;
}

int CPropertyHead::CreatePropertyGroup(const QString& name)
{
    PROPERTY_GROUP group;
    std::memset(&group, 0, sizeof(group));
    copyPropertyText(group.name, PROPERTY_NAME_UNITS, name, PROPERTY_NAME_UNITS - 1);
    group.enabled = 1;
    return addGroup(group);
}

// Appends a group and returns its index, or -1 when the count is negative or memory runs out; the
// existing groups then stay as they were. Growing may move the array, so pointers from
// getPropertyGroup must not be kept across this call.
int CPropertyHead::addGroup(const PROPERTY_GROUP& group)
{
    if (m_page.groupCount < 0)
        return -1;
    auto* grown = static_cast<PROPERTY_GROUP*>(
        std::realloc(m_page.groups, size_t(m_page.groupCount + 1) * sizeof(PROPERTY_GROUP)));
    if (!grown)
        return -1;
    m_page.groups = grown;
    const int index = m_page.groupCount;
    // A flat copy: a property list inside the given group is not duplicated but taken over, and is
    // later freed with this page.
    std::memcpy(&grown[index], &group, sizeof(PROPERTY_GROUP));
    // The position decides the index, whatever the caller had in the field: the first group gets
    // 0, the next 1.
    grown[index].groupIndex = index;
    ++m_page.groupCount;
    return index;
}

// Answers null for an index outside the page. The pointer leads into the page's own array and ends
// with the next added group, reset or page copy.
PROPERTY_GROUP* CPropertyHead::getPropertyGroup(int group) const
{
    if (group < 0 || group >= m_page.groupCount || !m_page.groups)
        return nullptr;
    return &m_page.groups[group];
}

int CPropertyHead::getCountPropertyInGroup(int group) const
{
    const PROPERTY_GROUP* found = getPropertyGroup(group);
    // An unknown group counts as empty, so a caller cannot tell the two apart here.
    return found ? found->properties.count : 0;
}

// Besides a bad index, null can also mean an empty slot left by CopyGroup for a record it could
// not copy.
PROPERTY* CPropertyHead::getPropertyItem(int group, int item) const
{
    const PROPERTY_GROUP* found = getPropertyGroup(group);
    if (!found || item < 0 || item >= found->properties.count || !found->properties.items)
        return nullptr;
    return found->properties.items[item];
}

// Picks the view class by the record's type; the caller owns the view. With copy set, the view is
// built from a reference and holds a record of its own. Otherwise it works on the given record,
// which must outlive it. Null and unknown types give null, so callers need only test the result.
CPropertyParamItem* CPropertyHead::createData(PROPERTY* record, bool copy)
{
    if (!record)
        return nullptr;
    switch (record->type) {
    case PROPERTY_INT:
        return copy ? new CPropertyParamInt(*record) : new CPropertyParamInt(record);
    case PROPERTY_DOUBLE:
        return copy ? new CPropertyParamDouble(*record) : new CPropertyParamDouble(record);
    case PROPERTY_STRING:
        return copy ? new CPropertyParamString(*record) : new CPropertyParamString(record);
    case PROPERTY_COLOR:
        return copy ? new CPropertyParamColor(*record) : new CPropertyParamColor(record);
    case PROPERTY_FONT:
        return copy ? new CPropertyParamFont(*record) : new CPropertyParamFont(record);
    case PROPERTY_LIST:
        return copy ? new CPropertyParamList(*record) : new CPropertyParamList(record);
    case PROPERTY_DATETIME:
        return copy ? new CPropertyParamDateTime(*record) : new CPropertyParamDateTime(record);
    case PROPERTY_BOOLEAN:
        return copy ? new CPropertyParamBoolean(*record) : new CPropertyParamBoolean(record);
    case PROPERTY_WIDGET:
        return copy ? new CPropertyParamWidget(*record) : new CPropertyParamWidget(record);
    default:
        return nullptr;
    }
}

// Makes a deep copy by building a copying view, taking its record and marking the view as a
// borrower, so that the view's destruction leaves the record alive. The caller then owns the
// record and frees it with freeItem.
PROPERTY* CPropertyHead::copyProperty(const PROPERTY* record)
{
    if (!record || record->type > PROPERTY_WIDGET)
        return nullptr;
    // The const is cast away only to fit createData's parameter; the copying form takes the record
    // by reference as its source.
    std::unique_ptr<CPropertyParamItem> view(createData(const_cast<PROPERTY*>(record), true));
    if (!view)
        return nullptr;
    PROPERTY* copy = view->record();
    // The copy outlives its view.
    view->setBorrowed(true);
    return copy;
}

// Stores a deep copy at the end of the group and returns its index, or -1 on failure. Because the
// value block is copied too, the caller's record may point to local variables. The indices in the
// stored copy are set from its real position, not taken from the record.
int CPropertyHead::addProperty(int group, const PROPERTY& record)
{
    PROPERTY_GROUP* found = getPropertyGroup(group);
    if (!found)
        return -1;
    PROPERTY* copy = copyProperty(&record);
    if (!copy)
        return -1;
    LIST_PROPERTY& list = found->properties;
    auto* grown = static_cast<PROPERTY**>(std::realloc(list.items, size_t(list.count + 1) * sizeof(PROPERTY*)));
    if (!grown) {
        // The copy belongs to no list yet, so it has to be freed here; the old array is still
        // valid after a failed realloc.
        freeItem(copy);
        return -1;
    }
    list.items = grown;
    const int index = list.count;
    grown[index] = copy;
    copy->itemIndex = index;
    copy->groupIndex = found->groupIndex;
    ++list.count;
    return index;
}

int CPropertyHead::AddPropertyIntItem(int group, const unsigned short* name, const unsigned short* hint, int value,
                                      int minimum, int maximum, bool disabled)
{
    PROPERTY record = makeRecord(PROPERTY_INT, group, name, hint);
    // The block lives on the stack, which is enough because addProperty copies it before
    // returning. The other builders rely on the same.
    PROPERTY_INT_VALUE block = {value, minimum, maximum};
    record.value = &block;
    record.disabled = disabled ? 1 : 0;
    return addProperty(group, record);
}

// The unnamed flag has no effect. Only the value and the number of decimals vary; the numbers
// between them in the block are the same for each property made here.
int CPropertyHead::AddPropertyDoubleItem(int group, const unsigned short* name, const unsigned short* hint,
                                         double value, bool, int decimals, bool disabled)
{
    PROPERTY record = makeRecord(PROPERTY_DOUBLE, group, name, hint);
    PROPERTY_DOUBLE_VALUE block = {value, 0.0001, -1e11, 1e11, decimals};
    record.value = &block;
    record.disabled = disabled ? 1 : 0;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyTextItem(int group, const unsigned short* name, const unsigned short* hint,
                                       const unsigned short* text)
{
    PROPERTY record = makeRecord(PROPERTY_STRING, group, name, hint);
    PROPERTY_STRING_VALUE block;
    copyPropertyText(block.text, PROPERTY_TEXT_UNITS, textOf(text, PROPERTY_TEXT_UNITS), PROPERTY_TEXT_UNITS - 1);
    record.value = &block;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyColorItem(int group, const unsigned short* name, const unsigned short* hint,
                                        const QColor& colour)
{
    PROPERTY record = makeRecord(PROPERTY_COLOR, group, name, hint);
    // rgb() leaves out the transparency: a half-transparent red is stored as opaque red.
    PROPERTY_COLOR_VALUE block = {colour.rgb()};
    record.value = &block;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyFontItem(int group, const unsigned short* name, const unsigned short* hint,
                                       const QFont& font)
{
    PROPERTY record = makeRecord(PROPERTY_FONT, group, name, hint);
    PROPERTY_FONT_VALUE block;
    std::memset(&block, 0, sizeof(block));
    copyPropertyText(block.family, PROPERTY_TEXT_UNITS, font.family(), PROPERTY_TEXT_UNITS - 1);
    // Qt answers -1 here for a font whose size was set in pixels, and that is stored as it is.
    block.pointSize = font.pointSize();
    // Weight is reduced to a yes or no, so a font rebuilt from this block cannot recover the exact
    // weight. Oblique is likewise folded into italic on the next line.
    block.bold = font.weight() > 50 ? 1 : 0;
    block.italic = font.style() != QFont::StyleNormal ? 1 : 0;
    block.underline = font.underline() ? 1 : 0;
    block.strikeOut = font.strikeOut() ? 1 : 0;
    record.value = &block;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyListItem(int group, const unsigned short* name, const unsigned short* hint,
                                       const QStringList& entries, int selected)
{
    PROPERTY record = makeRecord(PROPERTY_LIST, group, name, hint);
    PROPERTY_LIST_VALUE block;
    block.count = int32_t(entries.size());
    // Stored as given, without a check against the number of entries.
    block.selected = selected;
    block.entries = nullptr;
    // Owns the entry table until the function returns. The block only borrows it, and addProperty
    // must have made its copy by then.
    std::unique_ptr<PROPERTY_LIST_ENTRY[]> table;
    if (!entries.isEmpty()) {
        table.reset(new PROPERTY_LIST_ENTRY[size_t(entries.size())]);
        for (int i = 0; i < entries.size(); ++i)
            copyPropertyText(table[size_t(i)].text, PROPERTY_LIST_ENTRY_UNITS, entries.at(i),
                             PROPERTY_LIST_ENTRY_UNITS - 1);
        block.entries = table.get();
    }
    record.value = &block;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyDateTimeItem(int group, const unsigned short* name, const unsigned short* hint,
                                           const QDateTime& moment)
{
    PROPERTY record = makeRecord(PROPERTY_DATETIME, group, name, hint);
    PROPERTY_DATETIME_VALUE block = {-1};
    // An invalid moment is stored as -1, otherwise the seconds since the start of 1970 in UTC.
    storePropertySeconds(block, moment.isValid() ? moment.toSecsSinceEpoch() : -1);
    record.value = &block;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyBoolItem(int group, const unsigned short* name, const unsigned short* hint, bool value)
{
    PROPERTY record = makeRecord(PROPERTY_BOOLEAN, group, name, hint);
    PROPERTY_BOOLEAN_VALUE block = {uint8_t(value ? 1 : 0)};
    record.value = &block;
    return addProperty(group, record);
}

int CPropertyHead::AddPropertyWidget(int group, const unsigned short* name, const unsigned short* hint, int width,
                                     int height)
{
    PROPERTY record = makeRecord(PROPERTY_WIDGET, group, name, hint);
    // The block takes height before width, the reverse of the parameters; swapping them would
    // compile without a warning.
    PROPERTY_WIDGET_VALUE block = {0, height, width};
    record.value = &block;
    return addProperty(group, record);
}

// A bad index, an empty slot or an unknown type gives a null view, and the answer is then an
// invalid QVariant.
QVariant CPropertyHead::GetPropertyItem(int group, int item) const
{
    std::unique_ptr<CPropertyParamItem> view(createData(getPropertyItem(group, item), false));
    return view ? view->GetPropertyItem() : QVariant();
}

// Writes through a view onto the stored record, so the page itself changes. The returned record
// still belongs to the page; null means there was nothing to set.
PROPERTY* CPropertyHead::SetProperty(int group, int item, const QVariant& value)
{
    PROPERTY* record = getPropertyItem(group, item);
    std::unique_ptr<CPropertyParamItem> view(createData(record, false));
    if (!view)
        return nullptr;
    view->SetProperty(value);
    return record;
}

// Replaces the entries of a list property and selects the first. Item comes before group here,
// unlike in the other accessors. With five entries and a count of 2, only the first two are taken;
// a count of 0 leaves an empty list without a table. Returns 0, or -1 with the old list untouched.
int CPropertyHead::ChangePropertyListItem(int item, int group, const QStringList& entries, int count)
{
    PROPERTY* record = getPropertyItem(group, item);
    if (!record || record->type != PROPERTY_LIST || !record->value)
        return -1;
    // The caller's count is checked, not trusted: it must name entries that exist.
    if (count < 0 || count > entries.size())
        return -1;
    PROPERTY_LIST_ENTRY* table = nullptr;
    if (count > 0) {
        table = static_cast<PROPERTY_LIST_ENTRY*>(std::calloc(size_t(count), sizeof(PROPERTY_LIST_ENTRY)));
        if (!table)
            return -1;
        for (int i = 0; i < count; ++i)
            copyPropertyText(table[i].text, PROPERTY_LIST_ENTRY_UNITS, entries.at(i), PROPERTY_LIST_ENTRY_UNITS - 1);
    }
    auto* list = static_cast<PROPERTY_LIST_VALUE*>(record->value);
    // The old table goes only after the new one is complete, so the failures above can return
    // without harm to the list.
    std::free(list->entries);
    list->entries = table;
    list->count = count;
    list->selected = 0;
    return 0;
}

// Replaces this page with a deep copy, including the source's page number and owner. Returns 0, or
// 1 when the group array could not be allocated; the page then has its texts but no groups.
int CPropertyHead::CopyPage(const PROPERTY_PAGE& source)
{
    if (&source == &m_page)
        return 0;
    freeMemoAllGroup();
    std::memcpy(&m_page, &source, sizeof(PROPERTY_PAGE));
    // The flat copy has just brought in the source's group pointer. It is cleared at once, as
    // otherwise both pages would free the same groups.
    m_page.groups = nullptr;
    const int32_t count = source.groupCount;
    m_page.groupCount = 0;
    if (count <= 0 || !source.groups)
        return 0;
    auto* groups = static_cast<PROPERTY_GROUP*>(std::calloc(size_t(count), sizeof(PROPERTY_GROUP)));
    if (!groups)
        return 1;
    m_page.groups = groups;
    m_page.groupCount = count;
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(&groups[i], &source.groups[i], sizeof(PROPERTY_GROUP));
        // The same applies to each group: its list still points to the source's items until it is
        // cleared, and CopyGroup then fills in new ones.
        groups[i].properties.count = 0;
        groups[i].properties.items = nullptr;
        CopyGroup(source.groups[i].properties, groups[i].properties, i);
    }
    return 0;
}

// Returns 1 both for an empty source and for failed memory, leaving the target empty. CopyPage
// ignores the result, so a group whose items could not be copied stays in the page without them.
int CPropertyHead::CopyGroup(const LIST_PROPERTY& source, LIST_PROPERTY& target, int group)
{
    target.count = 0;
    target.items = nullptr;
    if (!source.items || source.count <= 0)
        return 1;
    auto* items = static_cast<PROPERTY**>(std::calloc(size_t(source.count), sizeof(PROPERTY*)));
    if (!items)
        return 1;
    target.items = items;
    target.count = source.count;
    for (int32_t j = 0; j < source.count; ++j) {
        PROPERTY* copy = copyProperty(source.items[j]);
        // A record that cannot be copied leaves a null slot instead of closing the gap, so the
        // others keep their indices. Of three items with an unknown type in the middle, the count
        // stays 3 and slot 1 is null.
        if (copy) {
            copy->groupIndex = group;
            copy->itemIndex = j;
        }
        items[j] = copy;
    }
    return 0;
}

// Copies the value blocks of widget properties from this page into the other one; nothing flows
// back. Entries without a widget property at the same place here are left alone.
void CPropertyHead::CopyWidgetParam(PROPERTY_PAGE& other) const
{
    for (int32_t g = 0; g < other.groupCount && other.groups; ++g) {
        const LIST_PROPERTY& list = other.groups[g].properties;
        for (int32_t i = 0; i < list.count && list.items; ++i) {
            PROPERTY* theirs = list.items[i];
            if (!theirs || theirs->type != PROPERTY_WIDGET || !theirs->value)
                continue;
            // The partner is found by the indices stored in the other page's record, not by the
            // loop's position, so those indices must be right.
            const PROPERTY* mine = getPropertyItem(theirs->groupIndex, theirs->itemIndex);
            if (!mine || mine->type != PROPERTY_WIDGET || !mine->value)
                continue;
            std::memcpy(theirs->value, mine->value, sizeof(PROPERTY_WIDGET_VALUE));
        }
    }
}

// Leaves the list empty with a null pointer, so a second call finds nothing to free.
void CPropertyHead::freeMemoAllProperty(LIST_PROPERTY& list)
{
    for (int32_t i = 0; i < list.count && list.items; ++i)
        freeItem(list.items[i]);
    std::free(list.items);
    list.items = nullptr;
    list.count = 0;
}

// Frees the items of each group before the array that holds the groups. The page's texts, owner
// and number remain, and the page can take new groups afterwards.
void CPropertyHead::freeMemoAllGroup()
{
    for (int32_t g = 0; g < m_page.groupCount && m_page.groups; ++g)
        freeMemoAllProperty(m_page.groups[g].properties);
    std::free(m_page.groups);
    m_page.groups = nullptr;
    m_page.groupCount = 0;
}
