/*
 * Sorts the periods of a source's instruments into three grids and shows a grid as a tab once it
 * has received something. The source and the filter are stored, and reBuildList empties the grids
 * and queries the source anew. Each period is offered to the grids in turn, and the one that
 * accepts it gets the row, the column and, if needed, its tab. Double clicks and tab changes are
 * passed on to the grid concerned.
 */
#include "modules/mainwindow/legacy/pickers/fxinterval.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/pickers/tableinterval.h"

#include "modkit/module/module.h"
#include "modkit/records/quoterecords.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <cstring>
#include <new>
#include <vector>

namespace {
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

constexpr int UnitsPerName = 255;
} // namespace

fxInterval::fxInterval(QWidget* mainWindow, intervalOwner* owner, QWidget* parent, const char* name)
    : QTabWidget(parent)
    , m_mainWindow(mainWindow)
{
    // The index used here is shared by m_grids, m_titles and m_shown, so the three have to stay in
    // step. The grids start without a parent.
    m_grids[0] = new tableMinuteInterval();
    m_grids[1] = new tableHourInterval();
    m_grids[2] = new tableDaysYarsInterval();
    for (tableInterval* grid : m_grids)
        grid->setOwner(owner);
    m_titles[0] = legacy::text("C0093");
    m_titles[1] = legacy::text("C0091");
    m_titles[2] = legacy::text("C0014Day") + QLatin1Char('/') + legacy::text("C0027Month") + QLatin1Char('/')
                  + legacy::text("C0045Year");
    setObjectName(QString::fromLatin1(name));
    setCurrentIndex(1);
    connect(this, &QTabWidget::currentChanged, this, &fxInterval::currentChangedTable);
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setAutoRaise(true);
}

// Grids that became pages are children of the tab widget's own hierarchy and are deleted by Qt
// along with it.
fxInterval::~fxInterval()
{
    // Grids never shown as a page have no parent.
    for (int i = 0; i < 3; ++i)
        if (!m_shown[i])
            delete m_grids[i];
}

tableInterval* fxInterval::grid(int position) const
{
    return position >= 0 && position < 3 ? m_grids[position] : nullptr;
}

void fxInterval::setSourceStr(void* source, bool rebuild)
{
    try {
        // The handle is kept here for later queries and also given to the grids. Without a
        // rebuild, the rows of the former source stay until the next one.
        m_source = source;
        setSourceInterface(source);
        if (rebuild)
            reBuildList();
    } catch (...) {
        reportThrow("fxInterval::setSourceStr");
    }
}

void fxInterval::setFiltrStr(const QString& filter, bool rebuild)
{
    m_filter = filter;
    if (rebuild)
        reBuildList();
}

void fxInterval::setFiltrSignal(const QString& filter)
{
    try {
        m_filter = filter;
        reBuildList();
    } catch (...) {
        reportThrow("fxInterval::setFiltrSignal");
    }
}

void fxInterval::setTypeDialog(selectTypeBox* box)
{
    for (tableInterval* grid : m_grids)
        grid->setTypeBox(box);
}

void fxInterval::setSourceInterface(void* handle)
{
    for (tableInterval* grid : m_grids)
        grid->setSourceHandle(handle);
}

void fxInterval::reBuildList()
{
    // Must come before the fill, which only adds rows and columns. With a null source the grids
    // simply stay empty.
    eraseTable();
    createListInterval(m_source, m_filter);
    for (tableInterval* grid : m_grids) {
        grid->setCurrentCell(0, 0);
        grid->verticalScrollBar()->setValue(0);
        grid->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
        grid->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

// Adds what is new without emptying the grids or resetting the current cell and scroll position.
// Rows the source no longer reports stay until reBuildList runs.
void fxInterval::refreshListSymbol()
{
    createListInterval(m_source, m_filter);
}

void fxInterval::createListInterval(void* source, const QString& filter)
{
    if (!source)
        return;
    // Columns are spread once at the end, not after every new one.
    for (tableInterval* grid : m_grids)
        grid->setDeferWidths(true);
    // fill has several early returns; switching the deferral here, around the call, covers all of
    // them.
    fill(source, filter);
    for (tableInterval* grid : m_grids) {
        grid->setDeferWidths(false);
        grid->setWidthTimeColunn();
    }
}

void fxInterval::fill(void* source, const QString& filter)
{
    // Inserting tabs can change the current one, so the page is noted here and selected again at
    // the end. With no tab yet, currentIndex() is -1 and page 1 is asked for.
    int page = currentIndex();
    if (page < 0)
        page = 1;
    fxtrExListInstrument list{0, nullptr};
    // The first message obtains only the count, the second fills an array of that size. The same
    // pair is used below for the periods of each instrument.
    legacy::send(source, FXTR_GET_COUNT_INSTRUMENT, reinterpret_cast<intptr_t>(&list), 0);
    const int count = list.count;
    if (count <= 0)
        return;
    std::vector<fxtrExNameInstr> entries;
    try {
        entries.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        setCurrentIndex(page);
        return;
    }
    std::memset(entries.data(), 0, entries.size() * sizeof(fxtrExNameInstr));
    list.count = count;
    list.entries = entries.data();
    legacy::send(source, FXTR_GET_EX_LIST_INSTRUMENT, reinterpret_cast<intptr_t>(&list), 0);
    // The provider may not claim more entries than it was given room for.
    const int filled = qBound(0, int(list.count), count);
    for (int i = 0; i < filled; ++i) {
        fxtrExNameInstr& entry = entries[size_t(i)];
        QString label = legacy::boundedUtf16(entry.names.first, UnitsPerName);
        // A pair is labelled "EUR/USD"; an instrument marked as not a pair shows its first name
        // alone.
        if (entry.names.notPair == 0)
            label += QLatin1Char('/') + legacy::boundedUtf16(entry.names.second, UnitsPerName);
        // The filter is applied to the finished label, and before the periods are asked for, so a
        // rejected instrument costs no further messages.
        if (!isStrInFiltr(label, filter))
            continue;
        fxtrInterval periods{0, nullptr};
        legacy::send(source, FXTR_GET_COUNT_INTERVAL, reinterpret_cast<intptr_t>(&entry.instrument),
                     reinterpret_cast<intptr_t>(&periods));
        const int periodCount = periods.count;
        if (periodCount <= 0)
            continue;
        std::vector<namePeriod> array;
        try {
            array.resize(size_t(periodCount));
        } catch (const std::bad_alloc&) {
            // Only this instrument is left out; the rest of the list goes on.
            continue;
        }
        std::memset(array.data(), 0, array.size() * sizeof(namePeriod));
        periods.count = periodCount;
        periods.entries = array.data();
        legacy::send(source, FXTR_GET_LIST_INTERVAL, reinterpret_cast<intptr_t>(&entry.instrument),
                     reinterpret_cast<intptr_t>(&periods));
        // As with the instruments, the answer is held to the room offered.
        const int periodsFilled = qBound(0, int(periods.count), periodCount);
        const QString instrument =
            legacy::boundedUtf16(entry.instrument.name, int(sizeof(entry.instrument.name) / 2));
        // The symbol may fill its field without a terminator, so the copy has one more byte for
        // it.
        char quoteType[sizeof(entry.instrument.symbol) + 1];
        std::memcpy(quoteType, entry.instrument.symbol, sizeof(entry.instrument.symbol));
        quoteType[sizeof(entry.instrument.symbol)] = 0;
        for (int p = 0; p < periodsFilled; ++p) {
            const namePeriod& period = array[size_t(p)];
            // The chain stops at the first grid that accepts the period, so it lands in one grid
            // only. A period that all three decline is dropped.
            if (!addInTable(m_grids[0], period, instrument, label, quoteType)
                && !addInTable(m_grids[1], period, instrument, label, quoteType))
                addInTable(m_grids[2], period, instrument, label, quoteType);
        }
    }
    setCurrentIndex(page);
}

// The return value tells fill whether to try the next grid. The tab is inserted only after a
// period was accepted, which keeps empty grids from getting one.
bool fxInterval::addInTable(tableInterval* grid, const namePeriod& period, const QString& instrument,
                            const QString& label, const char* quoteType)
{
    if (!grid)
        return false;
    const nameSymbol row(instrument, label);
    const oneInterval interval(period);
    if (!grid->isMyInterval(interval))
        return false;
    insertIntervalInTable(grid, interval, row, quoteType);
    insertPage(grid);
    return true;
}

void fxInterval::insertIntervalInTable(tableInterval* grid, const oneInterval& interval, const nameSymbol& row,
                                       const char* quoteType)
{
    nameSymbol* existing = grid->rows().nameExist(row);
    if (!existing)
        existing = grid->addSymbol(row.name, row.label);
    // The pointer leads to the grid's own row, so a repeated instrument adds its quote type there
    // and gets no second row.
    existing->types.addData(QString::fromLatin1(quoteType));
    if (!grid->columns().intervalExist(interval))
        grid->addInterval(interval);
}

void fxInterval::insertPage(tableInterval* grid)
{
    const int position = getPositionInLisTable(grid);
    if (position < 0 || m_shown[position])
        return;
    // This flag prevents a second insertion and also records the change of ownership: from here on
    // the destructor leaves the grid to Qt.
    m_shown[position] = true;
    insertTab(position, grid, m_titles[position]);
    grid->setVisible(true);
}

void fxInterval::AddPage(const QString& title, tableInterval* grid)
{
    addTab(grid, title);
    grid->show();
}

int fxInterval::getPositionInLisTable(const tableInterval* grid) const
{
    for (int i = 0; i < 3; ++i)
        if (m_grids[i] == grid)
            return i;
    return -1;
}

void fxInterval::eraseTable()
{
    for (tableInterval* grid : m_grids)
        grid->eraseTable();
}

// Looks for the filter anywhere in the text, ignoring case: "r/u" finds "EUR/USD". An empty filter
// accepts everything.
bool fxInterval::isStrInFiltr(const QString& text, const QString& filter)
{
    if (filter.isEmpty())
        return true;
    const QString upperText = text.toUpper();
    const QString upperFilter = filter.toUpper();
    if (upperText.size() < upperFilter.size())
        return false;
    return upperText.contains(upperFilter);
}

int fxInterval::tabHeight() const
{
    const int height = style()->pixelMetric(QStyle::PM_TabBarBaseHeight, nullptr, this);
    // A style that reports 0 would leave no room for the tabs, so 24 stands in.
    return height == 0 ? 24 : height;
}

QSize fxInterval::sizeHint() const
{
    int height = 0;
    // The tallest grid decides, with two rows to spare: at a tab height of 24, 10 rows of 20
    // pixels ask for 24 + 12 * 20 = 264.
    for (const tableInterval* grid : m_grids)
        height = qMax(height, tabHeight() + (grid->rowCount() + 2) * grid->rowHeight(1));
    return QSize(0, height);
}

int fxInterval::getMinHeight() const
{
    return tabHeight() + 4 * m_grids[0]->rowHeight(1);
}

void fxInterval::doubleClickForItem()
{
    try {
        // Without any tab the current widget is null, the cast gives null and the click has no
        // effect.
        if (auto* grid = qobject_cast<tableInterval*>(currentWidget()))
            grid->doubleClickForItem();
    } catch (...) {
        reportThrow("fxInterval::doubleClickForItem");
    }
}

void fxInterval::currentChangedTable(int index)
{
    try {
        // The -1 values stand for no previous cell, so the grid treats its current cell as newly
        // entered when its tab comes up.
        if (auto* grid = qobject_cast<tableInterval*>(widget(index)))
            grid->takeCurrentChanged(grid->currentRow(), grid->currentColumn(), -1, -1);
    } catch (...) {
        reportThrow("fxInterval::currentChangedTable");
    }
}

void fxInterval::resizeEvent(QResizeEvent* event)
{
    try {
        // Grids that are not yet tabs get the width too, so they already fit when they are
        // inserted.
        for (tableInterval* grid : m_grids)
            grid->setFixedWidth(event->size().width() - 5);
        QTabWidget::resizeEvent(event);
        // Done after the base class has laid out the pages, because the grids' inner geometry
        // depends on their new size.
        for (tableInterval* grid : m_grids)
            grid->updateGeometries();
    } catch (...) {
        reportThrow("fxInterval::resizeEvent");
    }
}
