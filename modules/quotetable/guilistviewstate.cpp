// The grid's layout in the workspace and in the defaults document, and its
// printing.
#include "modules/quotetable/guilistview.h"

#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/fontmanager.h"
#include "modules/quotetable/guilistviewitem.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tablewidget.h"

#include <QHeaderView>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace {
// Resets the flag however the load or save ends.
struct SerializingScope
{
    bool& flag;
    explicit SerializingScope(bool& f) : flag(f) { flag = true; }
    ~SerializingScope() { flag = false; }
};

// Qt lays out every row again for each column shown or hidden; a load
// shows every column and hides some again, and lays the rows out once.
struct HeldLayout
{
    QTreeView& view;
    bool& held;
    HeldLayout(QTreeView& v, bool& h) : view(v), held(h) { held = true; }
    ~HeldLayout()
    {
        held = false;
        view.doItemsLayout();
    }
};
} // namespace

void CGUIListView::readColumns(CXMLWorkData* table, std::vector<int>& order)
{
    order.assign(size_t(m_headers.size()), 0);
    std::unique_ptr<CXMLWorkData> column(table->getFirstNode("Column"));
    for (int j = 0; j < m_headers.size(); ++j) {
        order[size_t(j)] = j;
        if (!column)
            continue;
        order[size_t(j)] = column->readInteger("Number", j);
        setColumnWidth(j, column->readInteger("Width", 70));
        m_visible[size_t(j)] = column->readBool("Visible", m_visible[size_t(j)]);
        m_arrow[size_t(j)] = column->readBool("Arrow", m_arrow[size_t(j)]);
        m_illum[size_t(j)] = column->readBool("Illumination", m_illum[size_t(j)]);
        column.reset(table->getNextNode());
    }
}

void CGUIListView::writeColumns(CXMLWorkData* table)
{
    table->writeInteger("numCols", m_headers.size());
    for (int i = 0; i < m_headers.size(); ++i) {
        std::unique_ptr<CXMLWorkData> column(table->createNode("Column", 1));
        if (!column)
            continue;
        column->writeString("Name", m_headers[i]);
        column->writeInteger("Width", columnWidth(i));
        column->writeInteger("Number", header()->logicalIndex(i));
        column->writeBool("Visible", m_visible[size_t(i)]);
        column->writeBool("Arrow", m_arrow[size_t(i)]);
        column->writeBool("Illumination", m_illum[size_t(i)]);
        column->writeParameters();
    }
}

void CGUIListView::readLooks(CXMLWorkData* table)
{
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("Window", 0)}) {
        m_background = node->readColor("Color", m_background);
        m_fontColour = node->readColor("FontColor", m_fontColour);
        m_tableFont = node->readFont("Font", m_tableFont);
    }
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("Header", 0)})
        m_headerFont = node->readFont("Font", m_headerFont);
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("Illumination", 0)}) {
        m_rise = node->readColor("ColorUp", m_rise);
        m_fall = node->readColor("ColorDown", m_fall);
        m_riseFont = node->readColor("FontColorUp", m_riseFont);
        m_fallFont = node->readColor("FontColorDown", m_fallFont);
    }
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("LastRow", 0)})
        m_showEmptyRow = node->readBool("Visible", m_showEmptyRow);
}

void CGUIListView::writeLooks(CXMLWorkData* table)
{
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("Window", 1)}) {
        node->writeColor("Color", m_background);
        node->writeColor("FontColor", m_fontColour);
        node->writeFont("Font", m_tableFont);
        node->writeParameters();
    }
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("Header", 1)}) {
        node->writeFont("Font", m_headerFont);
        node->writeParameters();
    }
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("Illumination", 1)}) {
        node->writeColor("ColorUp", m_rise);
        node->writeColor("ColorDown", m_fall);
        node->writeColor("FontColorUp", m_riseFont);
        node->writeColor("FontColorDown", m_fallFont);
        node->writeParameters();
    }
    if (std::unique_ptr<CXMLWorkData> node{table->createNode("LastRow", 1)}) {
        node->writeBool("Visible", m_showEmptyRow);
        node->writeParameters();
    }
}

void CGUIListView::Serialize(CXMLWorkData* data, bool load)
{
    if (!data)
        return;
    SerializingScope scope(m_serializing);
    std::unique_ptr<CXMLWorkData> table(data->createNode("Table", 0));
    if (!table)
        return;
    if (!load) {
        table->clearNode();
        // The count includes the empty row, which a window filled from the
        // provider list does not have: counted from the rows, the reader
        // gets them all back.
        int instruments = 0;
        for (int i = 0; i < topLevelItemCount(); ++i)
            if (!topLevelItem(i)->text(m_instrumentColumn).trimmed().isEmpty())
                ++instruments;
        table->writeInteger("numRows", instruments + 1);
        writeColumns(table.get());
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = topLevelItem(i);
            const QString exName = item->text(m_instrumentColumn);
            // The empty row holds a blank: it counts in numRows only.
            if (exName.trimmed().isEmpty())
                continue;
            const QString provider = item->text(m_postColumn);
            std::unique_ptr<CXMLWorkData> row(table->createNode("Row", 1));
            if (!row)
                continue;
            QString name = m_module ? m_module->getNameFromExNamePost(exName, provider) : QString();
            row->writeString("Name", name.isNull() ? QString("") : name);
            row->writeString("ExName", exName);
            row->writeString("Post", provider);
            row->writeParameters();
        }
        writeLooks(table.get());
        table->writeParameters();
        return;
    }
    HeldLayout held(*this, m_layoutHeld);
    if (topLevelItemCount() > 1)
        closeAllRows();
    emptyLastRow();
    for (int column = 0; column < m_headers.size(); ++column)
        showColumn(column);
    const int rows = table->readInteger("numRows", 1);
    std::vector<int> order;
    readColumns(table.get(), order);
    sortColumn(order);
    std::unique_ptr<CXMLWorkData> row(table->getFirstNode("Row"));
    for (int i = 0; i < rows - 1 && row; ++i) {
        QString name, provider, exName;
        row->readString("Name", QString(), name);
        row->readString("Post", QString(), provider);
        row->readString("ExName", QString(), exName);
        if (exName.isEmpty() && m_module)
            exName = m_module->getExNameFromNamePost(name, provider);
        if (!m_posts.isEmpty())
            addLastRowValue(provider, exName);
        row.reset(table->getNextNode());
    }
    readLooks(table.get());
    showColumns();
    setParamTable();
    setProperty();
    InitPropertyColumn();
}

void CGUIListView::getStartParam()
{
    if (!m_module)
        return;
    CXMLWorkData* document = m_module->getDefaultXml();
    if (!document)
        return;
    SerializingScope scope(m_serializing);
    {
        std::unique_ptr<CXMLWorkData> table(document->createNode("Table", 0));
        if (table) {
            HeldLayout held(*this, m_layoutHeld);
            if (topLevelItemCount() > 1)
                closeAllRows();
            emptyLastRow();
            for (int column = 0; column < m_headers.size(); ++column)
                showColumn(column);
            std::vector<int> order;
            readColumns(table.get(), order);
            sortColumn(order);
            readLooks(table.get());
            showColumns();
            setParamTable();
            setProperty();
            InitPropertyColumn();
        }
    }
    document->writeParameters();
    m_module->saveDefaultXml(document);
}

void CGUIListView::setStartParam()
{
    if (!m_module)
        return;
    CXMLWorkData* document = m_module->getDefaultXml();
    if (!document)
        return;
    {
        std::unique_ptr<CXMLWorkData> table(document->createNode("Table", 0));
        if (table) {
            table->clearNode();
            writeColumns(table.get());
            writeLooks(table.get());
            table->writeParameters();
        }
    }
    document->writeParameters();
    m_module->saveDefaultXml(document);
}

void CGUIListView::printTable()
{
    QPrinter printer(QPrinter::ScreenResolution);
    if (!DesktopLauncher::printerChooser()(printer, this))
        return;
    printWhole(printer, this, [this](QPagedPaintDevice& pages) { return !printTo(pages).empty(); });
}

std::vector<CGUIListView::PrintedText> CGUIListView::printTo(QPagedPaintDevice& printer)
{
    std::vector<PrintedText> printed;
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    if (!painter.isActive())
        return printed;
    int page = 0;
    auto text = [&](int x, int y, const QString& value) {
        painter.drawText(x, y, value);
        printed.push_back({page, QPoint(x, y), value});
    };
    const int margin = int(printer.logicalDpiY() * 0.7874015748031495);
    const int printable = printer.pageLayout().paintRectPixels(printer.logicalDpiY()).height() - 2 * margin;
    const QPalette headerColours = header()->palette();
    const int headerHeight = header()->height() > 0 ? header()->height() : header()->sizeHint().height();
    // Columns in the order they stand, the ones shown only.
    std::vector<int> columns;
    for (int visual = 0; visual < m_headers.size(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (column >= 0 && !isColumnHidden(column) && m_headers[column] != QLatin1String("  "))
            columns.push_back(column);
    }
    auto left = [&](int column) {
        int x = 0;
        for (int other : columns) {
            if (other == column)
                return x;
            x += columnWidth(other);
        }
        return x;
    };

    painter.setBrush(headerColours.brush(QPalette::Current, backgroundRole()));
    painter.setFont(m_headerFont);
    painter.setPen(headerColours.color(QPalette::Current, foregroundRole()));
    painter.setBrushOrigin(0, 30);
    const int headerOffset = (headerHeight - QFontMetrics(m_headerFont).ascent()) / 2;
    for (int column : columns) {
        const QRect cell(left(column), 0, columnWidth(column), headerHeight);
        painter.drawRect(cell);
        text(cell.left(), cell.top() + headerHeight - headerOffset, m_headers[column]);
    }

    painter.setBrush(m_background);
    painter.setFont(m_tableFont);
    painter.setPen(m_fontColour);
    const QFontMetrics metrics(m_tableFont);
    int y = headerHeight;
    const int rows = topLevelItemCount();
    int lastHeight = 0;
    for (int i = 0; i + 1 < rows; ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        int height = visualItemRect(item).height();
        if (height <= 0)
            height = qMax(item->sizeHint(0).height(), metrics.height() + 4);
        lastHeight = height;
        if (y > printable) {
            printer.newPage();
            ++page;
            y = 0;
        }
        const int offset = (height - metrics.ascent()) / 2;
        for (int column : columns) {
            const QRect cell(left(column), y, columnWidth(column), height);
            painter.drawRect(cell);
            const QString value = item->text(column);
            if (m_headers[column] == QLatin1String("Currency") || m_headers[column] == QLatin1String("Post"))
                text(cell.left() + 2, y + height - offset, value);
            else
                text(cell.right() + 1 - metrics.horizontalAdvance(value) - 8, y + height - offset, value);
        }
        y += height;
    }
    int first = rows > 0 ? visualItemRect(topLevelItem(0)).height() : 0;
    if (first <= 0)
        first = lastHeight > 0 ? lastHeight : metrics.height() + 4;
    int y2 = y + first;
    if (y2 + 30 > printable) {
        printer.newPage();
        ++page;
        y2 = 0;
    }
    painter.setBrush(Qt::white);
    painter.setPen(Qt::black);
    QFont footer;
    if (m_module) {
        const QString family = m_module->getFont(font::QuoteTablePrint);
        if (!family.isEmpty())
            footer.setFamily(family);
        footer.setPointSize(qMax(1, m_module->getFontSize(8)));
    } else {
        footer.setPointSize(8);
    }
    painter.setFont(footer);
    text(0, y2 - 5, QStringLiteral("Printing by VORMI"));
    text(0, y2 + 5, QStringLiteral("www.example.com"));
    return printed;
}
