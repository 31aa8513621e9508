// The real main window with the dealing window, driven through the dealing
// plug-in's terminal build against the real game-mode dealer: the parts of
// the window, the dealer's quotes and the main popup menu, as the
// whole-terminal game-mode tests share them.
#pragma once

#include "core/testing/xercesscope.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/replaydealing/tests/module/fixtures/dealerquotes_protocol.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <memory>

namespace terminaltest {

inline QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

// The figure's text back to a number ("-5.00 $ ", " +10.00 $ ", "$ -3.00 ").
inline double figureOf(QString text)
{
    text.remove(QLatin1Char('$')).remove(QLatin1Char(',')).remove(QLatin1Char(' ')).remove(QLatin1Char('+'));
    return text.toDouble();
}

class GameDealerWindow
{
protected:
    fxtest::XercesScope xerces;
    // Installed before any plug-in runs: the dealer's "game off" box and the
    // log-out question are answered here.
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    Terminal terminal;
    QPointer<QWidget> window;
    void* widget = nullptr;
    void* quotes = nullptr;
    quint16 dealerPort = 0;
    quint16 dataPort = 0;

    template <typename T> T* part(int index)
    {
        TerminalCommand c = terminal.Ask(TC_WINDOW_PART, widget, index);
        return terminal.last == 0 ? static_cast<T*>(static_cast<QWidget*>(c.image)) : nullptr;
    }
    QWidget* form() { return part<QWidget>(0); }
    QWidget* loginPage() { return part<QWidget>(1); }
    QTreeWidget* tree() { return part<QTreeWidget>(6); }
    QString visible() { return QString::fromUtf8(terminal.Ask(TC_DIALOGS, widget).text); }
    QStringList band() { return QString::fromUtf8(terminal.Ask(TC_BAND, widget).text).split('|'); }
    void push(const char* name, float close)
    {
        terminal.core->SendMessage(quotes, DEALERQUOTES_PUSH, FX_WPARAM(name), FX_LPARAM(&close));
    }
    // Every instrument of the dealer, shifted by a share of its price.
    void pushAll(float shift)
    {
        const QList<QPair<const char*, float>> prices = {{"CHF", 0.9123f},   {"EUR", 1.3456f},    {"GBP", 1.5501f},
                                                         {"JPY", 81.237f},   {"EURJPY", 109.31f}, {"EURCHF", 1.2277f},
                                                         {"CAD", 1.0123f},   {"NZD", 0.7123f},    {"AUD", 0.9876f},
                                                         {"CHFJPY", 89.01f}, {"CADJPY", 80.2f}};
        for (const auto& p : prices)
            push(p.first, p.second * (1.0f + shift));
    }

    // The dealing plug-in's forms and pages run in their own nested loops,
    // as the program runs them; answers then come from inside those loops.
    int runPagesNested()
    {
        TerminalCommand nested;
        std::memset(&nested, 0, sizeof(nested));
        nested.kind = TC_NESTED;
        nested.number = 1;
        return terminal.Command(nested);
    }
    // Game mode through the core: true once the session has logged in by
    // itself as the game-mode account and the position form shows.
    bool enterGameMode()
    {
        int32_t status = 1;
        if (terminal.core->SendMessage(terminal.core.get(), CORE_INIT_GAME_MODE, FX_WPARAM(&status), 0) != 0 ||
            status != 0)
            return false;
        return QTest::qWaitFor([this] { return terminal.State(widget) == 2; }, 15000) &&
            QTest::qWaitFor([this] { return tree()->isVisible(); }, 5000);
    }

    // The main popup menu as the trader opens it: a right click on the
    // form's band.
    QMenu* openMainMenu()
    {
        QWidget* area = form();
        if (!area)
            return nullptr;
        QTest::mouseClick(area, Qt::RightButton, {}, QPoint(300, 30));
        QMenu* menu = nullptr;
        const bool open = QTest::qWaitFor(
            [&menu] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->objectName() == QLatin1String("MainPopupMenu") && menu->isVisible();
            },
            5000);
        return open ? menu : nullptr;
    }
    static QAction* actionOf(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Chooses an entry of the main popup menu with the mouse.
    bool chooseFromMainMenu(const QString& text)
    {
        QMenu* menu = openMainMenu();
        if (!menu)
            return false;
        QAction* action = actionOf(menu, text);
        if (!action || !action->isEnabled())
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
    }

#if defined(FX_DEALER_MODULE) && defined(FX_MAINWINDOW_MODULE)
    // The set-up of every test: the real main window and game-mode dealer on
    // free ports, the dealing plug-in's terminal build and its fixtures.
    void startTerminal()
    {
        QVERIFY(QFile::exists(QStringLiteral(FX_DEALER_MODULE)));
        QVERIFY(QFile::exists(QStringLiteral(FX_MAINWINDOW_MODULE)));
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        QVERIFY(terminal.Prepare());
        dealerPort = fxtest::unusedLoopbackPort();
        dataPort = fxtest::unusedLoopbackPort();
        QVERIFY(dealerPort && dataPort);
        QVERIFY(terminal.Write("gm.cfg",
                               QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[QFReal]\r\nPortDealer=%1"
                                       "\r\nPortData=%2\r\n")
                                   .arg(dealerPort)
                                   .arg(dataPort)
                                   .toLatin1()));
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray("\0\0\0\3", 4)));
        QVERIFY(terminal.Start({FX_MAINWINDOW_MODULE, "fxfix_gmserver", "fxfix_dealerquotes", FX_DEALER_MODULE,
                                "fxfix_windowtable", "fxfix_dealingterminal", "fxfix_dealingsubscriber"},
                               [](CCore& core) {
                                   QApplication::installTranslator(core.Translator());
                                   core.LoadCustomization(QStringLiteral("English"));
                               }));
        QVERIFY(terminal.RunMainWindow());
        window = findMainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        quotes = terminal.core->FirstInterface(iface::Candle, "", iface::CandleObject);
        QVERIFY(terminal.subscriber && quotes);
        terminal.Ask(TC_RECORD);
        QCOMPARE(terminal.last, 0);
        // The main window asked for its dealing window.
        TerminalCommand first = terminal.Ask(TC_FIRST_WIDGET);
        QCOMPARE(terminal.last, 0);
        widget = first.widget;
        QVERIFY(widget);
    }
    void stopTerminal()
    {
        if (window)
            window->close();
        QTRY_VERIFY(window.isNull());
        if (terminal.core)
            QApplication::removeTranslator(terminal.core->Translator());
        terminal.Stop();
        widget = quotes = nullptr;
        dialogs.reset();
    }
#endif
};

} // namespace terminaltest
