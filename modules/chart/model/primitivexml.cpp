// A series' data source as an element of the chart's object XML, and the
// data source made again from such an element (undo steps, templates).
#include "modules/chart/model/primitive.h"

#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/kit/toolbar.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Largest output count accepted from the core on a paste. IndicatorFromXml tests it before the
// count sizes its vector of arrays.
constexpr int kMostLines = 256;

// Stops at the first zero unit or after the given number of units, so a field filled to its end
// without a terminator is not read past its bound.
QString utf16Text(const unsigned short* units, int most)
{
    int n = 0;
    while (n < most && units[n])
        ++n;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), n);
}

QString latinText(const char* text, int most)
{
    return QString::fromLatin1(text, int(strnlen(text, size_t(most))));
}

// An address stored as a plain number. IndicatorFromXml compares such numbers to tell whether an
// element and a refresh record mean the same source.
qint64 identity(const void* object)
{
    return qint64(reinterpret_cast<intptr_t>(object));
}

// The providers the chart makes data sources of. An element from a file
// may name any interface; only these are ever asked to make something.
bool isSourceProvider(const QString& type)
{
    // The comparison is exact and case-sensitive. isProvider in stserialize.cpp holds the same
    // five types, so both lists have to change together.
    static const char* const kTypes[] = {iface::Candle, iface::Indicators, iface::IndicatorLanguage,
                                         iface::ChartPatterns, iface::DealingHistory};
    for (const char* known : kTypes)
        if (type == QLatin1String(known))
            return true;
    return false;
}

// A line made again by an undo goes back to its place among the layer's
// lines, so that the drawing tools written after it find it by that place.
void restorePlace(CVPrimitive* primitive, int place)
{
    // A missing series, a series without a layer or a negative place leaves the order as it is.
    CVGraphLayer* layer = primitive ? primitive->GetLayer() : nullptr;
    if (!layer || place < 0)
        return;
    std::vector<CVPrimitive*>& lines = layer->primitives();
    auto at = std::find(lines.begin(), lines.end(), primitive);
    if (at == lines.end())
        return;
    // The series is taken out first, so the place counts positions among the other lines. With A B
    // C X and place 1, the erase leaves A B C and the insert gives A X B C, numbered 0 to 3 below.
    // A place past the end is cut to the end.
    lines.erase(at);
    lines.insert(lines.begin() + std::min(size_t(place), lines.size()), primitive);
    // The layer takes its lines again from the window's walk, sorted by draw
    // order, whenever it reloads (an undo's end does): the order set here must
    // be the one that sort keeps.
    for (size_t k = 0; k < lines.size(); ++k)
        lines[k]->drawOrder = int(k);
}

// Null stands for an unlisted provider type as well as for a failed lookup; both callers then make
// nothing.
void* providerOf(CVGraphWidget* window, const CXMLWorkData& element)
{
    QString type, owner, name;
    element.readString("InterfaceName", QString(), type);
    element.readString("ProviderName", QString(), owner);
    element.readString("InterfaceObjectName", QString(), name);
    if (!window->module() || !isSourceProvider(type))
        return nullptr;
    // Each name is cut to 254 characters, whatever length the element carries. The byte arrays are
    // named variables so that the pointers passed on the next line stay valid during the call.
    const QByteArray t = type.left(254).toLatin1(), o = owner.left(254).toLatin1(), n = name.left(254).toLatin1();
    return window->module()->GetInterfaceByName(t.constData(), o.constData(), n.constData());
}

// One line on one layer is enough. InstrumentFromXml uses this to find an area that is free to
// take an instrument.
bool showsPrimitives(const CVGraphWidget* window, const CVGraphArea* area)
{
    for (int i = 0; i < area->GetLayerCount(); ++i)
        if (window->GetLayerPrimitivesCount(area->LayerAt(i), false) > 0)
            return true;
    return false;
}

// An instrument is recognised by its source's primary() and not by the view type; a line without a
// data source does not count.
bool showsInstrument(const CVGraphWidget* window, const CVGraphArea* area)
{
    std::vector<CVPrimitive*> shown;
    for (int i = 0; i < area->GetLayerCount(); ++i) {
        window->GetLayerPrimitives(area->LayerAt(i), shown, false);
        for (const CVPrimitive* primitive : shown)
            if (primitive->indicator && primitive->indicator->primary())
                return true;
    }
    return false;
}

// The new layer goes to the end, so its index is the former layer count. That is why callers
// accept a stored index equal to the count.
CVGraphLayer* appendLayer(CVGraphArea* area)
{
    auto* layer = new CVGraphLayer(area, QString());
    area->AddGraphLayer(layer);
    return layer;
}

// Gives a layer even for an area that has none, by appending one.
CVGraphLayer* firstLayer(CVGraphArea* area)
{
    return area->GetLayerCount() > 0 ? area->LayerAt(0) : appendLayer(area);
}

// The number itself travels in the pointer argument, not the address of a variable. The result
// stays null when the core fills nothing in, and -1 means no number, so the core is not asked.
void* arrayBySystemNumber(const CVGraphWidget* window, int systemNumber)
{
    if (systemNumber == -1)
        return nullptr;
    void* array = nullptr;
    window->SendMessageCore(CORE_GET_DPA_BY_SYSTEM_NUMBER, reinterpret_cast<const void*>(intptr_t(systemNumber)),
                            &array);
    return array;
}

// Pairs the handle stored in the element with the handle of the source made now. IndicatorFromXml
// reads the same pair from its refreshIn to find an indicator that came back under a new handle.
// The provider is written on both sides.
void fillRefresh(coreUndoRefresh* refresh, void* provider, const CXMLWorkData& element, void* handle)
{
    if (!refresh)
        return;
    refresh->oldInterface = provider;
    refresh->oldHandle = reinterpret_cast<void*>(intptr_t(element.readInt64("ObjHandle", 0)));
    refresh->newInterface = provider;
    refresh->newHandle = handle;
}

// Position of the source in the window's list, or -1 when it is not there. ToXml stores it as
// PrimitiveIndex, and the instrument paste uses it to restore the order.
int indexOfSource(const CVGraphWidget* window, const CVIndicator* indicator)
{
    const auto& list = window->m_indicators;
    const auto at = std::find(list.begin(), list.end(), indicator);
    return at == list.end() ? -1 : int(at - list.begin());
}

} // namespace

// Asks the core what kind of source the series draws and writes the fields that kind needs, then
// the place and provider fields shared by both kinds. Null comes back when the parent, the window
// or the array is missing, before a child node is created.
CXMLWorkData* CVPrimitive::ToXml(CXMLWorkData* parent) const
{
    CVGraphWidget* window = GetWidget();
    const fxDataPointArray* header = array();
    if (!parent || !window || !header)
        return nullptr;
    // The data source's own handle is preferred; a series without one is described by the handle
    // in its array's header.
    void* source = indicator && indicator->GetHandle() ? indicator->GetHandle() : header->dpa;

    auto name = std::make_unique<coreNameDpa>();
    // Zeroed first, so that a field the core leaves alone reads as zero or as empty text. With
    // notView left at 0 the source is written as an instrument.
    std::memset(name.get(), 0, sizeof(coreNameDpa));
    window->SendMessageCore(CORE_GET_NAME_DPA, source, name.get());
    const bool isIndicator = name->notView != 0;

    CXMLWorkData* node = parent->createNode("Node", 1);
    if (!node)
        return nullptr;
    if (isIndicator) {
        auto instrument = std::make_unique<coreNameInstrument>();
        std::memset(instrument.get(), 0, sizeof(coreNameInstrument));
        window->SendMessageCore(CORE_GET_NAME_INSTRUMENT_DPA, source, instrument.get());
        int32_t number = 0;
        window->SendMessageCore(CORE_GET_NUMBER_DPA, header, &number);
        node->writeInteger("ObjectType", 1);
        node->writeString("ObjectName", utf16Text(instrument->name, 255));
        // The core's number counts from 1 and the stored index from 0, so number 3 is written as
        // 2. For 0 or less the series' own lineIndex is used.
        node->writeInteger("ObjectLineIndex", number > 0 ? number - 1 : lineIndex);
        node->writeInteger("ObjectLines", int(indicator ? indicator->GetPrimitiveMask() : 0));
    } else {
        // Starts as the period in the array's header, which is what gets written if the core does
        // not replace it.
        namePeriod period = header->instrument.period;
        window->SendMessageCore(CORE_GET_SOURCE_INSTRUMENT_DPA, source, &period);
        node->writeInteger("ObjectType", 0);
        node->writeString("ObjectName", utf16Text(header->instrument.name, 255));
        node->writeString("ObjectViewType", latinText(header->instrument.symbol, 255));
        // Goes through unsigned char so that a letter above 127 is not stored as a negative
        // number. InstrumentFromXml casts it back to char.
        node->writeInteger("ObjectPeriod", int(static_cast<unsigned char>(period.letter)));
        node->writeInteger("ObjectPeriodLen", period.count);
        node->writeInteger("ObjectPeriodStart", period.second);
    }
    node->writeInt64("ObjHandle", identity(source));
    node->writeInt64("SourceArea", identity(GetArea()));
    node->writeInt64("ObjectInternalPointer", identity(this));
    const int areaIndex = window->GetPrimitiveArea(this);
    const int layerIndex = window->GetPrimitiveLayer(this);
    node->writeInteger("nArea", areaIndex);
    node->writeInteger("nLayer", layerIndex);
    const CVGraphArea* area = GetArea();
    const CVGraphLayer* layer = area && layerIndex >= 0 ? area->LayerAt(layerIndex) : nullptr;
    // The number of lines sharing the layer. IndicatorFromXml takes 1 to mean that the layer was
    // this line's own and makes a new one for it.
    node->writeInteger("nPrimCount", layer ? layer->GetPrimitiveCount() : 0);
    node->writeInteger("nIndexInLayer", GetIndex());

    auto names = std::make_unique<coreNameInterface>();
    std::memset(names.get(), 0, sizeof(coreNameInterface));
    void* owner = nullptr;
    names->word = 1;
    // The record holds the address of the local pointer, so that pointer has to live until the
    // message returns.
    names->pointer = &owner;
    window->SendMessageCore(CORE_GET_INTERFACE_NAME_DPA, source, names.get());
    node->writeString("InterfaceName", latinText(names->type, 255));
    node->writeString("ProviderName", latinText(names->owner, 255));
    node->writeString("InterfaceObjectName", latinText(names->name, 255));
    int32_t systemNumber = 0;
    window->SendMessageCore(CORE_GET_DPA_SYSTEM_NUMBER, source, &systemNumber);
    node->writeInteger("DpaSystemNumber", systemNumber);
    // This is the place of the data source among the window's sources; the place of the series in
    // its layer is nIndexInLayer.
    node->writeInteger("PrimitiveIndex", indexOfSource(window, indicator));
    node->writeParameters();
    return node;
}

// Only the indicator branch uses the second element, the layer, refreshIn, the base and deferSend;
// an instrument finds its layer from the element alone.
int CVPrimitive::FromXml(CVGraphWidget* window, CXMLWorkData* element, const CXMLWorkData* second,
                         CVGraphLayer* layer, coreUndoRefresh* refreshOut, int message, int objectType,
                         const coreUndoRefresh* refreshIn, CVPrimitive* base, bool deferSend)
{
    switch (objectType) {
    case 0:
        return InstrumentFromXml(window, element, refreshOut, message);
    case 1:
        return IndicatorFromXml(window, element, second, layer, refreshOut, message, refreshIn, base, deferSend);
    default:
        return -1;
    }
}

// Finds or makes a layer, has the window create the instrument there, then marks the element as
// done. The answer is -1 when the element names no usable place; otherwise it is an area index,
// even when no instrument was made.
int CVPrimitive::InstrumentFromXml(CVGraphWidget* window, CXMLWorkData* element, coreUndoRefresh* refreshOut,
                                   int message)
{
    if (!window || !element)
        return -1;
    int areaIndex = element->readInteger("nArea", -1);
    if (areaIndex == -1)
        return -1;
    // An element already turned into a source is not used twice; its area is still the answer.
    if (element->readBool("ObjectCreated", false))
        return areaIndex;
    void* provider = providerOf(window, *element);
    if (!provider)
        return areaIndex;
    QString name, quoteType;
    element->readString("ObjectName", QString(), name);
    element->readString("ObjectViewType", QString(), quoteType);
    namePeriod period;
    period.letter = char(element->readInteger("ObjectPeriod", 'I'));
    period.count = element->readInteger("ObjectPeriodLen", 1);
    period.second = element->readInteger("ObjectPeriodStart", 0);

    // An area or a layer the window does not have cannot be placed: the
    // element is passed over.
    CVGraphArea* area = window->GetArea(areaIndex);
    // An index equal to the layer count is allowed and means one new layer at the end. In an area
    // with two layers, 0 and 1 exist, 2 is appended and 3 is refused. The value -1 means that no
    // layer was named.
    const int layerIndex = element->readInteger("nLayer", -1);
    if (!area || layerIndex < -1 || layerIndex > area->GetLayerCount())
        return -1;
    CVGraphLayer* layer = nullptr;
    if (!showsPrimitives(window, area)) {
        layer = layerIndex >= 0 && layerIndex < area->GetLayerCount() ? area->LayerAt(layerIndex) : nullptr;
        // In an area that shows nothing, an unnamed layer becomes the first one, while an index
        // equal to the count gets a new layer.
        if (!layer)
            layer = layerIndex == -1 ? firstLayer(area) : appendLayer(area);
    } else if (layerIndex != -1) {
        layer = layerIndex < area->GetLayerCount() ? area->LayerAt(layerIndex) : appendLayer(area);
    } else if (!showsInstrument(window, area)) {
        layer = appendLayer(area);
    } else {
        // The area already shows an instrument: this one joins its namesake or gets an area of its own.
        CVGraphArea* target = nullptr;
        for (const CVIndicator* source : window->m_indicators)
            if (CVPrimitive* same = source->FindByName(name); same && same->GetArea()) {
                target = same->GetArea();
                break;
            }
        if (target) {
            layer = appendLayer(target);
        } else {
            // An area that shows nothing is taken before a new one is opened.
            for (int i = 0; i < window->GetAreaCount() && !target; ++i)
                if (!showsPrimitives(window, window->GetArea(i)))
                    target = window->GetArea(i);
            if (!target)
                target = window->GetArea(window->CreateArea(-1));
            if (target)
                layer = firstLayer(target);
        }
        if (!layer)
            return areaIndex;
        // The layer may now lie in another area than the one the element named, so the answer is
        // taken from the layer.
        areaIndex = window->FindArea(layer->area());
    }

    const coreDpaSettingsNode node{element->document(), element->node(), 0};
    void* handle = nullptr;
    if (message == CORE_UNDO_PASTE) {
        int systemNumber = element->readInteger("DpaSystemNumber", -1);
        void* found = arrayBySystemNumber(window, systemNumber);
        // The stored number belongs to no array any more, so the new source gets -1 instead of a
        // number that is out of date.
        if (!found)
            systemNumber = -1;
        handle = window->CreateInstrument(provider, layer, name, quoteType, period, 0, &node, found);
        if (CVIndicator* made = handle ? window->FindIndicator(handle) : nullptr) {
            made->systemNumber = systemNumber;
            const int wanted = element->readInteger("PrimitiveIndex", -1);
            const int now = indexOfSource(window, made);
            // Moves the source back to its former position. With the list A B M and a wanted
            // position of 0, M is erased from 2 and inserted at 0, giving M A B. A position past
            // the end is cut to the end.
            if (wanted >= 0 && now >= 0 && wanted != now) {
                auto& list = window->m_indicators;
                list.erase(list.begin() + now);
                list.insert(list.begin() + std::min<size_t>(size_t(wanted), list.size()), made);
            }
        }
    } else {
        handle = window->CreateInstrument(provider, layer, name, quoteType, period, 0, &node, nullptr);
    }
    if (!handle) {
        // A layer may have been appended for this instrument above; it would otherwise stay behind
        // empty.
        window->DeleteUnusedLayers();
        return areaIndex;
    }
    // Despite its name, the attribute holds the handle of the new data source and not the address
    // of a series.
    element->writeInt64("ObjectNewInternalPointer", identity(handle));
    element->writeParameters();
    window->UpdatePrimitiveCountState();
    if (CToolBar* bar = window->toolBar(); bar && bar->IsAutoHide())
        bar->hide();
    window->UpdatePrimitivePositions();
    if (window->m_nPrimitiveCount == 1)
        window->SetScrollbarValues(true, false);
    // The layer is used here for the last time, before the window deletes its unused layers.
    layer->UpdatePrimitivesData();
    window->DeleteUnusedLayers();
    // Set only after the instrument exists, so a failed attempt leaves the element open for
    // another try.
    element->writeBool("ObjectCreated", true);
    element->writeParameters();
    fillRefresh(refreshOut, provider, *element, handle);
    return areaIndex;
}

// Outside a paste the source is created on the base series. A paste has three ways: a source still
// found by its system number gets its line back, a source that returned under a new handle has its
// line moved, and any other is made from the element's data.
int CVPrimitive::IndicatorFromXml(CVGraphWidget* window, CXMLWorkData* element, const CXMLWorkData* second,
                                  CVGraphLayer* layer, coreUndoRefresh* refreshOut, int message,
                                  const coreUndoRefresh* refreshIn, CVPrimitive* base, bool deferSend)
{
    if (!window || !element)
        return -1;
    // Taken before anything is created, so later changes of the current area do not alter the
    // answer.
    int answer = window->m_nCurrentArea;
    if (element->readBool("ObjectCreated", false))
        return answer;
    void* provider = providerOf(window, *element);
    if (!provider) {
        window->m_bProviderMissing = true;
        return answer;
    }
    QString name;
    element->readString("ObjectName", QString(), name);
    const unsigned lines = unsigned(element->readInteger("ObjectLines", 0));
    // Only the line number comes from the second element when there is one; all other values are
    // read from the first.
    const int lineIndex = (second ? second : element)->readInteger("ObjectLineIndex", 0);
    const int drawOrder = element->readInteger("nIndexInLayer", 0);

    // A layer given by the caller wins, and the stored place is then neither read nor checked.
    if (!layer) {
        const int layerIndex = element->readInteger("nLayer", -1);
        const int areaIndex = element->readInteger("nArea", -1);
        const int count = element->readInteger("nPrimCount", -1);
        CVGraphArea* area = window->GetArea(areaIndex);
        // A place the window does not have: the element is passed over.
        if ((areaIndex != -1 && !area) || layerIndex < -1 || (area && layerIndex > area->GetLayerCount()))
            return answer;
        // The line was alone on its layer, so a layer is inserted at the old index instead of
        // putting the line on whatever layer stands there now.
        if (area && count == 1) {
            layer = new CVGraphLayer(area, QString());
            area->InsertGraphLayer(layerIndex, layer);
        } else if (area && layerIndex != -1) {
            layer = layerIndex < area->GetLayerCount() ? area->LayerAt(layerIndex) : appendLayer(area);
        }
    }

    const coreDpaSettingsNode node{element->document(), element->node(), 0};
    void* handle = nullptr;
    if (message == CORE_UNDO_PASTE) {
        const int systemNumber = element->readInteger("DpaSystemNumber", -1);
        void* found = arrayBySystemNumber(window, systemNumber);
        if (found) {
            int32_t count = 0;
            window->SendMessageCore(CORE_GET_COUNT_OUT_DPA, found, &count);
            if (count <= 0 || count > kMostLines) {
                window->DeleteUnusedLayers();
                return 0;
            }
            // The core may still have the source while the window has no object for it; one is
            // then added.
            CVIndicator* source = window->FindIndicator(found);
            if (!source)
                source = window->AddIndicator(found);
            // Found by its number: the source lived on and keeps its own data.
            source->systemNumber = systemNumber;
            // Entries start as null, so an output the core does not fill in is skipped by the test
            // below.
            std::vector<fxDataPointArray*> outs(size_t(count), nullptr);
            coreListCreateData list{count, outs.data()};
            window->SendMessageCore(CORE_GET_OUT_DPA_DATA, found, &list);
            window->SubscribeIndicator(found);
            // A line the source does not have is passed over.
            if (layer && lineIndex >= 0 && lineIndex < count && outs[size_t(lineIndex)]) {
                fxDataPointArray* line = outs[size_t(lineIndex)];
                int view = PT_LINE;
                // The array's view numbers differ from PRIMITIVE_TYPES: 1 is a histogram (2
                // there), 2 is a close line (1 there), and both 3 and 4 become a range (8 there).
                // Any other number stays a plain line.
                switch (line->show.viewType) {
                case 1: view = PT_HISTOGRAM; break;
                case 2: view = PT_CLOSE_LINE; break;
                case 3:
                case 4: view = PT_RANGE; break;
                default: break;
                }
                if (CVPrimitive* made = source->AddPrimitive(layer, lineIndex, lineIndex, view)) {
                    made->sourceHandle = found;
                    made->CreatePrimitive(line);
                    made->SyncExNameData();
                    made->SyncInternalData();
                    // Set here as well because restorePlace gives up when the series is not yet in
                    // its layer's list; this value then decides its place at the next sort by draw
                    // order.
                    made->drawOrder = drawOrder;
                    restorePlace(made, drawOrder);
                }
            }
            // The source counts as restored even when its line was passed over, so the element is
            // still marked as created.
            handle = found;
        } else if (refreshIn && layer &&
                   element->readInt64("ObjHandle", 0) == identity(refreshIn->oldHandle)) {
            // A line of an indicator that came back with its instrument: it returns to its layer.
            if (CVIndicator* source = window->FindIndicator(refreshIn->newHandle)) {
                if (CVPrimitive* primitive = source->FindByLineIndex(lineIndex)) {
                    primitive->SetLayer(layer);
                    primitive->drawOrder = drawOrder;
                    restorePlace(primitive, drawOrder);
                }
                // Set as soon as the source is known, whether or not it has the wanted line. If
                // the source is not found, the handle stays null and the element is left unmarked.
                handle = source->GetHandle();
            }
        } else {
            handle = window->CreateIndicatorPasteFromUndo(provider, name, &node, layer);
        }
    } else {
        handle = window->CreateIndicator(provider, name, base, lines, &node, nullptr, false);
    }
    if (base)
        window->UpdatePrimitivePositions();
    if (!handle) {
        window->DeleteUnusedLayers();
        return answer;
    }
    element->writeInt64("ObjectNewInternalPointer", identity(handle));
    element->writeBool("ObjectCreated", true);
    // With deferSend the two values above are set on the element but not written out here; that is
    // left to the caller.
    if (!deferSend)
        element->writeParameters();
    fillRefresh(refreshOut, provider, *element, handle);
    return answer;
}
