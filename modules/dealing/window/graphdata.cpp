#include "modules/dealing/window/graphdata.h"

#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/widgets/guarded.h"

#include <QResizeEvent>

#include <cstring>

namespace {
// A text of another module's record: at most the field's units, whether or
// not the sender ended it.
QString boundedUtf16(const unsigned short* text, int units)
{
    int length = 0;
    while (length < units && text[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

void* quoteInterface()
{
    IDealingHost* host = dealing::Host();
    return host ? host->QuoteInterface() : nullptr;
}
} // namespace

CGraphData::CGraphData(QWidget* parent, void* owner, const coreNameInstrument& instrument)
    : CInterfaceWidget(parent, owner, Build::MainWindow)
{
    m_instrument = instrument;
    m_caption = boundedUtf16(m_instrument.name, 255);
    m_toolTip = m_caption;
    m_mainWidget = new QWidget(this);
    // The chart does not exist yet: only the main widget is fitted.
    m_mainWidget->setGeometry(0, 0, width(), height());
    readPairNames();
    CreateInterfaceObj();
    CreateData();
}

CGraphData::~CGraphData() = default;

void CGraphData::readPairNames()
{
    IDealingHost* host = dealing::Host();
    void* quotes = host ? host->QuoteInterface() : nullptr;
    if (!quotes || !host->SendCallback())
        return;
    coreQuestExData record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.name, m_instrument.name, sizeof(record.name));
    record.name[254] = 0;
    host->SendCallback()(quotes, FXTR_GET_EX_NAME_SYMBOL, reinterpret_cast<FX_WPARAM>(&record), 0);
    const QString first = boundedUtf16(record.names.first, 255);
    const QString second = boundedUtf16(record.names.second, 255);
    if (second.isEmpty())
        return;
    m_caption = first + QLatin1Char('/') + second;
    m_toolTip = host->ReadDescSymbol(first) + QLatin1Char('/') + host->ReadDescSymbol(second);
}

void CGraphData::CreateData()
{
    if (!ownerHandle())
        return;
    INDICATOR_DESCRIPTION entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.provider = quoteInterface();
    // The instrument's name, quote type and period are the entry's own
    // fields, in the same order and widths.
    static_assert(sizeof(entry.name) + sizeof(entry.quoteType) + sizeof(entry.period) == sizeof(coreNameInstrument),
                  "instrument fields of the data-source entry");
    std::memcpy(entry.name, m_instrument.name, sizeof(entry.name));
    std::memcpy(entry.quoteType, m_instrument.symbol, sizeof(entry.quoteType));
    entry.period = m_instrument.period;
    INDICATOR_DESCRIPTION_LIST list;
    list.count = 1;
    list.items = &entry;
    sendToOwner(FX_WINDOWCOMPONENT_ADD_QNPA, reinterpret_cast<FX_WPARAM>(componentHandle()),
                reinterpret_cast<FX_LPARAM>(&list));
}

void CGraphData::SetSizeWidget()
{
    m_mainWidget->setGeometry(0, 0, width(), height());
    ResizeEventToChild();
}

// The chart module takes its host only as a widget of this application.
intptr_t CGraphData::getHandleMainWidget()
{
    return reinterpret_cast<intptr_t>(m_mainWidget);
}

void CGraphData::resizeEvent(QResizeEvent*)
{
    dealing::Guarded("CGraphData::resizeEvent", [&] { SetSizeWidget(); });
}
