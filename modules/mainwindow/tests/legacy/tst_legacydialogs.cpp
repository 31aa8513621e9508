// The legacy dialogs as classes: the trading-account login form with the
// logins the real module remembers, and its edit and link widgets.
#include "modules/mainwindow/legacy/dialogs/authorizeids.h"
#include "modules/mainwindow/legacy/dialogs/fxcombobox.h"
#include "modules/mainwindow/legacy/dialogs/fxmainlineedit.h"
#include "modules/mainwindow/legacy/dialogs/labelaction.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/legacyhostmain.h"
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/shared/fxlineedit.h"
#include "modules/mainwindow/startupparameters.h"

#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

FX_DECLARE_MODULE(CMainWindowModule)
void fxInitMainWindowResources();

namespace {
// The English texts of the main window, as the core's translator gives them.
class EnglishTexts : public QTranslator
{
public:
    QString translate(const char*, const char* key, const char*, int) const override
    {
        for (int i = 0; key && i < mainWindowTextCount(); ++i)
            if (std::strcmp(key, mainWindowTextKey(i)) == 0)
                return QString::fromUtf8(mainWindowText(i));
        return QString();
    }
    bool isEmpty() const override { return false; }
};

CFxLineEdit* passwordField(CAuthorizeIds& form)
{
    for (auto* edit : form.findChildren<CFxLineEdit*>())
        if (edit->echoMode() == QLineEdit::Password)
            return edit;
    return nullptr;
}

QComboBox* accountField(CAuthorizeIds& form)
{
    return form.findChild<QComboBox*>(QStringLiteral("comboListLogin"));
}

QPushButton* loginButton(CAuthorizeIds& form)
{
    return form.findChild<QPushButton*>(QStringLiteral("ButtonLogin"));
}

gui::LabelAction* newAccountLink(CAuthorizeIds& form)
{
    return form.findChild<gui::LabelAction*>();
}
} // namespace

class TestLegacyDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    CMainWindowLegacyHost m_host;
    EnglishTexts m_texts;
    QList<QUrl> m_opened;

    // Runs the form as its opener would, in a real nested loop; the steps
    // act inside that loop once the form is shown.
    int runForm(CAuthorizeIds& form, const std::function<void()>& steps)
    {
        m_dialogs->queueDialogAction([steps](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, steps] {
                if (!QTest::qWaitForWindowExposed(&dialog))
                    return dialog.done(-7);
                steps();
                // Whatever the steps left open closes here, so no test hangs.
                QTimer::singleShot(0, &dialog, [&dialog] {
                    if (dialog.isVisible())
                        dialog.done(-5);
                });
            });
            return dialog.exec();
        });
        return fx::Dialogs().execDialog(form);
    }

private slots:
    void initTestCase()
    {
        fxInitMainWindowResources();
        QCoreApplication::installTranslator(&m_texts);
    }

    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        fx::SetDialogProvider(m_dialogs.get());
        legacy::SetHost(&m_host);
        CStartUpParameters& start = module.services().startData();
        start.clearListLastLogin();
        for (const char* login : {"alpha", "beta", "gamma"})
            start.addListLastLogin(QString::fromLatin1(login));
        m_opened.clear();
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
    }

    void cleanup()
    {
        module.services().startData().clearListLastLogin();
        legacy::SetHost(nullptr);
        fx::SetDialogProvider(nullptr);
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
    }

    // ---- login form

    void loginShowsRememberedLogins()
    {
        CAuthorizeIds form(nullptr);
        QComboBox* account = accountField(form);
        QVERIFY(account && passwordField(form) && loginButton(form));
        QStringList items;
        for (int i = 0; i < account->count(); ++i)
            items << account->itemText(i);
        QCOMPARE(items, QStringList({"alpha", "beta", "gamma"}));
        QCOMPARE(account->currentText(), QStringLiteral("gamma"));
        QVERIFY(!loginButton(form)->isEnabled());
        QCOMPARE(form.windowTitle(), QStringLiteral("Trading account login"));
        QCOMPARE(loginButton(form)->text(), QStringLiteral("Ok"));
        QCOMPARE(form.size(), QSize(360, 100).expandedTo(form.minimumSizeHint()));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(passwordField(form)));
        keepGrab(&form, "legacy-login");
    }

    void loginWithoutRememberedLogins()
    {
        module.services().startData().clearListLastLogin();
        CAuthorizeIds form(nullptr);
        QCOMPARE(accountField(form)->count(), 0);
        QVERIFY(accountField(form)->currentText().isEmpty());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(QApplication::focusWidget() == accountField(form)
                    || QApplication::focusWidget() == accountField(form)->lineEdit());
    }

    void loginButtonFollowsTexts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("password typed") << "gamma" << "secret" << true;
        QTest::newRow("no password") << "gamma" << "" << false;
        QTest::newRow("account cleared") << "" << "secret" << false;
        QTest::newRow("blanks count as a password") << "gamma" << "   " << true;
        QTest::newRow("account typed again") << "delta" << "secret" << true;
    }

    void loginButtonFollowsTexts()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        CAuthorizeIds form(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClicks(passwordField(form), "x");
        accountField(form)->lineEdit()->selectAll();
        QTest::keyClick(accountField(form)->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(accountField(form)->lineEdit(), account);
        passwordField(form)->clear();
        QTest::keyClicks(passwordField(form), password);
        QCOMPARE(loginButton(form)->isEnabled(), enabled);
        QCOMPARE(form.TestText(), enabled);
    }

    // Return, or the button, takes both texts and closes the form accepted,
    // once: the opener logs in once.
    void loginActionAcceptsOnce_data()
    {
        QTest::addColumn<int>("how"); // 0 Return in the password, 1 in the account box, 2 the button,
                                      // 3 in the box's edit line
        QTest::newRow("return in password") << 0;
        QTest::newRow("return in account box") << 1;
        QTest::newRow("login button") << 2;
        // The edit line passes Return on to the box, which hands it back.
        QTest::newRow("return in account edit line") << 3;
    }

    void loginActionAcceptsOnce()
    {
        QFETCH(int, how);
        CAuthorizeIds form(nullptr);
        QSignalSpy accepted(&form, &QDialog::accepted);
        QSignalSpy finished(&form, &QDialog::finished);
        const int result = runForm(form, [&form, how] {
            QTest::keyClicks(passwordField(form), "s3cret");
            if (how == 0)
                QTest::keyClick(passwordField(form), Qt::Key_Return);
            else if (how == 1)
                QTest::keyClick(accountField(form), Qt::Key_Return);
            else if (how == 3)
                QTest::keyClick(accountField(form)->lineEdit(), Qt::Key_Return);
            else
                QTest::mouseClick(loginButton(form), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(form.accountName(), QStringLiteral("gamma"));
        QCOMPARE(form.password(), QStringLiteral("s3cret"));
    }

    void returnWithATextMissingKeepsTheFormOpen_data()
    {
        QTest::addColumn<bool>("clearAccount");
        QTest::addColumn<bool>("inPassword");
        QTest::newRow("no password, return in password") << false << true;
        QTest::newRow("no password, return in account") << false << false;
        QTest::newRow("no account, return in password") << true << true;
    }

    void returnWithATextMissingKeepsTheFormOpen()
    {
        QFETCH(bool, clearAccount);
        QFETCH(bool, inPassword);
        CAuthorizeIds form(nullptr);
        bool stillOpen = false;
        const int result = runForm(form, [&] {
            if (clearAccount) {
                accountField(form)->lineEdit()->clear();
                QTest::keyClicks(passwordField(form), "pw");
            }
            QWidget* field = inPassword ? static_cast<QWidget*>(passwordField(form))
                                        : static_cast<QWidget*>(accountField(form)->lineEdit());
            QTest::keyClick(field, Qt::Key_Return);
            stillOpen = form.isVisible();
        });
        QVERIFY(stillOpen);
        QCOMPARE(result, -5); // closed by the runner, not by the form
        QVERIFY(form.password().isEmpty());
    }

    // Escape and the title-bar button reject, and the typed password goes
    // with the rejected form.
    void rejectLeavesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("title-bar button") << false;
    }

    void rejectLeavesNothing()
    {
        QFETCH(bool, escape);
        CAuthorizeIds form(nullptr);
        const int result = runForm(form, [&form, escape] {
            QTest::keyClicks(passwordField(form), "s3cret");
            if (escape)
                QTest::keyClick(passwordField(form), Qt::Key_Escape);
            else
                form.close();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(form.accountName().isEmpty());
        QVERIFY(form.password().isEmpty());
        QVERIFY(passwordField(form)->text().isEmpty());
    }

    void newAccountLinkOpensTheEditionPage()
    {
        CAuthorizeIds form(nullptr);
        bool stillOpen = false;
        QString typed;
        runForm(form, [&] {
            QTest::keyClicks(passwordField(form), "pw");
            QTest::mouseClick(newAccountLink(form), Qt::LeftButton);
            stillOpen = form.isVisible();
            typed = passwordField(form)->text();
        });
        QVERIFY(stillOpen);
        QCOMPARE(typed, QStringLiteral("pw"));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl(module.edition().GetAccountNew()));
        QCOMPARE(module.edition().GetAccountNew(), QString::fromLatin1(CEditionData::kSiteAddress));
    }

    // ---- edit and link widgets

    void comboMenuTexts_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("stored");
        QTest::newRow("null takes the default") << QString() << "Copy";
        QTest::newRow("empty is kept") << QString("") << "";
        QTest::newRow("a text is kept") << QString("Kopieren") << "Kopieren";
    }

    void comboMenuTexts()
    {
        QFETCH(QString, copy);
        QFETCH(QString, stored);
        CFxComboBox combo(nullptr, "combo");
        QVERIFY(combo.isEditable());
        QCOMPARE(combo.lineEdit(), static_cast<QLineEdit*>(combo.editLine()));
        combo.setPopupMenuText("U", QString(), "X", copy, "V", "C", "A");
        QCOMPARE(combo.popupMenuText(3), stored);
        QCOMPARE(combo.popupMenuText(1), QStringLiteral("Redo"));
        QCOMPARE(combo.editLine()->popupMenuText(3), stored);
        QCOMPARE(combo.editLine()->popupMenuText(0), QStringLiteral("U"));
    }

    void comboReadOnlyFlag()
    {
        CFxComboBox chosen(true, nullptr, "chosen");
        QVERIFY(chosen.isEditable());
        QVERIFY(chosen.editLine()->isReadOnly());
        CFxComboBox typed(false, nullptr, "typed");
        QVERIFY(typed.isEditable());
        QVERIFY(!typed.editLine()->isReadOnly());
        QCOMPARE(typed.objectName(), QStringLiteral("typed"));
    }

    void mainEditMenuTexts()
    {
        CFxMainLineEdit edit(nullptr, "edit");
        edit.setPopupMenuText(QString(), QString(""), "Schneiden", "Alles");
        QCOMPARE(edit.popupMenuText(0), QStringLiteral("Copy"));
        QCOMPARE(edit.popupMenuText(1), QStringLiteral("Paste"));
        QCOMPARE(edit.popupMenuText(2), QStringLiteral("Schneiden"));
        QCOMPARE(edit.popupMenuText(3), QStringLiteral("Alles"));
    }

    void mainEditMenuEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QList<bool>>("enabled"); // copy, paste, cut, select all
        QTest::newRow("fresh, empty clipboard") << "" << 0 << 0 << false << "" << QList<bool>{false, false, false, false};
        QTest::newRow("fresh, clipboard text") << "" << 0 << 0 << false << "clip" << QList<bool>{false, true, false, false};
        QTest::newRow("part selected") << "abcdef" << 1 << 2 << false << "clip" << QList<bool>{true, true, true, true};
        QTest::newRow("part selected, no clipboard") << "abcdef" << 1 << 2 << false << "" << QList<bool>{true, false, true, true};
        QTest::newRow("all selected") << "abcdef" << 0 << 6 << false << "clip" << QList<bool>{true, true, true, false};
        QTest::newRow("nothing selected") << "abcdef" << 0 << 0 << false << "" << QList<bool>{false, false, false, true};
        QTest::newRow("read-only") << "abcdef" << 1 << 2 << true << "clip" << QList<bool>{true, false, false, true};
    }

    void mainEditMenuEntries()
    {
        QFETCH(QString, text);
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(bool, readOnly);
        QFETCH(QString, clipboard);
        QFETCH(QList<bool>, enabled);
        QApplication::clipboard()->setText(clipboard);
        CFxMainLineEdit edit(nullptr, nullptr);
        edit.setText(text);
        edit.setReadOnly(readOnly);
        if (selectLength > 0)
            edit.setSelection(selectFrom, selectLength);
        else
            edit.deselect();
        std::unique_ptr<QMenu> menu(edit.createPopupMenu());
        QCOMPARE(menu->parent(), static_cast<QObject*>(&edit));
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 4);
        QList<bool> shown;
        for (QAction* action : actions)
            shown << action->isEnabled();
        QCOMPARE(shown, enabled);
        QCOMPARE(actions[0]->shortcut(), QKeySequence("Ctrl+C"));
        QCOMPARE(actions[3]->shortcut(), QKeySequence("Ctrl+A"));
    }

    void mainEditMenuCommands_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("copy") << 0 << "abcdef" << "bc" << "bc";
        QTest::newRow("paste") << 1 << "aXYdef" << "" << "XY";
        QTest::newRow("cut") << 2 << "adef" << "" << "bc";
        QTest::newRow("select all") << 3 << "abcdef" << "abcdef" << "XY";
        QTest::newRow("4 does nothing") << 4 << "abcdef" << "bc" << "XY";
        QTest::newRow("-1 does nothing") << -1 << "abcdef" << "bc" << "XY";
        QTest::newRow("100 does nothing") << 100 << "abcdef" << "bc" << "XY";
    }

    void mainEditMenuCommands()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);
        QApplication::clipboard()->setText("XY");
        CFxMainLineEdit edit(nullptr, nullptr);
        edit.setText("abcdef");
        edit.setSelection(1, 2);
        edit.clickMenuItem(id);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.selectedText(), selected);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }

    void labelActionPaints()
    {
        QPixmap picture(10, 10);
        picture.fill(Qt::red);
        gui::LabelAction label(nullptr, picture);
        label.resize(120, 40);
        label.setText("I");
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        const QImage image = label.grab().toImage();
        // The picture stretched over the whole button, no frame.
        for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 39), QPoint(119, 39)})
            QCOMPARE(QColor(image.pixel(corner)), QColor(Qt::red));
        // The text in blue, centred.
        QRect blue;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c.blue() > 150 && c.red() < 100)
                    blue |= QRect(x, y, 1, 1);
            }
        QVERIFY(!blue.isEmpty());
        QVERIFY(qAbs(blue.center().x() - 60) <= 4);
        QVERIFY(qAbs(blue.center().y() - 20) <= 6);

        gui::LabelAction colour(nullptr, QColor(Qt::green));
        colour.resize(50, 20);
        QCOMPARE(QColor(colour.grab().toImage().pixel(1, 1)), QColor(Qt::green));
        colour.SetColorBackground(Qt::yellow);
        QCOMPARE(colour.background(), QColor(Qt::yellow));
        QCOMPARE(QColor(colour.grab().toImage().pixel(1, 1)), QColor(Qt::yellow));
    }

private:
    static void keepGrab(QWidget* widget, const char* name)
    {
        const QImage image = widget->grab().toImage();
        QVERIFY(!image.isNull());
        image.save(QCoreApplication::applicationDirPath() + "/" + QLatin1String(name) + ".png");
    }
};

QTEST_MAIN(TestLegacyDialogs)
#include "tst_legacydialogs.moc"
