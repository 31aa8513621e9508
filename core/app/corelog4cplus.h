// The core logger over log4cplus: every record to a rolling file under the
// user's temp folder, a settings page to choose level, size, count and which
// records raise the "Log message" event, and defaults kept in an XML file.
// The running core keeps its quiet logger; this one is made on request.
#pragma once

#include "core/app/corelog.h"

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/filter.h>

#include <QString>

#include <memory>

class CCore;
class CPropertyWork;

// The settings a user keeps as defaults.
struct LogDefaultParameters
{
    int level = 2;
    int fileSize = 1024; // KB
    int countOfFiles = 10;
    QString folder;
    int messageType = 0; // 0 user, 1 system, 2 all
};

class CoreLog4CPlusHelper
{
public:
    explicit CoreLog4CPlusHelper(CCore* core);

    CCore* core() const { return m_core; }
    CPropertyWork* makePage(void* identity) const;
    QString translate(const char* key) const;
    QString defaultFolder() const;
    QString defaultsPath() const;
    bool readDefaults(LogDefaultParameters& settings) const;
    bool writeDefaults(const LogDefaultParameters& settings) const;
    // Raises "Log message" with the level and the formatted text; 1 when the
    // event cannot be made.
    int raiseEvent(int level, const QString& text) const;

private:
    CCore* m_core;
};

// Lets through only the records whose message holds the match text.
class CoreLogFilter : public log4cplus::spi::Filter
{
public:
    CoreLogFilter();
    CoreLogFilter(const log4cplus::tstring& acceptOnMatch, const log4cplus::tstring& match);
    log4cplus::spi::FilterResult decide(const log4cplus::spi::InternalLoggingEvent& event) const override;

private:
    bool m_acceptOnMatch;
    log4cplus::tstring m_match;
};

// Hands each record to the core as the "Log message" event.
class CoreLogAppender : public log4cplus::Appender
{
public:
    explicit CoreLogAppender(const std::weak_ptr<CoreLog4CPlusHelper>& helper);
    ~CoreLogAppender() override;
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    std::weak_ptr<CoreLog4CPlusHelper> m_helper;
};

class CoreLog4CPlus : public CoreLog
{
public:
    explicit CoreLog4CPlus(CCore* core);
    ~CoreLog4CPlus() override;
    CoreLog4CPlus(const CoreLog4CPlus&) = delete;
    CoreLog4CPlus& operator=(const CoreLog4CPlus&) = delete;

    static std::shared_ptr<CoreLog4CPlus> Instance(CCore* core);

    int SetLevel(unsigned level) override;
    int Write(const QString& text, const QString& source, int type, int level) override;
    int WriteRecord(const coreLogRecord* record) override;
    int GetColumns(coreLogColumns* columns) override;
    int GetSettingsPage(PROPERTY_PAGE* page) override;
    int LoadSettings(PROPERTY_PAGE* page) override;
    int ApplySettings(PROPERTY_CHANGE* change) override;
    int RequestSend() override { return 1; }
    void RebuildSettings() override;
    int SendLogs();

    // The owner object of the settings page.
    void* identity() const;
    const QString& folder() const { return m_folder; }
    CPropertyWork* page() const { return m_page.get(); }

    // A value given for a password-like key is replaced before a record is
    // written anywhere.
    static QString withoutSecrets(const QString& text);

private:
    void buildPage();
    void apply(bool save);
    void configure(const QString& path, long maxBytes, int count, int messageType);

    log4cplus::Logger m_logger;
    std::shared_ptr<CoreLog4CPlusHelper> m_helper;
    std::unique_ptr<CPropertyWork> m_page;
    QString m_folder;
    int m_groupLogging = 0;
    int m_itemLevel = 0;
    int m_itemFileSize = 0;
    int m_itemCount = 0;
    int m_itemFolder = 0;
    int m_itemMessageType = 0;
    int m_groupDefault = 0;
    int m_itemDefault = 0;
};
