// The instruments a quote server offers, each with its history periods,
// precision, subscription status, day values and last tick; the real-time
// client's list is also kept on disk ("trNode.dat") so that instruments are
// known before the server answers.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/quotes/timeperiod.h"

#include <QMutex>
#include <QString>

#include <vector>

class QIODevice;

namespace quotes {

// One history period of an instrument, with a time that travels with it.
class deepHist
{
public:
    deepHist() = default;
    deepHist(const time_period& period, int32_t time) : m_period(period), m_time(time) {}
    explicit deepHist(const namePeriod& period) : m_period(period) {}
    // A copy starts without the time; an assignment takes it.
    deepHist(const deepHist& other) : m_period(other.m_period) {}
    deepHist& operator=(const deepHist& other) = default;
    bool operator==(const deepHist& other) const { return m_period == other.m_period; }

    const time_period& period() const { return m_period; }
    int32_t time() const { return m_time; }
    void setTime(int32_t time) { m_time = time; }

private:
    time_period m_period;
    int32_t m_time = 0;
};

class nodeList
{
public:
    enum StateCreateNode { NotListed = 0, Listed = 1 };
    enum { TextSize = 255, MaxPeriods = 100, RecordSize = 614, PeriodRecordSize = 9 };

    nodeList(void* owner, const char* name, const char* quoteType, const char* listText, int precision, int state);
    // A node of the cache file; ok is false when the file ended inside it.
    nodeList(void* owner, QIODevice& file, bool& ok);

    bool isIdenticalSymbol(const char* name, char letter) const;
    bool operator==(const nodeList& other) const { return isIdenticalSymbol(other.m_name, other.letter()); }
    // Ranked higher: a smaller sort rank.
    bool operator>(const nodeList& other) const { return sortRank < other.sortRank; }

    char getNameNode(char* out, int length) const;
    void getFullName();
    // Adds the period unless an equal one is there (then the times are
    // exchanged); false when the node already holds its maximum.
    bool addInterval(deepHist& period);
    bool hasPeriod(const time_period& period) const;
    std::vector<deepHist> periods() const;

    void upDateAll(double price, double value, int32_t time);
    void updateElstTickData(double price, double value, int32_t time);
    void upDateElstData(const fxtrElstData& data);
    bool getElstData(fxtrElstData& out) const;

    bool writeToFile(QIODevice& file) const;

    int32_t state = NotListed;
    int32_t subscribeStatus = 0;
    int32_t precision = 4;
    int32_t sortRank = -1;

    const char* name() const { return m_name; }
    const char* quoteType() const { return m_quoteType; }
    const char* listText() const { return m_listText; }
    const char* displayName() const { return m_displayName; }
    char letter() const { return m_quoteType[0]; }
    void* owner() const { return m_owner; }
    int32_t lastTickTime() const { return m_lastTime; }
    double lastTickPrice() const { return m_lastPrice; }
    bool hasLastTick() const { return m_lastValid; }
    void dropLiveData()
    {
        m_lastValid = false;
        m_elstValid = false;
    }

private:
    bool readFromFile(QIODevice& file);

    char m_name[TextSize] = {};
    char m_quoteType[TextSize] = {};
    char m_listText[TextSize] = {};
    char m_displayName[TextSize] = {};
    mutable QMutex m_periodMutex;
    std::vector<deepHist> m_periods;
    void* m_owner;
    fxtrElstData m_elst = {};
    bool m_elstValid = false;
    int32_t m_lastTime = 0;
    double m_lastPrice = 0;
    bool m_lastValid = false;
};

class listNodes
{
public:
    enum { HeaderSize = 614, MaxPathBytes = 254 };

    // Without a path the list has no file. A path is refused (no file) when
    // its 8-bit form does not fit 254 bytes.
    listNodes(void* owner, const QString& path = QString());
    ~listNodes();
    listNodes(const listNodes&) = delete;
    listNodes& operator=(const listNodes&) = delete;

    // The file in the per-user folder, by the module's core.
    static QString getPathFortrNode(const char* fileName);

    nodeList* addNode(nodeList* node);
    void sortNodes();
    void setTypeForAll(int state);
    int getCountForType(int state);
    int count();
    int getPrices(const char* name, char letter);
    int getElstData(const char* name, char letter, fxtrElstData& out);
    int upDateElstData(const char* name, char letter, const fxtrElstData* data);
    void upDateAll(const char* name, char letter, const double* price, const double* value, int32_t time);
    nodeList* addInterval(const char* name, char letter, deepHist& period);
    void addIntervalAllClient(deepHist& period);
    nodeList* findNodePeriod(const coreNameInstrument* instrument);
    void changeSubscribeStatus(int status, bool onlyRequested);

    // Runs f on every node in list order under the list's lock.
    template <class F> void forEach(F f)
    {
        QMutexLocker lock(&m_mutex);
        for (nodeList* node : m_nodes)
            f(*node);
    }
    // Runs f on the node that holds the identity's period, under the lock;
    // false when there is none.
    template <class F> bool withNodePeriod(const coreNameInstrument* instrument, F f)
    {
        QMutexLocker lock(&m_mutex);
        nodeList* node = findNodePeriodLocked(instrument);
        if (node)
            f(*node);
        return node != nullptr;
    }

    const QString& path() const { return m_path; }
    bool writeToFile();
    void readFromFile();

private:
    nodeList* findLocked(const char* name, char letter);
    nodeList* findNodePeriodLocked(const coreNameInstrument* instrument);

    QMutex m_mutex;
    void* m_owner;
    std::vector<nodeList*> m_nodes;
    QString m_path;
};

// The 8-bit name and the quote type letter of an identity.
QByteArray instrumentName(const coreNameInstrument& instrument);

} // namespace quotes
