// The mini-chart strip through the real core: the fixture build of the
// dealing plug-in makes the strip in a frame of the test, the fixture chart
// component records what each chart host asks of it and puts a green widget
// into the host, and the fixture quote provider answers the pair names and
// their descriptions.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/tests/common/testframe.h"
#include "modules/dealing/tests/minicharts/minichartfixture.h"

#include <QImage>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// Expected number of buttons. With the positions checked in buttons(), the last one starts at 10 +
// 79 * 10 = 800 and ends at 873, so all of them fit the 900-pixel strip.
constexpr int Buttons = 11;
// In button order: the index here is the index MSC_BUTTON takes. The chart instrument carries this
// bare name, while the caption is built from the quote provider's pair.
const char* const TableNames[Buttons] = {"EUR", "GBP",    "JPY",    "CHF",    "AUD",   "NZD",
                                         "CAD", "CADJPY", "CHFJPY", "EURCHF", "EURJPY"};
// Colour looked for in grabbed pictures to tell a painted fixture chart from an empty host.
const QColor ChartGreen(0, 160, 0);
const QColor StripLine(135, 146, 155);

// One MSC_BUTTON answer in Qt types. The defaults stay when the index is refused, so up is then
// -1, which counts neither as down (0) nor as up.
struct Button
{
    QWidget* widget = nullptr;
    QWidget* chart = nullptr;
    QWidget* main = nullptr;
    int up = -1;
    QString caption;
    QString tip;
};

// Which fixtures start() loads beside fxfix_ministrip, which every choice includes because it
// makes the strip and answers the commands.
enum Peers { WithChartAndQuotes, WithoutChart, WithoutQuotes };
} // namespace

class TestMiniCharts : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    // The three interfaces are looked up in the running core and not owned here. chart or quotes
    // stays null when its fixture was not loaded, and the helpers test for that.
    void* dealing = nullptr;
    void* chart = nullptr;
    void* quotes = nullptr;
    std::unique_ptr<QWidget> frame;
    // Non-null means a strip that cleanup() still has to destroy. A test that ends the strip
    // itself must set this to null, or it would be destroyed twice.
    void* strip = nullptr;

    // Builds the whole scene: environment, core, modules, interfaces, then a shown 900 x 250
    // strip. The peers must be reset and set up before MSC_MAKE, because making the strip already
    // asks for the names and creates the charts.
    void start(Peers peers, int quoteMode = MQM_PAIRS)
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<CCore>();
        if (peers == WithChartAndQuotes)
            QVERIFY(startFixtures(*core, {"fxfix_ministrip", "fxfix_minichart", "fxfix_miniquotes"}));
        else if (peers == WithoutChart)
            QVERIFY(startFixtures(*core, {"fxfix_ministrip", "fxfix_miniquotes"}));
        else
            QVERIFY(startFixtures(*core, {"fxfix_ministrip", "fxfix_minichart"}));
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        dealing = fx::FindInterface(&SendMessageCallback, core.get(), iface::Dealing, iface::OwnerTolmar,
                                    iface::DealingObject);
        chart = fx::FindInterface(&SendMessageCallback, core.get(), iface::WindowComponent, iface::OwnerTolmar,
                                  iface::ChartComponent);
        quotes =
            fx::FindInterface(&SendMessageCallback, core.get(), iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(dealing);
        // The fixtures' libraries stay loaded from one test to the next.
        if (chart)
            SendMessageCallback(chart, FIXTURE_RESET, 0, 0);
        if (quotes)
            SendMessageCallback(quotes, FIXTURE_RESET, 0, 0);
        // Presence must match the choice in both directions, so a chart or quote module that turns
        // up uninvited fails the test as well.
        QCOMPARE(chart != nullptr, peers != WithoutChart);
        QCOMPARE(quotes != nullptr, peers != WithoutQuotes);
        if (quotes)
            SendMessageCallback(quotes, MINIQUOTES_SET_MODE, quoteMode, 0);
        frame = std::make_unique<QWidget>();
        frame->resize(900, 250);
        MiniStripCommand c = command(MSC_MAKE, frame.get());
        QCOMPARE(last, 0);
        strip = c.strip;
        QVERIFY(strip);
        // Fixes the size the expected rectangles rest on: the buttons end at y = 6 + 25 = 31,
        // which leaves 250 - 31 = 219 rows for the chart.
        stripWidget()->setGeometry(0, 0, 900, 250);
        frame->show();
    }

    // Answer of the latest command(): 0 when it was carried out, -1 when refused. Each further
    // command overwrites it, including those sent by button(), shown() and buttonCount(), so read
    // it straight after the call.
    int last = 0;
    // Sends one command to the strip fixture and returns the record with its answers filled in.
    // The current strip goes along with each command; for MSC_MAKE and MSC_FIND the caller takes
    // the new one from the returned record.
    MiniStripCommand command(int kind, void* widget = nullptr, int number = 0, const QString& text = QString())
    {
        MiniStripCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = kind;
        c.widget = widget;
        c.strip = strip;
        c.number = number;
        // At most 1023 bytes are copied into the zeroed 1024-byte field, so the text always keeps
        // its terminating zero.
        const QByteArray bytes = text.toUtf8().left(int(sizeof(c.text)) - 1);
        std::memcpy(c.text, bytes.constData(), size_t(bytes.size()));
        last = SendMessageCallback(dealing, MINISTRIP_COMMAND, FX_WPARAM(&c), 0);
        return c;
    }
    QWidget* stripWidget() const { return static_cast<QWidget*>(strip); }
    Button button(int index)
    {
        const MiniStripCommand c = command(MSC_BUTTON, nullptr, index);
        Button b;
        // A refused index gives the default Button with null widgets, so callers that dereference
        // them must stay below buttonCount().
        if (last != 0)
            return b;
        b.widget = static_cast<QWidget*>(c.widget);
        b.chart = static_cast<QWidget*>(c.chart);
        b.main = static_cast<QWidget*>(c.main);
        b.up = c.up;
        b.caption = QString::fromUtf8(c.text);
        b.tip = QString::fromUtf8(c.tip);
        return b;
    }
    // The count comes back with the answer for button 0, so this relies on the strip having at
    // least one button.
    int buttonCount() { return command(MSC_BUTTON, nullptr, 0).count; }
    QWidget* shown() { return static_cast<QWidget*>(command(MSC_SHOWN).chart); }
    // The index of the one button that is down, -1 when none or several are.
    int downButton()
    {
        int down = -1;
        for (int i = 0; i < buttonCount(); ++i)
            if (button(i).up == 0) {
                // A second down button ends the search with -2. No test expects that index, so the
                // comparison in verifyOneChartShown() fails on it.
                if (down != -1)
                    return -2;
                down = i;
            }
        return down;
    }
    // Takes a fresh copy of the chart fixture's record, oldest call first, and an empty list when
    // no chart module is loaded. Tests note its size before an action and look at mid(size)
    // afterwards to see just what the action caused.
    QList<MiniChartCall> calls()
    {
        QList<MiniChartCall> out;
        if (!chart)
            return out;
        // Index -1 asks for the count; the indexes from 0 up to it then fetch one call each.
        const int count = SendMessageCallback(chart, MINICHART_CALL, -1, 0);
        for (int i = 0; i < count; ++i) {
            MiniChartCall call;
            std::memset(&call, 0, sizeof(call));
            SendMessageCallback(chart, MINICHART_CALL, i, FX_LPARAM(&call));
            out << call;
        }
        return out;
    }
    // Exactly one chart host visible, the shown one, filling the area under the buttons.
    void verifyOneChartShown(int index, const QRect& area)
    {
        QCOMPARE(downButton(), index);
        int visible = 0;
        // isVisibleTo() asks whether the host would show if the strip did, so the result does not
        // depend on the test window really being on screen.
        for (int i = 0; i < buttonCount(); ++i)
            if (button(i).chart->isVisibleTo(stripWidget()))
                ++visible;
        QCOMPARE(visible, 1);
        // With exactly one visible host counted above, these two checks together prove that the
        // visible one belongs to the button at index.
        QCOMPARE(shown(), button(index).chart);
        QVERIFY(shown()->isVisibleTo(stripWidget()));
        QCOMPARE(shown()->geometry(), area);
    }

private slots:
    // Runs after every test and data row, failed ones included, so it copes with a scene that
    // start() built only in part. The order matters: the strip goes while the dealing module can
    // still answer and before its frame, and the modules are stopped before the core is released.
    void cleanup()
    {
        if (strip && dealing)
            command(MSC_DESTROY);
        strip = nullptr;
        frame.reset();
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        core.reset();
        env.reset();
        dealing = chart = quotes = nullptr;
    }

    void buttons_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");
        // The first seven table names are single currencies set against USD on either side, as in
        // EUR/USD but USD/JPY. The last four already hold both halves, so CADJPY becomes CAD/JPY.
        const char* const captions[Buttons] = {"EUR/USD", "GBP/USD", "USD/JPY", "USD/CHF", "AUD/USD", "NZD/USD",
                                               "USD/CAD", "CAD/JPY", "CHF/JPY", "EUR/CHF", "EUR/JPY"};
        const char* const tips[Buttons] = {"Euro/US Dollar",
                                           "Pound Sterling/US Dollar",
                                           "US Dollar/Japanese Yen",
                                           "US Dollar/Swiss Franc",
                                           "Australian Dollar/US Dollar",
                                           "New Zealand Dollar/US Dollar",
                                           "US Dollar/Canadian Dollar",
                                           "Canadian Dollar/Japanese Yen",
                                           "Swiss Franc/Japanese Yen",
                                           "Euro/Swiss Franc",
                                           "Euro/Japanese Yen"};
        for (int i = 0; i < Buttons; ++i)
            QTest::newRow(TableNames[i]) << i << QString::fromLatin1(captions[i]) << QString::fromLatin1(tips[i]);
    }
    // Each button in its place with the quote module's names, and its chart
    // made, fitted and given the instrument, in that order.
    void buttons()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        start(WithChartAndQuotes);
        QCOMPARE(buttonCount(), Buttons);
        const Button b = button(index);
        // The buttons are 73 wide with a gap of 6, hence the step of 79: index 0 starts at x = 10,
        // index 1 at 89, index 10 at 800.
        QCOMPARE(b.widget->geometry(), QRect(10 + 79 * index, 6, 73, 25));
        QCOMPARE(b.caption, caption);
        QCOMPARE(b.tip, tip);
        QCOMPARE(b.widget->toolTip(), tip);

        // Picks this button's calls out of the record of all eleven charts. The create call is
        // recognised by its parent window, the button's main widget; it yields the component by
        // which the later calls are matched.
        QList<MiniChartCall> mine;
        void* component = nullptr;
        for (const MiniChartCall& call : calls()) {
            if (call.message == FX_WINDOWCOMPONENT_CREATE && call.parentWindow == intptr_t(b.main))
                component = call.component;
            // The component is null until the create call is found, and the test for null keeps
            // earlier calls with a null component out of the list.
            if ((call.message == FX_WINDOWCOMPONENT_CREATE && call.parentWindow == intptr_t(b.main)) ||
                (component && call.component == component))
                mine << call;
        }
        QVERIFY(component);
        // At least three and not exactly three: further resizes may follow, but create, resize and
        // add must come first and in this order.
        QVERIFY(mine.size() >= 3);
        QCOMPARE(mine[0].message, int(FX_WINDOWCOMPONENT_CREATE));
        QCOMPARE(mine[0].flag, 0);
        QCOMPARE(mine[0].clientWindow, intptr_t(0));
        QCOMPARE(mine[1].message, int(FX_WINDOWCOMPONENT_RESIZE));
        QCOMPARE(mine[2].message, int(FX_WINDOWCOMPONENT_ADD_QNPA));
        // Over the chart's life so far the instrument is added once and the chart is never
        // dropped.
        int adds = 0;
        for (const MiniChartCall& call : mine) {
            QVERIFY(call.message != FX_WINDOWCOMPONENT_DELETE);
            if (call.message == FX_WINDOWCOMPONENT_ADD_QNPA)
                ++adds;
        }
        QCOMPARE(adds, 1);
        // Copied field by field: the entry is a packed record.
        const INDICATOR_DESCRIPTION& entry = mine[2].entry;
        void* const provider = entry.provider;
        const char letter = entry.period.letter;
        const int count = entry.period.count, second = entry.period.second, kind = entry.kind, word = entry.word;
        QCOMPARE(mine[2].count, 1);
        QCOMPARE(provider, quotes);
        char16_t name[255];
        // Copies 255 UTF-16 units, 510 bytes, out of the packed record into an aligned array that
        // fromUtf16() can read up to the terminating zero.
        std::memcpy(name, entry.name, sizeof(name));
        QCOMPARE(QString::fromUtf16(name), QString::fromLatin1(TableNames[index]));
        QCOMPARE(QByteArray(entry.quoteType), QByteArray("Middle"));
        QCOMPARE(letter, 'I');
        QCOMPARE(count, 0);
        QCOMPARE(second, 0);
        QCOMPARE(kind, 0);
        QCOMPARE(word, 0);
        // The title is compared over its full size, so a stray byte behind a leading zero would be
        // noticed too.
        const QByteArray title(reinterpret_cast<const char*>(entry.title), sizeof(entry.title));
        QCOMPARE(title, QByteArray(int(sizeof(entry.title)), '\0'));
        QCOMPARE(SendMessageCallback(chart, MINICHART_ALIVE, FX_WPARAM(component), 0), 1);
    }

    // After construction EUR is down and its chart fills the area under the
    // buttons; the picture shows the row, the line under it and the chart.
    void firstButtonDownAndGrabbed()
    {
        start(WithChartAndQuotes);
        verifyOneChartShown(0, QRect(0, 31, 900, 219));
        const Button eur = button(0);
        // Direct children only, so that widgets nested inside the chart do not count. One child
        // means the chart was made once in this host.
        const QList<QWidget*> inHost = eur.main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(inHost.size(), 1);
        QCOMPARE(inHost.first()->objectName(), QStringLiteral("fixture chart"));
        QCOMPARE(inHost.first()->geometry(), QRect(0, 0, 900, 219));

        const QImage picture = stripWidget()->grab().toImage();
        QCOMPARE(picture.size(), QSize(900, 250));
        // x = 5 lies left of the first button, which starts at 10, and y = 30 is the last row
        // above the chart, so only the line can be there.
        QCOMPARE(picture.pixelColor(5, 30), StripLine);
        QCOMPARE(picture.pixelColor(450, 140), ChartGreen);
        // Row 249 is the strip's last, which shows that the chart reaches the bottom edge.
        QCOMPARE(picture.pixelColor(450, 249), ChartGreen);
        // The down button wears the pressed picture; pressing another moves it there.
        const auto edge = [](const QImage& image, const QWidget* b) { return image.pixelColor(b->x() + 1, 12); };
        const QColor pressed = edge(picture, button(0).widget);
        QVERIFY(edge(picture, button(1).widget) != pressed);
        command(MSC_PUSH_NAME, nullptr, 0, QStringLiteral("GBP/USD"));
        const QImage after = stripWidget()->grab().toImage();
        QCOMPARE(edge(after, button(1).widget), pressed);
        QVERIFY(edge(after, button(0).widget) != pressed);
        QCOMPARE(after.pixelColor(450, 140), ChartGreen);
    }

    void pressing_data()
    {
        // "click" rows use index and mouse, "name" rows use name, and the other columns are
        // fillers. down is the button expected to be down afterwards; 0 means EUR stayed down,
        // because the press was ignored or hit EUR itself.
        QTest::addColumn<QString>("action"); // "click", "name"
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("mouse");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("down");
        QTest::newRow("left button") << "click" << 1 << int(Qt::LeftButton) << QString() << 1;
        QTest::newRow("right button") << "click" << 2 << int(Qt::RightButton) << QString() << 2;
        QTest::newRow("middle button") << "click" << 3 << int(Qt::MiddleButton) << QString() << 0;
        QTest::newRow("the down button again") << "click" << 0 << int(Qt::LeftButton) << QString() << 0;
        QTest::newRow("last button") << "click" << 10 << int(Qt::LeftButton) << QString() << 10;
        QTest::newRow("name") << "name" << 0 << 0 << "GBP/USD" << 1;
        QTest::newRow("name of a cross") << "name" << 0 << 0 << "CHF/JPY" << 8;
        QTest::newRow("name differing in case") << "name" << 0 << 0 << "gbp/usd" << 0;
        // A name is matched against the whole caption, case included: GBP finds nothing while the
        // caption is GBP/USD.
        QTest::newRow("table name, not the caption") << "name" << 0 << 0 << "GBP" << 0;
        QTest::newRow("unknown name") << "name" << 0 << 0 << "XAU/USD" << 0;
        QTest::newRow("empty name") << "name" << 0 << 0 << QString() << 0;
    }
    void pressing()
    {
        QFETCH(QString, action);
        QFETCH(int, index);
        QFETCH(int, mouse);
        QFETCH(QString, name);
        QFETCH(int, down);
        start(WithChartAndQuotes);
        // A chart that goes away and comes back must not be made again.
        const int before = calls().size();
        if (action == "click")
            QTest::mouseClick(button(index).widget, Qt::MouseButton(mouse));
        else
            command(MSC_PUSH_NAME, nullptr, 0, name);
        verifyOneChartShown(down, QRect(0, 31, 900, 219));
        // Switching may only resize. A create, an add or a delete after the press would mean that
        // a chart was rebuilt instead of shown again.
        for (const MiniChartCall& call : calls().mid(before))
            QCOMPARE(call.message, int(FX_WINDOWCOMPONENT_RESIZE));
        // The chart shown before is only hidden.
        if (down != 0)
            QVERIFY(!button(0).chart->isVisibleTo(stripWidget()));
    }

    // A strip lower than 100 pixels keeps its chart at the last size.
    void lowStripKeepsTheChart_data()
    {
        // The limit is tested from both sides: 99 keeps the old 900 x 219 chart, while 100 fits it
        // to 700 x 69.
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("99: kept") << 99 << false;
        QTest::newRow("40: kept") << 40 << false;
        QTest::newRow("100: fitted") << 100 << true;
        QTest::newRow("400: fitted") << 400 << true;
    }
    void lowStripKeepsTheChart()
    {
        QFETCH(int, height);
        QFETCH(bool, fitted);
        start(WithChartAndQuotes);
        stripWidget()->resize(700, height);
        // A kept chart keeps its width too: it stays 900 wide although the strip is now 700.
        QCOMPARE(shown()->geometry(), fitted ? QRect(0, 31, 700, height - 31) : QRect(0, 31, 900, 219));
        // Pressing fits the new chart to the strip whatever its height.
        command(MSC_PUSH_NAME, nullptr, 0, QStringLiteral("GBP/USD"));
        QCOMPARE(shown(), button(1).chart);
        // The height limit applies to resizing and not to pressing: at strip height 40 the new
        // chart is 9 high, at 99 it is 68.
        QCOMPARE(shown()->geometry(), QRect(0, 31, 700, qMax(0, height - 31)));
    }

    // The shown chart is only replaced by a widget, never cleared.
    void resizeWidgetIgnoresNull()
    {
        start(WithChartAndQuotes);
        QWidget* eur = button(0).chart;
        QCOMPARE(shown(), eur);
        command(MSC_SET_RESIZE, nullptr);
        QCOMPARE(shown(), eur);
        QWidget* gbp = button(1).chart;
        command(MSC_SET_RESIZE, gbp);
        QCOMPARE(shown(), gbp);
        // Null is sent again once GBP is shown, to tell keeping the current chart from falling
        // back to the first one.
        command(MSC_SET_RESIZE, nullptr);
        QCOMPARE(shown(), gbp);
    }

    // The strip's end tells the chart module to drop each of its charts.
    void closingDeletesEveryChart()
    {
        start(WithChartAndQuotes);
        QList<void*> made;
        for (const MiniChartCall& call : calls())
            if (call.message == FX_WINDOWCOMPONENT_CREATE)
                made << call.component;
        QCOMPARE(made.size(), Buttons);
        // The creates and resizes up to here are left out, so the loop below sees only what
        // destroying the strip causes.
        const int before = calls().size();
        command(MSC_DESTROY);
        strip = nullptr;
        QList<void*> deleted;
        for (const MiniChartCall& call : calls().mid(before)) {
            QCOMPARE(call.message, int(FX_WINDOWCOMPONENT_DELETE));
            deleted << call.component;
        }
        // Lists are compared element by element, so the charts must be dropped once each and in
        // the order they were made.
        QCOMPARE(deleted, made);
        for (void* component : made)
            QCOMPARE(SendMessageCallback(chart, MINICHART_ALIVE, FX_WPARAM(component), 0), 0);
    }

    // The dealing window's strip makes its eleven charts, and closing the
    // window drops each of them.
    void dealingWindowClosing()
    {
        start(WithChartAndQuotes);
        // The strip from start() is destroyed and the record cleared first, so that the calls
        // counted below come from the dealing window's own strip.
        command(MSC_DESTROY);
        strip = nullptr;
        SendMessageCallback(chart, FIXTURE_RESET, 0, 0);
        void* component = fx::FindInterface(&SendMessageCallback, core.get(), iface::WindowComponent,
                                            iface::OwnerTolmar, iface::DealingComponent);
        QVERIFY(component);
        // A local of the test, so it is gone before cleanup() stops the modules and releases the
        // core.
        dealingtest::CTestFrame host(1000, 600);
        CREATEWINDOWCOMPONENT record = host.Record();
        QCOMPARE(SendMessageCallback(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0), 0);
        QVERIFY(record.component);
        MiniStripCommand found = command(MSC_FIND, record.component);
        QCOMPARE(last, 0);
        // Points the helpers at the window's strip, so that buttonCount() and downButton() ask
        // that one. The window owns it, which is why strip is set to null once the window is
        // deleted.
        strip = found.strip;
        QCOMPARE(buttonCount(), Buttons);
        QCOMPARE(downButton(), 0);
        QList<void*> made;
        for (const MiniChartCall& call : calls())
            if (call.message == FX_WINDOWCOMPONENT_CREATE) {
                QCOMPARE(call.flag, 0);
                made << call.component;
            }
        QCOMPARE(made.size(), Buttons);
        const int before = calls().size();
        QCOMPARE(SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(record.component), 0), 0);
        strip = nullptr;
        QList<void*> deleted;
        // Unlike closingDeletesEveryChart(), this passes over other messages during closing and
        // compares just the deletes.
        for (const MiniChartCall& call : calls().mid(before))
            if (call.message == FX_WINDOWCOMPONENT_DELETE)
                deleted << call.component;
        QCOMPARE(deleted, made);
    }

    // Without a chart module the buttons still switch over empty hosts.
    void withoutChartModule()
    {
        start(WithoutChart);
        QCOMPARE(buttonCount(), Buttons);
        QCOMPARE(button(1).caption, QStringLiteral("GBP/USD"));
        verifyOneChartShown(0, QRect(0, 31, 900, 219));
        QTest::mouseClick(button(1).widget, Qt::LeftButton);
        verifyOneChartShown(1, QRect(0, 31, 900, 219));
        command(MSC_PUSH_NAME, nullptr, 0, QStringLiteral("EUR/JPY"));
        verifyOneChartShown(10, QRect(0, 31, 900, 219));
        // The search goes through all levels, so not even a nested widget may have been put into a
        // host.
        for (int i = 0; i < Buttons; ++i)
            QVERIFY(button(i).main->findChildren<QWidget*>().isEmpty());
        const QImage picture = stripWidget()->grab().toImage();
        QVERIFY(picture.pixelColor(450, 140) != ChartGreen);
    }

    void pairNames_data()
    {
        QTest::addColumn<int>("peers");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("eurCaption");
        QTest::addColumn<QString>("eurTip");
        QTest::addColumn<int>("descriptions");
        // Without a pair the table name serves as caption and tip alike, and no description is
        // asked for, hence the 0.
        QTest::newRow("no quote module") << int(WithoutQuotes) << 0 << "EUR"
                                         << "EUR" << 0;
        QTest::newRow("no pair known") << int(WithChartAndQuotes) << int(MQM_NO_PAIRS) << "EUR"
                                       << "EUR" << 0;
        // Each part is read to its field's end and no further.
        QTest::newRow("parts without an end") << int(WithChartAndQuotes) << int(MQM_UNENDED)
                                              << QString(255, 'E') + "/" + QString(255, 'U') << "/" << 2 * Buttons;
    }
    // Without the pair names the buttons carry the bare table names.
    void pairNames()
    {
        QFETCH(int, peers);
        QFETCH(int, mode);
        QFETCH(QString, eurCaption);
        QFETCH(QString, eurTip);
        QFETCH(int, descriptions);
        start(Peers(peers), mode);
        // The sizes are compared first, so that a wrong length in the 511-character caption is
        // reported as a number.
        QCOMPARE(button(0).caption.size(), eurCaption.size());
        QCOMPARE(button(0).caption, eurCaption);
        QCOMPARE(button(0).tip, eurTip);
        if (mode == MQM_NO_PAIRS || peers == WithoutQuotes)
            for (int i = 0; i < Buttons; ++i)
                QCOMPARE(button(i).caption, QString::fromLatin1(TableNames[i]));
        if (quotes)
            QCOMPARE(SendMessageCallback(quotes, MINIQUOTES_CALLS, FXTR_FIND_DESC_SYMBOL, 0), descriptions);
        // The chart still gets its instrument, from no provider when none is loaded.
        for (const MiniChartCall& call : calls())
            if (call.message == FX_WINDOWCOMPONENT_ADD_QNPA) {
                void* const provider = call.entry.provider;
                // Without a quote module quotes is null, and the same comparison then requires a
                // null provider.
                QCOMPARE(provider, quotes);
            }
        // The names change nothing of the switching.
        command(MSC_PUSH_NAME, nullptr, 0, button(3).caption);
        verifyOneChartShown(3, QRect(0, 31, 900, 219));
    }
};

QTEST_MAIN(TestMiniCharts)
#include "tst_minicharts.moc"
