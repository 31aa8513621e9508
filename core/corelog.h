// The process-wide core logger. The logger in service accepts every
// operation and records nothing.
#pragma once

#include "corerecords.h"

#include <QString>

#include <memory>

// The interface through which CCore holds its logger, as a shared_ptr<CoreLog>, so that
// ReplaceLogger can put in another implementation.
class CoreLog
{
public:
    // Virtual, so that deleting a logger through a CoreLog pointer runs the derived destructor.
    virtual ~CoreLog() = default;
    virtual int SetLevel(unsigned level) = 0;
    virtual int Write(const QString& text, const QString& source, int type, int level) = 0;
    virtual int WriteRecord(const coreLogRecord* record) = 0;
    virtual int GetColumns(void* columns) = 0;
    virtual int GetSettingsPage(void* page) = 0;
    virtual int LoadSettings(void* page) = 0;
    virtual int ApplySettings(void* change) = 0;
    virtual int RequestSend() = 0;
    virtual void RebuildSettings() = 0;
};

// Each int operation returns 1 without looking at its arguments: null pointers are accepted, and
// records meant for output, as in GetColumns, stay unwritten.
class CQuarneCoreLog4CPlus : public CoreLog
{
public:
    static std::shared_ptr<CoreLog> Instance();

    int SetLevel(unsigned) override { return 1; }
    int Write(const QString&, const QString&, int, int) override { return 1; }
    int WriteRecord(const coreLogRecord*) override { return 1; }
    int GetColumns(void*) override { return 1; }
    int GetSettingsPage(void*) override { return 1; }
    int LoadSettings(void*) override { return 1; }
    int ApplySettings(void*) override { return 1; }
    int RequestSend() override { return 1; }
    void RebuildSettings() override {}
};

// The plain function that 3205 hands out.
int CoreLogWriteCallback(const coreLogRecord* record);
