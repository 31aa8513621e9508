// A data source of a chart window: its core handle, the drawable series of
// its output lines, the links between them and their levels. It asks the
// core for what belongs to the source and turns data updates into
// refreshed series.
#pragma once

#include "modkit/records/chartrecords.h"
#include "modkit/records/dparecords.h"

#include <QString>

#include <vector>

class CVGraphLayer;
class CVGraphModule;
class CVGraphWidget;
class CVPrimitive;

// A link to be drawn between two lines on one layer.
class CPrimitiveLink
{
public:
    CPrimitiveLink(const CVGraphWidget* window, const CVPrimitive* first, const CVPrimitive* second, int firstAttribute,
                   int secondAttribute)
        : window(window), first(first), second(second), firstAttribute(firstAttribute), secondAttribute(secondAttribute)
    {
    }
    virtual ~CPrimitiveLink() = default;

    const CVGraphWidget* window;
    const CVPrimitive* first;
    const CVPrimitive* second;
    int firstAttribute;
    int secondAttribute;
};

class CVIndicator
{
public:
    CVIndicator() = default;
    explicit CVIndicator(CVGraphWidget* window, void* handle = nullptr);
    CVIndicator(const CVIndicator&) = delete;
    CVIndicator& operator=(const CVIndicator&) = delete;
    ~CVIndicator();

    CVGraphWidget* GetWidget() const { return m_window; }
    void* GetHandle() const { return m_handle; }
    void SetHandle(void* handle) { m_handle = handle; }
    bool primary() const { return m_primary; }
    // Set for an instrument the window made itself.
    void SetPrimary(bool on) { m_primary = on; }
    int lastUpdateKind() const { return m_lastKind; }
    // Set while the source's quote feed is lost; the next quote (an update
    // of kind 0) clears it.
    bool feedLost() const { return m_feedLost; }
    void SetFeedLost(bool lost) { m_feedLost = lost; }
    int systemNumber = -1;

    CVPrimitive* AddPrimitive(CVGraphLayer* layer, int ordinal, int lineIndex, int viewType);
    int DeletePrimitive(int index);
    int DeletePrimitive(CVPrimitive* primitive);
    CVPrimitive* RestorePrimitive(const unsigned short* name);
    CVPrimitive* RestorePrimitive(int index);
    void SortPrimitives(const coreListCreateData* list);
    void Reset();

    std::vector<CVPrimitive*>& primitives() { return m_primitives; }
    const std::vector<CVPrimitive*>& primitives() const { return m_primitives; }
    CVPrimitive* operator[](int index) const;
    bool Contain(const CVPrimitive* primitive) const;
    CVPrimitive* FindByLineIndex(int lineIndex) const;
    CVPrimitive* FindByName(const QString& name) const;
    unsigned GetPrimitiveMask() const;
    bool IsInvisible() const;
    bool IsSomeSelected() const;
    bool HasSysTesterPrimitive() const;
    QString GetName() const;
    QString GetTitle() const;
    void GetPrimitiveLinks(const CVGraphLayer* layer, std::vector<CPrimitiveLink>& out) const;

    int Select(bool on);
    int SelectAll(bool on);

    void UpdateData(const coreCoreUpdateDpaData* update);
    void RequestLinks();
    void SetLinks(const coreListIndicatorLinks* list);
    const std::vector<coreIndicatorLinks>& links() const { return m_links; }
    void RequestHLines();
    void SetHLines(const coreHorizontLine* levels);
    void RequestLS();
    void RebindPrimitiveLS(CVPrimitive* primitive);
    bool NeedRebindPrimitiveLS(CVPrimitive* primitive) const;

private:
    int send(int message, const void* wparam, const void* lparam) const;
    std::vector<CVPrimitive*> candidatesFor(const CVPrimitive* primitive) const;

    CVGraphWidget* m_window = nullptr;
    void* m_handle = nullptr;
    int m_lastKind = -1;
    std::vector<coreIndicatorLinks> m_links;
    std::vector<coreIndicatorLinks> m_linkTable; // reused while it does not grow
    std::vector<CVPrimitive*> m_primitives;
    int m_cursor = -1;
    bool m_primary = false;
    bool m_feedLost = false;
};
