// A chart window: data sources, areas, layers and tools in a module window,
// the time axis and scroll bar under them and a narrow tool bar at the right
// edge. The window notes the latest calls of its operations, so that the
// module's paths can be followed.
#pragma once

#include "modkit/records/chartrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/chart/kit/simpleguiwidget.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/module/graphfont.h"
#include "modules/chart/window/timescrollbar.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

class CFxAutoscrollProperty;
class CPicButton;
class CSelectPrimitiveWidget;
class CTradeOrder;
class CTradePosition;
class CVGraphLayer;
class QByteArray;
class QPaintEvent;
class QPainter;
class QAction;
class QDropEvent;
class QMenu;
class QToolButton;
class CVGraphModule;
class DropCustomEvent;
class QKeyEvent;
class QMouseEvent;
class CXMLWorkData;
class CVIndicator;
class CPrimitiveLink;
class CVLineStudy;
class CVPrimitive;
struct coreCoreUpdateDpaData;
struct coreDpaSettingsNode;
struct coreRebuildDpa;
struct coreSzNode;
struct coreUndoStart;
struct coreUndoStepInfo;
struct coreNameInstrument;
struct namePeriod;
struct mwiStateLsButton;
struct mwiLocatorMessageItem;

// How a rebuild of the slots treats the page: adjusted for short series, or left alone (zoom).
class ScreenDataPointsPolicy
{
public:
    virtual ~ScreenDataPointsPolicy() = default;
    virtual void Update(int longest, CVGraphWidget* window) const = 0;
};
class ScreenDataPointsUpdate : public ScreenDataPointsPolicy
{
public:
    void Update(int longest, CVGraphWidget* window) const override;
};
class ScreenDataPointsNotUpdate : public ScreenDataPointsPolicy
{
public:
    void Update(int, CVGraphWidget*) const override {}
};

class CVGraphWidget : public CSimpleGUIWidget
{
    Q_OBJECT
    // The latest calls of the window's operations, for the tests that drive
    // the plug-in through the core.
    Q_PROPERTY(QStringList calls READ calls)

public:
    CVGraphWidget(CVGraphModule* module, void* ownInterface, QWidget* parent, QWidget* toolHost,
                  const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVGraphWidget() override;

    // Where a corrected pointer is put (global coordinates); null moves the real pointer.
    void (*m_movePointer)(const QPoint& global) = nullptr;

    // ---- fields -----------------------------------------------------------
    int m_nCopyCounter = 0;
    // The value of the stop that halted the window's data; only a start with the same value lifts it.
    void* m_nStopWorkSource = nullptr;
    bool m_bCurrent = false;
    // The module's timer repaints the window and clears it.
    bool m_bRepaintPending = true;
    // Drawn and nothing changed since; an input event may still ask for a redraw.
    bool m_bDrawn = false;
    bool m_bInputRedraw = false;
    std::set<CTradeOrder*> m_setTradeOrders;
    // Positions whose close this key or cut already asked for: one that two
    // layers show is still one position.
    std::set<const CTradePosition*> m_setTradePositions;
    // The window's data sources, in its order.
    std::vector<CVIndicator*> m_indicators;
    std::vector<fxtrExNameInstr> m_vInstruments;
    // The add-instrument menu: one entry per instrument of the list.
    QMenu* m_pAddGraphMenu = nullptr;
    bool m_bProviderMissing = false;
    // Set while a tree of indicators is made in one go: each creation leaves
    // the slot positions to the one rebuild at the end.
    bool m_bDeferPositions = false;
    QPoint m_ptMenu;
    // Where the areas lie; the time axis continues its ticks through it.
    QRect m_rcGraph;
    bool m_bUpdatePrimitivePositions = false;
    // A saved window is being read: painting, layout and input wait.
    bool m_bLoading = false;
    QToolButton* m_pZoomInButton = nullptr;
    QToolButton* m_pZoomOutButton = nullptr;
    CPicButton* m_pViewQuotesButton = nullptr;
    QToolButton* m_pLSButton = nullptr;
    bool m_bLSButtonState = false;
    int m_nPrimitiveCount = 0;
    bool m_bHasHistory = false;
    int m_nRightScaleWidth = 0;
    int m_nLeftScaleWidth = 0;
    int m_bZoomDrag = 0;
    int m_nZoomFirst = -1;
    int m_nZoomLast = -1;
    int m_bOverSplitter = 0;
    int m_nGeneralGroup = -1;
    // Empty slots after the last candle; lines and candles may reach into them.
    int m_nFutureSlots = 30;
    int m_bAutoZoomOut = 0;
    int m_nBackgroundItem = -1;
    int m_nGridItem = -1;
    int m_nFontItem = -1;
    int m_nFontColorItem = -1;
    int m_nTitleFontItem = -1;
    int m_nAutoscrollGroup = -1;
    int m_nAutoscrollItem = -1;
    int m_bInformationBox = 1;
    int m_nCurrentArea = -1;
    int m_nPasteArea = -1;
    QToolButton* m_pSelfTuningButton = nullptr;
    QToolButton* m_pShowCandlesButton = nullptr;
    bool m_bShowCandles = false;
    // The shown period has no candles (ticks, or none chosen yet).
    bool m_bNoCandles = true;
    bool m_bHidden = false;
    bool m_bJustLoaded = false;
    int m_nSavedPage = 0;
    int m_nSavedScroll = 0;
    CVLineStudy* m_pCreatingLS = nullptr;
    bool m_bCreatingLS = false;
    bool m_bMovingLS = false;
    uint32_t m_clrBackground = 0xffffff;
    uint32_t m_clrGrid = 0xece9d8;
    CFxGraphFont m_fontChart;
    CFxGraphFont m_fontSecond;
    uint32_t m_clrFont = 0x7c7b68;
    // The time axis and the value scales draw themselves.
    bool m_bDrawTimeScale = true;
    bool m_bDrawValueScale = true;
    bool m_bLeftScale = false;
    bool m_bRightScale = true;
    // The newest value of each series is marked on the value scale.
    bool m_bLastCandleIndicator = true;
    // The value scales also take in trade lines, or leave indicator lines out where candles are shown.
    bool m_bTradeInSelftuning = false;
    bool m_bCandleInSelftuning = false;
    bool m_bManualTestMode = false;
    bool m_bDraggingLS = false;
    bool m_bDoubleClick = false;
    bool m_bZoomUndo = true;
    bool m_bStatic = false;
    bool m_bClearOnTimeframe = false;
    bool m_bDrawLast = false;
    QString m_strCursorTime;
    QString m_strCursorPrice;
    float m_fCursorPriceY = 0;
    QColor m_clrCursorLabel;
    struct AccountAction
    {
        QString account;
        QString instrument;
        int kind; // 0 a position, 1 an order
    };
    std::vector<AccountAction> m_vAccountActions;
    bool m_bWorkStopped = true; // until the first data source works
    // Counts the window's paints (0: none counted): within one paint the
    // layers fit their range to the data once, for the time axis and for themselves.
    unsigned m_nPaintSerial = 0;
    // Kept for the module's paths until the drawing tools take part.
    bool m_bActive = false;
    bool m_bLsValid = false;
    bool m_bGameMode = false;

    CVGraphModule* module() const { return m_module; }
    // The module's window-component interface: where the core sends this window's undo replays.
    void* OwnInterface() const { return m_ownInterface; }
    CVTimeScale* GetTimeScale() { return &m_timeScale; }
    const CVTimeScale* GetTimeScale() const { return &m_timeScale; }
    // Null only while a saved window is read before its bar exists.
    CTimeScrollBar* GetScrollBar() const { return m_pScrollBar; }

    // ---- areas and layers -------------------------------------------------
    int GetAreaCount() const { return int(m_vAreas.size()); }
    CVGraphArea* GetArea(int index) const;
    int FindArea(const CVGraphArea* area) const;
    // "Chart area 1" over the whole height, in the window's default colours.
    void CreateFirstArea();
    // A new area after the one at index (after the last for -1), which gives it half its height.
    int CreateArea(int index);
    // Inserted after the index, or appended.
    void AddGraphArea(CVGraphArea* area, int index);
    // Takes the area into the list before the index, or at the end for an index outside it.
    void InsertArea(int index, CVGraphArea* area);
    // The border above the area was dragged.
    void ResizeArea(CVGraphArea* area, float relativeHeight);
    void DeleteGraphArea(int index);
    void ClearAll();
    int CreateLayer(int areaIndex);
    void DeleteUnusedLayers();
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
    CVGraphArea::Properties areaDefaults() const;

    // ---- layout and painting ----------------------------------------------
    void SetAreasRects(const QRect& rect);
    void UpdateScaleWidth();
    void OnLoaded();
    // Tells the host that the workspace changed (5008 with a zeroed record).
    int ChangeDesktop();
    void CreateScrollBar();
    void Terminate();
    void Draw(QPainter& painter, bool force);
    void DrawAll(QPainter& painter, bool force);
    // The workspace-change notice after a chart operation; nothing goes to the core's undo store.
    void UndoMilestone(const QString& title);
    // A trace record of the window's handlers (level 5).
    void trace(const char* text, int line) const;
    void* GetZoomSlider() const { return nullptr; }
    void TuneUpGraphToolBar() {}
    // The drawing-tool button: made when the drawing tools offer the horizontal line.
    void setLSButton();
    // Written only when the module knows a drawing-tools interface.
    void getStateLSButton(mwiStateLsButton& state);
    void clearStateLSButton();
    // Any other window of the module with a tool under construction.
    bool IsOtherWidgetCreatingLineStudy() const;
    // Drops the tool under construction.
    void CancelCreatingLS();
    // Draws the tools being moved, on top of everything else.
    void DrawMovingLS(QPainter& painter);
    // The tools of every area that span all areas; refreshed when tools change.
    const std::vector<CVLineStudy*>& GetAllExtendLineStudies();
    void MarkLineStudiesChanged() { m_nExtendLsGeneration = 0; }
    bool m_bMovedLS = false;
    QString m_strCurrentLS;
    void LoadSkinData();
    void UpdatePrimitiveCount();
    void UpdatePrimitiveCountState();

    // ---- input ----------------------------------------------------------------
    // The slot under x while a zoom range is marked; -1 without a shown series.
    int ZoomSlotAt(int x) const;
    // The left release after marking: ten slots or more become the page.
    void ZoomToMarkedRange();
    // Empty while something is being marked, moved or made.
    QString GetToolTipInfo(const QPoint& point) const;
    void UpdateCrossCursor();
    void DrawCrossCursor(QPainter& painter);
    // Full rebuilds of the slots and positions so far (a scroll or zoom over
    // unchanged data costs none), and the page updates that kept them.
    unsigned m_nPositionRebuilds = 0;
    unsigned m_nPageUpdates = 0;

    // ---- selection and deletion ------------------------------------------------
    // The selected shown series (or all, hidden ones too) outside tester sources; the count.
    int GetSelectedPrimitives(std::vector<CVPrimitive*>& out, bool all) const;
    // The selected series on the layer, tester ones too; the count.
    int GetLayerSelectedPrimitives(const CVGraphLayer* layer, std::vector<CVPrimitive*>& out, bool all) const;
    // Out of its source; a source left without series leaves the window.
    void RemovePrimitive(CVPrimitive* primitive);
    // The hidden series drawn on a layer that goes: nothing may keep pointing at it.
    void DeleteLayerHiddenPrimitives(const CVGraphLayer* layer);
    bool OwnsPrimitive(const CVPrimitive* primitive) const;
    int GetAllPrimitives(std::vector<CVPrimitive*>& out, bool all) const;
    int GetAreaPrimitives(const CVGraphArea* area, std::vector<CVPrimitive*>& out, bool all) const;
    int GetAreaPrimitivesCount(const CVGraphArea* area, bool all) const;
    // The first series of the first source that has one, shown or not.
    CVPrimitive* GetAnyPrimitive() const;
    void SelectIndicatorOnly(CVPrimitive* primitive, bool on);
    // With the drawing tools of the source's series.
    void SelectIndicator(CVPrimitive* primitive, bool on);
    // The selection kept inside the area; tools shown in all areas stay selected when asked.
    void RemoveMultipleAreasSelect(CVGraphArea* area, bool keepExtended);
    // Everything but the object (a series or a tool) deselected.
    void RemoveMultipleSelect(void* keep);
    // Every shown selected series removed; nothing calls it.
    void DeleteSelectedPrimitives();
    // The cut's deletion: the selected drawing tools go, series stay.
    void DeleteObjects();
    void ClearAllLS() {}
    void ClearAllPrimitives() {}
    bool AreaHoldsTesterPrimitive(const CVGraphArea* area) const;
    // What the user chose in a delete-by-type dialog: places (kind 1 the
    // window, 2 an area, 3 a layer, with the object) and type keys.
    struct FilterChoice
    {
        std::vector<std::pair<int, void*>> nodes;
        QStringList types;
    };
    // The matches among the places' tools (by type name) or indicator lines
    // (by indicator name) go in one undo step; the user's selection stays.
    void DeleteLsByType(const FilterChoice& choice);
    void DeleteIndByType(const FilterChoice& choice);

    // ---- menus -------------------------------------------------------------------
    // The context menu the right release fills: a new one each time, owned by the window.
    QMenu* NewContextMenu();
    void RightMouseMenu(QMenu* menu, const QPoint& point);
    QMenu* contextMenu() const { return m_pContextMenu; }
    // The roots of the window's sources as entries; nothing calls it.
    void GetBaseData(QMenu* menu);
    QPointer<QMenu> m_pLastToolMenu;
    QMenu* timeFrameMenu() const { return m_pTimeFrameMenu; }
    QPoint m_ptContextMenu;

    // ---- scrolling and zoom -----------------------------------------------
    void UpdatePrimitivePositions(const ScreenDataPointsPolicy& policy, bool unused = false);
    void UpdatePrimitivePositions() { UpdatePrimitivePositions(ScreenDataPointsUpdate()); }
    // The same after a scroll or zoom: while the series are those of the last
    // rebuild and no data change is pending, their slots and positions stand
    // and only the empty slots after the last candle follow the page; else a
    // full rebuild.
    void UpdatePagePositions(const ScreenDataPointsPolicy& policy);
    void SetScrollbarValues(bool toEnd, bool unused = false);
    void MoveGraphics2Autopos();
    void SetAutoScroll(bool on);
    void ZoomIn(bool recordUndo);
    void ZoomOut(bool recordUndo);
    void ChangeZoom(int value);
    void DrawZoomChange(QPainter& painter);
    void Scroll(int slots);
    // The value that shows the series' point nearest to the time at the slot
    // offset + page; the first slot when the point has none.
    void SetScrollBarPosForInstrument(CVPrimitive* primitive, long time, int offset);
    // Auto-scroll on and the last point of a shown price series at or before the value.
    bool IsLastCandleOnScreen() const;
    // The series' point nearest to the time of the value's slot: its time
    // out, and its index less the value and the page.
    int GetLastScreenCandleTimeAndPos(const CVPrimitive* primitive, long& time) const;
    // Asks the owners of the series' arrays for half a screen of older data.
    void RequestLastData();
    // Records the bar's state for the scale undo command: 0 zoom in, 1 zoom out, 2 a set page.
    void RecordZoomUndo(int zoomType);
    // A value applied in two steps: the bar notes it with its slot time, then the slider moves.
    void ApplyScrollValue(int value);

    // ---- data sources -------------------------------------------------------
    // The window's data sources, in its order.
    std::vector<CVPrimitive*> FindSimilarPrimitives(const CVPrimitive* primitive) const;
    CVIndicator* FindIndicator(void* handle) const;
    // A new data source of that handle at the end of the window's list.
    CVIndicator* AddIndicator(void* handle);
    // To the core through the module; -1 without a callback.
    int SendMessageCore(int message, const void* wparam, const void* lparam) const;
    // The window hears the source's updates from now on.
    int SubscribeIndicator(void* handle);
    int GetIndicatorCount() const { return int(m_indicators.size()); }
    // Data sources whose first series is of that price type ("Middle", "Bid", "Ask").
    int CountDpaByType(const QString& type) const;
    // Whether a series or a tool of this window is the object (a core handle or a tool object).
    bool ShowsObject(void* object) const;

    void SwitchToGameMode(bool on);
    void ChangeIdsEnabled() { note("ChangeIdsEnabled"); }
    // Every layer refills its trade lines.
    void UpdateAllTradeData();
    // Every series of every source, or every drawing tool, (de)selected.
    void SelectAllPrimitives(bool on);
    void SelectAllLS(bool on);
    // Every instrument of the window to another quote type ("Middle", "Bid", "Ask").
    void ResetType(const QString& type);
    // The current instruments to ticks.
    void ResetPeriods();
    void ResetCursor();
    QString UpdateTitle();
    // An instrument of the quote transport, alone in the window; its data-source handle, or null.
    void* AddPrimaryPrimitive(const QString& name, const QString& quoteType, const namePeriod& period,
                              const QString& owner, int word, void* source);
    void* CreateInstrument(void* provider, CVGraphLayer* layer, const QString& name, const QString& quoteType,
                           const namePeriod& period, int viewKind, const coreDpaSettingsNode* node, void* existing);
    // An indicator on the base series (line mask 0: every line, else bit k shows line k); its handle or null.
    // The layer output line k of a new indicator goes on: its first line's
    // placement (0 the base's layer, 1 or 2 a new layer, anything else a new
    // area), later lines on the first one's layer; null when none can be made.
    CVGraphLayer* IndicatorLineLayer(int k, int placement, CVPrimitive* base, const CVIndicator* indicator);
    void* CreateIndicator(void* provider, const QString& name, CVPrimitive* base, unsigned lineMask,
                          const coreDpaSettingsNode* node, void* existing, bool dropUnusedLayers);
    // Deleted with its series and unsubscribed.
    void RemoveIndicator(CVIndicator* indicator);
    void RemoveIndicator(int index);
    // Out of the list only: nothing is deleted or unsubscribed.
    void RemoveIndicatorFromList(CVIndicator* indicator);
    void RemoveIndicatorFromList(int index);
    // The window's only series: its data source is unsubscribed.
    void CheckUnsubscribeIndicatorPrimitive(CVPrimitive* primitive);
    // The series of that output line of the data source of the handle, or null.
    CVPrimitive* FindIndicatorPrimitive(void* handle, int lineIndex) const;
    // The tools of selected series move to series of the sources they are
    // built on (by source path), or of any source; nothing calls it.
    void RebindLineStudies();
    // Kept with its signature; the links are read from the sources at each paint.
    void ReCreatePrimitiveLinks() {}
    // The texts of a pair's deal buttons; this window has none.
    void setTextDealMenuButton(const QString&, const QString&, const QString&) {}
    int UnsubscribeIndicator(void* handle);
    // The title is composed again at its next update.
    void MarkTitleChanged() { m_bTitleChanged = true; }
    // An indicator of an undo step whose data source is gone, every line of it; its handle or null.
    // A given layer takes every line.
    void* CreateIndicatorPasteFromUndo(void* provider, const QString& name, CVPrimitive* base,
                                       const coreDpaSettingsNode* node, void* existing, CVGraphLayer* layer);
    void* CreateIndicatorPasteFromUndo(void* provider, const QString& name, const coreDpaSettingsNode* node,
                                       CVGraphLayer* layer)
    {
        return CreateIndicatorPasteFromUndo(provider, name, nullptr, node, nullptr, layer);
    }
    // The primitive at index of every source of that handle is shown again; the source count.
    int RestorePrimitive(void* handle, int index);
    void AddSecondaryPrimitive(const QString& name, void* provider) { note("AddSecondaryPrimitive " + name), (void)provider; }
    // Asks for a printer and prints the window, landscape, with a 20 mm margin.
    void Print();
    // A finished drag of one of the window's series (a dragPrimitiveEntry): that series leaves the window.
    void AcceptDND(void* record);
    void GetSingleInstrumentName(unsigned short* out);
    CVLineStudy* FindLS(void* object) const;
    // New data of a source: the data source of that handle refreshes its
    // series. Per quote nothing is noted, so a quote allocates nothing.
    void UpdateIndicatorPrimitives(coreCoreUpdateDpaData* update);
    // The quote feed of the source with this core handle stopped: its last
    // value is shown as not live until its next quote.
    void FeedLost(const void* dpa);
    // The drawing tools changed a tool by themselves (the record is an
    // lsUpdateNotice): a tool this window holds is rebuilt, others are ignored.
    void UpdateLS(const int32_t* notice);
    // The source was rebuilt with other output lines: series of lines it no
    // longer has go, those it keeps are bound again, new ones are placed.
    void ReBuildIndicator(coreRebuildDpa* record);
    // Its first series of that source reads its names again.
    void RenameIndicator(void* handle);
    // Loads or saves the window's node "Graphic" under the node.
    void Serialize(CXMLWorkData* node, bool load);
    // The page's items take the current colours and font.
    void UpdatePropertyPage();
    // Shown again, rebuilt, when the property service shows it already.
    void ShowPropertyPage() override;
    // The appearance into and out of the defaults document; nothing calls them.
    void SaveDefaultProperties();
    void LoadDefaultProperties();
    // Only while the page is shown and has its auto-scroll editor.
    void SetAutoscrollPropertyChecked(bool on);
    void SetAutoscrollPropertyValue(int value);
    // Lives in the page's host, which the main window drops with the page.
    QPointer<CFxAutoscrollProperty> m_pAutoscrollProperty;
    // Undoes one step; the refresh record names the step to drop.
    void UndoPop(coreUndoStart* start, coreUndoStepInfo& refresh);
    // The tree of the window's only candle series into the tester's node (a coreStCopyPasteData).
    bool StWriteToXml(void* record);
    // A tester's tree below the window's first price series, in the record's paste mode.
    bool StReadFromXml(void* record);
    // The tester's lines (an stEventLine or stDealLine record): 0 drawn, 1 when none can be made.
    int CreateStEventLine(void* record);
    int CreateStDealLine(void* record);
    void DeleteStLine();
    // The tool of the tester's latest line; each new one replaces it.
    QPointer<CVLineStudy> m_pStLine;
    // A PNG of all slots into the folder the buffer names; 1 with the file written and its
    // full path in the buffer, else 0 and no file. The window looks as before afterwards.
    int SaveStToImgFile(unsigned short* buffer, int capacity);
    // The main window's panel: 1 the time frame (index into its period list), 0 the view type.
    void OnPaneleStatusChanged(int panel, int index);
    static namePeriod GetPeriodByIndex(int index);
    QString GetComboboxItemTextByIndex(int index) const;
    // The instruments a period or type change applies to.
    void GetCurrentInstrumentList(std::vector<CVPrimitive*>& out) const;
    // The dealing-history chart of a coreDemandsIndicator demand; true when it was built.
    bool CreateDealingIndicator(void* record);
    // ---- copy and paste of chart objects -------------------------------------------
    // The selected objects to the clipboard as a "CopyPaste" document; text mode keeps the tester's lines.
    void CopyObjects(bool textMode);
    void CutObjects(bool textMode);
    // The clipboard's objects rebuilt in this window.
    void PasteObjects(QPoint* point);
    // A "CopyPaste" text rebuilt in this window, within the limits below.
    void PasteText(const QByteArray& payload);
    // The clipboard is anyone's: what paste reads of it is bounded.
    static constexpr int kMaxPasteBytes = 4 * 1024 * 1024;
    static constexpr int kMaxPasteNodes = 1000;
    static constexpr int kMaxPasteDepth = 8;
    // The series of the first data source its source is built on, or null.
    CVPrimitive* GetParentExists(const CVPrimitive* primitive) const;
    bool m_bPasteAtPoint = false;

    // ---- templates ------------------------------------------------------------
    // Lays the template file over the instrument; without one, over the window's only series. True when applied.
    bool TemplateApply(const QString& path, CVPrimitive* instrument = nullptr);
    // A new template of the indicators built on the instrument (null: the one the user chose).
    void OnTemplateCreate(CVPrimitive* instrument);
    // Asks for a template file and applies it.
    void OnTemplateApply(CVPrimitive* instrument);
    // The window's one price series, or its selected one; null (and a warning when asked) otherwise.
    CVPrimitive* FindTemplateInstrument(bool warn);
    // The name a template is written under: ".tpl" unless it ends so already.
    static QString TemplateFileName(const QString& path);
    void ApplyPropertyPage(PROPERTY_CHANGE* change) override;
    // ---- outside indicator providers ---------------------------------------------
    // Rebuilds the list of what the "FXINDICATORS" providers offer, in provider order.
    void CreateGlobalIndicatorsList();
    struct ExtIndicator
    {
        void* provider;
        indProviderEntry description;
        QAction* action; // nothing in this system sets it
    };
    std::vector<ExtIndicator> m_vIndicatorsList;
    // A provider claiming more is not asked for its list.
    static constexpr int kMaxProviderIndicators = 10000;
    // With one series the indicator goes to AddSecondaryPrimitive, else the picker opens.
    void CreateIndicatorFromMenu(const QString& name, void* provider);
    // Opens the data-source picker unless one is open.
    void SelectPrimitive(const QString& title, const QString& objectName, void* provider, const QString& text,
                         const coreNameInstrument* instrument);
    // The open picker, or null; at most one at a time.
    CSelectPrimitiveWidget* m_pSelectPrimitive = nullptr;
    // Asks the first "FXINDICATORS" provider to add the indicator (Latin-1 name); one that wants a
    // source series goes on the window's only series, or the picker opens.
    void AddBrixhavenIndicator(const QByteArray& name);
    // What the quick-add commands add: the currency (UTF-16) and the rest of the request.
    struct QuickAdd
    {
        QString currency;
        QString quoteType;
        namePeriod period{};
        QString owner;
    };
    QuickAdd m_quickAdd;

    // The latest calls that reached the window, oldest first. Some come
    // with every quote, so only the latest few are kept.
    static constexpr int kKeptCalls = 256;
    // ---- what the areas' and layers' input asks of the window ----
    // The information box's rows: the time scale's, then every area's; the number of rows.
    int FormLocatorMessage(std::vector<mwiLocatorMessageItem>& rows) const;
    // Set while the border between two areas is dragged.
    bool m_bAreaBorderDrag = false;

    const QStringList& calls() const { return m_calls; }
    void note(const QString& call)
    {
        if (m_calls.size() >= kKeptCalls)
            m_calls.removeFirst();
        m_calls << call;
    }

public slots:
    // The picker's confirm (indicator and template mode) and cancel.
    void OnSelectPrimitive();
    void OnApplyTemplate();
    void OnCancelSelectPrimitive();
    // The category slots: the list element of that category whose action was triggered.
    void OnMenuIndicatorAddTrend(QAction* action);
    void OnMenuIndicatorAddOsci(QAction* action);
    void OnMenuIndicatorAddVol(QAction* action);
    void OnMenuIndicatorAddVor(QAction* action);
    void OnMenuIndicatorAddUnk(QAction* action);
    // Nothing connects these three.
    void OnCopyObjects();
    void OnCutObjects();
    void OnPasteObjects();
    // Nothing connects it.
    void OnBnClickedNewAreaButton();
    void OnBnClickedZoomIn();
    void OnBnClickedZoomOut();
    void OnBnClickedTradeTuning();
    void OnClickShowCandle();
    void OnChangeZoom(int value);
    void OnZoomSliderPressed();
    // Entries of the history-span menu: the span in the top area, then its period.
    void OnSwitchToHour();
    void OnSwitchToDay();
    void OnSwitchToWeek();
    void OnSwitchToMonth();
    void OnSwitchToYear();
    void OnSwitchToWhole();
    // Nothing connects it.
    void OnBnClickedTimeFrame();
    // Asks for a file and saves a picture of the window.
    void OnSaveImgToFile();
    // Fills the instrument list from the quote transport and builds its menu, the current one
    // checked; nothing connects it and the menu is not shown.
    void OnBnClickedAddGraphMenu();
    // Asks the main window for the page that shows the instrument of that entry.
    void OnQUARNEAddGraphPressed(int index);
    // The quick-add commands; nothing connects them.
    void OnQuickAddGraphSelected(QAction* action);
    void OnQuickAddGraphSelectedPeriod(QAction* action);
    void OnQUARNEQuickAddGraphPressed(int index);
    void OnQuickAddGraphPressed(QAction* action);
    // Test slots: nothing connects them (OnSwitchGameMode only OnTestGameMode's timer).
    void OnTestGameMode();
    void OnSwitchGameMode();
    void OnTestLog();
    void OnTestDealingHist();
    void OnTestToString();
    void OnTestCopyDesktop();
    // Shows the window's page unless it is shown.
    void OnTextTabProperty();
    void OnDateTimeFormat();
    // The drawing-tool button was toggled.
    void OnQUARNEBnClickedLSMenu();
    // A trading entry of the last context menu, by its action's index.
    void activatedComponentMenu(QAction* action);
    void activatedComponentMenu(int index);
    // Nothing connects these.
    void OnBnClickedPropertiesMenu();
    void OnBnClickedSelectMenu();
    void OnBnClickedDealButtonMenu();
    void OnBnClickedLastCandleIndicator();
    void OnBnClickedProperties();
    void OnShowProperties();
    void OnShowTradeProperties();
    void OnUndo();
    // The 15016 broadcast for the instrument of the action's index in the current area.
    void OnMenuAlertActivated(QAction* action);
    void OnShowBaseData(void* handle);
    void OnBnClickedMenuUnselectAll();
    void OnSelectAllLS();
    // The history-span menu below the picture button.
    void OnBnClickedTimeFrameMenu();
    // A picture of the window on the clipboard.
    void OnBnClickedClipboard();
    // Asks for a date and shows the page around it; nothing connects it.
    void OnJumpToDate();
    // History of one source over the top area's span.
    void UpdateDpaHistory(void* handle, coreNameInstrument instrument);

protected slots:
    // Delete by type through the filter dialogs; nothing connects them.
    void OnDeleteLsByType();
    void OnDeleteIndByType();

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // A drop goes through the window's own queue as a 1006 event.
    void dropEvent(QDropEvent* event) override;

private:
    CVGraphModule* m_module;
    void* m_ownInterface;
    QString m_title;
    CVTimeScale m_timeScale{this};
    CTimeScrollBar* m_pScrollBar = nullptr;
    void OpenPicker(const QString& title, const QString& objectName, void* provider, const QString& text,
                    const coreNameInstrument* instrument, bool templateMode);
    void ClosePicker();
    // Whether the series is shown on one of the window's layers.
    bool IsWindowPrimitive(const CVPrimitive* primitive) const;
    void OnMenuIndicatorAdd(QAction* action, int category);
    struct NotedSelection;
    // Deselects and answers the selected series and tools of the layers; given back afterwards.
    NotedSelection TakeSelection();
    void GiveSelectionBack(const NotedSelection& noted);
    struct CopyEntry;
    struct PasteWalk;
    CXMLWorkData* AddCopyObject(CXMLWorkData* parent, const CopyEntry& entry, int& counter, void* document);
    void WalkChildren(CXMLWorkData* parent, CXMLWorkData* grandParent, PasteWalk& walk, int depth);
    void WalkTree(CXMLWorkData* node, CXMLWorkData* parent, PasteWalk& walk, int depth);
    void PasteInstrument(CXMLWorkData* node);
    void PasteIndicator(CXMLWorkData* node, CXMLWorkData* parent);
    void PasteLineStudy(CXMLWorkData* node, CXMLWorkData* parent);
    void* PasteInterface(CXMLWorkData* node) const;
    CVGraphLayer* PasteNewLayer(int areaIndex);
    CVPrimitive* PastePrimitiveOf(void* handle, int lineIndex) const;
    int PasteAreaAtMenuPoint() const;
    void PasteMovePrimitive(CVPrimitive* primitive, CVGraphLayer* to);
    QString CopyText(const char* key) const;
    void CopyWarning(const char* key);
    // Tool pastes into an area so far since the last copy: each further one lands lower and to the right.
    std::map<const CVGraphArea*, int> m_pasteCounts;
    void* m_pasteDocument = nullptr;
    QString TemplateText(const char* key) const;
    QString TemplateFilter() const;
    // A warning box through the dialog seam, its text also in the log.
    void TemplateWarning(const char* titleKey, const QString& text);
    std::vector<CVGraphArea*> m_vAreas;
    QStringList m_calls;
    // The shown series of the last rebuild; kept so that a rebuild allocates nothing once warm.
    std::vector<CVPrimitive*> m_mergeSeries;
    struct MergeCursor
    {
        CVPrimitive* primitive;
        const unsigned char* time; // the time column of the point at index
        size_t stride;
        int index;
        int count;
        int next; // the time at index
    };
    std::vector<MergeCursor> m_mergeCursors;
    // What the last full rebuild was made from, one entry per series in the
    // window's order; the page update checks it before it keeps the slots.
    struct SlotSource
    {
        const CVPrimitive* primitive;
        const CVIndicator* indicator;
        const void* array;
        const void* points;
        int count;
        int pointSize;
        int timeOffset;
        int firstTime;
        int lastTime;
        int periodCount;
        char periodLetter;
        bool indicatorShown;
        bool visible;
        int positions;
        int positionCounter;
    };
    std::vector<SlotSource> m_slotSources;
    // The slots of the data, before the empty ones; -1 while no complete rebuild stands.
    int m_nDataSlots = -1;
    // The series whose period steps the empty slots.
    const CVPrimitive* m_slotBase = nullptr;
    // A series that took no part in the merge and still had points after the
    // data's slots, with its next point there: the empty slots may hold them.
    struct HiddenTail
    {
        CVPrimitive* primitive;
        int point;
    };
    std::vector<HiddenTail> m_hiddenTails;
    void NoteSlotSources();
    bool SameSlotSources() const;
    // The empty slots after the data's, stepped by the base series' period.
    void AddFutureSlots();
    // A hidden series' points from the slot on, its earlier slots placed.
    void PlaceHiddenSeries(CVPrimitive* primitive, int slot, int point);
    // The page, the scroll bar and the scale after the slots were made or kept.
    void FinishPositions();

    void Zoom(bool in, bool recordUndo);
    void LoadState(CXMLWorkData& graphic);
    // The defaults document's path; empty without a work folder.
    QString DefaultsPath() const;
    void* OpenDefaults(const QString& path, bool mustExist) const;
    void SaveState(CXMLWorkData& graphic);
    void MovePointer(const QPoint& local);
    bool OverAreaBorder() const;
    // Trade paths: the instrument name a data source's series show (local
    // 8-bit, as the trade lines name theirs), the instruments of the current
    // area, and whether the point lies on a trade line's edge marker.
    static QByteArray TradeInstrumentName(const CVPrimitive* primitive);
    QStringList TradeInstrumentsOfArea() const;
    QByteArray FirstTradeInstrument() const;
    bool OnTradeEdgeMarker(const QPoint& point) const;
    void AddTradingBlock(QMenu* menu);
    QString AreaToolTip(CVGraphArea* area, const QPoint& point) const;
    void DropEvent(DropCustomEvent* event);
    // A key rebuilds the positions once, after its action.
    bool m_bKeyRebuild = false;
    std::vector<CVPrimitive*> m_crossPrimitives;
    QMenu* m_pContextMenu = nullptr;
    QMenu* m_pTimeFrameMenu = nullptr;
    void SwitchTimeFrame(int frame, int panelIndex);
    // A source the window refused: out of the list, and the core may release its array.
    void DropRefusedSource(CVIndicator* indicator);
    // An indicator given up while it is built: its part-built object (or null)
    // leaves the list; a source this call made (not one given) is unsubscribed
    // and released in the core. Always null.
    void* GiveUpIndicator(CVIndicator* indicator, void* handle, bool made);
    bool m_bTitleChanged = true;
    std::vector<CVLineStudy*> m_vExtendLs;
    unsigned m_nExtendLsGeneration = 0;
};
