// The order wizard as a new trader meets it: the real main window with the
// dealing window logged in to the real game-mode dealer, the wizard opened
// from the dealing window's main popup menu, a pair, an amount and limits
// chosen, and the deal sent from the last page: at the live price while the
// dealer executes instantly, then, after the switch to request quote, on a
// price asked for and confirmed in time. Each time the wizard closes on the
// trade-confirmed page and the position appears as a row.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/dealing/tests/windowterminal/gamedealerwindow.h"
#include "modules/dealing/tests/windowterminal/windowfixture.h"
#include "modules/replaydealing/tests/module/fixtures/dealerquotes_protocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>

using namespace dealingtest;
using namespace terminaltest;

namespace {
QString pictureFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/windowgamewizard-pictures");
    QDir().mkpath(folder);
    return folder;
}

// The plug-in's classes are its own copies: the wizard's parts are found by
// their place, as the trader finds them.
QDialog* shownWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("CMyWizardDlg") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    return nullptr;
}

QAbstractButton* buttonAt(QWidget* parent, const QRect& place)
{
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>())
        if (button->geometry() == place && button->isVisibleTo(parent))
            return button;
    return nullptr;
}

QComboBox* boxAt(QWidget* parent, const QRect& place)
{
    for (QComboBox* box : parent->findChildren<QComboBox*>())
        if (box->geometry() == place && box->isVisible())
            return box;
    return nullptr;
}

// The action button of the last page (price or "Request Price").
QAbstractButton* actionButton(QWidget* wizard)
{
    for (QAbstractButton* button : wizard->findChildren<QAbstractButton*>())
        if (button->inherits("CTevoFrame") && button->geometry() == QRect(160, 220, 212, 60))
            return button;
    return nullptr;
}
} // namespace

class TestWindowGameWizard : public QObject, public GameDealerWindow
{
    Q_OBJECT

    QAbstractButton* next(QWidget* wizard) { return buttonAt(wizard, QRect(455, 314, 75, 30)); }

    // The wizard from the main menu, on the pair of the first currency item
    // that has one left, up to its last page.
    QDialog* wizardOnItsLastPage(const QString& first)
    {
        if (!chooseFromMainMenu(QStringLiteral("Position")))
            return nullptr;
        QDialog* wizard = nullptr;
        if (!QTest::qWaitFor([&] { return (wizard = shownWizard()) != nullptr; }, 5000))
            return nullptr;
        QComboBox* source = boxAt(wizard, QRect(211, 140, 240, 18));
        QComboBox* destination = boxAt(wizard, QRect(212, 200, 240, 18));
        if (!source || !destination)
            return nullptr;
        for (int i = 0; i < source->count(); ++i)
            if (source->itemText(i).startsWith(first + QLatin1Char(' '))) {
                source->setCurrentIndex(i);
                emit source->textActivated(source->itemText(i));
                emit source->activated(i);
            }
        if (!source->currentText().startsWith(first) || destination->count() == 0)
            return nullptr;
        destination->setCurrentIndex(0);
        emit destination->activated(0);
        wizard->grab().save(pictureFolder() + QStringLiteral("/wizard-%1-page1.png").arg(first));
        for (int page = 0; page < 4; ++page) {
            QAbstractButton* button = next(wizard);
            if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }, 5000))
                return nullptr;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        wizard->grab().save(pictureFolder() + QStringLiteral("/wizard-%1-page5.png").arg(first));
        return wizard;
    }

private slots:
    void init() { startTerminal(); }
    void cleanup() { stopTerminal(); }

    void wizardDealsInBothModes()
    {
        QTRY_VERIFY(loginPage()->isVisible());
        window->resize(1280, 860);
        // Modal pages run in their own nested loops inside the plug-in.
        QCOMPARE(runPagesNested(), 0);

        QVERIFY(enterGameMode());
        // The game-mode dealer executes instantly unless told otherwise.
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 1);
        pushAll(0.0f);

        // Instant execution: one click on the live price.
        QDialog* wizard = wizardOnItsLastPage(QStringLiteral("EUR"));
        QVERIFY(wizard);
        QVERIFY(wizard->windowTitle().contains(QStringLiteral("STEP 5 of 5 : Placing trade")));
        QAbstractButton* price = actionButton(wizard);
        QVERIFY(price);
        QTRY_VERIFY(price->isEnabled() && price->text().startsWith(QStringLiteral("Current price")));
        int modals = terminal.Modals();
        QTest::mouseClick(price, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 10000);
        QCOMPARE(terminal.Modal(modals), QStringLiteral("GAME MODE! Trade confirmation|"));
        QTRY_VERIFY(!wizard->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), 1, 10000);
        QCOMPARE(tree()->topLevelItem(0)->text(2), QStringLiteral("EUR for USD"));

        // Request quote, as the settings page switches it.
        modals = terminal.Modals();
        TerminalCommand sw;
        std::memset(&sw, 0, sizeof(sw));
        sw.kind = TC_SWITCH_DEAL_TYPE;
        sw.widget = widget;
        sw.number = 0;
        sw.value = uint32_t(-1);
        QCOMPARE(terminal.Command(sw), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Ask(TC_DIALOGS, widget).number, 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int i = modals; i < terminal.Modals(); ++i)
                    if (terminal.Modal(i) == QStringLiteral("Dealing type|Dealing type successfully changed"))
                        return true;
                return false;
            }(),
            10000);

        // EUR/USD is held now: the wizard offers it no more; GBP it is.
        pushAll(0.0f);
        wizard = wizardOnItsLastPage(QStringLiteral("GBP"));
        QVERIFY(wizard);
        QAbstractButton* request = actionButton(wizard);
        QVERIFY(request);
        QCOMPARE(request->text(), QStringLiteral("Request Price"));
        QTest::mouseClick(request, Qt::LeftButton);
        QAbstractButton* confirm = next(wizard);
        QVERIFY(confirm);
        QTRY_VERIFY_WITH_TIMEOUT(confirm->text() == QStringLiteral("Confirm") && confirm->isEnabled(), 10000);
        QVERIFY(request->text().contains(QLatin1Char('.')));
        wizard->grab().save(pictureFolder() + QStringLiteral("/wizard-offer.png"));
        modals = terminal.Modals();
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 10000);
        QCOMPARE(terminal.Modal(modals), QStringLiteral("GAME MODE! Trade confirmation|"));
        QTRY_VERIFY(!wizard->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), 2, 10000);
        QStringList pairs{tree()->topLevelItem(0)->text(2), tree()->topLevelItem(1)->text(2)};
        pairs.sort();
        QCOMPARE(pairs, QStringList({QStringLiteral("EUR for USD"), QStringLiteral("GBP for USD")}));
    }
};

QTEST_MAIN(TestWindowGameWizard)
#include "tst_windowgamewizard.moc"
