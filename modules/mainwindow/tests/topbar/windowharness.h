// The main-window module in a real core of the test's process, with the stub
// dealing module: starts up to the shown main window, hands requests to the
// main-window interface and reads what the stub received.
#pragma once

#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QLibrary>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace harness {

template <class F> F fixture(const char* symbol)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_stubdealing")).resolve(symbol));
}

inline QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

inline QAction* entry(QMenu* menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (!action->data().isNull() && action->data().toInt() == id)
            return action;
    return nullptr;
}

// The messages the stub dealing module received, oldest first.
inline QVector<int> dealingCommands()
{
    auto count = fixture<int (*)()>("FixtureCommandCount");
    auto command = fixture<int (*)(int, int*, intptr_t*, intptr_t*, char*, int)>("FixtureCommand");
    QVector<int> result;
    for (int i = 0; i < count(); ++i) {
        int message = 0;
        intptr_t wparam = 0;
        intptr_t lparam = 0;
        char bytes[64];
        command(i, &message, &wparam, &lparam, bytes, sizeof(bytes));
        result << message;
    }
    return result;
}

inline int broadcastsSeen(int message)
{
    return fixture<int (*)(int)>("FixtureBroadcastCount")(message);
}

class Window
{
public:
    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    QPointer<QMainWindow> window;
    void* handle = nullptr;

    // Loads the modules into a fresh core and runs the start sequence; false
    // when anything on the way failed.
    bool start()
    {
        env.reset(new fxtest::TestEnvironment());
        if (!env->IsValid())
            return false;
        dialogs.reset(new fxtest::CScriptedDialogs());
        // As the program does: the core and every plug-in tell a file once
        // between them.
        fx::ShareBrokenFileNotices();
        core.reset(new CCore());
        core->SetPaths(env->Path() + "/root", env->Home());
        QDir().mkpath(env->Path() + "/root/share/apps/quarneforex/etc");
        if (core->LoadModule(FX_MAINWINDOW_MODULE, nullptr) != 0 ||
            core->LoadModule(fixturePath("fxfix_stubdealing"), nullptr) != 0)
            return false;
        QApplication::installTranslator(core->Translator());
        char name[] = "tradeterm";
        char* argv[] = {name, nullptr};
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->CreateInterfaces(1, argv);
        core->StartModules(1, argv);
        if (core->RunMainWindow(1, argv) != 0)
            return false;
        window = findMainWindow();
        handle = core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        fixture<void (*)()>("FixtureClearCommands")();
        return window && handle && QTest::qWaitForWindowExposed(window.data());
    }

    // Closes the window (answering Yes should it ask) and stops the core.
    void stop()
    {
        if (window) {
            dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
            window->close();
        }
        QTRY_VERIFY(window.isNull());
        if (core) {
            core->StopModules();
            QApplication::removeTranslator(core->Translator());
        }
        core.reset();
        dialogs.reset();
        env.reset();
    }

    int request(int message, const void* wparam, intptr_t lparam = 0)
    {
        return core->SendMessage(handle, message, reinterpret_cast<FX_WPARAM>(wparam), lparam);
    }
    int request(int message, intptr_t wparam = 0, intptr_t lparam = 0)
    {
        return core->SendMessage(handle, message, wparam, lparam);
    }
    QMenu* menu(const char* name) const { return window ? window->findChild<QMenu*>(name) : nullptr; }

    // The folder the core gives for a folder code.
    QString folder(int code)
    {
        coreFolderPath record;
        std::memset(&record, 0, sizeof(record));
        record.type = code;
        core->SendMessage(core.get(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0);
        int length = 0;
        while (length < 1024 && record.path[length])
            ++length;
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(record.path), length);
    }
};

} // namespace harness
