/*
 * Keeps an area's stack of owned layers in step with the window, which tracks the series drawn on
 * them, and converts the area to and from saved state and object records. Layers enter through
 * InsertGraphLayer and leave through DeleteGraphLayer or the destructor; both ways out take the
 * series off a layer before freeing it. Deletions asked for by the user arrive as posted events in
 * customEvent, which runs a command first and removes the layer second. Index 0 is the back of the
 * stack and the last index the front. An area may exist without a window, so the window pointer is
 * tested before use.
 */
#include "modules/chart/render/grapharea.h"

#include "modules/chart/dialogs/chooselayerdialog.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/model/indicator.h"
#include "modkit/ui/fontmanager.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
QFont moduleAreaFont(const CVGraphModule* module)
{
    QFont font(module ? module->getFont(font::ChartAreas) : QString(), 8);
    return font::GetOperationSystemFont(font);
}
} // namespace

CVGraphArea::Properties::Properties(const CVGraphModule* module)
    : BackgroundColor(0xffffff), GridColor(0xece9d8), FontColor(0x7c7b68), Font(moduleAreaFont(module))
{
}

// The cast picks the module overload, since a bare nullptr would fit both constructors. Without a
// window the result is the fixed defaults.
CVGraphArea::Properties::Properties(const CVGraphWidget* window)
    : Properties(window ? window->areaDefaults() : Properties(static_cast<const CVGraphModule*>(nullptr)))
{
}

// The colours come from the module's fixed defaults, not from the window's current ones. A first
// layer made here would be surplus while the window loads, because Serialize adds a layer for each
// saved one.
CVGraphArea::CVGraphArea(CVGraphWidget* window, float height, const QString& name)
    : properties(window ? window->module() : nullptr), relativeHeight(height), title(name), m_window(window)
{
    CVGraphModule* module = GetModule();
    const QString layerName = (module ? module->tr("G0034") : QStringLiteral("Layer")) + " 1";
    if (!m_window || !m_window->m_bLoading)
        AddGraphLayer(new CVGraphLayer(this, layerName));
}

// The first command wins: while one is pending, a later one is destroyed with the parameter. The
// flag is kept apart from the pointer, so a null command still counts as pending and keeps its
// kind.
void CVGraphArea::SetPendingCommand(std::unique_ptr<Command> command, int kind)
{
    if (m_bPendingCommand)
        return;
    m_pPendingCommand = std::move(command);
    m_nPendingKind = kind;
    m_bPendingCommand = true;
}

// Clears the flag and kind before handing the command over, so the area can accept the next one at
// once. With nothing pending the answer is null.
std::unique_ptr<Command> CVGraphArea::TakePendingCommand()
{
    m_bPendingCommand = false;
    m_nPendingKind = -1;
    return std::move(m_pPendingCommand);
}

// The window pointer is not guarded against deletion, so a window must outlive its areas or delete
// them while its own members still work.
CVGraphArea::~CVGraphArea()
{
    for (CVGraphLayer* layer : m_layers) {
        // Series drawn on the layer must not keep pointing at it.
        if (m_window) {
            m_window->DeleteLayerPrimitives(layer);
            m_window->DeleteLayerHiddenPrimitives(layer);
        }
        delete layer;
    }
    m_layers.clear();
}

CVGraphModule* CVGraphArea::GetModule() const
{
    return m_window ? m_window->module() : nullptr;
}

int CVGraphArea::GetIndex() const
{
    return m_window ? m_window->FindArea(this) : -1;
}

CVGraphLayer* CVGraphArea::LayerAt(int index) const
{
    return index >= 0 && index < int(m_layers.size()) ? m_layers[size_t(index)] : nullptr;
}

void CVGraphArea::AddGraphLayer(CVGraphLayer* layer)
{
    InsertGraphLayer(-1, layer);
}

void CVGraphArea::InsertGraphLayer(int index, CVGraphLayer* layer)
{
    if (!layer)
        return;
    // The unsigned cast folds two tests into one: -1 becomes 4294967295, which is not below any
    // real count, so a negative index appends just as one past the end does.
    if (unsigned(index) < unsigned(m_layers.size()))
        m_layers.insert(m_layers.begin() + index, layer);
    else
        m_layers.push_back(layer);
    if (m_window) {
        CVGraphModule* module = GetModule();
        m_window->UndoMilestone(module ? module->tr("Create layer") : QStringLiteral("Create layer"));
    }
}

namespace {
// Orders periods from short to long for GetBasePrimitive. Any letter other than these four ranks
// 0, below a day, and such periods are told apart by their count instead.
int periodRank(char letter)
{
    switch (letter) {
    case 'D': return 1;
    case 'W': return 2;
    case 'M': return 3;
    case 'Y': return 4;
    default: return 0;
    }
}

QString text(const CVGraphModule* module, const char* key, const char* english)
{
    return module ? module->tr(key) : QString::fromLatin1(english);
}
} // namespace

CVGraphArea::LayerChooser CVGraphArea::chooseLayer = CChooseLayerDialog::Run;

// The series go first, while the layer they refer to still exists; the pointer then leaves the
// list before the delete, so the window calls below cannot meet a freed layer. Pass update as
// false when removing several layers in a row, and refresh the window afterwards. An index outside
// the stack does nothing.
void CVGraphArea::DeleteGraphLayer(int index, bool update)
{
    if (index < 0 || index >= int(m_layers.size()))
        return;
    CVGraphLayer* layer = m_layers[size_t(index)];
    if (m_window) {
        m_window->DeleteLayerPrimitives(layer);
        m_window->DeleteLayerHiddenPrimitives(layer);
    }
    m_layers.erase(m_layers.begin() + index);
    delete layer;
    if (update && m_window) {
        m_window->UpdateTitle();
        m_window->ChangeDesktop();
        m_window->UpdatePrimitivePositions();
        m_window->update();
    }
}

void CVGraphArea::DeleteGraphLayer(CVGraphLayer* layer)
{
    // Only the address is compared, so a pointer that is not in the stack is never dereferenced.
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end())
        DeleteGraphLayer(int(it - m_layers.begin()), true);
    if (m_window) {
        m_window->UpdateTitle();
        m_window->ChangeDesktop();
    }
}

void CVGraphArea::ApplyPropertyPage()
{
    if (m_window && m_window->m_bLoading)
        return;
    for (CVGraphLayer* layer : m_layers)
        layer->ApplyPropertyPage();
}

void CVGraphArea::RebindLineStudies(const std::map<CVIndicator*, std::vector<void*>>& byPath,
                                    const std::vector<CVIndicator*>& roots)
{
    for (CVGraphLayer* layer : m_layers) {
        // Brings the layer's list of series up to date first, because the rebinding works from the
        // series the layer holds.
        layer->UpdatePrimitivesData();
        layer->RebindLineStudies(byPath, roots);
    }
}

// The index advances only when a layer stays, since an erase moves the next one into the same
// place. With three empty layers, index 0 is deleted twice and the third survives because the size
// is then 1. Without a window every layer counts as empty. The window is not refreshed here.
void CVGraphArea::DeleteUnusedLayers()
{
    for (int i = 0; i < int(m_layers.size());) {
        const bool empty = !m_window || m_window->GetLayerPrimitivesCount(m_layers[size_t(i)], false) == 0;
        if (empty && m_layers.size() >= 2)
            DeleteGraphLayer(i, false);
        else
            ++i;
    }
    // A sole layer left with nothing on it goes back to fitting its value scale by itself, so a
    // scale set for the former series does not carry over to the next one.
    if (m_layers.size() == 1 && (!m_window || m_window->GetLayerPrimitivesCount(m_layers[0], false) == 0))
        m_layers[0]->SetDataScaleSelfTuning(true);
}

// This is an exchange, not a rotation: with layers A, B, C, sending index 2 to the back gives C,
// B, A, so the former back layer takes the vacated place. Indexes held elsewhere for these two
// layers no longer match.
void CVGraphArea::SendLayerToBack(int index)
{
    if (index < 0 || index >= int(m_layers.size()))
        return;
    std::swap(m_layers[0], m_layers[size_t(index)]);
    refreshAfterReorder();
}

void CVGraphArea::BringLayerToFront(int index)
{
    if (index < 0 || index >= int(m_layers.size()))
        return;
    std::swap(m_layers.back(), m_layers[size_t(index)]);
    refreshAfterReorder();
}

void CVGraphArea::refreshAfterReorder()
{
    if (!m_window)
        return;
    m_window->UpdateScaleWidth();
    m_window->UpdatePrimitiveCount();
    m_window->trace("update", __LINE__);
    m_window->update();
}

// The user is not asked when the only layer is empty, as there is nothing to choose between. In
// the other cases the chooser decides, and a null answer means that it was cancelled, that the
// area is gone, or that the chosen index is outside the stack.
CVGraphLayer* CVGraphArea::GetLayer(int selectedLayer, const QString& subject)
{
    if (m_layers.size() == 1) {
        // The list must be current before it is tested, or a layer that has just received a series
        // could pass for empty.
        m_layers[0]->UpdatePrimitivesData();
        if (m_layers[0]->primitives().empty())
            return m_layers[0];
    }
    int chosen = -1;
    // The area may go while the dialog is open, alone or with its window:
    // then nothing of it is touched, this object included.
    CVGraphWidget* const owner = m_window;
    const QPointer<CVGraphWidget> window(owner);
    const bool answered = chooseLayer(this, selectedLayer, subject, chosen);
    if (owner && (!window || window->FindArea(this) < 0))
        return nullptr;
    if (!answered)
        return nullptr;
    // Both -1 and the layer count stand for a new layer. With two layers, 0 and 1 pick an existing
    // one, while -1 and 2 fall through and create "Layer 3".
    if (chosen != -1 && chosen != int(m_layers.size()))
        return LayerAt(chosen);
    auto* layer = new CVGraphLayer(this, text(GetModule(), "G0034", "Layer") + QString(" %1").arg(m_layers.size() + 1));
    AddGraphLayer(layer);
    return layer;
}

// Picks the series with the shortest period among those that have an array, in three passes: the
// lowest rank, then the smallest count within rank 0, then the least depth. Once any series is
// selected, only selected ones compete. The answer is null when no series qualifies.
CVPrimitive* CVGraphArea::GetBasePrimitive() const
{
    bool anySelected = false;
    for (const CVGraphLayer* layer : m_layers)
        for (const CVPrimitive* primitive : layer->primitives())
            anySelected = anySelected || primitive->selected;
    auto candidate = [&](const CVPrimitive* primitive) { return primitive->array() && (!anySelected || primitive->selected); };
    // Starts at the highest rank periodRank can give, so the minimum is right even when every
    // candidate is yearly.
    int bestRank = 4;
    for (const CVGraphLayer* layer : m_layers)
        for (const CVPrimitive* primitive : layer->primitives())
            if (candidate(primitive))
                bestRank = std::min(bestRank, periodRank(primitive->array()->instrument.period.letter));
    // Stays 0 unless a candidate of rank 0 exists, and 0 switches the count test off below. With
    // candidates of rank 0 and counts 15 and 5 beside a daily one, bestRank is 0 and bestCount 5,
    // so only the second remains. Counts of D, W, M and Y periods are not compared.
    int bestCount = 0;
    bool anyRankZero = false;
    for (const CVGraphLayer* layer : m_layers)
        for (const CVPrimitive* primitive : layer->primitives())
            if (candidate(primitive) && periodRank(primitive->array()->instrument.period.letter) == 0) {
                const int count = primitive->array()->instrument.period.count;
                bestCount = anyRankZero ? std::min(bestCount, count) : count;
                anyRankZero = true;
            }
    CVPrimitive* best = nullptr;
    for (const CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives()) {
            if (!candidate(primitive) || periodRank(primitive->array()->instrument.period.letter) != bestRank)
                continue;
            if (bestCount != 0 && primitive->array()->instrument.period.count != bestCount)
                continue;
            // The strict comparison keeps the first series found, from the back layer forward,
            // when depths are equal.
            if (!best || primitive->array()->coord.depth < best->array()->coord.depth)
                best = primitive;
        }
    return best;
}

void CVGraphArea::customEvent(QEvent* event)
{
    // Qt does not support exceptions passing through its event loop, so they end here and are
    // logged.
    try {
        if (event && event->type() == QEvent::Type(CustomEvent::DeleteLineStudy)) {
            // Posted by a drawing tool for the layer that holds it.
            auto* tool = static_cast<CVLineStudy*>(static_cast<CustomEvent*>(event)->object);
            // The tool is searched for by address and not touched until found, because it may have
            // gone between the posting and the delivery of the event.
            for (CVGraphLayer* layer : m_layers)
                for (CVPrimitive* primitive : layer->primitives())
                    for (CVLineStudy* held : primitive->lineStudies())
                        if (held == tool) {
                            layer->DeleteLineStudyWithUndo(tool);
                            // Returns at once, since the deletion can change the very lists these
                            // loops are walking.
                            return;
                        }
            return;
        }
        if (!event || event->type() != QEvent::Type(CustomEvent::DeleteObject))
            return;
        const int index = static_cast<CustomEvent*>(event)->index;
        CVGraphLayer* layer = LayerAt(index);
        if (!layer)
            return;
        // Only a static window protects its layers, and one shown series marked as the tester's is
        // enough to refuse the whole layer.
        bool prot = false;
        if (m_window && m_window->m_bStatic) {
            std::vector<CVPrimitive*> shown;
            m_window->GetLayerPrimitives(layer, shown, true);
            for (const CVPrimitive* primitive : shown)
                prot = prot || primitive->tester;
        }
        CVGraphModule* module = GetModule();
        if (prot) {
            const QString message = text(module, "G0144",
                                         "The layer could not be deleted because it contains objects\nwhich were created in System Tester.");
            // On the heap: a window deleted during the box's loop deletes it as its child.
            const QPointer<QMessageBox> box(
                new QMessageBox(QMessageBox::Warning, text(module, "C0071Warn", "Warning"), message, QMessageBox::Ok, m_window));
            fx::Dialogs().execMessageBox(*box);
            // The pointer is null if the window took the box with it, and deleting null does
            // nothing. From here on only locals are used, as the area may have gone as well.
            delete box.data();
            if (module)
                module->logText(message);
            return;
        }
        // The command runs while the index still names the layer; after the removal the same index
        // would mean the next layer or none. If the factory gives no command, the layer is deleted
        // all the same.
        if (auto command = CommandFactory::Instance().Create(1))
            command->Execute(index, this, nullptr, nullptr, nullptr);
        DeleteGraphLayer(index, true);
    } catch (...) {
        if (CVGraphModule* module = GetModule())
            module->logText(QStringLiteral("Unknown throw in <CVGraphArea::customEvent"));
    }
}

// Saving writes the area's own keys and then one child per layer, from back to front, so that
// loading, which appends, restores the same order. A key absent from the node leaves the current
// value as the default.
void CVGraphArea::Serialize(CXMLWorkData* node, bool load)
{
    if (!node)
        return;
    if (!load) {
        node->writeString("Name", title);
        node->writeFloat("Height", relativeHeight, 8);
        node->writeColor("BackgroundColor", QColor::fromRgb(QRgb(properties.BackgroundColor)));
        node->writeColor("GridColor", QColor::fromRgb(QRgb(properties.GridColor)));
        node->writeColor("FontColor", QColor::fromRgb(QRgb(properties.FontColor)));
        node->writeFont("Font", properties.Font);
        for (CVGraphLayer* layer : m_layers) {
            // The layer's series and links are refreshed before it is written, so the saved child
            // reflects the present state.
            layer->UpdatePrimitivesData();
            layer->UpdatePrimitiveLinksData();
            std::unique_ptr<CXMLWorkData> child(node->createNode("GraphLayer", 1));
            if (!child)
                break;
            child->clearNode();
            layer->Serialize(child.get(), false);
            child->writeParameters();
        }
        return;
    }
    // Drops the single layer the constructor may have made, which would otherwise stay beneath the
    // loaded ones. In a static window it is kept.
    if (m_layers.size() == 1 && !(m_window && m_window->m_bStatic))
        DeleteGraphLayer(0, true);
    node->readString("Name", title, title);
    // A saved state is a file: only a share of the height in (0, 1] is taken.
    const float height = node->readFloat("Height", relativeHeight);
    if (std::isfinite(height) && height > 0 && height <= 1)
        relativeHeight = height;
    auto colour = [&](const char* key, uint32_t current) {
        // QColor::rgb() returns an opaque alpha in the top byte, so 0xECE9D8 comes back as
        // 0xFFECE9D8. The mask restores the 24-bit form the properties use.
        return uint32_t(node->readColor(key, QColor::fromRgb(QRgb(current))).rgb() & 0xFFFFFF);
    };
    properties.BackgroundColor = colour("BackgroundColor", properties.BackgroundColor);
    properties.GridColor = colour("GridColor", properties.GridColor);
    properties.FontColor = colour("FontColor", properties.FontColor);
    properties.Font = node->readFont("Font", properties.Font);
    if (m_window) {
        // The time scale belongs to the window, so when several areas are loaded it ends up with
        // the colours of the last one read.
        CVTimeScale* scale = m_window->GetTimeScale();
        scale->backgroundColour = properties.BackgroundColor;
        scale->gridColour = properties.GridColor;
        scale->fontColour = properties.FontColor;
    }
    for (std::unique_ptr<CXMLWorkData> child(node->getFirstNode("GraphLayer")); child;
         child.reset(node->getNextNode())) {
        auto* layer = new CVGraphLayer(this, QString());
        // The layer joins the stack before it reads its state, so the area already owns it and
        // lists it during the read.
        AddGraphLayer(layer);
        layer->Serialize(child.get(), true);
    }
    // A separate pass, so that links are refreshed only once the whole stack has been read.
    for (CVGraphLayer* layer : m_layers) {
        layer->UpdatePrimitivesData();
        layer->UpdatePrimitiveLinksData();
    }
}

void CVGraphArea::WriteRecord(CXMLWorkData& node) const
{
    node.writeInteger("ObjectType", 4);
    // The full address, so that it still compares equal to the live area.
    node.writeInt64("ObjHandle", qint64(reinterpret_cast<intptr_t>(this)));
    node.writeInteger("nIndex", GetIndex());
    node.writeInteger("BackgroundColor", int(properties.BackgroundColor));
    node.writeInteger("GridColor", int(properties.GridColor));
    node.writeInteger("FontColor", int(properties.FontColor));
    node.writeFont("Font", properties.Font);
    node.writeInteger("x", rect.left());
    node.writeInteger("y", rect.top());
    // QRect::right() is left + width - 1, so the 1 is added back: left 10 and width 100 give right
    // 109, and 109 - 10 + 1 = 100. A null rectangle gives 0.
    node.writeInteger("width", rect.right() - rect.left() + 1);
    node.writeInteger("height", rect.bottom() - rect.top() + 1);
    node.writeFloat("fHeight", relativeHeight, 8);
}

void CVGraphArea::ToXml(CXMLWorkData* parent) const
{
    if (!parent)
        return;
    CXMLWorkData* node = parent->createNode("Node", 1);
    if (!node)
        return;
    WriteRecord(*node);
    node->writeParameters();
    delete node;
}

// The height stored in the record is not used; the space is divided anew. With two areas present,
// each gets 1/3 and so does the new one, which is titled with the number 3. Only the colours, font
// and index come from the record, so the layers are those the constructor made.
CVGraphArea* CVGraphArea::FromXml(CVGraphWidget* window, const CXMLWorkData* node)
{
    if (!window || !node)
        return nullptr;
    const int index = node->readInteger("nIndex", -1);
    const int n = window->GetAreaCount();
    const float share = n > 0 ? 1.0f / float(n + 1) : 1.0f;
    for (int i = 0; i < n; ++i)
        window->GetArea(i)->relativeHeight = share;
    const CVGraphModule* module = window->module();
    auto* area = new CVGraphArea(window, share, text(module, "G0017", "Chart area") + QString(" %1").arg(n + 1));
    auto colour = [&](const char* key, uint32_t current) {
        return uint32_t(node->readColor(key, QColor::fromRgb(QRgb(current))).rgb() & 0xFFFFFF);
    };
    area->properties.BackgroundColor = colour("BackgroundColor", area->properties.BackgroundColor);
    area->properties.GridColor = colour("GridColor", area->properties.GridColor);
    area->properties.FontColor = colour("FontColor", area->properties.FontColor);
    // readFont is not a const member, hence the cast on the record.
    area->properties.Font = const_cast<CXMLWorkData*>(node)->readFont("Font", area->properties.Font);
    // An index outside the list appends the area.
    window->InsertArea(index, area);
    return area;
}

// In a window the search covers the series of all its indicators, not just those on this area's
// layers, so areas of one window give the same answer for a name. Hidden series are skipped.
int CVGraphArea::GetLastSignedTimePos(const unsigned short* name) const
{
    int last = -1;
    auto visit = [&](const CVPrimitive* primitive) {
        if (primitive->visible && primitive->NameIs(name))
            last = std::max(last, primitive->GetLastSignedTimePos());
    };
    if (m_window) {
        for (const CVIndicator* indicator : m_window->m_indicators)
            for (const CVPrimitive* primitive : indicator->primitives())
                visit(primitive);
        return last;
    }
    // An area outside a window knows only its own layers.
    for (const CVGraphLayer* layer : m_layers)
        for (const CVPrimitive* primitive : layer->primitives())
            visit(primitive);
    return last;
}

void CVGraphArea::OnDeleteArea()
{
    // Posted rather than carried out here, because the window's handling deletes this area, which
    // must not happen inside its own slot. The event queue takes ownership of the event.
    if (m_window)
        QCoreApplication::postEvent(m_window, new CustomEvent(CustomEvent::DeleteObject, GetIndex(), nullptr));
}
