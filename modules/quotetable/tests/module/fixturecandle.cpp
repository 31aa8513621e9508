// A "CANDLE" provider with owner "TOLMAR": three "Middle" instruments with
// four digits and one "Bid" item; answers the list, subscription, day and
// name questions and sends quotes when the test asks. It also stands in for
// the game-mode server and hears the mode events as the quote transport does.
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/tracingmodule.h"
#include "modules/quotetable/tabletext.h"
#include "modules/quotetable/tests/module/qtfixtures.h"

#include <cstring>
#include <vector>

namespace {
// Acts as a quote source driven entirely by messages: OnEveryMessage answers the table's questions
// and keeps a list of subscribers, and send() delivers a price to those whose name matches. Tests
// push a quote at once, or store one that goes out when the next mode event arrives. Subscriptions
// have to come first, because a quote for a name nobody subscribed to reaches no one. The
// subscribe and unsubscribe totals are kept apart from the list and can be read back by the test.
struct Item
{
    const char* name;
    const char* type;
    const char* first;
    const char* second;
};
// "EUR" appears twice and differs only in type. Subscribers are stored by name alone, so a quote
// for "EUR" goes to whoever subscribed under that name, whichever type was meant.
const Item items[] = {{"EUR", "Middle", "EUR", "USD"},
                      {"JPY", "Middle", "USD", "JPY"},
                      {"EURJPY", "Middle", "EUR", "JPY"},
                      {"EUR", "Bid", "EUR", "USD"}};

// The identity is stored by value, so it does not depend on the sender's record after the message.
// Its handle addresses the callback and its object is passed back as the first parameter.
struct Subscriber
{
    QString name;
    CORE_OBJECT_SYSTEM identity;
};
} // namespace

class CFixtureCandle : public fxtest::CTracingModule
{
public:
    CFixtureCandle() : CTracingModule("fixture candle", 1, 0, 0, "FixtureCandle", "CTranslateFixture") {}

protected:
    int OnEveryMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        switch (message) {
        case CORE_CREATE_INTERFACE:
            SetOwnInterface(RegisterInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject, &m_object));
            RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::GameModeServerObject, &m_server);
            return 0;
        case CORE_START_MODULE:
            SubscribeEvent(QString::fromLatin1(kGameModeEventName));
            SubscribeEvent(QString::fromLatin1(kCompetitionModeEventName));
            return 0;
        case FIXTURE_RESET:
            // After a reset a table gets no quotes until it subscribes again. A quote stored for a
            // mode switch is kept.
            m_subscribers.clear();
            m_subscribes = m_unsubscribes = 0;
            return 0;
        case GM_TEST_FILE:
            reinterpret_cast<gmTestFile*>(wparam)->result = 1;
            return 0;
        case QTFIX_QUOTE_AT_SWITCH:
            // A null name cancels the stored quote and a null price counts as 0. The float is
            // copied now, so the caller's variable need not outlive this message.
            m_atSwitch = wparam ? QString::fromLatin1(reinterpret_cast<const char*>(wparam)) : QString();
            m_atSwitchClose = lparam ? *reinterpret_cast<const float*>(lparam) : 0.0f;
            return 0;
        case CORE_RECIVE_EVENT: {
            const int code = reinterpret_cast<const FXEvent*>(wparam)->code;
            // Other events return here and leave the stored quote waiting.
            if (code != GAME_MODE_ON && code != GAME_MODE_OFF && code != COMPETITION_MODE_ON &&
                code != COMPETITION_MODE_OFF)
                return 0;
            if (!m_atSwitch.isEmpty())
                send(m_atSwitch, m_atSwitchClose);
            // Cleared only after sending, because send() takes the name by reference. The quote
            // thus goes out once, at the first of the four mode events, from inside the handling
            // of that event.
            m_atSwitch.clear();
            return 0;
        }
        case FXTR_GET_COUNT_INSTRUMENT:
            *reinterpret_cast<int32_t*>(wparam) = 4;
            return 0;
        case FXTR_GET_EX_LIST_INSTRUMENT: {
            // On entry count is the room in the caller's list, on return the number of entries
            // filled. With room for 2, EUR and JPY are written and count stays 2; with room for 10
            // it becomes 4.
            auto* list = reinterpret_cast<fxtrExListInstrument*>(wparam);
            int n = 0;
            for (const Item& item : items) {
                if (n >= list->count)
                    break;
                fxtrExNameInstr& entry = list->entries[n++];
                qtable::toUtf16Field(entry.instrument.name, 255, item.name);
                std::strcpy(entry.instrument.symbol, item.type);
                entry.instrument.period.letter = 'D';
                qtable::toUtf16Field(entry.names.first, 255, item.first);
                qtable::toUtf16Field(entry.names.second, 255, item.second);
                entry.digits = 4;
            }
            list->count = n;
            return 0;
        }
        case FXTR_SUBSCRIBE_SYMBOL_LIST:
            return 0;
        case FXTR_SUBSCRIBE: {
            ++m_subscribes;
            auto* identity = reinterpret_cast<CORE_OBJECT_SYSTEM*>(wparam);
            auto* name = reinterpret_cast<coreNameInstrument*>(lparam);
            // Duplicates are not merged: an object that subscribes twice to one name gets each
            // quote twice and needs two unsubscribes.
            m_subscribers.push_back({qtable::fromUtf16Field(name->name, 255), *identity});
            return 0;
        }
        case FXTR_UNSUBSCRIBE: {
            ++m_unsubscribes;
            // The parameters are the other way round from FXTR_SUBSCRIBE: name first, then
            // identity.
            auto* name = reinterpret_cast<coreNameInstrument*>(wparam);
            auto* identity = reinterpret_cast<CORE_OBJECT_SYSTEM*>(lparam);
            const QString text = qtable::fromUtf16Field(name->name, 255);
            for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it)
                if (it->name == text && it->identity.object == identity->object) {
                    // Erasing invalidates the iterator, so the loop must stop here. That also
                    // limits one request to one entry; a request that matches nothing is still
                    // counted.
                    m_subscribers.erase(it);
                    break;
                }
            return 0;
        }
        case FXTR_GET_ELST_DATA:
            return 0; // no day data
        case FXTR_GET_EX_NAME_SYMBOL: {
            auto* question = reinterpret_cast<coreQuestExData*>(wparam);
            // The asked name is returned as both halves, and notPair marks it as a single name
            // rather than a pair.
            std::memcpy(question->names.first, question->name, sizeof(question->name));
            std::memcpy(question->names.second, question->name, sizeof(question->name));
            question->names.notPair = 1;
            return 0;
        }
        case FXTR_FIND_DESC_SYMBOL:
            return 0;
        case QTFIX_PUSH_QUOTE:
            send(QString::fromLatin1(reinterpret_cast<const char*>(wparam)), *reinterpret_cast<const float*>(lparam));
            return 0;
        case QTFIX_FEED_STATE: {
            const QString name = QString::fromLatin1(reinterpret_cast<const char*>(wparam));
            // The state comes in lparam itself, not behind a pointer. The record lives on the
            // stack, so receivers can use it only during the callback.
            coreStateConnect state{nullptr, int32_t(lparam)};
            const std::vector<Subscriber> now = m_subscribers;
            for (const Subscriber& s : now)
                if (s.name == name)
                    SendCallback()(s.identity.handle, CORE_CHANGE_CONNECT,
                                   reinterpret_cast<FX_WPARAM>(s.identity.object), reinterpret_cast<FX_LPARAM>(&state));
            return 0;
        }
        case QTFIX_SUBSCRIPTIONS:
            reinterpret_cast<int32_t*>(wparam)[0] = m_subscribes;
            reinterpret_cast<int32_t*>(wparam)[1] = m_unsubscribes;
            return 0;
        default:
            return 0;
        }
    }

private:
    void send(const QString& name, float close)
    {
        fxtrUpdateQuote quote;
        std::memset(&quote, 0, sizeof(quote));
        quote.candle.time = 1000;
        quote.candle.close = close;
        qtable::toUtf16Field(quote.instrument.name, 255, name);
        // A copy is walked because a receiver may subscribe or unsubscribe from within the
        // callback, which would change m_subscribers and invalidate the loop's iterators. The feed
        // state case copies the list for the same reason.
        const std::vector<Subscriber> now = m_subscribers;
        for (const Subscriber& s : now)
            if (s.name == name)
                SendCallback()(s.identity.handle, FXTR_UPDATE_QUOTE, reinterpret_cast<FX_WPARAM>(s.identity.object),
                               reinterpret_cast<FX_LPARAM>(&quote));
    }

    // This and m_server only lend their addresses as interface objects; their values are not used
    // here.
    int m_object = 0;
    int m_server = 0;
    // Empty means that no quote is waiting for a mode switch.
    QString m_atSwitch;
    float m_atSwitchClose = 0.0f;
    std::vector<Subscriber> m_subscribers;
    int m_subscribes = 0;
    int m_unsubscribes = 0;
};

FX_DECLARE_MODULE(CFixtureCandle)
