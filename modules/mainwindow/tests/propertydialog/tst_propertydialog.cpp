// The modal property dialog a module asks for with its page: OK hands the
// edited copy back and answers 1, an owner that refuses the values keeps the
// dialog open, Cancel, Escape and the close button send nothing and answer
// 0, and a request without a page answers 1 without a dialog.
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/propertydialog.h"
#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/vormistyle.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

// Opens the property dialog by sending the module PROPERTY_SHOW_DLG, while the fake core answers
// as the page's owner. An action queued in m_script works the dialog in the user's place and
// returns its result. It has to be queued before the message goes out, because showDialog comes
// back only when the dialog has ended. What the owner is told lands in m_handed, which init clears
// along with the owner's answer.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Only the addresses of these two matter: they identify the owner and its object, and the answers
// in init compare against them.
int g_owner = 0;
int g_ownerObject = 0;

// Makes a zero-terminated copy: "Chart" gives six units, five copied and a last one left at 0. The
// data of a temporary lasts until the end of the call it is passed to.
QVector<unsigned short> utf16(const QString& text)
{
    QVector<unsigned short> units(text.size() + 1, 0);
    std::memcpy(units.data(), text.utf16(), size_t(text.size()) * 2);
    return units;
}

// One group with Width as item 0 (value 2, range 1 to 10) and Title as item 1. The answer in init
// reads the items back by these positions.
std::unique_ptr<CPropertyHead> stubPage()
{
    CORE_OBJECT_SYSTEM owner{&g_owner, &g_ownerObject};
    std::unique_ptr<CPropertyHead> head(
        new CPropertyHead(utf16("Chart").data(), utf16("Chart settings").data(), utf16("Chart").data(), owner));
    const int group = head->CreatePropertyGroup("Lines");
    head->AddPropertyIntItem(group, utf16("Width").data(), utf16("").data(), 2, 1, 10, false);
    head->AddPropertyTextItem(group, utf16("Title").data(), utf16("").data(), utf16("EURUSD").data());
    return head;
}

// The flags start at -1 so that a message which did not arrive differs from one that brought 0.
struct Handed
{
    int count = 0;
    int apply = -1;
    int dialog = -1;
    int width = 0;
    QString title;
    int initCount = 0;
    int initBeforeShown = -1;
};
} // namespace

class TestPropertyDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_script;
    Handed m_handed;
    // Written into the change's apply field as the owner's verdict: 1 accepts the values, 0
    // refuses them and keeps the dialog open.
    int m_ownerAnswer = 1;

    // Returns the module's answer to the message. How the dialog ended is reported separately, in
    // record->result.
    int showDialog(fxwcShowDlg* record)
    {
        return module.ReceiveMessageWrap(nullptr, PROPERTY_SHOW_DLG, reinterpret_cast<FX_WPARAM>(record), 0);
    }

private slots:
    // QApplication takes ownership of the style; the width and colour checked in the picture are
    // those under this style.
    void initTestCase() { QApplication::setStyle(new CVormiStyle()); }
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_script.reset(new fxtest::CScriptedDialogs());
        m_handed = Handed();
        m_ownerAnswer = 1;
        m_core->Answer(PROPERTY_CHANGE_DATA, [this](void* target, FX_WPARAM wparam, FX_LPARAM) {
            auto* change = reinterpret_cast<PROPERTY_CHANGE*>(wparam);
            // A change addressed to another owner or object is answered 1 and not counted, so a
            // test expecting one hand-over fails.
            if (target != &g_owner || change->object != &g_ownerObject)
                return 1;
            ++m_handed.count;
            // Read before the verdict is stored, since the same field carries the flag in and the
            // answer out.
            m_handed.apply = change->apply;
            m_handed.dialog = change->dialog;
            CPropertyHead page(*change->page);
            m_handed.width = page.GetPropertyItem(0, 0).toInt();
            m_handed.title = page.GetPropertyItem(0, 1).toString();
            change->apply = m_ownerAnswer;
            return 0;
        });
        m_core->Answer(PROPERTY_INIT_USER_DLG, [this](void* target, FX_WPARAM wparam, FX_LPARAM) {
            if (target == &g_owner && wparam)
                ++m_handed.initCount;
            return 0;
        });
    }
    void cleanup()
    {
        // Taken down in the reverse of the order in init, the scripted dialogs first and the
        // environment last.
        m_script.reset();
        m_core.reset();
        m_env.reset();
    }

    void okHandsTheChangeBack();
    void ownerRefusingKeepsTheDialog();
    void endedWithoutOk_data();
    void endedWithoutOk();
    void noPageNoDialog_data();
    void noPageNoDialog();
    void withoutMainWindowNoParent();
};

void TestPropertyDialog::okHandsTheChangeBack()
{
    std::unique_ptr<CPropertyHead> page = stubPage();
    QImage picture;
    // Runs inside showDialog. The picture is taken before the edits, and the checks on it follow
    // after the dialog has closed.
    m_script->queueDialogAction([this, &picture](QDialog& dialog) {
        // The owner heard of the dialog before it was on screen.
        m_handed.initBeforeShown = m_handed.initCount;
        dialog.show();
        // -2 here and -3 below mark a step that failed; they differ from Accepted (1) and Rejected
        // (0).
        if (!QTest::qWaitForWindowExposed(&dialog))
            return -2;
        picture = dialog.grab().toImage();
        auto* width = dialog.findChild<QSpinBox*>();
        auto* title = dialog.findChild<QLineEdit*>();
        if (!width || !title)
            return -3;
        width->setValue(7);
        title->setText("GBPUSD");
        QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
        return dialog.result();
    });
    // The result starts at 7, which is neither outcome, so the check shows that the module wrote
    // it.
    fxwcShowDlg record{&page->page(), 7};
    QCOMPARE(showDialog(&record), 0);
    QCOMPARE(m_script->dialogCount(), 1);
    QCOMPARE(record.result, 1);
    // The count copied at the start of the action is already 1, so the init message came before
    // show().
    QCOMPARE(m_handed.initBeforeShown, 1);
    QCOMPARE(m_handed.count, 1);
    QCOMPARE(m_handed.apply, 1);
    QCOMPARE(m_handed.dialog, 1);
    QCOMPARE(m_handed.width, 7);
    QCOMPARE(m_handed.title, QString("GBPUSD"));
    // The owner's page is its own: it takes the values from the copy.
    QCOMPARE(page->GetPropertyItem(0, 0).toInt(), 2);

    // What the user sees: the page titled by its name, the dialog's colour
    // and the two buttons side by side below the page.
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.width(), 231);
    // Two pixels in from the lower left corner, where the dialog's own background shows.
    QCOMPARE(picture.pixelColor(2, picture.height() - 2), QColor(243, 243, 247));
}

void TestPropertyDialog::ownerRefusingKeepsTheDialog()
{
    std::unique_ptr<CPropertyHead> page = stubPage();
    m_ownerAnswer = 0;
    bool stayedOpen = false;
    m_script->queueDialogAction([&stayedOpen](QDialog& dialog) {
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
        // Read between the two clicks: the refused OK must leave the dialog visible, and Cancel
        // then ends it.
        stayedOpen = dialog.isVisible();
        QTest::mouseClick(dialog.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        return dialog.result();
    });
    fxwcShowDlg record{&page->page(), 7};
    QCOMPARE(showDialog(&record), 0);
    QVERIFY(stayedOpen);
    // One hand-over from OK; Cancel adds none.
    QCOMPARE(m_handed.count, 1);
    QCOMPARE(record.result, 0);
}

void TestPropertyDialog::endedWithoutOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void TestPropertyDialog::endedWithoutOk()
{
    QFETCH(QString, how);
    std::unique_ptr<CPropertyHead> page = stubPage();
    m_script->queueDialogAction([how](QDialog& dialog) {
        dialog.show();
        // The value is changed first, within its range of 1 to 10, so that there is an edit to
        // throw away.
        if (auto* width = dialog.findChild<QSpinBox*>())
            width->setValue(9);
        if (how == "cancel")
            QTest::mouseClick(dialog.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        // -1 reports a dialog that is still open, which the expected result of 0 then catches.
        return dialog.isVisible() ? -1 : dialog.result();
    });
    fxwcShowDlg record{&page->page(), 7};
    QCOMPARE(showDialog(&record), 0);
    QCOMPARE(record.result, 0);
    QCOMPARE(m_handed.count, 0);
    // Counts the messages themselves, so it also catches one sent to a wrong owner, which m_handed
    // would not count.
    QCOMPARE(m_core->Count(PROPERTY_CHANGE_DATA), 0);
}

void TestPropertyDialog::noPageNoDialog_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::newRow("null record") << false;
    QTest::newRow("null page") << true;
}

void TestPropertyDialog::noPageNoDialog()
{
    QFETCH(bool, withRecord);
    fxwcShowDlg record{nullptr, 7};
    QCOMPARE(showDialog(withRecord ? &record : nullptr), 1);
    // Still 7: a request without a page leaves the record's result alone.
    QCOMPARE(record.result, 7);
    QCOMPARE(m_script->dialogCount(), 0);
    // Built directly without a page, the dialog refuses.
    QVERIFY_EXCEPTION_THROWN(CPopertyDialog(nullptr, nullptr), AddIndDialogException);
}

void TestPropertyDialog::withoutMainWindowNoParent()
{
    std::unique_ptr<CPropertyHead> page = stubPage();
    // Set by the dialog's action; a widget of the test until then.
    QWidget unset;
    // Starts as a real widget, so a null at the end proves that the action ran and found no
    // parent.
    QWidget* parent = &unset;
    m_script->queueDialogAction([&parent](QDialog& dialog) {
        parent = dialog.parentWidget();
        return int(QDialog::Rejected);
    });
    fxwcShowDlg record{&page->page(), 7};
    // Without a main window the dialog has no parent.
    QCOMPARE(showDialog(&record), 0);
    QCOMPARE(m_script->dialogCount(), 1);
    QCOMPARE(parent, static_cast<QWidget*>(nullptr));
    QCOMPARE(record.result, 0);
}

QTEST_MAIN(TestPropertyDialog)
#include "tst_propertydialog.moc"
