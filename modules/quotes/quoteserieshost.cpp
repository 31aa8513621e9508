/*
 * Answers the price series' requests by passing them on. Subscriptions, log, texts, the defaults
 * document and state go straight to CQuoteFeedModule, while history, precision and the instrument
 * list go to the transport object, which is fetched from the module on each call. Nothing is
 * cached here, so a caller sees the module's current state, and a missing transport gives a
 * dropped request, a zero or an empty list.
 */
#include "modules/quotes/quoteserieshost.h"

#include "modkit/records/coremessages.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transportobject.h"

#include <vector>

int CQuoteSeriesHost::sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    FX_MESSAGE_CALLBACK callback = m_module->SendCallback();
    // A missing callback or target gives 0, which a peer may also answer itself, so 0 does not
    // prove that nothing was delivered.
    return callback && target ? callback(target, message, wparam, lparam) : 0;
}

FX_MESSAGE_CALLBACK CQuoteSeriesHost::sendCallback() const
{
    return m_module->SendCallback();
}

void* CQuoteSeriesHost::coreHandle() const
{
    return m_module->CoreHandle();
}

void* CQuoteSeriesHost::ownInterface() const
{
    return m_module->OwnInterface();
}

void* CQuoteSeriesHost::historyStore() const
{
    return m_module->historyStore();
}

void* CQuoteSeriesHost::mainWindow() const
{
    return m_module->mainWindow();
}

bool CQuoteSeriesHost::workspaceLoading() const
{
    return m_module->loadingState() != 0;
}

int CQuoteSeriesHost::mode() const
{
    return m_module->mode();
}

bool CQuoteSeriesHost::multiUser() const
{
    return m_module->multiUser();
}

int CQuoteSeriesHost::subscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity)
{
    return m_module->SubscribeSymbolData(who, identity);
}

int CQuoteSeriesHost::unsubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity)
{
    return m_module->UnSubscribeSymbolData(who, identity);
}

int CQuoteSeriesHost::deleteExistSubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity)
{
    return m_module->DeleteExistSubscribe(who, identity);
}

// The caller's own record goes to the transport by pointer. Without a transport the request is
// dropped and the caller gets no sign of it.
void CQuoteSeriesHost::requestHistory(const CORE_OBJECT_SYSTEM& who, coreDataRequest& request)
{
    if (CTransportObject* transport = m_module->getTransportObject())
        transport->GetSymbolData(&who, &request);
}

int CQuoteSeriesHost::precision(const coreNameInstrument& identity)
{
    // Zero is the answer when there is no transport or when it leaves the value untouched.
    int32_t digits = 0;
    if (CTransportObject* transport = m_module->getTransportObject())
        transport->GetPrecis(&identity, &digits);
    return digits;
}

// Asks the transport twice: first for the count, then for the records, in a buffer sized from that
// count.
QStringList CQuoteSeriesHost::instrumentNames() const
{
    QStringList names;
    CTransportObject* transport = m_module->getTransportObject();
    if (!transport)
        return names;
    int32_t count = 0;
    transport->ReceiveInterfaceMessage(FXTR_GET_COUNT_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&count), 0);
    if (count <= 0)
        return names;
    std::vector<coreNameInstrument> list(static_cast<size_t>(count));
    fxtrListInstrument request{count, list.data()};
    transport->ReceiveInterfaceMessage(FXTR_GET_LIST_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&request), 0);
    // The second call can change the count, so it is clamped to the buffer: with room for 40, an
    // answer of 45 reads 40 and -1 reads none.
    const int got = std::max(0, std::min(int(request.count), count));
    for (int i = 0; i < got; ++i) {
        int n = 0;
        // Ends at the zero terminator or after 255 units, so a name without a terminator still
        // stops.
        while (n < 255 && list[size_t(i)].name[n])
            ++n;
        names << QString::fromUtf16(reinterpret_cast<const char16_t*>(list[size_t(i)].name), n);
    }
    return names;
}

QString CQuoteSeriesHost::tr(const char* key) const
{
    return m_module->tr(key);
}

void CQuoteSeriesHost::log(int type, int level, const QString& text)
{
    m_module->ShowLogInfo(type, level, text);
}

CXMLWorkData* CQuoteSeriesHost::getDefaultXml()
{
    return m_module->getDefaultXml();
}

void CQuoteSeriesHost::saveDefaultXml(CXMLWorkData* node)
{
    m_module->saveDefaultXml(node);
}

int CQuoteSeriesHost::defaultCandleShowType() const
{
    return m_module->defaultCandleShowType();
}

void CQuoteSeriesHost::setDefaultCandleShowType(int type)
{
    m_module->SetDefaultCandleShowType(type);
}
