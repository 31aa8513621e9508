// The main-menu service: modules hand it top menus, sub-menus and items by
// message. The running terminal gives it no menu bar, so it numbers and keeps
// what it is sent and shows nothing (pending mode). Given a menu bar, it
// builds the menus there and reports a chosen item to its owner (attached
// mode).
#pragma once

#include "modkit/gui/vmenu.h"
#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class CVMenuBar;
class QAction;
class QIcon;

// One pending top menu.
class CMenuBeforeInfo
{
public:
    int id = 0;
    int firstId = 0;
    void* ownerHandle = nullptr;
    void* ownerObject = nullptr;
    QString name;
    int nameKind = 0;
    int position = -1;

    void copyTo(mm_menu* record) const;
};

// One pending sub-menu.
class CSubMenuBeforeInfo
{
public:
    int id = 0;
    int firstId = 0;
    void* ownerHandle = nullptr;
    void* ownerObject = nullptr;
    QString name;
    int nameKind = 0;
    int position = -1;
    int parentId = 0;

    void copyTo(mm_submenu* record) const;
};

// One pending item with its own copy of the picture bytes.
class CMenuItemBeforeInfo
{
public:
    void* ownerHandle = nullptr;
    void* ownerObject = nullptr;
    int parentId = 0;
    QString text;
    int kind = 0;
    int id = 0;
    unsigned char checked = 0;
    int firstId = 0;
    int position = -1;
    QByteArray picture;

    void setPicture(const mm_menu_item& record);
    void copyTo(mm_menu_item* record) const;
};

// Attached mode: one sub-menu as its message gave it (with its id).
class CSubMenuInfo
{
public:
    mm_submenu record;
};

// Attached mode: one item, with its own copy of the picture bytes, and the
// action that shows it.
class CMenuItemInfo
{
public:
    CMenuItemInfo();
    mm_menu_item record; // the picture words describe picture
    QByteArray picture;
    QPointer<QAction> action;

    void setPicture(const mm_menu_item& from);
};

// Attached mode: one top menu and everything below it at any depth.
class CMainMenuInfo
{
public:
    CMainMenuInfo() = default;
    CMainMenuInfo(const QString& name, void* ownerObject, int id);

    void* ownerHandle = nullptr;
    void* ownerObject = nullptr;
    QString name; // as shown
    int nameKind = 0;
    int position = -1;
    int id = 0;
    int itemCount = 0;
    int subMenuCount = 0;
    QList<std::shared_ptr<CSubMenuInfo>> subMenus;
    QList<std::shared_ptr<CMenuItemInfo>> items;
    QPointer<CVMenu> menu; // owned by the service
};

class CPopupMenu : public CVMenu
{
    Q_OBJECT

public:
    explicit CPopupMenu(QWidget* parent = nullptr);
    ~CPopupMenu() override;

    void* createInterface(CModule* module);
    // The running window attaches no menu bar: the service keeps its
    // records only.
    void SetMenu(QWidget*) {}
    // The menu bar the service builds its menus on (attached mode); what was
    // recorded before stays pending.
    void setMenuBar(CVMenuBar* bar) { m_menuBar = bar; }
    CVMenuBar* menuBar() const { return m_menuBar; }
    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    const QList<std::shared_ptr<CMainMenuInfo>>& attachedMenus() const { return m_attached; }
    int attachedMenuCount() const { return m_attachedMenuCount; }
    int attachedSubMenuCount() const { return m_attachedSubMenuCount; }

    const QList<std::shared_ptr<CMenuBeforeInfo>>& pendingMenus() const { return m_menus; }
    const QList<std::shared_ptr<CSubMenuBeforeInfo>>& pendingSubMenus() const { return m_subMenus; }
    const QList<std::shared_ptr<CMenuItemBeforeInfo>>& pendingItems() const { return m_items; }
    int nextId() const { return m_nextId; }
    // For a first id: the pending top menu's id, else the first of the first
    // count pending sub-menus with it, else 0.
    int getParentID(int firstId, unsigned count) const;

public slots:
    // A chosen action of one of the service's menus: its item's owner hears
    // of it (5511).
    void pressItem(QAction* action);

private:
    QString getNameMenu(const mm_NameMenu& name) const;
    static QIcon getImage(uint32_t size, const void* bytes);
    void createMenu(mm_menu* record);
    void changeMenu(const mm_menu* record);
    void delMenu(const mm_menu* record);
    void getMenuID(mm_menu* record) const;
    void addSubMenu(mm_submenu* record);
    void changeSubMenu(const mm_submenu* record);
    void delSubMenu(const mm_submenu* record);
    void getSubMenuID(mm_submenu* record) const;
    void addMenuItem(mm_menu_item* record);
    void changeMenuItem(mm_menu_item* record);
    void delMenuItem(const mm_menu_item* record);
    bool hasChildren(int id) const;

    // Attached mode.
    void createAttachedMenu(mm_menu* record);
    void addAttachedSubMenu(mm_submenu* record);
    void addAttachedItem(mm_menu_item* record);
    void changeAttachedItem(mm_menu_item* record);
    void delAttachedSubMenu(const mm_submenu* record);
    void delAttachedItem(const mm_menu_item* record);
    CVMenu* menuOfId(int id) const;
    // The top menu whose id is id or that holds a sub-menu with it.
    CMainMenuInfo* topHolding(int id) const;

    CVMenu* m_lastMenu = nullptr;
    CVMenuBar* m_menuBar = nullptr;
    QWidget* m_menuParent = nullptr;
    QList<std::shared_ptr<CMainMenuInfo>> m_attached;
    int m_attachedMenuCount = 0;
    int m_attachedSubMenuCount = 0;
    bool m_keepIds = false;
    QList<std::shared_ptr<CMenuBeforeInfo>> m_menus;
    QList<std::shared_ptr<CSubMenuBeforeInfo>> m_subMenus;
    QList<std::shared_ptr<CMenuItemBeforeInfo>> m_items;
    int m_nextId = 1000;
    void* m_handle = nullptr;
};
