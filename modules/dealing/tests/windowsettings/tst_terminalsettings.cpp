// The dealing window's settings in a whole terminal: the real core, the real
// main window (its task panel is the property service), the dealing
// plug-in's terminal build, the trader's own server scripted on loopback and
// the real game-mode dealer with its stub replay server and quote provider.
// The page is shown in the task panel and applied with its Apply button, the
// execution mode switches at the dealer, and the workspace goes through the
// main window's own save at closing and load at start.
//
// Nothing here can wait for a user: every box and dialog of every module
// goes through the scripted dialog provider, the one dialog that must run
// (the switch's wait for the dealer) runs under a bound, and the dealer's
// ports lie outside the range a parallel test's port-0 bind takes.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/mousereach.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/terminal/terminalharness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

using namespace dealingtest;
using namespace terminaltest;

namespace {
const int Chf = 0;

// What the modules sent through the core, on the GUI thread, in order.
struct Sent
{
    void* target;
    int message;
    FX_WPARAM wparam;
    QString status; // the text of a FX_WINDOWCOMPONENT_CHANGE_SHOW
};
QList<Sent> g_sent;

int recordingSend(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        Sent sent{target, message, wparam, QString()};
        if (message == FX_WINDOWCOMPONENT_CHANGE_SHOW && wparam)
            sent.status = QString::fromLatin1(reinterpret_cast<const fxwcChangeShow*>(wparam)->status);
        g_sent << sent;
    }
    return SendMessageCallback(target, message, wparam, lparam);
}

// The scripted provider, except for the switch's wait dialog: it must run
// until the dealer answers, so it runs, and a bound ends it when no answer
// comes.
class CTerminalDialogs : public fxtest::CScriptedDialogs
{
public:
    int switchRuns = 0;

    // The main window asks before it closes with changes: the user says yes.
    int execMessageBox(QMessageBox& box) override
    {
        if (box.windowTitle() == QLatin1String("Exit the program"))
            queueBox(click(0));
        return CScriptedDialogs::execMessageBox(box);
    }

    int execDialog(QDialog& dialog) override
    {
        if (!dialog.inherits("switc_param::CSwitchparam"))
            return CScriptedDialogs::execDialog(dialog);
        ++switchRuns;
        QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(-1); });
        return dialog.exec();
    }
};

// The texts a widget draws, caught by a paint device that draws nothing.
class CTextEngine : public QPaintEngine
{
public:
    CTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
};

class CTextDevice : public QPaintDevice
{
public:
    explicit CTextDevice(const QSize& size) : m_size(size) {}
    ~CTextDevice() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable CTextEngine m_engine;
};

QStringList drawnTexts(QWidget* widget, const QRect& area)
{
    CTextDevice device(widget->size());
    widget->render(&device, area.topLeft(), QRegion(area), QWidget::RenderFlags());
    return device.texts();
}

QWidget* findWidget(const char* className, const QString& name = QString())
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->inherits(className) && (name.isEmpty() || widget->objectName() == name))
            return widget;
    return nullptr;
}

// The item names of one group of the shown page, in order: a switch's text,
// the label of a row, or the hint of an owner's area (it shows the item's
// hint as its tip).
QStringList itemNames(QGroupBox* group)
{
    QStringList names;
    QLayout* layout = group->layout();
    for (int index = 0; layout && index < layout->count(); ++index) {
        QWidget* widget = layout->itemAt(index)->widget();
        if (!widget)
            continue;
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            names << box->text();
        else if (widget->objectName() == QLatin1String("OwnerArea"))
            names << widget->toolTip();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            names << label->text();
        else if (auto* label = widget->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            names << label->text();
    }
    return names;
}

// The switch of the item with that name.
QCheckBox* rowCheckBox(QWidget* page, const QString& label)
{
    for (QGroupBox* group : page->findChildren<QGroupBox*>())
        for (QCheckBox* box : group->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly))
            if (box->text() == label)
                return box;
    return nullptr;
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The check box the owner put into the area of its item with that hint.
QCheckBox* areaCheckBox(QWidget* page, const QString& hint)
{
    for (QWidget* area : page->findChildren<QWidget*>(QStringLiteral("OwnerArea")))
        if (area->toolTip() == hint)
            if (auto* box = area->findChild<QCheckBox*>())
                return box;
    return nullptr;
}

// A click where the button takes it: on a check box's indicator, on a radio
// button's indicator or text.
void clickButton(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect area = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, area.center());
}

QString xmlFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeXmlFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}
} // namespace

class TestTerminalSettings : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    CTerminalDialogs dialogs;
    Terminal terminal;
    std::unique_ptr<CFakeDealer> real;
    QPointer<QWidget> window;
    void* mainWindow = nullptr;
    QPointer<QWidget> widget;

    // ---- the terminal ------------------------------------------------------------------

    // The real core with the real main window and the dealing plug-in; the
    // game-mode dealer and its peers when asked for. The main window makes
    // the dealing widget in its own frame and loads its saved state into it.
    bool start(bool withDealer)
    {
        g_sent.clear();
        terminal.core = std::make_unique<CCore>();
        terminal.core->SetPaths(terminal.env->Path() + "/root", terminal.env->Home());
        // The main window stops last: the dealing widgets go (and say so)
        // while the window that hosts them is still whole.
        QStringList plugins;
        if (withDealer)
            plugins << fixturePath("fxfix_gmserver") << fixturePath("fxfix_dealerquotes")
                    << QStringLiteral(FX_DEALER_MODULE);
        plugins << fixturePath("fxfix_dealingterminal") << fixturePath("fxfix_dealingsubscriber")
                << QStringLiteral(FX_MAINWINDOW_MODULE);
        for (const QString& plugin : plugins)
            if (terminal.core->LoadModule(plugin, nullptr) != 0) {
                qWarning() << "not loaded:" << plugin;
                return false;
            }
        QApplication::installTranslator(terminal.core->Translator());
        terminal.core->InitializeModules(&recordingSend, &PostMessageCallback);
        terminal.core->CreateInterfaces(0, nullptr);
        terminal.core->StartModules(0, nullptr);
        if (terminal.core->RunMainWindow(0, nullptr) != 0)
            return false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("CMainWindow"))
                window = top;
        if (!window || !QTest::qWaitForWindowExposed(window.data()))
            return false;
        terminal.dealing = fx::FindInterface(&SendMessageCallback, terminal.core.get(), iface::Dealing,
                                             iface::OwnerTolmar, iface::DealingObject);
        terminal.component = fx::FindInterface(&SendMessageCallback, terminal.core.get(), iface::WindowComponent,
                                               iface::OwnerTolmar, iface::DealingComponent);
        mainWindow = terminal.core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        widget = findWidget("CWidgetIdsStandart");
        return terminal.dealing && terminal.component && mainWindow && widget;
    }

    // Game mode is left and the main window closes as the user closes it
    // (it saves its state then); the modules stop before the window is
    // destroyed, as at the end of the program. True when the window closed.
    bool stop()
    {
        if (terminal.core && terminal.dealing)
            SendMessageCallback(terminal.dealing, FIXTURE_RESET, 0, 0);
        bool closed = true;
        if (window)
            closed = window->close();
        if (terminal.core) {
            terminal.core->StopModules();
            QApplication::removeTranslator(terminal.core->Translator());
        }
        delete window.data();
        terminal.core.reset();
        terminal.dealing = terminal.component = terminal.subscriber = nullptr;
        mainWindow = nullptr;
        return closed;
    }

    // Logged in to the scripted server of the trader ("transport.cfg").
    bool logIn()
    {
        if (terminal.Login(widget, "demo5", "secret") != 0)
            return false;
        return QTest::qWaitFor([this] { return terminal.State(widget) == 2; }, 10000);
    }

    // Game mode: the dealing session moves to the game-mode dealer's account.
    bool enterGameMode()
    {
        terminal.Ask(TC_INIT_GAME, widget);
        if (terminal.last != 1)
            return false;
        return QTest::qWaitFor(
                   [this] {
                       return QString::fromUtf8(terminal.Ask(TC_SESSION, widget).text) == QLatin1String("GameMode");
                   },
                   15000) &&
            QTest::qWaitFor([this] { return terminal.State(widget) == 2; }, 15000) &&
            QTest::qWaitFor([this] { return terminal.Ask(TC_DIALOGS, widget).number >= 0; }, 5000);
    }

    // ---- the page in the task panel -----------------------------------------------------

    QList<int> propertyMessagesToMainWindow() const
    {
        QList<int> out;
        for (const Sent& sent : g_sent)
            if (sent.target == mainWindow && sent.message >= 10000 && sent.message < 10100)
                out << sent.message;
        return out;
    }
    // The page's last step: the tab order set.
    int tabOrders() const
    {
        int n = 0;
        for (const Sent& sent : g_sent)
            n += sent.target == mainWindow && sent.message == PROPERTY_SET_TAB_ORDERS ? 1 : 0;
        return n;
    }
    QStringList statusTexts() const
    {
        QStringList out;
        for (const Sent& sent : g_sent)
            if (sent.target == mainWindow && sent.message == FX_WINDOWCOMPONENT_CHANGE_SHOW)
                out << sent.status;
        return out;
    }
    // The dealing widget's own page, as it handed it to the main window.
    PROPERTY_PAGE* ownersPage() const
    {
        for (const Sent& sent : g_sent)
            if (sent.target == mainWindow &&
                (sent.message == PROPERTY_SHOW_PAGE || sent.message == PROPERTY_RESHOW_PAGE))
                return reinterpret_cast<PROPERTY_PAGE*>(sent.wparam);
        return nullptr;
    }
    QWidget* panel() const { return window ? window->findChild<QWidget*>(QStringLiteral("PropertiesPage")) : nullptr; }
    void clickApply()
    {
        auto* apply = panel() ? panel()->findChild<QPushButton*>(QStringLiteral("Apply")) : nullptr;
        QVERIFY(apply && apply->isVisible() && apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
    }
    // An entry of one of the main window's menus, chosen as the user
    // chooses it: the menu updates its entries as it opens.
    bool choose(const char* menuName, const QString& entry)
    {
        auto* menu = window ? window->findChild<QMenu*>(QLatin1String(menuName)) : nullptr;
        if (!menu || !QMetaObject::invokeMethod(menu, "aboutToShow"))
            return false;
        for (QAction* action : menu->actions())
            if (action->text() == entry && action->isEnabled()) {
                action->trigger();
                return true;
            }
        return false;
    }
    // "Properties" of the main window's settings menu: the dealing window
    // shows its page, and the property window with the panel comes forward.
    bool showPage()
    {
        const int before = tabOrders();
        return choose("settingsMenu", QStringLiteral("Properties")) &&
            QTest::qWaitFor(
                   [this, before] { return tabOrders() > before && panel() && panel()->isVisible() && modeEditor(); },
                   5000);
    }
    // The execution-mode editor the dealing widget put into the page.
    QWidget* modeEditor() const
    {
        QWidget* shown = panel();
        return shown ? shown->findChild<QWidget*>(QStringLiteral("TypeDealEditor")) : nullptr;
    }
    QComboBox* modeList() const { return modeEditor() ? modeEditor()->findChild<QComboBox*>() : nullptr; }
    QRadioButton* radio(const QString& text) const
    {
        if (QWidget* editor = modeEditor())
            for (QRadioButton* button : editor->findChildren<QRadioButton*>())
                if (button->text() == text)
                    return button;
        return nullptr;
    }

    // The main window's division between the dealing frame and the news.
    QSplitter* frames() const
    {
        for (QSplitter* splitter : window->findChildren<QSplitter*>())
            if (splitter->count() == 2 && splitter->widget(0)->inherits("CIdsData"))
                return splitter;
        return nullptr;
    }
    QSplitter* division() const { return widget->findChild<QSplitter*>(QStringLiteral("CFxQSplitter")); }
    QWidget* form() const
    {
        if (!widget)
            return nullptr;
        for (QWidget* child : widget->findChildren<QWidget*>())
            if (child->inherits("CMyPositionForm"))
                return child;
        return nullptr;
    }
    QStringList bandTexts() const
    {
        QWidget* f = form();
        return f ? drawnTexts(f, QRect(0, 0, f->width(), 71)) : QStringList();
    }

    // The places of the dialogs of the widget's set, by their kind (the
    // workspace keeps one place per kind, whichever execution mode made the
    // dialog). Dialogs of a set that was replaced go first.
    // The window builds its dialog set when a dialog is first wanted; the
    // plug-in's read-back of the set asks for them.
    QMap<QString, QPoint> dialogPlaces()
    {
        terminal.Ask(TC_DIALOGS, widget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        static const char* const kinds[] = {"BaseDeal", "BaseCloseDeal", "CMyLimitDialog", "CMyWizardDlg",
                                            "CStartReport"};
        QMap<QString, QPoint> places;
        for (QWidget* w : QApplication::allWidgets())
            for (const char* kind : kinds)
                if (w->isWindow() && w->inherits(kind))
                    places.insert(QLatin1String(kind), w->pos());
        return places;
    }
    void moveDialogs(const QPoint& first)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int i = 0;
        for (const QString& kind : dialogPlaces().keys()) {
            for (QWidget* w : QApplication::allWidgets())
                if (w->isWindow() && w->inherits(kind.toLatin1().constData()))
                    w->move(first + QPoint(20 * i, 10 * i));
            ++i;
        }
    }
    // The page handed to the main window without its window coming forward
    // (the settings menu needs a logged-in session).
    bool pageInThePanel()
    {
        const int before = tabOrders();
        return QMetaObject::invokeMethod(widget.data(), "ShowPropertyIds") &&
            QTest::qWaitFor([this, before] { return tabOrders() > before && modeEditor(); }, 5000);
    }
    QString savedState() const
    {
        QDirIterator files(terminal.env->Path(), {QStringLiteral("mainWindow.vsd")}, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(FX_DEALER_MODULE)))
            QSKIP("The game-mode dealer plug-in is not built.");
    }

    void init()
    {
        dialogs.switchRuns = 0;
        real = std::make_unique<CFakeDealer>();
        QVERIFY(real->Listen());
        ServeAsRealServer(*real);
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*real)));
        const quint16 dealerPort = fxtest::unusedLoopbackPort();
        const quint16 dataPort = fxtest::unusedLoopbackPort();
        QVERIFY(dealerPort && dataPort);
        QVERIFY(terminal.Write(
            "gm.cfg",
            QString("\r\n[QFReal]\r\nPortDealer=%1\r\nPortData=%2\r\n").arg(dealerPort).arg(dataPort).toLatin1()));
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray("\0\0\0\3", 4)));
    }
    void cleanup()
    {
        QVERIFY(stop());
        terminal.env.reset();
        real.reset();
        g_sent.clear();
    }

    // Shown in the task panel: asked first, then the tab and the page, or the
    // page again when it is already shown; the tab order last. The page's
    // groups and items in their order, the owner's editors in its areas.
    void thePageInTheTaskPanel()
    {
        QVERIFY(start(false));
        QVERIFY(logIn());
        g_sent.clear();
        QVERIFY(showPage());
        QCOMPARE(
            propertyMessagesToMainWindow(),
            (QList<int>{PROPERTY_IS_SHOW, PROPERTY_SHOW_TASKBAR_TAB, PROPERTY_SHOW_PAGE, PROPERTY_SET_TAB_ORDERS}));
        QWidget* shown = panel();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("PageCaption"))->text(), QStringLiteral("Trading Platform"));
        QWidget* view = nullptr;
        for (QWidget* child : shown->findChildren<QWidget*>())
            if (child->inherits("CPropertyPage"))
                view = child;
        QVERIFY(view);
        QCOMPARE(view->windowTitle(), QStringLiteral("Trading Platform"));

        const QList<QGroupBox*> groups = view->findChildren<QGroupBox*>();
        QStringList titles;
        for (QGroupBox* group : groups)
            titles << group->title();
        QCOMPARE(titles, (QStringList{"Dealing type", "Personal information", "Sound"}));
        QCOMPARE(itemNames(groups[0]), QStringList{"Dealing type"});
        QCOMPARE(itemNames(groups[1]), (QStringList{"Show account number", "Show account balance", "Remember me"}));
        QCOMPARE(itemNames(groups[2]), QStringList{"Sound"});
        // The owner's editors live in the areas of its items.
        QWidget* editor = modeEditor();
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget()->objectName(), QStringLiteral("OwnerArea"));
        QCOMPARE(editor->parentWidget()->parentWidget(), static_cast<QWidget*>(groups[0]));
        QVERIFY(areaCheckBox(view, QStringLiteral("Remember me")));
        QVERIFY(areaCheckBox(view, QStringLiteral("Sound")));
        QCOMPARE(modeList()->currentText(), QStringLiteral("Instant execution"));
        // The areas are 205 wide, whatever the items asked for; each editor
        // takes its area's width and every control of it stands whole across.
        for (const char* name : {"TypeDealEditor", "LastLoginEditor", "SoundEditor"}) {
            auto* owned = shown->findChild<QWidget*>(QLatin1String(name));
            if (!owned)
                continue;
            QCOMPARE(owned->parentWidget()->width(), 205);
            QCOMPARE(owned->width(), 205);
            for (QWidget* control : owned->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (control->isVisibleTo(owned))
                    QVERIFY2(control->x() >= 0 && control->geometry().right() < 205, name);
        }
        const QImage picture = shown->grab().toImage();
        QVERIFY(!picture.isNull());
        picture.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dealing-settings.png")));

        // Shown again while it is shown.
        g_sent.clear();
        QVERIFY(showPage());
        QCOMPARE(propertyMessagesToMainWindow(),
                 (QList<int>{PROPERTY_IS_SHOW, PROPERTY_RESHOW_PAGE, PROPERTY_SET_TAB_ORDERS}));
        QVERIFY(modeEditor());
    }

    // Every row and button of the page can be reached with the mouse in the
    // window the Properties command opens, on the screen it opens on: the
    // mouse finds each control, nothing cut off and nothing over it, the
    // window lies within the screen's free area, and Apply stands over none
    // of the rows (the sound rows with the file and its "..." button last
    // among them). The "..." button opens the file chooser when clicked.
    void theWholePageWithinReach()
    {
        QVERIFY(start(false));
        QVERIFY(logIn());
        QVERIFY(showPage());
        QWidget* shown = panel();
        QVERIFY(shown);
        QWidget* holder = shown->window();
        QVERIFY(holder != window.data());
        QVERIFY(QTest::qWaitForWindowExposed(holder));
        QVERIFY(holder->screen());
        const QRect free = holder->screen()->availableGeometry();
        QVERIFY2(free.contains(holder->frameGeometry()),
                 qPrintable(QStringLiteral("window %1 on %2").arg(rectText(holder->frameGeometry()), rectText(free))));

        auto* apply = shown->findChild<QPushButton*>(QStringLiteral("Apply"));
        QVERIFY(apply && apply->isVisible());
        auto* sound = shown->findChild<QWidget*>(QStringLiteral("SoundEditor"));
        QVERIFY(sound && sound->isVisible());
        QList<QWidget*> controls = fxtest::shownControls(shown);
        controls.removeOne(apply);
        // The sound editor's rows: the switch, the list with its trial, the
        // per-event switch, the file with its "..." button.
        const QList<QWidget*> soundRows = sound->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(soundRows.size(), 6);
        for (QWidget* control : soundRows)
            QVERIFY(controls.contains(control));
        QVERIFY(fxtest::reachedByMouse(apply, holder));
        const QRect applyRect = fxtest::rectIn(apply, holder);
        for (QWidget* control : controls) {
            const QString name = fxtest::describeControl(control, holder);
            QVERIFY2(fxtest::reachedByMouse(control, holder), qPrintable(name + " out of reach"));
            QVERIFY2(!fxtest::rectIn(control, holder).intersects(applyRect), qPrintable(name + " under Apply"));
        }

        QPushButton* choose = nullptr;
        for (QPushButton* button : sound->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("..."))
                choose = button;
        QVERIFY(choose && choose->isEnabled());
        const int asked = dialogs.fileQuestions();
        QTest::mouseClick(choose, Qt::LeftButton);
        QTRY_COMPARE(dialogs.fileQuestions(), asked + 1);

        const QImage picture = holder->grab().toImage();
        QVERIFY(!picture.isNull());
        picture.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("properties-window.png")));
    }

    // The account switches unticked in the task panel and applied: the
    // band's figure, its balance and the rows' profit columns, then the
    // account line, read "*****"; the main window hears of each change.
    void theAccountSwitchesThroughThePanel()
    {
        QVERIFY(start(false));
        QVERIFY(logIn());
        real->Send(RoleData, 209, Positions209({{Chf, 0.1}}, 9123));
        auto* tree = form() ? form()->findChild<QTreeWidget*>() : nullptr;
        QVERIFY(tree);
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 1, 10000);
        const QStringList before = bandTexts();
        QVERIFY2(before.filter(QStringLiteral("Balance: ")).size() == 1, qPrintable(before.join('|')));
        QVERIFY(!before.contains(QStringLiteral("Balance: *****")));
        QVERIFY(!before.contains(QStringLiteral("*****")));
        QVERIFY(!before.contains(QStringLiteral("Account number: *****")));

        QVERIFY(showPage());
        QCheckBox* balance = rowCheckBox(panel(), QStringLiteral("Show account balance"));
        QVERIFY(balance && balance->isChecked());
        g_sent.clear();
        clickButton(balance);
        QVERIFY(!balance->isChecked());
        clickApply();
        QCOMPARE(statusTexts(), QStringList{QStringLiteral("Apply property in Ids")});
        QTRY_COMPARE(tree->topLevelItem(0)->text(4), QStringLiteral("***** "));
        QCOMPARE(tree->topLevelItem(0)->text(7), QStringLiteral("***** "));
        QStringList masked = bandTexts();
        QVERIFY2(masked.contains(QStringLiteral("Balance: *****")), qPrintable(masked.join('|')));
        QVERIFY(masked.contains(QStringLiteral("*****")));
        QVERIFY(!masked.contains(QStringLiteral("Account number: *****")));

        QVERIFY(showPage());
        QCheckBox* number = rowCheckBox(panel(), QStringLiteral("Show account number"));
        QVERIFY(number && number->isChecked());
        g_sent.clear();
        clickButton(number);
        clickApply();
        QCOMPARE(statusTexts(), QStringList{QStringLiteral("Apply property in Ids")});
        masked = bandTexts();
        QVERIFY2(masked.contains(QStringLiteral("Account number: *****")), qPrintable(masked.join('|')));
    }

    // From instant execution to request quote on the page: the dealer
    // switches the account and answers; its answer shows, and the deal
    // dialog that opens next is the request-quote one.
    void requestQuoteAtTheDealer()
    {
        QVERIFY(start(true));
        QVERIFY(logIn());
        QVERIFY(enterGameMode());
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 1);
        QVERIFY(showPage());
        QComboBox* list = modeList();
        QVERIFY(list);
        QCOMPARE(list->currentIndex(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("Fixed Price"));
        const int boxes = dialogs.boxes().size();
        clickApply();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes().size(), boxes + 1, 15000);
        QCOMPARE(dialogs.switchRuns, 1);
        const fxtest::CScriptedDialogs::Box& result = dialogs.boxes().last();
        QCOMPARE(result.icon, QMessageBox::Information);
        QTRY_COMPARE(terminal.Ask(TC_DIALOGS, widget).number, 0);
        // The main window's deal command set to the deal dialog, not the wizard.
        QVERIFY(choose("dealMenu", QStringLiteral("don't use wizard")));
        QVERIFY(QMetaObject::invokeMethod(widget.data(), "ShowDealDlg"));
        QTRY_COMPARE(QString::fromUtf8(terminal.Ask(TC_DIALOGS, widget).text), QStringLiteral("CMyQuarneDeal"));
    }

    // An unchanged page asks for no switch; instant execution within a
    // range is refused by the dealer with its critical box, and the editor
    // shows the session's ranges again. Requests of one connection are
    // answered in order, so a switch asked for by the unchanged page would
    // have brought its answer before the refusal.
    void aRangeRefusedByTheDealer()
    {
        QVERIFY(start(true));
        QVERIFY(logIn());
        QVERIFY(enterGameMode());
        QVERIFY(showPage());
        const int boxes = dialogs.boxes().size();
        clickApply();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(dialogs.switchRuns, 0);

        // Applying closed the property window: opened again.
        QVERIFY(showPage());
        QRadioButton* range = radio(QStringLiteral("Market range"));
        QVERIFY(range);
        clickButton(range);
        QVERIFY(range->isChecked());
        auto* points = modeEditor()->findChild<QSpinBox*>();
        QVERIFY(points && points->isVisible());
        points->setValue(10);
        QCOMPARE(points->value(), 10);
        clickApply();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes().size(), boxes + 1, 15000);
        QCOMPARE(dialogs.switchRuns, 1);
        const fxtest::CScriptedDialogs::Box& refusal = dialogs.boxes().last();
        QCOMPARE(refusal.icon, QMessageBox::Critical);
        QCOMPARE(refusal.text, QStringLiteral("Market range is not supported in game mode."));
        QTRY_VERIFY(radio(QStringLiteral("Actual price")) && radio(QStringLiteral("Actual price"))->isChecked());
        QCOMPARE(modeList()->currentIndex(), 0);
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 1);
    }

    // The page closed without applying (the property service's kind 0 to
    // the page's owner): the editor shows the session's mode again and
    // nothing is switched.
    void closedWithoutApplying()
    {
        QVERIFY(start(true));
        QVERIFY(logIn());
        QVERIFY(enterGameMode());
        QVERIFY(showPage());
        PROPERTY_PAGE* page = ownersPage();
        QVERIFY(page);
        QTest::keyClick(modeList(), Qt::Key_Down);
        QCOMPARE(modeList()->currentText(), QStringLiteral("Fixed Price"));
        g_sent.clear();
        PROPERTY_CHANGE change;
        std::memset(&change, 0, sizeof(change));
        change.page = page;
        change.object = page->owner.object;
        change.apply = 0;
        QCOMPARE(SendMessageCallback(page->owner.handle, PROPERTY_CHANGE_DATA, FX_WPARAM(&change), 0), 0);
        QTRY_VERIFY(modeList() && modeList()->currentText() == QStringLiteral("Instant execution"));
        QVERIFY(statusTexts().isEmpty());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(dialogs.switchRuns, 0);
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 1);
    }

    // "Remember me" with its clear button: after OK in the question the
    // main window's list is empty at once, without Apply.
    void theRememberedLoginsClearedAtOnce()
    {
        QVERIFY(start(false));
        QVERIFY(logIn());
        auto remembered = [this] {
            mwiListLastLogin list{0, nullptr};
            SendMessageCallback(mainWindow, MWI_GET_COUNT_LIST_LAST_LOGIN, FX_WPARAM(&list), 0);
            return int(list.count);
        };
        QTRY_VERIFY(remembered() > 0);
        QVERIFY(showPage());
        auto* editor = panel() ? panel()->findChild<QWidget*>(QStringLiteral("LastLoginEditor")) : nullptr;
        QVERIFY(editor);
        auto* clear = editor->findChild<QPushButton*>();
        QVERIFY(clear);
        QVERIFY(clear->geometry().right() < 205);
        dialogs.queueBox(fxtest::CScriptedDialogs::click(0));
        g_sent.clear();
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(dialogs.boxes().last().text, QStringLiteral("Clear all remembered logins?"));
        QCOMPARE(remembered(), 0);
        QVERIFY(statusTexts().isEmpty());
        QVERIFY(editor->findChild<QCheckBox*>()->isChecked());
    }

    // The main window saves the dealing widget's state when it closes and
    // loads it into the next one at start: the division, the switches, the
    // remembered login flag and, while they are kept, the dialog places.
    void theMainWindowsSaveAndLoad()
    {
        QVERIFY(start(false));
        QVERIFY(logIn());
        // The dealing frame takes the room of the news, so that the form and
        // the strip can be divided otherwise than at their least heights.
        QSplitter* outer = frames();
        QVERIFY(outer);
        const int total = outer->sizes().value(0) + outer->sizes().value(1);
        outer->setSizes({total, 0});
        QSplitter* splitter = division();
        QVERIFY(splitter);
        QTRY_VERIFY2(splitter->height() > 455, qPrintable(QString::number(splitter->height())));
        const int h = splitter->height();
        splitter->setSizes({h - 200, 200 - splitter->handleWidth()});
        const QList<int> sizes = splitter->sizes();
        const QList<int> outerSizes = outer->sizes();
        QVERIFY(sizes != (QList<int>{h - 110, 100}));
        QVERIFY(showPage());
        for (QCheckBox* box :
             {rowCheckBox(panel(), QStringLiteral("Show account number")),
              rowCheckBox(panel(), QStringLiteral("Show account balance")),
              areaCheckBox(panel(), QStringLiteral("Remember me")), areaCheckBox(panel(), QStringLiteral("Sound"))}) {
            QVERIFY(box && box->isChecked());
            clickButton(box);
            QVERIFY(!box->isChecked());
        }
        clickApply();
        moveDialogs(QPoint(100, 70));
        const QMap<QString, QPoint> places = dialogPlaces();
        QCOMPARE(places.size(), 5);
        QVERIFY(stop());
        const QString path = savedState();
        QVERIFY(!path.isEmpty());
        QString saved = xmlFile(path);
        QVERIFY(saved.contains(QStringLiteral("IDSQUARNE_PROP")));
        QVERIFY(saved.contains(QStringLiteral("PLACEMENT_WIDGET")));
        QVERIFY(saved.contains(QStringLiteral("SP_POSITION")));

        // The next start: everything comes back before any login.
        QVERIFY(start(false));
        QCOMPARE(frames()->sizes(), outerSizes);
        splitter = division();
        QCOMPARE(splitter->sizes(), sizes);
        QCOMPARE(dialogPlaces(), places);
        QVERIFY(pageInThePanel());
        QVERIFY(!rowCheckBox(panel(), QStringLiteral("Show account number"))->isChecked());
        QVERIFY(!rowCheckBox(panel(), QStringLiteral("Show account balance"))->isChecked());
        QVERIFY(!areaCheckBox(panel(), QStringLiteral("Remember me"))->isChecked());
        QVERIFY(!areaCheckBox(panel(), QStringLiteral("Sound"))->isChecked());
        QVERIFY(stop());

        // Places not kept: the saved ones are not read, and none are written.
        saved = xmlFile(path);
        QVERIFY(saved.contains(QStringLiteral("PLACEMENT_WIDGET")));
        const QRegularExpression kept(QStringLiteral("SAVEPLACEWIN([^0-9]*)1"));
        QVERIFY2(saved.contains(kept), qPrintable(saved));
        saved.replace(kept, QStringLiteral("SAVEPLACEWIN\\10"));
        QVERIFY(writeXmlFile(path, saved));
        QVERIFY(start(false));
        const QMap<QString, QPoint> unplaced = dialogPlaces();
        QCOMPARE(unplaced.size(), 5);
        for (const QString& kind : places.keys())
            QVERIFY2(unplaced.value(kind) != places.value(kind), qPrintable(kind));
        QVERIFY(stop());
        saved = xmlFile(path);
        QVERIFY(saved.contains(QStringLiteral("IDSQUARNE_PROP")));
        QVERIFY(!saved.contains(QStringLiteral("PLACEMENT_WIDGET")));

        // An empty node: the default division, the form asking for all but
        // 110 pixels and the strip for 100; the strip keeps its least height.
        const QRegularExpression node(QStringLiteral("<IDSQUARNE\\b.*</IDSQUARNE>"),
                                      QRegularExpression::DotMatchesEverythingOption);
        QVERIFY(saved.contains(node));
        saved.replace(node, QStringLiteral("<IDSQUARNE/>"));
        QVERIFY(writeXmlFile(path, saved));
        QVERIFY(start(false));
        splitter = division();
        const int strip = qMax(100, splitter->widget(1)->minimumHeight());
        QTRY_COMPARE(splitter->sizes(), (QList<int>{splitter->height() - splitter->handleWidth() - strip, strip}));
    }
};

QTEST_MAIN(TestTerminalSettings)
#include "tst_terminalsettings.moc"
