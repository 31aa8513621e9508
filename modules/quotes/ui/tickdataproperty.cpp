/*
 * Lets the user choose between real-time data with history and history from a chosen moment, and
 * turns that moment into a 32-bit time value. The list index carries the choice: 0 disables the
 * time and date edits, 1 enables them. Texts come from the module's translations and are set again
 * on a language change without losing the selection.
 */
#include "modules/quotes/ui/tickdataproperty.h"

#include "modkit/module/module.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

#include <ctime>

namespace {
// Without a module the English text is used, so the widget also works on its own.
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    return module ? module->tr(key) : QString::fromLatin1(english);
}
} // namespace

CTickDataProperty::CTickDataProperty(std::function<void()> ownerGone, QWidget* parent)
    : QWidget(parent), m_ownerGone(std::move(ownerGone))
{
    m_historyLabel = new QLabel(this);
    m_historyLabel->setObjectName("textLabel1");
    m_type = new QComboBox(this);
    m_type->setObjectName("comboBox1");
    m_type->setEditable(false);
    m_typeLabel = new QLabel(this);
    m_typeLabel->setObjectName("textLabel2");
    m_time = new QTimeEdit(this);
    m_time->setObjectName("dateEdit2");
    m_time->setDisplayFormat("hh:mm");
    m_date = new QDateEdit(this);
    m_date->setObjectName("m_lpDateEdit");

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_historyLabel, 0, 0);
    layout->addWidget(m_type, 0, 1, 1, 2);
    layout->addWidget(m_typeLabel, 1, 0);
    layout->addWidget(m_time, 1, 1);
    layout->addWidget(m_date, 1, 2);

    // activated fires for a user's choice and not for setCurrentIndex, so the constructor calls
    // SetStateData itself.
    connect(m_type, QOverload<int>::of(&QComboBox::activated), this, &CTickDataProperty::changeType);
    createListTypeData();
    languageChange();
    SetStateData();
}

CTickDataProperty::~CTickDataProperty()
{
    if (m_ownerGone)
        m_ownerGone();
}

void CTickDataProperty::createListTypeData()
{
    // clear drops the selection, so the index is saved first; on the first fill it is -1 and
    // becomes 0. The order of the two entries is fixed, as SetStateData and GetData work with the
    // index.
    const int current = m_type->currentIndex();
    m_type->clear();
    m_type->addItem(text("Tra0020", "RT data + history"));
    m_type->addItem(text("Tra0021", "Only history"));
    m_type->setCurrentIndex(current < 0 ? 0 : current);
}

void CTickDataProperty::languageChange()
{
    m_historyLabel->setText(text("Tra0022", "Data history"));
    m_typeLabel->setText(text("Tra0023", "Type"));
    createListTypeData();
}

void CTickDataProperty::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(event);
}

void CTickDataProperty::SetStateData()
{
    const bool history = m_type->currentIndex() != 0;
    m_time->setEnabled(history);
    m_date->setEnabled(history);
}

void CTickDataProperty::changeType()
{
    SetStateData();
}

int CTickDataProperty::GetData(int32_t& type, int32_t& time) const
{
    const QTime clock = m_time->time();
    const QDate day = m_date->date();
    std::tm parts{};
    parts.tm_sec = clock.second();
    parts.tm_min = clock.minute();
    parts.tm_hour = clock.hour();
    parts.tm_mday = day.day();
    parts.tm_mon = day.month() - 1;
    parts.tm_year = day.year() - 1900;
    // Before 1971 the conversion may fall before the epoch.
    if (parts.tm_year <= 70)
        parts.tm_year = 71;
    parts.tm_isdst = 0;
    const std::time_t converted = std::mktime(&parts);
    // The moment is kept in a 32-bit word.
    if (converted == std::time_t(-1) || converted <= 0 || converted > INT32_MAX)
        return 0;
    // Both outputs are written only after the range check. A failed conversion also answers 0, the
    // index of the first entry, so the answer alone does not tell them apart.
    time = int32_t(converted);
    type = m_type->currentIndex();
    return type;
}
