// The chart history limit dialog, opened by the main window's slot and run in
// a real modal loop: Yes sends the chosen number of intervals to the core
// (3000 untouched), Cancel sends nothing, Help asks the core for its page and
// leaves the dialog open, and the dialog keeps the size of its form.
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/mylimitdialog.h"
#include "modules/mainwindow/vormistyle.h"

#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

FX_DECLARE_MODULE(CMainWindowModule)

class TestHistoryLimit : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    // A QPointer goes null if the window is destroyed elsewhere, so cleanup() then deletes a null
    // pointer, which does nothing.
    QPointer<CMainWindow> m_window;
    QString m_helpTopic;

private slots:
    void initTestCase() { QApplication::setStyle(new CVormiStyle()); }
    void init()
    {
        // init() runs before every test function and every data row, so message and dialog counts
        // start from zero. The window is created last, when the core is attached to the module and
        // can take its messages; cleanup() goes in the reverse order, so the window is gone before
        // the objects it may use.
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        m_helpTopic.clear();
        // The word parameter holds a pointer to zero-terminated UTF-16 text. fromUtf16() copies it
        // during the call, so the topic stays valid after the sender's string is gone.
        m_core->Answer(CORE_SHOW_HELP, [this](void*, FX_WPARAM w, FX_LPARAM) {
            m_helpTopic = QString::fromUtf16(reinterpret_cast<const char16_t*>(w));
            return 0;
        });
        m_window = new CMainWindow(&module, nullptr, "Vormi main window");
    }
    void cleanup()
    {
        delete m_window.data();
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
    }

    void answers_data();
    void answers();
    void helpKeepsTheDialog();
    void enterOnHelpIsOk();
    void looks();
};

void TestHistoryLimit::answers_data()
{
    QTest::addColumn<QString>("action"); // "yes", "cancel", "escape", "close"
    // An index into the dialog's combo box: 0 to 3 stand for 3000, 5000, 15000 and 25000, so
    // choice 2 has to send 15000. The rows that send nothing change the choice first, so a
    // selection that leaked out would show.
    QTest::addColumn<int>("choice"); // -1: untouched
    QTest::addColumn<int>("sent"); // 0: nothing sent
    QTest::newRow("Yes, untouched") << "yes" << -1 << 3000;
    QTest::newRow("Yes, 15000") << "yes" << 2 << 15000;
    QTest::newRow("Yes, 25000") << "yes" << 3 << 25000;
    QTest::newRow("Cancel") << "cancel" << 2 << 0;
    QTest::newRow("Escape") << "escape" << 1 << 0;
    QTest::newRow("close button") << "close" << 1 << 0;
}

void TestHistoryLimit::answers()
{
    QFETCH(QString, action);
    QFETCH(int, choice);
    QFETCH(int, sent);
    QString parentName;
    // The action receives the dialog and enters exec() itself. Since exec() blocks until the
    // dialog closes, the clicks are queued with a zero timer beforehand and run inside the loop.
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        parentName = dialog.parentWidget() ? dialog.parentWidget()->objectName() : QString();
        // The user acts once the dialog's own loop runs.
        QTimer::singleShot(0, &dialog, [&dialog, action, choice] {
            auto* combo = dialog.findChild<QComboBox*>("comboLimit");
            if (choice >= 0)
                combo->setCurrentIndex(choice);
            if (action == "yes")
                QTest::mouseClick(dialog.findChild<QPushButton*>("buttonOk"), Qt::LeftButton);
            else if (action == "cancel")
                QTest::mouseClick(dialog.findChild<QPushButton*>("buttonCancel"), Qt::LeftButton);
            else if (action == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        return dialog.exec();
    });
    m_window->OnSetLimitationData();
    QCOMPARE(m_dialogs->dialogCount(), 1);
    QCOMPARE(parentName, QString("Vormi main window"));
    // A value of 0 marks the rows without a message. Otherwise the number travels in the long
    // parameter, the word parameter stays 0, and the one message goes to the core's own handle.
    if (sent) {
        QCOMPARE(m_core->Count(CORE_CHANGE_LEN_DPA), 1);
        const fxtest::SentMessage* message = m_core->Last(CORE_CHANGE_LEN_DPA);
        QCOMPARE(message->target, m_core->Handle());
        QCOMPARE(message->wparam, FX_WPARAM(0));
        QCOMPARE(message->lparam, FX_LPARAM(sent));
    } else {
        QCOMPARE(m_core->Count(CORE_CHANGE_LEN_DPA), 0);
    }
}

void TestHistoryLimit::helpKeepsTheDialog()
{
    bool openAfterHelp = false;
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, &openAfterHelp] {
            QTest::mouseClick(dialog.findChild<QPushButton*>("buttonHelp"), Qt::LeftButton);
            // Read between the two clicks, because the Cancel click that ends the loop hides the
            // dialog. The flag starts as false, so an action that never ran fails the test too.
            openAfterHelp = dialog.isVisible();
            QTest::mouseClick(dialog.findChild<QPushButton*>("buttonCancel"), Qt::LeftButton);
        });
        return dialog.exec();
    });
    m_window->OnSetLimitationData();
    QVERIFY(openAfterHelp);
    QCOMPARE(m_helpTopic, QString("data_int.htm"));
    QCOMPARE(m_core->Count(CORE_SHOW_HELP), 1);
    QCOMPARE(m_core->Count(CORE_CHANGE_LEN_DPA), 0);
}

// Enter with the focus on Help does what OK does, in the dialog's own loop;
// the help page opens on a click only.
void TestHistoryLimit::enterOnHelpIsOk()
{
    // -2 is neither Accepted (1) nor Rejected (0) nor the -1 used below, so it shows that the
    // dialog was never run.
    int result = -2;
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            // Key and focus handling depend on the active window, so the dialog is activated
            // before Help gets the focus.
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            auto* help = dialog.findChild<QPushButton*>("buttonHelp");
            help->setFocus(Qt::TabFocusReason);
            QTest::keyClick(help, Qt::Key_Return);
            // If Enter didn't close the dialog, exec() would go on waiting; done(-1) ends it with
            // a result that fails the comparison with Accepted.
            if (dialog.isVisible())
                dialog.done(-1);
        });
        result = dialog.exec();
        return result;
    });
    m_window->OnSetLimitationData();
    QCOMPARE(m_core->Count(CORE_SHOW_HELP), 0);
    QCOMPARE(result, int(QDialog::Accepted));
}

void TestHistoryLimit::looks()
{
    CMyLimitDialog dialog(m_window, nullptr, false, {});
    QCOMPARE(dialog.windowTitle(), QString("Hide old data"));
    auto* combo = dialog.findChild<QComboBox*>("comboLimit");
    QStringList choices;
    for (int i = 0; i < combo->count(); ++i)
        choices << combo->itemText(i);
    QCOMPARE(choices, (QStringList{"3000", "5000", "15000", "25000"}));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(dialog.getLimitData(), 3000);
    // An entry that isn't a number gives the default of 3000. The four real choices have the
    // indexes 0 to 3, so the added one is 4.
    combo->addItem("many");
    combo->setCurrentIndex(4);
    QCOMPARE(dialog.getLimitData(), 3000);
    QCOMPARE(dialog.findChild<QPushButton*>("buttonOk")->text(), QString("Yes"));
    QCOMPARE(dialog.findChild<QLabel*>("textLabel1")->text(), QString("In all chart windows leave not more than"));
    // Not resizable: the size the form had, at least 511 by 135.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.width() >= 511 && dialog.height() >= 135);
    QVERIFY(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize before = dialog.size();
    // With minimum and maximum size equal, Qt clamps the request for 100 more pixels in each
    // direction back to the old size.
    dialog.resize(before + QSize(100, 100));
    QCOMPARE(dialog.size(), before);
    const QImage picture = dialog.grab().toImage();
    QCOMPARE(picture.size(), before);
    // The button row along the bottom: Help at the left, Cancel at the right.
    auto* help = dialog.findChild<QPushButton*>("buttonHelp");
    auto* cancel = dialog.findChild<QPushButton*>("buttonCancel");
    QVERIFY(help->geometry().bottom() > dialog.height() / 2);
    QVERIFY(help->x() < cancel->x());
}

QTEST_MAIN(TestHistoryLimit)
#include "tst_historylimit.moc"
