// The whole terminal walked as a new user would: the installation tree the
// build stages is copied into a private folder, the real core runs in this
// process on it with every staged plug-in under the offscreen platform, and
// the test works the terminal through its menus, buttons, dialogs, mouse and
// keys. Only the file choosers are answered by the test; every other box
// and dialog runs its own nested loop and is clicked from inside it. After
// each step the gallery grabs the windows that appeared and checks them.
// The session after the close is the staged program as a process in the
// same folders. Run as tst_gallery, the walk also opens every entry of the
// tool bar and menus once before the close.
#include "core/app/core.h"
#include "core/bus/interfacemodule.h"
#include "core/folders/userdirectorymanager.h"
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "core/tests/terminal/gallery.h"
#include "modkit/testing/staging.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/testenvironment.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/gmdealingmodule.h"
#include "modules/replaydealing/mainworker.h"
#include "modules/replaydealing/positionbook.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

using fxtest::copyTree;
using fxtest::install;

namespace {

// The whole terminal runs under the sanitizers beside other tests; on a
// loaded machine a step can take many times its usual second.
constexpr int kStepBound = 60000;

// Every box and dialog runs its own nested event loop, as for a user; the
// answer is given from inside that loop once it runs, so whatever arrives
// meanwhile (packets, timers, the replay) is handled under it. Each one is
// grabbed there first. Only the file choosers are answered without a window.
class CLiveDialogs : public CDialogProvider
{
public:
    explicit CLiveDialogs(walktest::Gallery& gallery) : m_gallery(gallery) { fx::SetDialogProvider(this); }
    ~CLiveDialogs() override { fx::SetDialogProvider(nullptr); }

    QStringList shown;
    QStringList faults;
    QString step;
    // Called inside the nested loop of a dialog of that object or class name.
    QHash<QString, std::function<void(QDialog&)>> answers;
    // Called inside the nested loop of a box whose text contains the key.
    QHash<QString, std::function<void(QMessageBox&)>> boxAnswers;
    // Cancel every dialog and box instead of its default (the menu tour).
    bool cancelAll = false;
    QStringList fileNames;
    QStringList fileQuestions;

    int execMessageBox(QMessageBox& box) override
    {
        shown << QStringLiteral("box: ") + box.text();
        QPointer<QMessageBox> guard(&box);
        std::function<void(QMessageBox&)> answer;
        for (auto it = boxAnswers.cbegin(); it != boxAnswers.cend(); ++it)
            if (box.text().contains(it.key()))
                answer = it.value();
        const bool cancel = cancelAll;
        QTimer::singleShot(0, &box, [this, guard, answer, cancel] {
            if (!guard)
                return;
            faults << m_gallery.grab(guard, step);
            if (answer) {
                answer(*guard);
                return;
            }
            QAbstractButton* button = cancel ? guard->escapeButton() : guard->defaultButton();
            if (!button && !guard->buttons().isEmpty())
                button = cancel ? guard->buttons().last() : guard->buttons().first();
            if (button)
                button->click();
            else
                guard->reject();
        });
        return box.exec();
    }
    int execDialog(QDialog& dialog) override
    {
        const QString className = QString::fromLatin1(dialog.metaObject()->className());
        const QString name = dialog.objectName().isEmpty() ? className : dialog.objectName();
        shown << name;
        QPointer<QDialog> guard(&dialog);
        auto answer = answers.value(name, answers.value(className));
        const bool cancel = cancelAll;
        QTimer::singleShot(0, &dialog, [this, guard, answer, cancel] {
            if (!guard)
                return;
            faults << m_gallery.grab(guard, step);
            if (answer) {
                answer(*guard);
                return;
            }
            if (!cancel)
                for (QPushButton* button : guard->findChildren<QPushButton*>())
                    if (button->isDefault() && button->isVisible()) {
                        button->click();
                        return;
                    }
            if (cancel)
                guard->reject();
            else
                guard->accept();
        });
        return dialog.exec();
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        fileQuestions << caption;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString getOpenFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        fileQuestions << caption;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }

private:
    walktest::Gallery& m_gallery;
};

bool listens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return socket.waitForConnected(2000);
}

bool bindable(quint16 port)
{
    QTcpServer server;
    return server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file under a folder with its size and time, for a listing before and after.
QStringList listing(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow") && !widget->isHidden())
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

template <typename T> QList<T*> visibleOf(QWidget* root, const char* className = nullptr)
{
    QList<T*> found;
    if (!root)
        return found;
    for (T* widget : root->findChildren<T*>())
        if (widget->isVisible() && (!className || widget->inherits(className)))
            found << widget;
    return found;
}

QAction* actionByText(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

// The same walk runs twice: as tst_walk, and as tst_gallery with the tour of
// every tool-bar and menu entry after it; each keeps its own pictures.
bool withTheTour()
{
    return qEnvironmentVariableIntValue("FX_WALK_GALLERY") == 1;
}

QString pictureFolder()
{
    return withTheTour() ? QStringLiteral(FX_GALLERY_PICTURES) : QStringLiteral(FX_WALK_PICTURES);
}

// A splitter's handle dragged with the mouse by dy pixels.
void dragHandle(QSplitter* splitter, int dy)
{
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint from(handle->width() / 2, handle->height() / 2);
    const QPoint to = from + QPoint(0, dy);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(handle->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}
} // namespace

class TestWalk : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    walktest::Gallery gallery{pictureFolder()};
    std::unique_ptr<CLiveDialogs> dialogs;
    std::unique_ptr<Core::CUserDirectoryManager> userDirectories;
    std::unique_ptr<CCore> core;
    QProcess standIn;
    QPointer<QMainWindow> window;
    quint16 realData = 0, realDealer = 0, demoData = 0, demoDealer = 0;
    quint16 quotePort = 0, newsPort = 0, gameDealer = 0, gameData = 0;
    QStringList homeBefore;
    QElapsedTimer stepTime;
    const QString account = QStringLiteral("DB123456");
    const QString password = QStringLiteral("walk-secret-7Q");
    // The layout the user left when closing, for the next session.
    QString linePrice;
    QRect savedFrame;
    QList<int> savedPanels, savedDealing;
    int savedCentral = 0;

    QString root() const { return env->Path() + "/root"; }
    QString etc() const { return root() + "/share/apps/quarneforex/etc"; }
    QString userFolder() const { return env->Home() + "/.quarneforex"; }
    // The sound player writes every sound here instead of playing it.
    QString soundLog() const { return env->WorkFolder() + "/sounds.log"; }
    QString shippedSound(const QString& file) const { return root() + "/share/apps/quarneforex/snd/" + file; }
    // The sounds the terminal played, "kind path", in order.
    QStringList heard() const
    {
        QFile log(soundLog());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The sounds played from the `from`-th on name files that are there.
    QStringList soundsWithoutFile(int from) const
    {
        QStringList missing;
        for (const QString& line : heard().mid(from)) {
            const QString path = line.section(' ', 1);
            if (!QFileInfo(path).isFile())
                missing << line;
        }
        return missing;
    }

    // The windows that appeared in the step, grabbed and checked.
    void pictures(const QString& step)
    {
        noteUnreachable();
        QStringList faults = gallery.grabNew(step);
        faults << dialogs->faults;
        dialogs->faults.clear();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The quote table's grid: a tree on screen that is not the position
    // tree and lists the replayed pairs.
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
    static QString rowText(QTreeWidgetItem* row)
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

    // The parts present in the modules that nothing in the running terminal
    // opens: the configurations dialog, the start window and its profile
    // dialogs, the start-up form, the user-folder editor, the property
    // editors and line properties, the sheet layout with its pickers and
    // panels. Looked for after every step.
    QStringList unreachableSeen;
    void noteUnreachable()
    {
        static const char* const kUnreachable[] = {
            "CMyConfigDialog", "ConfigDialog",  "fxLoadDeskTop",    "CMyNameUser",    "CMyPasswordDlg",
            "CMyFormStartUp",  "CEditStartUp",  "UserPath",         "CListWorkPath",  "CPropertyTable",
            "CFxLineProp",     "CControlLineProperty", "CSplitFrame", "CNewTabWidget", "CInfoPages",
            "CTradeTablePos",  "CGraphPanel",   "CLsPanel",         "CHistPanel",     "CTimeFramePanel",
            "CViewFramePanel", "indicatorsWidget", "instrumentWidget", "CAlertWidget"};
        for (QWidget* widget : QApplication::allWidgets())
            for (const char* name : kUnreachable)
                if (QByteArray(widget->metaObject()->className()) == name &&
                    !unreachableSeen.contains(QString::fromLatin1(name)))
                    unreachableSeen << QString::fromLatin1(name);
    }

    // What the checks find that stays for now, each with its reason; the
    // checks fail on anything else.
    void knownFindings()
    {
        // The main window's English texts of the tool-bar buttons "Limits",
        // "Close", "Report" and "Info" and of the password entry are the
        // names of other keys in its own text table.
        for (const char* key : {"EX0057", "EX0059", "EX0061", "EX0066", "EX0072"})
            gallery.allowKey(QString::fromLatin1(key));
        // The instant deal dialog without a position is narrower than the
        // fixed geometry of its top panel (frameless, white on white); its
        // operation line wraps at the panel's width.
        gallery.allowOutside(QStringLiteral("CMyQuarneDealInst"), QStringLiteral("QGroupBox"));
        gallery.allowOutside(QStringLiteral("CMyQuarneDealInst"), QStringLiteral("QLabel"));
        gallery.allowOutside(QStringLiteral("CMyQuarneDeal"), QStringLiteral("QGroupBox"));
        gallery.allowOutside(QStringLiteral("CMyQuarneDeal"), QStringLiteral("QLabel"));
        // The property window is narrower than its dock's minimum width.
        for (const char* child : {"fxQDockWindow", "QWidget", "CTaskBar", "CPropertyPage"})
            gallery.allowOutside(QStringLiteral("CQuarnePropertyWidget"), QString::fromLatin1(child));
        // The statement's tool strip overhangs its window by two pixels each side.
        gallery.allowOutside(QStringLiteral("CViewReportQN"), QStringLiteral("QFrame"));
    }

    void stopCore()
    {
        if (!core)
            return;
        QApplication::removeTranslator(core->Translator());
        core->StopModules();
        core.reset();
        userDirectories.reset();
    }

    // An entry of a menu chosen with the mouse, the menu opened as a popup
    // as its tool-bar button opens it.
    bool chooseFromMenu(QMenu* menu, const QString& entry)
    {
        if (!menu)
            return false;
        menu->popup(window->mapToGlobal(QPoint(100, 60)));
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, kStepBound))
            return false;
        QAction* action = actionByText(menu->actions(), entry);
        if (!action || !action->isEnabled()) {
            menu->close();
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
    }
    QMenu* mainMenu(const char* name) { return window ? window->findChild<QMenu*>(QLatin1String(name)) : nullptr; }
    QAbstractButton* toolBarButton(const char* key)
    {
        return window ? window->findChild<QAbstractButton*>(QLatin1String(key)) : nullptr;
    }
    // Answers the next popup menu that shows the entry by clicking it: a
    // menu run in its own loop blocks the click that opened it.
    void clickInNextPopup(const QString& entry, QStringList* seen = nullptr)
    {
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [poll, entry, seen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            if (seen)
                for (QAction* action : menu->actions())
                    *seen << action->text() + (action->isEnabled() ? "" : " (off)");
            poll->stop();
            poll->deleteLater();
            QAction* action = entry.isEmpty() ? menu->actions().value(menu->actions().size() - 1)
                                              : actionByText(menu->actions(), entry);
            if (action)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            else
                menu->close();
        });
        poll->start();
    }
    static QWidget* visibleDialogOf(const char* className)
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->isVisible() && widget->inherits(className))
                return widget;
        return nullptr;
    }
    static QPushButton* defaultButtonOf(QWidget* dialog)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible())
                return button;
        return nullptr;
    }
    int confirmations() const { return dialogs->shown.filter(QStringLiteral("Confirm")).size(); }
    QStringList positionRows()
    {
        QStringList rows;
        if (QTreeWidget* tree = positionTree())
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                rows << rowText(tree->topLevelItem(i));
        return rows;
    }
    QWidget* shownChart()
    {
        QWidget* strip = window ? window->findChild<QWidget*>(QStringLiteral("CListGraphArea")) : nullptr;
        if (strip)
            for (QWidget* chart : strip->findChildren<QWidget*>())
                if (chart->inherits("CVGraphWidget") && chart->isVisible())
                    return chart;
        return nullptr;
    }
    // The main window's splitter holds the dealing panel above the news
    // panel; the dealing window's own splitter holds its position form above
    // the mini-chart strip.
    QSplitter* panelSplitter()
    {
        for (QSplitter* splitter : visibleOf<QSplitter>(window))
            for (QWidget* child : splitter->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child->inherits("CIdsData"))
                    return splitter;
        return nullptr;
    }
    QSplitter* dealingSplitter()
    {
        for (QSplitter* splitter : visibleOf<QSplitter>(window))
            if (splitter->parentWidget() && splitter->parentWidget()->inherits("CWidgetIdsStandart"))
                return splitter;
        return nullptr;
    }
    // The live positions in the game-mode dealer's own books, read as the
    // dealer's tests read them: the dealer plug-in runs in this process, and
    // the object behind its interface is the module.
    std::vector<gmdealer::CPositionNlf> dealerPositions()
    {
        std::vector<gmdealer::CPositionNlf> positions;
        auto* handle = static_cast<CInterfaceModule*>(fx::FindInterface(
            &SendMessageCallback, core.get(), iface::GameDealing, iface::OwnerTolmar, iface::GameDealingObject));
        auto* dealer = handle ? static_cast<CGmDealingModule*>(handle->object) : nullptr;
        if (!dealer || !dealer->server())
            return positions;
        const main_client::CListMainclient& accounts = dealer->server()->accounts();
        for (int i = 0; i < accounts.count(); ++i)
            if (const main_client::CMainClient* account = accounts.at(i))
                for (const gmdealer::CPositionNlf& position : account->FillListPosition())
                    if (position.isLive())
                        positions.push_back(position);
        return positions;
    }
    // One line per live position at the dealer: amount and rate, and the
    // take-profit in money when asked for.
    QStringList dealerBook(bool withTakeProfit = false)
    {
        QStringList lines;
        for (const gmdealer::CPositionNlf& position : dealerPositions()) {
            QString line = QString("%1 at %2")
                               .arg(qAbs(position.amount))
                               .arg(position.rate / std::pow(10.0, position.digits), 0, 'f', position.digits);
            if (withTakeProfit)
                line += " take-profit " + (position.profitFlag ? QString::number(position.profitLimit / 100.0, 'f', 2)
                                                               : QStringLiteral("none"));
            lines << line;
        }
        lines.sort();
        return lines;
    }
    // The same from the position form's rows.
    QStringList formBook()
    {
        QStringList lines;
        if (QTreeWidget* tree = positionTree())
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = tree->topLevelItem(i);
                lines << row->text(1).remove(',').trimmed() + " at " + row->text(3).trimmed();
            }
        lines.sort();
        return lines;
    }
    static QScrollBar* scrollBarOf(QWidget* chart)
    {
        for (QScrollBar* bar : chart->findChildren<QScrollBar*>())
            if (bar->inherits("CTimeScrollBar"))
                return bar;
        return nullptr;
    }

    // The first row of the chart at which its own tool tip names the text,
    // as a user hovering down the chart would see it, with that tip; -1 when
    // no line of it is in view.
    static int rowOfTip(QWidget* chart, const QString& text, QString* tip = nullptr)
    {
        const int x = chart->width() / 4;
        QStringList seen;
        for (int y = 0; y < chart->height(); y += 2) {
            QHelpEvent help(QEvent::ToolTip, QPoint(x, y), chart->mapToGlobal(QPoint(x, y)));
            QApplication::sendEvent(chart, &help);
            if (!help.isAccepted())
                continue;
            if (QToolTip::text().contains(text)) {
                if (tip)
                    *tip = QToolTip::text();
                return y;
            }
            if (!seen.contains(QToolTip::text()))
                seen << QString::number(y) + ": " + QToolTip::text();
        }
        if (tip)
            *tip = seen.join(" || ");
        return -1;
    }
    // The take-profit set in the shown trade-limits dialog: "Set at", the
    // money value, "YES, change limits", and one confirmation page.
    void setTakeProfit(QWidget* dialog, const QString& value)
    {
        QAbstractButton* setAt = nullptr;
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == QStringLiteral("Set at"))
                setAt = button;
            if (button->isVisible() && button->text() == QStringLiteral("YES, change limits"))
                confirm = button;
        }
        QVERIFY(setAt && confirm);
        // A radio button reacts to a click on its mark.
        if (!setAt->isChecked())
            QTest::mouseClick(setAt, Qt::LeftButton, {}, QPoint(8, setAt->height() / 2));
        QVERIFY(setAt->isChecked());
        QLineEdit* edit = nullptr;
        for (QLineEdit* candidate : dialog->findChildren<QLineEdit*>())
            if (candidate->inherits("MyQLineEdit") && candidate->isVisible() && candidate->isEnabled())
                edit = candidate;
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, value);
        QCOMPARE(edit->text().toDouble(), value.toDouble());
        const int before = confirmations();
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(confirmations(), before + 1, kStepBound);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleDialogOf("CMyLimitDialog"), kStepBound);
        QCOMPARE(confirmations(), before + 1);
    }

    // 7. The statement: the report button, its request dialog, the viewer.
    void openStatement(const QStringList& pairs)
    {
        // The main popup menu of the position form, its "Report": the
        // request dialog, then its "Build report"; then the viewer.
        QTreeWidget* tree = positionTree();
        QVERIFY(tree);
        clickInNextPopup(QStringLiteral("Report"));
        QTest::mouseClick(tree->parentWidget(), Qt::RightButton, {}, QPoint(300, 30));
        QWidget* request = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((request = visibleDialogOf("CStartReport")) != nullptr, kStepBound);
        QCOMPARE(request->windowTitle(), QStringLiteral("GAME MODE! Transaction report"));
        pictures(QStringLiteral("statement-request"));
        QPushButton* build = nullptr;
        for (QPushButton* button : request->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Build report") && button->isVisible())
                build = button;
        QVERIFY(build);
        QTRY_VERIFY_WITH_TIMEOUT(build->isEnabled(), kStepBound);
        QTest::mouseClick(build, Qt::LeftButton);
        QWidget* viewer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((viewer = visibleDialogOf("CViewReportQN")) != nullptr, kStepBound);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("GAME MODE! Transaction report"));
        auto text = [viewer] {
            QStringList texts;
            for (QWidget* child : viewer->findChildren<QWidget*>())
                if (child->inherits("QTextEdit") && child->isVisible())
                    texts << child->property("plainText").toString();
            return texts.join('\n');
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (const QString& pair : pairs)
                    if (!text().contains(pair))
                        return false;
                return true;
            }(),
            qPrintable(text()), kStepBound);
        pictures(QStringLiteral("statement"));
        viewer->close();
    }

    // What the whole walk must have left: none of the parts that nothing in
    // the running terminal opens, no unknown throw in the logs, nothing
    // written in HOME outside the per-user folder, no password in a file.
    void afterTheWalk()
    {
        QCOMPARE(unreachableSeen, QStringList());
        QStringList throws;
        QDirIterator logs(env->WorkFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            QFile log(logs.next());
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("Unknown throw"))
                throws << log.fileName();
        }
        QCOMPARE(throws, QStringList());
        QStringList outside;
        for (const QString& file : listing(env->Home()))
            // The dealing module's text log lies in HOME by its design.
            if (!file.startsWith(QStringLiteral("/.quarneforex/")) && file != QStringLiteral("/idsQuarne.log") &&
                !homeBefore.contains(file))
                outside << file;
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join('\n')));
        QStringList withPassword;
        for (const QString& folder : {env->Home(), env->WorkFolder()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                if (bytes.contains(password.toUtf8()) || bytes.contains(password.toUtf8().toBase64()))
                    withPassword << file.fileName();
            }
        }
        QCOMPARE(withPassword, QStringList());
    }

private slots:
    void init()
    {
        dialogs->step = QString::fromLatin1(QTest::currentTestFunction());
        stepTime.start();
    }
    void cleanup() { qInfo() << "step took" << stepTime.elapsed() << "ms"; }

    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral(FX_STANDIN_PROGRAM)));
        QVERIFY(QFile::exists(QStringLiteral(FX_STAGED_SHARE) + "/etc/gm/GMData.vgm"));
        // A replay step in a fiftieth of the shipped second.
        qputenv("FX_GM_REPLAY_CYCLE_MS", "20");
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        // The sounds of every plug-in, and of the program started later,
        // are followed in the sound log; none needs a sound device.
        qputenv("FX_SOUND_LOG", QFile::encodeName(soundLog()));
        QDir(pictureFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(pictureFolder()));
        // The installation tree as the build stages it.
        QVERIFY(copyTree(QStringLiteral(FX_STAGED_SHARE), root() + "/share/apps/quarneforex"));
        QVERIFY(copyTree(QStringLiteral(FX_STAGED_MODULES), root() + "/lib/quarneforex"));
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
        homeBefore = listing(env->Home());
        dialogs = std::make_unique<CLiveDialogs>(gallery);
        knownFindings();
    }

    void cleanupTestCase()
    {
        if (window)
            window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || !window->isVisible(), kStepBound);
        stopCore();
        if (standIn.state() != QProcess::NotRunning) {
            standIn.terminate();
            QVERIFY(standIn.waitForFinished(10000));
        }
        qInfo().noquote() << "Windows grabbed:\n" + gallery.shots().join('\n');
        env.reset();
    }

    // The program's own start: the per-user folder, the configuration made
    // from the module folder, every plug-in, the main window.
    bool startCore()
    {
        core = std::make_unique<CCore>();
        core->SetPaths(root(), env->Home());
        userDirectories.reset(Core::CreateUserDirectoryManager(root(), env->Home()));
        if (userDirectories->Prepare() && !core->IsMultiUserMode())
            core->ReadUserDirs();
        QApplication::installTranslator(core->Translator());
        core->LoadConfigurations();
        core->LoadModules();
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->CreateInterfaces(0, nullptr);
        core->InsertCoreTranslations();
        core->InitLanguage(false);
        core->StartModules(0, nullptr);
        if (core->RunMainWindow(0, nullptr) != 0)
            return false;
        window = findMainWindow();
        return window && QTest::qWaitForWindowExposed(window.data());
    }

    // 1. The first start makes the per-user folder; the main window shows
    // the dealing panel above the news panel, the tool bar and the status
    // bar with its clock.
    void firstStart()
    {
        QVERIFY(!QFileInfo::exists(userFolder()));
        QVERIFY(startCore());
        // The size of a common screen, not the offscreen platform's small one.
        window->resize(1280, 860);
        QTRY_VERIFY(window->centralWidget() && window->centralWidget()->width() > 1200);
        QVERIFY(QFileInfo(userFolder()).isDir());
        QVERIFY(QFileInfo(userFolder() + "/desktops").isDir());
        QVERIFY(QFileInfo(userFolder() + "/etc").isDir());
        // The dealing panel above the news panel, the tool bar, the status
        // bar with its clock.
        QWidget* dealing = nullptr;
        QWidget* news = nullptr;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->inherits("CIdsData") && child->isVisible())
                dealing = child;
            if (child->inherits("CNewsData") && child->isVisible())
                news = child;
        }
        QVERIFY(dealing && news);
        QVERIFY(dealing->mapTo(window, QPoint()).y() < news->mapTo(window, QPoint()).y());
        QVERIFY(!visibleOf<QToolBar>(window).isEmpty());
        QStatusBar* status = window->statusBar();
        QVERIFY(status && status->isVisible());
        const QRegularExpression clock(QStringLiteral("\\d{1,2}:\\d{2}"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QLabel* label : visibleOf<QLabel>(status))
                    if (clock.match(label->text()).hasMatch())
                        return true;
                return false;
            }(),
            kStepBound);
        pictures(QStringLiteral("first-start"));
    }

    // 2. Game mode by the terminal's own road: the login page, the closed
    // market's form and its switch.
    void gameModeFromTheLoginPage()
    {
        QTRY_VERIFY_WITH_TIMEOUT(loginPage(), kStepBound);
        QWidget* page = loginPage();
        QComboBox* login = page->findChild<QComboBox*>();
        QLineEdit* secret = nullptr;
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (edit->parentWidget() != login)
                secret = edit;
        QVERIFY(login && secret);
        QTest::keyClicks(login, account);
        QTest::keyClicks(secret, password);
        bool switched = false;
        dialogs->answers.insert(QStringLiteral("CNotWorkTimeMessage"), [&](QDialog& form) {
            for (QPushButton* button : form.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Switch to GameMode")) {
                    switched = true;
                    button->click();
                    return;
                }
            form.reject();
        });
        QTest::keyClick(secret, Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(switched, qPrintable(dialogs->shown.join(" / ")), kStepBound);
        dialogs->answers.remove(QStringLiteral("CNotWorkTimeMessage"));
        QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle().contains(QStringLiteral("GAME MODE!")), kStepBound);
        QVERIFY(listens(gameDealer));
        QVERIFY(listens(quotePort));
        QVERIFY(listens(newsPort));
        QTRY_VERIFY_WITH_TIMEOUT(positionTree() != nullptr, kStepBound);
        QVERIFY(!loginPage());
        // The session's beginning is heard, from the shipped file.
        QTRY_VERIFY2_WITH_TIMEOUT(heard().contains("1 " + shippedSound("startQuarne.wav")),
                                  qPrintable(heard().join('|')), kStepBound);
        QCOMPARE(soundsWithoutFile(0), QStringList());
        pictures(QStringLiteral("game-mode"));
    }

    // 3. The quote table lists the instruments and its prices move.
    void quotesMoveInTheTable()
    {
        QTRY_VERIFY_WITH_TIMEOUT(quoteRow(QStringLiteral("EUR/USD")) != nullptr, kStepBound);
        // The first price sometimes comes only about two minutes after game
        // mode began (about one run in three under load; see the report of
        // this test): the bound leaves room for it, and the wait says so.
        auto priced = [this] {
            return rowText(quoteRow(QStringLiteral("EUR/USD"))).contains(QRegularExpression("\\d\\.\\d{4}"));
        };
        if (!QTest::qWaitFor(priced, 10000))
            qWarning().noquote() << "no price after 10 s:" << rowText(quoteRow(QStringLiteral("EUR/USD")));
        QTRY_VERIFY2_WITH_TIMEOUT(priced(), qPrintable(rowText(quoteRow(QStringLiteral("EUR/USD")))), 3 * kStepBound);
        const QString first = rowText(quoteRow(QStringLiteral("EUR/USD")));
        QTRY_VERIFY2_WITH_TIMEOUT(rowText(quoteRow(QStringLiteral("EUR/USD"))) != first, qPrintable(first),
                                  kStepBound);
        pictures(QStringLiteral("quotes"));
    }

    // 4. The mini chart of the strip fills with ticks; the horizontal line
    // of the chart's tool bar is drawn with a click.
    void chartWithAHorizontalLine()
    {
        QWidget* chart = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chart = shownChart()) != nullptr, kStepBound);
        QTRY_VERIFY_WITH_TIMEOUT(scrollBarOf(chart) && scrollBarOf(chart)->maximum() >= 20, kStepBound);
        QAbstractButton* tool = nullptr;
        for (QAbstractButton* button : chart->findChildren<QAbstractButton*>())
            if (button->toolTip() == QStringLiteral("Horizontal line") && button->isVisible())
                tool = button;
        QVERIFY(tool);
        tool->click();
        const QPoint at(chart->width() / 3, chart->height() / 2);
        const QImage before = chart->grab().toImage();
        QTest::mouseClick(chart, Qt::LeftButton, {}, at);
        // A row of the chart near the click is then drawn across most of
        // the plot: the line, with the chart's next refresh.
        const auto rowsAcross = [&] {
            const QImage after = chart->grab().toImage();
            int rows = 0;
            for (int y = qMax(0, at.y() - 3); y <= qMin(after.height() - 1, at.y() + 3); ++y) {
                int changed = 0;
                for (int x = 0; x < after.width() / 2; ++x)
                    if (after.pixel(x, y) != before.pixel(x, y))
                        ++changed;
                if (changed > after.width() / 3)
                    ++rows;
            }
            return rows;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(rowsAcross() > 0, "no line across the chart at the click", kStepBound);
        pictures(QStringLiteral("chart-line"));

        // The line belongs to its price, not to a row of the screen: the
        // chart scrolled back with the wheel, after the auto-scroll is
        // released as a user does, still names the same price on it. Its
        // row may move, only with the value scale.
        const QString lineName = QStringLiteral("Horizontal line");
        const auto priceOf = [](const QString& tip) {
            // The tool's name, date, time and price come first.
            const QStringList lines = tip.split(QLatin1Char('\n'));
            return lines.size() >= 4 ? lines[3] : QString();
        };
        QString tip;
        int row = -1;
        QTRY_VERIFY2_WITH_TIMEOUT((row = rowOfTip(chart, lineName, &tip)) >= 0, qPrintable(tip), kStepBound);
        const QString price = priceOf(tip);
        QVERIFY2(price.contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$"))), qPrintable(tip));
        linePrice = price;
        QScrollBar* bar = scrollBarOf(chart);
        QAbstractButton* lock = nullptr;
        for (QAbstractButton* button : chart->findChildren<QAbstractButton*>())
            if (button->toolTip() == QStringLiteral("Auto scroll") && button->isVisible())
                lock = button;
        QVERIFY(lock);
        lock->click();
        const int value = bar->value();
        const QPoint inside(chart->width() / 3, chart->height() / 3);
        // A notch at a time until the view has moved three slots: back, or
        // forward when it already shows the oldest slot of its range. A
        // chart busy with a rebuild of its series ignores the wheel.
        const bool back = value - 3 >= bar->minimum();
        const int target = back ? value - 3 : value + 3;
        const auto moved = [&] { return back ? bar->value() <= target : bar->value() >= target; };
        const auto scroll = [&] {
            if (moved())
                return true;
            QWheelEvent wheel(QPointF(inside), QPointF(chart->mapToGlobal(inside)), QPoint(),
                              QPoint(0, back ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart, &wheel);
            return moved();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(scroll(), qPrintable(QString("at %1, was %2, range %3..%4")
                                                           .arg(bar->value())
                                                           .arg(value)
                                                           .arg(bar->minimum())
                                                           .arg(bar->maximum())),
                                  kStepBound);
        // Held still now: replay seconds go by and the view stays where the user put it.
        const int scrolled = bar->value();
        int rowAfter = -1;
        QTRY_VERIFY2_WITH_TIMEOUT((rowAfter = rowOfTip(chart, lineName, &tip)) >= 0, qPrintable(tip), kStepBound);
        QCOMPARE(priceOf(tip), price);
        QCOMPARE(bar->value(), scrolled);
        qInfo().noquote() << "line at" << price << "row" << row << "->" << rowAfter << "after scrolling" << value << "->"
                          << scrolled;
        pictures(QStringLiteral("chart-line-scrolled"));
        // Followed again, for the steps after.
        lock->click();
        QTRY_VERIFY2_WITH_TIMEOUT(rowOfTip(chart, lineName, &tip) >= 0, qPrintable(tip), kStepBound);
        QCOMPARE(priceOf(tip), price);
    }

    // 4b. Indicators come only from outside providers, and the shipped
    // terminal has none: every chart of the strip finds an empty list, and
    // its menus, built from that list, offer no indicator to add; the menu
    // still opens and closes without a box or an error.
    void indicatorListEmptyInTheShippedTerminal()
    {
        coreNameInterface query;
        std::memset(&query, 0, sizeof(query));
        std::strcpy(query.type, iface::Indicators);
        int32_t providers = -1;
        core->SendMessage(core.get(), CORE_GET_COUNT_INTERFACE, FX_WPARAM(&query), FX_LPARAM(&providers));
        QCOMPARE(providers, 0);
        QWidget* chart = shownChart();
        QVERIFY(chart);
        const int boxes = dialogs->shown.size();
        // Away from the trader's line, whose own menu a click on it opens.
        const int line = rowOfTip(chart, QStringLiteral("Horizontal line"));
        const QPoint at(chart->width() / 3, line >= 0 && line < chart->height() / 2 ? chart->height() * 3 / 4
                                                                                     : chart->height() / 4);
        QStringList entries;
        clickInNextPopup(QStringLiteral("no such entry"), &entries);
        QTest::mouseClick(chart, Qt::RightButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(!entries.isEmpty() && !QApplication::activePopupWidget(), kStepBound);
        QCOMPARE(dialogs->shown.size(), boxes);
        // The last-candle marker is a setting of the chart, not an indicator of a provider.
        const QStringList offered =
            entries.filter(QRegularExpression(QStringLiteral("indicator"), QRegularExpression::CaseInsensitiveOption))
                .filter(QRegularExpression(QStringLiteral("^(?!Last candle indicator)")));
        QVERIFY2(offered.isEmpty(), qPrintable(entries.join(" | ")));
        qInfo().noquote() << "chart menu:" << entries.join(" | ");
        QVERIFY(chart->isVisible());
    }

    // 5. An instant deal from the dealing window's menu: one confirmation,
    // one position.
    void instantDeal()
    {
        QTreeWidget* tree = positionTree();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 0);
        // The deal dialog rather than the order wizard, chosen in the deal
        // menu of the tool bar's trade button.
        QVERIFY(chooseFromMenu(mainMenu("dealMenu"), QStringLiteral("don't use wizard")));
        QWidget* form = tree->parentWidget();
        clickInNextPopup(QStringLiteral("Position"));
        QTest::mouseClick(form, Qt::RightButton, {}, QPoint(300, 30));
        QWidget* deal = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((deal = visibleDialogOf("BaseDeal")) != nullptr, kStepBound);
        QPushButton* button = defaultButtonOf(deal);
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kStepBound);
        pictures(QStringLiteral("instant-deal"));
        const int before = confirmations();
        const int sounds = heard().size();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(confirmations(), before + 1, kStepBound);
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 1, kStepBound);
        QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("EUR for USD"));
        QCOMPARE(dealerBook().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(dealerBook(), formBook(), kStepBound);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleDialogOf("BaseDeal"), kStepBound);
        QCOMPARE(confirmations(), before + 1);
        // The deal under way and its confirmation are heard.
        const QStringList dealSounds = heard().mid(sounds);
        QVERIFY2(dealSounds.contains("3 " + shippedSound("Doing.wav")), qPrintable(dealSounds.join('|')));
        QVERIFY2(dealSounds.contains("7 " + shippedSound("ConfDeal.wav")), qPrintable(dealSounds.join('|')));
        QCOMPARE(soundsWithoutFile(sounds), QStringList());
        pictures(QStringLiteral("instant-deal-done"));
    }

    // 7. The statement after the first deal.
    void statementAfterTheInstantDeal() { openStatement({QStringLiteral("EUR")}); }

    // The execution mode switched to request quote on the dealing settings
    // page, then a request-quote deal from the quote table's menu: the
    // price asked, the offer taken within its time, one confirmation.
    void requestQuoteDeal()
    {
        QVERIFY(chooseFromMenu(mainMenu("settingsMenu"), QStringLiteral("Properties")));
        QWidget* page = nullptr;
        QWidget* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = window->findChild<QWidget*>(QStringLiteral("PropertiesPage"))) &&
                                     page->isVisible() &&
                                     (editor = page->findChild<QWidget*>(QStringLiteral("TypeDealEditor"))),
                                 kStepBound);
        auto* modes = editor->findChild<QComboBox*>();
        QVERIFY(modes);
        QTRY_COMPARE_WITH_TIMEOUT(modes->currentText(), QStringLiteral("Instant execution"), kStepBound);
        pictures(QStringLiteral("settings-page"));
        // The sound editor's play button plays the chosen sound, at first
        // the shipped one of the session's beginning.
        QWidget* soundEditor = nullptr;
        for (QWidget* child : page->findChildren<QWidget*>())
            if (child->inherits("CPropertySound"))
                soundEditor = child;
        QVERIFY(soundEditor);
        QPushButton* play = nullptr;
        for (QPushButton* button : soundEditor->findChildren<QPushButton*>())
            if (button->text().isEmpty() && !button->icon().isNull())
                play = button;
        QVERIFY(play);
        QTRY_VERIFY_WITH_TIMEOUT(play->isVisible() && play->isEnabled(), kStepBound);
        const int heardBefore = heard().size();
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(heard().mid(heardBefore), QStringList{"1 " + shippedSound("startQuarne.wav")});
        QCOMPARE(soundsWithoutFile(heardBefore), QStringList());
        QTest::keyClick(modes, Qt::Key_Down);
        QCOMPARE(modes->currentText(), QStringLiteral("Fixed Price"));
        auto* apply = page->findChild<QPushButton*>(QStringLiteral("Apply"));
        QVERIFY(apply && apply->isEnabled());
        const int shown = dialogs->shown.size();
        // The wait page closes by itself when the dealer has answered.
        dialogs->answers.insert(QStringLiteral("switc_param::CSwitchparam"), [](QDialog&) {});
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(
            dialogs->shown.mid(shown).join('|').contains(QStringLiteral("Dealing type successfully changed")),
            qPrintable(dialogs->shown.mid(shown).join('|')), kStepBound);

        QTreeWidgetItem* row = quoteRow(QStringLiteral("GBP/USD"));
        QVERIFY(row);
        QTreeWidget* grid = row->treeWidget();
        QStringList entries;
        clickInNextPopup(QString(), &entries);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualItemRect(row).center());
        QVERIFY2(entries.size() >= 3 && entries.first().startsWith(QStringLiteral("GBP/USD")), qPrintable(entries.join('|')));
        QWidget* deal = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((deal = visibleDialogOf("CMyQuarneDeal")) != nullptr, kStepBound);
        QPushButton* ask = defaultButtonOf(deal);
        QVERIFY(ask);
        QTRY_VERIFY_WITH_TIMEOUT(ask->isEnabled(), kStepBound);
        pictures(QStringLiteral("request-quote-deal"));
        const int sounds = heard().size();
        QTest::mouseClick(ask, Qt::LeftButton);
        // The offer: the button shows the dealer's price ("Waiting for
        // price..." before it comes).
        const QRegularExpression price(QStringLiteral("\\d\\.\\d"));
        QTRY_VERIFY_WITH_TIMEOUT(ask->isEnabled() && price.match(ask->text()).hasMatch(), kStepBound);
        // The dealer's offer is heard.
        QTRY_VERIFY2_WITH_TIMEOUT(heard().mid(sounds).contains("4 " + shippedSound("GetPrice.wav")),
                                  qPrintable(heard().mid(sounds).join('|')), kStepBound);
        pictures(QStringLiteral("request-quote-offer"));
        const int before = confirmations();
        const QString offer = ask->text();
        QTest::mouseClick(ask, Qt::LeftButton);
        QPointer<QWidget> guard(deal);
        QTRY_VERIFY2_WITH_TIMEOUT(confirmations() == before + 1,
                                  qPrintable(offer + " -> " + (guard ? walktest::Gallery::visibleTexts(guard).join('|')
                                                                     : QStringLiteral("(dialog gone)")) +
                                             " / " + dialogs->shown.join('|')),
                                  kStepBound);
        QTreeWidget* tree = positionTree();
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 2, kStepBound);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleDialogOf("CMyQuarneDeal"), kStepBound);
        QCOMPARE(confirmations(), before + 1);
        QVERIFY2(positionRows().join('\n').contains(QStringLiteral("GBP for USD")), qPrintable(positionRows().join('\n')));
        // Both deals at the dealer, at the rates the form shows.
        QCOMPARE(dealerBook().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(dealerBook(), formBook(), kStepBound);
        QCOMPARE(soundsWithoutFile(sounds), QStringList());
        pictures(QStringLiteral("request-quote-done"));
    }

    // 6. A limit from the chart. The position first gets a take-profit from
    // the chart's "Place order" (the trade-limits dialog of its position);
    // then its line, in view, is selected and double-clicked, which opens
    // the same dialog; the new limit confirmed there moves the line.
    void limitFromTheChart()
    {
        QWidget* chart = shownChart();
        QVERIFY(chart);
        const QPoint middle(chart->width() / 2, chart->height() / 2);
        clickInNextPopup(QStringLiteral("Place order"));
        QTest::mouseClick(chart, Qt::RightButton, {}, middle);
        QWidget* dialog = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = visibleDialogOf("CMyLimitDialog")) != nullptr,
                                  qPrintable(dialogs->shown.join('|')), kStepBound);
        QVERIFY2(dialog->windowTitle().contains(QStringLiteral("Change trade limits")), qPrintable(dialog->windowTitle()));
        pictures(QStringLiteral("limits-from-the-menu"));
        // Far beyond the replay's swings, so that the dealer takes it
        // whatever the price has done meanwhile.
        setTakeProfit(dialog, QStringLiteral("5000"));
        if (QTest::currentTestFailed())
            return;
        // So far a limit lies beyond the prices shown; the chart's own
        // button fits its value range to the trade lines, which brings the
        // line into view (a limit pinned at the edge is a picture to click,
        // the chart's trade tests try it).
        QAbstractButton* fit = nullptr;
        for (QAbstractButton* button : chart->findChildren<QAbstractButton*>())
            if (button->toolTip() == QStringLiteral("Auto-adjust with trade") && button->isVisible())
                fit = button;
        QVERIFY(fit && fit->isCheckable());
        if (!fit->isChecked())
            fit->click();
        QVERIFY(fit->isChecked());
        // The line of the position and the line of its take-profit, their
        // rows found with the chart's tool tips.
        const QString takeProfit = QStringLiteral("Take-Profit");
        const QString position = QStringLiteral("Bought 250000");
        QString tip;
        int row = -1;
        QTRY_VERIFY2_WITH_TIMEOUT((row = rowOfTip(chart, takeProfit, &tip)) >= 0 && tip.contains(QStringLiteral("5000.00")),
                                  qPrintable(tip), kStepBound);
        int open = rowOfTip(chart, position, &tip);
        QVERIFY2(open > row, qPrintable(tip));
        QVERIFY2(positionRows().join('\n').contains(QStringLiteral("$ 5,000.00")), qPrintable(positionRows().join('\n')));
        QVERIFY2(dealerBook(true).join('|').contains(QStringLiteral("take-profit 5000.00")),
                 qPrintable(dealerBook(true).join('|')));
        pictures(QStringLiteral("take-profit-line"));

        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->width() / 4, row + 4));
        QTest::mouseDClick(chart, Qt::LeftButton, {}, QPoint(chart->width() / 4, row + 4));
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = visibleDialogOf("CMyLimitDialog")) != nullptr,
                                  qPrintable(dialogs->shown.join('|')), kStepBound);
        QVERIFY(!visibleDialogOf("BaseDeal"));
        QVERIFY2(dialog->windowTitle().contains(QStringLiteral("Change trade limits")), qPrintable(dialog->windowTitle()));
        pictures(QStringLiteral("limits-from-the-line"));
        setTakeProfit(dialog, QStringLiteral("1000"));
        if (QTest::currentTestFailed())
            return;
        // The dealer's answer reaches the position form; the line follows
        // it: the chart fits its range to the highest trade line, so the
        // nearer limit shows as a narrower gap above the position's line.
        QTRY_VERIFY2_WITH_TIMEOUT(positionRows().join('\n').contains(QStringLiteral("$ 1,000.00")),
                                  qPrintable(positionRows().join('\n')), kStepBound);
        // The changed limit is the dealer's: its confirmation came from there.
        QCOMPARE(dealerBook(true).filter(QStringLiteral("take-profit 1000.00")).size(), 1);
        QCOMPARE(dealerBook(true).filter(QStringLiteral("take-profit 5000.00")).size(), 0);
        // The tool tip follows the limit at once; the chart fits its range
        // again at its next refresh tick, so the gap is waited for.
        int moved = -1;
        int openAfter = -1;
        QString positionTip;
        QTRY_VERIFY2_WITH_TIMEOUT((moved = rowOfTip(chart, takeProfit, &tip)) >= 0 &&
                                      tip.contains(QStringLiteral("1000.00")) &&
                                      (openAfter = rowOfTip(chart, position, &positionTip)) > moved &&
                                      openAfter - moved < open - row,
                                  qPrintable(QString("gap %1 -> %2 (%3 / %4)")
                                                 .arg(open - row)
                                                 .arg(openAfter - moved)
                                                 .arg(tip, positionTip)),
                                  kStepBound);
        qInfo().noquote() << "take-profit gap above the position" << open - row << "->" << openAfter - moved << "pixels";
        pictures(QStringLiteral("take-profit-moved"));
    }

    // 7. The statement lists both deals.
    void statement() { openStatement({QStringLiteral("EUR"), QStringLiteral("GBP")}); }

    // The gallery: every entry of the main window's tool bar and menus
    // opened once, every box and dialog answered with Cancel, every window
    // that shows grabbed and closed again. Left out: "Exit" (the close
    // step), "Close session" and "Work offline" (they end the session), and
    // the entries that hand an address to the browser (the launcher of the
    // plug-ins is their own).
    void galleryOfTheToolBarAndMenus()
    {
        if (!withTheTour())
            QSKIP("The tour of the tool bar and menus runs as tst_gallery.");
        dialogs->cancelAll = true;
        const QStringList skipped = {QStringLiteral("Exit"),           QStringLiteral("Close session"),
                                     QStringLiteral("Work offline"),   QStringLiteral("Trading Rules"),
                                     QStringLiteral("Deposit funds"),  QStringLiteral("Visit official website"),
                                     QStringLiteral("Contact Client Support"), QStringLiteral("Manage trading account")};
        QStringList opened;
        auto settle = [&](const QString& entry) {
            // Whatever the entry opens shows within the bound or not at all.
            const int before = dialogs->shown.size();
            (void)QTest::qWaitFor(
                [&] {
                    if (dialogs->shown.size() != before)
                        return true;
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (top->isVisible() && top != window && !qobject_cast<QMenu*>(top))
                            return true;
                    return false;
                },
                3000);
            opened << entry + ": " + dialogs->shown.mid(before).join(',');
            pictures(QStringLiteral("tour-") + entry);
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != window && !qobject_cast<QMenu*>(top) &&
                    !top->inherits("CQuarnePropertyWidget"))
                    top->close();
        };
        for (QAbstractButton* button : visibleOf<QAbstractButton>(window, "mw::CToolButtonQuarne")) {
            if (skipped.contains(button->text()) || button->objectName() == QStringLiteral("EX0081"))
                continue;
            if (button->inherits("QToolButton") && qobject_cast<QToolButton*>(button)->menu())
                continue; // its menu is toured below
            QTest::mouseClick(button, Qt::LeftButton);
            settle(button->objectName());
        }
        for (const char* name : {"dealMenu", "settingsMenu", "informMenu"}) {
            QMenu* menu = mainMenu(name);
            QVERIFY(menu);
            QMetaObject::invokeMethod(menu, "aboutToShow");
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || skipped.contains(action->text()))
                    continue;
                if (QMenu* sub = action->menu()) {
                    // The languages: the shipped terminal has English only.
                    QStringList languages;
                    for (QAction* language : sub->actions())
                        languages << language->text();
                    QCOMPARE(languages, QStringList{QStringLiteral("English")});
                    continue;
                }
                if (!action->isEnabled()) {
                    opened << action->text() + ": (off)";
                    continue;
                }
                QVERIFY2(chooseFromMenu(menu, action->text()), qPrintable(action->text()));
                settle(action->text());
            }
        }
        dialogs->cancelAll = false;
        qInfo().noquote() << "Toured:\n" + opened.join('\n');
        QVERIFY(window && window->isVisible());
    }

    // 9. A workspace. The tool bar and menus have no Open, Save or Save As:
    // the close question saves the workspace into the start workspace of
    // the "desktops" folder, and the next start opens it. First the layout
    // is changed as a user changes it: the window moved and resized,
    // the splitter between the dealing and news panels and the dealing
    // window's own splitter dragged; the chart's horizontal line is still on.
    void workspaceLayoutChanged()
    {
        window->move(24, 16);
        window->resize(1240, 900);
        QTRY_VERIFY_WITH_TIMEOUT(window->size() == QSize(1240, 900) && window->pos() == QPoint(24, 16), kStepBound);
        QSplitter* panels = panelSplitter();
        QSplitter* dealing = dealingSplitter();
        QVERIFY(panels && dealing);
        // A drag the parts' least sizes stop in one direction goes the other.
        // The new division lies well away from the old one, so that a
        // division not restored cannot pass for a restored one.
        const auto dragged = [](QSplitter* splitter, int dy) {
            const int before = splitter->sizes().value(0);
            dragHandle(splitter, dy);
            if (qAbs(splitter->sizes().value(0) - before) < 20)
                dragHandle(splitter, -dy);
            return qAbs(splitter->sizes().value(0) - before) >= 20;
        };
        QVERIFY2(dragged(panels, 70), qPrintable(QString::number(panels->sizes().value(0))));
        QVERIFY2(dragged(dealing, -45), qPrintable(QString::number(dealing->sizes().value(0))));
        savedFrame = QRect(window->pos(), window->size());
        savedPanels = panels->sizes();
        savedDealing = dealing->sizes();
        savedCentral = window->centralWidget()->height();
        QWidget* chart = shownChart();
        QVERIFY(chart && !linePrice.isEmpty());
        QString tip;
        // The chart places its lines for the new size at its next refresh.
        QTRY_VERIFY2_WITH_TIMEOUT(rowOfTip(chart, QStringLiteral("Horizontal line"), &tip) >= 0 && tip.contains(linePrice),
                                  qPrintable(tip), kStepBound);
        qInfo() << "left" << savedFrame << "panels" << savedPanels << "dealing" << savedDealing << "central"
                << savedCentral << "line at" << linePrice;
        pictures(QStringLiteral("workspace-layout"));
    }

    // 10. Closing: the question about open positions and the changed
    // workspace, answered Yes, saves the workspace; the game mode's servers
    // stopped and their ports free, the settings written.
    void closeAndStartAgain()
    {
        const QString workspace = userFolder() + "/desktops/quarneDesk.vqd";
        QVERIFY(!QFileInfo::exists(workspace));
        const int shown = dialogs->shown.size();
        const int asked = dialogs->fileQuestions.size();
        window->close();
        QTRY_VERIFY2_WITH_TIMEOUT(window.isNull() || !window->isVisible(), qPrintable(dialogs->shown.join('|')),
                                  kStepBound);
        QVERIFY2(dialogs->shown.mid(shown).join('|').contains(QStringLiteral("Are you sure?")),
                 qPrintable(dialogs->shown.mid(shown).join('|')));
        // Only the file chooser is a seam, and a plain workspace needs none.
        QCOMPARE(dialogs->fileQuestions.mid(asked), QStringList());
        stopCore();
        for (quint16 port : {gameDealer, gameData, quotePort, newsPort})
            QVERIFY2(bindable(port), qPrintable(QString::number(port)));
        QVERIFY(QFileInfo::exists(userFolder() + "/etc/mainWindow.vsd"));
        QVERIFY(QFileInfo::exists(workspace));
        afterTheWalk();
    }

    // 9 and 10. A new session in the same folders, the staged program as a
    // process: it opens the saved workspace by itself, and a driver in its
    // module folder notes the layout it finds and closes the window. The
    // window's place and size come from the workspace; the splitters come
    // from the settings written at the close. The mini charts of the strip
    // are made anew by every session and keep no drawing across it.
    void workspaceInANewSession()
    {
        QVERIFY(!core && savedFrame.isValid());
        QVERIFY(QDir().mkpath(root() + "/bin"));
        QVERIFY(install(qEnvironmentVariable("FX_CORE_BINARY"), root() + "/bin/tradeterm"));
        QVERIFY(install(qEnvironmentVariable("FX_FIXTURE_DIR") + "/libfxfix_workspacedriver.so",
                        root() + "/lib/quarneforex/libfxfix_workspacedriver.so"));
        // The configuration the first session made lists the staged modules
        // only; made anew from the module folder, it takes the driver too.
        QVERIFY(QFile::remove(userFolder() + "/etc/QuarneForex.xml"));
        QProcess terminal;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), env->Home());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        terminal.setProcessEnvironment(environment);
        terminal.setWorkingDirectory(env->WorkFolder());
        terminal.setProcessChannelMode(QProcess::ForwardedChannels);
        terminal.start(root() + "/bin/tradeterm", QStringList());
        QVERIFY(terminal.waitForStarted(kStepBound));
        QFile notes(env->WorkFolder() + "/workspacedriver.txt");
        if (!terminal.waitForFinished(4 * kStepBound)) {
            terminal.kill();
            terminal.waitForFinished(kStepBound);
        }
        QVERIFY(notes.open(QIODevice::ReadOnly));
        const QString noted = QString::fromUtf8(notes.readAll());
        qInfo().noquote() << "the new session:\n" + noted;
        QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
        QCOMPARE(terminal.exitCode(), 0);
        const auto line = [&noted](const QString& key) {
            for (const QString& text : noted.split('\n'))
                if (text.startsWith(key + ' '))
                    return text.mid(key.size() + 1);
            return QString();
        };
        // The status bar's height follows what it shows (the account of the
        // session, or none): the splitters share the rows it gives or takes,
        // and each part keeps its size within them.
        const int rows = qAbs(line(QStringLiteral("central")).toInt() - savedCentral);
        QVERIFY2(rows <= 4, qPrintable(noted));
        const auto near = [&line, rows](const QString& key, const QList<int>& saved) {
            const QStringList parts = line(key).split(' ', Qt::SkipEmptyParts);
            if (parts.size() != saved.size())
                return false;
            for (int i = 0; i < parts.size(); ++i)
                if (qAbs(parts[i].toInt() - saved[i]) > rows)
                    return false;
            return true;
        };
        QVERIFY2(line(QStringLiteral("workspace")).endsWith(QStringLiteral("/desktops/quarneDesk.vqd")),
                 qPrintable(noted));
        QCOMPARE(line(QStringLiteral("geometry")), QString("%1 %2 %3 %4 state 0")
                                                         .arg(savedFrame.x())
                                                         .arg(savedFrame.y())
                                                         .arg(savedFrame.width())
                                                         .arg(savedFrame.height()));
        QVERIFY2(near(QStringLiteral("panels"), savedPanels), qPrintable(noted));
        QVERIFY2(near(QStringLiteral("dealing"), savedDealing), qPrintable(noted));
        // The deal dialog rather than the wizard, as chosen before the deals.
        QCOMPARE(line(QStringLiteral("deals")), QStringLiteral("[don't use wizard]"));
        // The shown mini chart is there again, without the line.
        QVERIFY2(noted.contains(QStringLiteral("\nlines\n")), qPrintable(noted));
    }
};

QTEST_MAIN(TestWalk)
#include "tst_walk.moc"
