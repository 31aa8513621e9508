// The session's instruments (packet 90), each with its quote subscription
// and last price, and the lookups positions, leverage and dialogs use.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/dealing/protocol/wire.h"

#include <QString>

#include <vector>

class CIdsPacket;
class CInstrument;

// The quote subscription of one instrument: middle prices ("Mid"), ticks.
class CLastValueForInstr
{
public:
    explicit CLastValueForInstr(const CInstrument* instrument, int kind = 0);

    void SubscribeInstrument();
    void UnSubscribeInstrument(bool force);
    static const char* GetTypeInstr() { return "Mid"; }
    void* GetParentWidget() const;
    // A quote update for this record; the price is live again.
    void SetQuote(const fxtrCandle& candle);
    // The quote provider lost the instrument's feed: the last quote stays for
    // what is computed from it, but no figure from it is shown as current and
    // no deal is priced from it until the next quote.
    void FeedLost() { m_live = false; }

    int refCount() const { return m_refCount; }
    bool hasValue() const { return m_hasValue; }
    // The last quote came before the feed was lost, and none since: its
    // price is not live.
    bool isStale() const { return m_hasValue && !m_live; }
    bool subscribed() const { return m_subscribed != 0; }
    const fxtrCandle& candle() const { return m_candle; }
    const CInstrument* instrument() const { return m_instrument; }

private:
    void identity(coreNameInstrument& name, CORE_OBJECT_SYSTEM& subscriber) const;

    int32_t m_refCount = 0;
    bool m_hasValue = false;
    bool m_live = false;
    int32_t m_subscribed = 0;
    fxtrCandle m_candle{};
    const CInstrument* m_instrument;
    int m_kind;
};

class CInstrument
{
public:
    CInstrument(void* owner, const wire::Instrum& record);
    ~CInstrument();
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    QString& GetFullName(QString& out) const;
    void GetFullTwoName(QString& first, QString& second) const;
    double GetLastValue(int kind, bool asBase) const;
    void ReadDescSymbol();
    bool operator>(const CInstrument& other) const { return other.m_sortKey > m_sortKey; }

    const wire::Instrum& record() const { return m_record; }
    void setRecord(const wire::Instrum& record) { m_record = record; }
    int id() const { return m_record.id; }
    int digits() const { return m_record.digits; }
    int pointScale() const { return m_record.pointScale; }
    bool usdQuote() const { return m_record.usdQuote == 1; }
    bool isCross() const { return m_record.secondName[0] != 0; }
    QString name() const { return m_record.nameText(); }
    QString secondName() const { return m_record.secondNameText(); }
    const QString& fullName() const { return m_fullName; }
    const QString& description() const { return m_description; }
    int sortKey() const { return m_sortKey; }
    void* owner() const { return m_owner; }
    CLastValueForInstr& lastValue() { return m_lastValue; }
    const CLastValueForInstr& lastValue() const { return m_lastValue; }

private:
    wire::Instrum m_record;
    void* m_owner;
    CLastValueForInstr m_lastValue;
    QString m_fullName;
    QString m_description;
    int32_t m_sortKey = -1;
};

bool compareInstr(const CInstrument* a, const CInstrument* b);

class CListInstrument
{
public:
    explicit CListInstrument(void* owner);
    CListInstrument(void* owner, const CIdsPacket& packet);
    ~CListInstrument();
    CListInstrument(const CListInstrument&) = delete;
    CListInstrument& operator=(const CListInstrument&) = delete;

    void InitPacket(const CIdsPacket& packet);
    void fillArray(const unsigned char* data, int length);
    void AddInstrument(const wire::Instrum& record);
    void sortInstr();
    void Subsribe();
    void Unsubsribe();
    void freeData();
    void clearData() { freeData(); }

    int count() const { return static_cast<int>(m_list.size()); }
    CInstrument* operator[](int index) const;
    CInstrument* getInstrumentForId(int id) const;
    CInstrument* getInstrumentForName(const char* name, bool byFullName) const;
    CInstrument* getInstrForTwoName(const QString& first, const QString& second) const;
    double getBasePriceInstrument(int id, int kind) const;
    bool isMyLasValObj(const void* lastValue) const;

private:
    void* m_owner;
    std::vector<CInstrument*> m_list;
};

// The dealing protocol's date: day count from 1 January 2000 and minutes of the day.
class CIDSTime
{
public:
    CIDSTime(uint16_t days = 0, uint16_t minutes = 0);
    void ConvertDateTime();
    static void ConvertTime(int minutes, int& hour, int& minute, int& second);
    static void ConvertDate(int days, int& year, int& month, int& day);
    static void ConvertMonth(int dayOfYear, int year, int& month, int& day);
    static int ConvertToIDSDate(int year);
    int ConvertToIDSMonthDay(int month, int day) const;
    QString& GetLocalFormat(QString& out) const;

    uint16_t days;
    uint16_t minutes;
    int32_t hour = 0, minute = 0, second = 0, year = 2000, month = 1, day = 1;
};
