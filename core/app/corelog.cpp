/*
 * Supplies the process-wide logger and forwards log records to the one the core holds.
 */
#include "core/app/corelog.h"

#include "core/app/core.h"

std::shared_ptr<CoreLog> CQuarneCoreLog4CPlus::Instance()
{
    static std::shared_ptr<CoreLog> instance(new CQuarneCoreLog4CPlus());
    return instance;
}

std::weak_ptr<CoreLog> CCore::GetLog()
{
    // The weak pointer can be locked until the process exits, because the static in Instance()
    // keeps a strong one.
    return CQuarneCoreLog4CPlus::Instance();
}

int CoreLogWriteCallback(const coreLogRecord* record)
{
    CCore* core = CCore::Instance();
    if (!core || !core->Logger())
        return 0;
    return core->Logger()->WriteRecord(record);
}

void CCore::WriteCoreLog(const QString& text, int type, int level)
{
    if (m_logger)
        m_logger->Write(text, QStringLiteral("Core"), type, level);
}
