/*
 * Supplies the indicator side of the delete-by-type dialog. IsListed decides which series count,
 * and both the layer summaries and the type rows pass through it, so the two lists agree on what
 * can be offered. Summaries count indicator objects, whereas type rows merge them by name.
 */
#include "modules/chart/dialogs/selectsymdlg.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/graphwidget.h"

#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>

CSelectSymDlg::CSelectSymDlg(QWidget* parent) : CFilterDialog(parent) {}

CSelectSymDlg::~CSelectSymDlg() = default;

bool CSelectSymDlg::IsListed(const CVPrimitive* primitive)
{
    switch (primitive->viewType) {
    case PT_CLOSE_LINE:
    case PT_CLOSE_DOTS:
    case PT_BARS:
    case PT_CANDLES:
    case PT_HLC:
        return false;
    default:
        break;
    }
    // The null test comes first and is part of the promise: callers use the indicator of a listed
    // series without checking it again.
    return primitive->indicator && !CVSign::IsSign(primitive) && !CVSign::IsSt(primitive)
           && !CVSign::IsStDeal(primitive);
}

QStringList CSelectSymDlg::layerEntries(const CVGraphLayer* layer) const
{
    // An indicator counts once however many of its lines lie on the layer.
    QStringList names;
    // The set is new for each layer, so an indicator with lines on two layers shows under both.
    // Two separate indicators of one name count as two.
    QSet<const CVIndicator*> counted;
    std::vector<CVPrimitive*> shown;
    window()->GetLayerPrimitives(layer, shown, false);
    for (const CVPrimitive* primitive : shown)
        if (IsListed(primitive) && !counted.contains(primitive->indicator)) {
            counted.insert(primitive->indicator);
            names << primitive->indicator->GetName();
        }
    return names;
}

std::vector<CFilterDialog::TypeRow> CSelectSymDlg::typeRows() const
{
    std::vector<TypeRow> rows;
    // Names are unique across the whole window and keep the order in which they were first met.
    QSet<QString> seen;
    std::vector<CVPrimitive*> shown;
    for (int a = 0; a < window()->GetAreaCount(); ++a) {
        const CVGraphArea* area = window()->GetArea(a);
        for (int l = 0; l < area->GetLayerCount(); ++l) {
            window()->GetLayerPrimitives(area->LayerAt(l), shown, false);
            for (const CVPrimitive* primitive : shown) {
                if (!IsListed(primitive))
                    continue;
                const QString name = primitive->indicator->GetName();
                if (!seen.contains(name)) {
                    seen.insert(name);
                    rows.push_back({name, name, QIcon()});
                }
            }
        }
    }
    return rows;
}

void CSelectSymDlg::finishLayout()
{
    for (QTreeWidget* list : {objectTree(), typeList()}) {
        // Turns off the menu Qt shows on a right click on a scroll bar.
        list->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
        list->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    }
}
