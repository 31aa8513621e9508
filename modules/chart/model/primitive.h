// One drawable series of a chart window: an output line of a data source,
// bound to the core's array, with its drawing settings, its slots, levels
// and drawing tools.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/chart/model/vmdataline.h"

#include <QColor>
#include <QObject>
#include <QPen>
#include <QString>

#include <vector>

class CVGraphArea;
class CVGraphLayer;
class CVGraphModule;
class CVGraphWidget;
class CVIndicator;
class CVLineStudy;
class CXMLWorkData;
struct coreUndoRefresh;

enum PRIMITIVE_TYPES : int32_t {
    PT_LINE = 0,
    PT_CLOSE_LINE = 1,
    PT_HISTOGRAM = 2,
    PT_CLOSE_DOTS = 3,
    PT_TICKS = 4,
    PT_BARS = 5,
    PT_CANDLES = 6,
    PT_HLC = 7,
    PT_RANGE = 8,
    PT_DOTS = 9,
    PT_MARKERS = 10
};

// The view type an indicator's output line asks to be shown with.
int PrimitiveViewOfLine(const fxDataPointArray* line);

class CVPrimitive : public QObject, public CVMDataLine
{
    Q_OBJECT

public:
    CVPrimitive(int ordinal, CVGraphLayer* layer, int lineIndex);
    // A copy draws the same array with the same settings and gets proxies of
    // its own for the source's drawing tools: no tool object is shared.
    CVPrimitive(const CVPrimitive& other);
    // The former proxies of this series are freed without telling the
    // drawing tools; then as the copy constructor.
    CVPrimitive& operator=(const CVPrimitive& other);
    ~CVPrimitive() override;

    // Collects every visited series that draws the array of the held core handle.
    struct FindByHandle
    {
        void* handle = nullptr;
        std::vector<CVPrimitive*> list;
        void Visit(CVPrimitive* primitive);
    };

    CVPrimitive* CreatePrimitive(fxDataPointArray* array);
    void SyncInternalData();
    void SyncExNameData();

    CVGraphLayer* GetLayer() const { return m_layer; }
    void SetLayer(CVGraphLayer* layer) { m_layer = layer; }
    CVGraphArea* GetArea() const;
    CVGraphWidget* GetWidget() const;
    CVGraphModule* GetModule() const;
    int GetIndex() const;
    // Position in its data source's list of series; -1 when not listed.
    int GetIndicatorPos() const;
    // The core's number of the series' array.
    int GetLineIndex() const;
    // Bytes of one value of a column type (DATA_POINT_TYPES); 0 for an unknown type.
    static int GetViewSize(int type);
    bool NameIs(const unsigned short* name) const;
    // The series' entry in the window's menus: the core's name of its array,
    // its extended name when that differs, and the provider's menu text.
    QString GetMenuItemName() const;
    static QString PeriodText(char letter, int count);

    // The element that names this series' data source and where it sat, a new
    // child "Node" of the parent; the caller owns the child.
    CXMLWorkData* ToXml(CXMLWorkData* parent) const;
    // Makes the data source of an element again (object type 0 an
    // instrument, 1 an indicator, else -1); message is 3148 from an undo
    // step, 0 from a template. The answer is the area to show.
    static int FromXml(CVGraphWidget* window, CXMLWorkData* element, const CXMLWorkData* second, CVGraphLayer* layer,
                       coreUndoRefresh* refreshOut, int message, int objectType, const coreUndoRefresh* refreshIn,
                       CVPrimitive* base, bool deferSend);
    static int InstrumentFromXml(CVGraphWidget* window, CXMLWorkData* element, coreUndoRefresh* refreshOut,
                                 int message);
    static int IndicatorFromXml(CVGraphWidget* window, CXMLWorkData* element, const CXMLWorkData* second,
                                CVGraphLayer* layer, coreUndoRefresh* refreshOut, int message,
                                const coreUndoRefresh* refreshIn, CVPrimitive* base, bool deferSend);

    // Slots and times.
    int GetTimeStep() const;
    int GetTimeInterval(int& count) const;
    int GetTimeNearestIndex(int time) const;
    int GetTimeVirtualIndex(int time) const;
    int GetIndexVirtualTime(int index) const;
    int GetTimeIndex(int time) const;
    int GetPos(int slot) const;
    int GetPosSize() const { return int(m_positions.size()); }
    bool IsPosEmpty() const { return m_positions.empty(); }
    int GetLastSignedTimePos() const;
    int GetNearestLowPosition(int slot) const;
    int GetNearestHiPosition(int slot) const;
    void AddPos(int index) { m_positions.push_back(index); }
    // The point of a later slot: the slots since the last noted one have none.
    void AddPosAt(int slot, int index)
    {
        const size_t gap = size_t(slot) - m_positions.size();
        if (gap > 4)
            m_positions.resize(size_t(slot), -1);
        else
            for (size_t i = 0; i < gap; ++i)
                m_positions.push_back(-1);
        m_positions.push_back(index);
    }
    void ClearPos();
    // Drops the slots from that one on.
    void KeepPos(int kept)
    {
        if (kept >= 0 && size_t(kept) < m_positions.size())
            m_positions.resize(size_t(kept));
    }

    float GetMaxOnInterval(int from, int to) const;
    float GetMinOnInterval(int from, int to) const;
    // A line view (line, histogram, ticks, range, dots, markers) rather than a candle view.
    bool IsType2() const
    {
        return viewType == PT_LINE || viewType == PT_HISTOGRAM || viewType == PT_TICKS || viewType == PT_RANGE ||
               viewType == PT_DOTS || viewType == PT_MARKERS;
    }
    int SetSelected(bool on)
    {
        selected = on;
        return 1;
    }
    void AddHLine(float value) { levels.push_back(value); }

    void AddLineStudy(CVLineStudy* tool, int position);
    void DeleteLineStudyFromList(int index);
    void DeleteLineStudy(int index);
    void DeleteLineStudy(CVLineStudy* tool);
    void SafeDeleteLS();
    const std::vector<CVLineStudy*>& lineStudies() const { return m_tools; }

    int lineIndex;
    int ordinal;
    QString name;
    int viewType = PT_LINE;
    int positionCounter = 0;
    float pointSize = -3.4028235e38f;
    coreQuestExData exName;
    QString caption;
    CVIndicator* indicator = nullptr;
    bool selected = false;
    bool visible = true;
    void* sourceHandle = nullptr;
    QColor firstColor;
    QColor secondColor;
    int weight = 1;
    int penStyle = 1;
    QColor levelColor;
    int hitIndex = 0;
    int hitValue = 0;
    QPen pens[2];
    std::vector<float> levels;
    unsigned char drawCache = 0;
    int drawCacheWords[2] = {0, 0};
    bool tester = false;
    int drawOrder = 0;
    // The data index in the slot under the mouse at the last hit test; -1 when none.
    int m_nIndexUnderMouse = -1;

public slots:
    void OnSelect();
    void OnSelectChange();
    void OnTemplateCreate();
    void OnTemplateApply();

protected slots:
    void OnChangeSelected();
    void OnDeletePrimitive();
    void OnChangeLayer();
    void OnShowProperty();

private:
    // The settings, slots and proxies of the other series (copy and assignment).
    void copyFrom(const CVPrimitive& other);
    void syncDrawing();
    // One period step forward or back from a time, 64-bit.
    int64_t stepForward(int64_t time) const;

    CVGraphLayer* m_layer;
    std::vector<int> m_positions;
    std::vector<CVLineStudy*> m_tools;
    int m_toolCursor = -1;
    // Sources of the texts of the last SyncInternalData: the texts are
    // rebuilt only when one of them changed, so a quote allocates nothing.
    bool m_synced = false;
    coreNameInstrument m_syncName;
    int32_t m_syncKind = 0;
    coreQuestExData m_syncEx;
};
