// Copy and paste of chart objects: the selected series and drawing tools
// of a window are written to the clipboard as a "CopyPaste" document and
// rebuilt from it in the same or another window. The clipboard text may
// come from any program, so paste bounds what it reads and rebuilds only
// objects whose provider fits their kind.
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// PasteObjects looks for this MIME type alone, so ordinary text on the clipboard is never parsed.
// Copy and paste must use the same string.
constexpr char kCopyPasteFormat[] = "vormi/copypaste";
// Name of the node each copied object gets. WalkChildren asks for children by this name, so nodes
// with other names under a parent are passed over.
constexpr char kCopyObject[] = "CopyObject";

// Turns a pointer into a number for the document. On paste such a number is only compared with the
// addresses of live objects and never followed, so one left over from another window or an earlier
// run simply matches nothing.
qint64 Address(const void* pointer)
{
    return qint64(reinterpret_cast<intptr_t>(pointer));
}

// Whether a node's provider may rebuild an object of its kind.
bool ProviderFits(int kind, const char* type, const char* owner)
{
    if (std::strcmp(owner, iface::OwnerTolmar) != 0)
        return false;
    // Drawing tools (kind 2) accept just the line study interface. The other kinds share the list
    // below, so a node of kind 2 that names an indicator interface is refused, and so is a node of
    // kind 1 that names line studies.
    if (kind == 2)
        return std::strcmp(type, iface::LineStudies) == 0;
    for (const char* allowed :
         {iface::Candle, iface::Indicators, iface::IndicatorLanguage, iface::ChartPatterns, iface::DealingHistory})
        if (std::strcmp(type, allowed) == 0)
            return true;
    return false;
}

#pragma pack(push, 1)
// How far the drawing tools move a pasted loose tool: from the first point to the second.
struct PasteShift
{
    int32_t count;
    // Not owned. PasteLineStudy points it at a local array, so it is valid only while the message
    // is being handled.
    lsPointShape* points;
};
#pragma pack(pop)

} // namespace

// Line indices here count from 0: a series' own index is what the text calls "line index - 1".
struct CVGraphWidget::CopyEntry
{
    // 0 is a series of a primary indicator, 1 is any other indicator, 2 is a drawing tool. The
    // number is written as ObjectType and picks the Paste method in WalkTree.
    int kind = 0;
    void* object = nullptr; // the primitive (0, 1) or the tool (2)
    // Set only when the parent is selected too. Null places the object directly under the root,
    // and paste then has to find a base for it in the target window.
    CVPrimitive* parent = nullptr;
    int lineIndex = 0;
    unsigned lineMask = 0;
    int baseTime = 0;
    float timeOffset = 0;
    float baseValue = 0;
    float valueOffset = 0;
    // Kept until all entries are written, so that children can be created under it. Null means not
    // written yet, or that writing failed.
    std::unique_ptr<CXMLWorkData> node;
};

struct CVGraphWidget::PasteWalk
{
    // Counts nodes over the whole document and not per level, so that kMaxPasteNodes limits the
    // total work of one paste.
    int nodes = 0;
};

QString CVGraphWidget::CopyText(const char* key) const
{
    return m_module ? m_module->tr(key) : QString::fromLatin1(key);
}

// Logs the text and then shows it in a modal box. Since the box runs an event loop, this widget
// may be gone on return: a caller that goes on using members must hold a QPointer to it, as
// CopyObjects does.
void CVGraphWidget::CopyWarning(const char* key)
{
    const QString text = CopyText(key);
    if (m_module)
        m_module->logText(text);
    // On the heap: a window deleted during the box's loop deletes it as its child.
    const QPointer<QMessageBox> box(new QMessageBox(QMessageBox::Warning, CopyText("C0071Warn"), text, QMessageBox::Ok, this));
    fx::Dialogs().execMessageBox(*box);
    // If the window was deleted during the loop, the box went with it, the pointer is null and the
    // delete does nothing.
    delete box.data();
}

void CVGraphWidget::OnCopyObjects()
{
    CopyObjects(false);
}

void CVGraphWidget::OnCutObjects()
{
    CutObjects(false);
}

void CVGraphWidget::OnPasteObjects()
{
    // Makes PasteLineStudy take the new position of loose tools from m_ptMenu instead of working
    // it out from the saved offsets.
    m_bPasteAtPoint = true;
    QPoint point = m_ptMenu;
    PasteObjects(&point);
}

void CVGraphWidget::CutObjects(bool textMode)
{
    // CopyObjects can open a message box, during which the window may be deleted. DeleteObjects
    // must not run on it then.
    const QPointer<CVGraphWidget> alive(this);
    CopyObjects(textMode);
    if (alive)
        DeleteObjects();
}

// Works in three stages: gather the selection as entries, write the entries into a new document
// with parents before children, then fetch the text of the document and place it on the clipboard.
// The clipboard keeps its old content if any stage yields nothing.
void CVGraphWidget::CopyObjects(bool textMode)
{
    note("CopyObjects");
    // In a static window, series that may not be deleted are taken out of the selection before the
    // copy. In text mode the two kinds tested by CVSign::IsSt and CVSign::IsStDeal stay selected.
    // The user is told once, however many were dropped.
    if (m_bStatic) {
        bool deselected = false;
        for (int a = 0; a < GetAreaCount(); ++a)
            for (int l = 0; l < GetArea(a)->GetLayerCount(); ++l)
                for (CVPrimitive* primitive : GetArea(a)->LayerAt(l)->primitives())
                    if (primitive->selected && !CVSign::MayBeDeleted(primitive) &&
                        !(textMode && (CVSign::IsSt(primitive) || CVSign::IsStDeal(primitive)))) {
                        primitive->selected = false;
                        deselected = true;
                    }
        if (deselected) {
            // The window may go while the box is open.
            const QPointer<CVGraphWidget> alive(this);
            CopyWarning("G0159");
            if (!alive)
                return;
        }
    }
    // The counts space out repeated pastes of the same content. A new copy starts them again from
    // zero.
    m_pasteCounts.clear();

    // The base point of the selected tools.
    int baseTime = 0;
    // One base point serves all selected tools. The first tool that gives a non-zero time, time
    // offset or value settles it; while all three are still zero, the next selected tool is asked.
    float timeOffset = 0, baseValue = 0, valueOffset = 0;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            for (const CVLineStudy* tool : primitive->lineStudies())
                if (tool->selected && baseTime == 0 && timeOffset == 0 && baseValue == 0)
                    tool->CalcSerializeParameters(timeOffset, baseTime, baseValue, valueOffset);

    std::vector<std::unique_ptr<CopyEntry>> entries;
    for (CVIndicator* indicator : m_indicators) {
        for (CVPrimitive* primitive : indicator->primitives()) {
            if (primitive->selected) {
                if (!indicator->primary()) {
                    // A non-primary indicator gets one entry, however many of its lines are
                    // selected. Further lines only add their bit to the mask, and the entry keeps
                    // the object and the index of the first line found.
                    auto same = std::find_if(entries.begin(), entries.end(), [&](const std::unique_ptr<CopyEntry>& e) {
                        return e->kind == 1 && e->object != primitive &&
                               static_cast<CVPrimitive*>(e->object)->indicator == indicator;
                    });
                    if (same != entries.end()) {
                        (*same)->lineMask |= 1u << unsigned(std::clamp(primitive->lineIndex, 0, 31));
                    } else {
                        auto entry = std::make_unique<CopyEntry>();
                        entry->kind = 1;
                        entry->object = primitive;
                        entry->lineIndex = primitive->lineIndex;
                        // The clamp keeps the shift within the 32 bits of the mask, since a shift
                        // by 32 or more is undefined. Indices above 31 share the last bit.
                        entry->lineMask = 1u << unsigned(std::clamp(primitive->lineIndex, 0, 31));
                        // An indicator goes under its base only if the base is copied as well.
                        // Otherwise it becomes a top-level node, and PasteIndicator attaches it to
                        // a series it finds in the target window.
                        CVPrimitive* base = GetParentExists(primitive);
                        entry->parent = base && base->selected ? base : nullptr;
                        entries.push_back(std::move(entry));
                    }
                } else {
                    auto entry = std::make_unique<CopyEntry>();
                    entry->kind = 0;
                    entry->object = primitive;
                    entries.push_back(std::move(entry));
                }
            }
            for (CVLineStudy* tool : primitive->lineStudies()) {
                if (!tool->selected)
                    continue;
                auto entry = std::make_unique<CopyEntry>();
                entry->kind = 2;
                entry->object = tool;
                // A tool travels inside its series when that is selected, and paste then puts it
                // on the rebuilt copy. With the series unselected it is a loose tool, which paste
                // moves to a new place.
                entry->parent = primitive->selected ? primitive : nullptr;
                entry->lineIndex = primitive->selected ? primitive->lineIndex : 0;
                // All tools carry the same base point. Pasting at the menu point therefore moves
                // every loose tool by the same amount, and the group keeps its arrangement.
                entry->baseTime = baseTime;
                entry->timeOffset = timeOffset;
                entry->baseValue = baseValue;
                entry->valueOffset = valueOffset;
                entries.push_back(std::move(entry));
            }
        }
    }

    // Length 0 with no bytes asks the core for an empty document to build in.
    coreXmlText scratch{0, nullptr, nullptr};
    if (SendMessageCore(CORE_XML_FROM_BYTES, &scratch, nullptr) != 0)
        return;
    void* document = scratch.document; // the record is packed
    if (!document || !m_module)
        return;
    CXMLWorkData root(m_module->CoreHandle(), document, "CopyPaste", m_module->SendCallback());
    root.clearNode();
    root.writeInt64("SourceObject", Address(this));
    int counter = 0;
    // First the entries without a parent, so that the next loop finds parent nodes to hang the
    // others on.
    for (auto& entry : entries)
        if (!entry->parent)
            entry->node.reset(AddCopyObject(&root, *entry, counter, document));
    for (auto& entry : entries) {
        // An indicator precedes its own tools in the list, so its node is ready when they come up,
        // even if the indicator is a child itself. An entry whose parent got no node is left out.
        if (!entry->parent || entry->node)
            continue;
        auto parent = std::find_if(entries.begin(), entries.end(),
                                   [&](const std::unique_ptr<CopyEntry>& e) { return e->object == entry->parent; });
        if (parent != entries.end() && (*parent)->node)
            entry->node.reset(AddCopyObject((*parent)->node.get(), *entry, counter, document));
    }
    root.writeParameters();
    for (auto& entry : entries)
        entry->node.reset();

    // The text is fetched in two steps: the core reports the size, then fills a buffer of that
    // size.
    coreXmlText text{0, nullptr, document};
    SendMessageCore(CORE_GET_TEXT_SIZE, &text, nullptr);
    const int length = text.length;
    // The extra byte leaves room for a terminator and is cut off again below, so the clipboard
    // receives exactly the reported length. A zero or negative length ends as an empty array,
    // which is not put on the clipboard.
    QByteArray bytes(std::max(length, 0) + 1, '\0');
    text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
    SendMessageCore(CORE_TAKE_XML_TEXT, &text, nullptr);
    bytes.truncate(std::max(length, 0));
    if (bytes.isEmpty() || !QApplication::clipboard())
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kCopyPasteFormat), bytes);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// Writes one object in two layers: the keys that paste needs to choose and place it, then the
// settings its provider adds to the same node. The caller owns the returned node. Null means
// nothing was created, and the counter has not moved.
CXMLWorkData* CVGraphWidget::AddCopyObject(CXMLWorkData* parent, const CopyEntry& entry, int& counter, void* document)
{
    if (!parent || !entry.object)
        return nullptr;
    CXMLWorkData* node = parent->createNode(kCopyObject, 1);
    if (!node)
        return nullptr;
    node->writeInteger("NodeIndex", ++counter);
    CVPrimitive* primitive = entry.kind == 2 ? static_cast<CVLineStudy*>(entry.object)->primitive
                                             : static_cast<CVPrimitive*>(entry.object);
    // Lets PasteLineStudy see whether a tool returns to the area it came from, where an unshifted
    // copy could cover the original.
    node->writeInt64("SourceArea", Address(primitive ? primitive->GetArea() : nullptr));
    node->writeInt64("ObjectInternalPointer", Address(entry.object));
    node->writeInteger("ObjectType", entry.kind);
    void* handle = primitive && primitive->array() ? primitive->array()->dpa : nullptr;
    coreNameInterface names;
    // Zeroed so that the strings read as empty if the core fills nothing in.
    std::memset(&names, 0, sizeof(names));
    if (entry.kind == 0) {
        const fxDataPointArray* header = primitive ? primitive->array() : nullptr;
        if (header) {
            const unsigned short* name = header->instrument.name;
            int length = 0;
            // The name is read within its field even without a terminator: at most 255 units are
            // taken.
            while (length < 255 && name[length])
                ++length;
            node->writeString("ObjectName", QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length));
            node->writeString("ObjectViewType",
                              QString::fromLocal8Bit(header->instrument.symbol,
                                                     int(strnlen(header->instrument.symbol, sizeof(header->instrument.symbol)))));
            // Starts from the period in the series header, which stands if the core does not
            // replace it in the next call.
            namePeriod period = header->instrument.period;
            SendMessageCore(CORE_GET_SOURCE_INSTRUMENT_DPA, handle, &period);
            // Going through unsigned char keeps the written number between 0 and 255 where char is
            // signed. PasteInstrument casts it back to char.
            node->writeInteger("ObjectPeriod", int(static_cast<unsigned char>(period.letter)));
            node->writeInteger("ObjectPeriodLen", period.count);
            node->writeInteger("ObjectPeriodStart", period.second);
        }
    } else if (entry.kind == 1) {
        coreNameInstrument instrument;
        std::memset(&instrument, 0, sizeof(instrument));
        SendMessageCore(CORE_GET_NAME_INSTRUMENT_DPA, handle, &instrument);
        instrument.name[254] = 0;
        node->writeString("ObjectName", instrument.name);
        node->writeInteger("ObjectLineIndex", entry.lineIndex);
        // The mask is stored as a signed number. With bit 31 set it is written as -2147483648, and
        // the cast to unsigned in PasteIndicator restores the same bits.
        node->writeInteger("ObjectLines", int(entry.lineMask));
    } else {
        const auto* tool = static_cast<const CVLineStudy*>(entry.object);
        node->writeString("ObjectName", tool->kindName);
        node->writeInteger("ObjectLineIndex", entry.lineIndex);
    }
    // A tool is known by its own line study interface, the other kinds by the interface behind
    // their data array.
    if (entry.kind == 2) {
        const auto* tool = static_cast<const CVLineStudy*>(entry.object);
        SendMessageCore(CORE_GET_NAME_INTERFACE, tool->lsInterface, &names);
    } else {
        SendMessageCore(CORE_GET_INTERFACE_NAME_DPA, handle, &names);
    }
    // Forces an end on each string before it is written, whatever the core put there.
    names.type[254] = names.owner[254] = names.name[254] = 0;
    node->writeString("InterfaceName", names.type);
    node->writeString("ProviderName", names.owner);
    node->writeString("InterfaceObjectName", names.name);
    if (entry.kind == 2) {
        node->writeInteger("BasePointTime", entry.baseTime);
        node->writeFloat("BasePointTimeOffs", entry.timeOffset, 8);
        node->writeFloat("BasePointValue", entry.baseValue, 8);
        node->writeFloat("BasePointValueOffs", entry.valueOffset, 8);
    }
    // The keys above go into the document before the provider is given the same node to write to.
    node->writeParameters();
    if (entry.kind == 2) {
        const auto* tool = static_cast<const CVLineStudy*>(entry.object);
        // A tool's settings are requested through the module callback, addressed to the tool's
        // interface. Series and indicators go through the core with their data handle.
        coreCopyObject copy{tool->lsObject, document, node->getNode(), 0};
        if (m_module && m_module->SendCallback())
            m_module->SendCallback()(tool->lsInterface, CORE_ST_COPY_OBJECT, reinterpret_cast<FX_WPARAM>(&copy), 0);
    } else {
        coreCopyObject copy{handle, document, node->getNode(), 0};
        SendMessageCore(CORE_ST_COPY_OBJECT, &copy, nullptr);
    }
    // The provider wrote into the document: the node reads its keys again before it is sent once more.
    node->readParameters();
    node->writeParameters();
    parent->writeParameters();
    return node;
}

void CVGraphWidget::PasteObjects(QPoint*)
{
    note("PasteObjects");
    // Clears the old tool selection. Each pasted tool is selected as it is made, so afterwards the
    // new tools are the selected ones.
    SelectAllLS(false);
    if (m_bStatic) {
        CopyWarning("G0147");
        return;
    }
    // Fixed for the whole paste, because PasteInstrument and PasteIndicator change m_nCurrentArea
    // as they go. Later nodes still aim at the area that was current at the start.
    m_nPasteArea = m_nCurrentArea;
    if (m_nPasteArea == -1)
        return;
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasFormat(QString::fromLatin1(kCopyPasteFormat)))
        return;
    const QByteArray payload = data->data(QString::fromLatin1(kCopyPasteFormat));
    PasteText(payload);
}

// The size is checked before anything is parsed. The core's parser reports failure through a null
// document, and the document is closed here once the walk is over.
void CVGraphWidget::PasteText(const QByteArray& payload)
{
    if (payload.isEmpty() || payload.size() > kMaxPasteBytes || !m_module)
        return;
    coreXmlText parsed{int32_t(payload.size()),
                       reinterpret_cast<unsigned char*>(const_cast<char*>(payload.constData())), nullptr};
    SendMessageCore(CORE_XML_FROM_BYTES, &parsed, nullptr);
    void* document = parsed.document; // the record is packed
    if (!document)
        return;
    {
        // The inner block destroys the root node before its document is closed.
        CXMLWorkData root(m_module->CoreHandle(), document, "CopyPaste", m_module->SendCallback());
        // Set just for the walk. The Paste methods hand it to the providers together with a node
        // so that these can read the saved settings.
        m_pasteDocument = document;
        PasteWalk walk;
        WalkChildren(&root, nullptr, walk, 1);
        m_pasteDocument = nullptr;
    }
    SendMessageCore(CORE_CLOSE_XML, document, nullptr);
}

void CVGraphWidget::WalkChildren(CXMLWorkData* parent, CXMLWorkData* grandParent, PasteWalk& walk, int depth)
{
    // Siblings in a loop, children by recursion within the depth limit: a
    // long list cannot exhaust the stack, nor a deep one.
    if (!parent || depth > kMaxPasteDepth)
        return;
    (void)grandParent;
    std::unique_ptr<CXMLWorkData> child(parent->getFirstNode(kCopyObject));
    while (child) {
        // The count is never set back, so once it passes the limit the loops further up stop at
        // their next node as well.
        if (++walk.nodes > kMaxPasteNodes)
            return;
        // Children of the root get a null parent: the root is the document itself, not a copied
        // object that something could be attached to.
        WalkTree(child.get(), depth == 1 ? nullptr : parent, walk, depth);
        // The next sibling is fetched before the current node is released, since reset deletes the
        // old object last.
        child.reset(parent->getNextNode());
    }
}

void CVGraphWidget::WalkTree(CXMLWorkData* node, CXMLWorkData* parent, PasteWalk& walk, int depth)
{
    node->readParameters();
    // A missing type reads as -1 and fails the range test below. Such a node is not rebuilt, but
    // its children are still visited.
    const int kind = node->readInteger("ObjectType", -1);
    // Reading at most 255 characters into zeroed buffers of 256 leaves a terminator in place.
    char type[256] = {}, owner[256] = {}, name[256] = {};
    node->readString("InterfaceName", "", type, 255);
    node->readString("ProviderName", "", owner, 255);
    node->readString("InterfaceObjectName", "", name, 255);
    if (kind >= 0 && kind <= 2 && ProviderFits(kind, type, owner)) {
        if (kind == 0)
            PasteInstrument(node);
        else if (kind == 1)
            PasteIndicator(node, parent);
        else
            PasteLineStudy(node, parent);
    }
    // The parent rebuilds first; a node whose children are made already is not entered.
    std::unique_ptr<CXMLWorkData> first(node->getFirstNode(kCopyObject));
    if (!first)
        return;
    first->readParameters();
    // A child made already carries ObjectCreated; a missing key counts as not made. Only the first
    // child is tested, and its answer stands for all its siblings.
    if (!first->readBool("ObjectCreated", false))
        WalkChildren(node, parent, walk, depth + 1);
}

// Looks up the provider by the type, owner and name that AddCopyObject saved. Null means it cannot
// be had here, and the callers then skip the object.
void* CVGraphWidget::PasteInterface(CXMLWorkData* node) const
{
    char type[256] = {}, owner[256] = {}, name[256] = {};
    node->readString("InterfaceName", "", type, 255);
    node->readString("ProviderName", "", owner, 255);
    node->readString("InterfaceObjectName", "", name, 255);
    return m_module ? m_module->GetInterfaceByName(type, owner, name) : nullptr;
}

// Turns the index from CreateLayer into a pointer. Null covers both a failed creation and an area
// that does not exist.
CVGraphLayer* CVGraphWidget::PasteNewLayer(int areaIndex)
{
    const int index = CreateLayer(areaIndex);
    CVGraphArea* area = GetArea(areaIndex);
    return area && index >= 0 ? area->LayerAt(index) : nullptr;
}

// Chooses a layer, creates the series there with the saved settings, then records the new handle
// in the node so that child indicators and tools can find it.
void CVGraphWidget::PasteInstrument(CXMLWorkData* node)
{
    if (m_nPasteArea == -1)
        return;
    if (!node) {
        m_nCurrentArea = m_nPasteArea;
        return;
    }
    if (node->readBool("ObjectCreated", false))
        return;
    void* provider = PasteInterface(node);
    if (!provider)
        return;
    char quoteType[256] = {};
    // Texts are read within their fields.
    QString name;
    node->readString("ObjectName", QString(), name);
    name.truncate(254);
    node->readString("ObjectViewType", "", quoteType, 255);
    const char letter = char(node->readInteger("ObjectPeriod", 'I'));
    const namePeriod period{letter, node->readInteger("ObjectPeriodLen", 1), node->readInteger("ObjectPeriodStart", 0)};
    int areaIndex = m_nPasteArea;
    CVGraphArea* area = GetArea(areaIndex);
    if (!area)
        return;
    // The saved address counts only if a layer of this window has it now. Zero or an unknown
    // address leaves named null and the rules below decide.
    const qint64 layerAddress = node->readInt64("Layer", 0);
    CVGraphLayer* named = nullptr;
    for (int a = 0; a < GetAreaCount() && !named; ++a)
        for (int l = 0; l < GetArea(a)->GetLayerCount(); ++l)
            if (Address(GetArea(a)->LayerAt(l)) == layerAddress && layerAddress)
                named = GetArea(a)->LayerAt(l);
    // Tells whether an area already shows a series of the pasted name. It decides between stacking
    // a new layer there and looking for another place.
    auto seriesNamed = [&](const CVGraphArea* in) {
        for (CVIndicator* indicator : m_indicators)
            for (CVPrimitive* primitive : indicator->primitives())
                if (primitive->GetArea() == in && primitive->array() &&
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(primitive->array()->instrument.name),
                                       int(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(
                                           primitive->array()->instrument.name)))) == name)
                    return true;
        return false;
    };
    std::vector<CVPrimitive*> shown;
    GetAreaPrimitives(area, shown, false);
    CVGraphLayer* layer = nullptr;
    if (!shown.empty()) {
        const bool instrumentHere = std::any_of(shown.begin(), shown.end(), [](const CVPrimitive* p) {
            return p->indicator && p->indicator->primary();
        });
        // The order of these tests matters. A series of the same name in the area gets a new layer
        // beside it; then the named layer is used; then an area with no instrument gets a new
        // layer. If the area shows a different instrument, the series goes to another area that
        // shows the same name, else to an empty area, else to a new one.
        if (seriesNamed(area)) {
            layer = PasteNewLayer(areaIndex);
        } else if (named) {
            layer = named;
        } else if (!instrumentHere) {
            layer = PasteNewLayer(areaIndex);
        } else {
            int other = -1;
            for (int a = 0; a < GetAreaCount() && other < 0; ++a)
                if (a != areaIndex && seriesNamed(GetArea(a)))
                    other = a;
            if (other >= 0) {
                areaIndex = other;
                layer = PasteNewLayer(other);
            } else {
                for (int a = 0; a < GetAreaCount() && !layer; ++a) {
                    std::vector<CVPrimitive*> on;
                    // An empty area is taken only if it has a layer to put the series on.
                    if (GetAreaPrimitives(GetArea(a), on, false) == 0 && GetArea(a)->GetLayerCount() > 0) {
                        areaIndex = a;
                        layer = GetArea(a)->LayerAt(0);
                    }
                }
                if (!layer) {
                    const int made = CreateArea(-1);
                    if (made >= 0 && GetArea(made) && GetArea(made)->GetLayerCount() > 0) {
                        areaIndex = made;
                        layer = GetArea(made)->LayerAt(0);
                    }
                }
            }
        }
        if (!layer) {
            if (m_module)
                m_module->logText(QStringLiteral("CVGraphWidget::PasteInstrument: Can't create Layer"));
            return;
        }
    } else if (area->GetLayerCount() == 0) {
        layer = PasteNewLayer(areaIndex);
        if (!layer) {
            if (m_module)
                m_module->logText(
                    QStringLiteral("CVGraphWidget::PasteInstrument: Can't create Layer for Paste Instrument operation"));
            return;
        }
    } else {
        // Nothing is shown in the area, so an existing layer can be used without adding one.
        layer = named ? named : area->LayerAt(0);
    }
    coreDpaSettingsNode settings{m_pasteDocument, node->getNode(), 0};
    void* made = CreateInstrument(provider, layer, name, QString::fromLocal8Bit(quoteType), period, 0, &settings,
                                  nullptr);
    if (!made)
        return;
    // This links the levels of the document: WalkTree passes this node as parent to its children,
    // and they look up their base by this handle.
    node->writeInt64("ObjectNewInternalPointer", Address(made));
    node->writeParameters();
    UpdatePrimitiveCountState();
    UpdatePrimitivePositions(ScreenDataPointsUpdate());
    std::vector<CVPrimitive*> all;
    // With this as the only series in the window, the scrollbar values are set up for it.
    if (GetAllPrimitives(all, true) == 1)
        SetScrollbarValues(true, false);
    if (m_module)
        m_module->logText(QStringLiteral("update"));
    update();
    node->writeBool("ObjectCreated", true);
    node->writeParameters();
    // May differ from m_nPasteArea, when the series went to another area or a new one.
    m_nCurrentArea = areaIndex;
}

void CVGraphWidget::PasteMovePrimitive(CVPrimitive* primitive, CVGraphLayer* to)
{
    // Read before SetLayer changes it. Both layers update their data, as one lost the series and
    // the other gained it; if they are the same, one update is enough.
    CVGraphLayer* from = primitive->GetLayer();
    primitive->SetLayer(to);
    if (from && from != to)
        from->UpdatePrimitivesData();
    to->UpdatePrimitivesData();
}

// Finds the series an indicator is built on by asking the core for the root of its data and
// looking for that handle among the window's other indicators. Null if the indicator is its own
// root or the root is not shown in this window.
CVPrimitive* CVGraphWidget::GetParentExists(const CVPrimitive* primitive) const
{
    if (!primitive->indicator)
        return nullptr;
    void* root = nullptr;
    SendMessageCore(CORE_GET_ROOT_DPA, primitive->indicator->GetHandle(), &root);
    for (CVIndicator* indicator : m_indicators)
        if (root && indicator->GetHandle() == root && indicator != primitive->indicator &&
            !indicator->primitives().empty())
            return indicator->primitives().front();
    return nullptr;
}

// Searches live indicators for the handle and the line index. A null or outdated handle finds
// nothing; if several lines share the index, the last one is returned.
CVPrimitive* CVGraphWidget::PastePrimitiveOf(void* handle, int lineIndex) const
{
    CVPrimitive* found = nullptr;
    for (CVIndicator* indicator : m_indicators)
        if (handle && indicator->GetHandle() == handle)
            for (CVPrimitive* primitive : indicator->primitives())
                if (primitive->lineIndex == lineIndex)
                    found = primitive;
    return found;
}

int CVGraphWidget::PasteAreaAtMenuPoint() const
{
    int index = -1;
    for (int a = 0; a < GetAreaCount(); ++a)
        if (GetArea(a)->rect.contains(m_ptMenu))
            index = a;
    // A point outside every area falls back to the first one.
    return index < 0 ? 0 : index;
}

void CVGraphWidget::PasteIndicator(CXMLWorkData* node, CXMLWorkData* parent)
{
    int areaIndex = m_nPasteArea;
    if (node && !node->readBool("ObjectCreated", false)) {
        void* provider = PasteInterface(node);
        if (provider) {
            if (parent)
                parent->readParameters();
            void* handle = parent ? reinterpret_cast<void*>(intptr_t(parent->readInt64("ObjectNewInternalPointer", 0)))
                                  : nullptr;
            QString name;
            node->readString("ObjectName", QString(), name);
            name.truncate(254);
            const unsigned lines = unsigned(node->readInteger("ObjectLines", 0));
            const int parentLine = parent ? parent->readInteger("ObjectLineIndex", 0) : 0;
            // Null when there is no parent or the parent was not rebuilt. The indicator then goes
            // on the base of the target area, or failing that on the first base found in another
            // area.
            CVPrimitive* base = PastePrimitiveOf(handle, parentLine);
            CVGraphLayer* ownLayer = nullptr;
            CVGraphLayer* borrowed = nullptr;
            if (!base) {
                if (areaIndex == -1)
                    areaIndex = PasteAreaAtMenuPoint();
                CVGraphArea* area = GetArea(areaIndex);
                base = area ? area->GetBasePrimitive() : nullptr;
                if (!base) {
                    for (int a = 0; a < GetAreaCount() && !base; ++a)
                        if (a != areaIndex)
                            base = GetArea(a)->GetBasePrimitive();
                    if (base && area) {
                        // The indicator goes into this area: its base lends itself to the area's first layer
                        // for the making and goes home afterwards. An area without a layer gets one it keeps.
                        ownLayer = base->GetLayer();
                        borrowed = area->GetLayerCount() > 0 ? area->LayerAt(0) : PasteNewLayer(areaIndex);
                        if (borrowed && ownLayer)
                            PasteMovePrimitive(base, borrowed);
                        else
                            borrowed = nullptr;
                    }
                }
            }
            if (base) {
                coreDpaSettingsNode settings{m_pasteDocument, node->getNode(), 0};
                void* made = CreateIndicator(provider, name, base, lines, &settings, nullptr, false);
                // Done before the result is tested, so the base returns to its own layer even if
                // the indicator could not be made.
                if (borrowed && ownLayer)
                    PasteMovePrimitive(base, ownLayer);
                if (made) {
                    node->writeInt64("ObjectNewInternalPointer", Address(made));
                    node->writeBool("ObjectCreated", true);
                    node->writeParameters();
                }
            }
        }
    }
    // Reached whether or not an indicator was made, and after the last use of the two layer
    // pointers, so layers may be deleted now.
    m_nCurrentArea = areaIndex;
    DeleteUnusedLayers();
}

// Rebuilds a tool in two steps: create it on a base series, then have the provider load the saved
// settings, with a shift if the tool is loose. The node is marked as created only at the end.
void CVGraphWidget::PasteLineStudy(CXMLWorkData* node, CXMLWorkData* parent)
{
    if (!node || node->readBool("ObjectCreated", false))
        return;
    const qint64 sourceArea = node->readInt64("SourceArea", 0);
    if (parent)
        parent->readParameters();
    void* handle = parent ? reinterpret_cast<void*>(intptr_t(parent->readInt64("ObjectNewInternalPointer", 0)))
                          : nullptr;
    const int lineIndex = node->readInteger("ObjectLineIndex", 0);
    CVPrimitive* base = nullptr;
    // With a parent handle the tool must sit on the matching line of that series, and is skipped
    // if the line is not there. Without one it goes on the base of the paste area.
    const bool loose = !handle;
    if (loose) {
        const int index = m_nPasteArea == -1 ? PasteAreaAtMenuPoint() : m_nPasteArea;
        CVGraphArea* area = GetArea(index);
        base = area ? area->GetBasePrimitive() : nullptr;
    } else {
        base = PastePrimitiveOf(handle, lineIndex);
    }
    if (!base)
        return;
    char kind[256] = {};
    node->readString("ObjectName", "", kind, 255);
    void* tools = PasteInterface(node);
    if (!tools)
        return;
    const int baseTime = node->readInteger("BasePointTime", 0);
    const float timeOffset = node->readFloat("BasePointTimeOffs", 0);
    const float baseValue = node->readFloat("BasePointValue", 0);
    const float valueOffset = node->readFloat("BasePointValueOffs", 0);
    auto* tool = new CVLineStudy(base, tools, QByteArray(kind));
    // A tool of a variable number of points is not pasted.
    if (tool->createFailed || std::strcmp(tool->kindName, "PolyLine") == 0) {
        // The tool has not been added to the series yet, so it can be deleted directly.
        delete tool;
        return;
    }
    base->AddLineStudy(tool, -1);
    MarkLineStudiesChanged();
    coreCopyObject paste{tool->lsObject, m_pasteDocument, node->getNode(), 0};
    // This kind receives the paste message twice: here without a shift, and again at the end,
    // where a loose tool also gets its shift.
    if (std::strcmp(kind, "Andrews Pitchfork") == 0 && m_module && m_module->SendCallback())
        m_module->SendCallback()(tools, CORE_ST_PASTE_OBJECT, reinterpret_cast<FX_WPARAM>(&paste), 0);

    CVGraphLayer* layer = base->GetLayer();
    // If the base has no layer, old and new point stay equal and the shift is zero.
    int newTime = baseTime;
    float newValue = baseValue;
    if (layer) {
        const QRect& r = layer->rcLayer;
        // QRect::bottom() is top + height - 1, so the + 1 gives the lower edge and high - low
        // spans the full height.
        const float high = layer->CalcPrice(r.top()), low = layer->CalcPrice(r.bottom() + 1);
        if (m_bPasteAtPoint) {
            newTime = int(GetTimeScale()->GetPointTime(m_ptMenu));
            newValue = layer->CalcPrice(m_ptMenu.y());
        } else {
            // The saved offsets are fractions of the layer. With a top of 0, a height of 400 and
            // an offset of 0.25, the price is taken at y = 100, so the tool keeps its relative
            // place in a layer of another size or scale.
            newValue = layer->CalcPrice(r.top() + int(std::lround(float(r.height()) * valueOffset)));
            newTime = int(GetTimeScale()->GetPointTime(QPoint(int(std::lround(r.width() * timeOffset + r.left())), 0)));
            const CVGraphArea* area = base->GetArea();
            // One count per target area, starting at 0 when the area is first used.
            int& count = m_pasteCounts[area];
            const bool sameArea = sourceArea == Address(area);
            // Back in its own area at the same time, the first copy would lie on the original, so
            // it is shifted by one step at once. In another area the first copy keeps its place.
            if (sameArea && newTime == baseTime && count == 0)
                count = 1;
            if ((sameArea && newTime == baseTime) || count > 0) {
                // Each step is a twenty-fifth of the visible range downwards and two positions to
                // the right. With high 150 and low 100, count 1 gives 1 * 50 / -25 = -2 and count
                // 2 gives -4.
                newValue += float(count) * (high - low) / -25.f;
                // Goes from time to index and back, so the step is counted in positions on the
                // time scale and not in units of time.
                newTime = base->GetIndexVirtualTime(base->GetTimeVirtualIndex(newTime) + 2 * count);
            }
            ++count;
        }
    }
    tool->SetSelected(true);
    lsPointShape shift[2];
    std::memset(shift, 0, sizeof(shift));
    shift[0].time = baseTime;
    shift[0].value = baseValue;
    shift[1].time = newTime;
    shift[1].value = newValue;
    // Refers to the local array, so the provider may use it only during the call below. A tool on
    // a pasted series gets 0 instead and is not shifted.
    PasteShift moves{2, shift};
    if (m_module && m_module->SendCallback())
        m_module->SendCallback()(tools, CORE_ST_PASTE_OBJECT, reinterpret_cast<FX_WPARAM>(&paste),
                                 loose ? reinterpret_cast<FX_LPARAM>(&moves) : 0);
    node->writeBool("ObjectCreated", true);
    node->writeParameters();
}
