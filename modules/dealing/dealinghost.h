// What the connections and the model ask of the module object: the proxy
// settings, the status-bar line, and the core access for quote
// subscriptions and events. The plug-in's module object implements it;
// class-level tests put a recording double in its place.
#pragma once

#include "modkit/records/corerecords.h"

#include <QString>

struct AddressServer;
class CIdsObject;

class IDealingHost
{
public:
    virtual ~IDealingHost() = default;
    // The main window's proxy settings, login and password decoded.
    virtual void GetProxyData(mwiProxyState& state) = 0;
    virtual void SendStateStr(const QString& text) = 0;
    // Quote interface and the window component's handle (the subscriber identity).
    virtual FX_MESSAGE_CALLBACK SendCallback() const = 0;
    virtual void* QuoteInterface() const = 0;
    virtual void* ComponentInterface() const = 0;
    // Description text of an instrument, empty when nobody answers.
    virtual QString ReadDescSymbol(const QString& name) = 0;
    // "DealingEvent" with an order or position record (the session is written into it).
    virtual int EmitEventOrder(void* session, struct fxdOrder* record, int code) = 0;
    virtual int EmitEventPosition(void* session, struct fxdPosition* record, int code) = 0;

    // What the sessions ask of the module object. The server set for a
    // login of that kind (0 dealing window, 1 game statistics); null when none.
    virtual AddressServer* GetAddressForName(const char* login, int kind) = 0;
    // The server set of the virtual (demo) accounts a new account is asked
    // of; null when none.
    virtual AddressServer* VirtualServers() { return nullptr; }
    // The main window's interface (3533, 3537-3540 go there); null without one.
    virtual void* MainWindowInterface() const = 0;
    // The core handle for the core's own messages (XML documents).
    virtual void* CoreInterface() const = 0;
    // The module's text for a key, the English default when it has none.
    virtual QString Text(const char* key, const char* englishDefault) const = 0;
    // 0 English, 1 any other language: where the money sign goes.
    virtual int LanguageKind() const = 0;
    // The language code the login carries (1 Russian ... 5 Spanish).
    virtual int LanguageCode() const = 0;
    // 0 normal, 1 game mode, 2 competition mode.
    virtual int Mode() const = 0;
    // A session stopped: the module leaves game or competition mode.
    virtual void SessionStopped() {}
    // A session of a competition login logged in for the first time.
    virtual void InitCompetitionMode(CIdsObject*) {}
};

namespace dealing {
// The plug-in's host; null until the module object sets it.
IDealingHost* Host();
void SetHost(IDealingHost* host);
// The host's text, or the English default without a host.
QString Text(const char* key, const char* englishDefault);
} // namespace dealing
