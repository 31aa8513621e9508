#include "modules/mainwindow/popupmenu.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/text/unicodestring.h"

#include <cstring>

namespace {
// Names and texts keep 254 units and the closing zero.
constexpr int kTextUnits = 255;

QString boundedText(const unsigned short* field)
{
    return fromUnicodeField(field, kTextUnits - 1);
}

void writeText(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, size_t(units) * sizeof(unsigned short));
    const int n = qMin(text.size(), units - 1);
    std::memcpy(field, text.utf16(), size_t(n) * sizeof(unsigned short));
}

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
    record->picture = picture.isEmpty() ? nullptr : const_cast<char*>(picture.constData());
}

CPopupMenu::CPopupMenu(QWidget* parent) : QMenu(parent)
{
}

CPopupMenu::~CPopupMenu() = default;

void* CPopupMenu::createInterface(CModule* module)
{
    m_handle =
        module ? module->RegisterInterface(iface::MainMenu, iface::OwnerTolmar, iface::MainMenuObject, this) : nullptr;
    return m_handle;
}

QString CPopupMenu::getNameMenu(const mm_NameMenu& name) const
{
    const QString text = boundedText(name.name);
    if (name.kind == 0 && GetModule())
        return GetModule()->tr(text.toLocal8Bit().constData());
    return text;
}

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
            changeMenuItem(reinterpret_cast<const mm_menu_item*>(wparam));
            break;
        case MM_DEL_MENU_ITEM:
            delMenuItem(reinterpret_cast<const mm_menu_item*>(wparam));
            break;
        // Without a menu bar there is nothing to look a name up in: the
        // record stays as sent.
        case MM_GET_MENU_ID:
        case MM_GET_SUBMENU_ID:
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
    auto info = std::make_shared<CMenuBeforeInfo>();
    info->ownerHandle = record->ownerHandle;
    info->ownerObject = record->ownerObject;
    info->position = record->position;
    info->name = getNameMenu(record->name);
    info->nameKind = record->name.kind;
    info->id = info->firstId = m_nextId;
    m_menus.append(info);
    record->id = m_nextId++;
}

void CPopupMenu::changeMenu(const mm_menu* record)
{
    const int index = findOwned(m_menus, *record);
    if (index < 0)
        return;
    CMenuBeforeInfo& info = *m_menus.at(index);
    info.position = record->position;
    info.name = boundedText(record->name.name);
    info.nameKind = record->name.kind;
}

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

void CPopupMenu::delMenu(const mm_menu* record)
{
    const int index = findOwned(m_menus, *record);
    if (index < 0 || hasChildren(m_menus.at(index)->id))
        return;
    m_menus.removeAt(index);
}

void CPopupMenu::addSubMenu(mm_submenu* record)
{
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
    const int index = findOwned(m_subMenus, *record);
    if (index < 0 || hasChildren(m_subMenus.at(index)->id))
        return;
    m_subMenus.removeAt(index);
}

void CPopupMenu::addMenuItem(mm_menu_item* record)
{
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

void CPopupMenu::changeMenuItem(const mm_menu_item* record)
{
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
    const int index = findOwned(m_items, *record);
    if (index >= 0)
        m_items.removeAt(index);
}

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
