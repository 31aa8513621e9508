/*
 * Supplies the drawing-tool side of the delete-by-type dialog. Both overrides reach the tools
 * through the series the window lists for a layer: one names what a single layer holds, the other
 * gathers the kinds found across all areas. Rows are keyed by the tool's kind name while the user
 * sees a display name, and keys containing "Symbol" also get a small drawn sample as their icon.
 */
#include "modules/chart/dialogs/selectlsdlg.h"

#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <cstring>
#include <map>

namespace {
QString kindKey(const CVLineStudy* tool)
{
    // The name may fill its array without a terminating zero, so the array size bounds the length.
    return QString::fromLatin1(tool->kindName, int(strnlen(tool->kindName, sizeof(tool->kindName))));
}

// The text of a tool whose first shape is a text, in the shape's own font;
// a null icon for any other tool.
QIcon textIcon(const CVLineStudy* tool, const CVGraphModule* module)
{
    if (!tool->cpShapes.shapes || tool->cpShapes.countShapes < 1 || tool->cpShapes.shapes[0].type != 2)
        return QIcon();
    // Read only when the buffer holds the whole item.
    const auto* item = static_cast<const char*>(tool->Items(0));
    if (!item)
        return QIcon();
    // Offsets into the raw item: 1024 two-byte text units start at 20 and end at 20 + 2048 = 2068,
    // where the family name begins; its 1024 bytes end at 3092, ahead of the style flags at 3096
    // to 3099.
    const char* family = item + 2068;
    QFont font(QString::fromLocal8Bit(family, int(strnlen(family, 1024))));
    const int points = module ? module->getFontSize(12) : 12;
    if (points > 0)
        font.setPointSize(points);
    font.setWeight(item[3096] ? 75 : 50);
    font.setItalic(item[3097] != 0);
    font.setUnderline(item[3098] != 0);
    font.setStrikeOut(item[3099] != 0);
    char16_t units[1024];
    std::memcpy(units, item + 20, sizeof(units));
    int length = 0;
    while (length < 1024 && units[length])
        ++length;
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap goes into the icon.
        QPainter painter(&picture);
        painter.setFont(font);
        painter.drawText(0, 14, QString::fromUtf16(units, length));
    }
    return QIcon(picture);
}
} // namespace

CSelectLsDlg::CSelectLsDlg(QWidget* parent) : CFilterDialog(parent) {}

CSelectLsDlg::~CSelectLsDlg() = default;

// Repeated names stay in the list because the summary counts them: three tools called Trend become
// Trend(3).
QStringList CSelectLsDlg::layerEntries(const CVGraphLayer* layer) const
{
    QStringList names;
    std::vector<CVPrimitive*> shown;
    window()->GetLayerPrimitives(layer, shown, false);
    for (const CVPrimitive* primitive : shown)
        for (const CVLineStudy* tool : primitive->lineStudies())
            names << tool->displayName;
    return names;
}

std::vector<CFilterDialog::TypeRow> CSelectLsDlg::typeRows() const
{
    // The first tool met of a type gives the row its text and its icon.
    std::map<QString, const CVLineStudy*> samples;
    std::vector<CVPrimitive*> shown;
    for (int a = 0; a < window()->GetAreaCount(); ++a) {
        const CVGraphArea* area = window()->GetArea(a);
        for (int l = 0; l < area->GetLayerCount(); ++l) {
            window()->GetLayerPrimitives(area->LayerAt(l), shown, false);
            for (const CVPrimitive* primitive : shown)
                for (const CVLineStudy* tool : primitive->lineStudies())
                    samples.emplace(kindKey(tool), tool);
        }
    }
    std::vector<TypeRow> rows;
    // The map yields rows ordered by key, not by the text shown.
    for (const auto& [key, sample] : samples) {
        QIcon icon;
        if (key.contains(QLatin1String("Symbol")))
            icon = textIcon(sample, module());
        rows.push_back({key, sample->displayName, icon});
    }
    return rows;
}
