/*
 * Stores a chart window's colours, fonts, areas and one instrument's objects in an XML document,
 * and puts such a document on a window. Both directions go through XMLWorkData, which opens the
 * document by a request to the core, offers its root node for reading or writing, and closes it
 * once. Writing finishes each child node before the close. Reading goes in a fixed order: look,
 * areas and layers, objects, heights, the instrument's tree, and last the moves of objects to
 * their layers, since a move needs both its object and its target layer to exist.
 */
#include "modules/chart/model/template.h"

#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/stserialize.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {
// Longest path the core's open request holds.
constexpr int kMostPathUnits = 254;
// At most this many areas and layers per area come from a template.
constexpr int kMostAreas = 32;
constexpr int kMostLayers = 64;
} // namespace

namespace Template {

QString GetDirectory(const CVGraphModule* module)
{
    // Without a module the path is empty, which the XMLWorkData constructor refuses.
    if (!module)
        return QString();
    if (module->IsMultiUserMode()) {
        const QString work = module->GetWorkFolderFromMain();
        // Never the root: without a work folder the shared templates folder serves.
        if (work.isEmpty())
            return module->GetPathByFolderType(FX_FOLDER_TEMPLATES);
        return work + "/templates";
    }
    return module->GetPathByFolderType(FX_FOLDER_SINGLE_USER_TEMPLATES);
}

// Either ends with an open document or throws. After a throw the destructor does not run, so no
// close is sent for a document that was never opened.
XMLWorkData::XMLWorkData(CVGraphModule* module, const QString& path, bool writeAtExit)
    : m_module(module), m_writeAtExit(writeAtExit)
{
    const QString failure = module ? module->tr("G0166") : QStringLiteral("Could not create XMLWorkData object");
    // A longer path would be cut to another file: it is refused.
    if (!module || !module->SendCallback() || path.isEmpty() || path.size() > kMostPathUnits)
        throw Exception(failure);
    // Zeroing serves twice: the path is copied without its terminator, so the zeros behind it end
    // the string, and a document pointer that is still null after the request means the open
    // failed.
    coreXmlFile open;
    std::memset(&open, 0, sizeof(open));
    std::memcpy(open.path, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
    module->SendCallback()(module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&open), 0);
    if (!open.document)
        throw Exception(failure);
    m_document = open.document;
    m_node = std::make_unique<CXMLWorkData>();
}

// Covers early exits too: if an exception leaves the caller, the document is still closed, and
// written first when writeAtExit is set. The result of the close is lost here, so a caller who
// needs it calls Close himself.
XMLWorkData::~XMLWorkData()
{
    Close();
}

bool XMLWorkData::Close()
{
    if (m_closed || !m_document)
        return false;
    // Set before the work so that the document is closed only once. A second call returns false
    // even if the first succeeded, so only the first result tells whether the file was written.
    m_closed = true;
    // The node's values have to reach the document before the core closes it.
    if (m_writeAtExit && m_node)
        m_node->writeParameters();
    return m_module->SendCallback()(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(m_document),
                                    0) == 0;
}

// Must come before any read or write through node(): it ties the node to the open document and the
// named element.
void XMLWorkData::inicParameters(const char* name)
{
    m_node->inicParameters(m_module->CoreHandle(), m_document, name, m_module->SendCallback());
}

void XMLWorkData::readParameters()
{
    m_node->readParameters();
}

// Failure shows in two ways: false for a window that is missing, loading or without a module, or
// when the close fails, and an XMLWorkData::Exception when the document cannot be opened.
bool Create(CVGraphWidget* window, const QString& path, CVPrimitive* instrument, const std::vector<CVPrimitive*>&)
{
    if (!window || window->m_bLoading || !window->module())
        return false;
    XMLWorkData document(window->module(), path, true);
    document.inicParameters("IndicatorTemplates");
    CXMLWorkData& top = *document.node();
    // Emptied first, so that areas and values of a file being overwritten do not mix with the new
    // ones.
    top.clearNode();
    top.writeInteger("AreasBackgroundColor", int(window->m_clrBackground));
    top.writeInteger("AreasGridColor", int(window->m_clrGrid));
    top.writeInteger("AreasFontColor", int(window->m_clrFont));
    top.writeFont("AreasFont", window->m_fontChart);
    top.writeFont("AreasTitleFont", window->m_fontSecond);
    top.writeInteger("TimeScaleGridColor", int(window->GetTimeScale()->gridColour));
    top.writeInteger("TimeScaleBackgroundColor", int(window->GetTimeScale()->backgroundColour));
    top.writeInteger("InstrumentArea", window->GetPrimitiveArea(instrument));
    top.writeInteger("InstrumentLayer", window->GetPrimitiveLayer(instrument));
    top.writeInteger("AreaCount", window->GetAreaCount());
    for (int i = 0; i < window->GetAreaCount(); ++i) {
        CVGraphArea* area = window->GetArea(i);
        std::unique_ptr<CXMLWorkData> element(top.createNode("Area", 1));
        if (!element)
            continue;
        element->writeInteger("LayerCount", area->GetLayerCount());
        area->ToXml(element.get());
        // Layer elements get no content here. The instrument's objects go into PrimitiveTree
        // below, and Apply rebuilds them from there.
        for (int l = 0; l < area->GetLayerCount(); ++l)
            delete element->createNode("Layer", 1);
        element->writeParameters();
    }
    if (std::unique_ptr<CXMLWorkData> heights(top.createNode("AreaHeightList", 1)); heights) {
        heights->writeInteger("Count", window->GetAreaCount());
        // Keys carry the area's index: a height of 0.25 in area 1 is written as a1 = "0.25". Apply
        // builds the same keys, so the two must change together.
        for (int i = 0; i < window->GetAreaCount(); ++i)
            heights->writeString(QStringLiteral("a%1").arg(i).toLatin1().constData(),
                                 QString::number(double(window->GetArea(i)->relativeHeight), 'g', 8));
        heights->writeParameters();
    }
    if (std::unique_ptr<CXMLWorkData> tree(top.createNode("PrimitiveTree", 0)); tree && instrument)
        StSerialize::WriteToXml(window, tree.get(), instrument);
    // Closed by hand to return the result; the destructor then finds the document already closed.
    return document.Close();
}

void Apply(CVGraphWidget* window, const QString& path, CVPrimitive* instrument)
{
    if (!window || window->m_bLoading || !window->module())
        return;
    // The file the trader picked is his, wherever it lies: read as it is,
    // and nothing beside it or of it changed.
    const fx::PickedFileRead picked(path);
    // Opened without writing at exit. Being declared after picked, the document is destroyed, and
    // so closed, before picked is.
    XMLWorkData document(window->module(), path, false);
    document.inicParameters("IndicatorTemplates");
    document.readParameters();
    CXMLWorkData& top = *document.node();
    // Each current value is passed as the default, so a key missing from the file leaves that part
    // of the look alone.
    window->m_clrBackground = unsigned(top.readInteger("AreasBackgroundColor", int(window->m_clrBackground)));
    window->m_clrGrid = unsigned(top.readInteger("AreasGridColor", int(window->m_clrGrid)));
    window->m_clrFont = unsigned(top.readInteger("AreasFontColor", int(window->m_clrFont)));
    // Copies serve as defaults because readFont fills the very members they come from.
    const CFxGraphFont chart = window->m_fontChart, title = window->m_fontSecond;
    top.readFont("AreasFont", window->m_fontChart, chart);
    window->m_fontChart.StoreSize(window->m_fontChart.logicalPointSize());
    top.readFont("AreasTitleFont", window->m_fontSecond, title);
    window->m_fontSecond.StoreSize(window->m_fontSecond.logicalPointSize());
    CVTimeScale* scale = window->GetTimeScale();
    scale->backgroundColour = unsigned(top.readInteger("TimeScaleBackgroundColor", int(scale->backgroundColour)));
    scale->gridColour = unsigned(top.readInteger("TimeScaleGridColor", int(scale->gridColour)));

    const int areaCount = top.readInteger("AreaCount", -1);
    // A file without AreaCount gives only colours and fonts.
    if (areaCount == -1)
        return;
    // Areas are added but never removed: with 3 in the file and 5 in the window, 5 stay; with 40
    // in the file, at most 32 are aimed at. A negative count adds none.
    const int wanted = std::min(areaCount, kMostAreas);
    while (window->GetAreaCount() < wanted)
        if (window->CreateArea(-1) < 0)
            break;

    // A primitive's destination, noted while reading. It is named by indicator handle and line
    // index, and looked up only when the moves are made.
    struct Move
    {
        void* handle;
        int line;
        int area;
        int layer;
    };
    std::vector<Move> moves;
    std::map<qint64, void*> made;
    const QString layerTitle = window->module()->tr("G0034") + " 1";
    std::unique_ptr<CXMLWorkData> areaElement(top.getFirstNode("Area"));
    for (int i = 0; areaElement && i < wanted && i < window->GetAreaCount(); ++i) {
        CVGraphArea* area = window->GetArea(i);
        std::unique_ptr<CXMLWorkData> record(areaElement->getFirstNode("Node"));
        if (record) {
            area->properties.BackgroundColor =
                uint32_t(record->readInteger("BackgroundColor", int(area->properties.BackgroundColor)));
            area->properties.GridColor = uint32_t(record->readInteger("GridColor", int(area->properties.GridColor)));
            area->properties.FontColor = uint32_t(record->readInteger("FontColor", int(area->properties.FontColor)));
            area->properties.Font = record->readFont("Font", area->properties.Font);
        }
        // A missing LayerCount reads as -1, so no layer is added and none of the area's Layer
        // elements is read.
        const int layers = std::min(areaElement->readInteger("LayerCount", -1), kMostLayers);
        while (area->GetLayerCount() < layers)
            area->AddGraphLayer(new CVGraphLayer(area, layerTitle));
        // getNextNode is called on the parent without a name, so the parent keeps the place of the
        // walk. Another getFirstNode on the same parent inside the loop would disturb it.
        std::unique_ptr<CXMLWorkData> layerElement(areaElement->getFirstNode("Layer"));
        for (int j = 0; layerElement && j < layers && j < area->GetLayerCount(); ++j) {
            CVGraphLayer* layer = area->LayerAt(j);
            std::unique_ptr<CXMLWorkData> primitive(layerElement->getFirstNode("Primitive"));
            while (primitive) {
                std::unique_ptr<CXMLWorkData> node(primitive->getFirstNode("Node"));
                if (node) {
                    const qint64 old = node->readInt64("ObjHandle", 0);
                    const int line = node->readInteger("ObjectLineIndex", -1);
                    void* handle = nullptr;
                    if (auto it = made.find(old); it != made.end()) {
                        handle = it->second;
                    } else {
                        coreUndoRefresh out, in;
                        std::memset(&out, 0, sizeof(out));
                        std::memset(&in, 0, sizeof(in));
                        CVPrimitive::FromXml(window, node.get(), primitive.get(), layer, &out, 0,
                                             node->readInteger("ObjectType", -1), &in, instrument, true);
                        // Only a success is remembered; after a failure, the next element with the
                        // same handle tries again.
                        if (out.newHandle)
                            made[old] = handle = out.newHandle;
                    }
                    if (handle)
                        moves.push_back(Move{handle, line, node->readInteger("nArea", -1), node->readInteger("nLayer", -1)});
                }
                primitive.reset(layerElement->getNextNode());
            }
            layerElement.reset(areaElement->getNextNode());
        }
        areaElement.reset(top.getNextNode());
    }

    if (std::unique_ptr<CXMLWorkData> heights(top.getFirstNode("AreaHeightList")); heights) {
        // Heights are shares among a given number of areas, so they are taken only if the counts
        // agree: a list for 2 areas is ignored in a window with 3.
        if (heights->readInteger("Count", -1) == window->GetAreaCount())
            for (int k = 0; k < window->GetAreaCount(); ++k) {
                const float height = heights->readFloat(QStringLiteral("a%1").arg(k).toLatin1().constData(), -1.0f);
                // A template is a file: as with a saved state, only a share of
                // the height in (0, 1] is taken; anything else keeps the area's.
                if (std::isfinite(height) && height > 0 && height <= 1)
                    window->GetArea(k)->relativeHeight = height;
            }
    }
    if (std::unique_ptr<CXMLWorkData> tree(top.getFirstNode("PrimitiveTree")); tree)
        StSerialize::ReadFromXml(window, tree.get(), instrument);

    for (const Move& move : moves) {
        CVIndicator* source = window->FindIndicator(move.handle);
        CVPrimitive* primitive = source ? source->FindByLineIndex(move.line) : nullptr;
        CVGraphArea* area = window->GetArea(move.area);
        // The indexes come from the file, so the layer is checked against the area's present
        // count; a missing nLayer, read as -1, drops the move.
        CVGraphLayer* layer = area && move.layer >= 0 && move.layer < area->GetLayerCount() ? area->LayerAt(move.layer)
                                                                                           : nullptr;
        if (!primitive || !layer)
            continue;
        // Fetched before SetLayer replaces it, because the layer left behind must refresh its data
        // as well as the new one.
        CVGraphLayer* from = primitive->GetLayer();
        primitive->SetLayer(layer);
        if (from)
            from->UpdatePrimitivesData();
        layer->UpdatePrimitivesData();
    }
    // Done once after all moves, when every primitive is on its final layer.
    window->UpdatePrimitivePositions();
    window->update();
}

} // namespace Template
