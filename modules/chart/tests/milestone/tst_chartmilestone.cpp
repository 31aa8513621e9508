// The notice that a chart changed, as the main window receives it: the
// operation's text in the local 8-bit encoding, cut to 254 bytes and
// zero-terminated within its field, the rest of the field zero.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

class TestChartMilestone : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;

    // The text field of the main window's last notice, whole.
    QByteArray lastNotice()
    {
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_LAST_STATUS;
        void* main = rig->core().FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        const int size = rig->core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
        return QByteArray(command.text, size);
    }
    static QByteArray field(const QByteArray& text)
    {
        QByteArray bytes = text;
        bytes.append(QByteArray(int(sizeof(fxwcChangeShow::status)) - text.size(), '\0'));
        return bytes;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    void texts_data()
    {
        QTest::addColumn<int>("operation"); // 0 the text itself, 1 a new area, 2 a zoom change
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("plain") << 0 << "Scroll" << QByteArray("Scroll");
        QTest::newRow("beyond the field") << 0 << QString(300, 'a') << QByteArray(254, 'a');
        QTest::newRow("not Latin") << 0 << QString::fromUtf8("Zoom \xc3\xbc") << QByteArray("Zoom \xc3\xbc");
        QTest::newRow("new area") << 1 << QString() << QByteArray("Create area");
        QTest::newRow("zoom change") << 2 << QString() << QByteArray("Change zoom");
    }
    void texts()
    {
        QFETCH(int, operation);
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        switch (operation) {
        case 0: window->UndoMilestone(text); break;
        case 1: window->CreateArea(-1); break;
        default: window->ChangeZoom(-30); break;
        }
        QCOMPARE(lastNotice(), field(sent));
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartMilestone)
#include "tst_chartmilestone.moc"
