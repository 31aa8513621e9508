// What the connections and the model ask of the module object: the proxy
// settings, the status-bar line, and the core access for quote
// subscriptions and events. The plug-in's module object implements it;
// class-level tests put a recording double in its place.
#pragma once

#include "modkit/records/corerecords.h"

#include <QString>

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
};

namespace dealing {
// The plug-in's host; null until the module object sets it.
IDealingHost* Host();
void SetHost(IDealingHost* host);
} // namespace dealing
