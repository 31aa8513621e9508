// A new user's road into game mode, walked through the whole terminal: the
// broker stand-in runs as its own program, the staged plug-ins run in a
// real core on a private copy of the shipped settings and demo data, and
// the test types an account number and a password into the dealing
// window's login page. The closed market's form offers game mode; its
// switch is taken inside the form's own modal loop. Then game mode is on,
// the session is logged in at the game-mode dealer, the quote table's
// prices move with the replay, an instant deal is confirmed and its
// position closed, each step heard from the shipped sound files.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/staging.h"
#include "modkit/testing/testenvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The whole terminal starts under the sanitizers beside the other tests; on a
// loaded machine a step can take many times its usual second or two.
constexpr int kStepBound = 60000;
// Every box and dialog runs its own nested event loop, as for a user;
// the answer is given from inside that loop once it runs, so whatever
// arrives meanwhile (packets, timers, the replay) is handled under it.
class CLiveDialogs : public CDialogProvider
{
public:
    CLiveDialogs() { fx::SetDialogProvider(this); }
    ~CLiveDialogs() override { fx::SetDialogProvider(nullptr); }

    QStringList shown;
    // Called inside the nested loop of a dialog of that object name.
    QHash<QString, std::function<void(QDialog&)>> answers;

    int execMessageBox(QMessageBox& box) override
    {
        shown << QStringLiteral("box: ") + box.text();
        QPointer<QMessageBox> guard(&box);
        QTimer::singleShot(0, &box, [guard] {
            if (!guard)
                return;
            QAbstractButton* button = guard->defaultButton();
            if (!button && !guard->buttons().isEmpty())
                button = guard->buttons().first();
            if (button)
                button->click();
            else
                guard->reject();
        });
        return box.exec();
    }
    int execDialog(QDialog& dialog) override
    {
        const QString name =
            dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : dialog.objectName();
        shown << name;
        QPointer<QDialog> guard(&dialog);
        auto answer = answers.value(name);
        QTimer::singleShot(0, &dialog, [guard, answer] {
            if (!guard)
                return;
            if (answer) {
                answer(*guard);
                return;
            }
            for (QPushButton* button : guard->findChildren<QPushButton*>())
                if (button->isDefault() && button->isVisible()) {
                    button->click();
                    return;
                }
            guard->accept();
        });
        return dialog.exec();
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
};

bool listens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return socket.waitForConnected(2000);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

template <typename T> QList<T*> visibleOf(QWidget* root, const char* className = nullptr)
{
    QList<T*> found;
    for (T* widget : root->findChildren<T*>())
        if (widget->isVisible() && (!className || widget->inherits(className)))
            found << widget;
    return found;
}

// The pictures stay beside the test for a reader.
QString pictureFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/practice-pictures");
    QDir().mkpath(folder);
    return folder;
}
} // namespace

class TestPractice : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLiveDialogs> dialogs;
    std::unique_ptr<CCore> core;
    QProcess standIn;
    QPointer<QMainWindow> window;
    quint16 realData = 0, realDealer = 0, demoData = 0, demoDealer = 0;
    quint16 quotePort = 0, newsPort = 0, gameDealer = 0, gameData = 0;

    QString etc() const { return env->Path() + "/root/share/apps/quarneforex/etc"; }
    // The sound player writes every sound here instead of playing it.
    QString soundLog() const { return env->WorkFolder() + "/sounds.log"; }
    QString shippedSound(const QString& file) const
    {
        return env->Path() + "/root/share/apps/quarneforex/snd/" + file;
    }
    // The sounds the terminal played, "kind path", in order.
    QStringList heard() const
    {
        QFile log(soundLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The quote table's grid: a tree on screen that is not the position
    // tree and lists the replayed pairs. The table is a window component
    // that the main window hosts beside the position form.
    QTreeWidgetItem* quoteRow(const QString& pair)
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* tree = qobject_cast<QTreeWidget*>(widget);
                tree && tree->isVisible() && !tree->inherits("CPositionTree"))
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    for (int column = 0; column < tree->columnCount(); ++column)
                        if (tree->topLevelItem(i)->text(column) == pair)
                            return tree->topLevelItem(i);
        return nullptr;
    }
    QString rowText(QTreeWidgetItem* row)
    {
        QStringList cells;
        for (int c = 0; row && c < row->columnCount(); ++c)
            cells << row->text(c);
        return cells.join('|');
    }
    QTreeWidget* positionTree()
    {
        const QList<QTreeWidget*> trees = visibleOf<QTreeWidget>(window, "CPositionTree");
        return trees.isEmpty() ? nullptr : trees.first();
    }
    QWidget* loginPage()
    {
        const QList<QWidget*> pages = visibleOf<QWidget>(window, "CMyNoWork");
        return pages.isEmpty() ? nullptr : pages.first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral(FX_STANDIN_PROGRAM)));
        QVERIFY(QFile::exists(QStringLiteral(FX_STAGED_SHARE) + "/etc/gm/GMData.vgm"));
        // A replay step in half a second instead of half a minute.
        qputenv("FX_GM_REPLAY_CYCLE_MS", "20");
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        // What a trader would hear is followed in the sound log; no sound
        // device is needed.
        qputenv("FX_SOUND_LOG", QFile::encodeName(soundLog()));
        QVERIFY(fxtest::copyTree(QStringLiteral(FX_STAGED_SHARE), env->Path() + "/root/share/apps/quarneforex"));
        for (quint16* port : {&realData, &realDealer, &demoData, &demoDealer, &quotePort, &newsPort, &gameDealer,
                              &gameData})
            QVERIFY((*port = fxtest::unusedLoopbackPort()) != 0);
        // The broker's servers where the terminal looks for them, on ports
        // of this test; game mode's local servers on others.
        QVERIFY(writeFile(etc() + "/transport.cfg",
                          QString("\r\n[QFReal]\r\nIP=127.0.0.1\r\nPortData=%1\r\nPortDealer=%2\r\n"
                                  "Secondary PortData=%1\r\nSecondary PortDealer=%2\r\n"
                                  "\r\n[QFVirtual]\r\nIP=127.0.0.1\r\nPortData=%3\r\nPortDealer=%4\r\n"
                                  "Secondary PortData=%3\r\nSecondary PortDealer=%4\r\n")
                              .arg(realData)
                              .arg(realDealer)
                              .arg(demoData)
                              .arg(demoDealer)
                              .toLatin1()));
        QVERIFY(writeFile(etc() + "/gm.cfg",
                          QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                                  "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n"
                                  "[News Server]\r\nPort=%2\r\n\r\n[QFReal]\r\nPortDealer=%3\r\nPortData=%4\r\n")
                              .arg(quotePort)
                              .arg(newsPort)
                              .arg(gameDealer)
                              .arg(gameData)
                              .toLatin1()));

        standIn.setProcessChannelMode(QProcess::ForwardedChannels);
        standIn.start(QStringLiteral(FX_STANDIN_PROGRAM),
                      {QStringLiteral("--ports"),
                       QString("%1,%2,%3,%4").arg(realData).arg(realDealer).arg(demoData).arg(demoDealer)});
        QVERIFY(standIn.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(listens(realData) && listens(realDealer), kStepBound);

        dialogs = std::make_unique<CLiveDialogs>();
        core = std::make_unique<CCore>();
        core->SetPaths(env->Path() + "/root", env->Home());
        // Every plug-in of the staged installation, the main window first as
        // the shipped configuration has it.
        QStringList plugins = QDir(QStringLiteral(FX_STAGED_MODULES)).entryList({QStringLiteral("*.so")}, QDir::Files,
                                                                                 QDir::Name);
        QVERIFY(plugins.removeOne(QStringLiteral("libMainWindowModule.so")));
        plugins.prepend(QStringLiteral("libMainWindowModule.so"));
        for (const QString& name : plugins)
            QCOMPARE(core->LoadModule(QStringLiteral(FX_STAGED_MODULES "/") + name, nullptr), 0);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->CreateInterfaces(0, nullptr);
        QApplication::installTranslator(core->Translator());
        core->LoadCustomization(QStringLiteral("English"));
        core->StartModules(0, nullptr);
        QCOMPARE(core->RunMainWindow(0, nullptr), 0);
        window = findMainWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        window->resize(1280, 860);
    }

    void cleanupTestCase()
    {
        if (window)
            window->close();
        QTRY_VERIFY(window.isNull());
        if (core) {
            QApplication::removeTranslator(core->Translator());
            core->StopModules();
        }
        core.reset();
        dialogs.reset();
        if (standIn.state() != QProcess::NotRunning) {
            standIn.terminate();
            QVERIFY(standIn.waitForFinished(10000));
        }
        env.reset();
    }

    void fromTheLoginPageIntoGameMode()
    {
        QTRY_VERIFY_WITH_TIMEOUT(loginPage(), kStepBound);
        QWidget* page = loginPage();
        QComboBox* login = page->findChild<QComboBox*>();
        QLineEdit* password = nullptr;
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (edit->parentWidget() != login)
                password = edit;
        QVERIFY(login && password);
        QTest::keyClicks(login, QStringLiteral("DB123456"));
        QTest::keyClicks(password, QStringLiteral("any password"));

        // The closed market's form, answered from inside its own loop: a
        // picture of it over the window, then its switch to game mode.
        bool switched = false;
        QString notice;
        dialogs->answers.insert(QStringLiteral("CNotWorkTimeMessage"), [&](QDialog& form) {
            for (QWidget* child : form.findChildren<QWidget*>())
                if (child->inherits("QTextBrowser") && child->isVisible())
                    notice = child->property("plainText").toString();
            form.grab().save(pictureFolder() + "/closed-market-form.png");
            window->grab().save(pictureFolder() + "/login-page-behind-the-form.png");
            for (QPushButton* button : form.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Switch to GameMode")) {
                    switched = true;
                    button->click();
                    return;
                }
            form.reject();
        });
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(switched, qPrintable(dialogs->shown.join(" / ")), kStepBound);
        QVERIFY2(notice.contains(QStringLiteral("The market is closed. Practise in game mode with recorded prices.")),
                 qPrintable(notice));

        // Game mode: the title says so, and the session logs in at the
        // game-mode dealer by itself; the position form replaces the page.
        QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle().contains(QStringLiteral("GAME MODE!")), kStepBound);
        QVERIFY(listens(gameDealer));
        QTRY_VERIFY_WITH_TIMEOUT(positionTree() != nullptr, kStepBound);
        QVERIFY(!loginPage());
        // That the session works at the game-mode dealer shows in the deal
        // below: the stand-in never confirms one.
    }

    void quotesMoveWithTheReplay()
    {
        QTreeWidgetItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = quoteRow(QStringLiteral("EUR/USD"))) != nullptr, kStepBound);
        // A price first, then another one a replay step or more later.
        QTRY_VERIFY_WITH_TIMEOUT(rowText(quoteRow(QStringLiteral("EUR/USD"))).contains(QRegularExpression("\\d\\.\\d{4}")),
                                 kStepBound);
        const QString first = rowText(quoteRow(QStringLiteral("EUR/USD")));
        QTRY_VERIFY2_WITH_TIMEOUT(rowText(quoteRow(QStringLiteral("EUR/USD"))) != first, qPrintable(first), kStepBound);
    }

    void instantDealConfirmed()
    {
        QTreeWidget* tree = positionTree();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 0);
        // The deal dialog rather than the order wizard, chosen in the main
        // window's deal menu.
        auto* dealMenu = window->findChild<QMenu*>(QStringLiteral("dealMenu"));
        QVERIFY(dealMenu);
        for (QAction* action : dealMenu->actions())
            if (action->text() == QStringLiteral("don't use wizard"))
                action->trigger();
        // The main popup menu of the position form, opened with the right button.
        QWidget* form = tree->parentWidget();
        QTest::mouseClick(form, Qt::RightButton, {}, QPoint(300, 30));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QAction* position = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Position"))
                position = action;
        QVERIFY(position && position->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(position).center());

        // The instant deal dialog; its main button deals at the market.
        QWidget* deal = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->inherits("BaseDeal"))
                        deal = top;
                return deal != nullptr;
            }(),
            10000);
        QPushButton* button = nullptr;
        for (QPushButton* candidate : deal->findChildren<QPushButton*>())
            if (candidate->isDefault() && candidate->isVisible())
                button = candidate;
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kStepBound);
        const int before = dialogs->shown.size();
        QTest::mouseClick(button, Qt::LeftButton);
        // The dealer's confirmation page, then the position's row.
        QTRY_VERIFY2_WITH_TIMEOUT(dialogs->shown.mid(before).join(' ').contains(QStringLiteral("Confirm")),
                                  qPrintable(dialogs->shown.mid(before).join(" / ")), kStepBound);
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 1, kStepBound);
        QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("EUR for USD"));
        window->grab().save(pictureFolder() + "/game-mode-with-a-position.png");
        // The session's start, the deal under way and its confirmation are
        // heard, each from its shipped file.
        for (const QString& sound : {"1 " + shippedSound("startQuarne.wav"), "3 " + shippedSound("Doing.wav"),
                                     "7 " + shippedSound("ConfDeal.wav")})
            QVERIFY2(heard().contains(sound), qPrintable(heard().join('|')));
        for (const QString& line : heard())
            QVERIFY2(QFileInfo(line.section(' ', 1)).isFile(), qPrintable(line));
    }

    // The position closed from its row's menu: the close confirmed, and its
    // result heard, the profit's sound or the loss's, from its shipped file.
    void closedPositionHeard()
    {
        QTreeWidget* tree = positionTree();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 1);
        tree->setCurrentItem(tree->topLevelItem(0));
        const QPoint row = tree->visualItemRect(tree->topLevelItem(0)).center();
        // The menu the row's context-menu request opens.
        emit tree->customContextMenuRequested(row);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QAction* close = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Close position"))
                close = action;
        QVERIFY(close && close->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(close).center());

        QWidget* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->inherits("BaseCloseDeal"))
                        dialog = top;
                return dialog != nullptr;
            }(),
            kStepBound);
        QPushButton* button = nullptr;
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->isDefault() && candidate->isVisible())
                button = candidate;
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kStepBound);
        const int shown = dialogs->shown.size();
        const int sounds = heard().size();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(dialogs->shown.mid(shown).join(' ').contains(QStringLiteral("Confirm")),
                                  qPrintable(dialogs->shown.mid(shown).join(" / ")), kStepBound);
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 0, kStepBound);
        const QStringList closing = heard().mid(sounds);
        qInfo().noquote() << "heard at the close:" << closing.join(" | ");
        QVERIFY2(closing.contains("5 " + shippedSound("ConfPlus.wav")) ||
                     closing.contains("6 " + shippedSound("ConfMinus.wav")),
                 qPrintable(closing.join('|')));
        for (const QString& line : heard())
            QVERIFY2(QFileInfo(line.section(' ', 1)).isFile(), qPrintable(line));
    }
};

QTEST_MAIN(TestPractice)
#include "tst_practice.moc"
