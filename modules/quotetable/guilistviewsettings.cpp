// The grid's display settings: built-in defaults, the skin, the property
// page with its column editor, and how values reach the widgets.
#include "modules/quotetable/guilistview.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/fontmanager.h"
#include "modules/quotetable/guilistviewitem.h"
#include "modules/quotetable/mycombobox.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tablewidget.h"
#include "modules/quotetable/tabletext.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {
// Turns a number into a widget only if a living widget has that address. The number is compared
// and not dereferenced, so a handle to a deleted widget gives null, as do 0 and -1.
QWidget* knownWidget(intptr_t value)
{
    if (!value || value == -1)
        return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<intptr_t>(widget) == value)
            return widget;
    return nullptr;
}

// One unit more than the text is allocated and zeroed, which closes the string. The vector has to
// outlive every use of its data pointer.
std::vector<unsigned short> utf16(const QString& text)
{
    std::vector<unsigned short> units(size_t(text.size()) + 1, 0);
    std::memcpy(units.data(), text.utf16(), sizeof(unsigned short) * size_t(text.size()));
    return units;
}

// The result is an index into the type list of the column editor: 0 neither, 1 arrow, 2
// illumination, 3 both. getPropertyColumn turns it back.
int displayType(bool arrow, bool illumination)
{
    if (arrow && illumination)
        return 3;
    return arrow ? 1 : (illumination ? 2 : 0);
}
} // namespace

// Sets only the members; the widgets get these values when setParamTable runs.
void CGUIListView::InitDefaultProperty()
{
    setDefaultColor();
    m_showEmptyRow = true;
    QFont base;
    if (m_module) {
        const QString family = m_module->getFont(font::QuoteTableRows);
        // An empty family from the module leaves the application's default family in place.
        if (!family.isEmpty())
            base.setFamily(family);
        // QFont refuses point sizes of 0 and below, so the module's answer is raised to at least
        // 1.
        base.setPointSize(qMax(1, m_module->getFontSize(8)));
    } else {
        base.setPointSize(8);
    }
    m_tableFont = base;
    m_headerFont = base;
}

// Builds the property page group by group and keeps the ids returned. setProperty,
// ApplyPropertyPage and showPropertyColumn address the items through these ids, so they depend on
// this having run.
void CGUIListView::initPropertyTable()
{
    if (!m_window || !m_module)
        return;
    CTableModule& mod = *m_module;
    CORE_OBJECT_SYSTEM owner{m_window->userData(), m_window};
    m_window->ReInicDatePage(mod.tr("C0100"), mod.tr("Tab0003"), mod.tr("C0100"), owner);
    // Holds the two converted strings alive while add runs. Their pointers end with the call, so
    // they must not be stored by the lambdas passed in.
    auto item = [&](int group, const char* name, const char* hint, auto add) {
        const auto n = utf16(mod.tr(name));
        const auto h = utf16(mod.tr(hint));
        return add(group, n.data(), h.data());
    };
    m_groupWindow = m_window->CreatePropertyGroup(mod.tr("Tab0008"));
    m_itemBackground = item(m_groupWindow, "C0009Color", "Tab0011", [&](int g, auto n, auto h) {
        return m_window->AddPropertyColorItem(g, n, h, m_background);
    });
    m_itemFont = item(m_groupWindow, "C0017Font", "Tab0012",
                      [&](int g, auto n, auto h) { return m_window->AddPropertyFontItem(g, n, h, m_tableFont); });
    m_itemFontColour = item(m_groupWindow, "C0018FontColor", "Tab0013", [&](int g, auto n, auto h) {
        return m_window->AddPropertyColorItem(g, n, h, m_fontColour);
    });
    m_itemShowEmpty = item(m_groupWindow, "Tab0029", "Tab0030", [&](int g, auto n, auto h) {
        return m_window->AddPropertyBoolItem(g, n, h, m_showEmptyRow);
    });
    m_groupHeader = m_window->CreatePropertyGroup(mod.tr("Tab0009"));
    m_itemHeaderFont = item(m_groupHeader, "C0017Font", "Tab0015", [&](int g, auto n, auto h) {
        return m_window->AddPropertyFontItem(g, n, h, m_headerFont);
    });
    m_groupIllum = m_window->CreatePropertyGroup(mod.tr("Tab0035"));
    m_itemRise = item(m_groupIllum, "Tab0021", "Tab0017",
                      [&](int g, auto n, auto h) { return m_window->AddPropertyColorItem(g, n, h, m_rise); });
    m_itemFall = item(m_groupIllum, "Tab0022", "Tab0018",
                      [&](int g, auto n, auto h) { return m_window->AddPropertyColorItem(g, n, h, m_fall); });
    m_itemRiseFont = item(m_groupIllum, "Tab0045", "Tab0019",
                          [&](int g, auto n, auto h) { return m_window->AddPropertyColorItem(g, n, h, m_riseFont); });
    m_itemFallFont = item(m_groupIllum, "Tab0046", "Tab0020",
                          [&](int g, auto n, auto h) { return m_window->AddPropertyColorItem(g, n, h, m_fallFont); });
    m_groupColumns = m_window->CreatePropertyGroup(mod.tr("Tab0031"));
    {
        const auto n = utf16(QStringLiteral("User"));
        const auto h = utf16(mod.tr("Tab0031"));
        // A place of 200 by 250 is reserved on the page; showPropertyColumn later puts the column
        // editor into it.
        m_itemColumns = m_window->AddPropertyWidget(m_groupColumns, n.data(), h.data(), 200, 250);
    }
    m_groupDefault = m_window->CreatePropertyGroup(mod.tr("C0090"));
    // Starts unticked and works like a button: ApplyPropertyPage takes the tick back once it has
    // acted on it.
    m_itemSaveDefault = item(m_groupDefault, "C0035SetAsDef", "C0035SetAsDef",
                             [&](int g, auto n, auto h) { return m_window->AddPropertyBoolItem(g, n, h, false); });
}

// Writes the members back to the page, the opposite way to ApplyPropertyPage. A negative group id
// means the page has not been built. The column flags are not among these values, as they live in
// the editor.
void CGUIListView::setProperty()
{
    if (!m_window || m_groupWindow < 0)
        return;
    const struct
    {
        int group, item;
        QVariant value;
    } values[] = {
        {m_groupWindow, m_itemBackground, QVariant(m_background)},
        {m_groupWindow, m_itemFont, QVariant(m_tableFont)},
        {m_groupWindow, m_itemFontColour, QVariant(m_fontColour)},
        {m_groupHeader, m_itemHeaderFont, QVariant(m_headerFont)},
        {m_groupIllum, m_itemRise, QVariant(m_rise)},
        {m_groupIllum, m_itemFall, QVariant(m_fall)},
        {m_groupIllum, m_itemRiseFont, QVariant(m_riseFont)},
        {m_groupIllum, m_itemFallFont, QVariant(m_fallFont)},
        {m_groupWindow, m_itemShowEmpty, QVariant(m_showEmptyRow)},
    };
    for (const auto& value : values)
        reshowItem(m_window->SetProperty(value.group, value.item, value.value));
}

// Takes a changed page over into the grid: copy the page, read the members from it, read the
// column editor, then apply all to the widgets. A change to another page is dropped after the main
// window has been told and the combo boxes are hidden.
void CGUIListView::ApplyPropertyPage(PROPERTY_CHANGE* change)
{
    if (!change || !change->page || !m_window)
        return;
    // No notice goes out while settings are being serialized, since the change then does not come
    // from the user's editing.
    if (!m_serializing)
        notifyMain("ApplyPropertyPage");
    hideAllComboBox();
    if (change->page->pageId != m_window->page().pageId)
        return;
    // The values below are read through the window, so its page has to hold the new state first.
    m_window->CopyPage(*change->page);
    auto colour = [&](int group, int item) {
        const QVariant value = m_window->GetPropertyItem(group, item);
        // A value of another type gives an invalid colour, not the previous one; fontOf likewise
        // falls back to a default font.
        return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
    };
    auto fontOf = [&](int group, int item) {
        const QVariant value = m_window->GetPropertyItem(group, item);
        return value.canConvert<QFont>() ? value.value<QFont>() : QFont();
    };
    m_background = colour(m_groupWindow, m_itemBackground);
    m_rise = colour(m_groupIllum, m_itemRise);
    m_fall = colour(m_groupIllum, m_itemFall);
    m_fontColour = colour(m_groupWindow, m_itemFontColour);
    m_tableFont = fontOf(m_groupWindow, m_itemFont);
    m_headerFont = fontOf(m_groupHeader, m_itemHeaderFont);
    m_riseFont = colour(m_groupIllum, m_itemRiseFont);
    m_fallFont = colour(m_groupIllum, m_itemFallFont);
    // The flags must come out of the editor before showColumns puts them into effect.
    getPropertyColumn();
    showColumns();
    // Read before setParamTable, which shows or hides the last row by this flag.
    m_showEmptyRow = m_window->GetPropertyItem(m_groupWindow, m_itemShowEmpty).toBool();
    setParamTable();
    if (m_window->GetPropertyItem(m_groupDefault, m_itemSaveDefault).toBool()) {
        // Without taking the tick back, each later change of the page would store the defaults
        // again.
        reshowItem(m_window->SetProperty(m_groupDefault, m_itemSaveDefault, QVariant(false)));
        setStartParam();
    }
}

// Brings the fonts and colours held in the members to the picker, the header, the grid and its
// rows. It has to be called after those members change.
void CGUIListView::setParamTable()
{
    if (m_picker) {
        m_picker->setFont(m_tableFont);
        QPalette colours = palette();
        // The picker's colours are set for the active state only, whereas the grid's below are set
        // for all states.
        colours.setColor(QPalette::Active, QPalette::Base, m_background);
        colours.setColor(QPalette::Active, QPalette::Text, m_fontColour);
        m_picker->setPalette(colours);
    }
    header()->setFont(m_headerFont);
    setFont(m_tableFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, m_background);
    colours.setColor(QPalette::WindowText, m_fontColour);
    colours.setColor(QPalette::Text, m_fontColour);
    setPalette(colours);
    updateItems();
    // The last row is treated as the empty one, so it must stay at the end of the grid.
    if (QTreeWidgetItem* last = lastItem())
        last->setHidden(!m_showEmptyRow);
    // Another font: the rows' least height follows it.
    if (m_rowsHeight >= 0)
        resizeRows(m_rowsHeight);
}

QTableWidget* CGUIListView::columnEditor() const
{
    return m_editor;
}

// Asks the main window to show the page, then finds the widget reserved for the columns and builds
// the editor inside it. It returns without an editor when the item or its widget cannot be found.
void CGUIListView::showPropertyColumn()
{
    if (!m_window || !m_module)
        return;
    if (m_module->SendCallback() && m_window->mainWindow())
        m_module->SendCallback()(m_window->mainWindow(), PROPERTY_SHOW_PAGE,
                                 reinterpret_cast<FX_WPARAM>(&m_window->page()), 0);
    PROPERTY* item = m_window->getPropertyItem(m_groupColumns, m_itemColumns);
    // The value is an untyped pointer, so the type has to be checked before the cast below.
    if (!item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    QWidget* host = knownWidget(static_cast<PROPERTY_WIDGET_VALUE*>(item->value)->window);
    if (!host)
        return;
    // As a child of the host the table is deleted together with it. There is one row per header,
    // in header order, and the other editor methods rely on that.
    m_editor = new QTableWidget(m_headers.size(), 2, host);
    m_editor->verticalHeader()->hide();
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalHeaderLabels({m_module->tr("Tab0031"), m_module->tr("Tab0047")});
    // The columns take 93 + 91 = 184 of the 200 pixels and leave 16 for the vertical scroll bar,
    // which is always shown.
    m_editor->setColumnWidth(0, 93);
    m_editor->setColumnWidth(1, 91);
    m_editor->setFixedSize(200, 250);
    host->setFixedSize(200, 255);
    m_editor->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_editor->setShowGrid(false);
    m_editor->setSelectionMode(QAbstractItemView::SingleSelection);
    m_editor->setFocusPolicy(Qt::ClickFocus);
    InitPropertyColumn();
    // Starts on row 3, or on the last row when there are fewer: two headers give row 1.
    m_editor->setCurrentCell(qMin(3, m_headers.size() - 1), 0);
}

// Fills the editor from the visible, arrow and illumination flags, which must already hold an
// element for each header.
void CGUIListView::InitPropertyColumn()
{
    if (!m_editor || !m_module)
        return;
    // The order has to match the numbers of displayType, because the combo index is the stored
    // meaning.
    const QStringList types{m_module->tr("C0066None"), m_module->tr("Tab0034"), m_module->tr("Tab0035"),
                            m_module->tr("Tab0036")};
    for (int i = 0; i < m_headers.size(); ++i) {
        const QString& text = m_headers[i];
        m_editor->setRowHeight(i, 20);
        auto* name = new QTableWidgetItem(text);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        name->setCheckState(m_visible[size_t(i)] ? Qt::Checked : Qt::Unchecked);
        m_editor->setItem(i, 0, name);
        auto* kind = new QComboBox();
        kind->addItems(types);
        kind->setCurrentIndex(displayType(m_arrow[size_t(i)], m_illum[size_t(i)]));
        m_editor->setCellWidget(i, 1, kind);
        // The provider column has no use in the editor while onePost() holds, and headers with two
        // spaces in a row are left out too. A hidden row still has its cells, so getPropertyColumn
        // reads its flags back unchanged.
        const bool hidden = (text.contains(QLatin1String("Post")) && onePost()) || text.contains(QLatin1String("  "));
        m_editor->setRowHidden(i, hidden);
        // These columns can be neither switched off nor given another display type; their present
        // state is shown but locked.
        if (text.contains(QLatin1String("Currency")) || text.contains(QLatin1String("Post")) ||
            text.contains(m_module->tr("Tab0053")) || text.contains(QLatin1String("  "))) {
            name->setFlags(name->flags() & ~Qt::ItemIsEnabled);
            kind->setEnabled(false);
        }
        // Such columns take no arrow and no illumination. The grid's own flags are cleared along
        // with the combo, so the two agree even before the page is applied.
        if (text.contains(QLatin1String("Time")) || text.contains(QLatin1String("GMT")) ||
            text.contains(QLatin1String("Open"))) {
            m_arrow[size_t(i)] = 0;
            m_illum[size_t(i)] = 0;
            kind->setCurrentIndex(0);
            kind->setEnabled(false);
        }
    }
    m_editor->show();
}

// Reads the editor back into the flags, row i belonging to header i. Without an editor the flags
// stay as they are.
void CGUIListView::getPropertyColumn()
{
    if (!m_editor)
        return;
    for (int i = 0; i < m_headers.size() && i < m_editor->rowCount(); ++i) {
        // A row without a name cell or combo box counts as visible with both effects on.
        bool visible = true, arrow = true, illumination = true;
        if (QTableWidgetItem* name = m_editor->item(i, 0))
            visible = name->checkState() == Qt::Checked;
        if (auto* kind = qobject_cast<QComboBox*>(m_editor->cellWidget(i, 1))) {
            const int index = kind->currentIndex();
            // Undoes displayType: index 2 gives illumination alone, index 3 gives both.
            arrow = index == 1 || index == 3;
            illumination = index == 2 || index == 3;
        }
        m_visible[size_t(i)] = visible;
        m_arrow[size_t(i)] = arrow;
        m_illum[size_t(i)] = illumination;
    }
    updateItems();
}

// Reads "r,g,b" into an opaque colour. Missing or unreadable parts count as 0 and the rest are
// held to 0..255, so "300, 20" gives 255, 20, 0 and an empty text gives black.
QColor CGUIListView::GetRgbValue(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].trimmed().toInt(&ok);
        rgb[i] = ok ? value : 0;
    }
    return QColor(qBound(0, rgb[0], 255), qBound(0, rgb[1], 255), qBound(0, rgb[2], 255), 255);
}

// Has the core open the file and wraps the document at its "MainWindow" node. The caller owns the
// result and passes it to saveSkinsXml, which closes the document; null means that nothing was
// opened.
CXMLWorkData* CGUIListView::getSkinsXml(const QString& path)
{
    if (!m_module || !m_module->SendCallback())
        return nullptr;
    // The request holds 254 units and a zero: a longer path is refused
    // rather than cut into the name of another file.
    if (path.isEmpty() || path.size() > 254)
        return nullptr;
    coreXmlFile record;
    // Zeroed so that a request nobody answers leaves the document null and is seen as a failure.
    std::memset(&record, 0, sizeof(record));
    qtable::toUtf16Field(record.path, 255, path);
    m_module->SendCallback()(m_module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (!record.document)
        return nullptr;
    return new CXMLWorkData(m_module->CoreHandle(), record.document, "MainWindow", m_module->SendCallback());
}

// Closes the document in the core and deletes the wrapper; nothing is written to the file here.
// The document handle has to be fetched before the wrapper goes.
void CGUIListView::saveSkinsXml(CXMLWorkData* data)
{
    if (!data)
        return;
    coreSzNode node;
    data->fillNodeData(node);
    if (m_module && m_module->SendCallback())
        m_module->SendCallback()(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(node.document), 0);
    delete data;
}

// Takes over a new skin: the common data for the property page first, then the tool bar picture,
// the table's colours and the button icon from the skin's file. The colours go into the members
// only, and setParamTable is not called from here.
void CGUIListView::changeSkinData(const mwiSkinDate* skin)
{
    if (!skin || !m_module || !m_window)
        return;
    // Cleared first, so without a callback or main window the page gets zeros and not the previous
    // skin's data.
    std::memset(&m_common, 0, sizeof(m_common));
    if (m_module->SendCallback() && m_window->mainWindow())
        m_module->SendCallback()(m_window->mainWindow(), MWI_GET_SKIN_COMMON_DATA, 0,
                                 reinterpret_cast<FX_LPARAM>(&m_common));
    m_window->changePropertyBackground(m_common);
    const QString path = qtable::fromUtf16Field(skin->path, 1024);
    const QString name = qtable::fromUtf16Field(skin->name, 1024);
    QString folder = QUrl(path).path();
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // Pictures are named relative to the skin file, so its folder is cut out with a closing slash:
    // "skins/blue/main.xml" gives "skins/blue/", "main.xml" gives "./" and "/main.xml" gives "/".
    folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : folder.left(slash));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // A skin without a name means the built-in look: empty picture names and the default colours,
    // with no file opened.
    if (name.isEmpty()) {
        m_window->changeToolBar(QString());
        m_window->changeToolButton(QString(), QString());
        setDefaultColor();
        m_window->changeToolButton(QString(), QString());
        return;
    }
    std::unique_ptr<CXMLWorkData> document(getSkinsXml(path));
    if (!document)
        return;
    QString picture;
    {
        // The node wrappers live in this block so that they are gone before the document is closed
        // at the end.
        std::unique_ptr<CXMLWorkData> common(document->createNode("COMMON", 0));
        std::unique_ptr<CXMLWorkData> pict(common ? common->createNode("PICT", 0) : nullptr);
        if (pict)
            pict->readString("TB_PIXMAP", QString(), picture);
        m_window->changeToolBar(folder + picture);
    }
    QString button;
    {
        std::unique_ptr<CXMLWorkData> table(document->createNode("TABLEQUARNE", 0));
        std::unique_ptr<CXMLWorkData> pict(table ? table->createNode("PICT", 0) : nullptr);
        // When the file lacks this section the colours keep their previous values.
        if (pict) {
            QString text;
            pict->readString("TABLE_ICON_PROPERTY", QString(), button);
            m_background = GetRgbValue(pict->readString("COLOR_BACKGROUND", QStringLiteral("255,255,255"), text));
            m_fontColour = GetRgbValue(pict->readString("COLOR_FONT", QStringLiteral("0,0,0"), text));
            m_rise = GetRgbValue(pict->readString("COLOR_UP", QStringLiteral("0,255,0"), text));
            m_fall = GetRgbValue(pict->readString("COLOR_DOWN", QStringLiteral("255,69,69"), text));
            m_riseFont = GetRgbValue(pict->readString("COLOR_FONT_UP", QStringLiteral("0,0,0"), text));
            m_fallFont = GetRgbValue(pict->readString("COLOR_FONT_DOWN", QStringLiteral("0,0,0"), text));
        }
    }
    m_window->changeToolButton(QString(), folder + button);
    // saveSkinsXml deletes the wrapper itself, so ownership is released to it; otherwise it would
    // be deleted twice.
    saveSkinsXml(document.release());
}

// Hides the page and empties the column flags. Code that indexes them by header, such as
// InitPropertyColumn, must not run again until they have been refilled.
void CGUIListView::clearProperty()
{
    if (m_module && m_module->SendCallback() && m_window && m_window->mainWindow())
        m_module->SendCallback()(m_window->mainWindow(), PROPERTY_HIDE_PAGE,
                                 reinterpret_cast<FX_WPARAM>(&m_window->page()), 0);
    m_visible.clear();
    m_arrow.clear();
    m_illum.clear();
}
