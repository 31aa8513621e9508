// The module as the price series see it: the core and its peers, the
// transport's subscriptions and history requests, the module's state,
// texts, log and defaults document.
#pragma once

#include "modules/quotes/series/serieshost.h"

class CQuoteFeedModule;

// Lets the series depend on CSeriesHost instead of the module class. The module declares its host
// pointer before m_priceSeries, and members are destroyed in reverse order, so the host outlives
// the price series; keep that order.
class CQuoteSeriesHost : public CSeriesHost
{
public:
    explicit CQuoteSeriesHost(CQuoteFeedModule* module) : m_module(module) {}

    int sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;
    FX_MESSAGE_CALLBACK sendCallback() const override;
    void* coreHandle() const override;
    void* ownInterface() const override;
    void* historyStore() const override;
    void* mainWindow() const override;
    bool workspaceLoading() const override;
    int mode() const override;
    bool multiUser() const override;
    int subscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity) override;
    int unsubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity) override;
    int deleteExistSubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity) override;
    // The request is not const, so the receiver may alter the caller's record.
    void requestHistory(const CORE_OBJECT_SYSTEM& who, coreDataRequest& request) override;
    int precision(const coreNameInstrument& identity) override;
    QStringList instrumentNames() const override;
    QString tr(const char* key) const override;
    void log(int type, int level, const QString& text) override;
    CXMLWorkData* getDefaultXml() override;
    void saveDefaultXml(CXMLWorkData* node) override;
    int defaultCandleShowType() const override;
    void setDefaultCandleShowType(int type) override;

private:
    // Borrowed, not owned. The methods use it without a null check, so it must be non-null and
    // outlive this object.
    CQuoteFeedModule* m_module;
};
