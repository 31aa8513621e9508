/*
 * Lets the user pick nodes of a window's tree of areas and layers together with a set of checkable
 * types. The dialog starts empty; a FillDialog event brings the window, and Create() then builds
 * both lists and fills them. While it is open, OnCheckItem() keeps the "All" row and the type rows
 * in step. OnOK() gathers the selected nodes into m_vSelected and the ticked keys into m_vTypes,
 * then accepts. Texts and logging go through the window's module, so they depend on the window
 * being set.
 */
#include "modules/chart/dialogs/filterdialog.h"

#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>

#include <new>

CFilterDialog::CFilterDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setModal(true);
}

CFilterDialog::~CFilterDialog() = default;

// Null until Create() has stored the window; until then text() returns bare keys and caught errors
// are not logged.
CVGraphModule* CFilterDialog::module() const
{
    return m_pWindow ? m_pWindow->module() : nullptr;
}

QString CFilterDialog::text(const char* key) const
{
    const CVGraphModule* owner = module();
    return owner ? owner->tr(key) : QString::fromLatin1(key);
}

void CFilterDialog::customEvent(QEvent* event)
{
    // Qt does not support exceptions that leave an event handler, so they all end here.
    try {
        // The type test must come first: the cast to CustomEvent is valid only for events made as
        // one.
        if (event && event->type() == QEvent::Type(CustomEvent::FillDialog))
            Create(static_cast<CustomEvent*>(event)->object);
    } catch (...) {
        if (CVGraphModule* owner = module())
            owner->logText(QStringLiteral("Unknown throw in <CFilterDialog::customEvent"));
    }
}

void CFilterDialog::Create(void* object)
{
    // Built once: a second fill would leave the first lists' signals behind.
    if (m_pObjectTree || !object)
        return;
    // The event carries an untyped pointer, so the sender must have stored a CVGraphWidget
    // pointer. It is set before the first text() call, which finds the module through it.
    m_pWindow = static_cast<CVGraphWidget*>(object);
    setWindowTitle(text(titleKey()));
    setWindowIcon(QIcon(QStringLiteral(":/graphlogo.png")));

    m_pObjectTree = new QTreeWidget(this);
    m_pObjectTree->setObjectName(QStringLiteral("objectTree"));
    m_pObjectTree->setGeometry(10, 10, 230, 150);
    m_pObjectTree->setColumnCount(2);
    m_pObjectTree->setHeaderLabels({text("G0154"), text("G0155")});
    m_pObjectTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pObjectTree->setAllColumnsShowFocus(true);
    m_pObjectTree->setToolTip(QString());
    m_pObjectTree->setRootIsDecorated(false);
    // Needs the geometry set above, since the column is derived from the list's width of 230.
    m_pObjectTree->setColumnWidth(0, firstColumnWidth(m_pObjectTree->width()));
    m_pObjectTree->header()->setStretchLastSection(true);

    m_pTypeList = new QTreeWidget(this);
    m_pTypeList->setObjectName(QStringLiteral("typeList"));
    m_pTypeList->setGeometry(10, 170, 230, 100);
    m_pTypeList->setColumnCount(1);
    m_pTypeList->setHeaderLabels({text("G0156")});
    m_pTypeList->setSortingEnabled(false);
    m_pTypeList->setRootIsDecorated(false);
    m_pTypeList->header()->setStretchLastSection(true);

    // A button that cannot be made is logged; the dialog still works without it.
    try {
        auto* ok = new QPushButton(text("C0049Ok"), this);
        ok->setObjectName(QStringLiteral("ok"));
        ok->setGeometry(10, 280, 110, 30);
        connect(ok, &QPushButton::clicked, this, &CFilterDialog::OnOK);
    } catch (const std::bad_alloc& failure) {
        if (CVGraphModule* owner = module())
            owner->TextLog().addMessage(QString::fromLatin1(failure.what()) + "|" + sourceTag(), 5);
    }
    try {
        auto* cancel = new QPushButton(text("C0007Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setGeometry(130, 280, 110, 30);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    } catch (const std::bad_alloc& failure) {
        if (CVGraphModule* owner = module())
            owner->TextLog().addMessage(QString::fromLatin1(failure.what()) + "|" + sourceTag(), 5);
    }
    resize(250, 320);

    fillObjectTree();
    fillTypeList();
    finishLayout();
    // Connected last, so changes made while the rows are filled and laid out do not reach
    // OnCheckItem().
    connect(m_pTypeList, &QTreeWidget::itemChanged, this, &CFilterDialog::OnCheckItem);
}

// Joins the distinct names in sorted order, with a count for those that occur more than once: B,
// A, B gives "A, B(2)". No entries give an empty string.
QString CFilterDialog::summary(const QStringList& entries)
{
    // QString's order is the order of UTF-16 code units.
    QMap<QString, int> counts;
    for (const QString& name : entries)
        ++counts[name];
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << (it.value() >= 2 ? it.key() + "(" + QString::number(it.value()) + ")" : it.key());
    return parts.join(QStringLiteral(", "));
}

void CFilterDialog::fillObjectTree()
{
    // Each node keeps a bare pointer with a kind that tells what it points to. OnOK() passes both
    // on, so the window, its areas and its layers must outlive the use of the result.
    auto* root = new ListViewItem(WindowNode, m_pWindow);
    root->setText(0, text("G0019"));
    // The root joins the tree before its children are made, and each child joins before it is
    // expanded, because setExpanded() has no effect on an item outside a tree.
    m_pObjectTree->addTopLevelItem(root);
    for (int a = 0; a < m_pWindow->GetAreaCount(); ++a) {
        CVGraphArea* area = m_pWindow->GetArea(a);
        auto* areaNode = new ListViewItem(AreaNode, area);
        areaNode->setText(0, text("G0017") + " " + QString::number(a + 1));
        root->addChild(areaNode);
        for (int l = 0; l < area->GetLayerCount(); ++l) {
            CVGraphLayer* layer = area->LayerAt(l);
            auto* layerNode = new ListViewItem(LayerNode, layer);
            layerNode->setText(0, text("G0034") + " " + QString::number(l + 1));
            layerNode->setText(1, summary(layerEntries(layer)));
            areaNode->addChild(layerNode);
            layerNode->setExpanded(true);
        }
        areaNode->setExpanded(true);
    }
    root->setExpanded(true);
    // The window's node starts out selected.
    root->setSelected(true);
    m_pObjectTree->setCurrentItem(root);
}

void CFilterDialog::fillTypeList()
{
    // The key is kept apart from the shown text, because OnOK() returns keys and the text may be
    // translated.
    auto makeRow = [this](const QString& key, const QString& shown, const QIcon& icon) {
        auto* row = new CheckListItem(key);
        row->setText(0, shown);
        if (!icon.isNull())
            row->setIcon(0, icon);
        // Replaces the default flags, so a row can be ticked but not selected.
        row->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        row->setCheckState(0, Qt::Unchecked);
        m_pTypeList->addTopLevelItem(row);
    };
    // Has to be the first row: OnCheckItem() and OnOK() take row 0 as "All" and start the types at
    // row 1.
    makeRow(QStringLiteral("All"), QStringLiteral("All"), QIcon());
    for (const TypeRow& row : typeRows())
        makeRow(row.key, row.text, row.icon);
}

void CFilterDialog::OnCheckItem(QTreeWidgetItem* item, int)
{
    // Each setCheckState() below emits itemChanged and re-enters this slot. Without the flag,
    // ticking "All" would tick row 1, the nested call would find row 2 still clear and untick
    // "All", and the remaining rows would then copy that cleared state.
    if (m_bBusy || !item || !m_pTypeList)
        return;
    m_bBusy = true;
    try {
        QTreeWidgetItem* all = m_pTypeList->topLevelItem(0);
        const int count = m_pTypeList->topLevelItemCount();
        if (item == all) {
            for (int i = 1; i < count; ++i)
                m_pTypeList->topLevelItem(i)->setCheckState(0, all->checkState(0));
        } else {
            // "All" is ticked only while each type is: with three types, ticking two leaves it
            // clear and the third sets it. The loop stops at the first unticked row.
            bool every = true;
            for (int i = 1; i < count && every; ++i)
                every = m_pTypeList->topLevelItem(i)->checkState(0) == Qt::Checked;
            all->setCheckState(0, every ? Qt::Checked : Qt::Unchecked);
        }
    } catch (...) {
        if (CVGraphModule* owner = module())
            owner->logText(QStringLiteral("Unknown throw in <CFilterDialog::OnCheckItem"));
    }
    // Placed after the catch, so an exception cannot leave the slot switched off.
    m_bBusy = false;
}

void CFilterDialog::OnOK()
{
    try {
        // Starts from empty lists, so a second OK does not add to the first result.
        m_vSelected.clear();
        m_vTypes.clear();
        if (m_pObjectTree) {
            // Each node before its children.
            std::vector<QTreeWidgetItem*> pending;
            // The vector works as a stack, so siblings are pushed last to first and come off in
            // display order: window, area 1, its layers, area 2.
            for (int i = m_pObjectTree->topLevelItemCount() - 1; i >= 0; --i)
                pending.push_back(m_pObjectTree->topLevelItem(i));
            while (!pending.empty()) {
                QTreeWidgetItem* item = pending.back();
                pending.pop_back();
                // A node counts by its own selection alone; selecting an area does not add its
                // layers.
                if (item->isSelected()) {
                    // The cast relies on fillObjectTree() making ListViewItem nodes only; any item
                    // added to this tree must be one too.
                    const auto* node = static_cast<ListViewItem*>(item);
                    m_vSelected.emplace_back(node->kind, node->object);
                }
                for (int i = item->childCount() - 1; i >= 0; --i)
                    pending.push_back(item->child(i));
            }
        }
        // Row 0 is skipped, so "All" is not returned as a type; ticking it yields the key of each
        // type row instead.
        if (m_pTypeList)
            for (int i = 1; i < m_pTypeList->topLevelItemCount(); ++i) {
                const auto* row = static_cast<CheckListItem*>(m_pTypeList->topLevelItem(i));
                if (row->checkState(0) == Qt::Checked)
                    m_vTypes << row->key;
            }
    } catch (...) {
        if (CVGraphModule* owner = module())
            owner->logText(QStringLiteral("Unknown throw in <CFilterDialog::OnOK"));
    }
    // Also reached after a caught exception, with whatever was gathered by then.
    accept();
}
