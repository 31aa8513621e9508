// The chart's typed view of one data-point array: where each known column
// lies in a record, and the value of a column at a point through offsets
// worked out once at binding. Every drawable series is one.
#pragma once

#include "modkit/records/dparecords.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

class CVMDataLine
{
public:
    // The column names that have an offset slot, in slot order.
    enum Field {
        F_TIME,
        F_OPEN,
        F_HIGH,
        F_LOW,
        F_CLOSE,
        F_VALUE,
        F_VOLUME,
        F_SIGN,
        F_POSITION,
        F_COUNT,
        F_ALL,
        F_TIME0, // then VALUE0, OPERID0, REASON0, TIME1, ... REASON4
        FieldCount = F_TIME0 + 20
    };
    static const char* FieldName(int field);

    CVMDataLine();
    explicit CVMDataLine(fxDataPointArray* array);
    // A copy shares the array but never owns it (two owners would free it
    // twice); a move hands the ownership over.
    CVMDataLine(const CVMDataLine& other);
    CVMDataLine& operator=(const CVMDataLine& other);
    CVMDataLine(CVMDataLine&& other) noexcept;
    CVMDataLine& operator=(CVMDataLine&& other) noexcept;
    virtual ~CVMDataLine();

    // Binds the line to a core array; null leaves the line as it is.
    void Create(fxDataPointArray* array);
    // Moves to the array without new offsets; the points gained since the last call.
    int Update(fxDataPointArray* array);
    fxDataPointArray* array() const { return m_array; }
    const fxDataPointArray& headerCopy() const { return m_header; }

    int GetDataPointCount() const { return m_array ? m_array->pointCount : 0; }
    const unsigned char* GetDataPoint(int index) const;
    int GetDataPoint(int index, void* out) const;
    void ReplaceData(int index, const void* record);

    int GetTime(int i) const { return readInt(i, F_TIME); }
    double GetOpen(int i) const { return readFloat(i, F_OPEN); }
    double GetHigh(int i) const { return readFloat(i, F_HIGH); }
    double GetLow(int i) const { return readFloat(i, F_LOW); }
    double GetClose(int i) const { return readFloat(i, F_CLOSE); }
    double GetValue(int i) const { return readFloat(i, F_VALUE); }
    double GetVolume(int i) const { return readFloat(i, F_VOLUME); }
    int GetSign(int i) const;
    int GetPosition(int i) const { return readInt(i, F_POSITION); }
    int GetCount(int i) const { return readInt(i, F_COUNT); }
    int GetAll(int i) const { return readInt(i, F_ALL); }
    int GetTimeN(int n, int i) const { return inGroup(n) ? readInt(i, F_TIME0 + 4 * n) : 0; }
    double GetValueN(int n, int i) const { return inGroup(n) ? readInt(i, F_TIME0 + 4 * n + 1) : 0; }
    int GetOperidN(int n, int i) const { return inGroup(n) ? readInt(i, F_TIME0 + 4 * n + 2) : 0; }
    int GetReasonN(int n, int i) const { return inGroup(n) ? readInt(i, F_TIME0 + 4 * n + 3) : 0; }

    static int AsByte(const void* at);
    static int AsShort(const void* at);
    // Inline: every getter of a paint loop goes through them.
    static int AsLong(const void* at)
    {
        int32_t value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    static float AsFloat(const void* at)
    {
        float value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }

    int fieldOffset(int field) const { return field >= 0 && field < FieldCount ? m_offsets[field] : -1; }
    int GetFieldOffset(const QString& name) const;
    int GetFieldType(const QString& name) const;
    static int GetFieldLen(int type);
    double ValueByName(const QString& name, int index) const;
    double FindMaxElement(const QString& name, int first, int last) const;
    double FindMinElement(const QString& name, int first, int last) const;
    // As FindMax/MinElement, through a summary of every block of points that
    // grows with appended points, so a range costs its two edge blocks plus
    // one read per block between them.
    double SummaryMax(const QString& name, int first, int last) const;
    double SummaryMin(const QString& name, int first, int last) const;
    // Points changed in place (a rebuilt or recomputed series): the summary is
    // built again at its next use.
    void InvalidateSummary();
    static const int kSummaryBlock = 64;
    int FindTime(int time, int first, int last) const;
    int FindElement(const QString& name, double value, int first, int last) const;
    int GetStringRepresentation(QString& out) const;

    void SetName(const coreNameInstrument* name);
    void SetName(const QString& name, const QString& quoteType, char letter, int count, int second);
    void SetAdditionalName(const QString& text);
    void SetLineColor(long color);
    void SetPenType(int pen);
    void SetWeightPen(int weight);
    void SetLineShowType(int type);
    void SetBorderValue(float value);
    void SetTypeShow(const coreTypeShow* show);
    void SetCoord(const coreSystemCoord* coord);
    void SetOwner(void* owner);
    void SetPrecis(int precision);

    // An array of the line's own.
    void Create();
    void InsertDPV(int type, const QString& name);
    void AllocateMemory(int count);
    void AppendData(const void* record);
    void ClearData();
    int capacity() const { return m_capacity; }

private:
    static bool inGroup(int n) { return n >= 0 && n < 5; }
    bool validIndex(int index) const
    {
        return m_array && m_array->points && index >= 0 && index < m_array->pointCount;
    }
    const unsigned char* at(int index, int offset) const
    {
        return static_cast<const unsigned char*>(m_array->points) + size_t(index) * size_t(m_array->pointSize) +
               size_t(offset);
    }
    int readInt(int index, int field) const
    {
        const int offset = m_offsets[field];
        return offset >= 0 && validIndex(index) ? AsLong(at(index, offset)) : 0;
    }
    double readFloat(int index, int field) const
    {
        const int offset = m_offsets[field];
        return offset >= 0 && validIndex(index) ? double(AsFloat(at(index, offset))) : 0.0;
    }
    double readTyped(int index, int offset, int type) const;
    void clampRange(int& first, int& last) const;
    void releaseOwn();

    struct Summary {
        explicit Summary(bool max) : isMax(max) {}
        bool isMax;
        int offset = -1;
        int type = 0;
        const void* points = nullptr;
        int pointSize = 0;
        int firstTime = 0;
        std::vector<double> blocks;
    };
    void syncSummary(Summary& summary, int offset, int type) const;
    double summaryQuery(Summary& summary, const QString& name, int first, int last) const;

    fxDataPointArray* m_array = nullptr;
    fxDataPointArray m_header;
    int m_capacity = 0;
    int m_offsets[FieldCount];
    bool m_owns = false;
    QMap<QString, int> m_types;
    QMap<QString, int> m_offsetsByName;
    int m_lastCount = 0;
    // A copy starts without them and builds its own at its first use.
    mutable Summary m_maxSummary{true};
    mutable Summary m_minSummary{false};
};
