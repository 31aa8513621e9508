// A recording stand-in of the module around the price series: every message
// they send in order, the subscriptions and history requests, a clock, the
// mode, and an in-memory history store that answers like the real one
// (refusing everything in game mode).
#pragma once

#include "modkit/records/coremessages.h"
#include "modkit/records/historystorerecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/quotes/series/serieshost.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

// Records what the series code sends and answers it from memory, so a test can drive a series
// without the real module. Messages go through sendTo, which appends them to sent before anything
// else and then passes those aimed at store on to storeAnswer; other targets just get 0. Stored
// points live in the stored map, and the pointer that DS_OPEN_SYMBOL hands out is what the later
// insert and read requests carry back, so a series has to be opened first. Tests steer the answers
// through gameMode, clock, inflateCount and defaults, and read the results from sent, requests and
// the counters.
struct FakeSeriesHost : CSeriesHost
{
    struct Sent
    {
        void* target;
        int message;
        FX_WPARAM wparam;
        FX_LPARAM lparam;
        int kind; // the update kind of CORE_UPDATE_DPA, the lparam of CORE_CALC_DPA
    };
    // Points lie back to back in one byte buffer, in ascending time order, each starting with its
    // 32-bit time. The insert branch of storeAnswer keeps that order and the range reads depend on
    // it.
    struct Series
    {
        int pointSize = 24;
        std::vector<char> points;
        int count() const { return int(points.size()) / pointSize; }
        // Copies the time out because a char buffer promises no alignment for an int32_t. The
        // index is not checked, so callers stay below count().
        int32_t timeAt(int i) const
        {
            int32_t t;
            std::memcpy(&t, points.data() + size_t(i) * size_t(pointSize), 4);
            return t;
        }
    };

    std::vector<Sent> sent;
    std::vector<coreDataRequest> requests;
    int subscriptions = 0;
    int unsubscriptions = 0;
    int gameMode = 0;
    bool loading = false;
    time_t clock = 1267437600 + 86400 * 2; // Wednesday 3 March 2010, 10:00 UTC
    // These four ints serve through their addresses: they are the handles given to the series, and
    // sendTo and messagesFrom compare targets against them. Their values are never read.
    int core = 0;
    int own = 0;
    int store = 0;
    int main = 0;
    // Opened series are pointers to values inside this map. They survive the insertion of further
    // keys, but not the removal of their own entry.
    QMap<QByteArray, Series> stored;
    // Counts insert messages, not points: one request with three candles adds 1.
    int inserts = 0;
    // A store whose reads claim more points than they deliver.
    int32_t inflateCount = 0;

    // Joins name, symbol and period into the map key, so the instrument EUR, Middle, one minute
    // gives "EUR/Middle/I1". The name ends at its first zero or after 255 units.
    static QByteArray key(const coreNameInstrument& identity)
    {
        QByteArray out;
        for (int i = 0; i < 255 && identity.name[i]; ++i)
            out += char(identity.name[i]);
        out += '/';
        out += identity.symbol;
        out += '/';
        out += identity.period.letter;
        out += QByteArray::number(identity.period.count);
        return out;
    }

    int storeAnswer(int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        // Comes before the switch so that a refused request leaves its record and output pointer
        // untouched. sendTo has already recorded the message by then, so a refused attempt still
        // shows up in sent.
        if (gameMode)
            return DS_RESULT_REFUSED;
        switch (message) {
        case DS_OPEN_SYMBOL: {
            auto* request = reinterpret_cast<SYMBOL_NAME_PERIOD*>(wparam);
            const QByteArray k = key(request->instrument);
            // The first opening creates an empty series; opening the same key again finds the
            // points already there.
            Series& series = stored[k];
            series.pointSize =
                request->instrument.period.letter == 'I' && request->instrument.period.count == 0 ? 12 : 24;
            *reinterpret_cast<void**>(lparam) = &series;
            return 0;
        }
        // The points stay after closing, so a test can still look at them.
        case DS_CLOSE_SYMBOL:
            return 0;
        case DS_INSERT_SYMBOL_DATA_POST: {
            auto* request = reinterpret_cast<INSERT_SYMBOL_DATA_REQUEST*>(wparam);
            auto* series = static_cast<Series*>(request->symbol);
            ++inserts;
            const char* in = static_cast<const char*>(request->points);
            for (int i = 0; i < request->count; ++i) {
                const char* p = in + size_t(i) * size_t(series->pointSize);
                int32_t t;
                std::memcpy(&t, p, 4);
                int at = 0;
                // Finds the first stored point that is not older than the new one. With minutes 1
                // and 3 stored, minute 2 gets position 1 and is inserted between them.
                while (at < series->count() && series->timeAt(at) < t)
                    ++at;
                const size_t offset = size_t(at) * size_t(series->pointSize);
                // A point with a time already stored overwrites the old one, so times stay unique
                // and the last insert wins.
                if (at < series->count() && series->timeAt(at) == t)
                    std::memcpy(series->points.data() + offset, p, size_t(series->pointSize));
                else
                    series->points.insert(series->points.begin() + std::ptrdiff_t(offset), p, p + series->pointSize);
            }
            return 0;
        }
        case DS_GET_SYMBOL_DATA_COUNT_SEND:
        case DS_GET_SYMBOL_DATA_SEND: {
            auto* request = reinterpret_cast<GET_SYMBOL_DATA_REQUEST*>(wparam);
            auto* series = static_cast<Series*>(request->symbol);
            const int n = series->count();
            int start = 0, count = 0;
            // The range begins one point before the first one at or after from, and ends before
            // the first one at or after to. With times 10, 20, 30, 40 and a range of 20 to 40,
            // from is 1, to is 3 and start is 0, which gives 10, 20 and 30.
            if (request->mode == DS_READ_RANGE) {
                int from = 0, to = 0;
                while (from < n && series->timeAt(from) < request->from)
                    ++from;
                while (to < n && series->timeAt(to) < request->to)
                    ++to;
                start = std::max(from - 1, 0);
                count = std::max(to - start, 0);
            } else {
                count = n;
                if (request->mode == DS_READ_NEWEST)
                    start = n - std::min(std::max(int(request->count), 0), n);
            }
            if (message == DS_GET_SYMBOL_DATA_COUNT_SEND) {
                // Outside range mode the count answer is the requested number held between 0 and
                // n: asking for 5 of 3 points gives 3, and a negative number gives 0.
                if (request->mode != DS_READ_RANGE)
                    count = std::min(std::max(int(request->count), 0), n);
                request->count = count;
                return 0;
            }
            // The incoming count is the capacity of the caller's buffer and limits the copy. When
            // a range is longer than that, its oldest points are the ones delivered.
            count = std::min(count, std::max(int(request->count), 0));
            // The start is taken again from the final count, so that the copy ends exactly at the
            // last stored point: 2 of 5 points start at index 3.
            if (request->mode == DS_READ_NEWEST)
                start = n - count;
            // An empty series may have no buffer at all, so nothing is copied for a count of 0.
            if (count > 0)
                std::memcpy(request->buffer, series->points.data() + size_t(start) * size_t(series->pointSize),
                            size_t(count) * size_t(series->pointSize));
            request->count = count + inflateCount;
            return 0;
        }
        default:
            return 0;
        }
    }

    int sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        int kind = 0;
        // The kind is read while the call is running, because the record behind lparam may be gone
        // by the time a test looks at sent.
        if (message == CORE_UPDATE_DPA && lparam)
            kind = reinterpret_cast<const coreUpdateDpa*>(lparam)->kind;
        if (message == CORE_CALC_DPA)
            kind = int(lparam);
        sent.push_back({target, message, wparam, lparam, kind});
        if (target == &store)
            return storeAnswer(message, wparam, lparam);
        return 0;
    }
    // Messages sent through this callback bypass sendTo and are therefore not recorded.
    static int callback(void*, int, FX_WPARAM, FX_LPARAM) { return 0; }
    FX_MESSAGE_CALLBACK sendCallback() const override { return &callback; }
    void* coreHandle() const override { return const_cast<int*>(&core); }
    void* ownInterface() const override { return const_cast<int*>(&own); }
    void* historyStore() const override { return const_cast<int*>(&store); }
    void* mainWindow() const override { return const_cast<int*>(&main); }
    bool workspaceLoading() const override { return loading; }
    int mode() const override { return gameMode; }
    bool multiUser() const override { return false; }
    time_t now() const override { return clock; }
    // The comma operator counts the call and still returns 0, the success answer.
    int subscribe(const CORE_OBJECT_SYSTEM&, const coreNameInstrument&) override { return ++subscriptions, 0; }
    int unsubscribe(const CORE_OBJECT_SYSTEM&, const coreNameInstrument&) override { return ++unsubscriptions, 0; }
    int deleteExistSubscribe(const CORE_OBJECT_SYSTEM&, const coreNameInstrument&) override { return 0; }
    void requestHistory(const CORE_OBJECT_SYSTEM&, coreDataRequest& request) override { requests.push_back(request); }
    int precision(const coreNameInstrument&) override { return 4; }
    QStringList instrumentNames() const override { return {"EUR", "JPY", "EUR", "CHF"}; }
    QString tr(const char* key) const override { return QString::fromLatin1(key); }
    void log(int, int, const QString&) override {}
    // The defaults document's node when a test gives one; each save frees the node.
    std::function<CXMLWorkData*()> defaults;
    int defaultsSaved = 0;
    int defaultShowType = 2;
    CXMLWorkData* getDefaultXml() override { return defaults ? defaults() : nullptr; }
    // Takes over the node, so the defaults function must return a new heap object on each call.
    void saveDefaultXml(CXMLWorkData* node) override
    {
        ++defaultsSaved;
        delete node;
    }
    int defaultCandleShowType() const override { return defaultShowType; }
    void setDefaultCandleShowType(int type) override { defaultShowType = type; }

    // The messages to the core from index on, as numbers.
    QVector<int> messagesFrom(size_t index, std::initializer_list<int> only = {}) const
    {
        QVector<int> out;
        for (size_t i = index; i < sent.size(); ++i) {
            if (sent[i].target != &core)
                continue;
            // An empty filter lets every message to the core through.
            if (only.size() && std::find(only.begin(), only.end(), sent[i].message) == only.end())
                continue;
            out << sent[i].message;
        }
        return out;
    }
    // Counts over all targets, unlike messagesFrom. A negative kind matches any kind, while 0 also
    // matches messages that carry no kind, since sendTo records 0 for them.
    int countOf(int message, int kind = -1) const
    {
        int n = 0;
        for (const Sent& s : sent)
            if (s.message == message && (kind < 0 || s.kind == kind))
                ++n;
        return n;
    }
};
