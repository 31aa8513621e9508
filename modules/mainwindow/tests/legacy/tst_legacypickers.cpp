// The pickers of the sheet layout as classes, with a scripted core and
// in-test quote providers: the quote type selector and the picker boxes.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/pickers/doublepress.h"
#include "modules/mainwindow/legacy/pickers/fastfindbox.h"
#include "modules/mainwindow/legacy/pickers/fxinterval.h"
#include "modules/mainwindow/legacy/pickers/indicatorlists.h"
#include "modules/mainwindow/legacy/pickers/indicatorswidget.h"
#include "modules/mainwindow/legacy/pickers/instrumentwidget.h"
#include "modules/mainwindow/legacy/pickers/intervalvalues.h"
#include "modules/mainwindow/legacy/pickers/listsourcedata.h"
#include "modules/mainwindow/legacy/pickers/listtypeshowdata.h"
#include "modules/mainwindow/legacy/pickers/selecttypebox.h"
#include "modules/mainwindow/legacy/pickers/sourcecombobox.h"
#include "modules/mainwindow/legacy/pickers/tableinterval.h"
#include "modules/mainwindow/legacy/pickers/timeframepanel.h"
#include "modules/mainwindow/legacy/pickers/typeshowcombobox.h"
#include "modules/mainwindow/legacy/pickers/viewframepanel.h"
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindowmodule.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QBuffer>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QMimeData>
#include <QTabBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Drives the picker widgets of the sheet layout against a scripted core and checks what they show
// and what they send. Before each test init() builds a fresh fake core whose handlers play the
// quote providers, the indicator providers and the chart, while XML and folder messages go on to a
// real CCore. The widgets send messages, the handlers write answers through the pointers in the
// message parameters, and what reaches the chart, a drag or a panel is copied into member lists
// that the tests compare. Host, press clock and drag runner are global hooks, so they are set
// before a widget is built and put back in cleanup(). Time moves only when a test changes m_now.
FX_DECLARE_MODULE(CMainWindowModule)
void fxInitMainWindowResources();

namespace {
// The English texts of the main window, as the core's translator gives them.
class EnglishTexts : public QTranslator
{
public:
    // Looks the key up one by one in the main window's text table. A null key ends the loop before
    // the first comparison. The null string returned for an unknown key tells Qt that this
    // translator has no text, so the source text is shown instead.
    QString translate(const char*, const char* key, const char*, int) const override
    {
        for (int i = 0; key && i < mainWindowTextCount(); ++i)
            if (std::strcmp(key, mainWindowTextKey(i)) == 0)
                return QString::fromUtf8(mainWindowText(i));
        return QString();
    }
    // The base class calls itself empty until a translation file is loaded, and
    // installTranslator() reports failure and sends no language change for an empty translator.
    // The texts here come from code, so the answer has to be false.
    bool isEmpty() const override { return false; }
};

// Stands in for the interval grid: records each provider it is handed.
class GridProbe : public QWidget
{
    Q_OBJECT

public:
    // Q_INVOKABLE puts the method into the meta-object, so it can be called by name on a plain
    // QWidget pointer. Name and parameter types are part of that look-up and must stay as they
    // are.
    Q_INVOKABLE void setSourceStr(void* handle, bool rebuild) { handed.push_back({handle, rebuild}); }
    // One pair per call, in call order: the provider handle and the rebuild flag. Being empty
    // proves that the grid was not called at all.
    std::vector<std::pair<void*, bool>> handed;
};

// One in-test quote provider: its interface handle is its address.
struct Provider
{
    // Written into the owner field when the core is asked for the interface's name; the source box
    // shows it as the item's text.
    QByteArray owner;
    // Filled by the subscription handler, which leaves out a pair of handle and object it already
    // holds. A size of 1 after several look-ups is therefore the expected state.
    std::vector<CORE_OBJECT_SYSTEM> subscribers;
    // The address is the identity, so a provider must stay where it is while handles to it are in
    // use. That is why m_providers holds pointers and not values.
    void* handle() { return this; }
};

// A quote provider's instruments, as it answers 4000, 4024, 4002 and 4003.
struct QuoteProvider
{
    // One row of the provider's answer. The same name may occur again under another quote type and
    // is then a separate instrument with periods of its own.
    struct Instrument
    {
        QString name;
        QByteArray type;
        QString first;
        QString second;
        // True when the name contains a slash. It leaves the provider inverted, as the record's
        // notPair field.
        bool pair = true;
        std::vector<std::pair<char, int>> periods;
    };
    // The handlers read this list when a message arrives, so a test can add or erase instruments
    // after answer() and have the next refresh see the change.
    std::vector<Instrument> instruments;
    // Counts the messages of the four handlers that were addressed to this provider. Tests use it
    // to show that a list was built just once, or that nothing was asked.
    int messages = 0;
    void* handle() { return this; }

    // Splits the name at the slash: "EUR/USD" gives first "EUR", second "USD" and a pair. "GBPUSD"
    // has no slash, so first is the whole name, second is empty and pair is false.
    void add(const QString& name, const QByteArray& type, std::vector<std::pair<char, int>> periods)
    {
        Instrument i;
        i.name = name;
        i.type = type;
        i.first = name.section('/', 0, 0);
        i.second = name.section('/', 1, 1);
        i.pair = name.contains('/');
        i.periods = std::move(periods);
        instruments.push_back(i);
    }

    // Name and quote type must both match, since "EUR/USD" can be listed under Ask and again under
    // Bid with other periods. The pointer leads into the vector and holds only until the list
    // changes; the handlers use it within one message.
    const Instrument* find(const coreNameInstrument* wanted) const
    {
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(wanted->name));
        for (const Instrument& i : instruments)
            if (i.name == name && i.type == QByteArray(wanted->symbol))
                return &i;
        return nullptr;
    }

    // Installs the four handlers. Each returns 1 without touching the record when the message is
    // for another target, and 0 once it has answered. They keep a pointer to this object, so it
    // must live as long as messages for it can still arrive.
    void answer(fxtest::CFakeCore& core)
    {
        core.Answer(FXTR_GET_COUNT_INSTRUMENT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (target != this)
                return 1;
            ++messages;
            reinterpret_cast<fxtrExListInstrument*>(w)->count = int(instruments.size());
            return 0;
        });
        core.Answer(FXTR_GET_EX_LIST_INSTRUMENT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (target != this)
                return 1;
            ++messages;
            auto* list = reinterpret_cast<fxtrExListInstrument*>(w);
            // The count field works both ways: on entry it is the room the caller has, on return
            // the number of entries written. Taking the smaller value keeps the loop inside the
            // caller's array.
            const int n = qMin(list->count, int(instruments.size()));
            for (int k = 0; k < n; ++k) {
                const Instrument& i = instruments[size_t(k)];
                fxtrExNameInstr& e = list->entries[k];
                // Copies the characters without a terminating zero, two bytes for each UTF-16
                // unit, so "EUR/USD" takes 14 bytes. The text ends properly only because the
                // caller's entries are zero beforehand.
                std::memcpy(e.instrument.name, i.name.utf16(), size_t(i.name.size()) * 2);
                std::memcpy(e.instrument.symbol, i.type.constData(), size_t(i.type.size()));
                std::memcpy(e.names.first, i.first.utf16(), size_t(i.first.size()) * 2);
                std::memcpy(e.names.second, i.second.utf16(), size_t(i.second.size()) * 2);
                // The record states the opposite of the field: 0 for a pair, 1 for a name without
                // a slash.
                e.names.notPair = i.pair ? 0 : 1;
            }
            list->count = n;
            return 0;
        });
        core.Answer(FXTR_GET_COUNT_INTERVAL, [this](void* target, FX_WPARAM w, FX_LPARAM l) {
            if (target != this)
                return 1;
            ++messages;
            const Instrument* i = find(reinterpret_cast<const coreNameInstrument*>(w));
            // An instrument that is not listed has no periods. It gets a count of 0 and not an
            // error code.
            reinterpret_cast<fxtrInterval*>(l)->count = i ? int(i->periods.size()) : 0;
            return 0;
        });
        core.Answer(FXTR_GET_LIST_INTERVAL, [this](void* target, FX_WPARAM w, FX_LPARAM l) {
            if (target != this)
                return 1;
            ++messages;
            const Instrument* i = find(reinterpret_cast<const coreNameInstrument*>(w));
            auto* list = reinterpret_cast<fxtrInterval*>(l);
            // Same rule as for the instruments: never more entries than the caller's room, and
            // none for an unknown instrument.
            const int n = i ? qMin(list->count, int(i->periods.size())) : 0;
            for (int k = 0; k < n; ++k) {
                list->entries[k].letter = i->periods[size_t(k)].first;
                list->entries[k].count = i->periods[size_t(k)].second;
            }
            list->count = n;
            return 0;
        });
    }
};

// The host as the pickers see it: a main window with a focused frame whose
// empty frames are given the chart.
class PickerHost : public CLegacyHost
{
public:
    bool hasMainWindow() const override { return true; }
    CSplitFrame* getFocusFrame() const override { return focus; }
    // The handle that an empty frame's component is created through. init() points it at m_chart,
    // and the create handler answers that target only.
    void* defaultComponentHandle() const override { return chart; }
    bool isItMultiUsers() const override { return multiUser; }
    // Only records. The entry goes into saved and not into recent, so an insertion during a test
    // does not change what lastIndicator() answers.
    void SaveLastIndicators(const INDICATOR_DESCRIPTION& d) override { saved.push_back(d); }
    // Index 0 is the entry added first. An index outside the list returns false and leaves the
    // output record as it was.
    bool lastIndicator(int index, INDICATOR_DESCRIPTION& out) const override
    {
        if (index < 0 || size_t(index) >= recent.size())
            return false;
        out = recent[size_t(index)];
        return true;
    }
    std::vector<INDICATOR_DESCRIPTION> recent; // the last one added last
    // Null stands for no focused frame, in which case the tests expect that nothing is sent. The
    // frame belongs to the test or its fixture and is not owned here.
    CSplitFrame* focus = nullptr;
    void* chart = nullptr;
    // Switches the template menu between the single user's folder and the shared and work folders.
    // The place of the My list does not depend on it.
    bool multiUser = false;
    std::vector<INDICATOR_DESCRIPTION> saved;
};

// A widget that records the keys that reach it.
class KeyProbe : public QWidget
{
public:
    int keys = 0;

protected:
    // A key event that a child ignores travels on to its parent. With this probe as the parent, a
    // count of 0 shows that the picker kept the key to itself, also one it has no use for, such as
    // Escape.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Reads the row headers or the column headers from left to right or top to bottom. A header
// without an item gives an empty string, so the result has one text for each section.
QStringList headers(QTableWidget& grid, bool rows)
{
    QStringList out;
    const int n = rows ? grid.rowCount() : grid.columnCount();
    for (int i = 0; i < n; ++i) {
        QTableWidgetItem* item = rows ? grid.verticalHeaderItem(i) : grid.horizontalHeaderItem(i);
        out << (item ? item->text() : QString());
    }
    return out;
}

// An indicator provider outside the system: its entries, its picture and
// who subscribed.
struct IndicatorProvider
{
    // Type, owner and name are what a core query is matched against in indicatorsOf(). The name
    // query hands the same three back.
    QByteArray type;
    QByteArray owner;
    QByteArray name;
    struct Entry
    {
        // What the list shows. The identity below is what the My list's file keeps; the two differ
        // in the test with "Relative strength (14)" and "RSI".
        QString title;
        QString identity;
        // The entry type that decides the submenu and the drag format. In the tests 1 lands under
        // trend, 2 under oscillators, 4 under the script menu, and 9 under the other indicators.
        int kind;
    };
    std::vector<Entry> entries;
    QByteArray png;
    int claimedCount = -1; // what 6500 reports instead of the real count
    // The size the picture handler reports in place of the real one, with -1 for the real one. The
    // bytes copied are bounded apart from this value.
    int claimedPictureSize = -1;
    // Holds each subscription as it came, repeats included, so a size of 1 proves that the list
    // subscribed once.
    std::vector<indSubscription> subscribers;
    void* handle() { return this; }
};

// Clears the record first, which also ends both texts, as only their characters are copied. The
// title serves as the name too, so an entry made here is found by either one.
INDICATOR_DESCRIPTION describe(void* provider, const QString& title, int kind)
{
    INDICATOR_DESCRIPTION d;
    std::memset(&d, 0, sizeof(d));
    d.provider = provider;
    std::memcpy(d.title, title.utf16(), size_t(title.size()) * 2);
    std::memcpy(d.name, title.utf16(), size_t(title.size()) * 2);
    d.kind = kind;
    return d;
}

// The texts of a menu's entries, "-" for a separator, ">title" for a submenu.
QStringList menuTexts(const QMenu* menu)
{
    // Separators are tested first and submenus second, since both are actions of the menu as well.
    // Only what is left counts as a plain entry.
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-")
                                      : action->menu() ? QStringLiteral(">") + action->text() : action->text());
    return out;
}

// Finds a tool button by its translated tip, at any depth below the bar, and returns null when
// there is none. Callers have to check the result before they click.
QAbstractButton* buttonByTip(QWidget* bar, const QString& tip)
{
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
        if (button->toolTip() == tip)
            return button;
    return nullptr;
}

QStringList namesOf(const listIndicators& list)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.entry(i)->text();
    return out;
}

// The star of each entry from top to bottom: 1 is drawn with the gold star, 0 with the grey one.
QList<int> marksOf(const listIndicators& list)
{
    QList<int> out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.entry(i)->mark();
    return out;
}

// The instrument picker as a grid sees it: records what it is handed.
class OwnerProbe : public intervalOwner
{
public:
    void createDataForSplithFrame(INDICATOR_DESCRIPTION_LIST& list) override
    {
        // Copies the descriptions, since the array belongs to the caller. A list of 0 entries is
        // stored as an empty vector, which keeps "called with nothing" apart from "not called".
        opened.push_back(std::vector<INDICATOR_DESCRIPTION>(list.items, list.items + list.count));
    }
    typeShowComboBox* viewTypeBox() const override { return box; }
    // The view-type box the grid asks for through its owner. It stays null in the tests that only
    // look at the list of instruments.
    typeShowComboBox* box = nullptr;
    std::vector<std::vector<INDICATOR_DESCRIPTION>> opened;
};

// Builds a period with all other bytes of the record at zero, so two records of the same letter
// and count are alike throughout.
typeTime period(char letter, int count)
{
    typeTime t;
    std::memset(&t, 0, sizeof(t));
    t.letter = letter;
    t.count = count;
    return t;
}

QString nameOf(const INDICATOR_DESCRIPTION& d)
{
    // The name field has room for 255 units and need not end in a zero, so the read is bounded.
    return legacy::boundedUtf16(d.name, 255);
}

QString activeOf(const selectTypeBox& box)
{
    return box.getActiveText();
}
} // namespace

class TestLegacyPickers : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Supplies the temporary root and home folders of one test. It is made first and released
    // last, because the paths of m_xml lie inside it.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_xml; // holds the My-list documents and answers folder paths
    // Owns the indicator providers. Their addresses serve as interface handles, so they stay in
    // place until cleanup() deletes them.
    std::vector<IndicatorProvider*> m_indicators;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    EnglishTexts m_texts;
    PickerHost m_host;
    int m_chart = 0; // the chart module's window-component interface
    // What each 5007 or 5006 handed a component.
    struct Handed
    {
        int message = 0;
        void* target = nullptr;
        void* component = nullptr;
        std::vector<INDICATOR_DESCRIPTION> items;
    };
    // One entry per call in the order of arrival, also for a call with an empty list.
    std::vector<Handed> m_handed;
    // Pairs of kind and value: kind 1 comes from the time-frame panel, kind 0 from the view panel.
    // Entry n belongs to entry n of m_panelTargets.
    std::vector<std::pair<int32_t, int32_t>> m_panelCommands;
    std::vector<CORE_OBJECT_SYSTEM> m_panelTargets;
    // Owns the providers, which cleanup() deletes. A test that takes one out of this list has to
    // keep it alive and delete it by other means.
    std::vector<Provider*> m_providers; // in the core's order
    // Only its address matters. It is the module's own interface, which the subscriptions must
    // carry as their handle.
    int m_ownInterface = 0;
    int m_quoteSource = 0; // the interface handle grids write into descriptions
    // Milliseconds as legacy::pressClock() returns them. The value runs on from test to test;
    // init() forgets the last press instead, so the first press of a test is not taken for the
    // second of a pair.
    qint64 m_now = 100000; // the press clock
    // What each drag carried while it ran: its source, payload size and descriptions.
    struct Dragged
    {
        QObject* source = nullptr;
        int bytes = 0;
        int action = 0;
        QString format;
        // Filled only when the payload has the size of a description list. An empty vector can
        // therefore also mean another kind of payload, which is why bytes is checked next to it.
        std::vector<INDICATOR_DESCRIPTION> items;
    };
    std::vector<Dragged> m_drags;
    // The runner found at the start of a test, put back in cleanup().
    std::function<int(QDrag*, int)> m_realDrag;

    // A minute grid of three instruments and four periods (Tick, M1, M5, M15)
    // over Ask and Bid, shown, its owner and type box given.
    struct GridFixture
    {
        QWidget window;
        selectTypeBox types;
        OwnerProbe owner;
        typeShowComboBox view{nullptr};
        // A child of window that is a member as well. It is declared last and so destroyed first,
        // which takes it out of the window's children; in the other order the window's destructor
        // would delete a member.
        tableMinuteInterval grid{&window, "minutes"};
    };
    std::unique_ptr<GridFixture> makeGrid(void* source)
    {
        std::unique_ptr<GridFixture> f(new GridFixture());
        f->grid.setTypeBox(&f->types);
        f->grid.setOwner(&f->owner);
        f->owner.box = &f->view;
        f->grid.setSourceHandle(source);
        // One column per period, in this order: column 0 is Tick, 1 is M1, 2 is M5 and 3 is M15.
        // The tests address cells by these numbers.
        for (int count : {0, 1, 5, 15})
            f->grid.addInterval(oneInterval(period('I', count)));
        for (const char* name : {"EUR/USD", "GBP/USD", "USD/JPY"}) {
            nameSymbol* row = f->grid.addSymbol(QString::fromLatin1(name), QString::fromLatin1(name));
            // Each row carries its own quote types. Making a row current shows them in the type
            // box, so a test first sets a current cell and only then relies on an active type.
            row->types.addData(QStringLiteral("Ask"));
            row->types.addData(QStringLiteral("Bid"));
        }
        f->grid.resize(400, 200);
        f->window.resize(420, 220);
        f->window.show();
        return f;
    }

    // Aims at the middle of the cell in viewport coordinates, since an item view receives its
    // mouse events through the viewport. The release follows at the same point, so the call is a
    // complete click.
    void press(tableInterval& grid, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = grid.visualItemRect(grid.item(row, column)).center();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, modifiers, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, modifiers, at);
    }

    // Compares addresses only and never reads through the handle, so a handle that belongs to none
    // of the providers is harmless and gives null.
    Provider* provider(void* handle)
    {
        for (Provider* p : m_providers)
            if (p == handle)
                return p;
        return nullptr;
    }

    // The question goes through the fake core, which forwards CORE_GET_FOLDER_PATH to m_xml. It
    // can be used only after init() has installed that forwarding.
    QString folder(int code) { return GetPathByFolderType(module, m_core->Handle(), code); }

    // The type has to match. An empty owner or name in the query matches any provider, so one
    // query can return several, in the order they were added.
    std::vector<IndicatorProvider*> indicatorsOf(const coreNameInterface* query)
    {
        std::vector<IndicatorProvider*> out;
        for (IndicatorProvider* p : m_indicators)
            if (p->type == query->type && (!query->owner[0] || p->owner == query->owner)
                && (!query->name[0] || p->name == query->name))
                out.push_back(p);
        return out;
    }

    IndicatorProvider* addIndicatorProvider(const QByteArray& type, const QByteArray& owner, const QByteArray& name,
                                            std::vector<IndicatorProvider::Entry> entries)
    {
        // The values follow the order of the struct's members: no picture, then -1 twice for real
        // count and real picture size, then no subscribers. A new member in the struct has to be
        // reflected here.
        auto* p = new IndicatorProvider{type, owner, name, std::move(entries), QByteArray(), -1, -1, {}};
        m_indicators.push_back(p);
        return p;
    }

    IndicatorProvider* indicatorProvider(void* handle)
    {
        for (IndicatorProvider* p : m_indicators)
            if (p == handle)
                return p;
        return nullptr;
    }

    // Handlers for the messages sent to one indicator provider. For an unknown target they return
    // 0 and leave the record as the caller prepared it.
    void answerIndicatorProviders()
    {
        m_core->Answer(IND_SUBSCRIBE_LIST, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (IndicatorProvider* p = indicatorProvider(target))
                p->subscribers.push_back(*reinterpret_cast<indSubscription*>(w));
            return 0;
        });
        m_core->Answer(IND_GET_COUNT_INDICATOR, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (IndicatorProvider* p = indicatorProvider(target))
                reinterpret_cast<indListRequest*>(w)->count =
                    p->claimedCount >= 0 || p->claimedCount < -1 ? p->claimedCount : int(p->entries.size());
            return 0;
        });
        m_core->Answer(IND_GET_LIST_INDICATOR, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            IndicatorProvider* p = indicatorProvider(target);
            auto* request = reinterpret_cast<indListRequest*>(w);
            if (!p)
                return 0;
            // The reply is held to the room the caller states, whatever the count message claimed
            // before. After a claim of 10001 no more than the real entries would be written.
            const int n = qMin(request->count, int(p->entries.size()));
            for (int i = 0; i < n; ++i) {
                const IndicatorProvider::Entry& e = p->entries[size_t(i)];
                std::memcpy(request->entries[i].title, e.title.utf16(), size_t(e.title.size()) * 2);
                std::memcpy(request->entries[i].name, e.identity.utf16(), size_t(e.identity.size()) * 2);
                request->entries[i].kind = e.kind;
            }
            request->count = n;
            return 0;
        });
        m_core->Answer(IND_GET_PROVIDER_PICTURE, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            IndicatorProvider* p = indicatorProvider(target);
            auto* request = reinterpret_cast<indPictureRequest*>(w);
            if (!p)
                return 0;
            // Copies no more bytes than the caller has room for. Only the reported size below can
            // be made to exceed it, so a false size is tested without writing past the buffer.
            const int n = qMin(p->png.size(), request->size);
            std::memcpy(request->bytes, p->png.constData(), size_t(n));
            request->size = p->claimedPictureSize >= 0 ? p->claimedPictureSize : n;
            return 0;
        });
    }

    // The core lists the providers of "CANDLE" in m_providers' order and
    // names each by its owner; each provider keeps its subscribers.
    void answerProviders()
    {
        // "CANDLE" asks for the quote providers. Any other type is looked up among the indicator
        // providers, so both kinds share the three core messages.
        m_core->Answer(CORE_GET_COUNT_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            *reinterpret_cast<int32_t*>(l) = std::strcmp(query->type, "CANDLE") == 0 ? int(m_providers.size())
                                                                                    : int(indicatorsOf(query).size());
            return 0;
        });
        m_core->Answer(CORE_GET_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            // The word field is the room in the caller's array on entry and the number of handles
            // written on return. A provider beyond the room is left out.
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            int found = 0;
            if (std::strcmp(query->type, "CANDLE") == 0) {
                for (Provider* p : m_providers)
                    if (found < query->word)
                        static_cast<void**>(query->pointer)[found++] = p->handle();
            } else {
                for (IndicatorProvider* p : indicatorsOf(query))
                    if (found < query->word)
                        static_cast<void**>(query->pointer)[found++] = p->handle();
            }
            query->word = found;
            return 0;
        });
        m_core->Answer(CORE_GET_NAME_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM l) {
            auto* names = reinterpret_cast<coreNameInterface*>(l);
            // The indicator providers are tried first, the quote providers after them. A handle of
            // neither list gives 1 and leaves the record alone.
            for (IndicatorProvider* i : m_indicators)
                if (i == reinterpret_cast<void*>(w)) {
                    std::strcpy(names->type, i->type.constData());
                    std::strcpy(names->owner, i->owner.constData());
                    std::strcpy(names->name, i->name.constData());
                    return 0;
                }
            Provider* p = provider(reinterpret_cast<void*>(w));
            if (!p)
                return 1;
            std::strcpy(names->type, "CANDLE");
            std::strncpy(names->owner, p->owner.constData(), 254);
            return 0;
        });
        m_core->Answer(FXTR_SUBSCRIBE_SYMBOL_LIST, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            Provider* p = provider(target);
            if (!p)
                return 1;
            const auto* record = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(w);
            // A pair that is already stored is answered with success but not stored again.
            // sourceBoxRefreshListsOnce depends on this when it expects one subscription after
            // three look-ups.
            for (const CORE_OBJECT_SYSTEM& s : p->subscribers)
                if (s.handle == record->handle && s.object == record->object)
                    return 0;
            p->subscribers.push_back(*record);
            return 0;
        });
    }

    // A picker over one provider of three instruments, with a focused frame
    // that already hosts a chart.
    struct PickerFixture
    {
        // Declared first and so destroyed last: the picker at the end of the struct holds this
        // provider's handle until it is gone itself.
        QuoteProvider quotes;
        KeyProbe parent;
        CSplitFrame frame{nullptr, nullptr, nullptr};
        // Destroyed before parent, whose child it is. The parent then no longer knows it and does
        // not delete it a second time.
        std::unique_ptr<instrumentWidget> picker;
    };
    std::unique_ptr<PickerFixture> makePicker(bool hostChart = true)
    {
        std::unique_ptr<PickerFixture> f(new PickerFixture());
        // Both instruments have minute periods, but only EUR/USD has a day. So grid(0) gets the
        // rows of both, grid(2) a single one, and the hour page is missing until a test adds such
        // a period.
        f->quotes.add("EUR/USD", "Ask", {{'I', 0}, {'I', 5}, {'D', 1}});
        f->quotes.add("GBP/USD", "Ask", {{'I', 0}, {'I', 5}});
        f->quotes.answer(*m_core);
        // The count of interfaces still comes from m_providers, hence one entry. The handle itself
        // is answered by the handler below, which gives out the quote provider.
        m_providers = {new Provider{"QUOTES", {}}};
        // The one provider the source box finds is the instrument source.
        m_core->Answer(CORE_GET_INTERFACE, [&f](void*, FX_WPARAM w, FX_LPARAM) {
            auto* query = reinterpret_cast<coreNameInterface*>(w);
            static_cast<void**>(query->pointer)[0] = f->quotes.handle();
            query->word = 1;
            return 0;
        });
        m_core->Answer(CORE_GET_NAME_INTERFACE, [](void*, FX_WPARAM, FX_LPARAM l) {
            std::strcpy(reinterpret_cast<coreNameInterface*>(l)->owner, "QUOTES");
            return 0;
        });
        // Has to come after the handlers are in place, because the constructor already looks for
        // providers and builds the grids from the first one.
        f->picker.reset(new instrumentWidget(nullptr, &f->parent, "instruments"));
        // Without this the frame is empty, and the first "Add" has to create the chart before it
        // can send.
        if (hostChart)
            f->frame.createDefaultComponent();
        m_host.focus = &f->frame;
        f->parent.resize(260, 700);
        f->parent.show();
        return f;
    }

    // A picker of one interface type, shown in a window of its own.
    struct IndicatorFixture
    {
        KeyProbe parent;
        std::unique_ptr<indicatorsWidget> picker;
        CSplitFrame frame{nullptr, nullptr, nullptr};
        // The list on the All page; my() is the user's own. Both go through pages(), and the My
        // list exists even where it has no tab, as with templates.
        listIndicators& all() { return *picker->pages()->allList(); }
        listUserIndicators& my() { return *picker->pages()->myList(); }
    };
    // Providers have to be added before this call, as the lists are filled while the picker is
    // built. Without focus the host's frame stays as it was, null at the start of a test.
    std::unique_ptr<IndicatorFixture> makeIndicators(const QString& type, bool focus = true)
    {
        std::unique_ptr<IndicatorFixture> f(new IndicatorFixture());
        f->picker.reset(new indicatorsWidget(nullptr, type, &f->parent, "indicators"));
        f->frame.createDefaultComponent();
        if (focus)
            m_host.focus = &f->frame;
        f->parent.resize(260, 500);
        f->parent.show();
        return f;
    }

    // Presses at the middle of a row in viewport coordinates. Two calls less than 400 ms of m_now
    // apart count as a double press, so tests move the clock in between.
    void pressEntry(listIndicators& list, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at = list.visualItemRect(list.topLevelItem(row)).center();
        QTest::mousePress(list.viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(list.viewport(), button, Qt::NoModifier, at);
    }

    // Runs the entry's context menu and picks its only action.
    void menuOn(listIndicators& list, int row)
    {
        // Running a menu would wait for a user. The replacement triggers the first action, if
        // there is one, and returns it as the real call would; the old runner is put back so that
        // it applies to this one menu only.
        auto previous = legacy::menuRunner();
        legacy::menuRunner() = [](QMenu* menu, const QPoint&) {
            QAction* action = menu->actions().value(0);
            if (action)
                action->trigger();
            return action;
        };
        // Calls the handler directly with the middle of the row, so no right-button event is
        // needed.
        list.customMenuContextRequested(list.visualItemRect(list.topLevelItem(row)).center());
        legacy::menuRunner() = previous;
    }

    // Creates an empty file, since only the names of templates are listed. A failed check leaves
    // just this helper, but is still counted against the running test.
    void writeTemplate(const QString& name)
    {
        QFile file(folder(FX_FOLDER_SINGLE_USER_TEMPLATES) + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    // Runs once before the first test. The pictures have to be registered and the English texts
    // installed before a widget reads them in its constructor.
    void initTestCase()
    {
        fxInitMainWindowResources();
        QCoreApplication::installTranslator(&m_texts);
    }

    // The order matters: folders first, then the core, then the module's link to it, and the
    // handlers before any call that sends a message. QtTest runs this before each data row as
    // well, so rows do not share state through the core.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        module.SetOwnInterface(&m_ownInterface);
        m_xml.reset(new CCore());
        m_xml->SetPaths(m_env->Path() + "/root", m_env->Home());
        for (int message : {CORE_OPEN_XML, CORE_CLOSE_XML, CORE_CLEAR_NODE, CORE_CREATE_NODE, CORE_READ_PARAMETERS,
                            CORE_WRITE_PARAMETERS, CORE_GET_PARAMETER_SIZES, CORE_GET_COUNT_PARAMETERS,
                            CORE_GET_FOLDER_PATH})
            m_core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                // Hands the message on unchanged and returns the CCore's own result. The number is
                // captured by value because the loop variable is gone when the handler runs.
                return SendMessageCallback(m_xml.get(), message, w, l);
            });
        // Possible only now, as folder() needs the forwarding installed by the loop above. The My
        // list is written into the first folder, and writeTemplate() puts its files into the
        // second.
        QDir().mkpath(folder(FX_FOLDER_USER_SETTINGS));
        QDir().mkpath(folder(FX_FOLDER_SINGLE_USER_TEMPLATES));
        // A new host forgets the focused frame, the recent and the saved indicators of the test
        // before.
        m_host = PickerHost();
        m_host.chart = &m_chart;
        legacy::SetHost(&m_host);
        m_handed.clear();
        m_core->Answer(FX_WINDOWCOMPONENT_CREATE, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (target != &m_chart)
                return 0;
            auto* record = reinterpret_cast<CREATEWINDOWCOMPONENT*>(w);
            auto* host = reinterpret_cast<QWidget*>(record->parentWindow);
            // The parent arrives as a bare handle, so it is used only if it is one of the
            // application's living widgets. Otherwise no component is created and the call still
            // returns 0.
            if (QApplication::allWidgets().contains(host))
                record->component = new QWidget(host);
            return 0;
        });
        m_core->Answer(FX_WINDOWCOMPONENT_DELETE, [](void*, FX_WPARAM w, FX_LPARAM) {
            // The component is a widget made by the create handler above, and this message is
            // where it ends.
            delete reinterpret_cast<QWidget*>(w);
            return 0;
        });
        m_panelCommands.clear();
        m_panelTargets.clear();
        m_core->Answer(MWI_SET_PANEL_STATE, [this](void* target, FX_WPARAM w, FX_LPARAM l) {
            const auto* pair = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(w);
            const auto* record = reinterpret_cast<const int32_t*>(l);
            // The pair names the component the command is for, and its handle must be the
            // interface the message went to. A mismatch is refused and not recorded, so a test
            // would see no command.
            if (pair->handle != target)
                return 1;
            m_panelTargets.push_back(*pair);
            m_panelCommands.push_back({record[0], record[1]});
            return 0;
        });
        for (int message : {int(FX_WINDOWCOMPONENT_ADD_QNPA), int(FX_WINDOWCOMPONENT_ADD_DPA)})
            m_core->Answer(message, [this, message](void* target, FX_WPARAM w, FX_LPARAM l) {
                const auto* list = reinterpret_cast<const INDICATOR_DESCRIPTION_LIST*>(l);
                Handed h;
                h.message = message;
                h.target = target;
                h.component = reinterpret_cast<void*>(w);
                // A null or empty list leaves items empty, but the call itself is still stored.
                // The test for "nothing chosen still sends" counts on that.
                if (list && list->count > 0)
                    h.items.assign(list->items, list->items + list->count);
                m_handed.push_back(h);
                return 0;
            });
        m_providers.clear();
        answerProviders();
        answerIndicatorProviders();
        m_drags.clear();
        m_realDrag = legacy::dragRunner();
        // Takes the place of a real drag, which would run until a button is released. It copies
        // what the drag carries and reports that nothing accepted it.
        legacy::dragRunner() = [this](QDrag* drag, int actions) {
            Dragged d;
            d.source = drag->source();
            d.action = actions;
            d.format = drag->mimeData()->formats().value(0);
            const QByteArray bytes = drag->mimeData()->data(d.format);
            d.bytes = bytes.size();
            // The payload is the list record itself, with a pointer to the descriptions and not
            // the descriptions. They can be read only while the drag runs, so they are copied
            // here.
            if (bytes.size() == int(sizeof(INDICATOR_DESCRIPTION_LIST))) {
                INDICATOR_DESCRIPTION_LIST list;
                std::memcpy(&list, bytes.constData(), sizeof(list));
                d.items.assign(list.items, list.items + list.count);
            }
            m_drags.push_back(d);
            return int(Qt::IgnoreAction);
        };
        // Forgets the press of the previous test. With the clock running on, it could otherwise
        // still lie within the 400 ms.
        legacy::resetPressTime();
        legacy::pressClock() = [this] { return m_now; };
    }

    // Runs after the test's own widgets are gone, since fixtures are local to the test. The hooks
    // that point back into this object are replaced before the core and the folders are released.
    void cleanup()
    {
        for (IndicatorProvider* p : m_indicators)
            delete p;
        m_indicators.clear();
        m_xml.reset();
        legacy::dragRunner() = m_realDrag;
        // The clock of init() reads m_now of this object. A fixed one takes its place so that no
        // hook keeps pointing at the test.
        legacy::pressClock() = [] { return qint64(0); };
        legacy::resetPressTime();
        for (Provider* p : m_providers)
            delete p;
        m_providers.clear();
        legacy::SetHost(nullptr);
        module.SetOwnInterface(nullptr);
        m_core.reset();
        m_env.reset();
    }

    // --- quote type selector ---

    void selectorFresh()
    {
        // The middle button is the checked one from the start, but a button without a text gives
        // an empty type. A grid that asks a box in this state has nothing to send.
        selectTypeBox box(nullptr, "types");
        QCOMPARE(box.getActiveIndexText(), 1);
        QCOMPARE(box.getActiveText(), QString());
        QCOMPARE(box.objectName(), QStringLiteral("types"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!box.button(i)->isEnabled());
    }

    // One instrument's texts: what the buttons show, which are hidden, which is checked.
    void selectorTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("hidden"); // one flag per button
        QTest::addColumn<QString>("active");
        // Ask takes the first place whatever the order of arrival: "Bid", "Ask" is shown as "Ask",
        // "Bid". The middle button is checked by default, so Bid is active.
        QTest::newRow("bid ask by position") << QStringList{"Bid", "Ask", ""} << QStringList{"Ask", "Bid", ""}
                                            << QString("001") << QString("Bid");
        // "LAST" in the first place replaces the other texts: x becomes "Proc" and y is dropped,
        // so the third button is hidden. The test is not case sensitive for Ask and Bid either, as
        // the row with three types shows.
        QTest::newRow("last") << QStringList{"LAST", "x", "y"} << QStringList{"Last", "Proc", ""}
                              << QString("001") << QString("Proc");
        QTest::newRow("other unchanged") << QStringList{"Open", "Close", ""} << QStringList{"Open", "Close", ""}
                                         << QString("001") << QString("Close");
        QTest::newRow("three") << QStringList{"ask", "bid", "mid"} << QStringList{"Ask", "Bid", "Middle"}
                               << QString("000") << QString("Bid");
        // The middle button is hidden here, so the check moves to the first, the only one still
        // shown.
        QTest::newRow("only first") << QStringList{"Open", "", ""} << QStringList{"Open", "", ""}
                                    << QString("011") << QString("Open");
    }

    void selectorTexts()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, shown);
        QFETCH(QString, hidden);
        QFETCH(QString, active);
        selectTypeBox box;
        box.setText(texts[0], texts[1], texts[2]);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(box.button(i)->text(), shown[i]);
            // isHidden() and not isVisible(): the box is never shown in this test, so isVisible()
            // would be false for each button.
            QCOMPARE(box.button(i)->isHidden(), hidden[i] == '1');
            if (!box.button(i)->isHidden())
                QVERIFY(box.button(i)->isEnabled());
        }
        QCOMPARE(activeOf(box), active);
    }

    // Instruments one after the other: which type is active after each.
    void selectorSwitches_data()
    {
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<int>("checkBefore"); // the user checks this button after the first step; -1 none
        QTest::addColumn<QStringList>("active");
        // Moving on to Last checks the first button, although a fresh box gives Proc for the same
        // texts in selectorTexts. Coming back to Ask, Bid and Middle checks Bid again.
        QTest::newRow("ask bid middle to last and back")
            << QList<QStringList>{{"Ask", "Bid", "Middle"}, {"Last", "Proc", ""}, {"Ask", "Bid", "Middle"}} << -1
            << QStringList{"Bid", "Last", "Bid"};
        // The checked third button is hidden by the next instrument: the
        // first shown one takes the check so that "Add" still carries a type.
        QTest::newRow("middle hidden") << QList<QStringList>{{"Ask", "Bid", "Middle"}, {"Ask", "Bid", ""}} << 2
                                       << QStringList{"Middle", "Ask"};
        // The checked first button disappears, and Bid on the middle button is the first one left.
        QTest::newRow("ask hidden") << QList<QStringList>{{"Ask", "Bid", ""}, {"", "Bid", ""}} << 0
                                    << QStringList{"Ask", "Bid"};
    }

    void selectorSwitches()
    {
        QFETCH(QList<QStringList>, steps);
        QFETCH(int, checkBefore);
        QFETCH(QStringList, active);
        selectTypeBox box;
        for (int i = 0; i < steps.size(); ++i) {
            box.setText(steps[i][0], steps[i][1], steps[i][2]);
            // Only after the first step, in place of a user's click. The later steps have to keep
            // or move this check by themselves.
            if (i == 0 && checkBefore >= 0)
                box.button(checkBefore)->setChecked(true);
            QCOMPARE(box.getActiveText(), active[i]);
            QVERIFY(!box.getActiveText().isEmpty());
        }
    }

    // --- picker boxes ---

    void sourceBoxListsProviders_data()
    {
        QTest::addColumn<QList<QByteArray>>("owners");
        QTest::addColumn<bool>("enabled");
        // Only a single provider disables the combo box, since there is nothing to choose. The row
        // without providers expects it to stay enabled.
        QTest::newRow("two") << QList<QByteArray>{"QUOTES", "REPLAY"} << true;
        QTest::newRow("one") << QList<QByteArray>{"QUOTES"} << false;
        QTest::newRow("none") << QList<QByteArray>{} << true;
    }

    void sourceBoxListsProviders()
    {
        QFETCH(QList<QByteArray>, owners);
        QFETCH(bool, enabled);
        // The providers must be there before the box is made, because its constructor does the
        // look-up and the subscriptions.
        for (const QByteArray& owner : owners)
            m_providers.push_back(new Provider{owner, {}});
        GridProbe grid;
        sourceComboBox box(nullptr, &grid, nullptr, "source");
        QCOMPARE(box.combo()->count(), owners.size());
        for (int i = 0; i < owners.size(); ++i) {
            QCOMPARE(box.combo()->itemText(i), QString::fromLatin1(owners[i]));
            QCOMPARE(box.getSourceForOffset(i), m_providers[size_t(i)]->handle());
            // Each provider tells this module, with itself as the object, when its list changes.
            QCOMPARE(m_providers[size_t(i)]->subscribers.size(), size_t(1));
            QCOMPARE(m_providers[size_t(i)]->subscribers[0].handle, static_cast<void*>(&m_ownInterface));
            QCOMPARE(m_providers[size_t(i)]->subscribers[0].object, m_providers[size_t(i)]->handle());
        }
        QCOMPARE(box.getStrSource(), owners.isEmpty() ? nullptr : m_providers[0]->handle());
        QCOMPARE(box.combo()->isEnabled(), enabled);
        // The offset just past the end and the one before the start both give null, not the
        // nearest provider.
        QCOMPARE(box.getSourceForOffset(owners.size()), nullptr);
        QCOMPARE(box.getSourceForOffset(-1), nullptr);
        QCOMPARE(box.title(), QStringLiteral("Data source"));
        QVERIFY(box.isFlat());
        QCOMPARE(box.contentsMargins(), QMargins(0, 11, 0, 0));
        // Filling the box is not a choice by the user, so the grid has not been handed anything
        // yet.
        QVERIFY(grid.handed.empty());
    }

    void sourceBoxHandsChoiceToGrid()
    {
        m_providers = {new Provider{"QUOTES", {}}, new Provider{"REPLAY", {}}};
        GridProbe grid;
        sourceComboBox box(nullptr, &grid);
        QTest::keyClick(box.combo(), Qt::Key_Down); // the combo box's own activation
        QCOMPARE(grid.handed.size(), size_t(1));
        QCOMPARE(grid.handed[0].first, m_providers[1]->handle());
        QVERIFY(grid.handed[0].second);
        // With two providers the offsets 7 and -1 name none of them. The grid keeps its source, so
        // the number of calls stays at 1.
        box.changeActiveSource(7);
        box.changeActiveSource(-1);
        QCOMPARE(grid.handed.size(), size_t(1));
    }

    // A repeated look-up lists each provider once; the providers keep one
    // subscription of this box each.
    void sourceBoxRefreshListsOnce()
    {
        m_providers = {new Provider{"QUOTES", {}}, new Provider{"REPLAY", {}}};
        sourceComboBox box(nullptr, nullptr);
        // The constructor has listed the providers once already, so these are the second and third
        // look-ups.
        box.createListSource();
        box.createListSource();
        QCOMPARE(box.combo()->count(), 2);
        QCOMPARE(box.list()->count(), 2);
        QCOMPARE(m_providers[0]->subscribers.size(), size_t(1));
        m_providers.push_back(new Provider{"THIRD", {}});
        box.createListSource();
        QCOMPARE(box.combo()->count(), 3);
        QCOMPARE(box.combo()->itemText(2), QStringLiteral("THIRD"));
    }

    // The box can be chosen from exactly while it lists two providers or
    // more, whatever an earlier look-up found.
    void sourceBoxFollowsProviders()
    {
        m_providers = {new Provider{"QUOTES", {}}};
        sourceComboBox box(nullptr, nullptr);
        QVERIFY(!box.combo()->isEnabled());
        m_providers.push_back(new Provider{"REPLAY", {}});
        box.createListSource();
        QCOMPARE(box.combo()->count(), 2);
        QVERIFY(box.combo()->isEnabled());
        // Gone from the core's list; the box still holds its subscription.
        static std::vector<std::unique_ptr<Provider>> gone;
        // The pointer is taken over before pop_back() drops it. From then on m_providers does not
        // know this provider, and cleanup() does not delete it as well.
        gone.emplace_back(m_providers.back());
        m_providers.pop_back();
        box.createListSource();
        QCOMPARE(box.combo()->count(), 1);
        QVERIFY(!box.combo()->isEnabled());
    }

    void typeBoxDescriptions()
    {
        typeShowComboBox box(nullptr);
        QCOMPARE(box.title(), QStringLiteral("Show as..."));
        const QStringList texts{"Candles", "Bars", "Line", "Shadows", "Points"};
        // Code 4 is missing because ticks cannot be chosen here. It is set from outside, and the
        // box then shows no entry.
        const QList<int> codes{1, 2, 3, 5, 7};
        QCOMPARE(box.combo()->count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(box.combo()->itemText(i), texts[i]);
            QCOMPARE(box.list()[i]->description.word, codes[i]);
            QCOMPARE(box.list()[i]->value, 0);
        }
        INDICATOR_DESCRIPTION out;
        // The pattern makes untouched bytes visible. The comparison that follows passes only if
        // the whole record is written: zeros everywhere and 1 in word.
        std::memset(&out, 0xAB, sizeof(out));
        box.getCurrentDescription(out);
        INDICATOR_DESCRIPTION expected;
        std::memset(&expected, 0, sizeof(expected));
        expected.word = 1;
        QVERIFY(std::memcmp(&out, &expected, sizeof(out)) == 0);

        box.UpdateCandleType(5);
        QCOMPARE(box.combo()->currentText(), QStringLiteral("Shadows"));
        box.UpdateCandleType(4);
        QCOMPARE(box.combo()->currentIndex(), -1);
        // With no entry current, the call must leave the caller's record alone, so the pattern has
        // to survive in full.
        std::memset(&out, 0xAB, sizeof(out));
        box.getCurrentDescription(out);
        std::memset(&expected, 0xAB, sizeof(expected));
        QVERIFY(std::memcmp(&out, &expected, sizeof(out)) == 0);
    }

    void typeListLookups()
    {
        int p = 0;
        int q = 0;
        INDICATOR_DESCRIPTION d;
        std::memset(&d, 0, sizeof(d));
        const QString x = QStringLiteral("X");
        std::memcpy(d.title, x.utf16(), 2);
        d.kind = IND_TYPE_TREND;
        listTypeShowData list;
        // Both entries get the same text and type and differ only in the provider. The one with q
        // is added first, which is what the look-ups below depend on.
        d.provider = &q;
        list.addSource(d);
        d.provider = &p;
        list.addSource(d);
        // Only the first entry of that text and type counts.
        QVERIFY(!list.isNameExist(x, IND_TYPE_TREND, &p));
        QVERIFY(list.isNameExist(x, IND_TYPE_TREND, &q));
        QVERIFY(list.isNameExist(x, IND_TYPE_TREND, nullptr));
        QVERIFY(!list.isNameExist(x, IND_TYPE_OSCILLATOR, nullptr));
        QCOMPARE(list.getDataFromName(x), list[0]);
        QCOMPARE(list.getDataFromName(QStringLiteral("x")), nullptr);

        // Equal content would not help this entry: it is not an element of the list, so remove()
        // answers false and changeType() 0.
        oneTypeShowData stranger(QStringLiteral("Y"), 3);
        QVERIFY(!list.remove(&stranger));
        QCOMPARE(list.changeType(&stranger, 1), 0);
        QCOMPARE(list.changeType(list[1], 1), 1);
        QCOMPARE(list[1]->value, 1);
        QCOMPARE(list[0]->value, 0);
        oneTypeShowData* second = list[1];
        // Removing the first entry moves the second down to index 0. It is still the same object,
        // so pointers to the entries that remain stay good.
        QVERIFY(list.remove(list[0]));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list[0], second);
        QCOMPARE(list[-1], nullptr);
        QCOMPARE(list[1], nullptr);
        // The entry left has the value 1 from changeType(), yet 0 finds it. So the look-up does
        // not go by value; the record's word is 0 here.
        QCOMPARE(list.findIndexByType(0), 0);
        QCOMPARE(list.findIndexByType(9), -1);
        QCOMPARE(listTypeShowData().findIndexByType(0), -1);
    }

    void asciiData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("bytes"); // the n bytes written
        // The size includes the terminating zero: with room for 4, "ABCDEF" becomes "ABC" and a
        // zero. With room for 1 only the zero fits.
        QTest::newRow("cut") << QString("ABCDEF") << 4 << QByteArray("ABC\0", 4);
        QTest::newRow("padded") << QString("AB") << 5 << QByteArray("AB\0\0\0", 5);
        QTest::newRow("one byte") << QString("AB") << 1 << QByteArray("\0", 1);
    }

    void asciiData()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QByteArray, bytes);
        char buffer[8];
        // The largest n is 5 in a buffer of 8, so buffer[n] is always there to be checked. A z at
        // that place shows that nothing was written past n.
        std::memset(buffer, 'z', sizeof(buffer));
        oneSourceData source(nullptr, text);
        QCOMPARE(source.getAsciiData(buffer, n), buffer);
        QCOMPARE(QByteArray(buffer, n), bytes);
        QCOMPARE(buffer[n], 'z');
        std::memset(buffer, 'z', sizeof(buffer));
        oneTypeShowData entry(text, 1);
        entry.getAsciiData(buffer, n);
        QCOMPARE(QByteArray(buffer, n), bytes);
        // Nothing to write into: the buffer stays as it was.
        std::memset(buffer, 'z', sizeof(buffer));
        source.getAsciiData(buffer, 0);
        QCOMPARE(buffer[0], 'z');
        // A null buffer is handed back as null and nothing is written, whatever the size.
        QCOMPARE(source.getAsciiData(nullptr, 4), nullptr);
    }

    void sourceListNames()
    {
        listSourceData list;
        // An empty list does not contain the empty name either. Later look-ups compare exact case,
        // so "quotes" does not find "QUOTES".
        QVERIFY(!list.isNameExist(QString()));
        list.addSource(nullptr, "QUOTES");
        list.addSource(new oneSourceData(&list, QStringLiteral("Replay")));
        QVERIFY(list.isNameExist(QStringLiteral("QUOTES")));
        QVERIFY(!list.isNameExist(QStringLiteral("quotes")));
        QCOMPARE(list[1]->handle, static_cast<void*>(&list));
        QCOMPARE(list[2], nullptr);
    }

    // --- interval grid ---

    void periodNames_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::newRow("I0") << 'I' << 0 << "Tick";
        QTest::newRow("I5") << 'I' << 5 << "M5";
        QTest::newRow("I59") << 'I' << 59 << "M59";
        // Any minute count below 60 except 0 is named M with the number, also a negative one. The
        // grids refuse such a period, as gridAccepts_data shows.
        QTest::newRow("I-3") << 'I' << -3 << "M-3";
        QTest::newRow("I60") << 'I' << 60 << "H1";
        // From 60 on the name counts whole hours and drops the rest: 119 / 60 gives 1, so H1, and
        // 120 gives H2.
        QTest::newRow("I119") << 'I' << 119 << "H1";
        QTest::newRow("I120") << 'I' << 120 << "H2";
        QTest::newRow("D1") << 'D' << 1 << "Day";
        // For days the count is ignored, so D1 and D5 have one name. Intervals are compared by
        // name, which makes them the same column.
        QTest::newRow("D5") << 'D' << 5 << "Day";
        QTest::newRow("W1") << 'W' << 1 << "Week";
        QTest::newRow("M1") << 'M' << 1 << "Month";
        QTest::newRow("Y1") << 'Y' << 1 << "Year";
        // An unknown letter leaves the text as it was. The expected "keep" is what the test put
        // in; an interval built from that period is called "No name".
        QTest::newRow("unknown") << 'Q' << 1 << "keep";
    }

    void periodNames()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(QString, name);
        QString text = QStringLiteral("keep");
        createNameInterval(text, period(letter, count));
        QCOMPARE(text, name);
        QCOMPARE(oneInterval(period(letter, count)).name, name == "keep" ? QString("No name") : name);
    }

    // Which grid takes which period: minutes, hours, days and longer.
    void gridAccepts_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        // One flag per grid. A period belongs to one grid at most: 59 is the last for minutes, 60
        // the first for hours, and a negative count belongs to none.
        QTest::addColumn<QString>("accepted"); // minute, hour, day grid
        QTest::newRow("I0") << 'I' << 0 << "100";
        QTest::newRow("I59") << 'I' << 59 << "100";
        QTest::newRow("I60") << 'I' << 60 << "010";
        QTest::newRow("I240") << 'I' << 240 << "010";
        QTest::newRow("I-1") << 'I' << -1 << "000";
        QTest::newRow("D1") << 'D' << 1 << "001";
        QTest::newRow("W1") << 'W' << 1 << "001";
    }

    void gridAccepts()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(QString, accepted);
        tableMinuteInterval minutes;
        tableHourInterval hours;
        tableDaysYarsInterval days;
        const oneInterval interval(period(letter, count));
        QCOMPARE(minutes.isMyInterval(interval), accepted[0] == '1');
        QCOMPARE(hours.isMyInterval(interval), accepted[1] == '1');
        QCOMPARE(days.isMyInterval(interval), accepted[2] == '1');
        // addInterval() applies the same test itself and drops a period of another grid, so a
        // caller can offer each period to all three.
        minutes.addInterval(interval);
        QCOMPARE(minutes.columnCount(), accepted[0] == '1' ? 1 : 0);
    }

    void intervalValues()
    {
        QVERIFY(oneInterval(period('D', 1)) == oneInterval(period('D', 5)));
        QVERIFY(!(oneInterval(period('I', 5)) == oneInterval(period('I', 15))));
        QVERIFY(!(oneInterval(period('D', 1)) == oneInterval(period('W', 1))));
        QVERIFY(oneInterval(QStringLiteral("Day")) == oneInterval(QStringLiteral("Day")));
        listNameInterval columns;
        columns.addNameSymbol(new oneInterval(period('D', 1)));
        QVERIFY(columns.intervalExist(oneInterval(period('D', 5))));
        QVERIFY(!columns.intervalExist(oneInterval(period('W', 1))));
        columns.addNameSymbol(QStringLiteral("Extra"));
        QVERIFY(columns.intervalExist(QStringLiteral("Extra")));
        QCOMPARE(columns[2], nullptr);

        typeSymbol types;
        QVERIFY(!types.dataIsFull());
        // A repeated type is skipped and the three places are filled in order. Ask, Bid, Ask,
        // Middle, Last ends as Ask, Bid, Middle, with no room for Last.
        for (const char* t : {"Ask", "Bid", "Ask", "Middle", "Last"})
            types.addData(QString::fromLatin1(t));
        QCOMPARE(QStringList({types.first, types.second, types.third}), QStringList({"Ask", "Bid", "Middle"}));
        QVERIFY(types.dataIsFull());

        unsigned short units[4];
        // Filled with ones so that the two zeros after "AB" must have been written by the call.
        std::memset(units, 0xFF, sizeof(units));
        nameSymbol(QStringLiteral("AB"), QStringLiteral("label")).getUnicodeData(units, 4);
        QCOMPARE(QList<int>({units[0], units[1], units[2], units[3]}), QList<int>({'A', 'B', 0, 0}));
        // A name longer than the room fills it completely, here with A to D, and no zero follows.
        // The reader has to bound the text, unlike with getAsciiData().
        nameSymbol(QStringLiteral("ABCDE"), QString()).getUnicodeData(units, 4);
        QCOMPARE(QList<int>({units[0], units[3]}), QList<int>({'A', 'D'}));
        listNameSymbol rows;
        rows.addNameSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Euro"));
        // Rows are told apart by name alone. Another label does not make a new row, and a label is
        // not found as a name.
        QVERIFY(rows.nameExist(nameSymbol(QStringLiteral("EUR/USD"), QStringLiteral("other label"))));
        QVERIFY(!rows.nameExist(nameSymbol(QStringLiteral("Euro"), QStringLiteral("Euro"))));
    }

    void gridColumnWidths()
    {
        tableDaysYarsInterval grid;
        // Without frame and margins the 265 pixels are all the grid's own. The row header takes 65
        // of the 200 that would otherwise follow for columns of 62 each, so the numbers hold only
        // at this exact width.
        grid.setFrameShape(QFrame::NoFrame);
        grid.setContentsMargins(0, 0, 0, 0);
        grid.resize(265, 100);
        for (char letter : {'D', 'W', 'M'})
            grid.addInterval(oneInterval(period(letter, 1)));
        QCOMPARE(grid.verticalHeader()->width(), 65);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(grid.columnWidth(c), 62);
        QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(grid.horizontalHeaderItem(2)->text(), QStringLiteral("Month"));
    }

    void gridErase()
    {
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        f->grid.eraseTable();
        // Erasing keeps the columns and one placeholder row that cannot be selected, while the
        // list of symbols is empty. Code that goes by rowCount() would see 1 where rows() has 0.
        QCOMPARE(f->grid.rowCount(), 1);
        QCOMPARE(f->grid.columnCount(), 4);
        QCOMPARE(f->grid.rows().count(), 0);
        QCOMPARE(f->grid.verticalHeaderItem(0)->text(), QString(17, ' '));
        for (int c = 0; c < 4; ++c) {
            QVERIFY(f->grid.item(0, c));
            QCOMPARE(f->grid.item(0, c)->flags(), Qt::NoItemFlags);
            QVERIFY(f->grid.item(0, c)->text().isEmpty());
        }
        // The first period after an erase drops the four old columns, and the first symbol takes
        // over the placeholder row. That leaves one row, one column and a usable cell.
        f->grid.addInterval(oneInterval(period('I', 1)));
        f->grid.addSymbol(QStringLiteral("EUR/USD"), QStringLiteral("EUR/USD"));
        QCOMPARE(f->grid.rowCount(), 1);
        QCOMPARE(f->grid.columnCount(), 1);
        QCOMPARE(f->grid.item(0, 0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    // A plain press selects the pressed cell alone and drags it; Ctrl adds a
    // cell and drags both, with the grid as the drag's source.
    void gridPressDrags()
    {
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        // Makes a row current so that the type box gets its texts. Only after that does checking
        // button 0 mean Ask.
        f->grid.setCurrentCell(0, 1);
        f->types.button(0)->setChecked(true); // Ask
        f->view.UpdateCandleType(3);
        press(f->grid, 1, 2);
        QCOMPARE(f->grid.selectedItems().size(), 1);
        QVERIFY(f->grid.item(1, 2)->isSelected());
        QCOMPARE(m_drags.size(), size_t(1));
        QCOMPARE(m_drags[0].source, static_cast<QObject*>(&f->grid));
        QCOMPARE(m_drags[0].action, int(Qt::MoveAction));
        QCOMPARE(m_drags[0].bytes, int(sizeof(INDICATOR_DESCRIPTION_LIST)));
        QCOMPARE(m_drags[0].items.size(), size_t(1));
        const INDICATOR_DESCRIPTION& d = m_drags[0].items[0];
        QCOMPARE(d.provider, static_cast<void*>(&m_quoteSource));
        QCOMPARE(nameOf(d), QStringLiteral("GBP/USD"));
        QCOMPARE(QByteArray(d.quoteType), QByteArray("Ask"));
        // Column 2 is the M5 period and row 1 is GBP/USD. The type comes from the quote type box
        // and word from the view-type box, so one description joins three sources.
        QCOMPARE(d.period.letter, 'I');
        QCOMPARE(d.period.count, 5);
        QCOMPARE(d.word, 3);
        QCOMPARE(d.kind, 0);

        // Well past the 400 ms, so the second press counts as a new drag and does not open the
        // selection.
        m_now += 1000;
        press(f->grid, 2, 0, Qt::ControlModifier);
        QCOMPARE(f->grid.selectedItems().size(), 2);
        QCOMPARE(m_drags.size(), size_t(2));
        QCOMPARE(m_drags[1].items.size(), size_t(2));
        QCOMPARE(nameOf(m_drags[1].items[0]), QStringLiteral("GBP/USD"));
        QCOMPARE(nameOf(m_drags[1].items[1]), QStringLiteral("USD/JPY"));
        // Ticks are drawn as ticks, whatever the view-type box holds.
        QCOMPARE(m_drags[1].items[1].word, 4);
        QVERIFY(f->owner.opened.empty());
    }

    void gridBoundsAndOpening()
    {
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        f->grid.setCurrentCell(0, 0);
        // Clears only the selection; the type box keeps the texts of row 0 and Bid as the active
        // type. The two corner cells are then selected as separate ranges.
        f->grid.clearSelection();
        f->grid.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
        f->grid.setRangeSelected(QTableWidgetSelectionRange(2, 3, 2, 3), true);
        int top, left, bottom, right;
        f->grid.getSelectPosition(top, left, bottom, right);
        // The bounds are the smallest rectangle around the selected cells, here the whole grid of
        // 12. What is opened below is still only the two cells that are really selected.
        QCOMPARE(QList<int>({top, left, bottom, right}), QList<int>({0, 0, 2, 3}));
        f->grid.doubleClickForItem();
        QCOMPARE(f->owner.opened.size(), size_t(1));
        QCOMPARE(f->owner.opened[0].size(), size_t(2));
        QCOMPARE(nameOf(f->owner.opened[0][0]), QStringLiteral("EUR/USD"));
        QCOMPARE(f->owner.opened[0][1].period.count, 15);
        QCOMPARE(QByteArray(f->owner.opened[0][1].quoteType), QByteArray("Bid"));
        QCOMPARE(f->owner.opened[0][1].word, 1); // the view-type box's first entry
    }

    // No quote type is active before an instrument showed its types: the
    // owner hears of an empty choice and a drag carries none.
    void gridWithoutQuoteType()
    {
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        f->grid.setCurrentCell(1, 1);
        // Destroyed before the grid, as it is declared after the fixture. The setTypeBox(nullptr)
        // further down takes it away from the grid in time.
        selectTypeBox fresh;
        f->grid.setTypeBox(&fresh);
        f->grid.doubleClickForItem();
        QCOMPARE(f->owner.opened.size(), size_t(1));
        QVERIFY(f->owner.opened[0].empty());
        f->grid.setTypeBox(nullptr);
        // Without any type box the drag still runs with a payload of full size, but its count is
        // 0. A receiver has to cope with an empty list.
        press(f->grid, 1, 1);
        QCOMPARE(m_drags.size(), size_t(1));
        QCOMPARE(m_drags[0].bytes, int(sizeof(INDICATOR_DESCRIPTION_LIST)));
        QVERIFY(m_drags[0].items.empty());
    }

    void gridWithoutSourceDoesNothing()
    {
        std::unique_ptr<GridFixture> f = makeGrid(nullptr);
        // With a null source a description would have no provider, so neither the press nor the
        // double press makes one.
        press(f->grid, 1, 1);
        f->grid.doubleClickForItem();
        QVERIFY(m_drags.empty());
        QVERIFY(f->owner.opened.empty());
    }

    void gridDoublePress_data()
    {
        QTest::addColumn<qint64>("apart");
        QTest::addColumn<int>("opened");
        // The limit is strict: 399 ms is a double press, 400 ms is not. A clock set back gives a
        // difference of -100, which is also below 400 and so counts as one.
        QTest::newRow("399 ms") << qint64(399) << 1;
        QTest::newRow("400 ms") << qint64(400) << 0;
        QTest::newRow("clock back 100 ms") << qint64(-100) << 1;
    }

    void gridDoublePress()
    {
        QFETCH(qint64, apart);
        QFETCH(int, opened);
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        press(f->grid, 0, 1);
        QVERIFY(f->owner.opened.empty());
        m_now += apart;
        // Pressed on another cell than the first time. The pair is recognised by time alone, and
        // the cell pressed second is the one opened.
        press(f->grid, 1, 2);
        QCOMPARE(int(f->owner.opened.size()), opened);
        if (opened) {
            QCOMPARE(f->owner.opened[0].size(), size_t(1));
            QCOMPARE(nameOf(f->owner.opened[0][0]), QStringLiteral("GBP/USD"));
        }
    }

    void gridKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("selected");
        // In the grid only the keypad's Enter opens the selection. The main Return key does not,
        // and Ctrl+A selects 3 rows of 4 cells, which makes 12.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 1;
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << 0 << 1;
        QTest::newRow("ctrl a") << int(Qt::Key_A) << int(Qt::ControlModifier) << 0 << 12;
    }

    void gridKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, opened);
        QFETCH(int, selected);
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        f->grid.setCurrentCell(1, 1);
        QTest::keyClick(&f->grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(f->owner.opened.size()), opened);
        QCOMPARE(f->grid.selectedItems().size(), selected);
    }

    void gridCurrentCellShowsTypes()
    {
        std::unique_ptr<GridFixture> f = makeGrid(&m_quoteSource);
        f->grid.rows()[2]->types = typeSymbol(QStringLiteral("LAST"), QStringLiteral("x"), QString());
        f->grid.setCurrentCell(2, 0);
        QCOMPARE(f->types.button(0)->text(), QStringLiteral("Last"));
        f->grid.setCurrentCell(0, 0);
        QCOMPARE(f->types.button(0)->text(), QStringLiteral("Ask"));
        // The visit to the row with Last moved the check to the first button. Back on Ask and Bid
        // it is at Bid again, the default of that pair.
        QCOMPARE(f->grid.getActiveTypeText(), QStringLiteral("Bid"));
    }

    // --- interval grid picker ---

    void pickerSortsPeriods()
    {
        QuoteProvider quotes;
        quotes.answer(*m_core);
        // Seven periods for three pages: two for minutes, two for hours, two for days and longer,
        // and -5 minutes, which fits no page and does not appear.
        quotes.add("EUR/USD", "Ask", {{'I', 0}, {'I', 5}, {'I', 60}, {'I', 240}, {'D', 1}, {'W', 1}, {'I', -5}});
        quotes.add("GBP/USD", "Ask", {{'I', 15}});
        quotes.add("EUR/USD", "Bid", {{'I', 5}});
        OwnerProbe owner;
        fxInterval picker(nullptr, &owner, nullptr, "intervals");
        selectTypeBox types;
        picker.setTypeDialog(&types);
        picker.setSourceStr(quotes.handle(), true);
        QCOMPARE(picker.count(), 3);
        QCOMPARE(picker.tabText(0), QStringLiteral("Minutes"));
        QCOMPARE(picker.tabText(1), QStringLiteral("Hours"));
        QCOMPARE(picker.tabText(2), QStringLiteral("Day/Month/Year"));
        QCOMPARE(picker.currentIndex(), 1);
        tableInterval& minutes = *picker.grid(0);
        // The columns are the union over the instruments: M15 comes from GBP/USD only. A row gets
        // a cell there even if its own instrument lacks the period.
        QCOMPARE(headers(minutes, false), QStringList({"Tick", "M5", "M15"}));
        QCOMPARE(headers(minutes, true), QStringList({"EUR/USD", "GBP/USD"}));
        // Every row has a cell under every column.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                QVERIFY(dynamic_cast<itemTable*>(minutes.item(r, c)));
        QCOMPARE(headers(*picker.grid(1), false), QStringList({"H1", "H4"}));
        QCOMPARE(headers(*picker.grid(1), true), QStringList({"EUR/USD"}));
        QCOMPARE(headers(*picker.grid(2), false), QStringList({"Day", "Week"}));
        // One name in two quote types is one row with both types.
        QCOMPARE(minutes.rows()[0]->types.first, QStringLiteral("Ask"));
        QCOMPARE(minutes.rows()[0]->types.second, QStringLiteral("Bid"));
        // The Bid variant offers only M5, so it adds its type on the minutes page. The same name
        // on the hours page keeps Ask alone.
        QCOMPARE(picker.grid(1)->rows()[0]->types.second, QString());
        QCOMPARE(minutes.sourceHandle(), quotes.handle());
    }

    void pickerPagesInOrder()
    {
        QuoteProvider quotes;
        quotes.answer(*m_core);
        quotes.add("EUR/USD", "Ask", {{'D', 1}, {'I', 1}});
        OwnerProbe owner;
        fxInterval picker(nullptr, &owner);
        picker.setSourceStr(quotes.handle(), true);
        // Pages without periods have no tab. A tab index is therefore not a grid index: tab 1 is
        // grid(2) here, as hours are missing.
        QCOMPARE(picker.count(), 2);
        QCOMPARE(picker.widget(0), static_cast<QWidget*>(picker.grid(0)));
        QCOMPARE(picker.widget(1), static_cast<QWidget*>(picker.grid(2)));
        // Hours arrive later and take their place between the two.
        quotes.instruments[0].periods.push_back({'I', 120});
        picker.reBuildList();
        QCOMPARE(picker.count(), 3);
        QCOMPARE(picker.widget(1), static_cast<QWidget*>(picker.grid(1)));
    }

    void pickerRefreshAndRebuild()
    {
        QuoteProvider quotes;
        quotes.answer(*m_core);
        quotes.add("EUR/USD", "Ask", {{'I', 1}, {'D', 1}});
        quotes.add("GBP/USD", "Ask", {{'I', 1}});
        OwnerProbe owner;
        fxInterval picker(nullptr, &owner);
        picker.setSourceStr(quotes.handle(), true);
        picker.setCurrentIndex(0);
        quotes.add("USD/JPY", "Ask", {{'I', 1}, {'D', 1}});
        // A refresh adds the new instrument to the pages it has periods for and keeps the rest.
        // Instruments that are gone disappear with reBuildList(), checked further down.
        picker.refreshListSymbol();
        QCOMPARE(headers(*picker.grid(0), true), QStringList({"EUR/USD", "GBP/USD", "USD/JPY"}));
        QCOMPARE(headers(*picker.grid(2), true), QStringList({"EUR/USD", "USD/JPY"}));
        QCOMPARE(picker.grid(0)->columnCount(), 1);
        quotes.instruments.erase(quotes.instruments.begin());
        picker.reBuildList();
        QCOMPARE(headers(*picker.grid(0), true), QStringList({"GBP/USD", "USD/JPY"}));
        QCOMPARE(headers(*picker.grid(2), true), QStringList({"USD/JPY"}));
        // The rebuild keeps the page the user was on and leaves row 0 current.
        QCOMPARE(picker.currentIndex(), 0);
        QCOMPARE(picker.grid(0)->currentRow(), 0);
    }

    void pickerNullSource()
    {
        QuoteProvider quotes;
        quotes.answer(*m_core);
        quotes.add("EUR/USD", "Ask", {{'I', 1}});
        OwnerProbe owner;
        fxInterval picker(nullptr, &owner);
        picker.setSourceStr(nullptr, true);
        // A null source stops before the first message, so nobody is asked for a count. The three
        // grids exist all the same and are empty.
        QCOMPARE(quotes.messages, 0);
        QCOMPARE(picker.count(), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(picker.grid(i)->rows().count(), 0);
    }

    void pickerFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        // The search ignores case and looks anywhere in the label. "usd" is in "EUR/USD" and in
        // "GBPUSD", but not in "EUR/GBP".
        QTest::newRow("usd") << "usd" << QStringList{"EUR/USD", "GBPUSD"};
        QTest::newRow("empty") << "" << QStringList{"EUR/USD", "EUR/GBP", "GBPUSD"};
        QTest::newRow("longer than a label") << "EUR/USD/X" << QStringList{};
        QTest::newRow("not a pair") << "PUS" << QStringList{"GBPUSD"};
    }

    void pickerFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        QuoteProvider quotes;
        quotes.answer(*m_core);
        quotes.add("EUR/USD", "Ask", {{'I', 1}});
        quotes.add("EUR/GBP", "Ask", {{'I', 1}});
        quotes.add("GBPUSD", "Last", {{'I', 1}});
        OwnerProbe owner;
        fxInterval picker(nullptr, &owner);
        picker.setSourceStr(quotes.handle(), false);
        picker.setFiltrSignal(filter);
        QCOMPARE(picker.grid(0)->rows().count(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(picker.grid(0)->rows()[i]->label, rows[i]);
    }

    // A provider that claims more than it was given room for is held to the room.
    void pickerBoundsProviderCounts()
    {
        QuoteProvider quotes;
        quotes.answer(*m_core);
        quotes.add("EUR/USD", "Ask", {{'I', 1}, {'I', 5}});
        // Replaces only the handler for the list of periods; the count handler still answers 2.
        // The picker thus makes room for two entries and is then told 100000.
        m_core->Answer(FXTR_GET_LIST_INTERVAL, [&quotes](void*, FX_WPARAM, FX_LPARAM l) {
            auto* list = reinterpret_cast<fxtrInterval*>(l);
            list->entries[0].letter = 'I';
            list->entries[0].count = 1;
            list->entries[1].letter = 'I';
            list->entries[1].count = 5;
            list->count = 100000;
            ++quotes.messages;
            return 0;
        });
        OwnerProbe owner;
        fxInterval picker(nullptr, &owner);
        picker.setSourceStr(quotes.handle(), true);
        QCOMPARE(headers(*picker.grid(0), false), QStringList({"M1", "M5"}));
    }

    // --- instrument picker ---

    void instrumentPickerBuilds()
    {
        std::unique_ptr<PickerFixture> f = makePicker();
        instrumentWidget& picker = *f->picker;
        QCOMPARE(picker.sourceBox()->combo()->count(), 1);
        QCOMPARE(picker.intervals()->sourceHandle(), f->quotes.handle());
        QCOMPARE(picker.intervals()->grid(0)->rows().count(), 2);
        QCOMPARE(picker.addButton()->text(), QStringLiteral("Add"));
        QCOMPARE(picker.scrollArea()->width(), 205);
        QCOMPARE(picker.intervals()->width(), 200);
        QCOMPARE(picker.boxesHeight(), picker.getHeightWOInterval());
        // Built exactly once: one count, one list, and two questions per instrument.
        QCOMPARE(f->quotes.messages, 2 + 2 * 2);
        QCOMPARE(picker.palette().color(picker.backgroundRole()), QColor("#F4F4EE"));
    }

    void instrumentPickerResize()
    {
        std::unique_ptr<PickerFixture> f = makePicker();
        instrumentWidget& picker = *f->picker;
        picker.resize(240, 400);
        const QSize scroll = picker.scrollArea()->size();
        const int grid = picker.intervals()->height();
        // A height below 300 is ignored and the inner sizes stay as they were. 300 is the first
        // height that is laid out again.
        picker.resize(250, 299);
        QCOMPARE(picker.scrollArea()->size(), scroll);
        QCOMPARE(picker.intervals()->height(), grid);
        picker.resize(250, 300);
        QCOMPARE(picker.scrollArea()->height(), 275);
        QCOMPARE(picker.column()->height(), 275);
        // The scroll area takes the height less 25 and the grid what is left after the boxes and
        // 40 more, but never below 0. At boxes + 100 this gives 60 for the grid and boxes + 75 for
        // the scroll area.
        QCOMPARE(picker.intervals()->height(), qMax(0, 300 - picker.boxesHeight() - 40));
        // The grid takes what the boxes leave.
        picker.resize(250, picker.boxesHeight() + 100);
        QCOMPARE(picker.intervals()->height(), 60);
        QCOMPARE(picker.scrollArea()->height(), picker.boxesHeight() + 75);
    }

    void instrumentPickerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("sent");
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << 0;
        QTest::newRow("letter") << int(Qt::Key_E) << 0 << 0;
    }

    void instrumentPickerKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, sent);
        std::unique_ptr<PickerFixture> f = makePicker();
        tableInterval* minutes = f->picker->intervals()->grid(0);
        // The key acts on the page in front, so the page with the chosen cell has to be put there
        // first.
        f->picker->intervals()->setCurrentWidget(minutes);
        minutes->setCurrentCell(0, 1);
        QTest::keyClick(f->picker.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(m_handed.size()), sent);
        QCOMPARE(f->parent.keys, 0);
    }

    // "Add" hands the focused frame's chart one list of all selected cells,
    // each description complete at its 64-bit place.
    void instrumentPickerAdds()
    {
        std::unique_ptr<PickerFixture> f = makePicker();
        instrumentWidget& picker = *f->picker;
        // The hosted pair consists of the component's interface as handle and the component itself
        // as object. "Add" addresses its message to the first and names the second as the
        // receiver.
        const CORE_OBJECT_SYSTEM hosted = f->frame.hosted();
        QVERIFY(hosted.object);
        tableInterval* minutes = picker.intervals()->grid(0);
        picker.intervals()->setCurrentWidget(minutes);
        // Selects the Tick cell of EUR/USD and loads its types. The range added next selects the
        // M5 cell of GBP/USD as well, so one press of "Add" has two cells to send.
        minutes->setCurrentCell(0, 0);
        minutes->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
        picker.quoteTypeBox()->button(0)->setChecked(true);
        picker.viewTypeBox()->UpdateCandleType(2);
        // Forgets the messages recorded so far, so the count below covers the click alone. The
        // handlers stay installed.
        m_core->Clear();
        QTest::mouseClick(picker.addButton(), Qt::LeftButton);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_ADD_QNPA), 1);
        QCOMPARE(m_handed.size(), size_t(1));
        QCOMPARE(m_handed[0].target, static_cast<void*>(&m_chart));
        QCOMPARE(m_handed[0].component, hosted.object);
        QCOMPARE(m_handed[0].items.size(), size_t(2));
        const auto* bytes = reinterpret_cast<const char*>(m_handed[0].items.data());
        // The record is packed: with a pointer of 8 bytes and normal alignment its size would be a
        // multiple of 8, and 1300 is not. Receivers read it by offset, so a changed member order
        // or size breaks them.
        static_assert(sizeof(INDICATOR_DESCRIPTION) == 1300, "64-bit description");
        void* provider = nullptr;
        std::memcpy(&provider, bytes, sizeof(provider));
        QCOMPARE(provider, f->quotes.handle());
        // The provider takes 8 bytes and the title 255 units of 2 bytes, so the name starts at 8 +
        // 510 = 518. The quote type follows at 518 + 510 = 1028 and the period's letter at 1028 +
        // 255 = 1283.
        QCOMPARE(legacy::boundedUtf16(reinterpret_cast<const unsigned short*>(bytes + 518), 255),
                 QStringLiteral("EUR/USD"));
        QCOMPARE(QByteArray(bytes + 1028), QByteArray("Ask"));
        QCOMPARE(bytes[1283], 'I');
        int32_t word = 0;
        // Copied and not read through a pointer, since a packed record in a byte array need not be
        // aligned for an int.
        std::memcpy(&word, bytes + 1296, 4);
        QCOMPARE(word, 4); // ticks
        const char* second = bytes + sizeof(INDICATOR_DESCRIPTION);
        QCOMPARE(legacy::boundedUtf16(reinterpret_cast<const unsigned short*>(second + 518), 255),
                 QStringLiteral("GBP/USD"));
        int32_t count = 0;
        std::memcpy(&count, second + 1284, 4);
        QCOMPARE(count, 5);
        std::memcpy(&word, second + 1296, 4);
        QCOMPARE(word, 2); // bars, from the view-type box
        std::memcpy(&word, second + 1292, 4);
        QCOMPARE(word, 0);
    }

    void instrumentPickerFocusFrame_data()
    {
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("hosting");
        QTest::addColumn<bool>("cellChosen");
        QTest::addColumn<int>("creates");
        QTest::addColumn<int>("sent");
        QTest::newRow("no focused frame") << false << true << true << 0 << 0;
        // An empty focused frame first creates its chart, which is the one create message
        // expected, and the descriptions then go to that new component.
        QTest::newRow("empty frame hosts the chart first") << true << false << true << 1 << 1;
        QTest::newRow("nothing chosen still sends") << true << true << false << 0 << 1;
    }

    void instrumentPickerFocusFrame()
    {
        QFETCH(bool, focus);
        QFETCH(bool, hosting);
        QFETCH(bool, cellChosen);
        QFETCH(int, creates);
        QFETCH(int, sent);
        std::unique_ptr<PickerFixture> f = makePicker(hosting);
        if (!focus)
            m_host.focus = nullptr;
        tableInterval* minutes = f->picker->intervals()->grid(0);
        f->picker->intervals()->setCurrentWidget(minutes);
        minutes->setCurrentCell(0, 0);
        // Without a source clickedAdd() has nothing to send. The one message expected in this row
        // comes from the direct call with the empty list.
        if (!cellChosen)
            f->picker->intervals()->setSourceInterface(nullptr);
        m_core->Clear();
        f->picker->clickedAdd();
        if (!cellChosen) {
            // The grid makes nothing without a source: hand an empty list directly.
            INDICATOR_DESCRIPTION_LIST empty{0, nullptr};
            f->picker->createDataForSplithFrame(empty);
        }
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_CREATE), creates);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_ADD_QNPA), sent);
        if (sent) {
            QCOMPARE(m_handed[0].target, static_cast<void*>(&m_chart));
            QCOMPARE(m_handed[0].component, f->frame.hosted().object);
            QCOMPARE(m_handed[0].items.size(), size_t(cellChosen ? 1 : 0));
        }
    }

    void instrumentPickerProviderChanges()
    {
        std::unique_ptr<PickerFixture> f = makePicker();
        int other = 0;
        f->quotes.messages = 0;
        // A change reported for another provider must not cause a single question to this one.
        f->picker->changeListData(&other);
        QCOMPARE(f->quotes.messages, 0);
        f->quotes.add("USD/JPY", "Ask", {{'I', 5}});
        f->picker->changeListData(f->quotes.handle());
        QCOMPARE(f->picker->intervals()->grid(0)->rows().count(), 3);
        f->quotes.add("USD/CHF", "Ask", {{'I', 5}});
        f->picker->refreshListSymbol();
        QCOMPARE(f->picker->intervals()->grid(0)->rows().count(), 4);
        // The two instruments added here have only M5, so the day page still shows EUR/USD alone.
        QCOMPARE(f->picker->intervals()->grid(2)->rows().count(), 1);
        QCOMPARE(f->picker->sourceBox()->combo()->count(), 1);

        // A null record is ignored and the box stays at its first entry.
        f->picker->UpdateCandleType(nullptr);
        QCOMPARE(f->picker->viewTypeBox()->combo()->currentIndex(), 0);
        // The first number is the view type, with the same codes as in the box's own list. 4 for
        // ticks has no entry there, so the box ends up showing none.
        const int32_t shadows[2] = {5, 0};
        f->picker->UpdateCandleType(shadows);
        QCOMPARE(f->picker->viewTypeBox()->combo()->currentText(), QStringLiteral("Shadows"));
        const int32_t ticks[2] = {4, 0};
        f->picker->UpdateCandleType(ticks);
        QCOMPARE(f->picker->viewTypeBox()->combo()->currentIndex(), -1);
    }

    // What a user sees: three pages, two selected cells in the fill colour,
    // the pale background around the boxes.
    void instrumentPickerPicture()
    {
        std::unique_ptr<PickerFixture> f = makePicker();
        // Adds the hour period that makePicker() leaves out, so the reported change brings up the
        // third page.
        f->quotes.instruments[0].periods.push_back({'I', 60});
        f->picker->changeListData(f->quotes.handle());
        instrumentWidget& picker = *f->picker;
        picker.resize(250, 640);
        QCOMPARE(picker.intervals()->count(), 3);
        tableInterval* minutes = picker.intervals()->grid(0);
        picker.intervals()->setCurrentWidget(minutes);
        minutes->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
        minutes->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
        QVERIFY(QTest::qWaitForWindowExposed(&f->parent));
        const QImage image = picker.grab().toImage();
        // Kept beside the test program for a person to look at. The checks below read single
        // pixels and do not compare with this file.
        image.save(QDir(QCoreApplication::applicationDirPath()).filePath("legacypickers_instrument.png"));
        for (const auto& cell : {std::make_pair(0, 0), std::make_pair(1, 1)}) {
            const QRect r = minutes->visualItemRect(minutes->item(cell.first, cell.second));
            // Cell positions are relative to the grid's viewport while the picture shows the whole
            // picker, so each point has to be mapped first.
            const QPoint at = minutes->viewport()->mapTo(&picker, r.center());
            QCOMPARE(QColor(image.pixel(at)), QColor(255, 200, 60));
        }
        const QRect unselected = minutes->visualItemRect(minutes->item(0, 1));
        QVERIFY(QColor(image.pixel(minutes->viewport()->mapTo(&picker, unselected.center())))
                != QColor(255, 200, 60));
        const QPoint belowAdd = picker.addButton()->mapTo(&picker, QPoint(5, picker.addButton()->height() + 4));
        QCOMPARE(QColor(image.pixel(belowAdd)), QColor("#F4F4EE"));
    }

    // --- indicator picker and lists ---

    void indicatorProviderOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("owners");
        QTest::addColumn<QStringList>("listed");
        // TOLMAR comes to the front and A goes to the end. Moving it up while keeping the others
        // in order would give C1, A1, B1, so the order of the rest is not kept. Without it the
        // core's order stands.
        QTest::newRow("tolmar first") << QList<QByteArray>{"A", "B", "TOLMAR"} << QStringList{"C1", "B1", "A1"};
        QTest::newRow("single") << QList<QByteArray>{"TOLMAR"} << QStringList{"C1"};
        QTest::newRow("none matches") << QList<QByteArray>{"A", "B"} << QStringList{"A1", "B1"};
    }

    void indicatorProviderOrder()
    {
        QFETCH(QList<QByteArray>, owners);
        QFETCH(QStringList, listed);
        for (const QByteArray& owner : owners) {
            const QString title = owner == "TOLMAR" ? QStringLiteral("C1") : QString::fromLatin1(owner) + "1";
            addIndicatorProvider("FXINDICATORS", owner, owner == "TOLMAR" ? "DuzUravazurir" : "x",
                                 {{title, title, 1}});
        }
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(namesOf(f->all()), listed);
        for (IndicatorProvider* p : m_indicators) {
            QCOMPARE(p->subscribers.size(), size_t(1));
            QCOMPARE(p->subscribers[0].handle, static_cast<void*>(&m_ownInterface));
            // The object of the subscription is the pages widget and not the picker around it.
            QCOMPARE(p->subscribers[0].object, static_cast<void*>(f->picker->pages()));
        }
        QCOMPARE(f->picker->pages()->count(), 2);
        QCOMPARE(f->picker->pages()->tabText(1), QStringLiteral("My"));
    }

    void indicatorTemplatesWithoutProvider()
    {
        // Of the two files only the one ending in .tpl is listed, and without its ending. It
        // appears under My although no provider answered.
        writeTemplate("trend.tpl");
        writeTemplate("notes.txt");
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(f->all().topLevelItemCount(), 0);
        QCOMPARE(namesOf(f->my()), QStringList({"trend"}));
        QCOMPARE(marksOf(f->my()), QList<int>({1}));
        QCOMPARE(f->my().entry(0)->description().kind, int(IND_TYPE_TEMPLATE));

        std::unique_ptr<IndicatorFixture> t = makeIndicators("FXTEMPLATES");
        QCOMPARE(namesOf(t->all()), QStringList({"trend"}));
        // The template picker has no My tab and its entries no menu. Its My list still exists,
        // with a file name of its own.
        QCOMPARE(t->picker->pages()->count(), 1);
        QCOMPARE(t->picker->pages()->tabText(0), QStringLiteral("All templates"));
        QVERIFY(t->all().menu()->actions().isEmpty());
        QCOMPARE(t->my().fileName(), QStringLiteral("/myTemplates.cfg"));
    }

    void indicatorFilter()
    {
        addIndicatorProvider("FXINDICATORS", "A", "x",
                             {{"RSI", "RSI", 2}, {"Stochastic RSI", "Stochastic RSI", 2}, {"rsi-2", "rsi-2", 2},
                              {"MACD", "MACD", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(f->all().topLevelItemCount(), 4);
        // Typing filters at once. The match ignores case and may lie anywhere, so "Stochastic RSI"
        // and "rsi-2" stay while MACD goes.
        f->picker->filterBox()->edit()->setText("rsi");
        QCOMPARE(namesOf(f->all()), QStringList({"RSI", "Stochastic RSI", "rsi-2"}));
        f->picker->filterBox()->edit()->setText("");
        QCOMPARE(f->all().topLevelItemCount(), 4);
    }

    void indicatorProviderAnswersBounded_data()
    {
        QTest::addColumn<int>("claimedCount");
        QTest::addColumn<int>("pictureSize");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("picture");
        QTest::newRow("sound") << -1 << -1 << 1 << true;
        // A count below 0 or above the limit drops this provider's entries as a whole and does not
        // cut them short. The second provider is still listed, hence the listed + 1 in the check.
        QTest::newRow("negative count") << -5 << -1 << 0 << true;
        QTest::newRow("count above the limit") << 10001 << -1 << 0 << true;
        // A reported size beyond the room makes the picture unusable, but the entry itself stays
        // in the list.
        QTest::newRow("picture larger than the room") << -1 << 1025 << 1 << false;
    }

    void indicatorProviderAnswersBounded()
    {
        QFETCH(int, claimedCount);
        QFETCH(int, pictureSize);
        QFETCH(int, listed);
        QFETCH(bool, picture);
        IndicatorProvider* bad = addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}});
        addIndicatorProvider("FXINDICATORS", "B", "x", {{"MACD", "MACD", 2}});
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The buffer writes straight into the provider's png bytes, so the picture handler sends a
        // real red image of 4 by 4 pixels.
        QBuffer buffer(&bad->png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        bad->claimedCount = claimedCount;
        bad->claimedPictureSize = pictureSize;
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(f->all().topLevelItemCount(), listed + 1);
        if (listed) {
            const QImage got = f->all().entry(0)->picture().toImage();
            QCOMPARE(!got.isNull() && got.pixelColor(1, 1) == QColor(Qt::red), picture);
        }
    }

    void indicatorResize()
    {
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        indicatorsWidget& picker = *f->picker;
        picker.resize(240, 400);
        const int page = picker.pages()->height();
        picker.resize(240, 299);
        // Below a height of 300 the pages keep their size, as in the instrument picker. From there
        // on they get the height less 40 and less the other boxes.
        QCOMPARE(picker.pages()->height(), page);
        picker.resize(240, 600);
        QCOMPARE(picker.pages()->height(), 600 - 40 - picker.getHeightWOInterval());
    }

    void indicatorEnter_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<int>("sent");
        QTest::newRow("no selection") << false << true << 0;
        QTest::newRow("no focused frame") << true << false << 0;
        QTest::newRow("inserted") << true << true << 1;
    }

    void indicatorEnter()
    {
        QFETCH(bool, select);
        QFETCH(bool, focus);
        QFETCH(int, sent);
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}, {"MACD", "MACD", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS", focus);
        // Picks the second entry, so the check for MACD below cannot pass by taking the first one.
        if (select)
            f->all().topLevelItem(1)->setSelected(true);
        m_handed.clear();
        QTest::keyClick(f->picker.get(), Qt::Key_Return);
        QCOMPARE(int(m_handed.size()), sent);
        // An entry becomes recently used only when it was really inserted. Without a selection or
        // a focused frame nothing is saved.
        QCOMPARE(int(m_host.saved.size()), sent);
        QCOMPARE(f->parent.keys, 0);
        if (sent) {
            QCOMPARE(m_handed[0].message, int(FX_WINDOWCOMPONENT_ADD_DPA));
            QCOMPARE(m_handed[0].target, static_cast<void*>(&m_chart));
            QCOMPARE(m_handed[0].component, f->frame.hosted().object);
            QCOMPARE(m_handed[0].items.size(), size_t(1));
            QCOMPARE(legacy::boundedUtf16(m_handed[0].items[0].title, 255), QStringLiteral("MACD"));
            QCOMPARE(m_handed[0].items[0].provider, static_cast<void*>(m_indicators[0]));
            QCOMPARE(legacy::boundedUtf16(m_host.saved[0].title, 255), QStringLiteral("MACD"));
        }
    }

    // Presses close together insert the entry pressed second, also across
    // pickers; a lone press drags at once under the entry type's format.
    void indicatorPresses_data()
    {
        QTest::addColumn<qint64>("apart");
        QTest::addColumn<bool>("otherPicker");
        QTest::addColumn<int>("inserted");
        QTest::newRow("399 ms") << qint64(399) << false << 1;
        QTest::newRow("400 ms") << qint64(400) << false << 0;
        QTest::newRow("399 ms across pickers") << qint64(399) << true << 1;
    }

    void indicatorPresses()
    {
        QFETCH(qint64, apart);
        QFETCH(bool, otherPicker);
        QFETCH(int, inserted);
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}, {"Test", "Test", 6}});
        addIndicatorProvider("FXTEMPLATES", "A", "x", {{"Gold", "Gold", 5}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        std::unique_ptr<IndicatorFixture> g = makeIndicators("FXTEMPLATES");
        // Building the second picker made its own frame the focused one, so the first picker's
        // frame is put back.
        m_host.focus = &f->frame;
        m_handed.clear();
        pressEntry(otherPicker ? g->all() : f->all(), 0);
        m_now += apart;
        pressEntry(f->all(), 1);
        QCOMPARE(int(m_handed.size()), inserted);
        if (inserted)
            QCOMPARE(legacy::boundedUtf16(m_handed[0].items[0].title, 255), QStringLiteral("Test"));
        // Each press starts a drag, also the second of a double press, which inserts its entry as
        // well.
        QCOMPARE(m_drags.size(), size_t(2));
        QCOMPARE(m_drags[0].format, otherPicker ? QStringLiteral("vormi/indicators") : QStringLiteral("vormi/indicators"));
        // The type 6 entry has a drag format of its own, while types 2 and 5 go under the common
        // one.
        QCOMPARE(m_drags[1].format, QStringLiteral("vormi/strategy"));
        // The payload is a packed count of 4 bytes and a pointer of 8 bytes. The descriptions
        // themselves are not inside.
        QCOMPARE(m_drags[1].bytes, 12);
        QCOMPARE(m_drags[1].action, int(Qt::MoveAction));
        QCOMPARE(m_drags[1].source, static_cast<QObject*>(&f->all()));
        QCOMPARE(m_drags[1].items.size(), size_t(1));
        QCOMPARE(m_drags[1].items[0].kind, 6);
    }

    // Into My through the menu: grey there, gold in All; both gold after the
    // next filter change. Deleting refreshes the marks and rewrites the file.
    void indicatorMyListMarks()
    {
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}, {"MACD", "MACD", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        const QString file = f->my().filePath();
        QVERIFY(file.startsWith(folder(FX_FOLDER_USER_SETTINGS)));
        // Opens the file anew at each call, so it shows the current state on disk. A missing file
        // reads as empty.
        const auto fileText = [&file] {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        menuOn(f->all(), 1);
        QCOMPARE(namesOf(f->my()), QStringList({"MACD"}));
        QCOMPARE(marksOf(f->my()), QList<int>({0}));
        QCOMPARE(marksOf(f->all()), QList<int>({0, 1}));
        QVERIFY(!fileText().contains("MACD")); // adding does not write

        // A changed filter first writes the My list to its file and then fills the lists again.
        // Two changes leave the filter empty as before, but the file is written and the marks are
        // new.
        f->picker->filterBox()->edit()->setText("m");
        f->picker->filterBox()->edit()->setText("");
        QVERIFY(fileText().contains("Name=\"MACD\""));
        QCOMPARE(marksOf(f->my()), QList<int>({1}));
        QCOMPARE(marksOf(f->all()), QList<int>({0, 1}));

        menuOn(f->my(), 0);
        QCOMPARE(f->my().topLevelItemCount(), 0);
        QCOMPARE(marksOf(f->all()), QList<int>({0, 0}));
        QVERIFY(!fileText().contains("MACD"));
        // Deleting the last entry leaves a file with its root element and no entries, not a
        // missing file.
        QVERIFY(fileText().contains("MY_INDICATORS"));
    }

    // A filter that hides a saved entry keeps it in the file: the next
    // keystroke writes the My list, and the entry comes back with the filter.
    void indicatorFilterKeepsMyList()
    {
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}, {"MACD", "MACD", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        menuOn(f->all(), 0);
        menuOn(f->all(), 1);
        f->picker->filterBox()->edit()->setText("r");
        QCOMPARE(namesOf(f->my()), QStringList({"RSI"}));
        // An entry that the filter hides is kept and counted apart. This is what lets the next
        // write include MACD although it is not shown.
        QCOMPARE(f->my().hiddenCount(), 1);
        f->picker->filterBox()->edit()->setText("rs");
        f->picker->filterBox()->edit()->setText("");
        QCOMPARE(namesOf(f->my()), QStringList({"RSI", "MACD"}));
        QCOMPARE(marksOf(f->all()), QList<int>({1, 1}));
    }

    // The My list holds, writes and reads back one bound: entries past it
    // are refused as they are added (through the All list's menu too), so
    // nothing the user sees is lost at the next start.
    void indicatorMyListFiles()
    {
        std::vector<IndicatorProvider::Entry> entries;
        for (int i = 0; i < 150; ++i)
            entries.push_back({QString("I%1").arg(i), QString("I%1").arg(i), 1});
        // Gives the provider an entry with the very name that an element without "Name" is read
        // as. The last part of the test needs it.
        entries.push_back({"No name", "No name", 1});
        addIndicatorProvider("FXINDICATORS", "A", "x", entries);
        {
            std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
            // Tries to add more entries than the limit; those after it are refused without a word.
            // The list therefore ends at the limit and not at 120.
            for (int i = 0; i < 120; ++i)
                f->my().addInUserList(f->all().data()[i]->description, QPixmap());
            QCOMPARE(f->my().topLevelItemCount(), legacy::MyListLimit);
            // An entry it holds already is no new one.
            f->my().addInUserList(f->all().data()[5]->description, QPixmap());
            QCOMPARE(f->my().topLevelItemCount(), legacy::MyListLimit);
            menuOn(f->all(), 130);
            QCOMPARE(f->my().topLevelItemCount(), legacy::MyListLimit);
            // A refused entry must not get the gold star, or All would claim that it is in My.
            QCOMPARE(f->all().entry(130)->mark(), 0);
            // The argument chooses the direction: 0 writes the list to its file, 1 reads it back,
            // as done at the end of this test.
            f->my().SerializeMyList(0);
            QFile written(f->my().filePath());
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll().count("<Indicator"), legacy::MyListLimit);
        }
        // A new picker after the first one is gone stands for the next program start. Its My list
        // can only come from the file.
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(f->my().topLevelItemCount(), legacy::MyListLimit);
        QCOMPARE(f->my().entry(99)->text(), QStringLiteral("I99"));

        // An element without "Name" reads as "No name".
        QFile in(f->my().filePath());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        in.close();
        const int first = text.indexOf("Name=\"I0\"");
        QVERIFY(first > 0);
        // Takes the attribute out of the first element by hand and leaves the rest of the file as
        // it was, so only this one entry may change.
        text.remove(first, int(std::strlen("Name=\"I0\"")));
        QFile out(f->my().filePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        f->my().SerializeMyList(1);
        QCOMPARE(namesOf(f->my()).value(0), QStringLiteral("No name"));
    }

    // The file keeps the identity: an entry shown under another name comes
    // back after a restart.
    void indicatorMyListKeepsIdentity()
    {
        addIndicatorProvider("FXINDICATORS", "A", "x",
                             {{"Relative strength (14)", "RSI", 2}, {"MACD", "MACD", 2}});
        {
            std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
            menuOn(f->all(), 0);
            // The changed filter is what writes the file; adding through the menu alone would not
            // survive the end of this block.
            f->picker->filterBox()->edit()->setText("r");
        }
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(namesOf(f->my()), QStringList({"Relative strength (14)"}));
        QCOMPARE(legacy::boundedUtf16(f->my().entry(0)->description().name, 255), QStringLiteral("RSI"));
        QCOMPARE(marksOf(f->all()), QList<int>({1, 0}));
    }

    // Two My entries of one display name: deleting one removes its own data
    // element, so the marks and insertions of the other stay right.
    void indicatorMyListSameNames()
    {
        // Title and identity are equal and only the type differs. A deletion that goes by name
        // would be free to remove the wrong one.
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"Trend", "Trend", 1}, {"Trend", "Trend", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        menuOn(f->all(), 0);
        menuOn(f->all(), 1);
        QCOMPARE(f->my().topLevelItemCount(), 2);
        menuOn(f->my(), 1); // the type 2 entry
        QCOMPARE(f->my().data().count(), 1);
        QCOMPARE(f->my().data()[0]->description.kind, 1);
        QCOMPARE(f->my().entry(0)->description().kind, 1);
        QCOMPARE(marksOf(f->all()), QList<int>({1, 0}));
        m_handed.clear();
        // Inserting the entry that is left shows that row and data still belong together: the
        // chart must get type 1.
        f->my().entry(0)->setSelected(true);
        f->my().addIndicator();
        QCOMPARE(m_handed.size(), size_t(1));
        QCOMPARE(m_handed[0].items[0].kind, 1);
    }

    void indicatorMyListInSettingsFolder()
    {
        // Even with several users the file lies in the user settings folder. Only the template
        // folders follow this flag.
        m_host.multiUser = true;
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        QCOMPARE(f->my().filePath(), folder(FX_FOLDER_USER_SETTINGS) + "/myIndicators.cfg");
        menuOn(f->all(), 0);
        f->picker->filterBox()->edit()->setText("x");
        QVERIFY(QFile::exists(folder(FX_FOLDER_USER_SETTINGS) + "/myIndicators.cfg"));
    }

    // --- time-frame and view panels ---

    void panelCommands_data()
    {
        QTest::addColumn<bool>("view");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        // For the time-frame panel the value is the place of the period: 0 for one minute, 4 for
        // three hours, 7 for a year. The view panel sends the codes of the view-type box, such as
        // 5 for shadows.
        QTest::newRow("3 hours") << false << "3 hours" << 1 << 4;
        QTest::newRow("year") << false << "Year" << 1 << 7;
        QTest::newRow("1 minute") << false << "1 minute" << 1 << 0;
        QTest::newRow("shadows") << true << "Shadows" << 0 << 5;
        QTest::newRow("line") << true << "Line" << 0 << 3;
        QTest::newRow("points") << true << "Points" << 0 << 7;
    }

    void panelCommands()
    {
        QFETCH(bool, view);
        QFETCH(QString, tip);
        QFETCH(int, kind);
        QFETCH(int, value);
        CSplitFrame frame(nullptr, nullptr, nullptr);
        frame.createDefaultComponent();
        QMainWindow window;
        CTimeFramePanel periods(&window, "periods");
        CViewFramePanel views(&window, "views");
        periods.createTimeFrameButton();
        views.createViewButton();
        QToolBar* bar = view ? static_cast<QToolBar*>(&views) : &periods;
        QAbstractButton* button = buttonByTip(bar, tip);
        QVERIFY(button);
        button->click();
        // The first click has no focused frame and must send nothing. The second click on the same
        // button then sends exactly one command.
        QVERIFY(m_panelCommands.empty()); // no focused frame
        m_host.focus = &frame;
        button->click();
        QCOMPARE(m_panelCommands.size(), size_t(1));
        QCOMPARE(m_panelCommands[0].first, kind);
        QCOMPARE(m_panelCommands[0].second, value);
        QCOMPARE(m_panelTargets[0].handle, static_cast<void*>(&m_chart));
        QCOMPARE(m_panelTargets[0].object, frame.hosted().object);
    }

    void timeFramePanelWithoutButtons()
    {
        QMainWindow window;
        CTimeFramePanel periods(&window);
        QVERIFY(periods.findChildren<QToolButton*>().size() <= 1); // the tool bar's own extension button
        QVERIFY(!buttonByTip(&periods, QStringLiteral("Year")));
        // Constructing the panel does not fill it. The buttons appear only with this call.
        periods.createTimeFrameButton();
        QVERIFY(buttonByTip(&periods, QStringLiteral("Year")));
    }

    // Recently used first (last added on top), then the templates and the
    // indicator submenus by entry type.
    void viewPanelMenu()
    {
        // The types are chosen to reach several submenus. Type 9 has none of its own and lands
        // under the other indicators.
        IndicatorProvider* p = addIndicatorProvider(
            "FXINDICATORS", "A", "x", {{"A", "A", 1}, {"B", "B", 2}, {"C", "C", 1}, {"Odd", "Odd", 9}, {"V", "V", 4}});
        writeTemplate("gold.tpl");
        // The last one added comes first in the menu, so it reads Odd, C, B, A. "Gone" is left out
        // because the provider does not list it, while "Odd" is found although its type here is 0
        // and not 9.
        m_host.recent = {describe(p, "A", 1), describe(p, "B", 2), describe(p, "C", 1), describe(p, "Gone", 1),
                         describe(p, "Odd", 0)};
        QMainWindow window;
        CViewFramePanel views(&window);
        views.buildMenus();
        QCOMPARE(menuTexts(views.menu(CViewFramePanel::MenuMain)),
                 QStringList({"Odd", "C", "B", "A", "-", ">Templates", "-", ">Trend indicators", ">Oscillators",
                              ">Volatility indicators", ">Other indicators", ">Vorlang indicators"}));
        QCOMPARE(menuTexts(views.menu(CViewFramePanel::MenuOther)), QStringList({"Odd"}));
        QCOMPARE(menuTexts(views.menu(CViewFramePanel::MenuTrend)), QStringList({"A", "C"}));
        QCOMPARE(menuTexts(views.menu(CViewFramePanel::MenuScript)), QStringList({"V"}));
        QCOMPARE(menuTexts(views.menu(CViewFramePanel::MenuTemplates)), QStringList({"gold"}));

        // Entries insert into the focused frame's chart and become recently used.
        CSplitFrame frame(nullptr, nullptr, nullptr);
        frame.createDefaultComponent();
        // A pick in a submenu reaches the main menu's triggered signal, as Qt
        // passes it up the menus that opened it.
        QMenu* main = views.menu(CViewFramePanel::MenuMain);
        QAction* oscillator = views.menu(CViewFramePanel::MenuOscillators)->actions().value(0);
        // Without a focused frame the pick is ignored. After focus is set the same signal inserts
        // the entry.
        emit main->triggered(oscillator);
        QVERIFY(m_handed.empty());
        m_host.focus = &frame;
        emit main->triggered(oscillator);
        // Action 0 is Odd and action 1 is C, so the second description handed over must be C.
        main->actions().value(1)->trigger();
        QCOMPARE(m_handed.size(), size_t(2));
        QCOMPARE(m_handed[0].message, int(FX_WINDOWCOMPONENT_ADD_DPA));
        QCOMPARE(legacy::boundedUtf16(m_handed[0].items[0].title, 255), QStringLiteral("B"));
        QCOMPARE(legacy::boundedUtf16(m_handed[1].items[0].title, 255), QStringLiteral("C"));
        QCOMPARE(m_host.saved.size(), size_t(2));
    }

    void viewPanelTemplateFolders_data()
    {
        QTest::addColumn<bool>("multiUser");
        QTest::addColumn<QStringList>("templates");
        QTest::newRow("single user") << false << QStringList{"single"};
        QTest::newRow("multi-user") << true << QStringList{"shared", "mine"};
    }

    void viewPanelTemplateFolders()
    {
        QFETCH(bool, multiUser);
        QFETCH(QStringList, templates);
        m_host.multiUser = multiUser;
        writeTemplate("single.tpl");
        const QString shared = folder(FX_FOLDER_TEMPLATES);
        QVERIFY(QDir().mkpath(shared));
        // The temporary file object creates an empty file and closes it again at the end of the
        // statement.
        QFile(shared + "/shared.tpl").open(QIODevice::WriteOnly);
        const QString work = m_env->Path() + "/work";
        QVERIFY(QDir().mkpath(work + "/templates"));
        QFile(work + "/templates/mine.tpl").open(QIODevice::WriteOnly);
        IndicatorProvider* main = addIndicatorProvider("MAINWINDOW", "TOLMAR", "main", {});
        m_core->Answer(MWI_GET_WORK_FOLDER, [main, work](void* target, FX_WPARAM w, FX_LPARAM) {
            if (target != main)
                return 1;
            auto* record = reinterpret_cast<mwiGetWorkFolder*>(w);
            // Only the first path is filled in. The test expects the user's templates from the
            // templates folder below it.
            std::memcpy(record->paths[0], work.utf16(), size_t(work.size()) * 2);
            return 0;
        });
        QMainWindow window;
        CViewFramePanel views(&window);
        views.buildMenus();
        // With several users the shared folder comes first and the work folder second, and the
        // single user's template does not appear. A single user gets only that one.
        QCOMPARE(menuTexts(views.menu(CViewFramePanel::MenuTemplates)), templates);
        QCOMPARE(views.list(CViewFramePanel::MenuTemplates)[0].kind, int(IND_TYPE_TEMPLATE));
    }

    // What a user sees of the indicator picker: All with the gold mark on the
    // entry in My, My with its entries, each row white with its name.
    void indicatorPickerPicture()
    {
        addIndicatorProvider("FXINDICATORS", "A", "x", {{"RSI", "RSI", 2}, {"MACD", "MACD", 2}});
        std::unique_ptr<IndicatorFixture> f = makeIndicators("FXINDICATORS");
        menuOn(f->all(), 1);
        // Changing the filter and back fills the lists again. Before that a fresh entry in My
        // still has the grey star, and the picture expects gold.
        f->picker->filterBox()->edit()->setText("x");
        f->picker->filterBox()->edit()->setText("");
        f->picker->resize(240, 480);
        QVERIFY(QTest::qWaitForWindowExposed(&f->parent));
        const QString dir = QCoreApplication::applicationDirPath();
        const QImage star = QImage(":/star.png").convertToFormat(QImage::Format_ARGB32);
        const QImage grey = QImage(":/stargray.png").convertToFormat(QImage::Format_ARGB32);
        // The expected colours are taken from the middle of the star pictures, so new artwork does
        // not need new numbers here.
        const QColor gold = star.pixelColor(star.width() / 2, star.height() / 2);
        const QColor silver = grey.pixelColor(grey.width() / 2, grey.height() / 2);
        for (int page = 0; page < 2; ++page) {
            f->picker->pages()->setCurrentIndex(page);
            listIndicators& list = page == 0 ? f->all() : static_cast<listIndicators&>(f->my());
            // The page takes its place in the picker once the layout has run.
            QTRY_VERIFY(list.isVisible() && list.width() < f->picker->width());
            const QImage image = f->picker->grab().toImage();
            image.save(dir + (page == 0 ? "/legacypickers_indicators_all.png" : "/legacypickers_indicators_my.png"));
            for (int row = 0; row < list.topLevelItemCount(); ++row) {
                // A row spans the viewport's width.
                QRect r = list.visualItemRect(list.topLevelItem(row));
                r.setRight(list.viewport()->width() - 1);
                // The middle of the star lies half its width and 2 pixels in from the right edge
                // of the row, at the row's mid-height.
                const QPoint mark = list.viewport()->mapTo(f->picker.get(),
                                                           QPoint(r.right() - star.width() / 2 - 2, r.center().y()));
                QCOMPARE(QColor(image.pixel(mark)), list.entry(row)->mark() == 1 ? gold : silver);
                // Three pixels below the top of the row is above the text, so the background shows
                // there.
                const QPoint blank = list.viewport()->mapTo(f->picker.get(), QPoint(r.center().x(), r.top() + 3));
                QCOMPARE(QColor(image.pixel(blank)), QColor(Qt::white));
            }
        }
        QCOMPARE(marksOf(f->all()), QList<int>({0, 1}));
        QCOMPARE(marksOf(f->my()), QList<int>({1}));
    }

    void panelsPicture()
    {
        QMainWindow window;
        CTimeFramePanel periods(&window, "periods");
        CViewFramePanel views(&window, "views");
        periods.createTimeFrameButton();
        views.createViewButton();
        window.addToolBar(&periods);
        window.addToolBar(&views);
        window.resize(520, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        image.save(QCoreApplication::applicationDirPath() + "/legacypickers_panels.png");
        // Each button shows its picture: the add button's green cross at its centre.
        QAbstractButton* add = buttonByTip(&views, QStringLiteral("Add indicator"));
        QVERIFY(add && add->isVisible());
        QCOMPARE(periods.findChildren<QToolButton*>().size() >= 8, true);
        for (const char* tip : {"1 minute", "Year", "Line", "Points"}) {
            // The first character of the tip tells the panels apart: "1 minute" and "Year" are on
            // the time-frame panel, the rest on the view panel.
            QAbstractButton* button = buttonByTip(tip[0] == '1' || tip[0] == 'Y' ? static_cast<QWidget*>(&periods)
                                                                                 : static_cast<QWidget*>(&views),
                                                  QString::fromLatin1(tip));
            QVERIFY(button && button->isVisible());
            QVERIFY(!button->icon().isNull());
        }
    }

    void filterBoxTyping()
    {
        QWidget window;
        QLineEdit other(&window);
        // A child of the window that lives on the stack. Being declared later it is destroyed
        // first and takes itself out of the window before the window deletes its children.
        fastFindBox box(nullptr, &window, "filter");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&other);
        layout->addWidget(&box);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(box.title(), QStringLiteral("Filter"));
        QSignalSpy spy(&box, &fastFindBox::changedFilter);
        box.edit()->setFocus();
        QTest::keyClick(box.edit(), Qt::Key_E);
        other.setFocus();
        // The event goes straight to the edit, although the other field has the focus. The text
        // still becomes "eu", and the box takes the focus back.
        QTest::keyClick(box.edit(), Qt::Key_U);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("e"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("eu"));
        // Waits for the focus, since it may return only after the event loop has run.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box.edit()));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(TestLegacyPickers)
#include "tst_legacypickers.moc"
