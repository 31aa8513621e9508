// What the two delete-by-type dialogs share: the tree of the window's places
// (the window, its areas and their layers, each layer with a summary of what
// it holds) and a check list of types led by "All". The dialog only collects
// the user's choice; the window deletes after acceptance.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <utility>
#include <vector>

class CVGraphLayer;
class CVGraphModule;
class CVGraphWidget;
class QEvent;
class QTreeWidget;

class CFilterDialog : public QDialog
{
    Q_OBJECT

public:
    // Kinds of the tree's nodes.
    enum NodeKind { WindowNode = 1, AreaNode = 2, LayerNode = 3 };

    // A node of the place tree.
    class ListViewItem : public QTreeWidgetItem
    {
    public:
        ListViewItem(int kind, void* object) : kind(kind), object(object) {}
        ~ListViewItem() override = default;
        int kind;
        void* object;
    };
    // A row of the type list: the key names the type, the row shows its text.
    class CheckListItem : public QTreeWidgetItem
    {
    public:
        explicit CheckListItem(const QString& key) : key(key) {}
        ~CheckListItem() override = default;
        QString key;
    };

    ~CFilterDialog() override;

    // Filled by OnOK: the selected places in tree order, and the keys of the
    // ticked types ("All" left out) in row order.
    std::vector<std::pair<int, void*>> m_vSelected;
    QStringList m_vTypes;

    // Builds the layout and fills both lists from the window; once.
    void Create(void* window);

    QTreeWidget* objectTree() const { return m_pObjectTree; }
    QTreeWidget* typeList() const { return m_pTypeList; }

public slots:
    void OnOK();
    void OnCheckItem(QTreeWidgetItem* item, int column);

protected:
    explicit CFilterDialog(QWidget* parent);
    // The opener's event with the window makes the dialog build itself.
    void customEvent(QEvent* event) override;

    QString text(const char* key) const;
    CVGraphModule* module() const;
    CVGraphWidget* window() const { return m_pWindow; }

    // What tells the two dialogs apart.
    virtual const char* titleKey() const = 0;
    // Where the log record of a button that could not be made points.
    virtual const char* sourceTag() const = 0;
    virtual int firstColumnWidth(int treeWidth) const = 0;
    // The names of a layer's entries, once per entry.
    virtual QStringList layerEntries(const CVGraphLayer* layer) const = 0;
    // The type rows after "All": keys and texts, in row order, with the icon a row shows.
    struct TypeRow
    {
        QString key;
        QString text;
        QIcon icon;
    };
    virtual std::vector<TypeRow> typeRows() const = 0;
    // Called once both lists exist and are filled.
    virtual void finishLayout() {}

private:
    void fillObjectTree();
    void fillTypeList();
    // "Arrow, Trend(3)": names in code-unit order, a count from two on.
    static QString summary(const QStringList& entries);

    CVGraphWidget* m_pWindow = nullptr;
    QTreeWidget* m_pObjectTree = nullptr;
    QTreeWidget* m_pTypeList = nullptr;
    // Set while OnCheckItem changes check states itself.
    bool m_bBusy = false;
};
