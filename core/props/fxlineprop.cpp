/*
 * Edits colour, pen style and width of several lines at once, working on copies. The editor keeps
 * pointers to the caller's line records, while each list row holds its own copy of one line's name
 * and display words. A change in a control goes through applyToSelected into the selected rows,
 * and only writeBack carries the rows into the records. The other way, a new selection or Refresh
 * runs showSelected, which sets the controls from the rows. Row i and pointer i must stay the same
 * line throughout.
 */
#include "core/props/fxlineprop.h"

#include "core/app/core.h"
#include "core/props/oneproperty.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/ui/refusedkeys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace coreprop {

namespace {
// Without a core the key itself is shown, so the widgets can be built before or without one.
QString text(const char* key)
{
    CCore* core = CCore::Instance();
    return core ? core->Translate(key) : QString::fromLatin1(key);
}

// The name ends at the first zero or after 255 units, so a record without a closing zero does not
// run on.
QString lineName(const coreNameInstrument& name)
{
    int n = 0;
    while (n < 255 && name.name[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name.name), n);
}

// Sets the colour in the palette under the widget's background role, the same entry that
// CColorPreviewFrame::paintEvent paints from.
void paintBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, widget->backgroundRole(), QBrush(colour, Qt::SolidPattern));
    widget->setPalette(palette);
    widget->update();
}
} // namespace

// ---- CNameViewItem ----------------------------------------------------------------

CNameViewItem::CNameViewItem(QTreeWidget* tree, const fxDataPointArray* line) : QTreeWidgetItem(tree)
{
    // setLine returns at once for a null line, so the records are cleared first; such a row has no
    // text and display words of zero.
    std::memset(&name, 0, sizeof(name));
    std::memset(&show, 0, sizeof(show));
    setLine(line);
}

// Takes copies, so later edits touch the row and not the line. Calling it again drops edits that
// were not written back.
void CNameViewItem::setLine(const fxDataPointArray* line)
{
    if (!line)
        return;
    std::memcpy(&name, &line->instrument, sizeof(name));
    std::memcpy(&show, &line->show, sizeof(show));
    setText(0, lineName(name));
}

// ---- CColorPreviewFrame -------------------------------------------------------------

CColorPreviewFrame::CColorPreviewFrame(QWidget* parent) : QWidget(parent), m_owner(parent)
{
    paintBackground(this, Qt::white);
}

void CColorPreviewFrame::showColor(QWidget* widget, const coreTypeShow& show)
{
    if (widget)
        paintBackground(widget, QColor::fromRgb(QRgb(show.colorDown)));
}

void CColorPreviewFrame::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(palette().currentColorGroup(), backgroundRole()));
}

void CColorPreviewFrame::mouseReleaseEvent(QMouseEvent*)
{
    const QColor chosen = fx::Dialogs().getColor(QColor::fromRgb(m_color), nullptr, "Select Color");
    // An invalid colour means that none was chosen; swatch and rows stay as they are.
    if (!chosen.isValid())
        return;
    // Must be stored before applyToSelected, which reads it back through color().
    m_color = chosen.rgb();
    // With a parent that is not a CFxLineProp the cast gives null, and the frame just shows the
    // chosen colour.
    if (auto* editor = qobject_cast<CFxLineProp*>(m_owner))
        editor->applyToSelected(0);
    paintBackground(this, chosen);
}

// ---- CListTypeLine ----------------------------------------------------------------

CListTypeLine::CListTypeLine(int code, QWidget* parent, const char* name) : QComboBox(parent), m_owner(parent)
{
    build(code, name);
}

CListTypeLine::CListTypeLine(QWidget* owner, const char* name) : QComboBox(owner), m_owner(owner)
{
    build(1, name);
}

void CListTypeLine::build(int code, const char* name)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setEditable(false);
    fillTypes();
    setCurrentType(code);
    // activated comes only from a choice by the user, not from setCurrentIndex. That is why
    // showSelected can set this box without blocking its signals.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &CListTypeLine::changeActivate);
}

void CListTypeLine::fillTypes()
{
    clear();
    // The order must match m_codes: entry i of the box stands for m_codes[i], and currentType and
    // setCurrentType rely on it.
    const char* const keys[5] = {"C0098", "LS0061", "LS0064", "LS0163", "LS0063"};
    for (int i = 0; i < 5; ++i)
        addItem(text(keys[i]), m_codes[i]);
}

// With no current entry the first code, 1, is returned.
int CListTypeLine::currentType() const
{
    const int index = currentIndex();
    return index >= 0 && index < 5 ? m_codes[index] : m_codes[0];
}

void CListTypeLine::setCurrentType(int code)
{
    for (int i = 0; i < 5 && i < count(); ++i) {
        if (m_codes[i] == code) {
            setCurrentIndex(i);
            return;
        }
    }
    // A code outside the table, such as 0 or 9, shows as the first entry.
    setCurrentIndex(0);
}

void CListTypeLine::changeActivate(int)
{
    if (auto* editor = qobject_cast<CFxLineProp*>(m_owner))
        editor->applyToSelected(1);
}

// ---- CSpinBox ---------------------------------------------------------------------

CSpinBox::CSpinBox(int minimum, int maximum, int step, QWidget* parent, const char* name) : QSpinBox(parent)
{
    setRange(minimum, maximum);
    setSingleStep(step);
    if (name)
        setObjectName(QString::fromLatin1(name));
    connect(lineEdit(), &QLineEdit::textChanged, this, &CSpinBox::textIsChanged);
    refusedkeys::guardSpinBox(this);
}

// Reports the number while it is being typed. Text that is not a whole number, such as an emptied
// field, sends nothing. The number is not held to the box's range here.
void CSpinBox::textIsChanged(const QString& typed)
{
    bool ok = false;
    const int value = typed.toInt(&ok, 10);
    if (ok)
        emit changeSpinText(value);
}

// ---- CFxLineProp ------------------------------------------------------------------

CFxLineProp::CFxLineProp(CEditTypeShow* owner, fxDataPointArray** lines, int count, QWidget* host, const char* name,
                         void*)
    : QWidget(host), m_owner(owner)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The pointers must be in place before fillList makes a row for each of them.
    copyMemo(lines, count);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);

    m_listLine = new CLineListView(this);
    m_listLine->setObjectName("m_listLine");
    m_listLine->setRootIsDecorated(false);
    m_listLine->setFixedHeight(70);
    m_listLine->setFixedWidth(198);
    m_listLine->header()->setSectionsClickable(false);
    m_layout->addWidget(m_listLine);

    m_rows[0] = new QHBoxLayout();
    m_rows[0]->setContentsMargins(0, 0, 0, 0);
    m_rows[0]->setSpacing(18);
    m_rows[0]->setAlignment(Qt::AlignLeft);
    m_labelColor = new QLabel(this);
    m_labelColor->setObjectName("m_LabelColor");
    m_labelColor->setFixedWidth(135);
    m_swatch = new CColorPreviewFrame(this);
    m_swatch->setFixedSize(45, 15);
    m_rows[0]->addWidget(m_labelColor);
    m_rows[0]->addWidget(m_swatch);
    m_layout->addLayout(m_rows[0]);

    m_rows[1] = new QHBoxLayout();
    m_rows[1]->setSpacing(2);
    m_rows[1]->setAlignment(Qt::AlignLeft);
    m_labelTypeLine = new QLabel(this);
    m_labelTypeLine->setObjectName("m_LabelTypeLine");
    m_labelTypeLine->setFixedWidth(85);
    m_typePen = new CListTypeLine(this, "m_TypePen");
    m_typePen->setFixedWidth(110);
    m_rows[1]->addWidget(m_labelTypeLine);
    m_rows[1]->addWidget(m_typePen);
    m_layout->addLayout(m_rows[1]);

    m_rows[2] = new QHBoxLayout();
    m_rows[2]->setSpacing(22);
    m_rows[2]->setAlignment(Qt::AlignLeft);
    m_labelWidth = new QLabel(this);
    m_labelWidth->setObjectName("m_LabelWidth");
    m_labelWidth->setFixedWidth(120);
    m_width = new CSpinBox(1, 10, 1, this);
    m_width->setFixedWidth(55);
    m_rows[2]->addWidget(m_labelWidth);
    m_rows[2]->addWidget(m_width);
    m_layout->addLayout(m_rows[2]);

    m_listLine->setHeaderLabels({text("IndR0023")});
    m_listLine->setColumnWidth(0, 180);
    m_listLine->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting would move rows away from their pointers: refreshItems and writeBack pair row i with
    // m_lines[i].
    m_listLine->setSortingEnabled(false);

    // The list is filled before the signals are connected, so selecting the first row here does
    // not reach changeSelection; the showSelected call at the end sets the controls instead.
    fillList();
    languageChange();

    connect(m_width, QOverload<int>::of(&QSpinBox::valueChanged), this, &CFxLineProp::valueChangedSpin);
    connect(m_width, &CSpinBox::changeSpinText, this, &CFxLineProp::valueChangeText);
    connect(m_listLine, &QTreeWidget::itemSelectionChanged, this, &CFxLineProp::changeSelection);

    showSelected(true);
}

CFxLineProp::~CFxLineProp()
{
    // The children go after this part of the object: their last signals must
    // not reach it.
    disconnect(m_listLine, nullptr, this, nullptr);
    disconnect(m_width, nullptr, this, nullptr);
    // Tells the editor that its widget is going. If the editor went first, ownerGone has cleared
    // the pointer and there is nobody to tell.
    if (m_owner)
        m_owner->widgetGone();
    // Frees the pointer array only; the line records belong to the caller.
    delete[] m_lines;
}

// Copies the pointers, not the records, so the records must live as long as the widget may read or
// write them. The old array goes first: null lines or a count of 0 or less leave the widget with
// none. The rows are not rebuilt here.
void CFxLineProp::copyMemo(fxDataPointArray** lines, int count)
{
    delete[] m_lines;
    m_lines = nullptr;
    m_count = 0;
    if (!lines || count <= 0)
        return;
    m_lines = new (std::nothrow) fxDataPointArray*[size_t(count)];
    if (!m_lines)
        throw std::runtime_error(
            "Error memo in <void CFxLineProp::copyMemo(fxDataPointArray **lpData, int nCount)>");
    std::memcpy(m_lines, lines, size_t(count) * sizeof(fxDataPointArray*));
    m_count = count;
}

void CFxLineProp::fillList()
{
    if (!m_lines || m_count == 0)
        return;
    m_listLine->clear();
    CNameViewItem* first = nullptr;
    for (int i = 0; i < m_count; ++i) {
        auto* row = new CNameViewItem(m_listLine, m_lines[i]);
        if (i == 0)
            first = row;
    }
    if (first) {
        m_listLine->setCurrentItem(first);
        first->setSelected(true);
    }
}

void CFxLineProp::refreshItems()
{
    // copyMemo can change the count without touching the list, so only pairs that exist on both
    // sides are visited.
    const int n = std::min(m_count, m_listLine->topLevelItemCount());
    for (int i = 0; i < n; ++i)
        if (auto* row = dynamic_cast<CNameViewItem*>(m_listLine->topLevelItem(i)))
            row->setLine(m_lines[i]);
}

// Takes the lines' present values over into the rows, replacing edits not yet written back, and
// then shows the selected ones.
void CFxLineProp::Refresh()
{
    refreshItems();
    showSelected(false);
}

// Rows come in list order, not in the order of clicking. includeFirst adds row 0 even when it is
// not selected.
QList<CNameViewItem*> CFxLineProp::selectedRows(bool includeFirst) const
{
    QList<CNameViewItem*> rows;
    for (int i = 0; i < m_listLine->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_listLine->topLevelItem(i);
        if (item->isSelected() || (includeFirst && i == 0))
            if (auto* row = dynamic_cast<CNameViewItem*>(item))
                rows << row;
    }
    return rows;
}

// Compares every selected row with the first selected one. Pens 1, 1 and 3 with equal widths set
// only styleOrWidthDiffers. With fewer than two rows selected all three results are false.
void CFxLineProp::compareSelected(bool& colourDiffers, bool& styleOrWidthDiffers, bool& otherDiffers) const
{
    colourDiffers = styleOrWidthDiffers = otherDiffers = false;
    const CNameViewItem* reference = nullptr;
    for (CNameViewItem* row : selectedRows(false)) {
        if (!reference) {
            reference = row;
            continue;
        }
        if (row->show.colorDown != reference->show.colorDown)
            colourDiffers = true;
        if (row->show.pen != reference->show.pen || row->show.weight != reference->show.weight)
            styleOrWidthDiffers = true;
        if (row->show.viewType != reference->show.viewType || row->show.border != reference->show.border)
            otherDiffers = true;
    }
}

void CFxLineProp::showSelected(bool includeFirst)
{
    bool colour = false, styleOrWidth = false, other = false;
    compareSelected(colour, styleOrWidth, other);
    // Showing a line's values is no edit: the controls' own signals would
    // write them back into the selected lines.
    const QSignalBlocker quietWidth(m_width);
    const QSignalBlocker quietEdit(m_width->findChild<QLineEdit*>());
    // Each row overwrites what the one before it showed, so with a red and then a blue row
    // selected the swatch ends up blue.
    for (CNameViewItem* row : selectedRows(includeFirst)) {
        CColorPreviewFrame::showColor(m_swatch, row->show);
        if (styleOrWidth) {
            m_typePen->setEditText(QString());
        } else {
            m_typePen->setCurrentType(row->show.pen);
            m_width->setValue(row->show.weight);
        }
    }
}

// Changes only the copies in the selected rows; the lines keep their values until writeBack. With
// nothing selected it does nothing.
void CFxLineProp::applyToSelected(int mode)
{
    for (CNameViewItem* row : selectedRows(false)) {
        switch (mode) {
        case 1:
            row->show.pen = m_typePen->currentType();
            row->show.weight = m_width->value();
            break;
        case 0:
            // The colour word is signed, so opaque red, 0xFFFF0000, is stored as -65536. showColor
            // casts it back to QRgb before use.
            row->show.colorDown = int32_t(m_swatch->color());
            break;
        case 3:
            row->show.colorDown = int32_t(m_swatch->color());
            row->show.pen = m_typePen->currentType();
            break;
        default:
            break;
        }
    }
}

bool CFxLineProp::writeBack()
{
    bool differed = false;
    const int n = std::min(m_count, m_listLine->topLevelItemCount());
    for (int i = 0; i < n; ++i) {
        auto* row = dynamic_cast<CNameViewItem*>(m_listLine->topLevelItem(i));
        fxDataPointArray* line = m_lines[i];
        if (!row || !line)
            continue;
        // Must come before the copy below, which makes both sides equal. Only these three fields
        // count as a difference.
        if (row->show.colorDown != line->show.colorDown || row->show.pen != line->show.pen ||
            row->show.weight != line->show.weight)
            differed = true;
        // Replaces all display words of the line, so fields this editor has no control for return
        // to the values the row took in its last setLine.
        std::memcpy(&line->show, &row->show, sizeof(coreTypeShow));
    }
    return differed;
}

void CFxLineProp::changeSelection()
{
    showSelected(false);
}

// The argument is not needed: applyToSelected reads pen style and width from the controls
// themselves.
void CFxLineProp::valueChangedSpin(int)
{
    applyToSelected(1);
}

void CFxLineProp::valueChangeText(int)
{
    applyToSelected(1);
}

void CFxLineProp::borderChanged(const QString&)
{
    applyToSelected(2);
}

void CFxLineProp::languageChange()
{
    m_labelColor->setText(text("C0009Color"));
    m_labelTypeLine->setText(text("LS0058"));
    m_labelWidth->setText(text("G0042"));
}

void CFxLineProp::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt sends this event when a translator is installed or removed; the labels then fetch their
    // texts again.
    if (event->type() == QEvent::LanguageChange)
        languageChange();
}

} // namespace coreprop
