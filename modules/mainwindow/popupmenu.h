// The main-menu service: modules hand it top menus, sub-menus and items by
// message. It is never given a menu bar, so it numbers and keeps what it is
// sent and shows nothing.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QString>

#include <memory>

class CVMenuBar;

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

class CPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit CPopupMenu(QWidget* parent = nullptr);
    ~CPopupMenu() override;

    void* createInterface(CModule* module);
    // Nothing attaches a menu bar: the service keeps its records only.
    void SetMenu(QWidget*) {}
    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    const QList<std::shared_ptr<CMenuBeforeInfo>>& pendingMenus() const { return m_menus; }
    const QList<std::shared_ptr<CSubMenuBeforeInfo>>& pendingSubMenus() const { return m_subMenus; }
    const QList<std::shared_ptr<CMenuItemBeforeInfo>>& pendingItems() const { return m_items; }
    int nextId() const { return m_nextId; }
    // For a first id: the pending top menu's id, else the first of the first
    // count pending sub-menus with it, else 0.
    int getParentID(int firstId, unsigned count) const;

private:
    QString getNameMenu(const mm_NameMenu& name) const;
    void createMenu(mm_menu* record);
    void changeMenu(const mm_menu* record);
    void delMenu(const mm_menu* record);
    void addSubMenu(mm_submenu* record);
    void changeSubMenu(const mm_submenu* record);
    void delSubMenu(const mm_submenu* record);
    void addMenuItem(mm_menu_item* record);
    void changeMenuItem(const mm_menu_item* record);
    void delMenuItem(const mm_menu_item* record);
    bool hasChildren(int id) const;

    CVMenuBar* m_menuBar = nullptr;
    QList<std::shared_ptr<CMenuBeforeInfo>> m_menus;
    QList<std::shared_ptr<CSubMenuBeforeInfo>> m_subMenus;
    QList<std::shared_ptr<CMenuItemBeforeInfo>> m_items;
    int m_nextId = 1000;
    void* m_handle = nullptr;
};
