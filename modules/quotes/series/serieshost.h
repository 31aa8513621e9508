// What the price series need of the module around them: the core and its
// peers, the transport's subscriptions and history requests, the module's
// state, texts and log, its defaults document and a clock. The module
// implements it; the series' tests put a recording stand-in in its place.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/quotes/dpa/datapointarray.h"

#include <QString>
#include <QStringList>

#include <ctime>

class CXMLWorkData;

class CSeriesHost : public CDpaCommandSink
{
public:
    // Sends to any handle; the core's handle is coreHandle().
    virtual int sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) = 0;
    virtual FX_MESSAGE_CALLBACK sendCallback() const = 0;
    virtual void* coreHandle() const = 0;
    virtual void* ownInterface() const = 0;
    virtual void* historyStore() const = 0;
    virtual void* mainWindow() const = 0;

    // 0 normal, 1 game mode, 2 competition mode.
    virtual int mode() const = 0;
    virtual bool multiUser() const = 0;
    virtual time_t now() const { return time(nullptr); }

    virtual int subscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity) = 0;
    virtual int unsubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity) = 0;
    // Drops that requester's queued history requests for the identity.
    virtual int deleteExistSubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity) = 0;
    virtual void requestHistory(const CORE_OBJECT_SYSTEM& who, coreDataRequest& request) = 0;
    // Decimal digits of the instrument's prices.
    virtual int precision(const coreNameInstrument& identity) = 0;
    // Display names of the instruments the quote server lists, in list order.
    virtual QStringList instrumentNames() const = 0;

    virtual QString tr(const char* key) const = 0;
    virtual void log(int type, int level, const QString& text) = 0;

    // The defaults document's node "ParameterDpa", or null; saveDefaultXml
    // writes the document back and frees the node.
    virtual CXMLWorkData* getDefaultXml() = 0;
    virtual void saveDefaultXml(CXMLWorkData* node) = 0;
    virtual int defaultCandleShowType() const = 0;
    virtual void setDefaultCandleShowType(int type) = 0;

    int sendToCore(int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        return sendTo(coreHandle(), message, wparam, lparam);
    }
};
