/*
 * Hosts the quote grid in a window and turns outside input into grid calls. Construction builds
 * the tool bar's button first and the grid last. Size, skin, quotes and saved state are forwarded
 * to the grid, and row heights are fitted again after loads, refreshes and resizes. A drag is
 * classified on entry; the drop then decodes the bytes for that kind, resolves names through the
 * module and hands provider and ExName pairs to the grid.
 */
#include "modules/quotetable/tablewidget.h"

#include "modkit/gui/dropsource.h"
#include "modkit/gui/picturefile.h"
#include "modkit/gui/toolbutton.h"
#include "modkit/gui/vmenu.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/interfacenames.h"
#include "modules/quotetable/guilistview.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tabletext.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QResizeEvent>

#include <cstring>
#include <utility>
#include <vector>

namespace {
// The provider used by AddSymbol and the quick-add menu; drops find their provider through the
// core instead.
const QString Tolmar = QStringLiteral("TOLMAR");

// A picture path that names a file (a folder ends with "/").
bool usablePicture(const QString& path)
{
    return !path.isEmpty() && !path.endsWith(QLatin1Char('/')) && QFileInfo(path).isFile();
}
} // namespace

std::function<bool(const QDropEvent*)>& CTableWidget::inProcessCheck()
{
    return fx::inProcessDrop();
}

CTableWidget::CTableWidget(CTableModule* module, void* userData, QWidget* parent, QWidget* toolHost, const char* name,
                           Qt::WindowFlags flags)
    : CSimpleGUIWidget(module, userData, parent, toolHost, name, flags), m_module(module)
{
    setAcceptDrops(true);
    m_button = new CToolButton(QPixmap(QStringLiteral(":/prop.png")), module ? module->tr("C0030Propes") : QString(),
                               m_toolBar);
    connect(m_button, &QToolButton::clicked, this, &CTableWidget::OnBnClickedPropertiesMenu);
    m_toolBar->AddWidget(m_button, 0);
    // Must be set before the changeToolButton calls, which compare against it: an empty path
    // resolves to this same picture, so they repaint the button without rebuilding it.
    m_buttonPicture = QStringLiteral(":/prop.png");
    changeToolBar(QString());
    changeToolButton(QString(), QString());
    changeToolButton(QString(), QString());
    // m_grid is null until this line, which is why resizeEvent tests it.
    m_grid = new CGUIListView(this, nullptr, Qt::WindowFlags());
}

CTableWidget::~CTableWidget()
{
    delete m_grid;
    // Cleared so that a resize arriving during the rest of the destruction returns early instead
    // of using the deleted grid.
    m_grid = nullptr;
    // If the tool bar's host went first, the QPointer is already null and the delete does nothing.
    delete m_button.data();
}

CToolButton* CTableWidget::propertiesButton() const
{
    return m_button;
}

void CTableWidget::Serialize(CXMLWorkData* data, bool load)
{
    m_grid->Serialize(data, load);
    // Rows are fitted after the grid has processed the data, since a load can change what has to
    // fit.
    m_grid->resizeRows(height());
}

void CTableWidget::startQuarneRows()
{
    m_grid->startQuarneRows();
    m_grid->resizeRows(height());
}

void CTableWidget::refreshRows()
{
    m_grid->refreshRows();
    m_grid->resizeRows(height());
}

void CTableWidget::writeData(CInstrunment* instrument, const QString& quoteType)
{
    m_grid->writeData(instrument, quoteType);
}

void CTableWidget::printTable()
{
    m_grid->printTable();
}

void CTableWidget::changeSkinData(const mwiSkinDate* skin)
{
    // The skin is handed over first: the two colour calls take no arguments and work from what the
    // grid already holds.
    m_grid->changeSkinData(skin);
    m_grid->changeColorProperty();
    m_grid->applayColorProperty();
}

void CTableWidget::ApplyPropertyPage(PROPERTY_CHANGE* change)
{
    m_grid->ApplyPropertyPage(change);
}

void CTableWidget::AddSymbol(const QString& name)
{
    if (!m_module)
        return;
    // The grid takes a provider and an ExName, so a name such as EUR is translated before the row
    // is added.
    m_grid->addLastRowValue(Tolmar, m_module->getExNameFromNamePost(name, Tolmar));
}

void CTableWidget::changeToolBar(const QString& path)
{
    QImage picture;
    const bool usable = usablePicture(path) && fx::LoadPictureFile(picture, path);
    // Remembers the picture really in use: a path that fails the file test or does not load is
    // recorded as the built-in one.
    m_toolBarPicture = usable ? path : QStringLiteral(":/btn_back.png");
    if (picture.isNull())
        picture = QImage(m_toolBarPicture);
    m_toolBar->SetBackgroundImage(picture);
    m_toolBar->update();
}

void CTableWidget::changeToolButton(const QString&, const QString& path)
{
    QPixmap loaded;
    const bool usable = usablePicture(path) && fx::LoadPictureFile(loaded, path);
    const QString picture = usable ? path : QStringLiteral(":/prop.png");
    // Paths are compared, not pixels, so the same path keeps the existing button. If the button is
    // already gone, only the remembered path changes.
    if (picture != m_buttonPicture && m_button) {
        // The kit button draws the picture it was made with: a new picture makes a new button.
        const QString text = m_button->textButton();
        delete m_button.data();
        m_button = new CToolButton(loaded.isNull() ? QPixmap(picture) : loaded, text, m_toolBar);
        // The old connection died with the old button, so the replacement needs its own.
        connect(m_button, &QToolButton::clicked, this, &CTableWidget::OnBnClickedPropertiesMenu);
        m_toolBar->AddWidget(m_button, 0);
        // Qt keeps a child created under an already visible parent hidden until it is shown.
        m_button->show();
    }
    m_buttonPicture = picture;
    if (m_button) {
        m_button->repaint();
        m_button->update();
    }
}

void CTableWidget::changePropertyBackground(mwiSkinCommonData colours)
{
    QPalette palette;
    // Entry 1 supplies the text colour. QColor ignores the alpha byte of a QRgb, so 0x336699
    // becomes an opaque colour.
    palette.setBrush(m_toolBar->foregroundRole(), QBrush(QColor(QRgb(colours.colors[1]))));
    m_toolBar->setPalette(palette);
}

void CTableWidget::OnBnClickedPropertiesMenu()
{
    // Qt does not support exceptions leaving a slot, so they end here in the module's report.
    // Without a main window the message is skipped and the grid is still called.
    try {
        if (m_module && m_module->SendCallback() && mainWindow())
            m_module->SendCallback()(mainWindow(), PROPERTY_SHOW_TASKBAR_TAB, 0, 0);
        m_grid->showPropertyColumn();
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CTableWidget::OnBnClickedPropertiesMenu");
    }
}

void CTableWidget::OnBnClickedAddTableMenu()
{
    try {
        if (!m_module)
            return;
        CVMenu menu(this);
        const QStringList names{QStringLiteral("CHF"), QStringLiteral("EUR"),  QStringLiteral("GBP"),
                                QStringLiteral("JPY"), QStringLiteral(".DJI"), QStringLiteral(".IXIC")};
        // The id stored with each entry is its index in names, and OnQuickAddTablePressed reads it
        // back to find the symbol.
        for (int id = 0; id < names.size(); ++id) {
            if (id == 4)
                menu.insertSeparator(-1);
            // The label is the provider's ExName; the plain symbol stands in when the lookup gives
            // an empty text.
            QString text = m_module->getExNameFromNamePost(names[id], Tolmar);
            if (text.isEmpty())
                text = names[id];
            menu.insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, id, -1);
        }
        connect(&menu, &QMenu::triggered, this, &CTableWidget::OnQuickAddTablePressed);
        // Five pixels in and two below the tool bar's last pixel row: with a height of 24 the menu
        // opens at y = 23 + 2 = 25.
        const QPoint anchor = m_toolBar->mapToGlobal(QPoint(0, m_toolBar->height() - 1)) + QPoint(5, 2);
        // The menu is a local object, so it and its connection last only until this call returns.
        CGUIListView::menuRunner()(&menu, anchor);
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CTableWidget::OnBnClickedAddTableMenu");
    }
}

void CTableWidget::OnQuickAddTablePressed(QAction* action)
{
    if (!action)
        return;
    // Must keep the order of the list in OnBnClickedAddTableMenu, because only the index travels:
    // id 3 means JPY in both.
    static const char* const names[] = {"CHF", "EUR", "GBP", "JPY", ".DJI", ".IXIC"};
    const int id = action->data().toInt();
    if (id >= 0 && id <= 5)
        AddSymbol(QString::fromLatin1(names[id]));
    else if (id == 6 && m_module && m_module->SendCallback() && mainWindow())
        m_module->SendCallback()(mainWindow(), PROPERTY_SHOW_TASKBAR_TAB, 1, 0);
}

void CTableWidget::resizeEvent(QResizeEvent* event)
{
    CSimpleGUIWidget::resizeEvent(event);
    if (!m_grid)
        return;
    m_grid->resize(event->size());
    m_grid->resizeColumn(event->size().width());
    // The rows keep 2 pixels for the frame; a frame or margins wider than
    // that would hide the last row behind a scroll bar.
    const QMargins margins = m_grid->contentsMargins();
    // A frame width of 1 without margins gives 2 - 2 = 0, so the rows get the full height; a frame
    // width of 3 with margins of 1 and 1 gives 6 + 2 - 2 = 6 pixels less.
    const int extra = qMax(0, 2 * m_grid->frameWidth() + margins.top() + margins.bottom() - 2);
    m_grid->resizeRows(event->size().height() - extra);
}

void CTableWidget::mouseMoveEvent(QMouseEvent* event)
{
    CSimpleGUIWidget::mouseMoveEvent(event);
}

void CTableWidget::mousePressEvent(QMouseEvent* event)
{
    // Calls QWidget directly, bypassing any press handling of CSimpleGUIWidget, unlike the move
    // handler above.
    QWidget::mousePressEvent(event);
}

// The drop relies on the kind stored here. When a drag offers several formats the first match
// wins, so the order of the tests is part of the behaviour.
void CTableWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && data->hasFormat(QLatin1String(DragFormatPrimitive)))
        m_dragKind = 2;
    else if (data && data->hasFormat(QLatin1String(DragFormatSymbol)))
        m_dragKind = 1;
    else if (data && data->hasFormat(QLatin1String(DragFormatSymbolIndicator)))
        m_dragKind = 3;
    else {
        m_dragKind = 0;
        event->ignore();
        return;
    }
    event->accept();
}

void CTableWidget::dragMoveEvent(QDragMoveEvent*)
{
}

// The kind may stay set here, since the next drag overwrites it on entry before a drop can read
// it.
void CTableWidget::dragLeaveEvent(QDragLeaveEvent*)
{
}

QString CTableWidget::ownerOf(void* handle) const
{
    coreNameInterface names;
    // Zeroed so that an unanswered question yields an empty owner rather than stack contents.
    std::memset(&names, 0, sizeof(names));
    if (m_module && m_module->SendCallback())
        m_module->SendCallback()(m_module->CoreHandle(), CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(handle),
                                 reinterpret_cast<FX_LPARAM>(&names));
    return qtable::fromLatin1Field(names.owner, sizeof(names.owner));
}

void CTableWidget::dropEvent(QDropEvent* event)
{
    try {
        if (!m_module || m_module->closing())
            return;
        // The event's position is relative to this window, while the grid looks up rows in its own
        // coordinates.
        const QPoint position = m_grid->mapFrom(this, event->pos());
        const QMimeData* mime = event->mimeData();
        if (m_dragKind == 2) {
            // Reset before the checks, so the early returns below cannot leave an old kind behind.
            m_dragKind = 0;
            // The records carry addresses: only a drag of this process is read.
            if (!mime || !inProcessCheck()(event))
                return;
            const QByteArray data = mime->data(QLatin1String(DragFormatPrimitive));
            if (data.isEmpty())
                return;
            dropPrimitive(data, position);
        } else if (m_dragKind == 3) {
            m_dragKind = 0;
            // A row of this table is being moved. Dropped on itself it stays where it is;
            // elsewhere the old row is removed before the drop adds it at the new place. With the
            // flag false, the drop only adds.
            if (m_rowDrag) {
                if (m_grid->IsDropToItself(position)) {
                    m_grid->clearDragRow();
                    return;
                }
                m_grid->deleteDragRow();
            }
            // This record holds a pointer to its items, which means something only inside the
            // process that made it.
            if (!mime || !inProcessCheck()(event))
                return;
            const QByteArray data = mime->data(QLatin1String(DragFormatSymbolIndicator));
            if (data.isEmpty())
                return;
            dropSymbolIndicator(data, position);
        }
        m_rowDrag = false;
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CTableWidget::dropEvent");
    }
}

void CTableWidget::dropPrimitive(const QByteArray& data, const QPoint& position)
{
    dragPrimitiveHeader head;
    if (size_t(data.size()) < sizeof(head))
        return;
    // Copied rather than cast, because the bytes of a QByteArray need not be aligned for the
    // record.
    std::memcpy(&head, data.constData(), sizeof(head));
    // The bytes must hold every entry the header announces.
    if (head.count <= 0 || quint64(data.size()) < sizeof(head) + quint64(head.count) * sizeof(dragPrimitiveEntry))
        return;
    // Entries are decoded completely before the first one reaches the grid.
    std::vector<std::pair<QString, QString>> found;
    for (int i = 0; i < head.count; ++i) {
        dragPrimitiveEntry entry;
        std::memcpy(&entry, data.constData() + sizeof(head) + size_t(i) * sizeof(entry), sizeof(entry));
        // An entry of another kind or without a description is skipped; the remaining entries
        // still count.
        if (std::memcmp(entry.kind, DragFormatPrimitive, 16) != 0 || !entry.description)
            continue;
        unsigned char description[DragPrimitiveDescriptionBytes];
        // The description is read through the sender's pointer, so it must still exist and span at
        // least DragPrimitiveDescriptionBytes.
        std::memcpy(description, entry.description, sizeof(description));
        const QString name = qtable::fromUtf16Field(reinterpret_cast<const unsigned short*>(description), 255);
        void* dpa = nullptr;
        std::memcpy(&dpa, description + DragPrimitiveDpaOffset, sizeof(dpa));
        // Two questions lead to the provider: the core first maps the dpa value to an interface
        // handle, then names that handle's type and owner.
        void* owner = nullptr;
        if (m_module->SendCallback())
            m_module->SendCallback()(m_module->CoreHandle(), CORE_GET_INTERFACE_BY_DPA,
                                     reinterpret_cast<FX_WPARAM>(dpa), reinterpret_cast<FX_LPARAM>(&owner));
        coreNameInterface names;
        std::memset(&names, 0, sizeof(names));
        if (owner && m_module->SendCallback())
            m_module->SendCallback()(m_module->CoreHandle(), CORE_GET_NAME_INTERFACE,
                                     reinterpret_cast<FX_WPARAM>(owner), reinterpret_cast<FX_LPARAM>(&names));
        // With no owner found the zeroed record has an empty type, so this test also rejects
        // entries whose interface is unknown.
        if (name.isEmpty() || qtable::fromLatin1Field(names.type, sizeof(names.type)) != QLatin1String(iface::Candle))
            continue;
        const QString provider = qtable::fromLatin1Field(names.owner, sizeof(names.owner));
        found.emplace_back(provider, m_module->getExNameFromNamePost(name, provider));
    }
    for (const auto& pair : found)
        if (!pair.second.isEmpty())
            m_grid->dropRowValue(position, pair.first, pair.second);
}

void CTableWidget::dropSymbolIndicator(const QByteArray& data, const QPoint& position)
{
    INDICATOR_DESCRIPTION_LIST list;
    if (size_t(data.size()) < sizeof(list))
        return;
    std::memcpy(&list, data.constData(), sizeof(list));
    // A count and a list pointer are checked before the walk; the items live
    // in the dragging window of this process.
    if (list.count <= 0 || list.count > 10000 || !list.items)
        return;
    QStringList names;
    std::vector<std::pair<QString, QString>> found;
    for (int i = 0; i < list.count; ++i) {
        const QString name = qtable::fromUtf16Field(list.items[i].name, 255);
        // A repeated name is taken once: EUR, JPY, EUR leads to two drops.
        if (names.contains(name))
            continue;
        names.append(name);
        found.emplace_back(name, ownerOf(list.items[0].provider));
    }
    // These pairs hold the name first and the provider second, the reverse of dropPrimitive, and
    // the ExName is looked up only here.
    for (const auto& pair : found)
        m_grid->dropRowValue(position, pair.second, m_module->getExNameFromNamePost(pair.first, pair.second));
}
