/*
 * Shows instruments and their prices as rows of a tree widget and keeps the module's quote
 * subscriptions in step with them. Adding a row or picking an instrument subscribes; removing or
 * changing one unsubscribes once no other row shows that name. Quotes arrive through writeData,
 * which updates the matching rows and starts one shared timer that ends the highlighting. The last
 * row is special: it is normally the empty row for the next choice, so closing it only hides it.
 * Changes of rows and columns are reported to the main window, except while a saved state is being
 * read or written.
 */
#include "modules/quotetable/guilistview.h"

#include "modkit/records/coremessages.h"
#include "modkit/ui/fontmanager.h"
#include "modules/quotetable/guilistviewitem.h"
#include "modules/quotetable/listinterface.h"
#include "modules/quotetable/mycombobox.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tablewidget.h"
#include "modules/quotetable/tabletext.h"
#include "modules/quotetable/tabletimings.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <cstring>

namespace {
const QString HeaderPost = QStringLiteral("Post");
const QString HeaderCurrency = QStringLiteral("Currency");
const QString HeaderPrice = QStringLiteral("Bid/Last");
// An empty cell holds one space, not an empty string. closeRow and changeComboInstrument compare
// with this value, so code that clears an instrument cell has to write it.
const QString Blank = QStringLiteral(" ");
} // namespace

// Returns a reference to the stored function, so a caller can replace the blocking menu->exec with
// a runner of its own.
std::function<QAction*(QMenu*, const QPoint&)>& CGUIListView::menuRunner()
{
    static std::function<QAction*(QMenu*, const QPoint&)> runner = [](QMenu* menu, const QPoint& position) {
        return menu->exec(position);
    };
    return runner;
}

CGUIListView::CGUIListView(CTableWidget* parent, const char* name, Qt::WindowFlags flags)
    : QTreeWidget(parent), m_window(parent), m_module(parent ? parent->module() : nullptr)
{
    std::memset(&m_common, 0, sizeof(m_common));
    if (name)
        setObjectName(QString::fromLatin1(name));
    setWindowFlags(flags);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setRootIsDecorated(false);
    setIndentation(0);
    // The order of the steps matters: the defaults have to be there before colours and columns are
    // applied, and addRow copies colours and uses the column indices found by addColumns.
    InitDefaultProperty();
    if (m_module)
        m_module->getListPost(m_posts);
    header()->hide();
    if (m_module) {
        mwiSkinDate skin;
        m_module->getCurrentSkin(skin);
        changeSkinData(&skin);
    }
    applayColorProperty();
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    header()->setStretchLastSection(false);
    setColumnsData();
    addColumns();
    setSortingEnabled(false);
    if (onePost())
        hideColumn(m_postColumn);
    setAllColumnsShowFocus(false);
    setContentsMargins(2, 2, 2, 2);
    addRow(nullptr);
    getStartParam();
    setParamTable();
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(this, &QTreeWidget::itemPressed, this, &CGUIListView::ListItemActivated);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CGUIListView::stopIllumination);
    initPropertyTable();
    // Connected after the columns are built, so the widths set during construction are not
    // reported as user changes.
    connect(header(), &QHeaderView::sectionResized, this, &CGUIListView::sizeHeaderChange);
    connect(header(), &QHeaderView::sectionMoved, this, &CGUIListView::indexHeaderChange);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CGUIListView::valueVScrollBarChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CGUIListView::valueHScrollBarChanged);
}

CGUIListView::~CGUIListView()
{
    // An exception leaving a destructor would end the program, so it is caught and reported here.
    try {
        // The main window hears of each closed row, as when the trader
        // deletes them; not while the program closes (the module's flag).
        closeAllRows();
        // The last row is only hidden by closeAllRows; when it shows an
        // instrument (a grid filled from the provider's list has no empty
        // row) its subscription ends here, or the provider would go on
        // naming a window that is gone.
        if (QTreeWidgetItem* last = lastItem()) {
            // Both texts are copied before the row is deleted, since the unsubscription needs them
            // afterwards.
            const QString exName = last->text(m_instrumentColumn);
            const QString provider = last->text(m_postColumn);
            delete takeTopLevelItem(indexOfTopLevelItem(last));
            if (exName != Blank && !exName.isEmpty() && m_module)
                m_module->unSubscribeDPA(m_window, exName, provider);
        }
        delete m_picker;
        m_picker = nullptr;
        clearListDealing();
        clearListAccount();
        clearProperty();
        if (m_timer)
            m_timer->stop();
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("~CGUIListView");
    }
}

// ---- columns -----------------------------------------------------------------------------

void CGUIListView::setColumnsData()
{
    // The headers are appended, so this runs once per grid; a second call would double the
    // columns. The three switch vectors have one entry per header and are indexed by logical
    // column.
    m_headers << HeaderPost << HeaderCurrency << HeaderPrice;
    const size_t columns = size_t(m_headers.size());
    m_visible.assign(columns, 0);
    m_arrow.assign(columns, 0);
    m_illum.assign(columns, 0);
    for (size_t i = 0; i < columns; ++i) {
        m_visible[i] = i <= 14 ? 1 : 0;
        const bool price = m_headers[int(i)] == HeaderPrice;
        m_arrow[i] = price ? 1 : 0;
        m_illum[i] = price ? 1 : 0;
    }
    // Index 0 is the provider column, which comes first in the list above; m_postColumn is set
    // later, by addColumns.
    if (onePost())
        m_visible[0] = 0;
}

void CGUIListView::addColumns()
{
    setColumnCount(m_headers.size());
    setHeaderLabels(m_headers);
    for (int column = 0; column < m_headers.size(); ++column) {
        setColumnWidth(column, 88);
        // Column indices are found by header text: with the present list the provider is column 0,
        // the instrument 1 and the price 2.
        if (m_headers[column] == HeaderPost)
            m_postColumn = column;
        if (m_headers[column] == HeaderCurrency)
            m_instrumentColumn = column;
        const bool left = m_headers[column].contains(HeaderPost) || m_headers[column].contains(HeaderCurrency);
        for (int i = 0; i < topLevelItemCount(); ++i)
            topLevelItem(i)->setTextAlignment(column, (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (!m_visible[size_t(column)]) {
            hideColumn(column);
            // Fixed keeps a hidden column from being resized with the mouse.
            header()->setSectionResizeMode(column, QHeaderView::Fixed);
        } else {
            header()->setSectionResizeMode(column, QHeaderView::Interactive);
        }
    }
    if (onePost()) {
        m_visible[size_t(m_postColumn)] = 0;
        hideColumn(m_postColumn);
        header()->setSectionResizeMode(m_postColumn, QHeaderView::Fixed);
    }
}

void CGUIListView::showColumns()
{
    // Applies the stored switches to the header. setColumnSwitches only records them, so a change
    // becomes visible through this call.
    for (int column = 0; column < m_headers.size(); ++column) {
        if (m_visible[size_t(column)]) {
            showColumn(column);
        } else {
            hideColumn(column);
            header()->setSectionResizeMode(column, QHeaderView::Fixed);
        }
    }
    if (onePost()) {
        m_visible[size_t(m_postColumn)] = 0;
        hideColumn(m_postColumn);
        header()->setSectionResizeMode(m_postColumn, QHeaderView::Fixed);
    }
}

void CGUIListView::showColumn(int column)
{
    // Qt reports a width of 0 for a hidden section, so a column that comes back starts at 70
    // instead of its former width.
    if (columnWidth(column) == 0) {
        header()->setSectionResizeMode(column, QHeaderView::Interactive);
        setColumnWidth(column, 70);
    }
    // QTreeView's own version also schedules a new layout of the items; while the layout is held,
    // only the header is changed.
    if (m_layoutHeld)
        header()->showSection(column);
    else
        QTreeWidget::showColumn(column);
}

void CGUIListView::hideColumn(int column)
{
    if (m_layoutHeld)
        header()->hideSection(column);
    else
        QTreeWidget::hideColumn(column);
}

void CGUIListView::sortColumn(const std::vector<int>& order)
{
    for (int i = 0; i < int(order.size()) && i < m_headers.size(); ++i) {
        const int target = order[size_t(i)];
        if (target < 0 || target >= m_headers.size())
            continue;
        // moveSection works on visual positions, so each move acts on the order left by the moves
        // before it. Entries outside the header are skipped.
        header()->moveSection(i, target);
    }
}

void CGUIListView::setDefaultColor()
{
    m_background = QColor(255, 255, 255);
    m_fontColour = QColor(0, 0, 0);
    m_rise = QColor(0, 255, 0);
    m_fall = QColor(255, 69, 69);
    m_riseFont = QColor(0, 0, 0);
    m_fallFont = QColor(0, 0, 0);
}

void CGUIListView::setColumnSwitches(int column, bool visible, bool arrow, bool illumination)
{
    if (!valid(column))
        return;
    m_visible[size_t(column)] = visible;
    m_arrow[size_t(column)] = arrow;
    m_illum[size_t(column)] = illumination;
}

QString CGUIListView::columnText(int column) const
{
    return column >= 0 && column < m_headers.size() ? m_headers[column] : QString();
}

QTreeWidgetItem* CGUIListView::findItem(const QString& text, int column) const
{
    // Returns the first exact match from the top, hidden rows included. Callers use it to learn
    // whether an instrument is still shown, after removing or overwriting the row in question.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(column) == text)
            return topLevelItem(i);
    return nullptr;
}

QRect CGUIListView::itemRect(QTreeWidgetItem* row, int column) const
{
    const QRect visual = visualItemRect(row);
    // The viewport position already takes horizontal scrolling into account, so the result can be
    // used directly in viewport coordinates.
    return QRect(header()->sectionViewportPosition(column), visual.top(), columnWidth(column), visual.height());
}

QRect CGUIListView::headerRect(QTreeWidgetItem* row, int column) const
{
    const QRect visual = visualItemRect(row);
    return QRect(header()->sectionViewportPosition(column), visual.top(), columnWidth(column), header()->height());
}

QTreeWidgetItem* CGUIListView::nextSibling(QTreeWidgetItem* row) const
{
    const int index = indexOfTopLevelItem(row);
    // An index past the end makes topLevelItem return null, so the last row has no sibling; a row
    // that is not in the tree gives null too.
    return index < 0 ? nullptr : topLevelItem(index + 1);
}

CGUIListViewItem* CGUIListView::row(int index) const
{
    return dynamic_cast<CGUIListViewItem*>(topLevelItem(index));
}

// ---- prices -------------------------------------------------------------------------------

void CGUIListView::writeData(CInstrunment* instrument, const QString& quoteType)
{
    if (!instrument)
        return;
    const int rows = topLevelItemCount();
    // The search does not stop at the first match, because one instrument may stand in several
    // rows. Both instrument and provider must agree. The cast relies on addRow creating the rows
    // as CGUIListViewItem.
    for (int i = 0; i < rows; ++i) {
        auto* item = static_cast<CGUIListViewItem*>(topLevelItem(i));
        if (item->instrumentKey() == instrument->exName && item->postKey() == instrument->post)
            showData(item, instrument, quoteType);
    }
}

void CGUIListView::showData(CGUIListViewItem* item, CInstrunment* instrument, const QString& quoteType)
{
    if (!item)
        return;
    // Other quote types leave the price cell alone, but the row is still refreshed and the timer
    // still started.
    if (quoteType == QLatin1String("Middle") || quoteType == QLatin1String("ASDP") ||
        quoteType == QLatin1String("All")) {
        for (int column = 0; column < m_headers.size(); ++column) {
            if (m_headers[column] != HeaderPrice)
                continue;
            getDataToString(item, column, instrument->last, instrument->prev1);
            item->setPriceText(column, instrument->last, instrument->digits);
        }
    }
    item->updateItem();
    // A running timer is not restarted, so a quote that arrives in mid-interval does not prolong
    // the highlighting, and all rows lose it together.
    if (!m_timer->isActive())
        m_timer->start(qtable::highlightInterval());
}

int CGUIListView::getDataToString(CGUIListViewItem* item, int column, float value, float previous)
{
    // Direction 1 means risen, 2 fallen and 0 unchanged: 1.2345 after 1.2340 gives 1. The column
    // switches are copied with it, so a changed switch takes effect with the next quote.
    int direction = 0;
    if (value > previous)
        direction = 1;
    else if (value < previous)
        direction = 2;
    item->setDirectionColumn(column, direction);
    item->setArrowColumn(column, m_arrow[size_t(column)] != 0);
    item->setIllumColumn(column, m_illum[size_t(column)] != 0);
    return direction;
}

QString CGUIListView::getDataToString(float value, int digits)
{
    if (value == qtable::NoValue)
        return QStringLiteral("n/a");
    // The number of decimals is held between 0 and 16: 1.23456 with 4 digits becomes "1.2346", and
    // a negative count gives no decimals.
    return QString::number(double(value), 'f', qBound(0, digits, 16));
}

void CGUIListView::stopIllumination()
{
    // A QTimer repeats by default; stopping it here makes each start good for one interval, and
    // the next quote starts it again.
    m_timer->stop();
    for (int i = 0; i < topLevelItemCount(); ++i)
        static_cast<CGUIListViewItem*>(topLevelItem(i))->stopShowIllumination();
    viewport()->update();
}

// ---- rows --------------------------------------------------------------------------------

CGUIListViewItem* CGUIListView::addRow(QTreeWidgetItem* after)
{
    auto* item = new CGUIListViewItem(m_headers, this, after, m_rowCounter - 1, m_oddRow, m_evenRow);
    // The row has to know its key columns before any text is set, so that provider and instrument
    // can be matched in writeData.
    item->setKeys(m_postColumn, m_instrumentColumn);
    if (onePost())
        item->setCellText(m_postColumn, QStringLiteral("TOLMAR"));
    // The row gets its colours here, so a later change of the grid's colours must be pushed again
    // through updateItems.
    item->setColorsDefault(m_background, m_fontColour);
    item->setColorsDown(m_fall, m_fallFont);
    item->setColorsUp(m_rise, m_riseFont);
    item->repaint();
    // Reading or writing a saved state creates rows too, and the main window should not take those
    // for a user's change.
    if (!m_serializing)
        notifyMain("addRow");
    for (int column = 0; column < m_headers.size(); ++column) {
        const bool left = m_headers[column].contains(HeaderCurrency) || m_headers[column].contains(HeaderPost);
        item->setTextAlignment(column, (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    return item;
}

QTreeWidgetItem* CGUIListView::GetLastItemForAdd() const
{
    // Finds the row after which a new one belongs. For I0, I1 and an empty row it returns I1, so
    // the new row lands above the empty one; if the lowest visible row holds an instrument, that
    // row itself is returned.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->isHidden())
            continue;
        if (!item->text(m_instrumentColumn).trimmed().isEmpty())
            return item;
        return i > 0 ? topLevelItem(i - 1) : nullptr;
    }
    return nullptr;
}

void CGUIListView::addLastRowValue(const QString& provider, const QString& exName)
{
    // The picker lies over a cell at a fixed position, which a new row could shift, so it is
    // hidden first.
    hideComboVal();
    CGUIListViewItem* item = addRow(GetLastItemForAdd());
    item->setCellText(m_postColumn, provider);
    item->setCellText(m_instrumentColumn, exName);
    if (m_module)
        m_module->subscribeDPA(m_window, exName, provider);
}

void CGUIListView::dropRowValue(const QPoint& position, const QString& provider, const QString& exName)
{
    hideComboVal();
    CGUIListViewItem* item = addRow(getItemForDrop(position));
    item->setCellText(m_postColumn, provider);
    item->setCellText(m_instrumentColumn, exName);
    if (m_module)
        m_module->subscribeDPA(m_window, exName, provider);
}

QTreeWidgetItem* CGUIListView::getItemForDrop(const QPoint& position) const
{
    // The drop position is relative to the whole view, while itemAt expects viewport coordinates.
    const QPoint inViewport = viewport()->mapFrom(const_cast<CGUIListView*>(this), position);
    QTreeWidgetItem* item = itemAt(inViewport);
    // A drop on free space or on the last row counts as adding at the end, which keeps the empty
    // row at the bottom.
    if (!item || item == lastItem())
        return GetLastItemForAdd();
    return item;
}

bool CGUIListView::IsDropToItself(const QPoint& position) const
{
    return m_dragRow == getItemForDrop(position);
}

void CGUIListView::deleteDragRow()
{
    closeRow(m_dragRow);
    // closeRow forgets the dragged row only when it removes it; a last row is merely hidden, so
    // the drag state is cleared here as well.
    m_dragActive = false;
    m_dragRow = nullptr;
}

void CGUIListView::clearDragRow()
{
    m_dragActive = false;
    m_dragRow = nullptr;
}

void CGUIListView::startQuarneRows()
{
    // closeAllRows leaves the last row hidden in the tree, so that row is taken out separately
    // below, and the list starts from nothing.
    if (topLevelItemCount() > 1)
        closeAllRows();
    if (QTreeWidgetItem* last = lastItem()) {
        // The picker must not keep a pointer to a row that is about to be deleted.
        if (m_pickerRow == last)
            m_pickerRow = nullptr;
        delete takeTopLevelItem(indexOfTopLevelItem(last));
    }
    // Without a provider the grid stays without rows, so lastItem can be null afterwards.
    if (m_posts.isEmpty() || !m_module)
        return;
    const QString provider = m_posts.first();
    QStringList instruments;
    m_module->getListInstrument(provider, instruments);
    for (const QString& exName : instruments) {
        ++m_rowCounter;
        // Each row goes after the current last one, which keeps the provider's order. No empty row
        // follows, so the last row shows an instrument here.
        CGUIListViewItem* item = addRow(lastItem());
        item->setCellText(m_postColumn, provider);
        item->setCellText(m_instrumentColumn, exName);
        m_module->subscribeDPA(m_window, exName, provider);
    }
}

// Hidden rows and the empty row do not count, so 0 means that the trader sees no instrument.
int CGUIListView::instrumentRowCount() const
{
    int count = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isHidden() && !item->text(m_instrumentColumn).trimmed().isEmpty())
            ++count;
    }
    return count;
}

void CGUIListView::refreshRows()
{
    if (!m_module)
        return;
    // Rows the trader chose stay with their subscriptions; only those whose
    // instrument the providers no longer list go.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const QString exName = item->text(m_instrumentColumn);
        if (exName.trimmed().isEmpty() || item == lastItem())
            continue;
        if (!m_module->hasInstrument(item->text(m_postColumn), exName))
            closeRow(item);
    }
    QTreeWidgetItem* last = lastItem();
    // The last row is checked after the others, as closeRow only hides it instead of removing it.
    if (last && !last->text(m_instrumentColumn).trimmed().isEmpty() &&
        !m_module->hasInstrument(last->text(m_postColumn), last->text(m_instrumentColumn)))
        closeRow(last);
    // The module pointer was taken from the window, so a non-null module means there is a window
    // too.
    if (instrumentRowCount() == 0)
        m_window->startQuarneRows();
}

void CGUIListView::closeRow(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The last row stays in the tree with its text and subscription. Hiding it also switches off
    // the property for showing the empty row, and the property page is asked to redraw that item.
    if (item == lastItem()) {
        m_showEmptyRow = false;
        item->setHidden(true);
        if (m_window && m_groupWindow >= 0) {
            PROPERTY* changed = m_window->SetProperty(m_groupWindow, m_itemShowEmpty, QVariant(false));
            reshowItem(changed);
        }
        return;
    }
    // The texts are copied now, because the row is gone by the time the main window is told.
    const QString exName = item->text(m_instrumentColumn);
    const QString provider = item->text(m_postColumn);
    if (m_pickerRow == item)
        m_pickerRow = nullptr;
    if (m_dragRow == item)
        clearDragRow();
    // Taken out before the search below, or the row would find itself. With two rows showing I3,
    // closing the first keeps the subscription and closing the second ends it.
    takeTopLevelItem(indexOfTopLevelItem(item));
    if (exName != Blank && !findItem(exName, m_instrumentColumn) && m_module)
        m_module->unSubscribeDPA(m_window, exName, provider);
    delete item;
    if (!m_serializing && !(m_module && m_module->closing()))
        notifyMain("closeRow");
}

void CGUIListView::closeAllRows()
{
    QTreeWidgetItem* item = firstChild();
    while (item) {
        // The successor is fetched first, since closeRow may delete the current row.
        QTreeWidgetItem* next = nextSibling(item);
        closeRow(item);
        item = next;
    }
}

void CGUIListView::emptyLastRow()
{
    auto* last = static_cast<CGUIListViewItem*>(lastItem());
    if (!last)
        return;
    const QString exName = last->text(m_instrumentColumn);
    if (exName.trimmed().isEmpty())
        return;
    const QString provider = last->text(m_postColumn);
    if (m_pickerRow == last)
        hideComboVal();
    // The row becomes the empty row: no cell may go on showing the price,
    // arrow or colour of the instrument it held.
    for (int column = 0; column < m_headers.size(); ++column) {
        // The provider cell keeps its text, so the emptied row still knows whose instruments the
        // picker should offer.
        if (column != m_postColumn)
            last->setCellText(column, Blank);
        last->setDirectionColumn(column, 0);
    }
    last->clearIlluminationItem();
    // The cell is already blank here, so a match can only be another row showing the same
    // instrument.
    if (!findItem(exName, m_instrumentColumn) && m_module)
        m_module->unSubscribeDPA(m_window, exName, provider);
}

int CGUIListView::minimumRowHeight() const
{
    return QFontMetrics(m_tableFont).height() + 2 * RowPadding;
}

void CGUIListView::resizeRows(int height)
{
    // The requested height is stored before the cap of 330 is applied.
    m_rowsHeight = height;
    const int rows = topLevelItemCount();
    if (rows == 0)
        return;
    height = qMin(height, 330);
    // For height 300 and 4 rows each gets 75 and the last 300 - 75 * 3 - 2 = 73, so the rounding
    // remainder falls to the last row. For 100 rows the cap leaves 330 / 100 = 3, less than a line
    // of text, so the minimum height applies. The zero check above protects this division.
    const int each = height / rows;
    // Shared out, the rows of a long list would be thinner than their text:
    // each keeps its text's height and the view scrolls instead.
    const int least = minimumRowHeight();
    const bool overflow = each < least;
    for (int i = 0; i < rows; ++i) {
        auto* item = static_cast<CGUIListViewItem*>(topLevelItem(i));
        if (overflow)
            item->setHeight(least);
        else
            item->setHeight(i == rows - 1 ? height - each * (rows - 1) - 2 : each);
    }
    // The vertical bar shows only when the rows are higher than the view: a
    // long list in a tall table fits without it and keeps its full width.
    const bool scrolls = overflow && qint64(rows) * least > maximumViewportSize().height();
    // resizeColumn reads m_rowsScroll, so the flag is stored first; the columns are refitted only
    // when the need for a scroll bar changes.
    if (scrolls != m_rowsScroll) {
        m_rowsScroll = scrolls;
        resizeColumn(width());
    }
    // The new row heights take effect with a fresh layout.
    doItemsLayout();
}

void CGUIListView::updateGeometries()
{
    QTreeWidget::updateGeometries();
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    if (!across->isVisible() && !down->isVisible())
        return;
    // Rows and columns fitted to the window while it was smaller (a
    // workspace is loaded before the window has its final size) bring both
    // bars; each then takes room that keeps the other needed, and the view
    // keeps them though everything fits the window without either. Empty
    // ranges let the view hide them and measure again.
    int rowsHeight = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        rowsHeight += visualItemRect(topLevelItem(i)).height();
    // maximumViewportSize is the room the view would have without scroll bars, which is the size
    // the content has to be measured against.
    const QSize room = maximumViewportSize();
    if (header()->length() <= room.width() && rowsHeight <= room.height()) {
        across->setRange(0, 0);
        down->setRange(0, 0);
    }
}

void CGUIListView::resizeColumn(int width)
{
    // The two columns share what the frame and margins leave of the width,
    // so that the price is not cut off behind a horizontal scroll bar.
    const QMargins margins = contentsMargins();
    // For width 300, a frame of 1 and margins of 2 this leaves 300 - 2 - 4 = 294, so each column
    // gets 294 / 2 - 1 = 146. A scroll bar of 16 reduces that to 278 and 138.
    int inner = width - 2 * frameWidth() - margins.left() - margins.right();
    // Rows that scroll bring the vertical bar, which takes its width from them.
    if (m_rowsScroll)
        inner -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // Columns 1 and 2 are the instrument and the price; the provider column has no share in this
    // calculation.
    setColumnWidth(1, inner / 2 - 1);
    setColumnWidth(2, inner / 2 - 1);
}

void CGUIListView::updateItems()
{
    // Pushes the grid's present colours and arrow switches into the existing rows, which hold
    // their own copies.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* item = static_cast<CGUIListViewItem*>(topLevelItem(i));
        item->setColorsDefault(m_background, m_fontColour);
        item->setColorsDown(m_fall, m_fallFont);
        item->setColorsUp(m_rise, m_riseFont);
        for (int column = 0; column < m_headers.size(); ++column)
            item->setArrowColumn(column, m_arrow[size_t(column)] != 0);
        item->repaint();
    }
}

// ---- keys and mouse ------------------------------------------------------------------------

void CGUIListView::keyPressEvent(QKeyEvent* event)
{
    try {
        // Return is swallowed before the base class can act on it.
        if (event->key() == Qt::Key_Return)
            return;
        QTreeWidget::keyPressEvent(event);
        // Read after the base class has handled the key, as that may have moved the current row.
        QTreeWidgetItem* current = currentItem();
        if (!current)
            return;
        if (event->key() == Qt::Key_Insert) {
            const int index = indexOfTopLevelItem(current);
            // A row is placed by its predecessor, so inserting above the current row means passing
            // the one before it, or null at the top.
            CGUIListViewItem* item = addRow(index > 0 ? topLevelItem(index - 1) : nullptr);
            m_pickerRow = item;
            showComboVal(item, m_instrumentColumn);
        } else if (event->key() == Qt::Key_Delete) {
            // Fetched before closeRow, which may delete the current row. If nothing is below, the
            // selection goes to the last row.
            QTreeWidgetItem* below = nextSibling(current);
            hideComboVal();
            closeRow(current);
            setCurrentItem(below ? below : lastItem());
        }
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CGUIListView::keyPressEvent");
    }
}

QTreeWidgetItem* CGUIListView::rowAt(const QPoint& position) const
{
    return itemAt(position);
}

void CGUIListView::mousePressEvent(QMouseEvent* event)
{
    try {
        // The base class emits itemPressed within this call, so ListItemActivated has already
        // noted the row and hidden the picker when the code below runs.
        QTreeWidget::mousePressEvent(event);
        QTreeWidgetItem* item = rowAt(event->pos());
        if (!item)
            return;
        clearDragRow();
        if (event->button() == Qt::LeftButton) {
            // The last row cannot be dragged, since it normally is the empty one.
            if (item != lastItem()) {
                m_dragActive = true;
                m_dragRow = item;
                if (m_window)
                    m_window->startDrag();
            }
            AttShowPageFromMain(item->text(m_instrumentColumn));
        } else if (event->button() == Qt::RightButton) {
            setMenuDealing(item);
        }
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CGUIListView::mousePressEvent");
    }
}

void CGUIListView::mouseReleaseEvent(QMouseEvent* event)
{
    try {
        QTreeWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton) {
            // m_dragRow stays set, so IsDropToItself and deleteDragRow can still use it after the
            // button is released.
            m_dragActive = false;
            if (m_window)
                m_window->stopDrag();
        }
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CGUIListView::mouseReleaseEvent");
    }
}

void CGUIListView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
}

void CGUIListView::ListItemActivated(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    // Remembers the row for changeComboInstrument, which receives only the chosen text.
    m_pickerRow = item;
    hideComboVal();
}

void CGUIListView::notifyMain(const char* text)
{
    if (!m_module || !m_module->SendCallback() || !m_window || !m_window->mainWindow())
        return;
    fxwcChangeShow record;
    std::memset(&record, 0, sizeof(record));
    // Copying one byte less than the field holds, after clearing the record, leaves a terminating
    // zero even if the text is cut.
    std::strncpy(record.status, text, sizeof(record.status) - 1);
    m_module->SendCallback()(m_window->mainWindow(), FX_WINDOWCOMPONENT_CHANGE_SHOW, 0,
                             reinterpret_cast<FX_LPARAM>(&record));
}

void CGUIListView::reshowItem(PROPERTY* item)
{
    if (!item || !m_module || !m_module->SendCallback() || !m_window || !m_window->mainWindow())
        return;
    m_module->SendCallback()(m_window->mainWindow(), PROPERTY_RESHOW_ITEM,
                             reinterpret_cast<FX_WPARAM>(&m_window->page()), reinterpret_cast<FX_LPARAM>(item));
}

void CGUIListView::sizeHeaderChange(int, int, int)
{
    if (m_serializing)
        return;
    // Keeps the picker over its column. With no row given, prepareCombobox leaves its height and
    // vertical position as they are.
    prepareCombobox(m_picker, nullptr, m_instrumentColumn);
    notifyMain("sizeHeaderChange");
}

void CGUIListView::indexHeaderChange(int logical, int, int)
{
    if (m_serializing)
        return;
    if (logical == m_instrumentColumn)
        prepareCombobox(m_picker, nullptr, m_instrumentColumn);
    notifyMain("indexHeaderChange");
}

void CGUIListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeWidget::drawRow(painter, option, index);
    auto* item = dynamic_cast<CGUIListViewItem*>(itemFromIndex(index));
    if (!item)
        return;
    // The base class has drawn the row by now, so the cells are painted on top of it.
    for (int column = 0; column < m_headers.size(); ++column)
        item->paintCell(painter, option, column);
}

// ---- picker ----------------------------------------------------------------------------------

void CGUIListView::showComboVal(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    setCurrentItem(item);
    // The picker is created on first use and filled at that moment with the instruments of this
    // row's provider; later calls only move it and select the text.
    if (!m_picker) {
        m_picker = new CMyComboBox(this, m_instrumentColumn, true, viewport(), nullptr);
        QStringList entries;
        getListInstruments(item, entries);
        m_picker->setListCombo(entries);
    }
    prepareCombobox(m_picker, item, column);
    const QString text = item->text(column);
    if (text.isEmpty())
        m_picker->setCurrentIndex(0);
    else
        m_picker->setCurrentText(text);
    m_picker->show();
}

void CGUIListView::prepareCombobox(CMyComboBox* picker, QTreeWidgetItem* item, int column)
{
    if (!picker)
        return;
    QPalette colours = palette();
    colours.setColor(QPalette::Active, QPalette::Base, m_background);
    colours.setColor(QPalette::Active, QPalette::Text, m_fontColour);
    picker->setPalette(colours);
    const QRect visual = item ? visualItemRect(item) : QRect();
    const int height = item ? visual.height() : picker->height();
    const int y = item ? visual.top() - 1 : picker->y();
    // sectionPosition ignores scrolling, so the scroll offset is subtracted: a column at 88
    // scrolled by 20 puts the picker at 68.
    picker->setGeometry(header()->sectionPosition(column) - m_hScroll, y, columnWidth(column), height);
}

void CGUIListView::getListInstruments(QTreeWidgetItem* item, QStringList& list) const
{
    if (!item || !m_module)
        return;
    const QString provider = item->text(m_postColumn);
    if (provider.isNull())
        return;
    m_module->getListInstrument(provider, list);
}

void CGUIListView::changeComboInstrument(const QString& text)
{
    // Null means that no row has been chosen for the picker, and the text is then ignored.
    auto* item = static_cast<CGUIListViewItem*>(m_pickerRow);
    if (!item)
        return;
    const QString old = item->text(m_instrumentColumn);
    item->setCellText(m_instrumentColumn, text);
    // Filling the last row adds a new empty one behind it. For a blank last row set to I4, I4 is
    // subscribed and nothing is unsubscribed, because the old text was blank.
    if (item == lastItem() && text != Blank)
        addRow(item);
    const QString provider = item->text(m_postColumn);
    if (text != old && text != Blank && m_module)
        m_module->subscribeDPA(m_window, text, provider);
    // Searched after the cell has its new text. Changing I1 to I2 ends the subscription to I1 only
    // if no other row shows I1; picking the same text again finds this row and changes nothing.
    if (old != Blank && !findItem(old, m_instrumentColumn)) {
        if (m_module)
            m_module->unSubscribeDPA(m_window, old, provider);
        notifyMain("Currency changed");
    }
}

void CGUIListView::hideComboVal()
{
    if (m_picker)
        m_picker->hide();
}

void CGUIListView::hideAllComboBox()
{
    hideComboVal();
}
