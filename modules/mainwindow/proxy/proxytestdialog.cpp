/*
 * Runs the proxy test in a modal window. The constructor builds the widgets and collects the
 * interfaces to ask; exec() posts a start event, and its handler runs the test inside the dialog's
 * own loop. The state goes from checking the proxy, through asking the modules, to finished, and
 * it decides whether a close request closes the window or merely asks the test to stop. A stop
 * travels through two flags: the dialog's own, read between steps, and the static one of
 * CTestSocketProxyConnect, which reaches the try under way. Both are reset when a test begins.
 */
#include "modules/mainwindow/proxy/proxytestdialog.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/fxmessagebox.h"
#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/sock/testsocketproxyconnect.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>

#include <cstring>
#include <memory>

namespace {
// An empty translation, or one equal to its key, counts as missing and gives the English text.
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}

// Gives raw bytes, since the socket test takes char pointers while the list decodes the local
// 8-bit encoding. The result is a copy: a password read this way has to be wiped by the caller.
QByteArray field(const char* bytes, size_t size)
{
    return QByteArray(bytes, int(strnlen(bytes, size)));
}

// The "connected" mark beside the proxy's address.
QPixmap connectedPicture()
{
    // When the resource does not load, a picture of 49 by 14 pixels is drawn, the size of the
    // label that shows it.
    QPixmap picture(":/connect.png");
    if (!picture.isNull())
        return picture;
    picture = QPixmap(49, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2));
    painter.drawLine(2, 7, 47, 7);
    painter.setBrush(QColor(0, 170, 0));
    painter.drawEllipse(QPoint(8, 7), 5, 5);
    painter.drawEllipse(QPoint(41, 7), 5, 5);
    return picture;
}
} // namespace

// The 0 is the item's type, not a parent: the item belongs to no list until DoTest() adds it.
CTestRecord::CTestRecord(QTreeWidget* list, const mwiOneTestConnections& row) : QTreeWidgetItem(0), m_row(row)
{
    Q_UNUSED(list);
    setText(0, QString::fromLocal8Bit(field(row.name, sizeof(row.name))));
    setText(1, QString::fromLocal8Bit(field(row.host, sizeof(row.host))) + ":" + QString::number(row.port));
    setText(2, row.result == 0 ? QStringLiteral("Ok") : QStringLiteral("Wrong"));
    setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

CMyProxyTest::CMyProxyTest(QWidget* parent, const mwiProxyState& values, int deadline)
    : QDialog(parent), m_values(values), m_deadline(deadline)
{
    setObjectName("ProxyTest");
    setWindowTitle(text("M0214", "Testing connections"));
    auto* proxyGroup = new QGroupBox(text("M0206", "Proxy parameters"), this);
    proxyGroup->setGeometry(5, 5, 460, 55);
    m_address = new QLabel(
        QString::asprintf("%s:%d", field(values.server, sizeof(values.server)).constData(), values.port), proxyGroup);
    m_address->setObjectName("ProxyAddress");
    m_address->setAlignment(Qt::AlignCenter);
    m_address->setGeometry(100, 25, 150, 16);
    m_picture = new QLabel(proxyGroup);
    m_picture->setObjectName("ProxyPicture");
    m_picture->setGeometry(255, 25, 49, 14);
    auto* listGroup = new QGroupBox(text("M0215", "List of connections"), this);
    listGroup->setGeometry(5, 60, 460, 200);
    m_list = new QTreeWidget(listGroup);
    m_list->setObjectName("Connections");
    m_list->setGeometry(5, 15, 450, 180);
    m_list->setHeaderLabels({text("C0028Name", "Name"), text("M0208", "Address"), text("M0216", "Result")});
    m_list->setColumnWidth(0, 120);
    m_list->setColumnWidth(1, 200);
    m_list->setColumnWidth(2, 70);
    m_list->setSortingEnabled(false);
    m_list->setRootIsDecorated(false);
    m_list->setEnabled(false);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(10, 270, 450, 22);
    m_progress->setValue(0);
    m_close = new QPushButton(text("C0050Close", "Close"), this);
    m_close->setObjectName("Close");
    m_close->setDefault(true);
    m_close->setGeometry(200, 295, 80, 24);
    // Close goes through reject(), so during a test it asks for a stop and the window stays until
    // DoTest() ends.
    connect(m_close, &QPushButton::released, this, &CMyProxyTest::reject);
    const QSize size = QSize(469, 323).expandedTo(minimumSizeHint());
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    CreateListInterface();
}

CMyProxyTest::~CMyProxyTest()
{
    freeMemo();
    std::memset(&m_values, 0, sizeof(m_values));
}

// Forgets the handles; the interfaces behind them are not touched.
void CMyProxyTest::freeMemo()
{
    m_handles.clear();
}

// Asks the core twice: first for the number of interfaces, then for their handles in a buffer of
// that size. Without a module, a callback or any interface the list stays empty, and the test then
// covers the proxy alone.
void CMyProxyTest::CreateListInterface()
{
    freeMemo();
    CModule* module = GetModule();
    if (!module || !module->SendCallback())
        return;
    try {
        coreNameInterface query;
        std::memset(&query, 0, sizeof(query));
        int32_t count = 0;
        module->SendCallback()(module->CoreHandle(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<FX_WPARAM>(&query),
                               reinterpret_cast<FX_LPARAM>(&count));
        if (count <= 0)
            return;
        std::vector<void*> handles(size_t(count), nullptr);
        query.word = count;
        query.pointer = handles.data();
        const int written =
            module->SendCallback()(module->CoreHandle(), CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&query), 0);
        // The answer is held to the buffer's size. With 5 slots, 3 written leaves 3 handles and
        // drops the null rest, a negative answer leaves none, and 7 still leaves 5.
        handles.resize(size_t(qBound(0, written, count)));
        m_handles = std::move(handles);
    } catch (const std::bad_alloc&) {
        freeMemo();
    }
}

void CMyProxyTest::ChangeStateWork(ProxyStateEnum state)
{
    m_state = state;
    // The rows cannot be used until the test has finished.
    m_list->setEnabled(state == Finished);
}

int CMyProxyTest::exec()
{
    // Reached when the provider, called below, runs the dialog: m_running is already true, so this
    // call enters Qt's loop and posts no second start event.
    if (m_running)
        return QDialog::exec();
    // Restored on an exception too, so that a later exec() starts a test again.
    const QScopedValueRollback<bool> running(m_running, true);
    // Posted, not sent: it waits in the queue until events are processed, so the test does not run
    // before the dialog's loop.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kStartEvent)));
    return fx::Dialogs().execDialog(*this);
}

void CMyProxyTest::customEvent(QEvent* event)
{
    if (event->type() != QEvent::Type(kStartEvent))
        return;
    try {
        DoTest();
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CMyProxyTest::customEvent");
    }
}

void CMyProxyTest::DoTest()
{
    // Both flags are cleared, or a stop left from an earlier run would end this one at once.
    m_stop = false;
    CTestSocketProxyConnect::setStopRequested(false);
    ChangeStateWork(CheckingProxy);
    m_list->clear();
    const QByteArray server = field(m_values.server, sizeof(m_values.server));
    const QByteArray login = field(m_values.login, sizeof(m_values.login));
    QByteArray password = field(m_values.password, sizeof(m_values.password));
    bool reached = false;
    {
        // The tester is given pointers into these byte arrays. The inner block ends its life
        // before the password is overwritten below.
        CTestSocketProxyConnect tester(m_deadline, server.constData(), m_values.port, server.constData(), m_values.port,
                                       login.constData(), password.constData());
        reached = tester.DoTestProxy() == 1;
    }
    password.fill(0);
    if (m_stop) {
        // Closed by the trader while the proxy was tried: nothing to tell.
        CTestSocketProxyConnect::setStopRequested(false);
        // Finished has to be set before reject(): in another state reject() would just request a
        // stop again and leave the window open.
        ChangeStateWork(Finished);
        reject();
        return;
    }
    if (!reached) {
        const QString warning = text("M0221", "Connect failure to named proxy server.");
        CFxMessageBox::warning(this, text("C0071Warn", "Warning"), warning, text("C0078", "Yes"));
        LogHelper::ShowLogInfo(LOG_USER, LOG_WARNING, warning);
        ChangeStateWork(Finished);
        reject();
        return;
    }
    m_picture->setPixmap(connectedPicture());
    ChangeStateWork(AskingModules);
    m_progress->setMaximum(int(m_handles.size()));
    CModule* module = GetModule();
    auto record = std::make_unique<mwiTesProxy>();
    // m_stop is read before each module, so a Close during one module's answer keeps the next from
    // being asked.
    for (size_t i = 0; i < m_handles.size() && !m_stop; ++i) {
        // Clearing on each turn also sets the count to 0, so a module that does not answer adds no
        // rows and never repeats those of the one before.
        std::memset(record.get(), 0, sizeof(mwiTesProxy));
        record->proxy = m_values;
        record->timeoutSeconds = m_deadline;
        m_progress->setValue(int(i) + 1);
        if (module && module->SendCallback())
            module->SendCallback()(m_handles[i], MWI_TEST_PROXY, reinterpret_cast<FX_WPARAM>(record.get()), 0);
        // A module's count is trusted only as far as the record has rows.
        const int rows = qBound(0, record->count, 10);
        // A count of 12 adds 10 rows and a count of -1 adds none. The list owns the items from
        // here on.
        for (int r = 0; r < rows; ++r)
            m_list->addTopLevelItem(new CTestRecord(m_list, record->rows[r]));
        // The plain credentials do not outlive the answer.
        std::memset(record.get(), 0, sizeof(mwiTesProxy));
    }
    ChangeStateWork(Finished);
    // Other plug-ins' tries, outside any test, are never stopped by this one.
    CTestSocketProxyConnect::setStopRequested(false);
    // After a full run the window stays open for the results to be read; after a stop it closes by
    // itself.
    if (m_stop)
        reject();
}

// Sets flags and returns. The window is closed later by DoTest(), once the running call has come
// back.
void CMyProxyTest::requestStop()
{
    m_stop = true;
    // The try under way, in whichever plug-in runs it, ends now.
    CTestSocketProxyConnect::setStopRequested(true);
}

void CMyProxyTest::reject()
{
    // Closing at once would end the dialog's loop while DoTest() is still working with its
    // members, so before Finished the request is just noted.
    if (m_state == Finished)
        QDialog::reject();
    else
        requestStop();
}

void CMyProxyTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    try {
        keepCloseOffButtonsBelow();
    } catch (...) {
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CMyProxyTest::showEvent");
    }
}

// Compares the area around Close with the visible buttons of the parent's window, in screen
// coordinates, and moves this window vertically until they no longer meet.
void CMyProxyTest::keepCloseOffButtonsBelow()
{
    QWidget* below = parentWidget() ? parentWidget()->window() : nullptr;
    if (!below || !m_close)
        return;
    // A hand's slip around Close counts as Close.
    const int margin = 12;
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    // A move off one group of buttons can land on another, so the check is repeated; the limit of
    // four ends it when two groups would send the window back and forth.
    for (int pass = 0; pass < 4; ++pass) {
        // The margin turns the 80 by 24 button into an area of 104 by 48.
        const QRect close =
            QRect(m_close->mapToGlobal(QPoint(0, 0)), m_close->size()).adjusted(-margin, -margin, margin, margin);
        QRect hit;
        for (QAbstractButton* button : below->findChildren<QAbstractButton*>()) {
            // Its own buttons (this window is a child of the page) are not below.
            if (!button->isVisible() || button->window() != below)
                continue;
            const QRect rect(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (rect.intersects(close))
                hit = hit.united(rect);
        }
        if (hit.isNull())
            return;
        // Above the buttons when the window still fits on the screen there,
        // below them otherwise.
        const int up = close.bottom() - hit.top() + 1;
        // QRect's bottom() is its last row, hence the + 1. With Close at 453 to 500 and the
        // buttons at 480 to 520, up is 21 and puts its bottom at 479; down is 68 and puts its top
        // at 521.
        const int down = hit.bottom() - close.top() + 1;
        // The frame's top is compared, title bar included, so that the title bar does not leave
        // the screen.
        if (area.isNull() || frameGeometry().top() - up >= area.top())
            move(x(), y() - up);
        else
            move(x(), y() + down);
    }
}

void CMyProxyTest::closeEvent(QCloseEvent* event)
{
    if (m_state == Finished) {
        QDialog::closeEvent(event);
        return;
    }
    // QDialog::closeEvent() would call reject(), find the window still visible and ignore the
    // event. Accepting it here lets the window disappear at once, while DoTest() runs on until it
    // sees m_stop.
    requestStop();
    event->accept();
}
