// Asks which drawing tools to delete: the places to look in and the tool
// types to delete there.
#pragma once

#include "modules/chart/dialogs/filterdialog.h"

class CSelectLsDlg : public CFilterDialog
{
    Q_OBJECT

public:
    explicit CSelectLsDlg(QWidget* parent);
    ~CSelectLsDlg() override;

protected:
    const char* titleKey() const override { return "G0153"; }
    const char* sourceTag() const override { return "SelectLsDlg|345"; }
    int firstColumnWidth(int treeWidth) const override { return treeWidth / 2 - 1; }
    QStringList layerEntries(const CVGraphLayer* layer) const override;
    std::vector<TypeRow> typeRows() const override;
};
