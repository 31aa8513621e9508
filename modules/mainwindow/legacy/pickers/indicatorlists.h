// The All and My lists of the indicator picker and their entries: pressing
// drags or (twice quickly) inserts an entry; the My list lives in a small
// XML file of its own.
#pragma once

#include "modules/mainwindow/legacy/pickers/listtypeshowdata.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <vector>

class CXMLWorkData;
class QMenu;
class indicatorsWidget;

class itemIndicators : public QTreeWidgetItem
{
public:
    itemIndicators(indicatorsWidget* picker, const oneTypeShowData* data, QTreeWidget* tree);

    QString text() const { return m_name; }
    void getDesription(INDICATOR_DESCRIPTION& out) const { out = m_description; }
    const INDICATOR_DESCRIPTION& description() const { return m_description; }
    const QPixmap& picture() const { return m_picture; }
    int mark() const { return m_mark; }
    void setMark(int mark) { m_mark = mark; }

    void insertIndicator() const;
    void startDrag() const;

    virtual int width(const QTreeWidget*) const { return 200; }
    virtual int height(const QTreeWidget*) const { return 24; }
    virtual void paint(QPainter* painter, const QStyleOptionViewItem& option) const;

private:
    QPixmap m_picture;
    QString m_name;
    INDICATOR_DESCRIPTION m_description;
    int m_mark = 0;
    indicatorsWidget* m_picker;
};

class listIndicators : public QTreeWidget
{
    Q_OBJECT

public:
    listIndicators(QWidget* mainWindow, indicatorsWidget* picker, QWidget* parent = nullptr,
                   const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    virtual bool isMyIndicator(const INDICATOR_DESCRIPTION& description) const;
    virtual void addInUserList(const INDICATOR_DESCRIPTION& description, const QPixmap& picture);

    void addSource(const INDICATOR_DESCRIPTION& description, const QPixmap& picture);
    void updateStateAllIndicator();
    void addIndicator();
    void createList(int index);
    void Serialize(CXMLWorkData*, int) {}

    void setPartner(listIndicators* partner) { m_partner = partner; }
    listIndicators* partner() const { return m_partner; }
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    QMenu* menu() const { return m_menu; }
    listTypeShowData& data() { return m_data; }
    const listTypeShowData& data() const { return m_data; }
    itemIndicators* entry(int i) const;
    itemIndicators* pressed() const { return m_pressed; }

public slots:
    void pressedItem(QTreeWidgetItem* item, int column = 0);
    void doubleClickedItem(QTreeWidgetItem* item, int column = 0);
    void customMenuContextRequested(const QPoint& position);
    void erase();
    void inMyList();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QMenu* m_menu;
    listTypeShowData m_data;
    listIndicators* m_partner = nullptr;
    QWidget* m_mainWindow;
    indicatorsWidget* m_picker;
    itemIndicators* m_pressed = nullptr;
};

class listUserIndicators : public listIndicators
{
    Q_OBJECT

public:
    listUserIndicators(QWidget* mainWindow, indicatorsWidget* picker, QWidget* parent = nullptr,
                       const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Adds as addSource does and marks the entry; nothing once the list
    // holds legacy::MyListLimit entries (those a filter hides included).
    void addInUserList(const INDICATOR_DESCRIPTION& description, QPixmap& picture);
    // The menu of the All list adds here: the same bound.
    void addInUserList(const INDICATOR_DESCRIPTION& description, const QPixmap& picture) override;
    // Whether the description may still be added (it is there already or
    // the list has room).
    bool hasRoomFor(const INDICATOR_DESCRIPTION& description) const;

private:
    // Logs the refusal when there is no room.
    bool refusedAsFull(const INDICATOR_DESCRIPTION& description) const;

public:

    void SerializeMyList(int mode);
    void readData(CXMLWorkData* node);
    void saveData(CXMLWorkData* node);
    // The filter the All list was filled with: saved entries it hides are
    // kept for the file, not dropped.
    void setFilter(const QString& filter) { m_filter = filter; }
    int hiddenCount() const { return int(m_hidden.size()); }
    void setFileName(const QString& name) { m_fileName = name; }
    const QString& fileName() const { return m_fileName; }
    // Where the file lies; empty when its path does not fit the open request.
    QString filePath() const;

public slots:
    void fromMyList();

private:
    // A saved entry the current filter keeps out of the All list.
    struct HiddenEntry
    {
        QByteArray type;
        QByteArray owner;
        QByteArray name;
        QString identity;
        int kind;
    };

    QString m_fileName;
    QString m_filter;
    std::vector<HiddenEntry> m_hidden;
};

namespace legacy {
// At most this many entries a My list holds, writes and reads back.
constexpr int MyListLimit = 100;
// The picture a provider sends with 6506; a null pixmap when it has none or
// when the size it reports is not within the buffer.
QPixmap providerPicture(void* provider, bool* had = nullptr);
} // namespace legacy
