// A chart window: data sources, areas, layers and tools in a module window.
// Least form that the module object drives; "Chart window A" to "Chart
// window D" complete it in place. Every operation not built yet gives its
// neutral answer and notes its call, so the module's paths can be followed.
#pragma once

#include "modules/chart/kit/simpleguiwidget.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/timescrollbar.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class CVGraphLayer;
class CVGraphModule;
class CXMLWorkData;
class CVIndicator;
class CPrimitiveLink;
class CVLineStudy;
class CVPrimitive;
struct coreCoreUpdateDpaData;
struct coreRebuildDpa;
struct coreSzNode;
struct coreUndoStart;
struct coreUndoStepInfo;
struct namePeriod;

class CVGraphWidget : public CSimpleGUIWidget
{
    Q_OBJECT
    // The calls that reached the operations not built yet, for the tests
    // that drive the plug-in through the core.
    Q_PROPERTY(QStringList calls READ calls)

public:
    CVGraphWidget(CVGraphModule* module, void* ownInterface, QWidget* parent, QWidget* toolHost);
    ~CVGraphWidget() override;

    // State the module reads and sets.
    bool m_bActive = false;
    bool m_bNeedRepaint = true;
    bool m_bHidden = false;
    bool m_bLoading = false;
    bool m_bFixed = false;
    bool m_bWorkStopped = true; // until the first data source works
    void* m_stoppedSource = nullptr;
    bool m_bUpdatePrimitivePositions = false;
    bool m_bAutoScroll = true;
    bool m_bGameMode = false;
    bool m_bLsValid = false; // the drawing tools are recalculated at the next paint when false
    bool m_bStatic = false;
    // The value scales also take in trade lines, or leave indicator lines out where candles are shown.
    bool m_bTradeInSelftuning = false;
    bool m_bCandleInSelftuning = false;
    // Empty slots after the last candle; lines and candles may reach into them.
    int m_nFutureSlots = 30;
    bool m_bShowCandles = false;
    // The newest value of each series is marked on the value scale.
    bool m_bLastCandleIndicator = true;
    bool m_bManualTestMode = false;
    int m_nRightScaleWidth = 0;
    int m_nLeftScaleWidth = 0;
    // Counts the window's paints (0: none counted): within one paint the
    // layers fit their range to the data once, for the time axis and for themselves.
    unsigned m_nPaintSerial = 0;
    // Where the areas lie; the time axis continues its ticks through it.
    QRect m_rcGraph;

    CVGraphModule* module() const { return m_module; }
    CVTimeScale* GetTimeScale() { return &m_timeScale; }
    const CVTimeScale* GetTimeScale() const { return &m_timeScale; }
    CTimeScrollBar* GetScrollBar() { return &m_scrollBar; }

    // Areas, top first; the window owns them.
    int GetAreaCount() const { return int(m_areas.size()); }
    CVGraphArea* GetArea(int index) const;
    int FindArea(const CVGraphArea* area) const;
    // "Chart area 1" over the whole height, in the window's default colours.
    void CreateFirstArea();
    // Takes the area into the list before the index, or at the end for an index outside it.
    void InsertArea(int index, CVGraphArea* area);
    // The area and layer indices of a series that lies on a layer.
    int GetPrimitiveArea(const CVPrimitive* primitive) const;
    int GetPrimitiveLayer(const CVPrimitive* primitive) const;
    // Removes the shown series of the layer; a data source left without series goes too.
    void DeleteLayerPrimitives(CVGraphLayer* layer);
    // The series on a layer in the window's order: the shown ones, or all
    // when asked. The vector form empties the vector first; both answer the count.
    int GetLayerPrimitives(const CVGraphLayer* layer, std::vector<CVPrimitive*>& out, bool all) const;
    int GetLayerPrimitivesCount(const CVGraphLayer* layer, bool all) const;
    // The filled areas between two series that both lie on the layer; the vector is emptied first.
    int GetLayerPrimitiveLinks(const CVGraphLayer* layer, std::vector<CPrimitiveLink>& out) const;
    // The layer of the first shown series of a shown data source: the one the time axis measures by.
    CVGraphLayer* GetAnyPrimitiveLayer() const;
    // The latest last-point time over the shown price series; 0 without one.
    long GetCandlesLastTime() const;
    // Colours and font new areas take.
    const CVGraphArea::Properties& areaDefaults() const { return m_areaDefaults; }
    void UndoMilestone(const QString& title) { note("UndoMilestone " + title); }

    // The window's data sources, in its order.
    std::vector<CVIndicator*> m_indicators;
    // The other visible series of this window and area on the same chain
    // (equal root and anchor): where the tools of a series that goes move.
    std::vector<CVPrimitive*> FindSimilarPrimitives(const CVPrimitive* primitive) const;

    CVIndicator* FindIndicator(void* handle) const;
    // A new data source of that handle at the end of the window's list.
    CVIndicator* AddIndicator(void* handle);
    // To the core through the module; -1 without a callback.
    int SendMessageCore(int message, const void* wparam, const void* lparam) const;
    // The window hears the source's updates from now on.
    int SubscribeIndicator(void* handle);

    void SetAutoScroll(bool on) { m_bAutoScroll = on; }
    int GetIndicatorCount() const { return int(m_indicators.size()); }
    // Data sources whose first series is of that price type ("Middle", "Bid", "Ask").
    int CountDpaByType(const QString& type) const;
    // Whether a series or a tool of this window is the object (a core handle or a tool object).
    bool ShowsObject(void* object) const;

    void SwitchToGameMode(bool on);
    void LoadSkinData() { note("LoadSkinData"); }
    void OnLoaded();
    void ChangeIdsEnabled() { note("ChangeIdsEnabled"); }
    void UpdatePrimitivePositions() { note("UpdatePrimitivePositions"); }
    void UpdateAllTradeData() { note("UpdateAllTradeData"); }
    void SelectAllPrimitives(bool) { note("SelectAllPrimitives"); }
    void SelectAllLS(bool) { note("SelectAllLS"); }
    void ResetType(const QString& type) { note("ResetType " + type); }
    void ResetCursor() { note("ResetCursor"); }
    QString UpdateTitle();
    // Tells the host that the workspace changed (5008 with a zeroed record).
    void ChangeDesktop();
    void AddPrimaryPrimitive(const QString& name, const QString& quoteType, const namePeriod& period,
                             const QString& owner, int word, void* source);
    void AddSecondaryPrimitive(const QString& name, void* provider) { note("AddSecondaryPrimitive " + name), (void)provider; }
    void Print() { note("Print"); }
    void AcceptDND(void*) { note("AcceptDND"); }
    void GetSingleInstrumentName(unsigned short* out);
    CVLineStudy* FindLS(void* object) const;
    // New data of a source: the data source of that handle refreshes its
    // series. Per quote nothing is noted, so a quote allocates nothing.
    void UpdateIndicatorPrimitives(coreCoreUpdateDpaData* update);
    void UpdateLS(const int32_t*) { note("UpdateLS"); }
    void ReBuildIndicator(coreRebuildDpa*) { note("ReBuildIndicator"); }
    void RenameIndicator(void*) { note("RenameIndicator"); }
    void Serialize(CXMLWorkData*, bool load) { note(load ? "Serialize load" : "Serialize save"); }
    // Undoes one step; the refresh record names the step to drop.
    void UndoPop(coreUndoStart* start, coreUndoStepInfo& refresh);
    bool StWriteToXml(void*) { note("StWriteToXml"); return false; }
    bool StReadFromXml(void*) { note("StReadFromXml"); return false; }
    int CreateStEventLine(void*) { note("CreateStEventLine"); return 1; }
    int CreateStDealLine(void*) { note("CreateStDealLine"); return 1; }
    void DeleteStLine() { note("DeleteStLine"); }
    bool SaveStToImgFile(const QString&) { note("SaveStToImgFile"); return false; }
    void OnPaneleStatusChanged(int panel, int value) { note(QString::asprintf("OnPaneleStatusChanged %d %d", panel, value)); }
    bool CreateDealingIndicator(void*) { note("CreateDealingIndicator"); return false; }
    bool TemplateApply(const QString& path) { note("TemplateApply " + path); return false; }
    void ApplyPropertyPage(PROPERTY_CHANGE*) override { note("ApplyPropertyPage"); }

    // The latest calls that reached the window, oldest first. Some come
    // with every quote, so only the latest few are kept.
    static constexpr int kKeptCalls = 256;
    const QStringList& calls() const { return m_calls; }
    void note(const QString& call)
    {
        if (m_calls.size() >= kKeptCalls)
            m_calls.removeFirst();
        m_calls << call;
    }

protected:
    void customEvent(QEvent* event) override;

private:
    CVGraphModule* m_module;
    void* m_ownInterface;
    QString m_title;
    CVTimeScale m_timeScale{this};
    CTimeScrollBar m_scrollBar;
    CVGraphArea::Properties m_areaDefaults;
    std::vector<CVGraphArea*> m_areas;
    QStringList m_calls;
};
