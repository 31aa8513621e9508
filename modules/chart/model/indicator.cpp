/*
 * Keeps one series of the core on the chart as a set of lines with their links, levels and drawn
 * tools. The indicator owns the CVPrimitive objects while a layer's list only borrows them, so
 * adding or deleting has to change both lists and mark the layer as changed. UpdateData is the way
 * in for new data: it refreshes the lines according to the kind of update, then asks the core for
 * links and levels. RequestLS fetches the tools on its own. Requests go through send() or the
 * module's core(), and send() callers read the answer from the record they passed.
 */
#include "modules/chart/model/indicator.h"

#include "modkit/records/coremessages.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The most levels a line has, and the most links a table is grown to.
constexpr int kMaxLevels = 100;

// The text may sit at an odd address inside a packed record: read it unit by unit.
QString utf16(const unsigned short* text, int units)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    QString out;
    for (int i = 0; i < units; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + size_t(i) * 2, 2);
        // Ends at the first zero unit or after the given number of units, so a field without a
        // closing zero is read no further than its size.
        if (!unit)
            break;
        out += QChar(unit);
    }
    return out;
}

QString lineName(const fxDataPointArray* array)
{
    return array ? utf16(array->instrument.name, 255) : QString();
}

void markLayer(CVPrimitive* primitive)
{
    if (primitive->GetLayer())
        primitive->GetLayer()->changed = true;
}
} // namespace

CVIndicator::CVIndicator(CVGraphWidget* window, void* handle) : m_window(window), m_handle(handle)
{
    // Room for one entry of the path is offered. If nothing is written there, also because send()
    // found no module, the pointer stays null and the series counts as primary.
    void* first = nullptr;
    coreDpaPath path{&first, 1};
    send(CORE_GET_FULL_PATH_DPA, handle, &path);
    m_primary = first == nullptr;
}

CVIndicator::~CVIndicator()
{
    // Each pointer leaves m_primitives before its object is deleted. Unlike DeletePrimitive, this
    // does not move the drawn tools to another line.
    while (!m_primitives.empty()) {
        CVPrimitive* primitive = m_primitives.back();
        m_primitives.pop_back();
        // Out of its layer's list at once: the mouse and keys walk that list
        // before the next paint brings it up to date.
        if (CVGraphLayer* layer = primitive->GetLayer()) {
            auto& list = layer->primitives();
            list.erase(std::remove(list.begin(), list.end(), primitive), list.end());
            layer->changed = true;
        }
        delete primitive;
    }
    m_links.clear();
}

int CVIndicator::send(int message, const void* wparam, const void* lparam) const
{
    CVGraphModule* module = GetGraphModule();
    // Without a module or callback the caller's record stays as it was. Callers therefore zero it
    // first and read the zeros as an empty answer.
    if (!module || !module->SendCallback())
        return -1;
    return module->SendCallback()(module->CoreHandle(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                  reinterpret_cast<FX_LPARAM>(lparam));
}

// ---- primitives ---------------------------------------------------------------------

CVPrimitive* CVIndicator::AddPrimitive(CVGraphLayer* layer, int ordinal, int lineIndex, int viewType)
{
    auto* primitive = new CVPrimitive(ordinal, layer, lineIndex);
    // A starting value: GetTitle would show four decimals with it.
    primitive->pointSize = 1e-4f;
    primitive->indicator = this;
    primitive->viewType = viewType;
    primitive->firstColor = QColor(0, 0, 0);
    primitive->secondColor = QColor(0, 0, 255);
    m_primitives.push_back(primitive);
    if (layer) {
        // The layer may be null; the line then belongs to the indicator only. The layer's list
        // never owns what it holds.
        layer->primitives().push_back(primitive);
        layer->changed = true;
    }
    return primitive;
}

int CVIndicator::DeletePrimitive(int index)
{
    if (index < 0 || index >= int(m_primitives.size()))
        return -1;
    CVPrimitive* primitive = m_primitives[size_t(index)];
    primitive->visible = false;
    // Has to come before the line is removed and deleted: its tools move to a similar line, or are
    // deleted if there is none, and both need the line alive.
    RebindPrimitiveLS(primitive);
    m_primitives.erase(m_primitives.begin() + index);
    if (CVGraphLayer* layer = primitive->GetLayer()) {
        auto& list = layer->primitives();
        list.erase(std::remove(list.begin(), list.end(), primitive), list.end());
        layer->changed = true;
    }
    delete primitive;
    if (m_window) {
        m_window->UpdateTitle();
        m_window->ChangeDesktop();
    }
    // Gives the number of lines left, so 0 means the last one went, while -1 means that nothing
    // was deleted.
    return int(m_primitives.size());
}

int CVIndicator::DeletePrimitive(CVPrimitive* primitive)
{
    // The pointer is looked up before any use, so null or a line of another indicator just gives
    // -1.
    auto it = std::find(m_primitives.begin(), m_primitives.end(), primitive);
    if (it == m_primitives.end())
        return -1;
    m_cursor = int(it - m_primitives.begin());
    return DeletePrimitive(m_cursor);
}

CVPrimitive* CVIndicator::RestorePrimitive(const unsigned short* name)
{
    // Brings back a line that was only made invisible. One removed by DeletePrimitive is no longer
    // in the list and gives null.
    for (CVPrimitive* primitive : m_primitives)
        if (primitive->NameIs(name)) {
            primitive->visible = true;
            markLayer(primitive);
            return primitive;
        }
    return nullptr;
}

CVPrimitive* CVIndicator::RestorePrimitive(int index)
{
    CVPrimitive* primitive = (*this)[index];
    if (primitive) {
        primitive->visible = true;
        markLayer(primitive);
    }
    return primitive;
}

void CVIndicator::SortPrimitives(const coreListCreateData* list)
{
    if (!list || !list->lines || list->count <= 0)
        return;
    QHash<QString, int> order;
    for (int i = 0; i < list->count; ++i) {
        const QString name = lineName(list->lines[i]);
        // Of several entries with the same name the first decides the place.
        if (!order.contains(name))
            order.insert(name, i);
    }
    // Listed lines first in the list's order, the others after them in their
    // present order: a strict order, so the sort stays sound.
    auto key = [&](const CVPrimitive* primitive) {
        auto it = order.constFind(lineName(primitive->array()));
        // For a list A, B and present lines X, B, A the keys are (1,0), (0,1) and (0,0), so the
        // result is A, B, X. Lines with equal keys keep their order because the sort is stable.
        return it == order.constEnd() ? std::make_pair(1, 0) : std::make_pair(0, it.value());
    };
    std::stable_sort(m_primitives.begin(), m_primitives.end(),
                     [&](const CVPrimitive* a, const CVPrimitive* b) { return key(a) < key(b); });
}

void CVIndicator::Reset()
{
    for (CVPrimitive* primitive : m_primitives) {
        primitive->ClearPos();
        primitive->positionCounter = 0;
    }
}

// ---- queries -----------------------------------------------------------------------------

CVPrimitive* CVIndicator::operator[](int index) const
{
    return index >= 0 && index < int(m_primitives.size()) ? m_primitives[size_t(index)] : nullptr;
}

bool CVIndicator::Contain(const CVPrimitive* primitive) const
{
    return std::find(m_primitives.begin(), m_primitives.end(), primitive) != m_primitives.end();
}

CVPrimitive* CVIndicator::FindByLineIndex(int lineIndex) const
{
    for (CVPrimitive* primitive : m_primitives)
        if (primitive->lineIndex == lineIndex)
            return primitive;
    return nullptr;
}

CVPrimitive* CVIndicator::FindByName(const QString& name) const
{
    for (CVPrimitive* primitive : m_primitives)
        if (primitive->array() && lineName(primitive->array()) == name)
            return primitive;
    return nullptr;
}

unsigned CVIndicator::GetPrimitiveMask() const
{
    unsigned mask = 0;
    CVGraphModule* module = GetGraphModule();
    for (CVPrimitive* primitive : m_primitives) {
        const int number = module ? module->core().GetNumberPointArray(primitive->array()) : 0;
        mask |= 1u << (unsigned(number - 1) % 32u);
    }
    return mask;
}

bool CVIndicator::IsInvisible() const
{
    // Also true for an indicator with no lines at all, which makes UpdateData skip it.
    return std::none_of(m_primitives.begin(), m_primitives.end(), [](const CVPrimitive* p) { return p->visible; });
}

bool CVIndicator::IsSomeSelected() const
{
    return std::any_of(m_primitives.begin(), m_primitives.end(), [](const CVPrimitive* p) { return p->selected; });
}

bool CVIndicator::HasSysTesterPrimitive() const
{
    return std::any_of(m_primitives.begin(), m_primitives.end(), [](const CVPrimitive* p) { return p->tester; });
}

QString CVIndicator::GetName() const
{
    if (m_primitives.empty() || !m_primitives.front()->array())
        return QString();
    coreNameDpa record;
    // Zeroed first, so a request that is not answered gives an empty name.
    std::memset(&record, 0, sizeof(record));
    send(CORE_GET_NAME_DPA, m_primitives.front()->array()->dpa, &record);
    return utf16(record.instrument.name, 255);
}

QString CVIndicator::GetTitle() const
{
    if (m_primitives.empty() || !GetGraphModule())
        return GetName();
    CVPrimitive* first = m_primitives.front();
    const int slot = first->GetLastSignedTimePos();
    // A negative slot means there is no point to read; the title then goes without a value.
    const unsigned char* point = slot >= 0 ? first->GetDataPoint(first->GetPos(slot)) : nullptr;
    QString value;
    if (point && first->viewType <= 10) {
        // Byte offset of the shown value within the point, chosen by view type.
        const int offset = Visitors::IsCandleView(first->viewType) ? 16 : first->viewType == 8 ? 8 : 4;
        // The decimals follow from the point size: 0.01 gives 2 and 0.0001 gives 4. Rounding takes
        // out the error of the float.
        const int decimals = int(std::lround(std::fabs(std::log10(double(first->pointSize)))));
        value = QString::asprintf(" (%.*f) ", decimals, double(CVMDataLine::AsFloat(point + offset)));
    }
    const fxDataPointArray* array = first->array();
    if (Visitors::IsCandleView(first->viewType)) {
        // An empty name, or one beginning with the slash that precedes a period, is fetched again
        // before it goes into the title.
        if (first->name.isEmpty() || first->name.startsWith('/')) {
            first->SyncExNameData();
            first->SyncInternalData();
        }
        namePeriod period;
        std::memset(&period, 0, sizeof(period));
        send(CORE_GET_SOURCE_INSTRUMENT_DPA, array ? array->dpa : nullptr, &period);
        // The period is added only when it differs from that of the source instrument.
        if (array && period.letter == array->instrument.period.letter &&
            period.count == array->instrument.period.count)
            return first->name + value;
        return first->name + '/' + CVPrimitive::PeriodText(period.letter, period.count) + value;
    }
    // A line alone on its area is titled by its own name; with several lines there, the name of
    // the whole indicator stands for them.
    int onArea = 0;
    for (CVPrimitive* primitive : m_primitives)
        if (primitive->GetArea() == first->GetArea())
            ++onArea;
    if (onArea == 1)
        return lineName(array) + value;
    return GetName() + value;
}

void CVIndicator::GetPrimitiveLinks(const CVGraphLayer* layer, std::vector<CPrimitiveLink>& out) const
{
    // A link needs two lines on the same layer, so these counts end the work early before any link
    // is looked up.
    if (m_links.empty() || m_primitives.size() < 2)
        return;
    int onLayer = 0;
    for (CVPrimitive* primitive : m_primitives)
        if (primitive->GetLayer() == layer)
            ++onLayer;
    if (onLayer < 2)
        return;
    for (const coreIndicatorLinks& link : m_links) {
        const CVPrimitive* first = FindByLineIndex(link.firstLine);
        const CVPrimitive* second = FindByLineIndex(link.secondLine);
        // Both ends must exist, be visible and lie on this layer. Results are appended; what the
        // caller already has in the vector stays.
        if (first && second && first->visible && second->visible && first->GetLayer() == layer &&
            second->GetLayer() == layer)
            out.emplace_back(nullptr, first, second, link.firstAttribute, link.secondAttribute);
    }
}

// ---- selection ------------------------------------------------------------------------------

int CVIndicator::Select(bool on)
{
    for (CVPrimitive* primitive : m_primitives)
        primitive->SetSelected(on);
    return int(m_primitives.size());
}

int CVIndicator::SelectAll(bool on)
{
    for (CVPrimitive* primitive : m_primitives) {
        primitive->SetSelected(on);
        for (CVLineStudy* tool : primitive->lineStudies())
            tool->SetSelected(on);
    }
    return int(m_primitives.size());
}

// ---- requests to the core ----------------------------------------------------------------------

void CVIndicator::UpdateData(const coreCoreUpdateDpaData* update)
{
    // A quote: the last value is live again.
    if (update && update->kind == 0)
        m_feedLost = false;
    // Comes after the flag above is cleared, so a quote ends the lost-feed state even for an
    // invisible indicator, whose lines are not refreshed here.
    if (!update || m_primitives.empty() || IsInvisible() || !m_window || !m_handle)
        return;
    m_lastKind = update->kind;
    switch (m_lastKind) {
    case 0:
        for (CVPrimitive* primitive : m_primitives) {
            primitive->Update(primitive->array());
            primitive->SyncInternalData();
        }
        break;
    case 1:
        for (CVPrimitive* primitive : m_primitives) {
            primitive->Create(primitive->array());
            primitive->SyncInternalData();
        }
        break;
    case 2:
        for (CVPrimitive* primitive : m_primitives) {
            primitive->InvalidateSummary();
            primitive->SyncInternalData();
        }
        break;
    // An unknown kind is still kept in m_lastKind, but changes no line and asks for neither links
    // nor levels.
    default:
        return;
    }
    RequestLinks();
    RequestHLines();
}

void CVIndicator::RequestLinks()
{
    // Starts at 0, so an unanswered request leads to an empty list and SetLinks clears the old
    // links.
    int32_t count = 0;
    send(CORE_GET_COUNT_LINKS, m_handle, &count);
    // A series has a handful of links; a count beyond any real one is not
    // allocated for.
    const int32_t kMaxLinks = 1024;
    count = std::clamp(count, int32_t(0), kMaxLinks);
    // The table is reused while it does not grow, so a quote allocates nothing.
    if (m_linkTable.size() < size_t(count) + 1)
        m_linkTable.resize(size_t(count) + 1);
    std::memset(m_linkTable.data(), 0, sizeof(coreIndicatorLinks) * (size_t(count) + 1));
    coreListIndicatorLinks list{count, m_linkTable.data()};
    send(CORE_GET_LIST_LINKS, m_handle, &list);
    // The owner may answer a larger count than the table it was given.
    list.count = std::min(list.count, count);
    SetLinks(&list);
}

void CVIndicator::SetLinks(const coreListIndicatorLinks* list)
{
    if (!list)
        return;
    // An empty answer removes the links, whereas a null list above leaves them untouched.
    if (list->count <= 0 || !list->links) {
        m_links.clear();
        return;
    }
    // The links are copied, so RequestLinks can overwrite its table on the next update without
    // disturbing them.
    m_links.assign(list->links, list->links + list->count);
}

void CVIndicator::RequestHLines()
{
    coreHorizontLine levels;
    // If the core does not answer, the line number stays 0 and matches no line whose index is 0 or
    // more, so existing levels are kept.
    std::memset(&levels, 0, sizeof(levels));
    send(CORE_GET_HORIZONT_LINES, m_handle, &levels);
    SetHLines(&levels);
}

void CVIndicator::SetHLines(const coreHorizontLine* levels)
{
    if (!levels)
        return;
    const int count = std::clamp(int(levels->count), 0, kMaxLevels);
    for (CVPrimitive* primitive : m_primitives) {
        if (primitive->lineIndex + 1 != levels->line)
            continue;
        const int32_t colour = levels->colour;
        // Red is in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
        primitive->levelColor = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        // The old levels are replaced as a whole, so an answer for this line with a count of 0
        // removes them.
        primitive->levels.clear();
        for (int i = 0; i < count; ++i)
            primitive->AddHLine(levels->values[i]);
    }
}

void CVIndicator::RequestLS()
{
    CVGraphModule* module = GetGraphModule();
    if (!module)
        return;
    for (CVPrimitive* primitive : m_primitives) {
        const int count = module->core().GetCountLs(primitive);
        // A line without stored tools does not end the pass: later lines may have some.
        if (count <= 0)
            continue;
        const coreLsListForDpa* list = module->core().GetListLs(primitive, count);
        // The list may hold fewer or more tools than were counted a moment ago; the smaller number
        // bounds the loop.
        const int entries = std::min(int(list->count), count);
        for (int i = 0; i < entries && list->tools; ++i) {
            const CORE_OBJECT_SYSTEM entry = list->tools[i];
            const auto& tools = primitive->lineStudies();
            // A tool is recognised by handle and object together, so repeating the request adds
            // only those the line does not have yet.
            const bool known = std::any_of(tools.begin(), tools.end(), [&](const CVLineStudy* tool) {
                return tool->lsInterface == entry.handle && tool->lsObject == entry.object;
            });
            if (known)
                continue;
            auto* tool = new CVLineStudy(primitive, entry.handle, entry.object);
            // One the module dropped at its first fetch deleted itself there.
            if (tool->createFailed)
                delete tool;
            else
                primitive->AddLineStudy(tool, -1);
        }
    }
}

std::vector<CVPrimitive*> CVIndicator::candidatesFor(const CVPrimitive* primitive) const
{
    // Without a window there is nowhere to search, and the empty result makes RebindPrimitiveLS
    // delete the tools.
    return m_window ? m_window->FindSimilarPrimitives(primitive) : std::vector<CVPrimitive*>();
}

void CVIndicator::RebindPrimitiveLS(CVPrimitive* primitive)
{
    if (!primitive || primitive->lineStudies().empty())
        return;
    const std::vector<CVPrimitive*> candidates = candidatesFor(primitive);
    if (candidates.empty()) {
        // The loop ends only because each call takes the last tool off the list; going from the
        // back leaves the other indexes unchanged.
        while (!primitive->lineStudies().empty())
            primitive->DeleteLineStudy(int(primitive->lineStudies().size()) - 1);
        return;
    }
    CVPrimitive* target = candidates.front();
    // The similar line with the smallest depth wins, and on a tie the first: depths 60, 5, 5
    // choose the second candidate.
    for (CVPrimitive* candidate : candidates)
        if (candidate->array()->coord.depth < target->array()->coord.depth)
            target = candidate;
    // A copy, because rebinding takes tools off the line's own list while the loop is running.
    const std::vector<CVLineStudy*> tools = primitive->lineStudies();
    for (CVLineStudy* tool : tools) {
        tool->primitive = primitive; // the list it is on is the one it leaves
        tool->ReBind(target);
    }
}

bool CVIndicator::NeedRebindPrimitiveLS(CVPrimitive* primitive) const
{
    // True only when the tools could move to another line. With tools but no similar line it is
    // false, although RebindPrimitiveLS would then delete them.
    return primitive && !primitive->lineStudies().empty() && !candidatesFor(primitive).empty();
}
