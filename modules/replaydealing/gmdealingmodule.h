// The game-mode dealer plug-in: while game mode is on it runs a dealer
// server on the two dealing ports of the game-mode configuration, so the
// terminal's own dealing session logs in to it and trades a practice
// account against the live middle prices.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/transportconfig.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replayserver/checkerror.h"

#include <QObject>

#include <memory>

class CGmDealingModule : public CModule, public gmdealer::WorkerHost, public gmdealer::QuoteSubscriber
{
public:
    CGmDealingModule();
    ~CGmDealingModule() override;

    // Server side.
    void ErrorStartServer(unsigned port) override;
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return this; }
    gmdealer::DealingParameters parameters() const override { return m_parameters; }
    messLog& log() override;
    QString text(const char* key) const override;
    void subscribe(void* item, coreNameInstrument& identity) override;
    void unsubscribe(void* item, coreNameInstrument& identity) override;

    // GUI thread.
    void StartServer(const TransportConfig* config);
    void StopServer();
    void ChangeQuote(void* object, void* record);
    void ChangeConnect(void* object, void* record);
    int coreReceiveEvent(FXEvent* event);
    void switchToGameOff(int port);

    main_work::CMainWorker* server() const { return m_server.get(); }
    bool quotesGated() const { return m_quoteGate; }
    QObject* eventer() { return &m_eventer; }

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    class CEventer : public QObject
    {
    public:
        explicit CEventer(CGmDealingModule& module) : m_module(module) {}

    protected:
        void customEvent(QEvent* event) override;

    private:
        CGmDealingModule& m_module;
    };

    QWidget* mainWindowWidget();

    void* m_quoteProvider = nullptr;
    void* m_mainWindow = nullptr;
    gmdealer::DealingParameters m_parameters;
    CEventer m_eventer;
    main_module::CCheckError m_checkError;
    bool m_quoteGate = true;
    std::unique_ptr<main_work::CMainWorker> m_server;
};
