// The process-wide core logger. The logger in service accepts every
// operation and records nothing.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/xmlrecords.h"

#include <QString>

#include <memory>

// Settings pages of the property service; the logger passes them through.
struct PROPERTY_PAGE;
struct PROPERTY_CHANGE;

class CoreLog
{
public:
    virtual ~CoreLog() = default;
    virtual int SetLevel(unsigned level) = 0;
    virtual int Write(const QString& text, const QString& source, int type, int level) = 0;
    virtual int WriteRecord(const coreLogRecord* record) = 0;
    virtual int GetColumns(coreLogColumns* columns) = 0;
    virtual int GetSettingsPage(PROPERTY_PAGE* page) = 0;
    virtual int LoadSettings(PROPERTY_PAGE* page) = 0;
    virtual int ApplySettings(PROPERTY_CHANGE* change) = 0;
    virtual int RequestSend() = 0;
    virtual void RebuildSettings() = 0;
};

class CQuarneCoreLog4CPlus : public CoreLog
{
public:
    CQuarneCoreLog4CPlus() = default;
    CQuarneCoreLog4CPlus(const CQuarneCoreLog4CPlus&) = delete;
    CQuarneCoreLog4CPlus& operator=(const CQuarneCoreLog4CPlus&) = delete;

    // Made on first use; lives until the process exits.
    static std::shared_ptr<CoreLog> Instance();

    int SetLevel(unsigned) override { return 1; }
    int Write(const QString&, const QString&, int, int) override { return 1; }
    int WriteRecord(const coreLogRecord*) override { return 1; }
    int GetColumns(coreLogColumns*) override { return 1; }
    int GetSettingsPage(PROPERTY_PAGE*) override { return 1; }
    int LoadSettings(PROPERTY_PAGE*) override { return 1; }
    int ApplySettings(PROPERTY_CHANGE*) override { return 1; }
    int RequestSend() override { return 1; }
    void RebuildSettings() override {}
};

// The plain function that CORE_GET_LOG_FUNCTION hands out: forwards a record to the core's
// logger, or answers 0 when there is no core object.
int CoreLogWriteCallback(const coreLogRecord* record);
