// A modal list of pattern names from which the user picks several.
#pragma once

#include <QDialog>
#include <QStringList>

class CVGraphWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct INDICATOR_DESCRIPTION_LIST;

class CAutoChartistDialog : public QDialog
{
    Q_OBJECT

public:
    // One row per description of the list; a null or empty list gives none.
    CAutoChartistDialog(CVGraphWidget* parent, const INDICATOR_DESCRIPTION_LIST* list);
    ~CAutoChartistDialog() override;

    // The names the user selected, in the order of the clicks.
    const QStringList& selectedNames() const { return m_selected; }
    QTreeWidget* nameList() const { return m_list; }

public slots:
    void OnSelectionChanged(QTreeWidgetItem* item, int column);
    void OnDoubleClicked(QTreeWidgetItem* item, int column);

private:
    QStringList m_selected;
    QTreeWidget* m_list;
};
