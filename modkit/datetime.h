// Date and time texts of a module, formatted by the core's functions.
#pragma once

#include "corerecords.h"

#include <QDateTime>
#include <QString>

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
