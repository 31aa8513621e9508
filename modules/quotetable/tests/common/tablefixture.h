// The table module against a scripted core: quote providers, a main window
// and a dealing module answered from tables, the XML node service of a real
// core for documents, and the module's windows made in hosts of the test.
#pragma once

#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotetable/guilistview.h"
#include "modules/quotetable/guilistviewitem.h"
#include "modules/quotetable/tablemodule.h"
#include "modules/quotetable/tablewidget.h"
#include "modules/quotetable/tabletext.h"

#include <QWidget>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace qtest {
// Stand for objects in the scripted core; the fixture only compares their values and never follows
// them, so they just have to differ from each other and from the providers' handles.
inline void* const OwnHandle = reinterpret_cast<void*>(0x9000);
inline void* const MainWindow = reinterpret_cast<void*>(0x9001);
inline void* const DealingHandle = reinterpret_cast<void*>(0x9002);

// One row of a provider's instrument list. The type is sent in the record's symbol field; with
// notPair set, first and second are ignored and the name fills both halves.
struct FakeInstrument
{
    QString name;
    QString type;
    QString first;
    QString second;
    bool notPair = false;
    int digits = 4;
};

// A provider is found by its handle, which serves both as the interface search result and as the
// target of later messages.
struct FakeProvider
{
    void* handle;
    QString owner;
    std::vector<FakeInstrument> list;
    // When false, the day question still returns 0 but leaves the caller's record untouched.
    bool answerDay = true;
    fxtrElstData day{};
};

// EUR/USD, USD/JPY and EUR/JPY as "Middle" with four digits, one "Bid" item.
inline std::vector<FakeInstrument> threeMiddle()
{
    // EUR appears twice, as Middle and as Bid, so a lookup by name alone meets two candidates.
    return {{"EUR", "Middle", "EUR", "USD", false, 4},
            {"JPY", "Middle", "USD", "JPY", false, 4},
            {"EURJPY", "Middle", "EUR", "JPY", false, 4},
            {"EUR", "Bid", "EUR", "USD", false, 4}};
}

// Drives a real CTableModule through messages while scripted answers play its surroundings. Set
// the public members as needed, call start() once, then use send(), event(), quote() and
// createWindow(). The answers read the members whenever they are asked, so later changes to
// providers or flags show up at the module's next question.
class TableFixture
{
public:
    fxtest::XercesScope xerces; // first in, last out: every document lives inside it
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> xmlCore; // answers the XML node service only
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CTableModule> module;
    std::vector<FakeProvider> providers;
    // Decides only whether the interface search finds a main window; set it before start() to
    // bring the module up without one.
    bool withMainWindow = true;
    // How many times the same DealingHandle is listed when dealing interfaces are searched with an
    // empty name.
    int dealingCount = 1;
    QString workFolder;
    // Parents of the created windows, kept until the module is gone.
    std::vector<std::unique_ptr<QWidget>> hosts;
    std::vector<std::unique_ptr<QWidget>> pageHosts;
    // The subscriber object the module sent with its last subscription of a name.
    std::map<QString, void*> subscribed;
    uint32_t commonColours[4] = {0x101010, 0x336699, 0x202020, 0x303030};
    // Copies of the last records of some messages, taken while they were sent.
    coreNameInstrument lastUnsubscribed{};
    CORE_OBJECT_SYSTEM lastUnsubscriber{};
    fxdOpenGraph lastGraph{};
    fxdChangePos lastDeal{};
    QByteArray lastNotice;

    // Only stores the list; nothing runs before start(), which leaves room to adjust the members.
    explicit TableFixture(std::vector<FakeProvider> list = {{reinterpret_cast<void*>(0x9100), "TOLMAR", threeMiddle()}})
        : providers(std::move(list))
    {
    }

    ~TableFixture()
    {
        // The module goes first, while its core and the hosts of its windows still exist. The
        // scripted core goes before xmlCore, which its XML answers use, and the environment goes
        // last.
        module.reset();
        pageHosts.clear();
        hosts.clear();
        core.reset();
        xmlCore.reset();
        env.reset();
    }

    // Returns null for an unknown handle, which the answers use to recognise foreign targets. The
    // pointer refers into the vector and is invalid once providers grows or shrinks.
    FakeProvider* provider(void* handle)
    {
        for (FakeProvider& p : providers)
            if (p.handle == handle)
                return &p;
        return nullptr;
    }

    void start()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        workFolder = env->WorkFolder();
        xmlCore = std::make_unique<CCore>();
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CTableModule>();
        // The answers must be in place before the first message, because the module may ask
        // questions while handling it.
        script();
        core->Attach(*module);
        // The three messages bring the module up in order: interfaces created, module started,
        // main window loaded. The later steps build on what the earlier ones set up.
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
    }

    int send(int message, FX_WPARAM wparam = 0, FX_LPARAM lparam = 0)
    {
        return module->ReceiveMessageWrap(module.get(), message, wparam, lparam);
    }

    CTableWidget* createWindow(int width = 300, int height = 200)
    {
        auto host = std::make_unique<QWidget>();
        // Sized before the message, so the module meets a parent that already has its final
        // dimensions.
        host->resize(width, height);
        CREATEWINDOWCOMPONENT record;
        // The zeroed record keeps component null if the module makes no window, and the caller
        // then gets null.
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        send(FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&record));
        // The record holds the widget's raw address, which moving the unique_ptr does not change.
        // The host is kept even when no window was made.
        hosts.push_back(std::move(host));
        // A cast from void* makes no base class adjustment, so the module must have stored exactly
        // a CTableWidget pointer.
        auto* window = static_cast<CTableWidget*>(record.component);
        if (window)
            send(FX_WINDOWCOMPONENT_RESIZE, reinterpret_cast<FX_WPARAM>(window));
        return window;
    }

    // A quote from the provider to the module, as the transport delivers it.
    void quote(const QString& name, float close, int32_t time = 1000)
    {
        fxtrUpdateQuote record;
        std::memset(&record, 0, sizeof(record));
        record.candle.time = time;
        record.candle.close = close;
        // The field takes at most 254 units and a closing zero; a longer name is cut.
        qtable::toUtf16Field(record.instrument.name, 255, name);
        // The name must have been subscribed before: for an unknown one the map adds a null entry,
        // and the quote goes out with a null subscriber. Names are the only key, so a name
        // subscribed twice reaches the later subscriber.
        send(FXTR_UPDATE_QUOTE, reinterpret_cast<FX_WPARAM>(subscribed[name]), reinterpret_cast<FX_LPARAM>(&record));
    }

    // Messages of a number sent to a target.
    int countTo(int message, void* target) const
    {
        // Counts over the whole list of sent messages; to see the effect of one step, compare the
        // count before and after it.
        int n = 0;
        for (const fxtest::SentMessage& m : core->Sent())
            if (m.message == message && m.target == target)
                ++n;
        return n;
    }

    void addAccount(void* session, const char* login, void* dealing = DealingHandle)
    {
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        account.dealing = dealing;
        account.session = session;
        // Copying one byte less than the field into a zeroed record keeps the closing zero, even
        // for a login that has to be cut.
        std::strncpy(account.login, login, sizeof(account.login) - 1);
        // The payload points at a local record, so it is valid only until this call returns.
        event(FXD_ADD_ACCOUNT, &account);
    }

    int event(int code, void* payload)
    {
        FXEvent record;
        std::memset(&record, 0, sizeof(record));
        // The same handle the module receives when it registers its interface, so the event is
        // addressed to it.
        record.receiver = OwnHandle;
        record.code = code;
        record.payload = payload;
        return send(CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&record));
    }

    // Hidden rows are left out, so a position in the result need not be the row number: EUR, a
    // hidden JPY and GBP give two texts, with GBP at index 1. Use column() when positions must
    // match rows.
    static QStringList shown(CGUIListView* grid, int column)
    {
        QStringList texts;
        for (int i = 0; i < grid->topLevelItemCount(); ++i)
            if (!grid->topLevelItem(i)->isHidden())
                texts << grid->topLevelItem(i)->text(column);
        return texts;
    }

    static QStringList column(CGUIListView* grid, int column)
    {
        QStringList texts;
        for (int i = 0; i < grid->topLevelItemCount(); ++i)
            texts << grid->topLevelItem(i)->text(column);
        return texts;
    }

private:
    void script()
    {
        // One search serves both the count and the list question, so the two answers cannot
        // disagree.
        auto answerInterfaces = [this](FX_WPARAM w, bool countOnly, FX_LPARAM l) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            std::vector<void*> found;
            if (std::strcmp(key->type, iface::MainWindow) == 0 && withMainWindow)
                found.push_back(MainWindow);
            if (std::strcmp(key->type, iface::Candle) == 0)
                for (FakeProvider& p : providers)
                    found.push_back(p.handle);
            // Only a search without a name finds the dealing module; one that asks for a
            // particular name gets nothing.
            if (std::strcmp(key->type, iface::Dealing) == 0 && key->name[0] == 0)
                for (int i = 0; i < dealingCount; ++i)
                    found.push_back(DealingHandle);
            if (countOnly) {
                *reinterpret_cast<int32_t*>(l) = int32_t(found.size());
                return 0;
            }
            // The word field is the array's capacity on the way in and the number of handles
            // written on the way out: three providers with a capacity of 2 give two handles and a
            // word of 2.
            const int capacity = int(key->word);
            int written = 0;
            for (void* handle : found)
                if (written < capacity)
                    static_cast<void**>(key->pointer)[written++] = handle;
            key->word = written;
            return 0;
        };
        core->Answer(CORE_GET_INTERFACE,
                     [answerInterfaces](void*, FX_WPARAM w, FX_LPARAM l) { return answerInterfaces(w, false, l); });
        core->Answer(CORE_GET_COUNT_INTERFACE,
                     [answerInterfaces](void*, FX_WPARAM w, FX_LPARAM l) { return answerInterfaces(w, true, l); });
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = OwnHandle;
            return 0;
        });
        // Knows the providers only. Any other handle returns 1 and leaves the record as the caller
        // prepared it.
        core->Answer(CORE_GET_NAME_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            auto* names = reinterpret_cast<coreNameInterface*>(l);
            if (FakeProvider* p = provider(reinterpret_cast<void*>(w))) {
                std::strcpy(names->type, iface::Candle);
                qtable::toLatin1Field(names->owner, sizeof(names->owner), p->owner);
                return 0;
            }
            return 1;
        });
        // An unknown target still gets 0, but its count is not written, so the caller's starting
        // value stands.
        core->Answer(FXTR_GET_COUNT_INSTRUMENT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (FakeProvider* p = provider(target))
                *reinterpret_cast<int32_t*>(w) = int32_t(p->list.size());
            return 0;
        });
        core->Answer(FXTR_GET_EX_LIST_INSTRUMENT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            FakeProvider* p = provider(target);
            auto* list = reinterpret_cast<fxtrExListInstrument*>(w);
            if (!p)
                return 0;
            int n = 0;
            for (const FakeInstrument& item : p->list) {
                // The caller's count limits the entries: four instruments with a count of 3 fill
                // three entries, while a count of 10 comes back as 4.
                if (n >= list->count)
                    break;
                fxtrExNameInstr& entry = list->entries[n++];
                qtable::toUtf16Field(entry.instrument.name, 255, item.name);
                qtable::toLatin1Field(entry.instrument.symbol, 255, item.type);
                entry.instrument.period.letter = 'D';
                qtable::toUtf16Field(entry.names.first, 255, item.notPair ? item.name : item.first);
                qtable::toUtf16Field(entry.names.second, 255, item.notPair ? item.name : item.second);
                entry.names.notPair = item.notPair ? 1 : 0;
                entry.digits = item.digits;
            }
            list->count = n;
            return 0;
        });
        core->Answer(FXTR_SUBSCRIBE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            auto* identity = reinterpret_cast<CORE_OBJECT_SYSTEM*>(w);
            auto* name = reinterpret_cast<coreNameInstrument*>(l);
            // Remembers the subscriber that quote() later addresses; a new subscription of the
            // same name replaces the old one.
            subscribed[qtable::fromUtf16Field(name->name, 255)] = identity->object;
            return 0;
        });
        core->Answer(FXTR_UNSUBSCRIBE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            // The records are copied because the sender's originals may be gone by the time a test
            // looks at them.
            std::memcpy(&lastUnsubscribed, reinterpret_cast<const void*>(w), sizeof(lastUnsubscribed));
            std::memcpy(&lastUnsubscriber, reinterpret_cast<const void*>(l), sizeof(lastUnsubscriber));
            return 0;
        });
        core->Answer(FXD_SHOW_PAGE_GRAPH, [this](void*, FX_WPARAM w, FX_LPARAM) {
            std::memcpy(&lastGraph, reinterpret_cast<const void*>(w), sizeof(lastGraph));
            return 0;
        });
        core->Answer(FXD_SET_POS_WORK, [this](void*, FX_WPARAM w, FX_LPARAM) {
            std::memcpy(&lastDeal, reinterpret_cast<const void*>(w), sizeof(lastDeal));
            return 0;
        });
        core->Answer(FX_WINDOWCOMPONENT_CHANGE_SHOW, [this](void*, FX_WPARAM, FX_LPARAM l) {
            auto* record = reinterpret_cast<const fxwcChangeShow*>(l);
            // The length is bounded by the field, so a status that fills it without a closing zero
            // is still read correctly.
            lastNotice = QByteArray(record->status, int(strnlen(record->status, sizeof(record->status))));
            return 0;
        });
        core->Answer(FXTR_GET_ELST_DATA, [this](void* target, FX_WPARAM, FX_LPARAM l) {
            FakeProvider* p = provider(target);
            if (p && p->answerDay)
                std::memcpy(reinterpret_cast<void*>(l), &p->day, sizeof(fxtrElstData));
            return 0;
        });
        // Treats each symbol as not a pair and echoes the asked name in both halves. The whole
        // name field is copied, so both targets must be at least as large.
        core->Answer(FXTR_GET_EX_NAME_SYMBOL, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* question = reinterpret_cast<coreQuestExData*>(w);
            std::memcpy(question->names.first, question->name, sizeof(question->name));
            std::memcpy(question->names.second, question->name, sizeof(question->name));
            question->names.notPair = 1;
            return 0;
        });
        core->Answer(MWI_GET_WORK_FOLDER, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            // Only the main window knows the work folder; another target gets -1 and an unchanged
            // record.
            if (target != MainWindow)
                return -1;
            qtable::toUtf16Field(reinterpret_cast<mwiGetWorkFolder*>(w)->paths[0], 1024, workFolder);
            return 0;
        });
        core->Answer(MWI_GET_SKIN_COMMON_DATA, [this](void*, FX_WPARAM, FX_LPARAM l) {
            // A missing output record is refused with 1 instead of being written through.
            if (!l)
                return 1;
            std::memcpy(reinterpret_cast<mwiSkinCommonData*>(l)->colors, commonColours, sizeof(commonColours));
            return 0;
        });
        // The property service makes a host widget for a Widget item.
        core->Answer(PROPERTY_SHOW_PAGE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* page = reinterpret_cast<PROPERTY_PAGE*>(w);
            for (int g = 0; g < page->groupCount; ++g) {
                PROPERTY_GROUP& group = page->groups[g];
                for (int i = 0; i < group.properties.count; ++i) {
                    PROPERTY* item = group.properties.items[i];
                    if (item->type == PROPERTY_WIDGET && item->value) {
                        // The host must outlive the page that receives its address, so it stays in
                        // pageHosts until the fixture is destroyed, after the module.
                        pageHosts.push_back(std::make_unique<QWidget>());
                        static_cast<PROPERTY_WIDGET_VALUE*>(item->value)->window =
                            reinterpret_cast<intptr_t>(pageHosts.back().get());
                    }
                }
            }
            return 0;
        });
        // Forwards the whole run of message numbers between the two constants to the real core.
        // The number is captured by value, so each answer passes on its own message rather than
        // the loop's last one.
        for (int message = CORE_OPEN_XML; message <= CORE_TAKE_XML_TEXT; ++message)
            core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                return xmlCore->HandleMessage(message, w, l);
            });
    }
};
} // namespace qtest
