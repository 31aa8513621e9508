// Asks on which layer of an area an object goes, or whether a new layer is
// made for it; the opener reads the chosen layer after exec().
#pragma once

#include <QDialog>
#include <QString>

class CVGraphArea;
class QTreeWidget;
class QTreeWidgetItem;

class CChooseLayerDialog : public QDialog
{
    Q_OBJECT

public:
    // Selected layer: the row current at the start, −1 the new-layer row.
    CChooseLayerDialog(CVGraphArea* area, int selectedLayer, const QString& subject);
    ~CChooseLayerDialog() override;

    // The layer's index in the area, −1 for a new layer.
    int m_nLayer;
    QTreeWidget* tree() const { return m_pTree; }

    // The area's layer question through the dialog: false when the user cancelled.
    static bool Run(CVGraphArea* area, int selectedLayer, const QString& subject, int& chosen);

public slots:
    void OnSelectionChanged(QTreeWidgetItem* item, int column);
    void OnDoubleClicked(QTreeWidgetItem* item, int column);

private:
    // The rows are the area's layers as the dialog opened, then the new-layer row.
    int m_nLayerCount;
    QTreeWidget* m_pTree = nullptr;
};
