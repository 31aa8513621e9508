/*
 * Formats dates through functions that the constructor fetches from the core with one message; the
 * toString forms then only forward to them. Apart from that, it translates period letters into
 * numeric codes and adjusts the length that goes with them.
 */
#include "modkit/module/datetime.h"

#include "modkit/records/coremessages.h"
#include "modkit/module/module.h"

#include <cstring>

namespace Brixhaven {

DateTime::DateTime(const CModule& module, void* core)
{
    std::memset(&m_functions, 0, sizeof(m_functions));
    coreDateTimeFunctions record;
    std::memset(&record, 0, sizeof(record));
    // The answer is taken over only when the core returns 0; otherwise both pointers stay null and
    // the toString forms give an empty text.
    if (module.SendCallback() &&
        module.SendCallback()(core, CORE_GET_DATETIME_FUNCTIONS, reinterpret_cast<FX_WPARAM>(&record), 0) == 0)
        m_functions = record;
}

QString DateTime::toString(const QDateTime& moment, const QString& format) const
{
    QString result;
    if (m_functions.dateTimeToText)
        m_functions.dateTimeToText(moment, format, &result);
    return result;
}

QString DateTime::toString(long seconds, const QString& format, bool utc) const
{
    QString result;
    if (m_functions.timeToText)
        m_functions.timeToText(seconds, format, utc, &result);
    return result;
}

} // namespace Brixhaven

namespace DayOff {

int TimeInterval(char periodLetter, int32_t periodCount, int& length)
{
    int code = 0;
    switch (periodLetter) {
    case 'I':
        code = 2;
        length = periodCount;
        break;
    case 'D':
        code = 3;
        break;
    case 'W':
        code = 4;
        break;
    case 'M':
        code = 5;
        break;
    case 'Y':
        code = 6;
        break;
    default:
        break;
    }
    // The length is read as well as written: 'D' keeps the caller's value, so 5 stays 5 and 0
    // becomes 1, while 'I' with a count of 15 gives code 2 and length 15.
    if (length == 0)
        length = 1;
    return code;
}

int TimeInterval(const coreNameInstrument& instrument, int& length)
{
    const namePeriod period = instrument.period; // packed: copy before use
    return TimeInterval(period.letter, period.count, length);
}

} // namespace DayOff
