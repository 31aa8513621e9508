/*
 * Carries out menu messages in one of two modes, chosen by whether m_menuBar is set. Without a
 * bar, requests are recorded in m_menus, m_subMenus and m_items under ids from m_nextId. With one,
 * they act at once on real menus, and m_attached keeps an entry per top menu with flat lists of
 * the sub-menus and items below it. ReceiveMessageWrap hands the record to a handler, which picks
 * the mode and, when adding, writes the new id back into the record. A user's choice travels the
 * other way, through pressItem to the item's owner.
 */
#include "modules/mainwindow/popupmenu.h"

#include "modules/mainwindow/vmenubar.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/text/unicodestring.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstring>

namespace {
// Names and texts keep 254 units and the closing zero.
constexpr int kTextUnits = 255;

QString boundedText(const unsigned short* field)
{
    return fromUnicodeField(field, kTextUnits - 1);
}

// Clears the whole field first, so the text is always ended by a zero: with 256 units a text of
// 300 is cut to 255 and the last unit stays zero.
void writeText(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, size_t(units) * sizeof(unsigned short));
    const int n = qMin(text.size(), units - 1);
    std::memcpy(field, text.utf16(), size_t(n) * sizeof(unsigned short));
}

// An id alone is not enough: handle and object must match as well, so a record finds only entries
// stored under the same owner.
template <class Record, class Info> bool sameOwnerAndId(const Record& record, const Info& info)
{
    return info.ownerHandle == record.ownerHandle && info.ownerObject == record.ownerObject && info.id == record.id;
}

template <class List, class Record> int findOwned(const List& list, const Record& record)
{
    for (int i = 0; i < list.size(); ++i)
        if (sameOwnerAndId(record, *list.at(i)))
            return i;
    return -1;
}
} // namespace

void CMenuBeforeInfo::copyTo(mm_menu* record) const
{
    record->ownerHandle = ownerHandle;
    record->ownerObject = ownerObject;
    writeText(record->name.name, 256, name);
    record->name.kind = nameKind;
    record->position = position;
    record->id = id;
}

void CSubMenuBeforeInfo::copyTo(mm_submenu* record) const
{
    record->ownerHandle = ownerHandle;
    record->ownerObject = ownerObject;
    writeText(record->name.name, 256, name);
    record->name.kind = nameKind;
    record->position = position;
    record->id = id;
    record->parentId = parentId;
}

void CMenuItemBeforeInfo::setPicture(const mm_menu_item& record)
{
    if (record.pictureSize && record.picture)
        picture = QByteArray(static_cast<const char*>(record.picture), int(record.pictureSize));
    else
        picture.clear();
}

void CMenuItemBeforeInfo::copyTo(mm_menu_item* record) const
{
    record->ownerHandle = ownerHandle;
    record->ownerObject = ownerObject;
    record->parentId = parentId;
    writeText(record->text, 256, text);
    record->kind = kind;
    record->id = id;
    record->checked = checked;
    record->position = position;
    record->pictureSize = uint32_t(picture.size());
    // The record only borrows the bytes. They stay owned by this entry, so the pointer holds only
    // while the entry lives and its picture is unchanged.
    record->picture = picture.isEmpty() ? nullptr : const_cast<char*>(picture.constData());
}

CMenuItemInfo::CMenuItemInfo()
{
    std::memset(&record, 0, sizeof(record));
}

// Copies the bytes and points the held record at that copy, so nothing depends on the sender's
// buffer after the call. Size and pointer are taken from the copy and become zero and null
// together.
void CMenuItemInfo::setPicture(const mm_menu_item& from)
{
    if (from.pictureSize && from.picture)
        picture = QByteArray(static_cast<const char*>(from.picture), int(from.pictureSize));
    else
        picture.clear();
    record.pictureSize = uint32_t(picture.size());
    record.picture = picture.isEmpty() ? nullptr : picture.data();
}

CMainMenuInfo::CMainMenuInfo(const QString& name_, void* ownerObject_, int id_)
    : ownerObject(ownerObject_), name(name_), id(id_)
{
}

CPopupMenu::CPopupMenu(QWidget* parent) : CVMenu(parent)
{
}

CPopupMenu::~CPopupMenu()
{
    for (const auto& top : m_attached)
        delete top->menu.data();
}

// Gives an empty icon when there are no bytes or they do not decode as PNG, so callers can use the
// result without a check.
QIcon CPopupMenu::getImage(uint32_t size, const void* bytes)
{
    if (!size || !bytes)
        return QIcon();
    QImage image;
    if (!image.loadFromData(static_cast<const uchar*>(bytes), int(size), "PNG"))
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

// Null when there is no bar, the id is unknown, or the action found has no CVMenu below it.
// Callers use that to drop requests with an unusable parent.
CVMenu* CPopupMenu::menuOfId(int id) const
{
    QAction* action = m_menuBar ? m_menuBar->findActionForId(id) : nullptr;
    return action ? dynamic_cast<CVMenu*>(action->menu()) : nullptr;
}

// Finds the top menu for an id at any depth, because each sub-menu is filed in the flat list of
// its top menu. With top 5, sub-menu 8 under 5 and sub-menu 9 under 8, adding 9 looks up 8, finds
// top 5 and files 9 there, so a later search for 9 also gives 5. The pointer is valid only until
// that entry leaves m_attached.
CMainMenuInfo* CPopupMenu::topHolding(int id) const
{
    for (const auto& top : m_attached) {
        if (top->id == id)
            return top.get();
        for (const auto& sub : top->subMenus)
            if (sub->record.id == id)
                return top.get();
    }
    return nullptr;
}

void* CPopupMenu::createInterface(CModule* module)
{
    m_handle =
        module ? module->RegisterInterface(iface::MainMenu, iface::OwnerTolmar, iface::MainMenuObject, this) : nullptr;
    return m_handle;
}

// Kind 0 means the name is a translation key; with another kind, or without a module, the text is
// used as sent.
QString CPopupMenu::getNameMenu(const mm_NameMenu& name) const
{
    const QString text = boundedText(name.name);
    if (name.kind == 0 && GetModule())
        return GetModule()->tr(text.toLocal8Bit().constData());
    return text;
}

// The record type follows from the message number alone, so sender and switch must agree on it.
// The return value is 0 in every case; results such as a new id come back inside the record.
// Exceptions are caught here so that they do not reach the sending module.
int CPopupMenu::ReceiveMessageWrap(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    if (!wparam)
        return 0;
    try {
        switch (message) {
        case MM_CREATE_MENU:
            createMenu(reinterpret_cast<mm_menu*>(wparam));
            break;
        case MM_CHANGE_MENU:
            changeMenu(reinterpret_cast<const mm_menu*>(wparam));
            break;
        case MM_DEL_MENU:
            delMenu(reinterpret_cast<const mm_menu*>(wparam));
            break;
        case MM_ADD_SUBMENU:
            addSubMenu(reinterpret_cast<mm_submenu*>(wparam));
            break;
        case MM_CHANGE_SUBMENU:
            changeSubMenu(reinterpret_cast<const mm_submenu*>(wparam));
            break;
        case MM_DEL_SUBMENU:
            delSubMenu(reinterpret_cast<const mm_submenu*>(wparam));
            break;
        case MM_ADD_MENU_ITEM:
            addMenuItem(reinterpret_cast<mm_menu_item*>(wparam));
            break;
        case MM_CHANGE_MENU_ITEM:
            changeMenuItem(reinterpret_cast<mm_menu_item*>(wparam));
            break;
        case MM_DEL_MENU_ITEM:
            delMenuItem(reinterpret_cast<const mm_menu_item*>(wparam));
            break;
        // Without a menu bar there is nothing to look a name up in: the
        // record stays as sent.
        case MM_GET_MENU_ID:
            getMenuID(reinterpret_cast<mm_menu*>(wparam));
            break;
        case MM_GET_SUBMENU_ID:
            getSubMenuID(reinterpret_cast<mm_submenu*>(wparam));
            break;
        default:
            break;
        }
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CPopupMenu");
    }
    return 0;
}

void CPopupMenu::createMenu(mm_menu* record)
{
    if (m_menuBar) {
        createAttachedMenu(record);
        return;
    }
    auto info = std::make_shared<CMenuBeforeInfo>();
    info->ownerHandle = record->ownerHandle;
    info->ownerObject = record->ownerObject;
    info->position = record->position;
    info->name = getNameMenu(record->name);
    info->nameKind = record->name.kind;
    // Menus, sub-menus and items draw on the same counter, so a pending parentId names one entry
    // without doubt: if a menu gets 7, the next entry of whatever kind gets 8. firstId keeps this
    // number as the key getParentID searches by.
    info->id = info->firstId = m_nextId;
    m_menus.append(info);
    record->id = m_nextId++;
}

// With a bar, only the name and its kind are taken over, and title and action text are set
// together. While pending, the position is updated too; the id stays as handed out.
void CPopupMenu::changeMenu(const mm_menu* record)
{
    if (m_menuBar) {
        for (const auto& top : m_attached)
            if (top->ownerHandle == record->ownerHandle && top->ownerObject == record->ownerObject &&
                top->id == record->id) {
                top->name = getNameMenu(record->name);
                top->nameKind = record->name.kind;
                if (top->menu) {
                    top->menu->setTitle(top->name);
                    top->menu->menuAction()->setText(top->name);
                }
                return;
            }
        return;
    }
    const int index = findOwned(m_menus, *record);
    if (index < 0)
        return;
    CMenuBeforeInfo& info = *m_menus.at(index);
    info.position = record->position;
    info.name = boundedText(record->name.name);
    info.nameKind = record->name.kind;
}

// Looks only at the pending lists. The delete handlers use it to refuse removing a parent that
// recorded entries still refer to.
bool CPopupMenu::hasChildren(int id) const
{
    for (const auto& sub : m_subMenus)
        if (sub->parentId == id)
            return true;
    for (const auto& item : m_items)
        if (item->parentId == id)
            return true;
    return false;
}

// With a bar, the menu goes together with all that is filed below it; while pending, a menu with
// children is kept and the request is dropped.
void CPopupMenu::delMenu(const mm_menu* record)
{
    if (m_menuBar) {
        for (int i = 0; i < m_attached.size(); ++i) {
            const auto& top = m_attached.at(i);
            if (top->ownerHandle != record->ownerHandle || top->ownerObject != record->ownerObject ||
                top->id != record->id)
                continue;
            // Later: the choice of one of its items may be what deletes it.
            if (CVMenu* menu = top->menu.data()) {
                // Taking the action off the bar hides the menu at once, while the object itself
                // lives until the event loop deletes it.
                m_menuBar->removeAction(menu->menuAction());
                menu->deleteLater();
            }
            m_attached.removeAt(i);
            --m_attachedMenuCount;
            return;
        }
        return;
    }
    const int index = findOwned(m_menus, *record);
    if (index < 0 || hasChildren(m_menus.at(index)->id))
        return;
    m_menus.removeAt(index);
}

void CPopupMenu::addSubMenu(mm_submenu* record)
{
    if (m_menuBar) {
        addAttachedSubMenu(record);
        return;
    }
    auto info = std::make_shared<CSubMenuBeforeInfo>();
    info->ownerHandle = record->ownerHandle;
    info->ownerObject = record->ownerObject;
    info->position = record->position;
    info->parentId = record->parentId;
    info->name = boundedText(record->name.name);
    info->nameKind = record->name.kind;
    info->id = info->firstId = m_nextId;
    m_subMenus.append(info);
    record->id = m_nextId++;
}

void CPopupMenu::changeSubMenu(const mm_submenu* record)
{
    if (m_menuBar) {
        for (const auto& top : m_attached)
            for (const auto& sub : top->subMenus)
                if (sub->record.id == record->id) {
                    // The held name stays as sent, with its kind; getNameMenu translates it again
                    // whenever the text is shown or compared.
                    sub->record.name = record->name;
                    if (QAction* action = m_menuBar->findActionForId(record->id)) {
                        action->setText(getNameMenu(sub->record.name));
                        if (action->menu())
                            action->menu()->setTitle(action->text());
                    }
                    return;
                }
        return;
    }
    const int index = findOwned(m_subMenus, *record);
    if (index < 0)
        return;
    CSubMenuBeforeInfo& info = *m_subMenus.at(index);
    info.parentId = record->parentId;
    info.position = record->position;
    info.name = boundedText(record->name.name);
    info.nameKind = record->name.kind;
}

void CPopupMenu::delSubMenu(const mm_submenu* record)
{
    if (m_menuBar) {
        delAttachedSubMenu(record);
        return;
    }
    const int index = findOwned(m_subMenus, *record);
    if (index < 0 || hasChildren(m_subMenus.at(index)->id))
        return;
    m_subMenus.removeAt(index);
}

void CPopupMenu::addMenuItem(mm_menu_item* record)
{
    if (m_menuBar) {
        addAttachedItem(record);
        return;
    }
    auto info = std::make_shared<CMenuItemBeforeInfo>();
    info->ownerHandle = record->ownerHandle;
    info->ownerObject = record->ownerObject;
    info->parentId = record->parentId;
    info->position = record->position;
    info->kind = record->kind;
    info->checked = record->checked;
    info->text = boundedText(record->text);
    info->setPicture(*record);
    info->id = info->firstId = m_nextId;
    m_items.append(info);
    record->id = m_nextId++;
}

void CPopupMenu::changeMenuItem(mm_menu_item* record)
{
    if (m_menuBar) {
        changeAttachedItem(record);
        return;
    }
    const int index = findOwned(m_items, *record);
    if (index < 0)
        return;
    CMenuItemBeforeInfo& info = *m_items.at(index);
    info.parentId = record->parentId;
    info.position = record->position;
    info.text = boundedText(record->text);
    info.kind = record->kind;
    info.checked = record->checked;
    info.setPicture(*record);
}

void CPopupMenu::delMenuItem(const mm_menu_item* record)
{
    if (m_menuBar) {
        delAttachedItem(record);
        return;
    }
    const int index = findOwned(m_items, *record);
    if (index >= 0)
        m_items.removeAt(index);
}

// Turns the id an entry was first given into the one it has now. Menus are searched first, then
// only the first count sub-menus: with count 2, entries 0 and 1. Zero means that nothing matched.
int CPopupMenu::getParentID(int firstId, unsigned count) const
{
    for (const auto& menu : m_menus)
        if (menu->firstId == firstId)
            return menu->id;
    for (int i = 0; i < m_subMenus.size() && unsigned(i) < count; ++i)
        if (m_subMenus.at(i)->firstId == firstId)
            return m_subMenus.at(i)->id;
    return 0;
}

// ---- attached mode --------------------------------------------------------------------------

void CPopupMenu::createAttachedMenu(mm_menu* record)
{
    auto* menu = new CVMenu(m_menuParent);
    const QString name = getNameMenu(record->name);
    menu->setTitle(name);
    // With m_keepIds the id in the record is passed on; otherwise -1 is passed. In both cases the
    // id that insertAny returns is the one written back and stored, so the sender must use it from
    // then on.
    const int id =
        m_menuBar->insertAny(nullptr, &name, nullptr, nullptr, nullptr, menu, m_keepIds ? record->id : -1,
                             record->position);
    record->id = id;
    auto info = std::make_shared<CMainMenuInfo>(name, record->ownerObject, id);
    info->ownerHandle = record->ownerHandle;
    info->nameKind = record->name.kind;
    info->position = record->position;
    info->menu = menu;
    m_attached.append(info);
    // A top menu also reports the actions of the sub-menus below it.
    connect(menu, &QMenu::triggered, this, &CPopupMenu::pressItem);
    ++m_attachedMenuCount;
    m_lastMenu = menu;
}

void CPopupMenu::addAttachedSubMenu(mm_submenu* record)
{
    CVMenu* parent = menuOfId(record->parentId);
    if (!parent)
        return;
    // No signal is connected here: the top menu already reports choices made below it, and a
    // second connection would send each press twice.
    auto* menu = new CVMenu(parent);
    const QString name = getNameMenu(record->name);
    menu->setTitle(name);
    const int id = parent->insertAny(nullptr, &name, nullptr, nullptr, nullptr, menu, m_keepIds ? record->id : -1,
                                     record->position);
    // The id has to be written before the record is copied below, because topHolding and later
    // changes find the sub-menu by the id in that copy.
    record->id = id;
    if (CMainMenuInfo* top = topHolding(record->parentId)) {
        auto info = std::make_shared<CSubMenuInfo>();
        info->record = *record;
        top->subMenus.append(info);
        ++top->subMenuCount;
    }
    ++m_attachedSubMenuCount;
    m_lastMenu = menu;
}

void CPopupMenu::addAttachedItem(mm_menu_item* record)
{
    CVMenu* parent = menuOfId(record->parentId);
    if (!parent)
        return;
    auto info = std::make_shared<CMenuItemInfo>();
    if (record->kind == 2) {
        // The separator's action is found by comparing the parent's actions before and after the
        // insertion, and is kept so that delAttachedItem can remove it.
        const QList<QAction*> before = parent->actions();
        record->id = parent->insertSeparator(record->position);
        for (QAction* action : parent->actions())
            if (!before.contains(action))
                info->action = action;
    } else {
        const QIcon icon = getImage(record->pictureSize, record->picture);
        const QString text = boundedText(record->text);
        record->id = parent->insertAny(&icon, &text, nullptr, nullptr, nullptr, nullptr, m_keepIds ? record->id : -1,
                                       record->position);
        info->action = parent->findActionForId(record->id);
        if (record->kind == 1 && info->action) {
            info->action->setCheckable(true);
            info->action->setChecked(record->checked == 1);
        }
    }
    // The fields are copied one by one, so the held record does not take over the picture pointer,
    // which belongs to the sender. The constructor zeroed the rest, which leaves a separator
    // without text and an item that is not checkable unchecked.
    info->record.ownerHandle = record->ownerHandle;
    info->record.ownerObject = record->ownerObject;
    info->record.parentId = record->parentId;
    if (record->kind != 2)
        eStrCpyUni(info->record.text, kTextUnits, record->text);
    info->record.kind = record->kind;
    info->record.id = record->id;
    info->record.position = record->position;
    if (record->kind == 1)
        info->record.checked = record->checked;
    // An item in a deep sub-menu is still filed with its top menu; parentId records where it
    // really hangs.
    if (CMainMenuInfo* top = topHolding(record->parentId)) {
        top->items.append(info);
        ++top->itemCount;
    }
}

void CPopupMenu::changeAttachedItem(mm_menu_item* record)
{
    CMainMenuInfo* top = topHolding(record->parentId);
    if (!top)
        return;
    for (const auto& item : top->items) {
        if (item->record.id != record->id || item->record.ownerObject != record->ownerObject)
            continue;
        // A separator is no action with a text: it is made anew.
        if (record->kind == 2 || item->record.kind == 2) {
            // Deleting and adding change the list this loop walks and end the life of the item
            // reference, so the method must return straight away. The item may come back under a
            // new id, which addAttachedItem writes into the record.
            delAttachedItem(record);
            addAttachedItem(record);
            return;
        }
        eStrCpyUni(item->record.text, kTextUnits, record->text);
        item->setPicture(*record);
        if (item->action) {
            item->action->setIcon(getImage(item->record.pictureSize, item->record.picture));
            item->action->setText(boundedText(item->record.text));
        }
        return;
    }
}

void CPopupMenu::delAttachedSubMenu(const mm_submenu* record)
{
    // As while pending: a sub-menu goes only when nothing is below it.
    for (const auto& top : m_attached) {
        for (int i = 0; i < top->subMenus.size(); ++i) {
            const mm_submenu& held = top->subMenus.at(i)->record;
            if (held.id != record->id || held.ownerHandle != record->ownerHandle ||
                held.ownerObject != record->ownerObject)
                continue;
            // Children are found by their parentId, in sub-menus and items alike; a single one is
            // enough to drop the request without a change.
            for (const auto& other : m_attached) {
                for (const auto& sub : other->subMenus)
                    if (sub->record.parentId == record->id)
                        return;
                for (const auto& item : other->items)
                    if (item->record.parentId == record->id)
                        return;
            }
            if (QAction* action = m_menuBar->findActionForId(record->id)) {
                QMenu* menu = action->menu();
                // The parent menu is reached through the sub-menu's parent widget, which
                // addAttachedSubMenu set when it created the sub-menu.
                if (auto* parent = qobject_cast<QMenu*>(menu ? menu->parentWidget() : nullptr))
                    parent->removeAction(action);
                if (menu)
                    menu->deleteLater();
            }
            top->subMenus.removeAt(i);
            --top->subMenuCount;
            --m_attachedSubMenuCount;
            return;
        }
    }
}

void CPopupMenu::delAttachedItem(const mm_menu_item* record)
{
    CMainMenuInfo* top = topHolding(record->parentId);
    if (!top)
        return;
    for (int i = 0; i < top->items.size(); ++i) {
        const auto& item = top->items.at(i);
        // Id, parent and both owner fields must match. An item is therefore not found under a
        // parent other than the one it was added with.
        if (item->record.id != record->id || item->record.parentId != record->parentId ||
            item->record.ownerHandle != record->ownerHandle || item->record.ownerObject != record->ownerObject)
            continue;
        if (QAction* action = item->action.data()) {
            // Qt returns this list by value, so removing the action from its widgets does not
            // disturb the loop.
            for (QWidget* holder : action->associatedWidgets())
                holder->removeAction(action);
            // Later: its own choice may be what deletes it.
            action->deleteLater();
        }
        top->items.removeAt(i);
        --top->itemCount;
        return;
    }
}

// Compares translated names, so a key of kind 0 finds the menu it was created from. If several
// menus share the name the last one wins; without a match the record's id is left alone.
void CPopupMenu::getMenuID(mm_menu* record) const
{
    if (!m_menuBar)
        return;
    const QString name = getNameMenu(record->name);
    for (const auto& top : m_attached)
        if (top->name == name)
            record->id = top->id;
}

// The name asked for is taken as sent and compared with the translated names of the sub-menus, so
// it has to be the text as shown. The last match wins here too.
void CPopupMenu::getSubMenuID(mm_submenu* record) const
{
    if (!m_menuBar)
        return;
    const QString name = boundedText(record->name.name);
    for (const auto& top : m_attached)
        for (const auto& sub : top->subMenus)
            if (getNameMenu(sub->record.name) == name)
                record->id = sub->record.id;
}

void CPopupMenu::pressItem(QAction* action)
{
    try {
        // Only actions that carry an id as data can be looked up; no data, or -1, ends the search
        // here.
        if (!action || action->data().isNull() || action->data().toInt() == -1)
            return;
        const int id = action->data().toInt();
        // Holds a share of the entry, not a reference into the list: the owner may delete this
        // item while it handles the message, and the record passed to it must outlive that.
        std::shared_ptr<CMenuItemInfo> chosen;
        for (const auto& top : m_attached) {
            if (top->menu && action == top->menu->menuAction())
                return;
            for (const auto& item : top->items)
                if (item->record.id == id && (!item->action || item->action == action)) {
                    chosen = item;
                    break;
                }
            if (chosen)
                break;
        }
        // Without an owner handle there is nobody to tell, and separators are not reported.
        if (!chosen || !chosen->record.ownerHandle || chosen->record.parentId == -1 || chosen->record.kind == 2)
            return;
        // Qt has already moved the check mark of a checkable action: the
        // held state follows what the user now sees.
        if (chosen->record.kind == 1)
            chosen->record.checked = action->isChecked() ? 1 : 0;
        CModule* module = GetModule();
        if (module && module->SendCallback())
            module->SendCallback()(chosen->record.ownerHandle, MM_PRESS_MENU_ITEM,
                                   reinterpret_cast<FX_WPARAM>(&chosen->record), 0);
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CPopupMenu::pressItem");
    }
}
