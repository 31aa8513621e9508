// What the whole-terminal dealing tests share: a real core on a temporary
// installation tree, the plug-ins loaded in the order given, the shared
// settings files, and short-hands for the fixtures' controls.
#pragma once

#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/tests/common/dealingfixture.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/terminal/terminalfixture.h"
#include "modules/dealing/tests/common/testframe.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace terminaltest {

// The password of a 141/164 body: the text between the first and the second blank.
inline QByteArray PasswordOf(const QByteArray& body)
{
    if (body.size() <= 2)
        return QByteArray();
    QByteArray plain(body.size() - 2 + 1, 0);
    Decrypt(body.constData() + 2, unsigned(body.size() - 2), plain.data());
    plain.truncate(body.size() - 2);
    return plain.split(' ').value(1);
}

// "[QFReal]" naming a scripted dealer's two ports.
inline QByteArray ServerSection(const dealingtest::CFakeDealer& dealer, bool withHost = true)
{
    QByteArray text = "\r\n[QFReal]\r\n";
    if (withHost)
        text += "IP=127.0.0.1\r\n";
    text += "PortDealer=" + QByteArray::number(dealer.Port(dealingtest::RoleDealer)) + "\r\n";
    text += "PortData=" + QByteArray::number(dealer.Port(dealingtest::RoleData)) + "\r\n";
    return text;
}

// The trader's own server: the login sequence for any login, and each
// statistics packet answered with its job.
inline void ServeAsRealServer(dealingtest::CFakeDealer& dealer)
{
    using dealingtest::CFakeDealer;
    dealer.SetReaction([](CFakeDealer& d, const dealingtest::Frame& frame) {
        if (frame.type == 141 || frame.type == 164) {
            QByteArray all;
            for (const QByteArray& bytes :
                 CFakeDealer::GameModeLoginSequence(frame.role, dealingtest::LoginOf(frame.body)))
                all += bytes;
            d.SendRaw(frame.role, all);
        } else if (frame.type == 184 && frame.body.size() >= 4) {
            d.Send(frame.role, 184, frame.body.left(4));
        }
    });
}

class Terminal
{
public:
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    void* dealing = nullptr;
    void* component = nullptr;
    void* subscriber = nullptr;
    // Goes before the core: the dealing widgets it holds run plug-in code.
    dealingtest::CTestFrame frame;

    // The folder the core calls its shared settings folder.
    QString Etc() const { return env->Path() + "/root/share/apps/quarneforex/etc"; }
    bool Write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = Etc() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // The temporary installation tree; the settings files go there before the start.
    bool Prepare()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        return env->IsValid() && QDir().mkpath(Etc());
    }
    // Loads the plug-ins (names, or paths ending in ".so") and starts them.
    // beforeStart runs once the plug-ins registered their interfaces.
    bool Start(const QStringList& plugins, const std::function<void(CCore&)>& beforeStart = {})
    {
        if (!env && !Prepare())
            return false;
        core = std::make_unique<CCore>();
        core->SetPaths(env->Path() + "/root", env->Home());
        for (const QString& plugin : plugins) {
            const QString path = plugin.endsWith(".so") ? plugin : fixturePath(plugin.toLatin1().constData());
            if (core->LoadModule(path, nullptr) != 0)
                return false;
        }
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        // As the program does: the core notes the main window's interface.
        core->CreateInterfaces(0, nullptr);
        if (beforeStart)
            beforeStart(*core);
        core->StartModules(0, nullptr);
        dealing = fx::FindInterface(&SendMessageCallback, core.get(), iface::Dealing, iface::OwnerTolmar,
                                    iface::DealingObject);
        component = fx::FindInterface(&SendMessageCallback, core.get(), iface::WindowComponent, iface::OwnerTolmar,
                                      iface::DealingComponent);
        subscriber = core->FirstInterface("DEALING_SUBSCRIBER", "", "DealingSubscriber");
        return dealing && component;
    }
    // Builds and shows the main window of a main-window plug-in among those
    // started, as the program does after the start.
    bool RunMainWindow() { return core && core->RunMainWindow(0, nullptr) == 0; }
    void Stop()
    {
        if (core) {
            if (dealing)
                SendMessageCallback(dealing, FIXTURE_RESET, 0, 0);
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        }
        core.reset();
        env.reset();
        dealing = component = subscriber = nullptr;
    }

    void* CreateWidget()
    {
        CREATEWINDOWCOMPONENT record = frame.Record();
        SendMessageCallback(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        return record.component;
    }

    int Command(TerminalCommand& c) { return SendMessageCallback(dealing, TERMINAL_FIXTURE_COMMAND, FX_WPARAM(&c), 0); }
    TerminalCommand Ask(int kind, void* widget = nullptr, int number = 0)
    {
        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = kind;
        c.widget = widget;
        c.number = number;
        last = Command(c);
        return c;
    }
    int Login(void* widget, const char* login, const char* password)
    {
        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = TC_LOGIN;
        c.widget = widget;
        std::strncpy(c.login, login, sizeof(c.login) - 1);
        std::strncpy(c.password, password, sizeof(c.password) - 1);
        return Command(c);
    }
    int State(void* widget) { return Ask(TC_SESSION, widget).number; }
    void* Session(void* widget) { return Ask(TC_SESSION, widget).session; }
    QString Modal(int index) { return QString::fromUtf8(Ask(TC_MODAL, nullptr, index).text); }
    int Modals() { return Ask(TC_MODAL, nullptr, -1).number; }

    // "DealingEvent" notices at the subscriber.
    int Events(int code) { return SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, code, 0); }
    DealingEventCopy EventAt(int index)
    {
        DealingEventCopy copy;
        std::memset(&copy, 0, sizeof(copy));
        copy.code = -1;
        SendMessageCallback(subscriber, DEALING_FIXTURE_EVENT, index, FX_LPARAM(&copy));
        return copy;
    }

    int last = 0;
};

// The logins (141 and 164) a scripted dealer received, in order.
inline QList<dealingtest::Frame> LoginsAt(const dealingtest::CFakeDealer& dealer)
{
    QList<dealingtest::Frame> out;
    for (const dealingtest::Frame& f : dealer.Frames())
        if (f.type == 141 || f.type == 164)
            out << f;
    return out;
}

} // namespace terminaltest
