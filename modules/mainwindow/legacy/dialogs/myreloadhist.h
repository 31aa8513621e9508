// The history reload dialog: which series (all, or those picked from the
// list) and which time range the history is asked for again. It only
// collects the choice; its opener sends the requests.
#pragma once

#include "modules/mainwindow/legacy/dialogs/reloadform.h"

#include "modkit/records/dparecords.h"

#include <QString>
#include <QTreeWidgetItem>

class QDate;
class QTime;

namespace legacy {
// One row of the list: a series' identity and its handle.
class CNameViewItem : public QTreeWidgetItem
{
public:
    CNameViewItem(QTreeWidget* list, const coreNameInstrument& name, void* handle);
    const coreNameInstrument& name() const { return m_name; }
    void* handle() const { return m_handle; }

private:
    coreNameInstrument m_name;
    void* m_handle;
};
} // namespace legacy

class CMyReloadHist : public ReloadForm
{
    Q_OBJECT

public:
    CMyReloadHist(const QString& title, QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);
    CMyReloadHist(long start, long end, QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    void createListItems(const coreListNames* list);
    void getSelectedListItems(coreListNames* list) const;
    // Seconds since 1970 of a date and time, in UTC.
    static long setDateTime(const QTime& time, const QDate& date);
    // Splits UTC seconds; leaves both unchanged when they do not convert.
    static void getDateTime(long seconds, QTime& time, QDate& date);

    long startTime() const { return m_start; }
    long endTime() const { return m_end; }
    int listFlag() const { return m_listFlag; }

public slots:
    void startUpdate() override;
    void changeStateList(int state) override;

private:
    void inicData();

    long m_start = 0;
    long m_end = 0;
    int m_listFlag = 0;
};
