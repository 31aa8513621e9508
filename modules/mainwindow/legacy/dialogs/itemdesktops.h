// An entry of a list of workspaces: the name with a star that marks its
// state, painted by the list's delegate.
#pragma once

#include <QListWidgetItem>
#include <QStyledItemDelegate>
#include <QString>

class QPainter;

enum stateItemDesktop : int32_t { DESKTOP_PLAIN = 0, DESKTOP_MARKED = 1, DESKTOP_OTHER = 2 };

class itemDesktops : public QListWidgetItem
{
public:
    itemDesktops(QString& name, stateItemDesktop state, QListWidget* list);

    virtual void paint(QPainter* painter);
    virtual int width(const QListWidget*) const { return 100; }
    virtual int height(const QListWidget*) const { return 24; }

    const QString& name() const { return m_name; }
    stateItemDesktop state() const { return m_state; }
    static QString starPicture(stateItemDesktop state);

private:
    QString m_name;
    stateItemDesktop m_state;
};

// Lets the list's entries paint themselves.
class CDesktopItemDelegate : public QStyledItemDelegate
{
public:
    explicit CDesktopItemDelegate(QListWidget* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QListWidget* m_list;
};
