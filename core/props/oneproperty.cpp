/*
 * Binds settings page items to variables through raw pointers, which must stay valid as long as
 * the editor is used. Each constructor stores its binding and then calls AddProperty(), which
 * creates the item and keeps its number in m_item for later calls. Values flow to the page through
 * SetProperty() and RefreshProperty(), and come back through changeValue(), which writes the
 * variable and may report a change in the state record. The two widget editors differ:
 * inicWidget() builds a child in the host widget, and editor and child hold pointers to each other
 * that must be cut when either goes.
 */
#include "core/props/oneproperty.h"

#include "core/app/core.h"
#include "core/app/coreexception.h"
#include "core/props/fxlineprop.h"
#include "core/props/propertytable.h"

#include <QApplication>
#include <QColor>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <new>

namespace coreprop {

namespace {
// The pointer leads into the string's own buffer, so it holds only while the string lives and
// stays unmodified. The callers here pass strings that outlast the page call.
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}

// Without a core instance the key itself is shown in place of its translation.
QString translate(const char* key)
{
    CCore* core = CCore::Instance();
    return core ? core->Translate(key) : QString::fromLatin1(key);
}
} // namespace

// Gives null unless the item is a Widget item with a value record. The width and height are
// written only on success, so callers must test the result before using them.
QWidget* COneProperty::widgetHost(int* width, int* height) const
{
    PROPERTY* item = m_page ? m_page->getPropertyItem(m_group, m_item) : nullptr;
    if (!item || item->type != PROPERTY_WIDGET || !item->value)
        return nullptr;
    const auto* record = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
    // The record carries the host widget itself; only a live widget of this
    // application is taken.
    QWidget* host = nullptr;
    // The stored handle is only compared with the addresses of existing widgets and not
    // dereferenced, so a handle to a widget already destroyed simply finds no match.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (reinterpret_cast<intptr_t>(widget) == record->window) {
            host = widget;
            break;
        }
    }
    if (!host)
        return nullptr;
    *width = record->width;
    *height = record->height;
    return host;
}

// ---- numbers and colours --------------------------------------------------------------

CIntProperty::CIntProperty(CPropertyWork* page, int code, int group, bool notify, int minimum, int maximum,
                           int* target, const QString& name, const QString& hint)
    : COneProperty(page, code, group, notify), m_minimum(minimum), m_maximum(maximum), m_target(target)
{
    // A virtual call made in a constructor runs this class's own version; an override in a further
    // derived class would not be reached from here.
    AddProperty(name, hint);
}

int CIntProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyIntItem(m_group, units(name), units(hint), m_target ? *m_target : 0, m_minimum,
                                        m_maximum, false);
    return m_item;
}

int CIntProperty::SetProperty()
{
    if (m_target)
        m_page->SetProperty(m_group, m_item, QVariant(*m_target));
    return 0;
}

void CIntProperty::RefreshProperty()
{
    if (m_target)
        m_page->SetPropertyMessage(m_group, m_item, QVariant(*m_target));
}

// The flag is set to m_notify only when the value differs; an equal value leaves it as the caller
// passed it. Without a target the flag is cleared.
void CIntProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    if (!m_target) {
        state.changed = false;
        return;
    }
    const int v = value.toInt();
    if (v != *m_target)
        state.changed = m_notify;
    *m_target = v;
}

CColorProperty::CColorProperty(CPropertyWork* page, int code, int group, bool notify, long* colour,
                               const QString& name, const QString& hint)
    : COneProperty(page, code, group, notify), m_colour(colour)
{
    AddProperty(name, hint);
}

CColorProperty::CColorProperty(CPropertyWork* page, int code, int group, bool notify, coreColorPoints* pair,
                               const QString& name, const QString& hint)
    : COneProperty(page, code, group, notify), m_pair(pair)
{
    AddProperty(name, hint);
}

// Prefers the single colour, then the first of the pair; with neither bound it gives an invalid
// QColor. fromRgb() ignores the alpha bits of the stored number, so the page gets an opaque
// colour.
QColor CColorProperty::current() const
{
    if (m_colour)
        return QColor::fromRgb(QRgb(*m_colour));
    if (m_pair)
        return QColor::fromRgb(QRgb(m_pair->colours[0]));
    return QColor();
}

int CColorProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyColorItem(m_group, units(name), units(hint), current());
    return m_item;
}

int CColorProperty::SetProperty()
{
    m_page->SetProperty(m_group, m_item, QVariant(current()));
    return 0;
}

void CColorProperty::RefreshProperty()
{
    // The page's own record: the page service shows again only the page it
    // holds.
    m_page->SetPropertyMessage(m_group, m_item, QVariant(current()));
}

void CColorProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    // rgb() puts 0xff in the alpha byte, so pure red is written back as 0xffff0000.
    const QRgb c = value.value<QColor>().rgb();
    if (m_colour) {
        if (long(c) != *m_colour)
            state.changed = m_notify;
        *m_colour = long(c);
    } else if (m_pair) {
        // Only the first colour is compared, as it is the one shown by current(), but both are
        // overwritten and the pair ends up uniform.
        if (c != m_pair->colours[0])
            state.changed = m_notify;
        m_pair->colours[0] = c;
        m_pair->colours[1] = c;
    }
}

CDoubleProperty::CDoubleProperty(CPropertyWork* page, int code, int group, bool notify, double* target,
                                 const QString& name, const QString& hint)
    : COneProperty(page, code, group, notify), m_target(target)
{
    AddProperty(name, hint);
}

int CDoubleProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyDoubleItem(m_group, units(name), units(hint), m_target ? *m_target : 0.0, true, -1,
                                           false);
    return m_item;
}

int CDoubleProperty::SetProperty()
{
    if (m_target)
        m_page->SetProperty(m_group, m_item, QVariant(*m_target));
    return 0;
}

void CDoubleProperty::RefreshProperty()
{
    if (m_target)
        m_page->SetPropertyMessage(m_group, m_item, QVariant(*m_target));
}

// Without a target the state is left untouched, whereas CIntProperty clears the flag in that case.
void CDoubleProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    if (!m_target)
        return;
    const double v = value.toDouble();
    // NaN is unequal to everything, itself included, so a NaN on either side counts as a change.
    if (!(v == *m_target))
        state.changed = m_notify;
    *m_target = v;
}

CDefaultProperty::CDefaultProperty(CPropertyWork* page, int code, int group, void* object)
    : COneProperty(page, code, group, false), m_object(object)
{
    AddProperty(translate("C0035SetAsDef"), translate("C0035SetAsDef"));
}

int CDefaultProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyBoolItem(m_group, units(name), units(hint), false);
    return m_item;
}

int CDefaultProperty::SetProperty()
{
    m_page->SetPropertyMessage(m_group, m_item, QVariant(false));
    return 0;
}

void CDefaultProperty::RefreshProperty()
{
    m_page->SetPropertyMessage(m_group, m_item, QVariant(false));
}

// Never reports a change. Ticking the box with an object bound calls SetProperty(), which puts
// false back into the item so that the box can be ticked again; the object pointer serves only as
// a null test.
void CDefaultProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    state.changed = false;
    if (m_object && value.toBool())
        SetProperty();
}

// ---- lists ------------------------------------------------------------------------------

CIntListProperty::CIntListProperty(CPropertyWork* page, int code, int group, bool notify, const QStringList& choices,
                                   int* target, const QString& name, const QString& hint, const QString& third)
    : COneProperty(page, code, group, notify), m_choices(choices), m_third(third), m_target(target)
{
    AddProperty(name, hint);
}

// Turns the stored number, which counts from 1, into a list position: 3 gives position 2. Zero, a
// negative number or a missing target gives position 0.
int CIntListProperty::position() const
{
    return m_target && *m_target > 0 ? *m_target - 1 : 0;
}

int CIntListProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_choices, position());
    return m_item;
}

int CIntListProperty::SetProperty()
{
    m_page->SetProperty(m_group, m_item, QVariant(position()));
    return 0;
}

void CIntListProperty::RefreshProperty()
{
    m_page->SetPropertyMessage(m_group, m_item, QVariant(position()));
}

// The reverse of position(): choosing position 2 stores 3. A position outside the choices is
// ignored, and a real change is reported whatever m_notify says.
void CIntListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    const int chosen = value.toInt();
    if (!m_target || chosen < 0 || chosen >= m_choices.size())
        return;
    if (*m_target != chosen + 1) {
        *m_target = chosen + 1;
        state.changed = true;
    }
}

CIntListToListProperty::CIntListToListProperty(CPropertyWork* page, int code, int group, bool notify,
                                               const QStringList& choices, const int32_t* codes, int count,
                                               int* target, const QString& name, const QString& hint)
    : COneProperty(page, code, group, notify), m_choices(choices), m_target(target)
{
    // The codes are copied, so the caller's array may go after construction. If the allocation
    // fails, m_codeCount stays 0: the list is still shown, but changeValue() then accepts no
    // position. This must come before AddProperty(), which looks up the starting position in the
    // copy.
    if (codes && count > 0) {
        m_codes = new (std::nothrow) int32_t[size_t(count)];
        if (m_codes) {
            std::memcpy(m_codes, codes, size_t(count) * sizeof(int32_t));
            m_codeCount = count;
        }
    }
    AddProperty(name, hint);
}

CIntListToListProperty::~CIntListToListProperty()
{
    delete[] m_codes;
}

// Gives a position, not a text. With codes 5, 10, 20 and a target of 10 the result is 1. The first
// match wins when a code occurs twice, and an unknown code gives 0, the same as the first entry.
int CIntListToListProperty::getStrForCode() const
{
    if (!m_target)
        return 0;
    for (int i = 0; i < m_codeCount; ++i)
        if (m_codes[i] == *m_target)
            return i;
    return 0;
}

int CIntListToListProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_choices, getStrForCode());
    return m_item;
}

int CIntListToListProperty::SetProperty()
{
    m_page->SetProperty(m_group, m_item, QVariant(getStrForCode()));
    return 0;
}

void CIntListToListProperty::RefreshProperty()
{
    m_page->SetPropertyMessage(m_group, m_item, QVariant(getStrForCode()));
}

void CIntListToListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    const int chosen = value.toInt();
    // The position must lie within both lists, as their lengths are passed separately: with 4
    // choices and 3 codes, position 3 is ignored because it has no code.
    if (!m_target || chosen < 0 || chosen >= m_choices.size() || chosen >= m_codeCount)
        return;
    const int code = m_codes[chosen];
    if (code != *m_target) {
        *m_target = code;
        state.changed = true;
    }
}

CTypeLineListProperty::CTypeLineListProperty(CPropertyWork* page, int code, int group, bool notify,
                                             const QStringList& choices, int* target, const QString& name,
                                             const QString& hint)
    : COneProperty(page, code, group, notify), m_choices(choices), m_target(target)
{
    AddProperty(name, hint);
}

int CTypeLineListProperty::AddProperty(const QString& name, const QString& hint)
{
    // The target's code is turned into its text and the text is searched in the choices, so code 2
    // selects the entry "Dash" wherever it stands. If the text isn't among the choices, position 0
    // is shown.
    QString shown;
    getTypeShowLine(shown, m_target ? *m_target : 0);
    const int found = m_choices.indexOf(shown);
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_choices, found < 0 ? 0 : found);
    return m_item;
}

// Writes the index of the matching choice as the code, while AddProperty() looks for the code's
// fixed text. The two agree only when the choices stand in the order of getTypeShowLine(): "No
// solid", "Solid", "Dash", "Dot", "DashDot", "DashDotDot".
void CTypeLineListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    state.changed = false;
    // The page's List item answers the chosen position; a text names the
    // choice itself.
    const bool position = value.userType() == QMetaType::Int;
    const int index = value.toInt();
    const QString chosen =
        position ? (index >= 0 && index < m_choices.size() ? m_choices.at(index) : QString()) : value.toString();
    // A position outside the choices was turned into a null string above, so it ends here with the
    // target unchanged and the flag cleared.
    if (chosen.isNull())
        return;
    // Only codes 0 to 5 can be stored; further choices are not looked at.
    for (int code = 0; code < m_choices.size() && code <= 5; ++code) {
        if (m_choices.at(code) != chosen)
            continue;
        if (m_target && code != *m_target)
            state.changed = true;
        if (m_target)
            *m_target = code;
    }
}

CFieldListProperty::CFieldListProperty(CPropertyWork* page, int code, int group, bool notify,
                                       const FieldListEntry* fields, int count, int* target, const QString& name,
                                       const QString& hint)
    : COneProperty(page, code, group, notify), m_target(target), m_fields(fields), m_count(fields ? count : 0)
{
    // strnlen() stops at the size of the name field, so a name that fills all 256 bytes without a
    // terminator is still read within bounds. The choices keep the order of the table, so one
    // position indexes both.
    for (int i = 0; i < m_count; ++i)
        m_choices << QString::fromLatin1(m_fields[i].name, int(strnlen(m_fields[i].name, sizeof(m_fields[i].name))));
    AddProperty(name, hint);
}

// A code missing from the table, or a missing target, shows the first entry; the target itself is
// not altered by that.
int CFieldListProperty::position() const
{
    if (!m_target)
        return 0;
    for (int i = 0; i < m_count; ++i)
        if (m_fields[i].code == *m_target)
            return i;
    return 0;
}

int CFieldListProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_choices, position());
    return m_item;
}

int CFieldListProperty::SetProperty()
{
    m_page->SetProperty(m_group, m_item, QVariant(position()));
    return 0;
}

void CFieldListProperty::RefreshProperty()
{
    m_page->SetPropertyMessage(m_group, m_item, QVariant(position()));
}

// Stores the code of the chosen entry, not its position. A position outside the table is ignored;
// with a null table m_count is 0 and so no position is accepted.
void CFieldListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    const int chosen = value.toInt();
    if (!m_target || chosen < 0 || chosen >= m_count)
        return;
    const int code = m_fields[chosen].code;
    if (code != *m_target) {
        state.changed = true;
        *m_target = code;
    }
}

CCheckIntProperty::CCheckIntProperty(CPropertyWork* page, int code, int group, bool notify, int* target, int on,
                                     int off, const QString& name, const QString& hint)
    : COneProperty(page, code, group, notify), m_on(on), m_off(off), m_target(target)
{
    AddProperty(name, hint);
}

int CCheckIntProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyBoolItem(m_group, units(name), units(hint), m_target && *m_target == m_on);
    return m_item;
}

void CCheckIntProperty::RefreshProperty()
{
    // The box is ticked for the on value only: the integer itself would tick
    // it for any off value but 0.
    if (m_target)
        m_page->SetPropertyMessage(m_group, m_item, QVariant(*m_target == m_on));
}

// With on 1 and off 2, unticking stores 2. A target holding some third number shows as unticked
// and becomes the off value if the box is applied that way.
void CCheckIntProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    state.changed = false;
    if (m_target)
        *m_target = value.toBool() ? m_on : m_off;
}

// ---- widget editors ------------------------------------------------------------------------

CControlLineProperty::CControlLineProperty(CPropertyWork* page, int code, int group, CHorizLineList* levels,
                                           const QString& name, const QString& hint)
    : COneProperty(page, code, group, false), m_levels(levels)
{
    AddProperty(name, hint);
}

// The table lives in the host widget and may outlast this editor. Detaching it keeps its
// destruction from calling tableGone() on an object that no longer exists.
CControlLineProperty::~CControlLineProperty()
{
    if (m_table)
        m_table->ownerGone();
}

int CControlLineProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), 205, 70);
    return m_item;
}

void CControlLineProperty::inicWidget()
{
    // A table built earlier may still live in its host: it must stop telling
    // this editor about itself, or its going would drop the new table and,
    // after this editor has gone, write into freed memory.
    if (m_table)
        m_table->ownerGone();
    m_table = nullptr;
    int width = 0;
    int height = 0;
    QWidget* host = widgetHost(&width, &height);
    if (!host || !m_levels)
        return;
    CPropertyTable* table = nullptr;
    try {
        table = new CPropertyTable(this, *m_levels, host);
        // The table is made 5 narrower than the recorded width: 205 gives 200. The height is taken
        // as it is.
        table->setFixedSize(width - 5, height);
        table->show();
        m_table = table;
    } catch (...) {
        // If the constructor threw, table is still null and there is nothing to undo. If a later
        // call threw, the table is detached before the delete so that its end doesn't call back
        // into this editor.
        if (table) {
            table->ownerGone();
            delete table;
        }
        m_table = nullptr;
    }
}

// Takes the levels from the table only when they differ as isEqual() sees it, so the same values
// in another order are not copied. The change is reported in changedMore, and without a table the
// levels stay as they are.
void CControlLineProperty::changeValue(QVariant&, stateChangeProperty& state)
{
    if (!m_levels)
        return;
    // copy() also brings over the colour held by the table's list. The colour is kept here and put
    // back at the end, so this editor changes the levels and the state word but not the colour.
    const QRgb colour = m_levels->color();
    if (m_table) {
        const CHorizLineList& shown = m_table->getLevels();
        if (!shown.isEqual(*m_levels)) {
            m_levels->copy(shown);
            state.changedMore = true;
        }
    }
    m_levels->setColor(colour);
}

int CControlLineProperty::SetProperty()
{
    RefreshProperty();
    return 0;
}

void CControlLineProperty::RefreshProperty()
{
    if (m_table && m_levels)
        m_table->setLevels(*m_levels);
}

// The function object is static and returned by reference, so a replacement assigned by a caller
// serves all editors built afterwards. It must hand out memory from new[], because the destructor
// releases it with delete[], and must return null on failure for the constructor's test to work.
std::function<fxDataPointArray**(int count)>& CEditTypeShow::allocator()
{
    static std::function<fxDataPointArray**(int)> allocate = [](int count) {
        return new (std::nothrow) fxDataPointArray*[size_t(count)];
    };
    return allocate;
}

CEditTypeShow::CEditTypeShow(CPropertyWork* page, int code, int group, fxDataPointArray** lines, int count,
                             const QString& name, const QString& hint)
    : COneProperty(page, code, group, true)
{
    // Only the pointers are copied; the line objects remain the caller's and must outlive the
    // editor. A null array or a count of 0 or less leaves an editor with no lines. A failed
    // allocation throws before AddProperty() runs, so no item is added to the page.
    if (lines && count > 0) {
        m_lines = allocator()(count);
        if (!m_lines)
            throw CoreException("Error memo in CEditTypeShow");
        std::memcpy(m_lines, lines, size_t(count) * sizeof(fxDataPointArray*));
        m_count = count;
    }
    AddProperty(name, hint);
}

CEditTypeShow::~CEditTypeShow()
{
    if (m_widget)
        m_widget->ownerGone();
    delete[] m_lines;
}

int CEditTypeShow::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyWidget(m_group, units(name), units(hint), 205, 142);
    return m_item;
}

void CEditTypeShow::inicWidget()
{
    int width = 0;
    int height = 0;
    QWidget* host = widgetHost(&width, &height);
    // Without a host the method leaves before the detach below, so an earlier widget stays
    // connected. CControlLineProperty detaches its old table first in every case.
    if (!host)
        return;
    // The widget of an earlier build may still live in its host: detach it
    // first, as its going must not drop the new widget or reach this editor
    // once it has gone.
    if (m_widget)
        m_widget->ownerGone();
    m_widget = nullptr;
    try {
        auto* widget = new CFxLineProp(this, m_lines, m_count, host);
        widget->resize(width, height);
        widget->show();
        m_widget = widget;
    } catch (...) {
        m_widget = nullptr;
    }
}

// The widget writes its edits back itself, and the flag is cleared, so no change is reported
// through it. Without a widget the state stays as passed in.
void CEditTypeShow::changeValue(QVariant&, stateChangeProperty& state)
{
    if (!m_widget)
        return;
    state.changed = false;
    m_widget->writeBack();
}

void CEditTypeShow::RefreshProperty()
{
    if (m_widget)
        m_widget->Refresh();
}

// ---- texts of codes --------------------------------------------------------------------------

QString& getMovCode(QString& text, int code)
{
    switch (code) {
    case 2: text = "WMA"; break;
    case 3: text = "EMA"; break;
    case 4: text = "VMA"; break;
    default: text = "SMA"; break;
    }
    return text;
}

QString& getTypeShowLine(QString& text, int code)
{
    switch (code) {
    case 1: text = "Solid"; break;
    case 2: text = "Dash"; break;
    case 3: text = "Dot"; break;
    case 4: text = "DashDot"; break;
    case 5: text = "DashDotDot"; break;
    default: text = "No solid"; break;
    }
    return text;
}

// The codes are not contiguous: numbers such as 0, 5 or 8 fall to the default and give "Open".
QString& getFieldForCode(QString& text, int code)
{
    switch (code) {
    case 1: text = "High"; break;
    case 2: text = "Low"; break;
    case 3: text = "Close"; break;
    case 7: text = "(H+L)/2"; break;
    case 10: text = "(H+L+C)/3"; break;
    case 11: text = "(O+H+L+C)/4"; break;
    default: text = "Open"; break;
    }
    return text;
}

bool isCandleFieldName(const char* name)
{
    if (!name)
        return false;
    // At most 254 bytes are read, so the scan is bounded even without a terminator. The whole name
    // must match: "close" is accepted, but "close " with a trailing space is not.
    const QByteArray upper = QByteArray(name, int(strnlen(name, 254))).toUpper();
    return upper == "OPEN" || upper == "HIGH" || upper == "LOW" || upper == "CLOSE" || upper == "VALUE";
}

} // namespace coreprop
