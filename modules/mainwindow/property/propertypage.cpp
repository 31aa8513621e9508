#include "modules/mainwindow/property/propertypage.h"

#include "modkit/text/unicodestring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

CPropertyPage::CPropertyPage(const PROPERTY_PAGE& page, QWidget* parent) : QScrollArea(parent), m_head(page)
{
    setObjectName("PropertyPageView");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWindowTitle(fromUnicodeField(m_head.page().name, PROPERTY_NAME_UNITS));
    build();
}

CPropertyPage::~CPropertyPage()
{
    // The editors go before the copy their values came from.
    m_editors.clear();
    delete takeWidget();
}

void CPropertyPage::build()
{
    const PROPERTY_PAGE& page = m_head.page();
    auto* body = new QWidget();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int g = 0; g < page.groupCount && page.groups; ++g) {
        const PROPERTY_GROUP& group = page.groups[g];
        auto* box = new QGroupBox(fromUnicodeField(group.name, PROPERTY_NAME_UNITS), body);
        box->setEnabled(group.enabled != 0);
        auto* form = new QFormLayout(box);
        for (int i = 0; i < group.properties.count && group.properties.items; ++i) {
            const PROPERTY* item = group.properties.items[i];
            if (!item)
                continue;
            QWidget* widget = nullptr;
            switch (item->type) {
            case PROPERTY_INT: {
                auto* spin = new QSpinBox(box);
                if (item->value) {
                    const auto* value = static_cast<const PROPERTY_INT_VALUE*>(item->value);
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
                    spin->setDecimals(value->decimals >= 0 && value->decimals <= 10 ? value->decimals : 6);
                    if (value->minimum < value->maximum)
                        spin->setRange(value->minimum, value->maximum);
                }
                widget = spin;
                break;
            }
            case PROPERTY_STRING: {
                auto* edit = new QLineEdit(box);
                edit->setMaxLength(PROPERTY_TEXT_UNITS - 1);
                widget = edit;
                break;
            }
            case PROPERTY_LIST: {
                auto* combo = new QComboBox(box);
                if (item->value) {
                    const auto* value = static_cast<const PROPERTY_LIST_VALUE*>(item->value);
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
                edit->setTimeSpec(Qt::UTC);
                widget = edit;
                break;
            }
            case PROPERTY_WIDGET: {
                // The owner builds its own editor in this area.
                auto* area = new QWidget(box);
                area->setObjectName("OwnerArea");
                if (auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(item->value)) {
                    area->setFixedSize(qMax(0, value->width), qMax(0, value->height));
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
            const QString name = fromUnicodeField(item->name, PROPERTY_NAME_UNITS);
            if (item->type == PROPERTY_WIDGET)
                form->addRow(widget);
            else
                form->addRow(name, widget);
            m_editors.append({g, i, widget});
        }
        layout->addWidget(box);
    }
    layout->addStretch(1);
    setWidget(body);
    showValues();
}

QWidget* CPropertyPage::editor(int group, int item) const
{
    for (const Editor& editor : m_editors)
        if (editor.group == group && editor.item == item)
            return editor.widget;
    return nullptr;
}

QList<QWidget*> CPropertyPage::GetItemsWidgets() const
{
    QList<QWidget*> widgets;
    for (const Editor& editor : m_editors)
        widgets.append(editor.widget);
    return widgets;
}

bool CPropertyPage::IsAllGroupsDisabled() const
{
    const PROPERTY_PAGE& page = m_head.page();
    for (int g = 0; g < page.groupCount && page.groups; ++g)
        if (page.groups[g].enabled != 0)
            return false;
    return true;
}

void CPropertyPage::showValues()
{
    for (const Editor& editor : m_editors)
        showValue(editor);
}

void CPropertyPage::showValue(int group, int item)
{
    for (const Editor& editor : m_editors)
        if (editor.group == group && editor.item == item)
            showValue(editor);
}

void CPropertyPage::showValue(const Editor& editor)
{
    const QVariant value = m_head.GetPropertyItem(editor.group, editor.item);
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
        if (value.userType() == QMetaType::QColor) {
            QPalette colours = label->palette();
            colours.setColor(QPalette::Window, value.value<QColor>());
            label->setPalette(colours);
            label->setText(value.value<QColor>().name());
        } else if (value.userType() == QMetaType::QFont) {
            label->setText(value.value<QFont>().family());
        }
    }
}

QVariant CPropertyPage::editedValue(const Editor& editor) const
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
    return QVariant();
}

void CPropertyPage::GetItem()
{
    for (const Editor& editor : m_editors) {
        const QVariant value = editedValue(editor);
        if (value.isValid() && editor.widget->isEnabled())
            m_head.SetProperty(editor.group, editor.item, value);
    }
}
