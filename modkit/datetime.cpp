/*
 * Has the core fill a function table through the module's callback, while both toString calls
 * format with Qt.
 */
#include "datetime.h"

#include "coremessages.h"
#include "module.h"

#include <cstring>

namespace Brixhaven {

DateTime::DateTime(const CModule& module, void* core)
{
    // Zeroed first, so that bound() is false when the module has no callback.
    std::memset(&m_functions, 0, sizeof(m_functions));
    if (module.SendCallback())
        module.SendCallback()(core, CORE_GET_DATETIME_FUNCTIONS, reinterpret_cast<FX_WPARAM>(&m_functions), 0);
}

QString DateTime::toString(const QDateTime& moment, const QString& format) const
{
    return moment.toString(format);
}

QString DateTime::toString(long seconds, const QString& format, bool) const
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(format);
}

} // namespace Brixhaven
