// The dealing window's settings in a whole terminal: the real core, the
// dealing plug-in's terminal build, a main window standing for the property
// service, and the real game-mode dealer with its stub replay server and
// quote provider. The page is shown and applied through the core as the main
// window does it, the execution mode switches at the dealer, and the
// workspace node goes through the core's save and load requests.
#include "core/testing/xercesscope.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/dealing/tests/windowsettings/settingsfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QSplitter>
#include <QTcpServer>

using namespace dealingtest;
using namespace terminaltest;

namespace {
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

QString unitsText(const unsigned short* units, int capacity)
{
    int n = 0;
    while (n < capacity && units[n])
        ++n;
    return QString::fromUtf16(units, n);
}

QPair<int, int> findItem(const PROPERTY_PAGE& page, const QString& name)
{
    for (int g = 0; g < page.groupCount; ++g) {
        const LIST_PROPERTY& list = page.groups[g].properties;
        for (int i = 0; i < list.count; ++i)
            if (unitsText(list.items[i]->name, PROPERTY_NAME_UNITS) == name)
                return {g, i};
    }
    return {-1, -1};
}

// The execution-mode list of the deal-type item's editor, wherever the
// property service put it.
QComboBox* modeList()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("TypeDealEditor") && widget->isVisible())
            return widget->findChild<QComboBox*>();
    return nullptr;
}
} // namespace

class TestTerminalSettings : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    Terminal terminal;
    std::unique_ptr<CFakeDealer> real;
    void* mainWindow = nullptr;
    void* widget = nullptr;

    SettingsFixtureLog log()
    {
        SettingsFixtureLog out;
        SendMessageCallback(mainWindow, SETTINGS_FIXTURE_LOG, 0, FX_LPARAM(&out));
        return out;
    }
    QList<int> messages()
    {
        const SettingsFixtureLog l = log();
        QList<int> out;
        for (int i = 0; i < l.count; ++i)
            out << l.messages[i];
        return out;
    }
    PROPERTY_PAGE* shownPage()
    {
        void* page = nullptr;
        SendMessageCallback(mainWindow, SETTINGS_FIXTURE_PAGE, 0, FX_LPARAM(&page));
        return static_cast<PROPERTY_PAGE*>(page);
    }
    bool showPage() { return QMetaObject::invokeMethod(static_cast<QObject*>(widget), "ShowPropertyIds"); }
    // The main window's Apply: the service's copy of the page goes back to
    // the page's owner through the core.
    int apply(CPropertyHead& copy, int kind)
    {
        PROPERTY_CHANGE change;
        std::memset(&change, 0, sizeof(change));
        change.page = &copy.page();
        change.object = copy.page().owner.object;
        change.apply = kind;
        return SendMessageCallback(copy.page().owner.handle, PROPERTY_CHANGE_DATA, FX_WPARAM(&change), 0);
    }

private slots:
    void init()
    {
        if (!QFile::exists(QStringLiteral(FX_DEALER_MODULE)))
            QSKIP("The game-mode dealer plug-in is not built.");
        real = std::make_unique<CFakeDealer>();
        QVERIFY(real->Listen());
        ServeAsRealServer(*real);
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*real)));
        QVERIFY(terminal.Write(
            "gm.cfg",
            QString("\r\n[QFReal]\r\nPortDealer=%1\r\nPortData=%2\r\n").arg(freePort()).arg(freePort()).toLatin1()));
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray("\0\0\0\3", 4)));
        QVERIFY(terminal.Start({"fxfix_settingsmainwindow", "fxfix_gmserver", "fxfix_dealerquotes", FX_DEALER_MODULE,
                                "fxfix_dealingterminal", "fxfix_dealingsubscriber"}));
        mainWindow = terminal.core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        QVERIFY(mainWindow);
        terminal.Ask(TC_RECORD);
        widget = terminal.CreateWidget();
        QVERIFY(widget);
        // Game mode: the trader's own login first, then the dealer's account.
        QCOMPARE(terminal.Login(widget, "demo5", "secret"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        terminal.Ask(TC_INIT_GAME, widget);
        QCOMPARE(terminal.last, 1);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(terminal.Ask(TC_SESSION, widget).text), QStringLiteral("GameMode"),
                                  15000);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(terminal.Ask(TC_DIALOGS, widget).number >= 0, 5000);
        SendMessageCallback(mainWindow, SETTINGS_FIXTURE_CLEAR, 0, 0);
    }
    void cleanup()
    {
        terminal.Stop();
        real.reset();
        widget = mainWindow = nullptr;
    }

    // Shown through the core: asked first, then the tab and the page, or the
    // page again when it is already shown; the tab order last. Applied
    // through the core, the main window hears of the change.
    void thePageThroughTheCore()
    {
        QVERIFY(showPage());
        QCOMPARE(
            messages(),
            (QList<int>{PROPERTY_IS_SHOW, PROPERTY_SHOW_TASKBAR_TAB, PROPERTY_SHOW_PAGE, PROPERTY_SET_TAB_ORDERS}));
        PROPERTY_PAGE* page = shownPage();
        QVERIFY(page);
        QCOMPARE(unitsText(page->name, PROPERTY_NAME_UNITS), QStringLiteral("Trading Platform"));
        QCOMPARE(page->groupCount, 3);
        QCOMPARE(page->owner.object, widget);
        QVERIFY(modeList());

        SendMessageCallback(mainWindow, SETTINGS_FIXTURE_CLEAR, 0, 0);
        QVERIFY(showPage());
        QCOMPARE(messages(), (QList<int>{PROPERTY_IS_SHOW, PROPERTY_SHOW_PAGE_MODAL, PROPERTY_SET_TAB_ORDERS}));

        SendMessageCallback(mainWindow, SETTINGS_FIXTURE_CLEAR, 0, 0);
        CPropertyHead copy(*page);
        const QPair<int, int> balance = findItem(copy.page(), QStringLiteral("Show account balance"));
        QVERIFY(balance.first >= 0);
        copy.SetProperty(balance.first, balance.second, false);
        QCOMPARE(apply(copy, 1), 0);
        const SettingsFixtureLog l = log();
        QCOMPARE(l.statusCount, 1);
        QCOMPARE(QString::fromLatin1(l.status[0]), QStringLiteral("Apply property in Ids"));
        // The page now shows the value that was applied.
        QCOMPARE(CPropertyHead(*page).GetPropertyItem(balance.first, balance.second), QVariant(false));
    }

    // The other execution mode chosen on the page: the dealer switches the
    // session, and the dialog set follows it. An unchanged page asks for no
    // switch.
    void executionModeAtTheDealer()
    {
        QVERIFY(showPage());
        const int before = terminal.Ask(TC_DIALOGS, widget).number;
        QVERIFY(before == 0 || before == 1);
        CPropertyHead unchanged(*shownPage());
        QCOMPARE(apply(unchanged, 1), 0);
        QCoreApplication::processEvents();
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, before);

        QComboBox* list = modeList();
        QVERIFY(list);
        // List items: instant execution first, request quote second.
        const int other = before == 1 ? 1 : 0;
        list->setCurrentIndex(other);
        QVERIFY(QMetaObject::invokeMethod(list, "activated", Q_ARG(int, other)));
        CPropertyHead copy(*shownPage());
        QCOMPARE(apply(copy, 1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Ask(TC_DIALOGS, widget).number, 1 - before, 10000);
        QVERIFY(terminal.Modals() >= 1); // the switch's wait dialog
    }

    // The workspace node through the core's save and load requests: the
    // division comes back, and an empty node gives the default one.
    void theWorkspaceThroughTheCore()
    {
        auto* splitter = static_cast<QObject*>(widget)->findChild<QSplitter*>();
        if (!splitter)
            QSKIP("The dealing widget does not show its splitter yet.");
        splitter->setHandleWidth(10);
        const QString path = terminal.env->Path() + "/workspace.xml";
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(terminal.core.get(), CORE_OPEN_XML, FX_WPARAM(&file), 1);
        QVERIFY(file.document);
        auto frameNode = [&](const char* name) {
            coreSzCreateNode request;
            std::memset(&request, 0, sizeof(request));
            request.node.document = file.document;
            std::strncpy(request.name, name, sizeof(request.name) - 1);
            SendMessageCallback(terminal.core.get(), CORE_CREATE_NODE, FX_WPARAM(&request), 0);
            return coreSzNode{file.document, request.created};
        };
        coreSzNode saved = frameNode("FRAME1");
        coreSzNode empty = frameNode("FRAME2");
        QVERIFY(saved.node && empty.node);

        const int h = splitter->height();
        splitter->setSizes({h / 2, h - h / 2 - 10});
        const QList<int> sizes = splitter->sizes();
        QCOMPARE(SendMessageCallback(terminal.component, CORE_SAVE_REQUEST, FX_WPARAM(widget), FX_LPARAM(&saved)), 0);
        splitter->setSizes({h - 60, 50});
        QCOMPARE(SendMessageCallback(terminal.component, CORE_LOAD_REQUEST, FX_WPARAM(widget), FX_LPARAM(&saved)), 0);
        QCOMPARE(splitter->sizes(), sizes);

        QCOMPARE(SendMessageCallback(terminal.component, CORE_LOAD_REQUEST, FX_WPARAM(widget), FX_LPARAM(&empty)), 0);
        QCOMPARE(splitter->sizes(), (QList<int>{h - 110, 100}));
        SendMessageCallback(terminal.core.get(), CORE_CLOSE_XML, FX_WPARAM(file.document), 0);
    }
};

QTEST_MAIN(TestTerminalSettings)
#include "tst_terminalsettings.moc"
