/*
 * Saves the series that depend on an instrument as a tree of nested "Primitive" elements, and
 * builds them again from such a tree. Writing asks the core for each source's chain of owners,
 * arranges the series as WriteNodes keyed by source handle and line number, and writes parents
 * before children. Reading first turns the elements into ReadNodes, then walks them from the root,
 * reusing series the window already shows and creating missing indicators on their parent. Stored
 * handles serve as keys when reading and are not used as pointers. Layers, counts and positions
 * are brought up to date once, after the walk.
 */
#include "modules/chart/model/stserialize.h"

#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/graphwidget.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Ordered by the handle as an unsigned number, then by the line number.
using Key = std::pair<quintptr, int>;

// Elements nested deeper are not read; areas and layers a tree may ask for.
constexpr int kMostDepth = 64;
// place() opens areas and layers one by one until a node's index exists, so these bounds also
// limit how many one node can add. Valid indices run from 0 to 31 for areas and 0 to 63 for
// layers.
constexpr int kMostAreas = 32;
constexpr int kMostLayers = 64;

// Close line, close dots, bars, candles and HLC: the PRIMITIVE_TYPES values that
// CVPrimitive::IsType2 does not list.
bool isPriceView(const CVPrimitive* primitive)
{
    const int type = primitive->viewType;
    return type == 1 || type == 3 || type == 5 || type == 6 || type == 7;
}

// All lines of one indicator share this handle, which is why a Key needs the line number too.
void* sourceOf(const CVPrimitive* primitive)
{
    return primitive->indicator && primitive->indicator->GetHandle() ? primitive->indicator->GetHandle()
                                                                     : primitive->sourceHandle;
}

// Reads whole 16-bit units in place, so the text must be aligned; Writer::write copies the packed
// name out for that reason.
QString utf16(const unsigned short* units, int most)
{
    int n = 0;
    while (n < most && units[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), n);
}

QString latin(const char* text, int most)
{
    return QString::fromLatin1(text, int(strnlen(text, size_t(most))));
}

// A series not bound to an array has an empty name here.
QString arrayName(const CVPrimitive* primitive)
{
    return primitive->array() ? utf16(primitive->array()->instrument.name, 255) : QString();
}

// Goes area by area and layer by layer. firstNamed and firstPrice return the first match in this
// order.
std::vector<CVPrimitive*> allPrimitives(const CVGraphWidget* window)
{
    std::vector<CVPrimitive*> all, onLayer;
    for (int a = 0; a < window->GetAreaCount(); ++a) {
        const CVGraphArea* area = window->GetArea(a);
        for (int l = 0; l < area->GetLayerCount(); ++l) {
            window->GetLayerPrimitives(area->LayerAt(l), onLayer, true);
            all.insert(all.end(), onLayer.begin(), onLayer.end());
        }
    }
    return all;
}

// ---- writing ---------------------------------------------------------------------------

struct WriteNode
{
    Key key;
    CVPrimitive* primitive = nullptr;
    // A child is owned by its parent node, while the series it points to is not. The map drops a
    // repeated key and fixes the order in which siblings are written.
    std::map<Key, std::unique_ptr<WriteNode>> children;
};

WriteNode* find(WriteNode* root, const Key& key)
{
    // Searches depth first with a stack of its own instead of recursion. Children are pushed in
    // reverse, so the smallest key is looked at first.
    std::vector<WriteNode*> pending{root};
    while (!pending.empty()) {
        WriteNode* at = pending.back();
        pending.pop_back();
        if (at->key == key)
            return at;
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it)
            pending.push_back(it->second.get());
    }
    return nullptr;
}

struct Writer
{
    CVGraphWidget* window;
    Interface::Core& core;

    int number(const CVPrimitive* primitive) { return core.GetNumberPointArray(primitive->array()); }

    // For each series on the window, finds the series of its owners and hangs the whole chain into
    // the tree. Only chains that reach a node already in the tree are taken up, so series that do
    // not lead back to the root are left out.
    void build(WriteNode& root)
    {
        const std::vector<CVPrimitive*> all = allPrimitives(window);
        for (CVPrimitive* primitive : all) {
            const coreDpaPath* path = core.GetFullPathHandleDpa(sourceOf(primitive));
            // The path buffer is shared: it is copied before the next request.
            std::vector<void*> chain(path->list, path->list + std::max(path->count, 0));
            // A source without owners has nothing to hang under.
            if (chain.empty())
                continue;
            // Entry 0 is the series itself; each later entry is the owner of the one before it.
            std::vector<CVPrimitive*> stack{primitive};
            for (void* handle : chain) {
                // The owner's line that the last found series is built on. Handle and line must
                // both match, since one owner may show several lines.
                const int line = core.GetNumberOwnerLine(sourceOf(stack.back()));
                CVPrimitive* match = nullptr;
                for (CVPrimitive* other : all)
                    if (sourceOf(other) == handle && number(other) == line)
                        match = other;
                // An owner with no matching series on the window is stepped over, and the next
                // handle is tried for the same child.
                if (match)
                    stack.push_back(match);
            }
            // Runs from the outermost owner inward, because a parent must be in the tree before
            // its child. For the stack X, B, A it puts B under A and then X under B. With only the
            // series itself on the stack the loop does not run.
            for (size_t i = stack.size() - 1; i >= 1; --i) {
                CVPrimitive* parent = stack[i];
                CVPrimitive* child = stack[i - 1];
                const Key parentKey{quintptr(sourceOf(parent)), core.GetNumberOwnerLine(sourceOf(child))};
                const Key childKey{quintptr(sourceOf(child)), number(child)};
                // The parent is missing when the chain belongs to another instrument; the child is
                // then skipped. A child already present stays with everything below it.
                if (WriteNode* at = find(&root, parentKey); at && !at->children.count(childKey)) {
                    auto made = std::make_unique<WriteNode>();
                    made->key = childKey;
                    made->primitive = child;
                    at->children.emplace(childKey, std::move(made));
                }
            }
        }
    }

    // Writes one node as a "Primitive" element with its place, a "HandleInfo" and a "Data" child,
    // then its children inside it. The root has depth 0, so levels 0 to 63 are written and deeper
    // ones are dropped.
    void write(const WriteNode& node, CXMLWorkData& parent, int depth)
    {
        if (depth >= kMostDepth)
            return;
        std::unique_ptr<CXMLWorkData> element(parent.createNode("Primitive", 1));
        if (!element)
            return;
        CVPrimitive* primitive = node.primitive;
        void* source = sourceOf(primitive);
        element->writeInteger("nAreaIndex", window->GetPrimitiveArea(primitive));
        element->writeInteger("nLayerIndex", window->GetPrimitiveLayer(primitive));
        // On reading, this number is half of the node's key; nNumberLine below is the other half.
        element->writeInt64("hHandle", qint64(reinterpret_cast<intptr_t>(source)));
        element->writeBool("bInstrument", isPriceView(primitive));
        // Lines of one indicator carry the same value here, and the reader uses it to create that
        // indicator only once.
        element->writeInt64("hIndHandle",
                            qint64(reinterpret_cast<intptr_t>(primitive->indicator ? primitive->indicator->GetHandle()
                                                                                   : nullptr)));
        element->writeInteger("nIndexInLayer", primitive->GetIndex());

        std::unique_ptr<CXMLWorkData> info(element->createNode("HandleInfo", 1));
        // The null root, the number 0 and the line -1 are what gets written when the core fills
        // nothing in.
        void* root = nullptr;
        window->SendMessageCore(CORE_GET_ROOT_DPA, source, &root);
        int32_t systemNumber = 0;
        window->SendMessageCore(CORE_GET_DPA_SYSTEM_NUMBER, source, &systemNumber);
        auto name = std::make_unique<coreNameDpa>();
        std::memset(name.get(), 0, sizeof(coreNameDpa));
        window->SendMessageCore(CORE_GET_NAME_DPA, source, name.get());
        int32_t line = -1;
        window->SendMessageCore(CORE_GET_NUMBER_DPA, primitive->array(), &line);
        if (info) {
            info->writeInt64("hBaseSymbol", qint64(reinterpret_cast<intptr_t>(root)));
            info->writeInteger("nSysNumber", systemNumber);
            info->writeString("sPrimName", arrayName(primitive));
            info->writeInteger("nNumberLine", line);
            info->writeInt64("sInterfaceObject.m_if", qint64(reinterpret_cast<intptr_t>(name->owner.handle)));
            info->writeInt64("sInterfaceObject.m_object", qint64(reinterpret_cast<intptr_t>(name->owner.object)));
            info->writeInteger("sNameInstrument.m_periods.lenPeriod", name->instrument.period.count);
            info->writeInteger("sNameInstrument.m_periods.period", int(static_cast<unsigned char>(name->instrument.period.letter)));
            info->writeInteger("sNameInstrument.m_periods.startTime", name->instrument.period.second);
            // The name record is packed: its UTF-16 text is copied out before it is read.
            unsigned short symbol[255];
            // Copies 255 units of two bytes, 510 bytes, from the start of the instrument record;
            // utf16 then stops at 255 units even when no zero is among them.
            std::memcpy(symbol, reinterpret_cast<const char*>(name.get()) + offsetof(coreNameDpa, instrument), sizeof(symbol));
            info->writeString("sNameInstrument.m_szNameSymbol", utf16(symbol, 255));
            info->writeString("sNameInstrument.m_szType", latin(name->instrument.symbol, 255));
            info->writeString("sNameInterface.nameIntreface", latin(name->type, 255));
            info->writeString("sNameInterface.nameObject", latin(name->object, 255));
            info->writeString("sNameInterface.nameProvider", latin(name->provider, 255));
            info->writeInteger("nSzNumber", name->systemNumber);
            info->writeInteger("m_nLevelDpa", name->notView);
        }
        std::unique_ptr<CXMLWorkData> data(element->createNode("Data", 1));
        if (data) {
            // Names the source and the XML node to the core, which has the source's settings
            // written straight into that node.
            coreCopyObject copy{source, data->document(), data->node(), 0};
            window->SendMessageCore(CORE_ST_COPY_OBJECT, &copy, nullptr);
        }
        for (const auto& child : node.children)
            write(*child.second, *element, depth + 1);
        // "Data" is left as its owner wrote it through the core.
        if (info)
            info->writeParameters();
        element->writeParameters();
    }
};

// ---- reading ---------------------------------------------------------------------------

struct ReadNode
{
    Key key;
    int area = 0;
    int layer = 0;
    bool instrument = false;
    // Key into Reader::made; nodes with an equal value are lines of the same indicator.
    quintptr indicator = 0;
    QString name;
    QString type, owner, object;
    QString symbol;
    // Refers into the XML document without copying it, so the document has to stay open until the
    // tree has been applied.
    coreDpaSettingsNode data{nullptr, nullptr, 0};
    int drawOrder = 0;
    std::map<Key, std::unique_ptr<ReadNode>> children;
};

// Reads a single element without its nested "Primitive" elements. Without a "HandleInfo" the name
// stays empty and the line number is -1.
std::unique_ptr<ReadNode> describe(const CXMLWorkData& element)
{
    auto node = std::make_unique<ReadNode>();
    node->area = element.readInteger("nAreaIndex", 0);
    node->layer = element.readInteger("nLayerIndex", 0);
    node->instrument = element.readBool("bInstrument", false);
    node->indicator = quintptr(element.readInt64("hIndHandle", 0));
    node->drawOrder = element.readInteger("nIndexInLayer", 0);
    int line = -1;
    if (std::unique_ptr<CXMLWorkData> info(element.getFirstNode("HandleInfo")); info) {
        info->readString("sPrimName", QString(), node->name);
        line = info->readInteger("nNumberLine", -1);
        info->readString("sNameInterface.nameIntreface", QString(), node->type);
        info->readString("sNameInterface.nameProvider", QString(), node->owner);
        info->readString("sNameInterface.nameObject", QString(), node->object);
        info->readString("sNameInstrument.m_szNameSymbol", QString(), node->symbol);
    }
    node->key = Key{quintptr(element.readInt64("hHandle", 0)), line};
    std::unique_ptr<CXMLWorkData> data(element.getFirstNode("Data"));
    // Settings may also stand under "PrimitiveEx"; that node is tried only when there is no
    // "Data".
    if (!data)
        data.reset(element.getFirstNode("PrimitiveEx"));
    if (data)
        node->data = coreDpaSettingsNode{data->document(), data->node(), 0};
    return node;
}

// The "Primitive" children of an element into the node: siblings in a loop,
// nesting by recursion to a bounded depth; a repeated key is dropped with its subtree.
void readChildren(const CXMLWorkData& element, ReadNode& into, int depth)
{
    if (depth >= kMostDepth)
        return;
    std::unique_ptr<CXMLWorkData> child(element.getFirstNode("Primitive"));
    while (child) {
        std::unique_ptr<ReadNode> node = describe(*child);
        // Tested before going deeper, so the subtree of a repeated key is not even read.
        if (!into.children.count(node->key)) {
            readChildren(*child, *node, depth + 1);
            into.children.emplace(node->key, std::move(node));
        }
        // getNextNode takes no name and carries on the search begun by getFirstNode on the same
        // object. Another lookup on this element inside the loop would disturb it.
        child.reset(element.getNextNode());
    }
}

bool isProvider(const QString& type)
{
    // The type comes from the stored tree and may be any text, so only these types lead to a
    // provider lookup. isSourceProvider in primitivexml.cpp keeps the same list.
    static const char* const kTypes[] = {iface::Candle, iface::Indicators, iface::IndicatorLanguage,
                                         iface::ChartPatterns, iface::DealingHistory};
    for (const char* known : kTypes)
        if (type == QLatin1String(known))
            return true;
    return false;
}

struct Reader
{
    CVGraphWidget* window;
    // Decides which missing indicators are created: 0 those not below a sign series, 1 only those
    // below one, 2 both.
    int mode;
    // Stored indicator handle to the indicator made for it in this run. A later node with the same
    // handle places another line of it instead of creating a second indicator.
    std::map<quintptr, CVIndicator*> made;

    CVPrimitive* firstNamed(const QString& name) const
    {
        for (CVPrimitive* primitive : allPrimitives(window))
            if (arrayName(primitive) == name)
                return primitive;
        return nullptr;
    }
    CVPrimitive* firstPrice() const
    {
        for (CVPrimitive* primitive : allPrimitives(window))
            if (isPriceView(primitive))
                return primitive;
        return nullptr;
    }

    // The created indicator's line of the node's name, moved to the node's place; null when it cannot be placed.
    CVPrimitive* place(CVIndicator* indicator, const ReadNode& node)
    {
        CVPrimitive* primitive = nullptr;
        for (CVPrimitive* candidate : indicator->primitives())
            if (arrayName(candidate) == node.name) {
                primitive = candidate;
                break;
            }
        // The indices are checked before the loops below, which would otherwise open areas and
        // layers up to whatever number the tree holds.
        if (!primitive || node.area < 0 || node.layer < 0 || node.area >= kMostAreas || node.layer >= kMostLayers)
            return nullptr;
        if (window->GetAreaCount() == 0)
            window->CreateFirstArea();
        // With one area open and an index of 2, two more are opened. A negative answer means that
        // no area could be made and ends the loop.
        while (window->GetAreaCount() <= node.area)
            if (window->CreateArea(-1) < 0)
                return nullptr;
        CVGraphArea* area = window->GetArea(node.area);
        while (area->GetLayerCount() <= node.layer)
            area->AddGraphLayer(new CVGraphLayer(area, QString()));
        CVGraphLayer* from = primitive->GetLayer();
        CVGraphLayer* to = area->LayerAt(node.layer);
        // The pointer changes first, then the layer left and the layer joined both refresh their
        // lines. A series that stays on its layer needs only one refresh.
        primitive->SetLayer(to);
        if (from && from != to)
            from->UpdatePrimitivesData();
        to->UpdatePrimitivesData();
        primitive->drawOrder = node.drawOrder;
        return primitive;
    }

    void applyChildren(const ReadNode& node, CVPrimitive* parent, bool notBelowSign, int depth)
    {
        if (depth >= kMostDepth)
            return;
        // Children never bind to the parent itself; only the root node may do that.
        for (const auto& child : node.children)
            apply(*child.second, parent, notBelowSign, false, depth + 1);
    }

    // Settles one node by the first case that fits: the instrument itself, an existing sign
    // series, a further line of an indicator already made, a nested instrument, and last a new
    // indicator. The order matters, as creation is reached only when nothing present can be used.
    // Where no series is found or placed, the node's children are dropped with it.
    void apply(const ReadNode& node, CVPrimitive* parent, bool notBelowSign, bool bindToParent, int depth)
    {
        // Without a given instrument the root stands for the first price series on the window and
        // passes its draw order to it.
        if (!parent) {
            parent = firstPrice();
            if (!parent)
                return;
            parent->drawOrder = node.drawOrder;
            applyChildren(node, parent, true, depth);
            return;
        }
        if (bindToParent && isPriceView(parent)) {
            // The series given by the caller keeps its present position; the draw order stored in
            // the node is not taken.
            parent->drawOrder = parent->GetIndex();
            applyChildren(node, parent, true, depth);
            return;
        }
        // The name pointer below refers into this string, so the string must stay alive during the
        // three tests.
        const std::u16string units = node.name.toStdU16String();
        const auto* name = reinterpret_cast<const unsigned short*>(units.c_str());
        if (CVSign::IsSignName(name) || CVSign::IsStName(name) || CVSign::IsStDealName(name)) {
            // Sign series are not created here. One of the same name must already be on the
            // window, and its children are then applied as lying below a sign.
            CVPrimitive* sign = firstNamed(node.name);
            if (!sign)
                return;
            sign->drawOrder = node.drawOrder;
            applyChildren(node, sign, false, depth);
            return;
        }
        // Comes before the mode test, so further lines of an indicator already made are placed in
        // every mode.
        if (auto it = made.find(node.indicator); it != made.end()) {
            if (CVPrimitive* placed = place(it->second, node))
                applyChildren(node, placed, notBelowSign, depth);
            return;
        }
        if (node.instrument) {
            // An instrument inside the tree is not opened; what hangs on it goes to the current
            // parent instead.
            applyChildren(node, parent, notBelowSign, depth);
            return;
        }
        const bool create = mode == 2 || (mode == 0 && notBelowSign) || (mode == 1 && !notBelowSign);
        // Skipping an indicator also skips its subtree, as its children would have no parent to be
        // built on.
        if (!create)
            return;
        void* provider = nullptr;
        if (isProvider(node.type) && window->module()) {
            const QByteArray t = node.type.left(254).toLatin1(), o = node.owner.left(254).toLatin1(),
                             n = node.object.left(254).toLatin1();
            provider = window->module()->GetInterfaceByName(t.constData(), o.constData(), n.constData());
        }
        if (!provider) {
            window->m_bProviderMissing = true;
            return;
        }
        // Made in the area it is placed in, so that no area is opened for it on the way.
        const int current = window->m_nCurrentArea;
        if (node.area >= 0 && node.area < kMostAreas) {
            while (window->GetAreaCount() <= node.area)
                if (window->CreateArea(-1) < 0)
                    break;
            // If not enough areas could be opened, the current area stays as it was.
            if (node.area < window->GetAreaCount())
                window->m_nCurrentArea = node.area;
        }
        void* handle = window->CreateIndicator(provider, node.symbol, parent, 0, &node.data, nullptr, false);
        // Put back at once, before the result is looked at, so a failed creation does not leave
        // another area current.
        window->m_nCurrentArea = current;
        CVIndicator* indicator = handle ? window->FindIndicator(handle) : nullptr;
        if (!indicator)
            return;
        // Noted before placing, so another line of this indicator can still be placed when this
        // one cannot.
        made[node.indicator] = indicator;
        if (CVPrimitive* placed = place(indicator, node))
            applyChildren(node, placed, notBelowSign, depth);
    }
};

void tidy(CVGraphWidget* window)
{
    // Unused layers go first, so the counts, the scale width and the positions are worked out for
    // the layers that remain.
    window->DeleteUnusedLayers();
    window->UpdatePrimitiveCountState();
    window->UpdateScaleWidth();
    window->UpdatePrimitivePositions();
    window->update();
}

// Parses the whole tree before the window is changed, then applies it from the root. The answer is
// 0 when there is no "Primitive" element, and 1 once the tree has been walked, even if some nodes
// were skipped.
int read(CVGraphWidget* window, CXMLWorkData& node, CVPrimitive* instrument, int mode)
{
    node.readParameters();
    std::unique_ptr<CXMLWorkData> first(node.getFirstNode("Primitive"));
    if (!first) {
        tidy(window);
        return 0;
    }
    std::unique_ptr<ReadNode> root = describe(*first);
    readChildren(*first, *root, 1);
    // Further top-level elements hang on the root.
    std::unique_ptr<CXMLWorkData> sibling(node.getNextNode());
    while (sibling) {
        std::unique_ptr<ReadNode> extra = describe(*sibling);
        // A top-level element with the key of a child already on the root is dropped.
        if (!root->children.count(extra->key)) {
            readChildren(*sibling, *extra, 1);
            root->children.emplace(extra->key, std::move(extra));
        }
        sibling.reset(node.getNextNode());
    }
    Reader reader{window, mode, {}};
    // One rebuild of the positions at the end, not one per indicator made.
    const bool deferred = window->m_bDeferPositions;
    window->m_bDeferPositions = true;
    // Only the root may bind to the given instrument, and only if there is one; otherwise apply
    // looks for the first price series.
    reader.apply(*root, instrument, true, instrument != nullptr, 0);
    window->m_bDeferPositions = deferred;
    tidy(window);
    return 1;
}

} // namespace

namespace StSerialize {

int WriteToXml(CVGraphWidget* window, CXMLWorkData* node, CVPrimitive* instrument)
{
    if (!window || !node || !instrument || !window->module())
        return 0;
    Writer writer{window, window->module()->core()};
    WriteNode root;
    root.key = Key{quintptr(sourceOf(instrument)), writer.number(instrument)};
    root.primitive = instrument;
    writer.build(root);
    // The old content is cleared only after the new tree has been built, right before it is
    // written.
    node->clearNode();
    writer.write(root, *node, 0);
    node->writeParameters();
    return 1;
}

// Works only when exactly one series on the window has view type 5, which becomes the root. With
// none or with a second one the choice would be unclear, and the answer is 0.
int WriteToXml(CVGraphWidget* window, const coreStCopyPasteData* record)
{
    if (!window || !record || !window->module())
        return 0;
    CVPrimitive* candles = nullptr;
    for (CVPrimitive* primitive : allPrimitives(window))
        if (primitive->viewType == 5) {
            if (candles)
                return 0;
            candles = primitive;
        }
    if (!candles)
        return 0;
    CXMLWorkData node(window->module()->CoreHandle(), record->document, record->node, window->module()->SendCallback());
    return WriteToXml(window, &node, candles);
}

int ReadFromXml(CVGraphWidget* window, CXMLWorkData* node, CVPrimitive* instrument)
{
    if (!window || !node)
        return 0;
    // A direct read has no record to take a mode from, so it passes PasteAll.
    return read(window, *node, instrument, PasteAll);
}

bool ReadFromXml(CVGraphWidget* window, const coreStCopyPasteData* record)
{
    if (!window || !record || !window->module())
        return false;
    CXMLWorkData node(window->module()->CoreHandle(), record->document, record->node, window->module()->SendCallback());
    // No instrument is given, so the root goes to the first price series on the window. The
    // record's mode decides which indicators are made, and false also covers a node without
    // elements.
    return read(window, node, nullptr, record->mode) == 1;
}

} // namespace StSerialize
