/*
 * Shows one property page as a scrollable form, one editor per item, and passes edited values back
 * to the page's owner. raisePropertyPage makes a CPropertyHead from the given page, build creates
 * the editors from it, and showValue fills them. Typing changes the widgets alone: apply writes
 * their values into m_head and handBack then notifies the owner, while cancel reloads them from
 * m_head. m_head and m_editors belong together, since each editor is found by its group and item
 * index in m_head's page, so both are replaced or cleared together.
 */
#include "modules/mainwindow/propertieswidget.h"

#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/text/unicodestring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>
#include <limits>

namespace {
// Falls back to the English text when there is no module, or when the translation comes back empty
// or equal to the key.
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}

void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}
} // namespace

// The child widgets must exist before the last step, because both raisePropertyPage and
// clearPropertyPage use them. With no page the widget starts in its empty state.
CPropertiesWidget::CPropertiesWidget(QWidget* parent, CPropertyHead* head, PROPERTY_PAGE* page) : QFrame(parent)
{
    setObjectName("PropertiesPage");
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(4);
    m_caption = new QLabel(this);
    m_caption->setObjectName("PageCaption");
    m_caption->setWordWrap(true);
    m_layout->addWidget(m_caption);
    m_nothing = new QLabel(text("M0041", "Nothing selected"), this);
    m_nothing->setObjectName("NothingSelected");
    m_nothing->setAlignment(Qt::AlignCenter);
    // The notice and the scroll area have the same stretch and take turns: build shows one and
    // hides the other, clearPropertyPage does the reverse.
    m_layout->addWidget(m_nothing, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_layout->addWidget(m_scroll, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_apply = new QPushButton(text("M0039", "Apply"), this);
    m_apply->setObjectName("Apply");
    m_cancel = new QPushButton(text("C0007Cancel", "Cancel"), this);
    m_cancel->setObjectName("Cancel");
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    m_layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, &CPropertiesWidget::apply);
    connect(m_cancel, &QPushButton::clicked, this, &CPropertiesWidget::cancel);
    ApplySkinData();
    if (page)
        raisePropertyPage(head, page, true);
    else
        clearPropertyPage();
}

CPropertiesWidget::~CPropertiesWidget() = default;

// A page is identified by its id together with both owner fields, so id 5 from two owner objects
// means two pages. Captions and values are not compared: a page with new content still counts as
// the same one.
bool CPropertiesWidget::samePage(const PROPERTY_PAGE& a, const PROPERTY_PAGE& b)
{
    return a.pageId == b.pageId && a.owner.handle == b.owner.handle && a.owner.object == b.owner.object;
}

bool CPropertiesWidget::isShowNowProperty(const PROPERTY_PAGE* page) const
{
    return page && m_head && samePage(m_head->page(), *page);
}

void CPropertiesWidget::raisePropertyPage(CPropertyHead*, const PROPERTY_PAGE* page, bool rebuild)
{
    if (!page) {
        clearPropertyPage();
        return;
    }
    // Raising the shown page again keeps the editors and whatever the user has typed but not
    // applied. Callers that need fresh content pass rebuild as true.
    if (isShowNowProperty(page) && !rebuild)
        return;
    try {
        // The copy is made before the old state goes, so page may even be the one inside m_head.
        // If the copy or the build throws, the widget falls back to the empty state.
        std::unique_ptr<CPropertyHead> copy(new CPropertyHead(*page));
        clearEditors();
        m_head = std::move(copy);
        build();
    } catch (...) {
        reportThrow("CPropertiesWidget::raisePropertyPage");
        clearPropertyPage();
    }
}

void CPropertiesWidget::clearPropertyPage()
{
    clearEditors();
    m_head.reset();
    m_caption->clear();
    m_caption->hide();
    m_scroll->hide();
    m_apply->hide();
    m_cancel->hide();
    m_nothing->show();
}

void CPropertiesWidget::clearEditors()
{
    // The list holds plain pointers to widgets inside the scroll area's body, so it is emptied
    // before they are deleted. takeWidget hands ownership to the caller, hence the explicit
    // delete.
    m_editors.clear();
    if (QWidget* old = m_scroll->takeWidget())
        delete old;
    m_body = nullptr;
}

// Needs m_head set and the old editors cleared. Groups become boxes and items become form rows;
// values are filled in at the end by showValue.
void CPropertiesWidget::build()
{
    const PROPERTY_PAGE& page = m_head->page();
    m_caption->setText(fromUnicodeField(page.caption, PROPERTY_TEXT_UNITS));
    m_caption->setVisible(!m_caption->text().isEmpty());
    m_body = new QWidget();
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    // The pointer is tested along with the count, so a null array gives no rows even if its count
    // is above zero. The item and list entry loops do the same.
    for (int g = 0; g < page.groupCount && page.groups; ++g) {
        const PROPERTY_GROUP& group = page.groups[g];
        auto* box = new QGroupBox(fromUnicodeField(group.name, PROPERTY_NAME_UNITS), m_body);
        // Disabling the box also disables the editors in it, and apply then leaves their values
        // alone.
        box->setEnabled(group.enabled != 0);
        auto* form = new QFormLayout(box);
        for (int i = 0; i < group.properties.count && group.properties.items; ++i) {
            const PROPERTY* item = group.properties.items[i];
            // A null entry gets no row but still uses up its index: for items A, null, B the
            // editors carry 0 and 2, which keeps them in line with m_head.
            if (!item)
                continue;
            QWidget* widget = nullptr;
            switch (item->type) {
            case PROPERTY_INT: {
                auto* spin = new QSpinBox(box);
                if (item->value) {
                    const auto* value = static_cast<const PROPERTY_INT_VALUE*>(item->value);
                    // Limits count only when minimum is below maximum. With 0 and 0 the full int
                    // range is used, because the spin box's own default of 0 to 99 would clamp
                    // larger values.
                    if (value->minimum < value->maximum)
                        spin->setRange(value->minimum, value->maximum);
                    else
                        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                }
                widget = spin;
                break;
            }
            case PROPERTY_DOUBLE: {
                auto* spin = new QDoubleSpinBox(box);
                spin->setRange(-1e12, 1e12);
                if (item->value) {
                    const auto* value = static_cast<const PROPERTY_DOUBLE_VALUE*>(item->value);
                    // Decimals outside 0 to 10 become 6. They are set before the range because the
                    // spin box rounds its limits to the current decimals: at the default of 2, a
                    // minimum of 0.001 would turn into 0.
                    spin->setDecimals(value->decimals >= 0 && value->decimals <= 10 ? value->decimals : 6);
                    if (value->minimum < value->maximum)
                        spin->setRange(value->minimum, value->maximum);
                }
                widget = spin;
                break;
            }
            case PROPERTY_STRING: {
                auto* edit = new QLineEdit(box);
                // One unit less than the field size leaves room for a terminating zero.
                edit->setMaxLength(PROPERTY_TEXT_UNITS - 1);
                widget = edit;
                break;
            }
            case PROPERTY_LIST: {
                auto* combo = new QComboBox(box);
                if (item->value) {
                    const auto* value = static_cast<const PROPERTY_LIST_VALUE*>(item->value);
                    // Entries are added in record order because the property's value is the index
                    // into this list.
                    for (int e = 0; e < value->count && value->entries; ++e)
                        combo->addItem(fromUnicodeField(value->entries[e].text, PROPERTY_LIST_ENTRY_UNITS));
                }
                widget = combo;
                break;
            }
            case PROPERTY_BOOLEAN:
                widget = new QCheckBox(box);
                break;
            case PROPERTY_DATETIME: {
                auto* edit = new QDateTimeEdit(box);
                // The edited moment is then read back as UTC and not as local time.
                edit->setTimeSpec(Qt::UTC);
                widget = edit;
                break;
            }
            case PROPERTY_WIDGET: {
                // The owner builds its own editor in this area.
                auto* area = new QWidget(box);
                if (auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(item->value)) {
                    area->setFixedSize(qMax(0, value->width), qMax(0, value->height));
                    // The area's address goes into the value record for the owner to find. It is
                    // valid until clearEditors deletes the area with the rest of the body.
                    value->window = reinterpret_cast<intptr_t>(area);
                }
                widget = area;
                break;
            }
            default: {
                // Colours and fonts are shown, not edited, on this page.
                auto* label = new QLabel(box);
                label->setAutoFillBackground(true);
                widget = label;
                break;
            }
            }
            widget->setToolTip(fromUnicodeField(item->hint, PROPERTY_TEXT_UNITS));
            if (item->disabled)
                widget->setEnabled(false);
            form->addRow(fromUnicodeField(item->name, PROPERTY_NAME_UNITS), widget);
            m_editors.append({g, i, widget});
        }
        body->addWidget(box);
    }
    // The stretch takes the spare height, so the boxes stay together at the top.
    body->addStretch(1);
    m_scroll->setWidget(m_body);
    for (const Editor& editor : m_editors)
        showValue(editor);
    m_nothing->hide();
    m_scroll->show();
    m_apply->show();
    m_cancel->show();
}

QWidget* CPropertiesWidget::editor(int group, int item) const
{
    for (const Editor& editor : m_editors)
        if (editor.group == group && editor.item == item)
            return editor.widget;
    return nullptr;
}

// Loads one value from m_head into its editor, choosing the setter by widget class. A failed read
// is reported and leaves the editor as it was, so a loop over the editors goes on. Spin boxes
// clamp: a stored 150 with a range of 0 to 100 shows as 100, and a later apply stores 100.
void CPropertiesWidget::showValue(const Editor& editor)
{
    if (!m_head)
        return;
    QVariant value;
    try {
        value = m_head->GetPropertyItem(editor.group, editor.item);
    } catch (...) {
        reportThrow("CPropertiesWidget::showValue");
        return;
    }
    QWidget* w = editor.widget;
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
    else if (auto* real = qobject_cast<QDoubleSpinBox*>(w))
        real->setValue(value.toDouble());
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value.toString());
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentIndex(value.toInt());
    else if (auto* check = qobject_cast<QCheckBox*>(w))
        check->setChecked(value.toBool());
    else if (auto* moment = qobject_cast<QDateTimeEdit*>(w))
        moment->setDateTime(value.toDateTime());
    else if (auto* label = qobject_cast<QLabel*>(w)) {
        // A colour fills the label's background and is also written as its name; a font is shown
        // by its family name.
        if (value.canConvert<QColor>() && value.userType() == QMetaType::QColor) {
            QPalette colours = label->palette();
            colours.setColor(QPalette::Window, value.value<QColor>());
            label->setPalette(colours);
            label->setText(value.value<QColor>().name());
        } else if (value.userType() == QMetaType::QFont) {
            label->setText(value.value<QFont>().family());
        }
    }
}

QVariant CPropertiesWidget::editedValue(const Editor& editor) const
{
    QWidget* w = editor.widget;
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return spin->value();
    if (auto* real = qobject_cast<QDoubleSpinBox*>(w))
        return real->value();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex();
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return check->isChecked();
    if (auto* moment = qobject_cast<QDateTimeEdit*>(w))
        return moment->dateTime();
    // Labels and owner-built areas have nothing to read here; the invalid value tells apply to
    // skip them.
    return QVariant();
}

void CPropertiesWidget::apply()
{
    try {
        if (!m_head)
            return;
        for (const Editor& editor : m_editors) {
            const QVariant value = editedValue(editor);
            // isEnabled is also false when a parent is disabled, so this covers both disabled
            // items and items in a disabled group.
            if (value.isValid() && editor.widget->isEnabled())
                m_head->SetProperty(editor.group, editor.item, value);
        }
        // Sent after the loop, when m_head holds the new values. A throw during the loop skips the
        // message, though values already written stay in m_head.
        handBack(1);
    } catch (...) {
        reportThrow("CPropertiesWidget::apply");
    }
}

// Goes back to the values in m_head, which are those of the last apply and not necessarily the
// ones the page was raised with. The owner is not told.
void CPropertiesWidget::cancel()
{
    try {
        for (const Editor& editor : m_editors)
            showValue(editor);
    } catch (...) {
        reportThrow("CPropertiesWidget::cancel");
    }
}

// Sends the owner a PROPERTY_CHANGE that points at m_head's own page. Nothing is sent without a
// page, a callback or an owner handle. The record lives on this stack frame, so the receiver must
// finish with it before returning.
void CPropertiesWidget::handBack(int32_t applyFlag)
{
    CModule* module = GetModule();
    if (!m_head || !module || !module->SendCallback())
        return;
    PROPERTY_PAGE& page = m_head->page();
    if (!page.owner.handle)
        return;
    PROPERTY_CHANGE change;
    std::memset(&change, 0, sizeof(change));
    change.page = &page;
    change.object = page.owner.object;
    change.apply = applyFlag;
    change.dialog = 0;
    module->SendCallback()(page.owner.handle, PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
}

void CPropertiesWidget::ReshowPropertyItem(const PROPERTY_PAGE* page, const PROPERTY* item)
{
    if (!isShowNowProperty(page) || !item)
        return;
    try {
        // The owner changed one value: take it into the copy and show it.
        PROPERTY* own = m_head->getPropertyItem(item->groupIndex, item->itemIndex);
        // The indices must lead to an item of the same type in the copy; otherwise the page's
        // layout has changed and a single value cannot be carried over.
        if (!own || own->type != item->type)
            return;
        // A temporary head over the owner's page reads the new value by index. Just this editor is
        // refreshed, so unapplied input in the others survives.
        const QVariant value = CPropertyHead(*page).GetPropertyItem(item->groupIndex, item->itemIndex);
        m_head->SetProperty(item->groupIndex, item->itemIndex, value);
        for (const Editor& editor : m_editors)
            if (editor.group == item->groupIndex && editor.item == item->itemIndex)
                showValue(editor);
    } catch (...) {
        reportThrow("CPropertiesWidget::ReshowPropertyItem");
    }
}

// Rebuilds the whole page, whichever item is named, so unapplied input is lost. The true is needed
// because raisePropertyPage otherwise returns early for the page already shown.
void CPropertiesWidget::RecreatePropertyItem(const PROPERTY_PAGE* page, const PROPERTY*)
{
    if (isShowNowProperty(page))
        raisePropertyPage(nullptr, page, true);
}

void CPropertiesWidget::RecreatePropertyGroup(const PROPERTY_PAGE* page, const PROPERTY_GROUP*)
{
    if (isShowNowProperty(page))
        raisePropertyPage(nullptr, page, true);
}

void CPropertiesWidget::hidePropertyPage(const PROPERTY_PAGE* page, const ConfirmChange* confirm)
{
    if (!isShowNowProperty(page))
        return;
    // Applying has to come first, since clearing drops both the editors and m_head.
    if (confirm && confirm->apply)
        apply();
    clearPropertyPage();
}

// Chains the editors in form order, then Apply, then Cancel: editors A and B give A, B, Apply,
// Cancel. It covers the editors present at the call, so it belongs after a build. Without editors
// the order is left as it is.
void CPropertiesWidget::SetTabOrders()
{
    QWidget* previous = nullptr;
    for (const Editor& editor : m_editors) {
        if (previous)
            setTabOrder(previous, editor.widget);
        previous = editor.widget;
    }
    if (previous) {
        setTabOrder(previous, m_apply);
        setTabOrder(m_apply, m_cancel);
    }
}

void CPropertiesWidget::ApplySkinData()
{
    const mw::CSkinTerminalData& skin = mw::CSkinTerminalData::current();
    // Starting from the current palette keeps the other colour roles. The background shows because
    // the constructor turns on autoFillBackground.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, skin.colour(mw::PR_BACK_COLOR));
    colours.setColor(QPalette::WindowText, skin.colour(mw::PR_FRONT_COLOR));
    setPalette(colours);
}
