/*
 * Fills two partnered lists of indicators, hands a row to the picker by drag or direct insertion,
 * and keeps the second list in an XML file. A list holds its data and its rows in the same order,
 * so one index serves both. Through m_partner the All list adds to the My list, and the My list
 * has the All list recompute its stars. A right click leaves its row in m_pressed for the menu
 * slots to use and reset. Before a load the All list must be filled and the filter set, because
 * readData matches saved entries against them.
 */
#include "modules/mainwindow/legacy/pickers/indicatorlists.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/pickers/doublepress.h"
#include "modules/mainwindow/legacy/pickers/indicatorswidget.h"
#include "modules/mainwindow/legacy/pickers/pickerlook.h"

#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/desktophelpers.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstring>
#include <memory>

namespace {
// Called from the catch blocks of slots and event handlers: an exception must not travel on into
// Qt's event loop. Without a module the report is dropped silently.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

void logLine(const QString& text)
{
    if (CModule* module = GetModule())
        module->TextLog().addMessage(text, 0);
}

constexpr int PictureRoom = 1024;
// Size of the name fields in UTF-16 units, the closing zero included, so at most 254 units of text
// fit.
constexpr int NameUnits = 255;

// The identity is the name field, not the title; duplicate checks and the saved file go by it.
QString identityOf(const INDICATOR_DESCRIPTION& d)
{
    return legacy::boundedUtf16(d.name, NameUnits);
}

// The field must have room for 255 units. Clearing it first supplies the terminator: a text of 300
// units is cut to 254 and unit 254 stays zero.
void setUnits(unsigned short* field, const QString& text)
{
    std::memset(field, 0, NameUnits * sizeof(unsigned short));
    const int units = qMin(text.size(), NameUnits - 1);
    std::memcpy(field, text.utf16(), size_t(units) * sizeof(unsigned short));
}
} // namespace

namespace legacy {
QPixmap providerPicture(void* provider, bool* had)
{
    unsigned char buffer[PictureRoom];
    std::memset(buffer, 0, sizeof(buffer));
    indPictureRequest request{0, buffer, PictureRoom};
    legacy::send(provider, IND_GET_PROVIDER_PICTURE, reinterpret_cast<intptr_t>(&request), 0);
    // Only bytes within the buffer this side gave are read.
    const bool present = request.bytes && request.size > 0;
    // Tells whether the provider reported a picture, not whether it could be used: a reported size
    // of 2000 gives true here and still a null pixmap below.
    if (had)
        *had = present;
    QPixmap picture;
    if (present && request.bytes == buffer && request.size <= PictureRoom)
        picture.loadFromData(buffer, uint(request.size), "PNG");
    return picture;
}
} // namespace legacy

// Copies what it needs from data, so the row does not depend on that element later. With null data
// the description stays zeroed and the mark 0. A null tree leaves the row unattached until
// addTopLevelItem takes it.
itemIndicators::itemIndicators(indicatorsWidget* picker, const oneTypeShowData* data, QTreeWidget* tree)
    : QTreeWidgetItem(tree)
    , m_picker(picker)
{
    std::memset(&m_description, 0, sizeof(m_description));
    if (data) {
        m_picture = data->picture;
        m_name = data->text;
        m_description = data->description;
        m_mark = data->value;
    }
    QTreeWidgetItem::setText(0, m_name);
    setData(0, Qt::SizeHintRole, QSize(200, 24));
    setFlags(flags() | Qt::ItemIsDragEnabled);
}

// The list points at a copy on the stack, so the picker works on that copy rather than on the
// row's own description, and the pointer is good only during the call.
void itemIndicators::insertIndicator() const
{
    if (!m_picker)
        return;
    INDICATOR_DESCRIPTION copy = m_description;
    INDICATOR_DESCRIPTION_LIST list{1, &copy};
    m_picker->createIdicatorForSplithFrame(list);
}

void itemIndicators::startDrag() const
{
    QTreeWidget* tree = treeWidget();
    if (!tree)
        return;
    // The payload carries the address of this entry's description: it stays
    // valid until the drag returns, and only inside this process.
    INDICATOR_DESCRIPTION_LIST list{1, const_cast<INDICATOR_DESCRIPTION*>(&m_description)};
    auto* data = new QMimeData();
    const char* format = m_description.kind == IND_TYPE_STRATEGY ? DragFormatStrategy : DragFormatIndicators;
    // Copies just the count and the pointer, not the description behind it. A drop target has to
    // read it during the drag, and the row must not be deleted meanwhile.
    data->setData(QString::fromLatin1(format), QByteArray(reinterpret_cast<const char*>(&list), int(sizeof(list))));
    QDrag* drag = new QDrag(tree);
    drag->setMimeData(data);
    legacy::dragRunner()(drag, Qt::MoveAction);
    // The drag owns the mime data, so this frees both.
    delete drag;
}

void itemIndicators::paint(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const QRect r = option.rect;
    painter->save();
    painter->eraseRect(r);
    painter->fillRect(r, Qt::white);
    painter->setPen(QPen(Qt::gray, 1));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    QTreeWidget* tree = treeWidget();
    // The selection frame is drawn only on the tree's own viewport; a row painted to another
    // device comes out without it.
    if (tree && painter->device() == tree->viewport() && isSelected()) {
        painter->setPen(QPen(legacy::selectedCellFill(), 3));
        painter->drawRect(QRect(QPoint(r.left(), r.top() + 2), QPoint(r.right(), r.bottom() - 2)));
    }
    // Cuts out the top left corner, at most 16 by 16, instead of scaling. For a row with top 0 and
    // bottom 23 a picture 16 high starts at (23 - 0 - 16 + 1) / 2 = 4.
    const QPixmap small = m_picture.copy(0, 0, qMin(16, m_picture.width()), qMin(16, m_picture.height()));
    if (!small.isNull())
        painter->drawPixmap(r.left() + 3, r.top() + (r.bottom() - r.top() - small.height() + 1) / 2, small);
    painter->setPen(Qt::black);
    // The shift of 23 is the left margin of 3, the 16 of the picture and a gap of 4; names line up
    // even when a row has no picture.
    painter->drawText(r.translated(23, 0), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    const QPixmap star(m_mark == 1 ? QStringLiteral(":/star.png") : QStringLiteral(":/stargray.png"));
    painter->drawPixmap(r.right() - star.width() - 2, r.top() + (r.bottom() - r.top() - star.height() + 1) / 2, star);
    painter->restore();
}

listIndicators::listIndicators(QWidget* mainWindow, indicatorsWidget* picker, QWidget* parent, const char* name,
                               Qt::WindowFlags flags)
    : QTreeWidget(parent)
    , m_menu(new QMenu(this))
    , m_mainWindow(mainWindow)
    , m_picker(picker)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setHeaderHidden(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    if (flags)
        setWindowFlags(flags);
    // The press signal drives dragging, and pressedItem does not return before the drag has ended.
    connect(this, &QTreeWidget::itemPressed, this, &listIndicators::pressedItem);
    connect(this, &QWidget::customContextMenuRequested, this, &listIndicators::customMenuContextRequested);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &listIndicators::doubleClickedItem);
    m_menu->addAction(legacy::text("M0127"), this, &listIndicators::inMyList);
}

itemIndicators* listIndicators::entry(int i) const
{
    return dynamic_cast<itemIndicators*>(topLevelItem(i));
}

// Asks by title and without a provider, whereas addSource asks by identity and provider. The stars
// of the All list rest on this answer, so the two checks are not interchangeable.
bool listIndicators::isMyIndicator(const INDICATOR_DESCRIPTION& description) const
{
    const QString title = legacy::boundedUtf16(description.title, NameUnits);
    return m_data.isNameExist(title, IND_TYPE_INDICATORS(description.kind), nullptr);
}

void listIndicators::addInUserList(const INDICATOR_DESCRIPTION& description, const QPixmap& picture)
{
    addSource(description, picture);
}

// Appends the data element and its row together, which keeps their indices equal. A description
// already present is ignored without notice, so callers compare counts or ask again to learn
// whether it was added.
void listIndicators::addSource(const INDICATOR_DESCRIPTION& description, const QPixmap& picture)
{
    if (m_data.isNameExist(identityOf(description), IND_TYPE_INDICATORS(description.kind), description.provider))
        return;
    m_data.addSource(description, picture);
    addTopLevelItem(new itemIndicators(m_picker, m_data[m_data.count() - 1], nullptr));
}

// Recomputes each star by asking the partner. Setting a mark only stores the number, hence the
// repaint at the end.
void listIndicators::updateStateAllIndicator()
{
    if (!m_partner)
        return;
    for (int i = 0; i < m_data.count(); ++i)
        if (itemIndicators* item = entry(i))
            item->setMark(m_partner->isMyIndicator(m_data[i]->description) ? 1 : 0);
    viewport()->update();
}

void listIndicators::addIndicator()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty())
        doubleClickedItem(selected.first(), 0);
}

// Makes rows for elements already in m_data and does not remove earlier rows, so the list has to
// be erased before it is filled anew. A negative index selects the first row.
void listIndicators::createList(int index)
{
    for (int i = 0; i < m_data.count(); ++i)
        if (m_data[i])
            addTopLevelItem(new itemIndicators(m_picker, m_data[i], nullptr));
    setCurrentItem(topLevelItem(qMax(index, 0)));
}

void listIndicators::erase()
{
    // Reset before clear(), which deletes the rows and would leave this pointer dangling.
    m_pressed = nullptr;
    clear();
    m_data.clear();
}

void listIndicators::pressedItem(QTreeWidgetItem* item, int)
{
    try {
        auto* entry = dynamic_cast<itemIndicators*>(item);
        if (!entry)
            return;
        entry->startDrag();
        // Taken after the drag: a quick second press inserts what it pressed.
        if (legacy::takePressIsDouble())
            entry->insertIndicator();
    } catch (...) {
        reportThrow("listIndicators::pressedItem");
    }
}

void listIndicators::doubleClickedItem(QTreeWidgetItem* item, int)
{
    try {
        if (auto* entry = dynamic_cast<itemIndicators*>(item))
            entry->insertIndicator();
    } catch (...) {
        reportThrow("listIndicators::doubleClickedItem");
    }
}

void listIndicators::customMenuContextRequested(const QPoint& position)
{
    try {
        // The menu slots take no argument, so the row travels to them in m_pressed. A click on
        // empty space stores null and opens no menu.
        m_pressed = dynamic_cast<itemIndicators*>(itemAt(position));
        if (!m_pressed || m_menu->actions().isEmpty())
            return;
        legacy::menuRunner()(m_menu, viewport()->mapToGlobal(position));
    } catch (...) {
        reportThrow("listIndicators::customMenuContextRequested");
    }
}

void listIndicators::inMyList()
{
    try {
        if (m_pressed && m_partner) {
            // The call is virtual and the picture const, so on a My list it reaches the override
            // with the size bound, which may refuse the entry.
            m_partner->addInUserList(m_pressed->description(), m_pressed->picture());
            // Marked only when the My list took it.
            m_pressed->setMark(m_partner->isMyIndicator(m_pressed->description()) ? 1 : 0);
            viewport()->update();
        }
        m_pressed = nullptr;
    } catch (...) {
        reportThrow("listIndicators::inMyList");
    }
}

void listIndicators::mousePressEvent(QMouseEvent* event)
{
    try {
        // The base class goes first: it updates the selection and emits itemPressed, so a drag
        // started there is over before the menu is considered.
        QTreeWidget::mousePressEvent(event);
        if (itemAt(event->pos()) && (event->buttons() & Qt::RightButton))
            customMenuContextRequested(event->pos());
    } catch (...) {
        reportThrow("listIndicators::mousePressEvent");
    }
}

void listIndicators::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
}

// The base drawing is not called, so the row's own paint has to supply everything visible,
// selection included.
void listIndicators::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    try {
        if (const auto* item = dynamic_cast<const itemIndicators*>(itemFromIndex(index)))
            item->paint(painter, option);
    } catch (...) {
        reportThrow("listIndicators::drawRow");
    }
}

listUserIndicators::listUserIndicators(QWidget* mainWindow, indicatorsWidget* picker, QWidget* parent,
                                       const char* name, Qt::WindowFlags flags)
    : listIndicators(mainWindow, picker, parent, name, flags)
    , m_fileName(QStringLiteral("/myIndicators.cfg"))
{
    // The base constructor has put its add action here; this list offers removal instead.
    // actions() returns a copy, so removing inside the loop does not disturb it.
    for (QAction* action : m_menu->actions()) {
        m_menu->removeAction(action);
        delete action;
    }
    m_menu->addAction(legacy::text("M0128"), this, &listUserIndicators::fromMyList);
}

// An entry already present counts as having room, so adding it again is a quiet no-op and not a
// logged refusal. Hidden entries use up places too: 96 shown and 3 hidden leave one, 97 and 3
// leave none.
bool listUserIndicators::hasRoomFor(const INDICATOR_DESCRIPTION& description) const
{
    if (m_data.isNameExist(identityOf(description), IND_TYPE_INDICATORS(description.kind), description.provider))
        return true;
    return m_data.count() + int(m_hidden.size()) < legacy::MyListLimit;
}

bool listUserIndicators::refusedAsFull(const INDICATOR_DESCRIPTION& description) const
{
    // The file keeps no more than this, and what it does not keep would be
    // lost without a word at the next start.
    if (hasRoomFor(description))
        return false;
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING,
                           QStringLiteral("My list: it holds %1 entries already; \"%2\" is not added")
                               .arg(legacy::MyListLimit)
                               .arg(identityOf(description)));
    return true;
}

void listUserIndicators::addInUserList(const INDICATOR_DESCRIPTION& description, const QPixmap& picture)
{
    if (!refusedAsFull(description))
        listIndicators::addInUserList(description, picture);
}

// Chosen over the const overload when the caller has a listUserIndicators and a modifiable pixmap,
// as readData does. It is not virtual, so a call through a listIndicators pointer never lands
// here.
void listUserIndicators::addInUserList(const INDICATOR_DESCRIPTION& description, QPixmap& picture)
{
    if (refusedAsFull(description))
        return;
    const int before = m_data.count();
    addSource(description, picture);
    // Only a grown list has a new last row; after a duplicate the last row is some other entry.
    if (m_data.count() > before) {
        if (itemIndicators* last = entry(topLevelItemCount() - 1))
            last->setMark(1);
    }
    viewport()->update();
}

void listUserIndicators::fromMyList()
{
    try {
        if (m_pressed && m_partner) {
            // The element at the pressed entry's own place: two entries may
            // share a display name.
            const int index = indexOfTopLevelItem(m_pressed);
            // Data and row go at the same index to stay aligned. takeTopLevelItem gives up
            // ownership, so the row is deleted here, and the partner is asked to refresh only once
            // the entry is gone from m_data.
            m_data.removeAt(index);
            delete takeTopLevelItem(index);
            m_partner->updateStateAllIndicator();
        }
        m_pressed = nullptr;
        SerializeMyList(0);
    } catch (...) {
        reportThrow("listUserIndicators::fromMyList");
    }
}

QString listUserIndicators::filePath() const
{
    CModule* module = GetModule();
    if (!module)
        return QString();
    // Always the user's settings folder, whatever the host says of users.
    const QString path = GetPathByFolderType(*module, legacy::core(), FX_FOLDER_USER_SETTINGS) + m_fileName;
    // The request field must keep its closing zero, so a path of 254 units is the longest
    // accepted. The empty result makes SerializeMyList do nothing.
    if (path.size() > NameUnits - 1) {
        logLine(QStringLiteral("My list: path too long: ") + path);
        return QString();
    }
    return path;
}

// Mode 1 loads and any other value saves. Both work on a document the core opens and must be told
// to close.
void listUserIndicators::SerializeMyList(int mode)
{
    const QString path = filePath();
    if (path.isEmpty())
        return;
    coreXmlFile request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.path, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
    legacy::send(legacy::core(), CORE_OPEN_XML, reinterpret_cast<intptr_t>(&request), 0);
    if (!request.document)
        return;
    // Not checked for null: filePath returns a path only when there is a module.
    CModule* module = GetModule();
    {
        // The inner block destroys the root node before the document it belongs to is closed.
        CXMLWorkData root(legacy::core(), request.document, "ListUserIndicators", module->SendCallback());
        if (mode == 1)
            readData(&root);
        else
            saveData(&root);
    }
    legacy::send(legacy::core(), CORE_CLOSE_XML, reinterpret_cast<intptr_t>(request.document), 0);
}

// Replaces the whole list. A null node leaves it untouched, but a missing MY_INDICATORS node
// empties it, hidden entries included.
void listUserIndicators::readData(CXMLWorkData* node)
{
    if (!node)
        return;
    std::unique_ptr<CXMLWorkData> list(node->createNode("MY_INDICATORS", 0));
    erase();
    m_hidden.clear();
    if (!list)
        return;
    int read = 0;
    // Counts elements read, including those skipped below. Shown and hidden entries together
    // therefore stay under the limit before each addition, and none is refused as full during a
    // load.
    for (std::unique_ptr<CXMLWorkData> element(list->getFirstNode("Indicator")); element && read < legacy::MyListLimit;
         element.reset(list->getNextNode()), ++read) {
        coreNameInterface query;
        std::memset(&query, 0, sizeof(query));
        element->readHeadNode(query.type, query.owner, query.name);
        void* handle = nullptr;
        query.word = 1;
        query.pointer = &handle;
        legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
        if (!handle)
            continue;
        QString name;
        element->readString("Name", QStringLiteral("No name"), name);
        const int type = element->readInteger("nType", 0);
        bool had = false;
        QPixmap picture = legacy::providerPicture(handle, &had);
        if (!had)
            picture = QPixmap(QStringLiteral(":/zuv.png"));
        INDICATOR_DESCRIPTION d;
        std::memset(&d, 0, sizeof(d));
        d.provider = handle;
        // Title and name both get the saved identity. This description is used as it stands only
        // without a partner; otherwise the one found in the All list replaces it, title and
        // provider included.
        setUnits(d.title, name);
        setUnits(d.name, name);
        d.kind = type;
        if (m_partner) {
            // The file keeps the identity: find the All entry by identity and
            // type, so that one shown under another name comes back too.
            const oneTypeShowData* found = nullptr;
            const listTypeShowData& all = m_partner->data();
            // The first entry with the same type and identity wins; the provider is not compared.
            // The saved name is cut to 254 units because the name field holds no more.
            for (int i = 0; i < all.count() && !found; ++i)
                if (all[i]->description.kind == type && identityOf(all[i]->description) == name.left(NameUnits - 1))
                    found = all[i];
            if (!found) {
                // Under a filter the All list holds only what the filter
                // shows: dropping the rest would erase it from the file at
                // the next keystroke.
                if (!m_filter.isEmpty())
                    m_hidden.push_back({QByteArray(query.type), QByteArray(query.owner), QByteArray(query.name),
                                        name, type});
                continue;
            }
            d = found->description;
            addInUserList(d, picture);
            m_partner->updateStateAllIndicator();
        } else {
            addInUserList(d, picture);
        }
    }
}

void listUserIndicators::saveData(CXMLWorkData* node)
{
    if (!node)
        return;
    std::unique_ptr<CXMLWorkData> list(node->createNode("MY_INDICATORS", 0));
    if (!list)
        return;
    // The node is rewritten from scratch, so whatever is in neither m_data nor m_hidden disappears
    // from the file.
    list->clearNode();
    // The core counts only written parameters as a change: an emptied list
    // would otherwise never reach the file, and deleted entries came back.
    list->writeParameters();
    // Never more than a read takes back.
    int written = 0;
    for (int i = 0; i < m_data.count() && written < legacy::MyListLimit; ++i, ++written) {
        const oneTypeShowData* element = m_data[i];
        std::unique_ptr<CXMLWorkData> out(list->createNode("Indicator", 1));
        if (!out)
            break;
        out->writeHeadNode(element->description.provider);
        out->writeString("Name", identityOf(element->description));
        out->writeInteger("nType", element->description.kind);
        out->writeParameters();
    }
    // Hidden entries follow the shown ones and share their count. Saving A, B, C while B is hidden
    // therefore gives A, C, B in the file.
    for (const HiddenEntry& hidden : m_hidden) {
        if (written++ >= legacy::MyListLimit)
            break;
        std::unique_ptr<CXMLWorkData> out(list->createNode("Indicator", 1));
        if (!out)
            break;
        // The three strings are those readHeadNode delivered on loading, written one by one here
        // because writeHeadNode needs a live provider.
        out->writeString("FInterface", hidden.type.constData());
        out->writeString("FProvider", hidden.owner.constData());
        out->writeString("FName", hidden.name.constData());
        out->writeString("Name", hidden.identity);
        out->writeInteger("nType", hidden.kind);
        out->writeParameters();
    }
}
