/*
 * Builds the editors for yes-or-no values, whole numbers, text, choices, colours and areas that
 * the page's owner fills itself. Each constructor takes the typed value block of its property,
 * sets its widgets from it and puts them into the group. Input flows back into the block in
 * GetItem(), except for a colour, which is stored as soon as it is chosen. SetItem() brings in a
 * value from another record, but only after carries() has accepted that record for the editor's
 * type. Most of the null checks on m_value exist because an editor can be built without a block;
 * only the owner's area refuses that and throws.
 */
#include "modules/mainwindow/property/propertyeditors.h"

#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/propertygroup.h"
#include "modules/mainwindow/shared/fxatopcombobox.h"
#include "modules/mainwindow/shared/fxintpropspinbox.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/module.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/fontmanager.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
// A choice count beyond this is no list a page describes.
const int kMostChoices = 10000;
// Upper limit for the rows a drop-down list shows at once; longer lists scroll.
const int kMostRows = 10;

QFont editorFont(font::elementCode element)
{
    CModule* module = GetModule();
    // Without a module the editor still gets a usable font, Arial in size 8.
    QFont result(module ? module->getFont(element) : QString("Arial"), module ? module->getFontSize(8) : 8);
    return result;
}

// Gives an editor one widget to hold its label and field, so that together they take a single
// place in the group's layout. The group is the parent and deletes it; a group without a layout
// just gets a child that nothing positions.
QWidget* container(CPropertyGroup* group)
{
    auto* widget = new QWidget(group);
    if (group && group->layout())
        group->layout()->addWidget(widget);
    return widget;
}

// Guards each loop over the choices. A count of 0 passes even with null entries, since nothing is
// read then; a count of 3 with null entries, a negative count or one of 10001 fails.
bool validList(const LIST_PROPERTY_DATA* list)
{
    return list && list->count >= 0 && list->count <= kMostChoices && (list->count == 0 || list->entries);
}
} // namespace

// ---- Boolean ----------------------------------------------------------------

CPropertyBoolItem::CPropertyBoolItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_BOOLEAN_VALUE*>(block(PROPERTY_BOOLEAN)))
{
    m_check = new QCheckBox(m_name, group);
    addToGroup(m_check);
    m_check->setToolTip(m_hint);
    // Any nonzero value shows as checked. A stored 5 therefore checks the box, and GetItem() later
    // writes it back as 1.
    if (m_value)
        m_check->setChecked(m_value->value != 0);
    m_check->setFixedWidth(205);
    ApplySkinData();
}

CPropertyBoolItem::~CPropertyBoolItem()
{
    // Deleting a child widget takes it off its parent's list, so the group does not delete it a
    // second time.
    delete m_check;
}

void CPropertyBoolItem::GetItem()
{
    if (m_value)
        m_value->value = m_check->isChecked() ? 1 : 0;
}

void CPropertyBoolItem::SetItem(PROPERTY* item)
{
    // The cast below relies on carries() having matched the record's type. On a mismatch both the
    // value and the box stay as they are.
    if (!m_value || !carries(item, PROPERTY_BOOLEAN))
        return;
    m_value->value = static_cast<const PROPERTY_BOOLEAN_VALUE*>(item->value)->value;
    m_check->setChecked(m_value->value != 0);
}

std::vector<QWidget*> CPropertyBoolItem::GetChildrenWidgets() const
{
    return {m_check};
}

// ---- Int --------------------------------------------------------------------

CPropertyIntItem::CPropertyIntItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_INT_VALUE*>(block(PROPERTY_INT)))
{
    // Without a value block the spin box still gets a sensible state, 1 in a range of 0 to 100,
    // but GetItem() then has nowhere to store what is entered.
    const int value = m_value ? m_value->value : 1;
    const int minimum = m_value ? m_value->minimum : 0;
    const int maximum = m_value ? m_value->maximum : 100;
    // A positive disabled greys out only the spin box; the label keeps its normal look.
    const bool readOnly = item && item->disabled > 0;
    m_container = container(group);
    m_layout = new QHBoxLayout();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_container->setLayout(m_layout);
    m_layout->setSpacing(0);
    m_label = new QLabel(m_name, m_container);
    m_label->setFixedWidth(131);
    TuneWidgetWidth(m_label, 0);
    m_layout->addWidget(m_label);
    // Made without a parent: adding it to the layout, which is already installed on the container,
    // makes the container its parent.
    m_spin = new CFxIntPropSpinBox(minimum, maximum, nullptr);
    m_layout->addWidget(m_spin);
    m_spin->setSingleStep(1);
    m_spin->setValue(value);
    m_spin->setFont(editorFont(font::PropertyEditors));
    m_spin->setEnabled(!readOnly);
    m_container->setToolTip(m_hint);
    ApplySkinData();
}

CPropertyIntItem::~CPropertyIntItem()
{
    // The container is not deleted here; it is a child of the group and goes with it.
    delete m_label;
    delete m_spin;
}

void CPropertyIntItem::GetItem()
{
    if (m_value)
        m_value->value = m_spin->value();
}

void CPropertyIntItem::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_INT))
        return;
    // Value and spin box are set together, so a GetItem() that follows does not bring back the old
    // number.
    m_value->value = static_cast<const PROPERTY_INT_VALUE*>(item->value)->value;
    m_spin->setValue(m_value->value);
}

std::vector<QWidget*> CPropertyIntItem::GetChildrenWidgets() const
{
    return {m_spin};
}

// ---- String -----------------------------------------------------------------

CPropertyTextItem::CPropertyTextItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_STRING_VALUE*>(block(PROPERTY_STRING)))
{
    const QString text = m_value ? fromUnicodeField(m_value->text, PROPERTY_TEXT_UNITS) : QString();
    m_label = new QLabel(m_name, group);
    m_edit = new QLineEdit(text, group);
    m_label->setToolTip(m_hint);
    m_edit->setToolTip(m_hint);
    addToGroup(m_label);
    addToGroup(m_edit);
    ApplySkinData();
}

CPropertyTextItem::~CPropertyTextItem()
{
    delete m_label;
    delete m_edit;
}

void CPropertyTextItem::GetItem()
{
    if (!m_value)
        return;
    // The text takes the way over CUnicodeString because the block holds a fixed array of units
    // and not a QString; the array's size goes along as the limit.
    CUnicodeString text;
    text = m_edit->text();
    text.toUnicodeC(m_value->text, PROPERTY_TEXT_UNITS);
}

void CPropertyTextItem::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_STRING))
        return;
    // Only the line edit changes here. The block keeps its old text until the next GetItem(),
    // unlike in the number and list editors, which store the new value at once.
    m_edit->setText(fromUnicodeField(static_cast<const PROPERTY_STRING_VALUE*>(item->value)->text,
                                     PROPERTY_TEXT_UNITS));
}

std::vector<QWidget*> CPropertyTextItem::GetChildrenWidgets() const
{
    return {m_edit};
}

// ---- List -------------------------------------------------------------------

CPropertyListItem::CPropertyListItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<LIST_PROPERTY_DATA*>(block(PROPERTY_LIST)))
{
    // The label stands above the combo box, so the two are stacked in a container of their own.
    QWidget* box = container(group);
    m_layout = new QVBoxLayout();
    m_layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(m_layout);
    m_label = new QLabel(m_name, box);
    m_label->setToolTip(m_hint);
    m_layout->addWidget(m_label);
    m_combo = new CFxATopComboBox(false, nullptr, nullptr);
    fill();
    // Kept between 1 and 10: no choices give 1, 4 choices give 4 and 25 give 10. It has to follow
    // fill(), which supplies the count.
    m_combo->setMaxVisibleItems(qBound(1, m_combo->count(), kMostRows));
    m_combo->setToolTip(m_hint);
    m_layout->addWidget(m_combo);
}

CPropertyListItem::~CPropertyListItem()
{
    delete m_label;
    delete m_combo;
}

void CPropertyListItem::fill()
{
    // Cleared before the check, so a list that fails it leaves an empty box and not the choices of
    // the list before.
    m_combo->clear();
    // A count the page cannot hold shows no choices rather than reading
    // beyond the choices given.
    if (!validList(m_value))
        return;
    for (int i = 0; i < m_value->count; ++i)
        m_combo->addItem(fromUnicodeField(m_value->entries[i].text, PROPERTY_LIST_ENTRY_UNITS));
    // Set after the loop, because an index can only be selected once its entry exists.
    m_combo->setCurrentIndex(m_value->selected);
}

void CPropertyListItem::GetItem()
{
    // What is stored is the position, not the text, so it has a meaning only together with the
    // entries the box was filled from.
    if (m_value)
        m_value->selected = m_combo->currentIndex();
}

void CPropertyListItem::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_LIST))
        return;
    // Only the selection is taken over; the choices of the given record are ignored here.
    // Recreate() is the way to replace those.
    m_value->selected = static_cast<const LIST_PROPERTY_DATA*>(item->value)->selected;
    m_combo->setCurrentIndex(m_value->selected);
}

void CPropertyListItem::Recreate(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_LIST))
        return;
    // A nonzero result means the new list was turned down, and the box keeps showing the old
    // choices.
    if (ChangePropertyListItem(m_value, static_cast<const LIST_PROPERTY_DATA*>(item->value)) != 0)
        return;
    fill();
}

// Replaces target's choices by a deep copy of source's, so the two records share no memory
// afterwards. The old array is released with free(), so target->entries must be null or come from
// the C allocator. A null target or a source that fails validList() gives 1 and changes nothing.
int CPropertyListItem::ChangePropertyListItem(LIST_PROPERTY_DATA* target, const LIST_PROPERTY_DATA* source)
{
    if (!target || !validList(source))
        return 1;
    // At least one entry is requested even for an empty list, because calloc() may answer a
    // request for 0 elements with null, which would look like a lack of memory.
    auto* entries = static_cast<PROPERTY_LIST_ENTRY*>(std::calloc(size_t(qMax(1, source->count)),
                                                                  sizeof(PROPERTY_LIST_ENTRY)));
    if (!entries)
        return 0;
    for (int i = 0; i < source->count; ++i)
        eStrCpyUni(entries[i].text, PROPERTY_LIST_ENTRY_UNITS, source->entries[i].text);
    // The old array goes only after the copying is done, so source may even point to the same
    // entries as target.
    std::free(target->entries);
    target->entries = entries;
    target->count = source->count;
    // The old position may not exist in the new list, so the first choice is selected. Source's
    // own selection is not taken: 3 entries with selected 2 still start at 0.
    target->selected = 0;
    return 0;
}

std::vector<QWidget*> CPropertyListItem::GetChildrenWidgets() const
{
    return {m_combo};
}

// ---- Color ------------------------------------------------------------------

CColorPreviewFrame::CColorPreviewFrame(QWidget* parent, CPropertyColorItem* item) : QWidget(parent), m_item(item)
{
    // The sample answers to the mouse only and never takes the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

void CColorPreviewFrame::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The colour shown is the palette's background, which is why paintSwatch() changes the palette
    // instead of keeping a colour of its own. Only the exposed part is filled.
    painter.fillRect(event->rect(), palette().brush(backgroundRole()).color());
}

void CColorPreviewFrame::mouseReleaseEvent(QMouseEvent*)
{
    // Acts on the release of any mouse button, since the event is not looked at.
    if (m_item)
        m_item->OnBnClickedChangeColor();
}

CPropertyColorItem::CPropertyColorItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_COLOR_VALUE*>(block(PROPERTY_COLOR)))
{
    // The stored number is read with its alpha part; an editor without a block shows white.
    const QColor colour = m_value ? QColor::fromRgba(m_value->rgb) : QColor(Qt::white);
    m_container = container(group);
    m_layout = new QHBoxLayout();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(m_name, m_container);
    m_label->setFixedWidth(133);
    m_layout->addWidget(m_label);
    m_layout->setSpacing(18);
    m_swatch = new CColorPreviewFrame(m_container, this);
    m_swatch->setObjectName("ColourSample");
    m_layout->addWidget(m_swatch);
    m_container->setLayout(m_layout);
    QPalette colours = m_swatch->palette();
    colours.setBrush(m_swatch->backgroundRole(), QBrush(colour));
    colours.setBrush(m_swatch->foregroundRole(), QBrush(colour));
    m_swatch->setPalette(colours);
    m_swatch->setFixedHeight(15);
    m_swatch->setFixedWidth(45);
    m_swatch->setToolTip(m_hint);
    m_label->setToolTip(m_hint);
    ApplySkinData();
}

CPropertyColorItem::~CPropertyColorItem()
{
    // The sample is left to its parent, the container, which in turn belongs to the group.
    delete m_label;
}

void CPropertyColorItem::paintSwatch(const QColor& colour)
{
    QPalette colours = m_swatch->palette();
    colours.setBrush(m_swatch->backgroundRole(), QBrush(colour));
    m_swatch->setPalette(colours);
    m_swatch->update();
}

void CPropertyColorItem::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_COLOR))
        return;
    m_value->rgb = static_cast<const PROPERTY_COLOR_VALUE*>(item->value)->rgb;
    paintSwatch(QColor::fromRgba(m_value->rgb));
}

void CPropertyColorItem::OnBnClickedChangeColor()
{
    try {
        if (!m_value)
            return;
        // The dialog gets the main window as its parent when the current module is the main
        // window's; with any other module, or none, it opens without a parent.
        auto* module = dynamic_cast<CMainWindowModule*>(GetModule());
        QWidget* parent = module ? module->GetMainWindow() : nullptr;
        // This call runs a dialog, and the owner may ask for another page in the meantime.
        // CPropertiesWidget::retireView() then puts off deleting the view, so that the lines after
        // this call still find their editor.
        const QColor chosen =
            fx::Dialogs().getColor(QColor::fromRgba(m_value->rgb), parent, QStringLiteral("Select Color"));
        // Cancelling the dialog yields an invalid colour, and the old one stays.
        if (!chosen.isValid())
            return;
        // rgb() always reports full opacity, so a choice drops any transparency: 0x80FF0000
        // becomes 0xFFFF0000 when the same red is picked. The value is in the block from here on,
        // without waiting for GetItem().
        m_value->rgb = chosen.rgb();
        paintSwatch(chosen);
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CPropertyColorItem::OnBnClickedChangeColor");
    }
}

std::vector<QWidget*> CPropertyColorItem::GetChildrenWidgets() const
{
    return {m_swatch};
}

// ---- Widget -----------------------------------------------------------------

CUserWidget::CUserWidget(QWidget* parent, int width, int height) : QWidget(parent), m_width(width), m_height(height)
{
}

QSize CUserWidget::sizeHint() const
{
    // Reports the size asked for at construction, whatever the owner puts inside.
    return QSize(m_width, m_height);
}

CPropertyUserWidget::CPropertyUserWidget(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_WIDGET_VALUE*>(block(PROPERTY_WIDGET)))
{
    static const char kError[] = "Error data in CPropertyUserWidget";
    // An area that cannot pass its address to the owner is of no use, so a missing block ends the
    // construction.
    if (!m_value)
        throw std::runtime_error(kError);
    try {
        // The width the owner asked for is overwritten, so it can read from the block what it
        // really gets.
        m_value->width = HostWidth;
        m_host = new CUserWidget(group, HostWidth, m_value->height);
        m_host->setObjectName("OwnerArea");
        addToGroup(m_host);
        m_host->setContentsMargins(0, 0, 0, 0);
        m_host->setToolTip(m_hint);
        // The owner finds its area by this address; every module shares the
        // process, and the area stays a plain child (no native window).
        m_value->window = reinterpret_cast<intptr_t>(static_cast<QWidget*>(m_host));
        // A negative height is taken as 0, which leaves an area without any visible rows.
        m_host->setFixedSize(HostWidth, qMax(0, m_value->height));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the host is
        // deleted here. Whatever went wrong leaves as one std::runtime_error, a type that
        // CPopertyDialog logs and passes on.
        delete m_host;
        m_host = nullptr;
        throw std::runtime_error(kError);
    }
}

CPropertyUserWidget::~CPropertyUserWidget()
{
    delete m_host;
}

void CPropertyUserWidget::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_WIDGET))
        return;
    const auto* given = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
    // The window field of the given record is not copied: the address of the area made in the
    // constructor stays in the block.
    m_value->height = given->height;
    m_value->width = given->width;
}

std::vector<QWidget*> CPropertyUserWidget::GetChildrenWidgets() const
{
    std::vector<QWidget*> result;
    if (!m_host)
        return result;
    // Depth first in creation order; a focusable widget's own parts (the line
    // edit of a spin box) are left to it.
    std::vector<QWidget*> stack;
    // Children are pushed last to first, because the stack returns the newest entry first. With
    // children A and B, and A1 inside A, the visits run A, A1, B.
    const QObjectList& top = m_host->children();
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if ((*it)->isWidgetType())
            stack.push_back(static_cast<QWidget*>(*it));
    while (!stack.empty()) {
        QWidget* widget = stack.back();
        stack.pop_back();
        // isVisible() is also false while a parent is hidden, so the list is complete only once
        // the page is on the screen. Widgets that take the focus by click alone do not count.
        const bool taken = widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        bool parentTaken = false;
        // Only the direct parent is compared. A spin box in the list keeps its line edit out,
        // while fields inside a plain frame are still taken.
        for (QWidget* already : result)
            if (already == widget->parentWidget())
                parentTaken = true;
        if (taken && !parentTaken)
            result.push_back(widget);
        // Children are visited even when the widget itself was not taken; otherwise fields inside
        // frames and group boxes would be missed.
        const QObjectList& children = widget->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->isWidgetType())
                stack.push_back(static_cast<QWidget*>(*it));
    }
    return result;
}
