// The notice of a settings file kept aside must be seen: it stands over the
// main window, whether that window was up before the file was read or
// appeared after it, as it does at a start.
#include "modkit/settings/brokenfile.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {
QMessageBox* noticeBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            if (box->isVisible() && box->windowTitle() == QLatin1String("Settings kept aside"))
                return box;
    return nullptr;
}
} // namespace

class TestBrokenFile : public QObject
{
    Q_OBJECT

    QString damagedFile(const QTemporaryDir& dir, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("mainWindow.vsd"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void noticeStandsOverTheMainWindow_data()
    {
        QTest::addColumn<bool>("windowFirst");
        QTest::newRow("main window already shown") << true;
        QTest::newRow("main window shown after the read") << false;
    }
    void noticeStandsOverTheMainWindow()
    {
        QFETCH(bool, windowFirst);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray bytes("<MainWindow><Cut");
        const QString path = damagedFile(dir, bytes);
        QVERIFY(!path.isEmpty());

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("terminal"));
        if (windowFirst)
            window.show();
        QCOMPARE(fx::SetBrokenFileAside(path, QStringLiteral("could not be parsed")), fx::BrokenFileName(path));
        if (!windowFirst) {
            // The start goes on: the event loop runs before the window is up.
            QCoreApplication::processEvents();
            QVERIFY(!noticeBox());
            window.show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(noticeBox(), 10000);
        QPointer<QMessageBox> box = noticeBox();
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(box->isWindow());
        QVERIFY(!box->isModal());
        QVERIFY(box->text().contains(fx::BrokenFileName(path)));
        QFile aside(fx::BrokenFileName(path));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), bytes);
        box->close();
        QTRY_VERIFY(box.isNull());
    }
};

QTEST_MAIN(TestBrokenFile)
#include "tst_brokenfile.moc"
