/*
 * Implements the property editors for a number, a date with time and a font. Each one works on
 * m_value, the typed block of its property record, and shows defaults when that block is absent.
 * SetItem takes values from another record into the block and the widgets, and GetItem reads the
 * widgets back into the block, correcting what cannot be stored. The number editor also updates
 * its block while the user types. Record values and screen values differ in form: decimal signs
 * follow the locale, seconds are split into date and time, and font sizes carry a correction.
 */
#include "modules/mainwindow/property/numbereditors.h"

#include "modules/mainwindow/property/propertygroup.h"
#include "modules/mainwindow/shared/fxpropertycombobox.h"
#include "modules/mainwindow/shared/fxpropertydateedit.h"
#include "modules/mainwindow/shared/fxpropertytimeedit.h"

#include "modkit/module/module.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/text/helpers.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/ui/refusedkeys.h"

#include <QAbstractItemView>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {
QWidget* container(CPropertyGroup* group)
{
    auto* widget = new QWidget(group);
    // Without a layout the widget is only a child of the group and nobody positions it.
    if (group && group->layout())
        group->layout()->addWidget(widget);
    return widget;
}

QFont moduleFont(font::elementCode element)
{
    CModule* module = GetModule();
    return QFont(module ? module->getFont(element) : QString("Arial"), module ? module->getFontSize(8) : 8);
}

// What the language adds to every stored size on screen.
int sizeCorrection()
{
    // Asking for size 0 yields the bare correction, which holds only as long as getFontSize adds
    // the same amount to every size.
    CModule* module = GetModule();
    return module ? module->getFontSize(0) : 0;
}

// The system's families and standard sizes do not change while the program
// runs: asked once, they fill every font editor.
const QStringList& fontFamilies()
{
    // Filled on the first call and not at program load, since the font database needs the
    // application object to exist.
    static const QStringList families = QFontDatabase().families();
    return families;
}

const QStringList& fontSizes()
{
    static const QStringList sizes = [] {
        QStringList result;
        for (int size : QFontDatabase::standardSizes())
            result.append(QString::number(size));
        return result;
    }();
    return sizes;
}
} // namespace

// ---- Double -----------------------------------------------------------------

QString CPropertyDoubleItem::FixStringToLocale(const QString& text)
{
    // In a locale with a decimal comma "1.5" becomes "1,5"; a text without a point comes back
    // unchanged.
    const QChar point = QLocale().decimalPoint();
    if (point != QLatin1Char('.') && text.contains(QLatin1Char('.'))) {
        QString result = text;
        result.replace(QLatin1Char('.'), point);
        return result;
    }
    return text;
}

QString CPropertyDoubleItem::DisplayText(double value, int precision)
{
    // Precision -1 means free format with six significant digits, so 0.1234567 shows as 0.123457;
    // with precision 2 the value 1.5 shows as 1.50.
    const QString text = precision == -1 ? QString::number(value, 'g', 6) : QString::number(value, 'f', precision);
    return FixStringToLocale(text);
}

CPropertyDoubleItem::CPropertyDoubleItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_DOUBLE_VALUE*>(block(PROPERTY_DOUBLE)))
{
    // Without a block the editor shows 1 in a range of 0 to 100 with two decimals, and nothing
    // typed is stored.
    const double value = m_value ? m_value->value : 1;
    const double minimum = m_value ? m_value->minimum : 0;
    const double maximum = m_value ? m_value->maximum : 100;
    const int precision = m_value ? m_value->decimals : 2;
    const bool readOnly = item && item->disabled > 0;
    m_container = container(group);
    m_layout = new QHBoxLayout();
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_container->setLayout(m_layout);
    m_label = new QLabel(m_name, m_container);
    m_label->setFixedSize(131, 18);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TuneWidgetWidth(m_label, 0);
    m_layout->addWidget(m_label);
    // Created without a parent; adding it to the layout, already installed on the container, makes
    // it the container's child.
    m_edit = new QLineEdit();
    m_layout->addWidget(m_edit);
    m_edit->setText(DisplayText(value, precision));
    m_validator = new CNumberValidator(m_edit);
    // Free format leaves the count of decimals unlimited.
    if (precision == -1) {
        m_validator->setBottom(minimum);
        m_validator->setTop(maximum);
    } else {
        m_validator->setRange(minimum, maximum, precision);
    }
    m_edit->setValidator(m_validator);
    m_refused = new CRefusedKeys(m_edit);
    m_edit->setFont(moduleFont(font::LoginNumbers));
    m_edit->setEnabled(!readOnly);
    m_edit->setFixedHeight(18);
    // A stored value outside its range is shown as it is, but in red, until the first edit paints
    // the field white.
    if (value > maximum || value < minimum)
        paintField(Qt::red);
    m_container->setToolTip(m_hint);
    // textEdited comes from the user's typing only, so the setText calls in the handler and in
    // SetItem do not trigger it again.
    connect(m_edit, &QLineEdit::textEdited, this, &CPropertyDoubleItem::OnTextChanged1);
    ApplySkinData();
}

CPropertyDoubleItem::~CPropertyDoubleItem()
{
    // Deleting a child widget removes it from its parent, so the container will not delete these
    // two a second time.
    delete m_label;
    delete m_edit;
}

void CPropertyDoubleItem::paintField(Qt::GlobalColor colour)
{
    QPalette colours = m_edit->palette();
    colours.setBrush(m_edit->backgroundRole(), QBrush(colour));
    m_edit->setPalette(colours);
}

void CPropertyDoubleItem::OnTextChanged1(const QString& text)
{
    try {
        double value = 0;
        if (m_value) {
            value = m_value->value;
            if (m_value->decimals == -1) {
                // A text that does not read yet ("-", "1e") leaves the value.
                bool read = false;
                const double typed = TextToDouble(m_edit->text(), &read);
                if (read)
                    value = typed;
            } else {
                // The validator may alter the text it is given, so it gets a copy. A text rated
                // Intermediate is stored at once, clamped: in a range of 0 to 100 one that reads
                // as 250 stores 100. Other texts leave the block as it was and reach it through
                // GetItem.
                QString rated = m_edit->text();
                int position = rated.size();
                if (m_validator->validate(rated, position) == QValidator::Intermediate)
                    value = qBound(m_value->minimum, TextToDouble(m_edit->text()), m_value->maximum);
            }
        }
        // Puts a typed point into the locale's form straight away.
        m_edit->setText(FixStringToLocale(text));
        m_edit->setCursorPosition(m_edit->text().size());
        if (m_value)
            m_value->value = value;
        paintField(Qt::white);
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CPropertyDoubleItem::OnTextChanged1");
    }
}

void CPropertyDoubleItem::OnTextChanged()
{
    try {
        const double minimum = m_value ? m_value->minimum : -100000000;
        const double maximum = m_value ? m_value->maximum : 100000000;
        const int precision = m_value ? m_value->decimals : 2;
        double value = m_value ? m_value->value : 0;
        QString rated = m_edit->text();
        int position = rated.size();
        // Unlike OnTextChanged1, this also rewrites the field with the clamped value, so text and
        // block agree. Texts with another rating leave both alone.
        if (m_validator->validate(rated, position) == QValidator::Intermediate) {
            value = qBound(minimum, TextToDouble(m_edit->text()), maximum);
            m_edit->setText(DisplayText(value, precision));
        }
        if (m_value)
            m_value->value = value;
        paintField(Qt::white);
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CPropertyDoubleItem::OnTextChanged");
    }
}

void CPropertyDoubleItem::GetItem()
{
    if (!m_value)
        return;
    // What does not read is never stored as some number: the head that reads
    // is taken, and the field says what was not; with no such head the value
    // stays as it was.
    double value = m_value->value;
    QString rest;
    // With two decimals, "12abc" gives the value 12 and the rest "abc"; the rest is reported and
    // the field is rewritten as 12.00 in the locale's form.
    const bool read = refusedkeys::readHead(m_edit->text(), &value, &rest);
    // Restores the stored value, so whatever a failed read left in the variable is not used.
    if (!read)
        value = m_value->value;
    if (!rest.isEmpty())
        m_refused->tell(rest);
    if (!read || !rest.isEmpty())
        m_edit->setText(DisplayText(value, m_value->decimals));
    // With a fixed precision the range holds on apply too: an out-of-range
    // text the field still shows goes to the owner as its nearer bound.
    if (m_value->decimals != -1)
        value = qBound(m_value->minimum, value, m_value->maximum);
    // Comes after the range check and applies to free format as well, so the stored number never
    // exceeds the largest finite float.
    if (value > double(FLT_MAX))
        value = double(FLT_MAX);
    m_value->value = value;
}

void CPropertyDoubleItem::SetItem(PROPERTY* item)
{
    // The cast below depends on this check that the record carries a number block.
    if (!m_value || !carries(item, PROPERTY_DOUBLE))
        return;
    const auto* given = static_cast<const PROPERTY_DOUBLE_VALUE*>(item->value);
    // Only the value is taken over: the block keeps its own range and decimals, while the text is
    // formatted with the decimals of the given record.
    m_value->value = given->value;
    m_edit->setText(DisplayText(given->value, given->decimals));
}

std::vector<QWidget*> CPropertyDoubleItem::GetChildrenWidgets() const
{
    return {m_edit};
}

// ---- DateTime ---------------------------------------------------------------

CPropertyDateTimeItem::CPropertyDateTimeItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_DATETIME_VALUE*>(block(PROPERTY_DATETIME)))
{
    // The correction goes into the block itself, so a stored -5 becomes 1, one second past the
    // start of 1970.
    if (m_value && m_value->seconds < 0)
        m_value->seconds = 1;
    // Without a block the editor starts at the epoch, 1970-01-01 00:00:00 UTC.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(m_value ? m_value->seconds : 0, Qt::UTC);
    QWidget* box = container(group);
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    m_label = new QLabel(m_name, box);
    m_date = new CFxPropertyDateEdit(group);
    m_time = new CFxPropertyTimeEdit(group);
    m_date->setCalendarPopup(true);
    // The record keeps seconds in a signed 32-bit word: no later day fits.
    m_date->setMaximumDate(QDateTime::fromSecsSinceEpoch(INT32_MAX, Qt::UTC).date());
    m_time->setFrame(true);
    SetDateTime(start);
    layout->addWidget(m_label);
    layout->addLayout(row);
    row->addWidget(m_date);
    row->addWidget(m_time);
    // Installing the layout moves the label and both fields under the box, although the fields
    // were created as children of the group.
    box->setLayout(layout);
    m_date->setToolTip(m_hint);
    m_time->setToolTip(m_hint);
    m_label->setToolTip(m_hint);
    ApplySkinData();
}

CPropertyDateTimeItem::~CPropertyDateTimeItem() = default;

void CPropertyDateTimeItem::SetDateTime(const QDateTime& moment)
{
    // Date and time must come from the same UTC moment; splitting a local time could put them on a
    // different day from the stored seconds.
    const QDateTime utc = moment.toUTC();
    m_date->setDate(utc.date());
    m_time->setTime(utc.time());
}

void CPropertyDateTimeItem::GetItem()
{
    const QDate date = m_date->date();
    const QTime time = m_time->time();
    std::tm fields;
    // Also clears the fields not set below, among them the daylight-saving flag, which mktime
    // reads.
    std::memset(&fields, 0, sizeof(fields));
    fields.tm_sec = time.second();
    fields.tm_min = time.minute();
    fields.tm_hour = time.hour();
    fields.tm_mday = date.day();
    fields.tm_mon = date.month() - 1;
    // tm_year counts from 1900, so 2024 becomes 124. Years up to 1970 are moved to 1971 with month
    // and day kept: 1970-05-03 is stored as 1971-05-03.
    fields.tm_year = (date.year() <= 1970 ? 1971 : date.year()) - 1900;
    if (!m_value)
        return;
    // The process runs in a zone of zero offset: the fields count as UTC.
    const std::time_t seconds = std::mktime(&fields);
    // The last day is cut at the word's last second.
    m_value->seconds = seconds == std::time_t(-1) ? int32_t(std::time(nullptr) - 86400)
                                                  : int32_t(std::min<int64_t>(seconds, INT32_MAX));
    // Shows what was really stored, which differs from the input after a moved year, a cut at the
    // last second, or a failed conversion, where the moment one day before now is used.
    SetDateTime(QDateTime::fromSecsSinceEpoch(m_value->seconds, Qt::UTC));
}

void CPropertyDateTimeItem::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_DATETIME))
        return;
    m_value->seconds = static_cast<const PROPERTY_DATETIME_VALUE*>(item->value)->seconds;
    SetDateTime(QDateTime::fromSecsSinceEpoch(m_value->seconds, Qt::UTC));
}

std::vector<QWidget*> CPropertyDateTimeItem::GetChildrenWidgets() const
{
    return {m_date, m_time};
}

// ---- Font -------------------------------------------------------------------

CPropertyFontItem::CPropertyFontItem(CPropertyGroup* group, PROPERTY* item)
    : CPropertyItem(group, item), m_value(static_cast<PROPERTY_FONT_VALUE*>(block(PROPERTY_FONT)))
{
    m_container = container(group);
    m_layout = new QVBoxLayout(m_container);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
    m_label = new QLabel(m_name, m_container);
    m_layout->addWidget(m_label);
    // storedFont reads the block without checking it, so it may be called only when there is one.
    const QFont shown = m_value ? storedFont() : QFont();
    m_row = new QHBoxLayout();
    m_row->setSpacing(5);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_row);
    m_family = new CFxPropertyComboBox(nullptr);
    m_size = new CFxPropertyComboBox(nullptr);
    m_row->addWidget(m_family);
    m_row->addWidget(m_size);
    m_family->addItems(fontFamilies());
    m_size->addItems(fontSizes());
    // Both lists have to be filled by now, because the font is selected by searching them.
    SetCurrentFontSettings(shown);
    // This is the font the two boxes are drawn with, not the one being edited.
    const QFont boxes = moduleFont(font::PropertyEditors);
    m_family->setFont(boxes);
    m_size->setFont(boxes);
    m_family->setFixedWidth(148);
    m_family->view()->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_size->view()->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_family->setToolTip(m_hint);
    m_size->setToolTip(m_hint);
    m_label->setToolTip(m_hint);
    ApplySkinData();
}

CPropertyFontItem::~CPropertyFontItem()
{
    delete m_label;
}

QFont CPropertyFontItem::storedFont() const
{
    QFont result(fromUnicodeField(m_value->family, PROPERTY_TEXT_UNITS));
    CModule* module = GetModule();
    // Qt accepts only point sizes above zero, so a stored 0 or a negative result is raised to 1.
    result.setPointSize(qMax(1, module ? module->getFontSize(m_value->pointSize) : m_value->pointSize));
    // 75 and 50 are Qt 5's bold and normal weights.
    result.setWeight(m_value->bold ? 75 : 50);
    result.setItalic(m_value->italic != 0);
    result.setStrikeOut(m_value->strikeOut != 0);
    result.setUnderline(m_value->underline != 0);
    return result;
}

void CPropertyFontItem::SetCurrentIndex(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A text missing from the list selects the first entry, and GetItem reads back whatever entry
    // is selected.
    box->setCurrentIndex(index >= 0 ? index : 0);
}

void CPropertyFontItem::SetCurrentFontSettings(const QFont& font)
{
    // QFontInfo names the family the system really uses, which can differ from the requested one
    // when that is not installed.
    SetCurrentIndex(m_family, QFontInfo(font).family());
    SetCurrentIndex(m_size, QString::number(font.pointSize()));
}

void CPropertyFontItem::GetItem()
{
    if (!m_value)
        return;
    CUnicodeString family;
    family = m_family->currentText();
    family.toUnicodeC(m_value->family, PROPERTY_NAME_UNITS);
    bool number = false;
    // With a correction of 2 a stored size of 8 is shown as 10 and goes back as 10 - 2 = 8. Only
    // family and size are written here; bold, italic, underline and strike-out have no widget and
    // keep their values.
    const int shown = m_size->currentText().toInt(&number);
    // The size on screen carries the language's correction; the page keeps
    // the size it was given, so an unchanged page stays unchanged.
    m_value->pointSize = number ? shown - sizeCorrection() : 0;
}

void CPropertyFontItem::SetItem(PROPERTY* item)
{
    if (!m_value || !carries(item, PROPERTY_FONT))
        return;
    // The whole block is copied, including the style flags that the boxes do not show, so a later
    // GetItem keeps them.
    std::memcpy(m_value, item->value, sizeof(PROPERTY_FONT_VALUE));
    SetCurrentFontSettings(storedFont());
}

std::vector<QWidget*> CPropertyFontItem::GetChildrenWidgets() const
{
    return {m_family, m_size};
}
