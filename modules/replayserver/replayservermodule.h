// The replay server plug-in: in game mode it reads the recorded data file,
// replays it once a second and serves it on a local quote server and a local
// news server.
#pragma once

#include "modkit/module/module.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/transportconfig.h"
#include "modules/replayserver/emitter.h"
#include "modules/replayserver/gamemodefile.h"
#include "modules/replayserver/mainwidget.h"
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/newsserver.h"
#include "modules/replayserver/rtcore.h"
#include "modules/replayserver/rtserver.h"
#include "modules/replayserver/serverhost.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

namespace gms {

// What the module asks the user; tests put a scripted one in its place.
class UserPrompt
{
public:
    virtual ~UserPrompt() = default;
    // The end-of-data question: true for "Restart".
    virtual bool askRestart(QWidget* parent, const QString& title, const QString& text, const QString& restart,
                            const QString& logOff) = 0;
    virtual void showError(QWidget* parent, const QString& title, const QString& text, const QString& ok) = 0;
};

// The instruments of a loaded data file, kept to create them again when the
// replay starts anew.
struct CreateRt
{
    QString name;
    QString firstWord;
    QString secondWord;
    int32_t integer;
    QString fields;
    FieldValues values;
};

class CReplayServerModule : public CModule, public ServerHost
{
public:
    // Events of the module's receiver on the GUI thread (the replay's own are in emitter.h).
    enum : int { kPortErrorEvent = 1001, kRestartEvent = 64570, kDataErrorEvent = 64571 };
    static constexpr unsigned kDefaultNewsPort = 2001;
    static constexpr unsigned kDefaultQuotePort = 2002;

    CReplayServerModule();
    ~CReplayServerModule() override;

    void ErrorStartServer(unsigned port) override;
    void startIsNotRun() override;
    bool serversRunning() const override { return m_serversRunning.load(); }

    // GUI thread.
    void startServers(const TransportConfig& config);
    void stopServers();
    int TestGmFile(gmTestFile* record);
    bool IsExistGmFile();
    int coreReceiveEvent(FXEvent* event);

    static void setPrompt(UserPrompt* prompt);
    // The message boxes the user sees when no other prompt is set.
    static UserPrompt& boxPrompt();

    RtCore& rtCore() { return m_rtCore; }
    NewsCore& newsCore() { return m_newsCore; }
    RtServer& rtServer() { return *m_rtServer; }
    NewsServer& newsServer() { return *m_newsServer; }
    Emitter& emitter() { return m_emitter; }
    fx_common::WorkingThread& workingThread() { return m_thread; }
    bool replayRunning() const { return m_replayRunning.load(); }
    QObject* eventer() { return &m_eventer; }
    CMainWidget* widget() const { return m_widget.data(); }
    static const char* componentName() { return "GM Server"; }

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    class Eventer : public QObject
    {
    public:
        explicit Eventer(CReplayServerModule& module) : m_module(module) {}

    protected:
        void customEvent(QEvent* event) override;

    private:
        CReplayServerModule& m_module;
    };

    class PortErrorEvent : public QEvent
    {
    public:
        explicit PortErrorEvent(unsigned port) : QEvent(QEvent::Type(kPortErrorEvent)), port(port) {}
        unsigned port;
    };

    void handleEvent(QEvent* event);
    void createData(const FileProcess::HeaderList& heads, const std::vector<FileProcess::TimeObject>& steps);
    void createRtData();
    void restartReplay();
    void switchToGameOff();
    QWidget* mainWindow();
    UserPrompt& prompt();
    int createComponent(FX_WPARAM record);
    // The component's name and icon for the main window's frame.
    static QByteArray iconPng();

    void* m_mainWindow = nullptr;
    std::vector<CreateRt> m_kept;
    fx_common::WorkingThread m_thread;
    RtCore m_rtCore;
    NewsCore m_newsCore;
    std::shared_ptr<RtServer> m_rtServer;
    std::shared_ptr<NewsServer> m_newsServer;
    std::atomic<bool> m_serversRunning{false};
    std::atomic<bool> m_replayRunning{false};
    std::atomic<bool> m_portError{false};
    Eventer m_eventer;
    Emitter m_emitter;
    QPointer<CMainWidget> m_widget;
};

} // namespace gms
