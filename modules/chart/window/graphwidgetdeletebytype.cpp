// Deleting drawing tools or indicators by type and place: the user picks in
// a filter dialog, the window selects exactly the matches for the one undo
// step, gives the user's own selection back and deletes the matches.
#include "modkit/gui/dialogprovider.h"
#include "modules/chart/dialogs/selectlsdlg.h"
#include "modules/chart/dialogs/selectsymdlg.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstring>
#include <memory>
#include <set>

namespace {

// Runs the dialog over the window. False when nothing is to be deleted: the
// user cancelled, ticked no type or chose no place, or the window went away
// while the dialog ran (the caller's guard tells; nothing of it may be touched then).
template <class Dialog>
bool AskFilter(CVGraphWidget* window, const QPointer<CVGraphWidget>& alive, CVGraphWidget::FilterChoice& choice)
{
    // On the heap: a window deleted during the dialog's loop deletes its
    // child dialog, which a stack object would see deleted twice.
    QPointer<Dialog> dialog(new Dialog(window));
    CustomEvent fill(CustomEvent::FillDialog, -1, window);
    QCoreApplication::sendEvent(dialog, &fill);
    const int result = fx::Dialogs().execDialog(*dialog);
    if (!dialog)
        return false;
    std::unique_ptr<Dialog> owned(dialog.data());
    if (!alive || result != QDialog::Accepted)
        return false;
    choice.nodes = owned->m_vSelected;
    choice.types = owned->m_vTypes;
    return !choice.nodes.empty() && !choice.types.empty();
}

// The layers of the chosen places, each once, in window order. A place that
// went away while the dialog was open is passed over.
std::vector<CVGraphLayer*> ChosenLayers(const CVGraphWidget* window, const CVGraphWidget::FilterChoice& choice)
{
    std::set<const void*> windows, areas, layers;
    for (const auto& [kind, object] : choice.nodes) {
        if (kind == CFilterDialog::WindowNode)
            windows.insert(object);
        else if (kind == CFilterDialog::AreaNode)
            areas.insert(object);
        else if (kind == CFilterDialog::LayerNode)
            layers.insert(object);
    }
    const bool whole = windows.count(window) != 0;
    std::vector<CVGraphLayer*> out;
    for (int a = 0; a < window->GetAreaCount(); ++a) {
        CVGraphArea* area = window->GetArea(a);
        const bool wholeArea = whole || areas.count(area) != 0;
        for (CVGraphLayer* layer : area->layers())
            if (wholeArea || layers.count(layer) != 0)
                out.push_back(layer);
    }
    return out;
}

} // namespace

// The user's selection among the series and tools that the undo step walks.
struct CVGraphWidget::NotedSelection
{
    std::vector<CVPrimitive*> primitives;
    std::vector<CVLineStudy*> tools;
};

CVGraphWidget::NotedSelection CVGraphWidget::TakeSelection()
{
    // Hidden series too: the undo step records every selected series of the
    // layers, and only the matches may be in it.
    NotedSelection noted;
    std::vector<CVPrimitive*> onLayer;
    for (CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers()) {
            GetLayerPrimitives(layer, onLayer, true);
            for (CVPrimitive* primitive : onLayer) {
                if (primitive->selected) {
                    noted.primitives.push_back(primitive);
                    primitive->SetSelected(false);
                }
                for (CVLineStudy* tool : primitive->lineStudies())
                    if (tool->selected) {
                        noted.tools.push_back(tool);
                        tool->selected = false;
                    }
            }
        }
    return noted;
}

void CVGraphWidget::GiveSelectionBack(const NotedSelection& noted)
{
    for (CVPrimitive* primitive : noted.primitives)
        primitive->SetSelected(true);
    for (CVLineStudy* tool : noted.tools)
        tool->selected = true;
}

void CVGraphWidget::OnDeleteLsByType()
{
    trace("CVGraphWidget::OnDeleteLsByType start", __LINE__);
    try {
        const QPointer<CVGraphWidget> alive(this);
        FilterChoice choice;
        const bool chosen = AskFilter<CSelectLsDlg>(this, alive, choice);
        if (!alive)
            return;
        if (chosen)
            DeleteLsByType(choice);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnDeleteLsByType");
    }
    trace("CVGraphWidget::OnDeleteLsByType finish", __LINE__);
}

void CVGraphWidget::DeleteLsByType(const FilterChoice& choice)
{
    std::vector<CVLineStudy*> matches;
    std::set<const CVLineStudy*> seen;
    for (CVGraphLayer* layer : ChosenLayers(this, choice)) {
        layer->UpdatePrimitivesData();
        for (CVPrimitive* primitive : layer->primitives())
            for (CVLineStudy* tool : primitive->lineStudies()) {
                const QString kind =
                    QString::fromLatin1(tool->kindName, int(strnlen(tool->kindName, sizeof(tool->kindName))));
                if (choice.types.contains(kind) && seen.insert(tool).second)
                    matches.push_back(tool);
            }
    }
    const NotedSelection noted = TakeSelection();
    for (CVLineStudy* tool : matches)
        tool->selected = true;
    std::unique_ptr<Command> command = CommandFactory::Instance().Create(0);
    if (command)
        command->Execute(0, this, nullptr, nullptr, nullptr);
    GiveSelectionBack(noted);
    for (CVLineStudy* tool : matches)
        if (CVPrimitive* primitive = tool->primitive)
            primitive->DeleteLineStudy(tool);
    MarkLineStudiesChanged();
    trace("update", __LINE__);
    update();
}

void CVGraphWidget::OnDeleteIndByType()
{
    trace("CVGraphWidget::OnDeleteIndByType start", __LINE__);
    try {
        const QPointer<CVGraphWidget> alive(this);
        FilterChoice choice;
        const bool chosen = AskFilter<CSelectSymDlg>(this, alive, choice);
        if (!alive)
            return;
        if (chosen)
            DeleteIndByType(choice);
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnDeleteIndByType");
    }
    trace("CVGraphWidget::OnDeleteIndByType finish", __LINE__);
}

void CVGraphWidget::DeleteIndByType(const FilterChoice& choice)
{
    std::vector<CVPrimitive*> matches;
    std::set<const CVPrimitive*> seen;
    for (CVGraphLayer* layer : ChosenLayers(this, choice)) {
        layer->UpdatePrimitivesData();
        for (CVPrimitive* primitive : layer->primitives())
            if (CSelectSymDlg::IsListed(primitive) && choice.types.contains(primitive->indicator->GetName())
                && seen.insert(primitive).second)
                matches.push_back(primitive);
    }
    const NotedSelection noted = TakeSelection();
    for (CVPrimitive* primitive : matches)
        primitive->SetSelected(true);
    std::unique_ptr<Command> command = CommandFactory::Instance().Create(0);
    if (command)
        command->Execute(0, this, nullptr, nullptr, nullptr);
    GiveSelectionBack(noted);
    for (CVPrimitive* primitive : matches) {
        // A removal takes only the series removed, and a source only with its last shown series.
        if (!OwnsPrimitive(primitive))
            continue;
        CVGraphLayer* layer = primitive->GetLayer();
        RemovePrimitive(primitive);
        if (layer)
            GetLayerPrimitives(layer, layer->primitives(), false);
    }
    UpdatePrimitivePositions(ScreenDataPointsUpdate(), false);
    DeleteUnusedLayers();
    trace("update", __LINE__);
    update();
}
