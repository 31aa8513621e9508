// Date and time texts of a module: formatted by the core's two functions,
// so every module writes the same patterns and month names as the core.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class CModule;

namespace Brixhaven {

class DateTime
{
public:
    DateTime(const CModule& module, void* core);
    QString toString(const QDateTime& moment, const QString& format) const;
    QString toString(long seconds, const QString& format, bool utc) const;
    bool bound() const { return m_functions.timeToText != nullptr || m_functions.dateTimeToText != nullptr; }

private:
    coreDateTimeFunctions m_functions;
};

} // namespace Brixhaven

namespace DayOff {

// Period code of an instrument's period letter ('I' minutes 2, 'D' 3, 'W' 4,
// 'M' 5, 'Y' 6, else 0). For 'I' the length becomes the period's count; a
// length of 0 becomes 1.
int TimeInterval(char periodLetter, int32_t periodCount, int& length);
// The same for an instrument's period.
int TimeInterval(const coreNameInstrument& instrument, int& length);

} // namespace DayOff
