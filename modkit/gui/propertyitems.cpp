/*
 * Gives typed access to the raw value block of a property record, one view class per kind of
 * value, with QVariant as the common currency. The base constructor checks the type tag and then
 * either borrows the caller's record or makes an owned copy of record and block; the derived
 * classes supply the tag, the error texts and the block size. Reading turns the block into a
 * variant, and writing checks for a block, then the variant's type, then changes the block in
 * place. A borrowed view therefore edits the caller's record directly. Failures leave as
 * PropertyException.
 */
#include "modkit/gui/propertyitems.h"
#include "modkit/text/unicodestring.h"

#include <QColor>
#include <QDateTime>
#include <QFont>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {
// Several texts name another class than the one raising them; readers of
// the logs know them by these words.
const CPropertyParamItem::Texts kInt = {"Error memo in CPropertyParamInt",  "Error in CPropertyParamInt",
                                        "Error in CPropertyParamInt",       "Error memo in CPropertyParamInt",
                                        "Error param in CPropertyParamInt", nullptr};
const CPropertyParamItem::Texts kDouble = {"Error memo in CPropertyParamDouble",  "Error in CPropertyParamDouble",
                                           "Error in CPropertyParamDouble",       "Error memo in CPropertyParamDouble",
                                           "Error param in CPropertyParamDouble", nullptr};
const CPropertyParamItem::Texts kString = {"Error memo in CPropertyParamString",  "Error in CPropertyParamString",
                                           "Error in CPropertyParamString",       "Error memo in CPropertyParamString",
                                           "Error param in CPropertyParamString", nullptr};
const CPropertyParamItem::Texts kColor = {"Error memo in CPropertyParamString", "Error in CPropertyParamColor",
                                          "Error in CPropertyParamString",      "Error memo in CPropertyParamColor",
                                          "Error param in CPropertyParamColor", nullptr};
const CPropertyParamItem::Texts kFont = {"Error memo in CPropertyParamFont",  "Error in CPropertyParamFont",
                                         "Error in CPropertyParamFont",       "Error memo in CPropertyParamFont",
                                         "Error param in CPropertyParamFont", nullptr};
const CPropertyParamItem::Texts kList = {"Error memo in CPropertyParamDateTime",
                                         "Error in CPropertyParamList",
                                         "Error in CPropertyParamDateTime",
                                         "CPropertyParamList error in GetPropertyItem",
                                         "CPropertyParamList type in GetPropertyItem",
                                         "CPropertyParamList error in GetPropertyItem"};
const CPropertyParamItem::Texts kDateTime = {"Error memo in CPropertyParamDateTime",
                                             "Error in CPropertyParamDateTime",
                                             "Error in CPropertyParamDateTime",
                                             "CPropertyParamDouble error in CPropertyParamDateTime",
                                             "CPropertyParamDouble error in CPropertyParamDateTime",
                                             "CPropertyParamDouble error in CPropertyParamDateTime"};
const CPropertyParamItem::Texts kBoolean = {"Error memo in CPropertyParamDateTime",
                                            "Error in CPropertyParamBoolean",
                                            "Error in CPropertyParamDateTime",
                                            "CPropertyParamBoolean error in GetPropertyItem",
                                            "CPropertyParamBoolean type in GetPropertyItem",
                                            "CPropertyParamBoolean error in GetPropertyItem"};
// Null slots are allowed, since raise() turns a null text into an empty one.
const CPropertyParamItem::Texts kWidget = {"Error memo in CPropertyParamDateTime",
                                           "Error in CPropertyParamBoolean",
                                           "Error in CPropertyParamDateTime",
                                           nullptr,
                                           nullptr,
                                           nullptr};

// Compares the exact type and does not ask whether a conversion exists: a QString holding "5" is
// not an Int here, although QVariant could convert it.
bool isType(const QVariant& value, int type)
{
    return value.userType() == type;
}
} // namespace

// Fills a fixed field of UTF-16 units and keeps it zero-terminated. With units 8 and maxChars 5, a
// text of 10 units is cut to 5 and the other 3 units stay zero.
void copyPropertyText(unsigned short* field, int units, const QString& text, int maxChars)
{
    // Clears the whole field first, so no tail of a longer earlier text remains and the terminator
    // is already in place.
    std::memset(field, 0, size_t(units) * sizeof(unsigned short));
    // The units - 1 bound reserves the terminator even when maxChars is as large as the field.
    const int count = qMin(qMin(text.size(), maxChars), units - 1);
    if (count > 0)
        std::memcpy(field, text.utf16(), size_t(count) * sizeof(unsigned short));
}

// ---- base ------------------------------------------------------------------------------

CPropertyParamItem::CPropertyParamItem(PROPERTY* record, uint32_t type, const Texts& texts)
    : m_record(record), m_borrowed(true), m_texts(texts)
{
    // A null record and a wrong tag raise the same text. The tag must be checked before the block
    // is used, because block<>() access relies on it for the layout.
    if (!record || record->type != type)
        raise(texts.wrongTypeBorrowing);
    // May be null: a borrowed record without a block is accepted here, and each getter and setter
    // deals with it.
    m_block = record->value;
}

// Builds an independent copy. A constructor that throws does not get its destructor run, so each
// failure after the first allocation calls freeOwned() before raise().
CPropertyParamItem::CPropertyParamItem(const PROPERTY& source, uint32_t type, const Texts& texts, size_t blockSize)
    : m_borrowed(false), m_texts(texts)
{
    m_record = static_cast<PROPERTY*>(std::calloc(1, sizeof(PROPERTY)));
    if (!m_record)
        raise("Error Memo int CPropertyParamItem");
    std::memcpy(m_record, &source, sizeof(PROPERTY));
    // The copied pointer still belongs to the source; it is cleared until this record has a block
    // of its own.
    m_record->value = nullptr;
    if (source.type != type) {
        freeOwned();
        raise(texts.wrongTypeOwning);
    }
    // Stricter than borrowing: an owning view cannot be made from a record without a block.
    if (!source.value) {
        freeOwned();
        raise(texts.noBlockMemory);
    }
    m_block = std::calloc(1, blockSize);
    if (!m_block) {
        freeOwned();
        raise(texts.noBlockMemory);
    }
    // Copies blockSize bytes flat, so the source block must be at least that large and a pointer
    // inside it is copied as it stands. Only the List table is duplicated below.
    std::memcpy(m_block, source.value, blockSize);
    m_record->value = m_block;
    if (type == PROPERTY_LIST) {
        auto* list = static_cast<PROPERTY_LIST_VALUE*>(m_block);
        const auto* from = static_cast<const PROPERTY_LIST_VALUE*>(source.value);
        // After the flat copy this still points at the source's table. It must be null before the
        // allocation below, or a failure there would make freeOwned() free the source's entries.
        list->entries = nullptr;
        // With no entries to copy the table stays null, while count keeps the source's value; code
        // that walks the table has to test the pointer too.
        if (from->count > 0 && from->entries) {
            list->entries =
                static_cast<PROPERTY_LIST_ENTRY*>(std::calloc(size_t(from->count), sizeof(PROPERTY_LIST_ENTRY)));
            if (!list->entries) {
                freeOwned();
                raise(texts.noBlockMemory);
            }
            std::memcpy(list->entries, from->entries, size_t(from->count) * sizeof(PROPERTY_LIST_ENTRY));
        }
    }
}

// Clean-up for a constructor that fails halfway. It frees the List table itself, because the List
// destructor does not run in that case.
void CPropertyParamItem::freeOwned()
{
    // The order matters: the tag is read from the record and the table pointer from the block, so
    // both must still exist here.
    if (m_record && m_record->type == PROPERTY_LIST && m_block)
        std::free(static_cast<PROPERTY_LIST_VALUE*>(m_block)->entries);
    std::free(m_block);
    std::free(m_record);
    m_block = nullptr;
    m_record = nullptr;
    m_borrowed = true;
}

// Frees what an owning view allocated, apart from a List's table, which the derived destructor has
// already released. A borrowed record and block stay with their owner.
CPropertyParamItem::~CPropertyParamItem()
{
    if (!m_borrowed) {
        std::free(m_block);
        std::free(m_record);
    }
}

// Does not return, and callers count on that: they use the block or the value right after a check
// without an else branch.
void CPropertyParamItem::raise(const char* text) const
{
    throw PropertyException(text ? text : "");
}

// Setters call this first, because they write through the block pointer without testing it again.
void CPropertyParamItem::requireBlockForSet() const
{
    if (!m_block)
        raise(m_texts.setWithoutBlock);
}

// ---- Int -------------------------------------------------------------------------------

CPropertyParamInt::CPropertyParamInt(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_INT, kInt)
{
}
// The tag and the sizeof must name the same kind, since the base copies that many bytes from the
// source block. The same holds for the owning constructors below.
CPropertyParamInt::CPropertyParamInt(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_INT, kInt, sizeof(PROPERTY_INT_VALUE))
{
}

// A missing block reads as 0 instead of raising; List, DateTime and Boolean raise in that case.
QVariant CPropertyParamInt::GetPropertyItem() const
{
    return QVariant(m_block ? block<PROPERTY_INT_VALUE>()->value : 0);
}

void CPropertyParamInt::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    if (!isType(value, QMetaType::Int))
        raise(m_texts.setWrongType);
    // The limits describe the editor; a module may store any value.
    block<PROPERTY_INT_VALUE>()->value = value.toInt();
}

// ---- Double ----------------------------------------------------------------------------

CPropertyParamDouble::CPropertyParamDouble(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_DOUBLE, kDouble)
{
}
CPropertyParamDouble::CPropertyParamDouble(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_DOUBLE, kDouble, sizeof(PROPERTY_DOUBLE_VALUE))
{
}

QVariant CPropertyParamDouble::GetPropertyItem() const
{
    return QVariant(m_block ? block<PROPERTY_DOUBLE_VALUE>()->value : 0.0);
}

void CPropertyParamDouble::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    // Float is let in because it widens to double without loss. An Int is refused: QVariant(3.0)
    // is stored, QVariant(3) raises.
    if (!isType(value, QMetaType::Double) && !isType(value, QMetaType::Float))
        raise(m_texts.setWrongType);
    block<PROPERTY_DOUBLE_VALUE>()->value = value.toDouble();
}

// ---- String ----------------------------------------------------------------------------

CPropertyParamString::CPropertyParamString(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_STRING, kString)
{
}
CPropertyParamString::CPropertyParamString(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_STRING, kString, sizeof(PROPERTY_STRING_VALUE))
{
}

QVariant CPropertyParamString::GetPropertyItem() const
{
    // Still a QString variant, only empty, so the caller sees the same type with or without a
    // block.
    if (!m_block)
        return QVariant(QString());
    return QVariant(fromUnicodeField(block<PROPERTY_STRING_VALUE>()->text, PROPERTY_TEXT_UNITS));
}

void CPropertyParamString::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    if (!isType(value, QMetaType::QString))
        raise(m_texts.setWrongType);
    // A text longer than PROPERTY_TEXT_UNITS - 1 units is cut without an error.
    copyPropertyText(block<PROPERTY_STRING_VALUE>()->text, PROPERTY_TEXT_UNITS, value.toString(),
                     PROPERTY_TEXT_UNITS - 1);
}

// ---- Color -----------------------------------------------------------------------------

CPropertyParamColor::CPropertyParamColor(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_COLOR, kColor)
{
}
CPropertyParamColor::CPropertyParamColor(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_COLOR, kColor, sizeof(PROPERTY_COLOR_VALUE))
{
}

QVariant CPropertyParamColor::GetPropertyItem() const
{
    // Without a block this stays a default QColor, which Qt reports as invalid. setRgb() ignores
    // the top byte of the stored word and gives an opaque colour.
    QColor colour;
    if (m_block)
        colour.setRgb(block<PROPERTY_COLOR_VALUE>()->rgb);
    return QVariant(colour);
}

void CPropertyParamColor::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    // An Int is taken bit for bit as the colour word, so 0x00FF0000 is red. QColor::rgb() gives
    // 0xFFFF0000 for the same red; the words differ but read back as equal colours.
    if (isType(value, QMetaType::Int))
        block<PROPERTY_COLOR_VALUE>()->rgb = uint32_t(value.toInt());
    else if (isType(value, QMetaType::QColor))
        block<PROPERTY_COLOR_VALUE>()->rgb = value.value<QColor>().rgb();
    else
        raise(m_texts.setWrongType);
}

// ---- Font ------------------------------------------------------------------------------

CPropertyParamFont::CPropertyParamFont(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_FONT, kFont)
{
}
CPropertyParamFont::CPropertyParamFont(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_FONT, kFont, sizeof(PROPERTY_FONT_VALUE))
{
}

QVariant CPropertyParamFont::GetPropertyItem() const
{
    // Every page built by the kit has a block; a bare record reads as no font.
    if (!m_block)
        return QVariant();
    const auto* data = block<PROPERTY_FONT_VALUE>();
    // A size of zero or less is passed as -1, which lets Qt choose its default size.
    QFont font(fromUnicodeField(data->family, PROPERTY_TEXT_UNITS), data->pointSize > 0 ? data->pointSize : -1);
    // On this weight scale 50 is normal and 75 is bold; the record keeps just a flag, so no other
    // weight comes back.
    font.setWeight(data->bold ? 75 : 50);
    font.setStyle(data->italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setUnderline(data->underline != 0);
    font.setStrikeOut(data->strikeOut != 0);
    return QVariant(font);
}

void CPropertyParamFont::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    if (!isType(value, QMetaType::QFont))
        raise(m_texts.setWrongType);
    const QFont font = value.value<QFont>();
    auto* data = block<PROPERTY_FONT_VALUE>();
    copyPropertyText(data->family, PROPERTY_TEXT_UNITS, font.family(), PROPERTY_TEXT_UNITS - 1);
    // Qt returns -1 here for a font sized in pixels, which the getter then reads as the default
    // size.
    data->pointSize = font.pointSize();
    // Finer detail is lost: a weight of 63 is stored as bold and returns as 75, a weight of 25
    // returns as 50. Oblique likewise returns as italic.
    data->bold = font.weight() > 50 ? 1 : 0;
    data->italic = font.style() != QFont::StyleNormal ? 1 : 0;
    data->underline = font.underline() ? 1 : 0;
    data->strikeOut = font.strikeOut() ? 1 : 0;
}

// ---- List ------------------------------------------------------------------------------

CPropertyParamList::CPropertyParamList(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_LIST, kList)
{
}
CPropertyParamList::CPropertyParamList(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_LIST, kList, sizeof(PROPERTY_LIST_VALUE))
{
}

// Runs before the base destructor, while the block holding the table pointer still exists.
CPropertyParamList::~CPropertyParamList()
{
    // Only an owning view frees its entry table; the base frees the block.
    if (!m_borrowed && m_block)
        std::free(block<PROPERTY_LIST_VALUE>()->entries);
}

// Yields the selected index, not the entry's text.
QVariant CPropertyParamList::GetPropertyItem() const
{
    if (!m_block)
        raise(m_texts.getWithoutBlock);
    return QVariant(block<PROPERTY_LIST_VALUE>()->selected);
}

// Selects by index or by text. A value that matches no entry leaves the selection as it was and
// raises nothing; only a variant of another type raises.
void CPropertyParamList::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    auto* list = block<PROPERTY_LIST_VALUE>();
    if (isType(value, QMetaType::Int)) {
        const int wanted = value.toInt();
        // With count 3, the indexes 0 to 2 are stored, while -1 and 3 are ignored.
        if (wanted >= 0 && wanted < list->count)
            list->selected = wanted;
        return;
    }
    if (isType(value, QMetaType::QString)) {
        const QString text = value.toString();
        // The first match wins, so of two entries with equal text the lower index is selected. A
        // null table ends the loop at once, whatever count says.
        for (int32_t i = 0; i < list->count && list->entries; ++i) {
            if (fromUnicodeField(list->entries[i].text, PROPERTY_LIST_ENTRY_UNITS) == text) {
                list->selected = i;
                return;
            }
        }
        return;
    }
    raise(m_texts.setWrongType);
}

// ---- DateTime --------------------------------------------------------------------------

CPropertyParamDateTime::CPropertyParamDateTime(PROPERTY* record)
    : CPropertyParamItem(record, PROPERTY_DATETIME, kDateTime)
{
}
CPropertyParamDateTime::CPropertyParamDateTime(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_DATETIME, kDateTime, sizeof(PROPERTY_DATETIME_VALUE))
{
}

// The word counts unsigned seconds, as the builder's time_t of 32 bits
// does: it holds the moments from 1970 to 2106. All ones marks a moment
// that could not be stored.
qint64 propertySeconds(const PROPERTY_DATETIME_VALUE& value)
{
    // The mark is tested before the cast, which would otherwise turn it into 4294967295. Other
    // negative words are late moments: -2147483648 reads as 2147483648, in January 2038.
    return value.seconds == -1 ? -1 : qint64(uint32_t(value.seconds));
}

bool storePropertySeconds(PROPERTY_DATETIME_VALUE& value, qint64 seconds)
{
    // The upper bound is exclusive because 4294967295 has the same bits as the mark -1; 4294967294
    // is the last second that fits.
    const bool fits = seconds >= 0 && seconds < qint64(std::numeric_limits<uint32_t>::max());
    // A moment that does not fit overwrites the earlier value with the mark, so the block changes
    // even when the result is false.
    value.seconds = fits ? int32_t(uint32_t(seconds)) : -1;
    return fits;
}

QVariant CPropertyParamDateTime::GetPropertyItem() const
{
    if (!m_block)
        raise(m_texts.getWithoutBlock);
    // A word holding the mark comes out as one second before the epoch, 1969-12-31 23:59:59 UTC,
    // not as an invalid QDateTime.
    return QVariant(QDateTime::fromSecsSinceEpoch(propertySeconds(*block<PROPERTY_DATETIME_VALUE>()), Qt::UTC));
}

void CPropertyParamDateTime::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    if (!isType(value, QMetaType::QDateTime))
        raise(m_texts.setWrongType);
    // The fields below must be in UTC, since timegm() reads them that way. Milliseconds are
    // dropped.
    const QDateTime moment = value.toDateTime().toUTC();
    struct tm broken;
    // struct tm may have further platform fields, which must not hold stray values.
    std::memset(&broken, 0, sizeof(broken));
    broken.tm_sec = moment.time().second();
    broken.tm_min = moment.time().minute();
    broken.tm_hour = moment.time().hour();
    broken.tm_mday = moment.date().day();
    // tm_mon counts from 0 and tm_year from 1900, so March 2024 becomes 2 and 124.
    broken.tm_mon = moment.date().month() - 1;
    broken.tm_year = moment.date().year() - 1900;
    // The stored word holds no moment before 1971.
    if (broken.tm_year <= 70)
        broken.tm_year = 71;
    broken.tm_isdst = 0;
    // Computed in 64 bits at zero offset whatever TZ says; a moment the
    // 32-bit word cannot hold is a failure, not a wrapped number.
    const qint64 seconds = qint64(timegm(&broken));
    // The mark is already in the block when this raises, so a caller that catches the exception
    // does not find the former moment there.
    if (!storePropertySeconds(*block<PROPERTY_DATETIME_VALUE>(), seconds))
        raise("CPropertyParamDouble error in SetProperty");
}

// ---- Boolean ---------------------------------------------------------------------------

CPropertyParamBoolean::CPropertyParamBoolean(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_BOOLEAN, kBoolean)
{
}
CPropertyParamBoolean::CPropertyParamBoolean(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_BOOLEAN, kBoolean, sizeof(PROPERTY_BOOLEAN_VALUE))
{
}

QVariant CPropertyParamBoolean::GetPropertyItem() const
{
    if (!m_block)
        raise(m_texts.getWithoutBlock);
    return QVariant(block<PROPERTY_BOOLEAN_VALUE>()->value != 0);
}

void CPropertyParamBoolean::SetProperty(const QVariant& value)
{
    requireBlockForSet();
    // An Int is accepted as well and any nonzero number counts as true, so 5 is stored as 1.
    if (!isType(value, QMetaType::Bool) && !isType(value, QMetaType::Int))
        raise(m_texts.setWrongType);
    block<PROPERTY_BOOLEAN_VALUE>()->value = value.toBool() ? 1 : 0;
}

// ---- Widget ----------------------------------------------------------------------------

CPropertyParamWidget::CPropertyParamWidget(PROPERTY* record) : CPropertyParamItem(record, PROPERTY_WIDGET, kWidget)
{
}
// The base's flat copy is all the owning form does for this kind. A pointer added to
// PROPERTY_WIDGET_VALUE would need its own copying and freeing, as the List table has.
CPropertyParamWidget::CPropertyParamWidget(const PROPERTY& source)
    : CPropertyParamItem(source, PROPERTY_WIDGET, kWidget, sizeof(PROPERTY_WIDGET_VALUE))
{
}
