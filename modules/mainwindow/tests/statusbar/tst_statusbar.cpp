// The status-bar service against a status bar like the main window's: what
// it records before it is bound, where fields stand, what it writes back
// into the sender's record, and the temporary message.
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/msbstatusbar.h"
#include "modules/mainwindow/newstatusbar.h"

#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QtTest>

#include <cstring>
#include <memory>

// Tests the status-bar service by sending it message records through ReceiveMessageWrap, as a
// module would, and then inspecting the live widgets and the records it wrote back. The helpers
// build zeroed records, and the widget address the service leaves in a record's window field leads
// back to the label or bar it made. Before each test a fresh environment, fake core and main
// window with one label of its own are set up. Unless a test binds the service with
// SetMSBStatusBar, the service only records what it is sent. Positions are read after showWindow,
// when the layout has run.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Only its address matters: it serves as a non-null owner pointer in the records.
int g_owner = 0;

// Copies at most 255 UTF-16 units, two bytes each; whatever follows stays zero from the memset, so
// a shorter text ends in a zero. Placement 1 asks for a field of its own, placement 0 for the
// bar's main text.
msb_text textRecord(const QString& text, int key, int placement = 1)
{
    msb_text record;
    std::memset(&record, 0, sizeof(record));
    record.ownerModule = &g_owner;
    record.ownerObject = &g_owner;
    std::memcpy(record.text, text.utf16(), size_t(qMin(text.size(), 255)) * 2);
    record.orderKey = key;
    record.placement = placement;
    record.width = 60;
    // The ids expected below start at 0, so 77 shows up as a failure if the service does not write
    // its own id back.
    record.id = 77;
    return record;
}

// The defaults give a bar at 3 of 10. No size is set here, so the size seen on the bar is the
// service's own.
msb_progress progressRecord(int key, int value = 3, int maximum = 10)
{
    msb_progress record;
    std::memset(&record, 0, sizeof(record));
    record.ownerModule = &g_owner;
    record.value = value;
    record.maximum = maximum;
    record.orderKey = key;
    record.id = 77;
    return record;
}

// The copy is not clamped, so the text must be short enough for the record's field.
msb_message messageRecord(const QString& text, int timeout)
{
    msb_message record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.text, text.utf16(), size_t(text.size()) * 2);
    record.timeout = timeout;
    return record;
}

// The picture is encoded in memory. A record only points at the bytes, so the caller must keep the
// returned array alive while the record is in use.
QByteArray png(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Passes the record's address as the first parameter, so the service writes into the caller's own
// record. A failed QCOMPARE returns from this helper only: the test is marked as failed, but its
// remaining lines still run.
template <class Record> void send(MSBStatusBar& service, int message, Record* record)
{
    QCOMPARE(service.ReceiveMessageWrap(&service, message, reinterpret_cast<FX_WPARAM>(record), 0), 0);
}

// The number is compared with the addresses of the living widgets and never dereferenced, so 0 or
// the address of a deleted widget gives null instead of a crash.
QWidget* widgetOf(intptr_t window)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<intptr_t>(widget) == window)
            return widget;
    return nullptr;
}

// Gives null when the record has no window or the window is not a label.
QLabel* labelOf(const msb_text& record)
{
    return qobject_cast<QLabel*>(widgetOf(record.window));
}
} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<QMainWindow> m_window;
    CNewStatusBar* m_bar = nullptr;
    CFxLabel* m_clock = nullptr;

    // Waits until the window is exposed, because x() and isVisible() mean nothing before the first
    // layout.
    void showWindow()
    {
        m_window->resize(900, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private slots:
    // Runs before every test function and every data row, so no bar or id carries over. The clock
    // label is added before Create, as one of the window's own labels.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_window.reset(new QMainWindow());
        m_bar = new CNewStatusBar(m_window.get());
        m_clock = m_bar->AddLabel("12:00");
        m_bar->Create();
    }
    // Tears down in the reverse order of init: the window and its widgets go while the core and
    // the environment still exist.
    void cleanup()
    {
        m_window.reset();
        m_core.reset();
        m_env.reset();
    }

    void placement_data();
    void placement();
    void recordedBeforeBinding();
    void mainText();
    void deleteWritesBack();
    void progressChangeKeepsPlace();
    void message_data();
    void message();
    void pictures();
    void longText();
};

void TestStatusBar::placement_data()
{
    QTest::addColumn<QList<int>>("keys"); // in the order they are sent
    QTest::addColumn<QList<int>>("leftToRight"); // indexes into keys

    // Key 98 is sent second, as index 1, yet must stand left of key 99, so the expected order is
    // {1, 0}.
    QTest::newRow("smaller key left") << QList<int>{99, 98} << QList<int>{1, 0};
    QTest::newRow("already in order") << QList<int>{0, 98, 1000} << QList<int>{0, 1, 2};
    // With both keys at 99 the order of sending decides: the second one goes to the left of the
    // first.
    QTest::newRow("equal keys: newer left") << QList<int>{99, 99} << QList<int>{1, 0};
}

void TestStatusBar::placement()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, leftToRight);

    MSBStatusBar service;
    service.SetMSBStatusBar(m_bar);
    QList<msb_text> records;
    for (int key : keys) {
        records << textRecord(QString::number(key), key);
        // The list may move its records when it grows, so this address holds for this call only.
        // The id and window are read later from the list itself.
        send(service, MSB_ADD_TEXT, &records.last());
    }
    showWindow();
    for (int i = 0; i < records.size(); ++i) {
        // Ids count up from 0 in the order of sending, whatever the keys are.
        QCOMPARE(records.at(i).id, i);
        QVERIFY(labelOf(records.at(i)));
        QCOMPARE(labelOf(records.at(i))->parentWidget(), static_cast<QWidget*>(m_bar));
        QCOMPARE(labelOf(records.at(i))->width(), 60);
    }
    // Comparing neighbours is enough for the whole order. For {1, 0} the one step checks that
    // record 1 lies left of record 0.
    for (int i = 1; i < leftToRight.size(); ++i)
        QVERIFY(labelOf(records.at(leftToRight.at(i - 1)))->x() < labelOf(records.at(leftToRight.at(i)))->x());
    // Every field stands right of the main text and left of the window's own labels.
    for (const msb_text& record : records) {
        QVERIFY(labelOf(record)->x() > m_bar->textLabel()->x());
        QVERIFY(labelOf(record)->x() < m_clock->x());
    }
}

// The id is handed out at once while the window stays 0, since no widget exists yet. Texts and
// progress bars are counted apart, so both get id 0.
void TestStatusBar::recordedBeforeBinding()
{
    MSBStatusBar service;
    msb_text text = textRecord("early", 99);
    send(service, MSB_ADD_TEXT, &text);
    msb_progress progress = progressRecord(98);
    send(service, MSB_ADD_PROGRESS, &progress);
    QCOMPARE(text.id, 0);
    QCOMPARE(text.window, intptr_t(0));
    QCOMPARE(progress.id, 0);

    // A deletion before binding does nothing; so does a message.
    msb_text deleted = text;
    // Works on a copy, so a write-back could not spoil the record used further down. The id stays
    // 0 rather than turning to -1, and the text is still recorded.
    send(service, MSB_DELETE_TEXT, &deleted);
    QCOMPARE(deleted.id, 0);
    QCOMPARE(service.textCount(), 1);
    msb_message message = messageRecord("lost", -1);
    send(service, MSB_ADD_MESSAGE, &message);
    // A change before binding is kept for the binding.
    msb_progress moved = progress;
    moved.value = 7;
    send(service, MSB_CHANGE_PROGRESS, &moved);

    service.SetMSBStatusBar(m_bar);
    showWindow();
    QCOMPARE(m_bar->currentMessage(), QString());
    // The record holds no window to follow, so the label is searched for by its text.
    QList<QLabel*> labels;
    for (QLabel* label : m_bar->findChildren<QLabel*>())
        if (label->text() == "early")
            labels << label;
    QCOMPARE(labels.size(), 1);
    QVERIFY(labels.at(0)->isVisible());
    QCOMPARE(text.window, intptr_t(0)); // the sender's record is never written at replay
    const auto bars = m_bar->findChildren<QProgressBar*>();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0)->value(), 7);
    QCOMPARE(bars.at(0)->size(), QSize(100, 15));

    msb_text change = textRecord("changed", 0);
    // The id given before binding still finds the label that was made at binding.
    change.id = text.id;
    send(service, MSB_CHANGE_TEXT, &change);
    QCOMPARE(labels.at(0)->text(), QString("changed"));
    QCOMPARE(labels.at(0)->width(), 60); // width and place stay as made
}

// Placement 0 makes no new label: the text goes into the bar's own text label, both when a record
// is replayed at binding and when it is sent afterwards.
void TestStatusBar::mainText()
{
    MSBStatusBar service;
    msb_text before = textRecord("first main", 0, 0);
    send(service, MSB_ADD_TEXT, &before);
    service.SetMSBStatusBar(m_bar);
    QCOMPARE(m_bar->textLabel()->text(), QString("first main"));

    msb_text text = textRecord("main", 0, 0);
    send(service, MSB_ADD_TEXT, &text);
    QCOMPARE(m_bar->textLabel()->text(), QString("main"));
    QCOMPARE(widgetOf(text.window), static_cast<QWidget*>(m_bar->textLabel()));
    msb_text change = textRecord("main changed", 0, 0);
    change.id = text.id;
    send(service, MSB_CHANGE_TEXT, &change);
    QCOMPARE(m_bar->textLabel()->text(), QString("main changed"));
    send(service, MSB_DELETE_TEXT, &change);
    // Deleting invalidates the id in the sender's record, but the label and its last text stay.
    QCOMPARE(change.id, -1);
    QCOMPARE(m_bar->textLabel()->text(), QString("main changed"));
    QVERIFY(m_bar->textLabel()); // the main label is never the field's to delete
}

void TestStatusBar::deleteWritesBack()
{
    MSBStatusBar service;
    service.SetMSBStatusBar(m_bar);
    msb_text text = textRecord("gone", 5);
    send(service, MSB_ADD_TEXT, &text);
    msb_progress progress = progressRecord(5);
    send(service, MSB_ADD_PROGRESS, &progress);
    // A QPointer turns null when its widget is destroyed. Checked straight after the sends, it
    // shows that the delete takes effect at once and does not wait for the event loop.
    QPointer<QWidget> label = widgetOf(text.window);
    QPointer<QWidget> bar = widgetOf(progress.window);
    QVERIFY(label && bar);
    // Texts and progress bars share one ordered list, though their ids are counted apart.
    QCOMPARE(service.orderedWidgets().size(), 2);

    send(service, MSB_DELETE_TEXT, &text);
    send(service, MSB_DELETE_PROGRESS, &progress);
    QCOMPARE(text.id, -1);
    QCOMPARE(text.window, intptr_t(0));
    QCOMPARE(progress.id, -1);
    QCOMPARE(progress.window, intptr_t(0));
    QVERIFY(label.isNull());
    QVERIFY(bar.isNull());
    QCOMPARE(service.orderedWidgets().size(), 0);

    // A second delete with the written-back record finds nothing.
    msb_progress other = progressRecord(1);
    send(service, MSB_ADD_PROGRESS, &other);
    // The record now carries id -1, which matches no bar, so the newly added one survives.
    send(service, MSB_DELETE_PROGRESS, &progress);
    QCOMPARE(service.progressCount(), 1);
    QCOMPARE(other.id, 1); // ids are never given twice
}

// A change takes the new value and maximum but not the order key. Applied, the key -5 would move
// the bar left of the text with key 1.
void TestStatusBar::progressChangeKeepsPlace()
{
    MSBStatusBar service;
    service.SetMSBStatusBar(m_bar);
    msb_text left = textRecord("L", 1);
    send(service, MSB_ADD_TEXT, &left);
    msb_progress progress = progressRecord(50);
    send(service, MSB_ADD_PROGRESS, &progress);
    msb_text right = textRecord("R", 99);
    send(service, MSB_ADD_TEXT, &right);
    showWindow();
    auto* bar = qobject_cast<QProgressBar*>(widgetOf(progress.window));
    QVERIFY(bar);
    QVERIFY(!bar->isTextVisible());
    // Taken after the window is shown, so the later comparison is between two laid-out positions.
    const int x = bar->x();

    msb_progress change = progressRecord(-5, 9, 20);
    change.id = progress.id;
    send(service, MSB_CHANGE_PROGRESS, &change);
    QCOMPARE(bar->maximum(), 20);
    QCOMPARE(bar->value(), 9);
    QCOMPARE(bar->x(), x);
    QVERIFY(labelOf(left)->x() < x);
}

void TestStatusBar::message_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("clears");
    // A time-out of -1 means no time-out at all; 30 is in milliseconds.
    QTest::newRow("until cleared") << -1 << false;
    QTest::newRow("short time-out") << 30 << true;
}

void TestStatusBar::message()
{
    QFETCH(int, timeout);
    QFETCH(bool, clears);

    MSBStatusBar service;
    service.SetMSBStatusBar(m_bar);
    msb_text field = textRecord("field", 1);
    send(service, MSB_ADD_TEXT, &field);
    showWindow();
    msb_message message = messageRecord("Hello", timeout);
    send(service, MSB_ADD_MESSAGE, &message);
    QCOMPARE(m_bar->currentMessage(), QString("Hello"));
    // The temporary message must not hide the fields while it shows.
    QVERIFY(labelOf(field)->isVisible());
    if (clears) {
        // Polls for up to 5 seconds, so a slow machine does not fail the 30 ms time-out.
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->currentMessage(), QString(), 5000);
    } else {
        // Only the clear message or the next message replaces it.
        QTimer spin;
        // Waiting for one 20 ms tick runs the event loop, which gives a timer wrongly started for
        // -1 the chance to fire.
        QSignalSpy ticks(&spin, &QTimer::timeout);
        spin.start(20);
        QVERIFY(ticks.wait(1000));
        QCOMPARE(m_bar->currentMessage(), QString("Hello"));
        msb_message next = messageRecord("Next", -1);
        send(service, MSB_ADD_MESSAGE, &next);
        QCOMPARE(m_bar->currentMessage(), QString("Next"));
        // The clear message carries no record, so both parameters are 0.
        QCOMPARE(service.ReceiveMessageWrap(&service, MSB_CLEAR_MESSAGE, 0, 0), 0);
        QCOMPARE(m_bar->currentMessage(), QString());
    }
}

void TestStatusBar::pictures()
{
    MSBStatusBar service;
    service.SetMSBStatusBar(m_bar);
    QByteArray bytes = png(Qt::green);
    msb_text text = textRecord("pic", 1);
    // The flag, the byte count and the pointer are set together; the bytes stay owned by the local
    // array, which outlives the sends.
    text.pictureFlag = 1;
    text.pictureSize = uint32_t(bytes.size());
    text.picture = bytes.data();
    send(service, MSB_ADD_TEXT, &text);
    QLabel* label = labelOf(text);
    QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().pixelColor(2, 2), QColor(Qt::green));

    // Bytes that are no PNG give no picture and a log line, nothing worse.
    QByteArray junk("not a picture at all");
    msb_text change = text;
    change.pictureSize = uint32_t(junk.size());
    change.picture = junk.data();
    // The copied record has the written-back id, so this reaches the same label, and the failed
    // picture must also remove the green one.
    send(service, MSB_CHANGE_TEXT, &change);
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
    // The path is relative, so the log is looked for under the current working directory.
    QFile log("./temp/maingui.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromLocal8Bit(log.readAll()).contains("no PNG"));
}

void TestStatusBar::longText()
{
    MSBStatusBar service;
    service.SetMSBStatusBar(m_bar);
    msb_text text = textRecord(QString(), 1);
    // Overwrites every unit, the closing zero included, so the service has to find the end by the
    // field's size.
    for (unsigned short& unit : text.text)
        unit = 'w'; // no closing zero in the field
    text.width = 2000;
    send(service, MSB_ADD_TEXT, &text);
    // The label must stop at 254 characters and read nothing beyond the field.
    QCOMPARE(labelOf(text)->text(), QString(254, 'w'));
}

// Supplies a main that creates the QApplication the widgets need and then runs the slots, with
// init and cleanup around each row.
QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
