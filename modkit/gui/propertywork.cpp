/*
 * Ties the owner's setting variables to rows of a property page and moves values both ways. Each
 * editor's constructor adds its row, starting from the variable, and keeps the item index the page
 * returns. CListOnePropery owns the editors: setParameters pushes variables to the page, and
 * checkParameters pulls page values back and merges the change flags. Editors hold plain pointers
 * or references to the page and the variables, so both must outlive their use.
 */
#include "modkit/gui/propertywork.h"

#include "modkit/module/module.h"
#include "modkit/records/propertyrecords.h"

#include <cmath>
#include <new>

namespace {
// The pointer leads into the string's own buffer, so it holds only while that QString lives
// unchanged; the callers here use it within a single call.
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}
} // namespace

CPropertyWork::CPropertyWork(void* target, void* moduleHandle, void* object, FX_MESSAGE_CALLBACK send)
    : m_target(target), m_moduleHandle(moduleHandle), m_object(object), m_send(send)
{
}

// The CPropertyHead base is destroyed only after this body, so page() still refers to a live page
// here.
CPropertyWork::~CPropertyWork()
{
    // The service drops its copy before the page it came from is freed.
    send(PROPERTY_HIDE_PAGE, reinterpret_cast<FX_WPARAM>(&page()), 0);
}

void CPropertyWork::send(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Without a callback the page still takes writes; the messages are just dropped.
    if (m_send)
        m_send(m_target, message, wparam, lparam);
}

void CPropertyWork::SetPropertyMessage(int group, int item, const QVariant& value)
{
    // The write comes first because the message carries the record that it returns.
    PROPERTY* written = SetProperty(group, item, value);
    send(PROPERTY_RESHOW_ITEM, reinterpret_cast<FX_WPARAM>(&page()), reinterpret_cast<FX_LPARAM>(written));
}

// Only sends the hide message: the page data stays, and the destructor sends the same message
// again.
void CPropertyWork::DeletePagePropertyInMain()
{
    send(PROPERTY_HIDE_PAGE, reinterpret_cast<FX_WPARAM>(&page()), 0);
}

COneProperty::COneProperty(CPropertyWork* page, int tag, int group, bool notify)
    : m_page(page), m_group(group), m_tag(tag), m_notify(notify)
{
}

COneProperty::~COneProperty() = default;

CListOnePropery::CListOnePropery(CPropertyWork* page) : m_page(page)
{
}

CListOnePropery::~CListOnePropery()
{
    // The list is the sole owner, so an editor it has taken must not be deleted elsewhere.
    for (COneProperty* editor : m_editors)
        delete editor;
}

int CListOnePropery::addProperty(COneProperty* editor)
{
    // A push_back that runs out of memory leaves the vector as it was, so on 0 the editor still
    // belongs to the caller.
    try {
        m_editors.push_back(editor);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return int(m_editors.size());
}

int CListOnePropery::setParameters()
{
    // The answer is the last editor's result alone, and 0 for an empty list; earlier results are
    // overwritten.
    int result = 0;
    for (COneProperty* editor : m_editors)
        result = editor->SetProperty();
    return result;
}

void CListOnePropery::inicWidget()
{
    for (COneProperty* editor : m_editors)
        editor->inicWidget();
}

void CListOnePropery::ReInicWidget()
{
    for (COneProperty* editor : m_editors)
        editor->ReInicWidget();
}

// Each editor writes to a fresh local state that is then OR-ed in, so no editor can clear a flag
// raised before it. If the first sets changed to true and the second assigns false, the caller
// still sees true.
void CListOnePropery::checkParameters(stateChangeProperty& state)
{
    for (COneProperty* editor : m_editors) {
        QVariant value;
        stateChangeProperty local;
        // An editor without an item, or a list without a page, still gets its changeValue call,
        // with an invalid QVariant.
        if (editor->item() != -1 && m_page)
            value = m_page->GetPropertyItem(editor->group(), editor->item());
        editor->changeValue(value, local);
        state.changed = state.changed || local.changed;
        state.changedMore = state.changedMore || local.changedMore;
    }
}

// ---- check box ------------------------------------------------------------------------------

CBoolProperty::CBoolProperty(CPropertyWork* page, int tag, int group, bool& variable, const QString& name,
                             const QString& hint)
    : COneProperty(page, tag, group, false), m_variable(variable)
{
    // During construction the virtual call resolves to this class's own AddProperty. The variable
    // must be bound by then, as its value becomes the row's first one.
    AddProperty(name, hint);
}

int CBoolProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyBoolItem(m_group, units(name), units(hint), m_variable);
    return m_item;
}

int CBoolProperty::SetProperty()
{
    // Goes through SetPropertyMessage, so the row is redrawn at once; the number, list and colour
    // editors write the page without a message.
    m_page->SetPropertyMessage(m_group, m_item, QVariant(m_variable));
    return 0;
}

void CBoolProperty::changeValue(QVariant& value, stateChangeProperty&)
{
    // The state is left alone: a tick alters the variable but is not reported as a change.
    m_variable = value.toBool();
}

// ---- number ---------------------------------------------------------------------------------

CIntProperty::CIntProperty(CPropertyWork* page, int tag, int group, bool notify, int minimum, int maximum,
                           int* variable, const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_minimum(minimum), m_maximum(maximum), m_variable(variable)
{
    AddProperty(name, hint);
}

int CIntProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyIntItem(m_group, units(name), units(hint), *m_variable, m_minimum, m_maximum, false);
    return m_item;
}

int CIntProperty::SetProperty()
{
    // Writes the page only and sends nothing to the service, so a visible row has to be refreshed
    // by the caller.
    m_page->SetProperty(m_group, m_item, QVariant(*m_variable));
    return 0;
}

void CIntProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    // The limits went to the page with the item and are not applied again here. With 5 stored and
    // 7 on the page, the variable becomes 7 either way, but changed is raised only if the editor
    // was built with notify.
    const int v = value.toInt();
    if (v != *m_variable)
        state.changed = m_notify;
    *m_variable = v;
}

// ---- real number ----------------------------------------------------------------------------

CDoubleProperty::CDoubleProperty(CPropertyWork* page, int tag, int group, bool notify, double* variable,
                                 const QString& name, const QString& hint, int decimals)
    : COneProperty(page, tag, group, notify), m_variable(variable), m_decimals(decimals)
{
    AddProperty(name, hint);
}

int CDoubleProperty::AddProperty(const QString& name, const QString& hint)
{
    m_item = m_page->AddPropertyDoubleItem(m_group, units(name), units(hint), *m_variable, true, m_decimals, false);
    return m_item;
}

int CDoubleProperty::SetProperty()
{
    m_page->SetProperty(m_group, m_item, QVariant(*m_variable));
    return 0;
}

void CDoubleProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    // A stored NaN differs from itself, so with notify set it is reported again at each check
    // while the page holds NaN.
    const double v = value.toDouble();
    // NaN compares unequal to everything, itself included, so it counts as a change.
    if (!(v == *m_variable))
        state.changed = m_notify;
    *m_variable = v;
}

// ---- choice list ----------------------------------------------------------------------------

CIntListProperty::CIntListProperty(CPropertyWork* page, int tag, int group, bool notify, const QStringList& entries,
                                   int* variable, const QString& name, const QString& hint, const QString& third)
    : COneProperty(page, tag, group, notify), m_entries(entries), m_variable(variable), m_third(third)
{
    AddProperty(name, hint);
}

int CIntListProperty::AddProperty(const QString& name, const QString& hint)
{
    // A negative variable is shown as the first entry, while the variable itself keeps its value
    // until changeValue runs.
    m_item = m_page->AddPropertyListItem(m_group, units(name), units(hint), m_entries, qMax(*m_variable, 0));
    return m_item;
}

int CIntListProperty::SetProperty()
{
    m_page->SetProperty(m_group, m_item, QVariant(qMax(*m_variable, 0)));
    return 0;
}

void CIntListProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    const int v = value.toInt();
    // An index outside the entries is ignored and the variable kept. A variable of -1 is shown as
    // entry 0, so applying the page untouched stores 0 and counts as a change.
    if (v >= 0 && v < m_entries.size() && v != *m_variable) {
        *m_variable = v;
        // Raised whatever m_notify says, unlike in the number and colour editors.
        state.changed = true;
    }
}

// ---- colour ---------------------------------------------------------------------------------

CColorProperty::CColorProperty(CPropertyWork* page, int tag, int group, bool notify, coreColorPoints* variable,
                               const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_pair(variable)
{
    AddProperty(name, hint);
}

CColorProperty::CColorProperty(CPropertyWork* page, int tag, int group, bool notify, long* variable,
                               const QString& name, const QString& hint)
    : COneProperty(page, tag, group, notify), m_word(variable)
{
    AddProperty(name, hint);
}

// Exactly one of m_pair and m_word is set, depending on the constructor used. setRgb ignores the
// alpha bits, so the result is opaque.
QColor CColorProperty::current() const
{
    QColor colour;
    colour.setRgb(m_pair ? QRgb(m_pair->colours[0]) : QRgb(*m_word));
    return colour;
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

void CColorProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    const QRgb c = value.value<QColor>().rgb();
    if (m_pair) {
        // Only the first colour is shown and compared, yet both are overwritten, so the pair ends
        // up equal after each apply.
        if (c != m_pair->colours[0])
            state.changed = m_notify;
        m_pair->colours[0] = c;
        m_pair->colours[1] = c;
    } else {
        // Both sides hold a value cast to long, so an opaque colour, whose top bit is set,
        // compares correctly whether long has 32 or 64 bits.
        if (long(c) != *m_word)
            state.changed = m_notify;
        *m_word = long(c);
    }
}

// ---- save as default ------------------------------------------------------------------------

CDefaultProperty::CDefaultProperty(CPropertyWork* page, int tag, int group, CStartParamOwner* owner,
                                   const char* key)
    : COneProperty(page, tag, group, false), m_owner(owner)
{
    // Without a running module the key itself serves as the label; the same text is both name and
    // hint.
    CModule* module = GetModule();
    const QString text = module ? module->tr(key) : QString::fromLatin1(key);
    AddProperty(text, text);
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

void CDefaultProperty::changeValue(QVariant& value, stateChangeProperty& state)
{
    // Clears just the state passed in; under checkParameters that is this editor's local one.
    state.changed = false;
    if (m_owner && value.toBool()) {
        // The box is unticked before saving, so one tick saves once. Editors earlier in the list
        // have already stored their page values by now and later ones have not, so this editor
        // belongs after those whose settings it saves.
        SetProperty();
        m_owner->saveStartParam();
    }
}
