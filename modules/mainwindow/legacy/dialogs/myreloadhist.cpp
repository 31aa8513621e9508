/*
 * Fills the reload form with a time range and a list of series, and keeps the user's choice for
 * the opener to read. The opener calls createListItems before showing the dialog, and after it is
 * accepted reads the range, the list flag and, when the flag is 1, the selected rows. Flag 0 means
 * all series and follows the check box. Times pass between the fields and the stored seconds as
 * UTC, so the fields show UTC and not local time.
 */
#include "modules/mainwindow/legacy/dialogs/myreloadhist.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTreeWidget>

#include <cstring>

namespace {
Qt::WindowFlags dialogFlags(Qt::WindowFlags flags)
{
    return flags | Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
           | Qt::MSWindowsFixedSizeDialogHint;
}
} // namespace

namespace legacy {
CNameViewItem::CNameViewItem(QTreeWidget* list, const coreNameInstrument& name, void* handle)
    : QTreeWidgetItem(list), m_name(name), m_handle(handle)
{
    setText(0, boundedUtf16(m_name.name, 255));
    // The symbol may fill its array without a closing zero, so the search stays inside the array
    // and a full one is taken whole.
    const void* end = std::memchr(m_name.symbol, 0, sizeof(m_name.symbol));
    const int length = end ? int(static_cast<const char*>(end) - m_name.symbol) : int(sizeof(m_name.symbol));
    setText(1, QString::fromLocal8Bit(m_name.symbol, length));
    setText(2, m_name.period.letter ? QString(QChar::fromLatin1(m_name.period.letter)) : QString());
    setText(3, m_name.period.letter == 'I' ? QString::number(m_name.period.count) : QString());
}
} // namespace legacy

CMyReloadHist::CMyReloadHist(const QString& title, QWidget* parent, const char* name, bool modal,
                             Qt::WindowFlags flags)
    : ReloadForm(parent, name, modal, dialogFlags(flags))
{
    setFixedSize(size());
    // Must come before inicData, which copies both values into the date and time fields. The range
    // starts with both ends at the present second.
    m_start = m_end = long(QDateTime::currentSecsSinceEpoch());
    inicData();
    setWindowTitle(title);
    setWindowIcon(QIcon(QStringLiteral(":/histSelect.png")));
    m_listFlag = 0;
}

CMyReloadHist::CMyReloadHist(long start, long end, QWidget* parent, const char* name, bool modal,
                             Qt::WindowFlags flags)
    : ReloadForm(parent, name, modal, dialogFlags(flags)), m_start(start), m_end(end)
{
    inicData();
    setWindowTitle(legacy::text("M0183"));
    setWindowIcon(QIcon(QStringLiteral(":/histSelect.png")));
}

void CMyReloadHist::inicData()
{
    listInstruments->setHeaderLabels({legacy::text("C0028Name"), legacy::text("C0075Type"), legacy::text("M0175"),
                                      legacy::text("M0176")});
    const int widths[4] = {80, 60, 50, 50};
    for (int column = 0; column < 4; ++column)
        listInstruments->setColumnWidth(column, widths[column]);
    QTreeWidgetItem* header = listInstruments->headerItem();
    header->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 1; column < 4; ++column)
        header->setTextAlignment(column, Qt::AlignCenter);
    listInstruments->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    listInstruments->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    listInstruments->setAllColumnsShowFocus(true);
    listInstruments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listInstruments->setRootIsDecorated(false);
    textHint->setText(legacy::text("M0222"));
    checkAll->setText(legacy::text("M0177"));
    textStart->setText(legacy::text("M0178"));
    textEnd->setText(legacy::text("M0179"));
    buttonUpdate->setText(legacy::text("M0181"));
    buttonCancel->setText(legacy::text("C0050Close"));
    // These two are reused for both ends. If the end does not convert, getDateTime leaves them
    // alone and the end fields show the start.
    QTime time;
    QDate date;
    getDateTime(m_start, time, date);
    dateStart->setDate(date);
    timeStart->setTime(time);
    getDateTime(m_end, time, date);
    dateEnd->setDate(date);
    timeEnd->setTime(time);
    dateStart->setCalendarPopup(true);
    dateEnd->setCalendarPopup(true);
    // The box was checked before its signal was connected, so the first state is set by hand: flag
    // 0 and the list disabled.
    changeStateList(0);
}

// An unusable or empty list leaves the present rows in place. The capacity is taken as the length
// of both arrays, and the tree owns the rows made here.
void CMyReloadHist::createListItems(const coreListNames* list)
{
    if (!list || list->capacity <= 0 || !list->instruments || !list->handles)
        return;
    listInstruments->clear();
    for (int i = 0; i < list->capacity; ++i)
        new legacy::CNameViewItem(listInstruments, list->instruments[i], list->handles[i]);
}

// The capacity is the room on entry and the number written on return: with room for 10, three
// selected rows give 3 and twelve give 10. While the flag is not 1 the record is left untouched,
// its capacity still being the room, so the caller must look at listFlag first.
void CMyReloadHist::getSelectedListItems(coreListNames* list) const
{
    if (m_listFlag != 1 || !list || list->capacity <= 0 || !list->instruments || !list->handles)
        return;
    int written = 0;
    for (QTreeWidgetItem* item : listInstruments->selectedItems()) {
        if (written >= list->capacity)
            break;
        // The cast needs every row to be a CNameViewItem, as createListItems makes them.
        const auto* row = static_cast<const legacy::CNameViewItem*>(item);
        list->instruments[written] = row->name();
        list->handles[written] = row->handle();
        ++written;
    }
    list->capacity = written;
}

long CMyReloadHist::setDateTime(const QTime& time, const QDate& date)
{
    // One second past midnight on 2 January 1970 gives 86401.
    return long(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
}

void CMyReloadHist::getDateTime(long seconds, QTime& time, QDate& date)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    if (!moment.isValid())
        return;
    date = moment.date();
    const QTime whole = moment.time();
    time = QTime(whole.hour(), whole.minute(), whole.second(), 0);
}

void CMyReloadHist::startUpdate()
{
    // The range changes only here, so a cancelled dialog keeps the one it was opened with.
    m_start = setDateTime(timeStart->time(), dateStart->date());
    m_end = setDateTime(timeEnd->time(), dateEnd->date());
    accept();
}

void CMyReloadHist::changeStateList(int)
{
    m_listFlag = checkAll->isChecked() ? 0 : 1;
    listInstruments->setEnabled(m_listFlag == 1);
}
