// The property service through the real core, the real main-window plug-in
// and an owner plug-in: pages shown in the task panel's Properties page with
// one editor per item, the owner's Widget areas in its record before the show
// returns, the change reports and their kinds, hiding, the identity test,
// groups enabled anew, the keyboard order, and the modal property dialog run
// in its real modal loop.
#include "core/app/core.h"
#include "core/app/corelog4cplus.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLibrary>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {
template <class F> F owner(const char* symbol)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_propowner")).resolve(symbol));
}

int send(int message, int variant, int extra = 0)
{
    return owner<int (*)(int, int, int)>("FixtureSend")(message, variant, extra);
}

int report(int which)
{
    return owner<int (*)(int)>("FixtureReport")(which);
}

enum { Reports = 0, Kind = 1, Fourth = 2, PageVariant = 3, FirstNumber = 4, Notices = 5, NoticeWhileModal = 6 };

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

QWidget* propertyWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CQuarnePropertyWidget"))
            return widget;
    return nullptr;
}

// Scripted answers, except that the next colour question can run a real
// dialog in its own modal loop, with the test's action happening while it
// is open; the colour is chosen once the action is done.
class CLoopingDialogs : public fxtest::CScriptedDialogs
{
public:
    std::function<void()> whileColourOpen;
    QColor getColor(const QColor& initial, QWidget* parent, const QString& title) override
    {
        if (!whileColourOpen)
            return CScriptedDialogs::getColor(initial, parent, title);
        return RunWhileOpen(parent, std::exchange(whileColourOpen, nullptr)) == QDialog::Accepted
            ? QColor(200, 100, 50)
            : QColor();
    }
    // A dialog of the parent's, on the caller's stack as the toolkit's own
    // questions are, accepted once the action has run inside its loop.
    static int RunWhileOpen(QWidget* parent, const std::function<void()>& action)
    {
        QDialog dialog(parent);
        QTimer::singleShot(0, &dialog, [&dialog, action] {
            action();
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
        });
        return dialog.exec();
    }
};

QWidget* firstOf(QWidget* root, const char* className)
{
    if (!root)
        return nullptr;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (child->inherits(className))
            return child;
    return nullptr;
}
} // namespace

class TestPropertyService : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<CLoopingDialogs> m_dialogs;
    QPointer<QMainWindow> m_window;

    QWidget* properties() const { return firstOf(propertyWindow(), "CPropertiesWidget"); }
    QScrollArea* view() const { return qobject_cast<QScrollArea*>(firstOf(properties(), "CPropertyPage")); }
    QPushButton* apply() const { return properties()->findChild<QPushButton*>("Apply"); }

    // The Proxy entry opens the floating window for a command, so the pages
    // that arrive next show in it.
    void openFloatingWindow()
    {
        QMenu* settings = m_window->findChild<QMenu*>("settingsMenu");
        QVERIFY(settings);
        for (QAction* action : settings->actions())
            if (!action->data().isNull() && action->data().toInt() == 5)
                action->trigger();
        QVERIFY(propertyWindow() && QTest::qWaitForWindowExposed(propertyWindow()));
    }

private slots:
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_dialogs.reset(new CLoopingDialogs());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_propowner"), nullptr), 0);
        QApplication::installTranslator(m_core->Translator());
        char name[] = "tradeterm";
        char* argv[] = {name, nullptr};
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(1, argv);
        m_core->StartModules(1, argv);
        QCOMPARE(m_core->RunMainWindow(1, argv), 0);
        m_window = findMainWindow();
        QVERIFY(m_window);
        void* handle = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        QVERIFY(handle);
        owner<void (*)(void*)>("FixtureReset")(handle);
    }
    void cleanup()
    {
        if (m_window) {
            m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
            m_window->close();
        }
        QTRY_VERIFY(m_window.isNull());
        if (m_core) {
            m_core->StopModules();
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
        m_dialogs.reset();
        m_env.reset();
    }

    void everyItemType();
    void applyAndItsKinds_data();
    void applyAndItsKinds();
    void pagesReplacedReshownHidden();
    void hideReports_data();
    void hideReports();
    void disabledGroupsAndIdentity();
    void tabOrder();
    void brokenPage();
    void pageGoesWhileADialogRunsInIt_data();
    void pageGoesWhileADialogRunsInIt();
    void dialogAnswers_data();
    void dialogAnswers();
    void dialogOfATallPage();
    void startUpSettingsThroughTheSlot();
    void coreLogPageOnRequest();
};

void TestPropertyService::everyItemType()
{
    openFloatingWindow();
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 0), 0);
    // The owner's record holds its area before the show returned: 205 wide,
    // whatever it asked for, as tall as asked.
    intptr_t window = 0;
    int height = 0;
    int width = 0;
    QCOMPARE(owner<int (*)(int, int, intptr_t*, int*, int*)>("FixtureWidgetWords")(0, 8, &window, &height, &width), 0);
    QCOMPARE(width, 205);
    QCOMPARE(height, 60);
    auto* area = reinterpret_cast<QWidget*>(window);
    QVERIFY(QApplication::allWidgets().contains(area));
    QCOMPARE(area->size(), QSize(205, 60));

    QScrollArea* page = view();
    QVERIFY(page);
    QCOMPARE(page->windowTitle(), QString("Page 0"));
    const QList<QGroupBox*> groups = page->findChildren<QGroupBox*>();
    QCOMPARE(groups.size(), 1);
    // One editor per known item, in page order; the type 9 item has none.
    QGroupBox* group = groups.front();
    QStringList kinds;
    for (int i = 0; i < group->layout()->count(); ++i)
        if (QWidget* widget = group->layout()->itemAt(i)->widget()) {
            if (widget->findChild<QSpinBox*>())
                kinds << "int";
            else if (widget->findChild<QDateTimeEdit*>())
                kinds << "datetime";
            else if (widget->findChild<QLineEdit*>() && !widget->findChild<QComboBox*>())
                kinds << "double";
            else if (widget->findChild<QComboBox*>() && widget->findChildren<QComboBox*>().size() == 2)
                kinds << "font";
            else if (widget->findChild<QComboBox*>())
                kinds << "list";
            else if (qobject_cast<QCheckBox*>(widget))
                kinds << "bool";
            else if (qobject_cast<QLineEdit*>(widget))
                kinds << "text";
            else if (widget == area)
                kinds << "area";
            else if (!qobject_cast<QLabel*>(widget))
                kinds << "colour";
        }
    QCOMPARE(kinds, (QStringList{"int", "double", "text", "colour", "font", "list", "datetime", "bool", "area"}));

    // What the user sees: the page's group, Apply along the bottom, the
    // one-pixel line at the view's left edge in the skin's colour (white).
    QWidget* shown = properties();
    QVERIFY(shown->isVisible());
    QPushButton* button = apply();
    QVERIFY(button->isVisible() && button->isEnabled());
    QCOMPARE(button->y(), shown->height() - 25);
    QCOMPARE(button->width(), shown->width() - 10);
    const QImage picture = page->grab().toImage();
    QCOMPARE(picture.pixelColor(0, 10), QColor(Qt::white));
    QVERIFY(!shown->grab().isNull());
}

void TestPropertyService::applyAndItsKinds_data()
{
    QTest::addColumn<int>("answer"); // what the owner writes into the kind; -1 nothing
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("owner takes it") << -1 << false;
    QTest::newRow("owner refuses") << 0 << true;
    QTest::newRow("owner writes 2") << 2 << true;
}

void TestPropertyService::applyAndItsKinds()
{
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    openFloatingWindow();
    owner<void (*)(int)>("FixtureAnswerKind")(answer);
    const int before = report(Reports); // the proxy page left for this one
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 0), 0);
    auto* number = view()->findChild<QSpinBox*>();
    number->setValue(7);
    QTest::mouseClick(apply(), Qt::LeftButton);
    QCOMPARE(report(Reports), before + 1);
    QCOMPARE(report(Kind), 1);
    QCOMPARE(report(Fourth), 0);
    QCOMPARE(report(PageVariant), 0);
    QCOMPARE(report(FirstNumber), 7);
    QCOMPARE(propertyWindow()->isVisible(), stillOpen);
}

void TestPropertyService::pagesReplacedReshownHidden()
{
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 0), 0);
    QPointer<QScrollArea> first = view();
    first->findChild<QSpinBox*>()->setValue(9);
    // The same page again: nothing rebuilt, nothing sent.
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 0), 0);
    QCOMPARE(view(), first.data());
    QCOMPARE(report(Reports), 0);
    // Reshown: rebuilt without a report.
    QCOMPARE(send(PROPERTY_RESHOW_PAGE, 0), 0);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(view()->findChild<QSpinBox*>()->value(), 2);
    QCOMPARE(report(Reports), 0);
    // Another page: the old one is reported as left, with its copy.
    view()->findChild<QSpinBox*>()->setValue(4);
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 1), 0);
    QCOMPARE(report(Reports), 1);
    QCOMPARE(report(Kind), 0);
    QCOMPARE(report(PageVariant), 0);
    QCOMPARE(report(FirstNumber), 2);
    // Only the shown page is shown.
    QCOMPARE(send(PROPERTY_IS_SHOW, 1), 0);
    QCOMPARE(owner<int (*)(int)>("FixtureWord")(0), 1);
    QCOMPARE(send(PROPERTY_IS_SHOW, 0), 0);
    QCOMPARE(owner<int (*)(int)>("FixtureWord")(0), 0);
}

void TestPropertyService::hideReports_data()
{
    QTest::addColumn<int>("confirm"); // -1: no record
    QTest::addColumn<int>("reports");
    QTest::newRow("no record") << -1 << 0;
    QTest::newRow("flag cleared") << 0 << 0;
    QTest::newRow("flag set") << 1 << 1;
}

void TestPropertyService::hideReports()
{
    QFETCH(int, confirm);
    QFETCH(int, reports);
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 1), 0);
    QCOMPARE(send(PROPERTY_HIDE_PAGE, 1, confirm), 0);
    QCOMPARE(report(Reports), reports);
    if (reports)
        QCOMPARE(report(Kind), 0);
    QVERIFY(!view());
    QVERIFY(!apply()->isVisible());
    QCOMPARE(properties()->findChild<QLabel*>("PageCaption")->text(), QString("Nothing selected"));
}

void TestPropertyService::disabledGroupsAndIdentity()
{
    // No page: the keyboard order request changes nothing.
    QCOMPARE(send(PROPERTY_SET_TAB_ORDERS, -1), 0);
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 2), 0);
    QVERIFY(!apply()->isEnabled());
    QCOMPARE(send(PROPERTY_RECREATE_GROUP, 2, 1), 0);
    QVERIFY(apply()->isEnabled());
    const QList<QGroupBox*> groups = view()->findChildren<QGroupBox*>();
    QVERIFY(!groups[0]->isEnabled());
    QVERIFY(groups[1]->isEnabled());
    // Requests about a page not shown are ignored.
    QCOMPARE(send(PROPERTY_RECREATE_GROUP, 1, 0), 0);
    QCOMPARE(send(PROPERTY_HIDE_PAGE, 1, 1), 0);
    QVERIFY(view());
    QCOMPARE(report(Reports), 0);
}

void TestPropertyService::tabOrder()
{
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 0), 0);
    intptr_t window = 0;
    int height = 0;
    int width = 0;
    owner<int (*)(int, int, intptr_t*, int*, int*)>("FixtureWidgetWords")(0, 8, &window, &height, &width);
    auto* area = reinterpret_cast<QWidget*>(window);
    propertyWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(propertyWindow()));
    // The owner's fields: tops 5 apart make one row, 6 apart two.
    auto place = [area](const char* name, int x, int y) {
        auto* edit = new QLineEdit(area);
        edit->setObjectName(name);
        edit->setGeometry(x, y, 40, 4);
        edit->show();
        return edit;
    };
    QLineEdit* right = place("right", 120, 0);
    QLineEdit* left = place("left", 10, 5);
    QLineEdit* upper = place("upper", 120, 30);
    QLineEdit* lower = place("lower", 10, 36);
    QCOMPARE(send(PROPERTY_SET_TAB_ORDERS, 0), 0);
    QList<QWidget*> chain;
    QWidget* at = apply();
    for (int i = 0; i < 400; ++i) {
        at = at->nextInFocusChain();
        if (at == apply())
            break;
        if (at == left || at == right || at == upper || at == lower)
            chain << at;
    }
    QCOMPARE(chain, (QList<QWidget*>{left, right, upper, lower}));
    // Tab from the last goes back to Apply.
    QWidget* next = lower->nextInFocusChain();
    while (next != lower && !(next->isVisible() && (next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    QCOMPARE(next, static_cast<QWidget*>(apply()));

    // Space on Apply does nothing; Enter applies.
    apply()->setFocus();
    QTest::keyClick(apply(), Qt::Key_Space);
    QCOMPARE(report(Reports), 0);
    QTest::keyClick(apply(), Qt::Key_Return);
    QCOMPARE(report(Reports), 1);
    QCOMPARE(report(Kind), 1);
}

void TestPropertyService::brokenPage()
{
    // A Widget item without its value block: no view, nothing shown, and the
    // next page is built as usual.
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 3), 0);
    QVERIFY(!view());
    QCOMPARE(send(PROPERTY_IS_SHOW, 3), 0);
    QCOMPARE(owner<int (*)(int)>("FixtureWord")(0), 0);
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 1), 0);
    QVERIFY(view());
    QCOMPARE(report(Reports), 0);
    // The dialog refuses it: no dialog, result 0, answer 1.
    QCOMPARE(send(PROPERTY_SHOW_DLG, 3), 1);
    QCOMPARE(owner<int (*)(int)>("FixtureWord")(1), 0);
    QCOMPARE(m_dialogs->dialogCount(), 0);
    // A null page answers 1 too.
    QCOMPARE(send(PROPERTY_SHOW_DLG, -1), 1);
}

void TestPropertyService::pageGoesWhileADialogRunsInIt_data()
{
    QTest::addColumn<QString>("asker"); // the colour editor or the owner's widget in its area
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("variant"); // the page of the message; -1: none
    QTest::addColumn<QString>("caption"); // the panel's while the dialog is open
    for (const char* asker : {"colour editor", "owner's widget"}) {
        QTest::addRow("%s, page hidden", asker) << asker << int(PROPERTY_HIDE_PAGE) << 0 << "Nothing selected";
        QTest::addRow("%s, another page", asker) << asker << int(PROPERTY_SHOW_PAGE) << 1 << "Page 1";
        QTest::addRow("%s, page shown again", asker) << asker << int(PROPERTY_RESHOW_PAGE) << 0 << "Page 0";
        QTest::addRow("%s, panel cleared", asker) << asker << int(PROPERTY_SHOW_PAGE) << -1 << "Nothing selected";
    }
}

// The owner drops or replaces its page while a dialog asked from inside the
// view runs its modal loop (a session that stops while the owner's file
// chooser is open): the panel changes at once, the dialog and the code that
// asked finish on live objects, and the old view goes after that.
void TestPropertyService::pageGoesWhileADialogRunsInIt()
{
    QFETCH(QString, asker);
    QFETCH(int, message);
    QFETCH(int, variant);
    QFETCH(QString, caption);
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 0), 0);
    QPointer<QScrollArea> first = view();
    QVERIFY(first);
    QString captionWhileOpen;
    bool oldHidden = false;
    auto action = [&] {
        QCOMPARE(send(message, variant, -1), 0);
        captionWhileOpen = properties()->findChild<QLabel*>("PageCaption")->text();
        oldHidden = first && first->isHidden();
    };
    int result = -1;
    bool resumed = false;
    if (asker == "colour editor") {
        QWidget* sample = first->findChild<QWidget*>("ColourSample");
        QVERIFY(sample);
        m_dialogs->whileColourOpen = action;
        QTest::mouseClick(sample, Qt::LeftButton);
        QVERIFY(!m_dialogs->whileColourOpen);
        // The editor painted the chosen colour on its own sample afterwards.
        QVERIFY(first);
        resumed = sample->palette().brush(sample->backgroundRole()).color() == QColor(200, 100, 50);
        result = QDialog::Accepted;
    } else {
        intptr_t window = 0;
        int height = 0;
        int width = 0;
        owner<int (*)(int, int, intptr_t*, int*, int*)>("FixtureWidgetWords")(0, 8, &window, &height, &width);
        auto* area = reinterpret_cast<QWidget*>(window);
        QVERIFY(first->isAncestorOf(area));
        // The owner's button asks with a dialog of its own, as the file
        // chooser of a sound item does, and goes on with itself afterwards.
        auto* button = new QPushButton("...", area);
        button->show();
        QObject::connect(button, &QPushButton::clicked, button, [&, button] {
            result = CLoopingDialogs::RunWhileOpen(button, action);
            button->setText("chosen");
            resumed = true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(resumed);
    QCOMPARE(captionWhileOpen, caption);
    QVERIFY(oldHidden);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(properties()->findChild<QLabel*>("PageCaption")->text(), caption);
    QCOMPARE(view() != nullptr, variant >= 0 && message != PROPERTY_HIDE_PAGE);
}

void TestPropertyService::dialogAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer"); // the owner's kind; -1 leaves it
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("reports");
    QTest::newRow("OK") << "ok" << -1 << 1 << 1;
    QTest::newRow("OK refused, then Cancel") << "ok" << 0 << 0 << 1;
    QTest::newRow("Cancel") << "cancel" << -1 << 0 << 0;
    QTest::newRow("Escape") << "escape" << -1 << 0 << 0;
    QTest::newRow("close button") << "close" << -1 << 0 << 0;
}

void TestPropertyService::dialogAnswers()
{
    QFETCH(QString, action);
    QFETCH(int, answer);
    QFETCH(int, result);
    QFETCH(int, reports);
    owner<void (*)(int)>("FixtureAnswerKind")(answer);
    int noticesBeforeShown = -1;
    bool openAfterOk = false;
    QImage picture;
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        noticesBeforeShown = report(Notices);
        // The user acts once the dialog's own modal loop runs.
        QTimer::singleShot(0, &dialog, [&] {
            picture = dialog.grab().toImage();
            dialog.findChild<QSpinBox*>()->setValue(8);
            if (action == "ok") {
                QTest::mouseClick(dialog.findChild<QPushButton*>("Ok"), Qt::LeftButton);
                openAfterOk = dialog.isVisible();
                if (openAfterOk)
                    QTest::mouseClick(dialog.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
            } else if (action == "cancel") {
                QTest::mouseClick(dialog.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
            } else if (action == "escape") {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                dialog.close();
            }
        });
        return dialog.exec();
    });
    QCOMPARE(send(PROPERTY_SHOW_DLG, 1), 0);
    QCOMPARE(m_dialogs->dialogCount(), 1);
    QCOMPARE(noticesBeforeShown, 1);
    QCOMPARE(owner<int (*)(int)>("FixtureWord")(1), result);
    QCOMPARE(report(Reports), reports);
    if (reports) {
        QCOMPARE(report(Kind), 1);
        QCOMPARE(report(Fourth), 1);
        QCOMPARE(report(FirstNumber), 8);
    }
    QCOMPARE(openAfterOk, answer == 0);
    // The dialog's face in the skin's dialog colour.
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.width(), 231);
    QCOMPARE(picture.pixelColor(2, picture.height() - 2), QColor(243, 243, 247));
}

void TestPropertyService::dialogOfATallPage()
{
    QRect container;
    QRect ok;
    QRect cancel;
    QSize fixed;
    bool scrolls = false;
    m_dialogs->queueDialogAction([&](QDialog& dialog) {
        QWidget* page = firstOf(&dialog, "CPropertyPage");
        container = page->parentWidget()->geometry();
        ok = dialog.findChild<QPushButton*>("Ok")->geometry();
        cancel = dialog.findChild<QPushButton*>("Cancel")->geometry();
        fixed = dialog.minimumSize() == dialog.maximumSize() ? dialog.minimumSize() : QSize();
        QTimer::singleShot(0, &dialog, [&dialog, &scrolls, page] {
            scrolls = qobject_cast<QScrollArea*>(page)->verticalScrollBar()->maximum() > 0;
            dialog.reject();
        });
        return dialog.exec();
    });
    QCOMPARE(send(PROPERTY_SHOW_DLG, 4), 0);
    QCOMPARE(container, QRect(5, 0, 225, 395));
    QCOMPARE(ok.y(), 400);
    QCOMPARE(ok.x(), 17);
    QCOMPARE(cancel.topLeft(), QPoint(133, 400));
    QCOMPARE(fixed, QSize(231, 405 + ok.height()));
    QVERIFY(scrolls);
    QCOMPARE(report(Reports), 0);
}

void TestPropertyService::startUpSettingsThroughTheSlot()
{
    // The form stores its choices only while it has a workspace to offer.
    void* mainWindow = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
    mwiGetWorkFolder folders;
    std::memset(&folders, 0, sizeof(folders));
    SendMessageCallback(mainWindow, MWI_GET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(&folders), 0);
    const QString workspaces = QString::fromUtf16(reinterpret_cast<const char16_t*>(folders.paths[3]));
    QVERIFY(!workspaces.isEmpty());
    QVERIFY(QDir().mkpath(workspaces));
    QFile workspace(workspaces + "/Trading.vqd");
    QVERIFY(workspace.open(QIODevice::WriteOnly));
    workspace.close();
    // No menu leads there; the main window's slot shows the page.
    QVERIFY(QMetaObject::invokeMethod(m_window, "OnShowPropertyStart"));
    QWidget* form = properties()->findChild<QWidget*>("StartUpForm");
    QVERIFY(form);
    auto* startWindow = form->findChild<QCheckBox*>("ShowStartWindow");
    QVERIFY(startWindow);
    const bool before = startWindow->isChecked();
    QCOMPARE(form->size(), QSize(205, 125));
    // Left without applying: another page arrives, nothing is taken.
    startWindow->setChecked(!before);
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 1), 0);
    QVERIFY(QMetaObject::invokeMethod(m_window, "OnShowPropertyStart"));
    form = properties()->findChild<QWidget*>("StartUpForm");
    QVERIFY(form);
    startWindow = form->findChild<QCheckBox*>("ShowStartWindow");
    QCOMPARE(startWindow->isChecked(), before);
    // Applied: the choice is kept, and a new form shows it.
    startWindow->setChecked(!before);
    apply()->click();
    QCOMPARE(send(PROPERTY_SHOW_PAGE, 1), 0);
    QVERIFY(QMetaObject::invokeMethod(m_window, "OnShowPropertyStart"));
    form = properties()->findChild<QWidget*>("StartUpForm");
    QVERIFY(form);
    QCOMPARE(form->findChild<QCheckBox*>("ShowStartWindow")->isChecked(), !before);
    QCOMPARE(form->findChild<QComboBox*>()->currentText(), QString("Trading.vqd"));
}

// A module asks for the core's log page: the main window has the core fill
// a page and shows it; asked again while on show, it is built again.
void TestPropertyService::coreLogPageOnRequest()
{
    openFloatingWindow();
    const std::shared_ptr<CoreLog> inService = m_core->Logger();
    m_core->ReplaceLogger(std::make_shared<CoreLog4CPlus>(m_core.get()));
    void* mainWindow = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
    QCOMPARE(SendMessageCallback(mainWindow, CORE_SHOW_LOG, 0, 0), 0);
    QPointer<QScrollArea> page = view();
    QVERIFY(page);
    QStringList titles;
    for (QGroupBox* group : page->findChildren<QGroupBox*>())
        titles << group->title();
    QCOMPARE(titles, (QStringList{m_core->Translate("Logging"), m_core->Translate("Default parameters")}));
    QVERIFY(properties()->isVisible());
    QVERIFY(!properties()->grab().isNull());

    QCOMPARE(SendMessageCallback(mainWindow, CORE_SHOW_LOG, 0, 0), 0);
    QTRY_VERIFY(page.isNull());
    QVERIFY(view());
    QCOMPARE(view()->findChildren<QGroupBox*>().size(), 2);
    m_core->ReplaceLogger(inService);
}

QTEST_MAIN(TestPropertyService)
#include "tst_propertyservice.moc"
