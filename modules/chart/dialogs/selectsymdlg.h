// Asks which indicators to delete: the places to look in and the indicators
// (by name) to delete there. Price series and the tester's objects are never offered.
#pragma once

#include "modules/chart/dialogs/filterdialog.h"

class CVPrimitive;

class CSelectSymDlg : public CFilterDialog
{
    Q_OBJECT

public:
    explicit CSelectSymDlg(QWidget* parent);
    ~CSelectSymDlg() override;

    // Whether a series is an indicator line the dialog and its command deal
    // with: not a price series, not a tester sign or line.
    static bool IsListed(const CVPrimitive* primitive);

protected:
    const char* titleKey() const override { return "G0157"; }
    const char* sourceTag() const override { return "SelectSymDlg|279"; }
    int firstColumnWidth(int treeWidth) const override { return treeWidth / 2; }
    QStringList layerEntries(const CVGraphLayer* layer) const override;
    std::vector<TypeRow> typeRows() const override;
    void finishLayout() override;
};
